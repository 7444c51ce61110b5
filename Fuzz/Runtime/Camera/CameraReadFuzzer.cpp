// Reads the input as the stored data of a camera (first byte: bit 0 the byte-swapped read instead
// of the native one; the converting read always runs too), moves it onto a camera of a game object
// as loading does (the dynamics targets' read) and converts points with it. Whatever the bytes,
// the settings come out consistent and the camera's rects lie inside the screen.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Dynamics/StoredTree.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"

#include <cstdint>

namespace
{
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

void Check(Camera& camera)
{
    fuzz::Require(camera.GetRenderingPath() >= -1 && camera.GetRenderingPath() <= 3);
    const int32_t path = camera.GetActualRenderingPath();
    fuzz::Require(path >= -1 && path <= 3);
    const Rectf rect = camera.GetCameraRect();
    fuzz::Require(rect.x >= 0.0f && rect.y >= 0.0f && rect.x + rect.width <= float(kScreenWidth) &&
                  rect.y + rect.height <= float(kScreenHeight));
    const RectInt pixels = camera.GetPixelRect();
    fuzz::Require(pixels.x >= 0 && pixels.y >= 0 && pixels.width >= 0 && pixels.height >= 0 &&
                  pixels.x + pixels.width <= kScreenWidth && pixels.y + pixels.height <= kScreenHeight);
    const Vector3f screen = camera.WorldToScreenPoint(Vector3f{1.0f, 2.0f, 3.0f});
    camera.ScreenToWorldPoint(screen);
    camera.WorldToViewportPoint(Vector3f{-1.0f, 0.5f, 10.0f});
    camera.ScreenPointToRay(Vector2f{screen.x, screen.y});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    CreateScreenManager();
    static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(kScreenWidth, kScreenHeight);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const bool swapped = (selector & 1) != 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    const TypeTree tree = StoredTreeOf<Camera, Camera>(false);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        GameObject& gameObject = CreateGameObject("fuzz", "Transform", nullptr);
        Camera* camera = ReadOntoComponent<Camera>(input, kind, tree, gameObject);
        fuzz::Require(camera != nullptr);
        Check(*camera);
        DestroyObjectHighLevel(&gameObject);
    }
    return 0;
}
