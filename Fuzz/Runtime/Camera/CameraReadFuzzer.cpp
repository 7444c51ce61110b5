// Reads the input as the stored data of a camera in the kind its first byte picks (native,
// byte-swapped, or converting through the camera's own type tree); what was read must write and
// read back to the same bytes. The same bytes are then read through an older tree that names the
// orthographic flag "is ortho graphic", and through the current one, onto cameras of game objects
// as loading does: both must come out alike (the old name reads as the new one), with consistent
// settings and rects inside the screen, and the conversions must not fail on them.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Dynamics/StoredTree.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

fuzz::StoredObjectReader<Camera>* s_Reader = nullptr;
TypeTree* s_CurrentTree = nullptr;
TypeTree* s_OldTree = nullptr;

void Check(Camera& camera)
{
    fuzz::Require(camera.GetRenderingPath() >= -1 && camera.GetRenderingPath() <= 3);
    const int32_t path = camera.GetActualRenderingPath();
    fuzz::Require(path >= -1 && path <= 3);
    // A perspective near plane is at least 0.01 (a stored NaN stays NaN: such a camera never renders).
    fuzz::Require(camera.GetOrthographic() || !(camera.GetNearClipPlane() < 0.01f));
    fuzz::Require(!(camera.GetFarClipPlane() < camera.GetNearClipPlane() + 0.01f));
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
    camera.ViewportToCameraPoint(Vector3f{0.5f, 0.5f, 5.0f});
    Matrix4x4f projection;
    camera.GetProjectionWithNear(projection, 0.5f);
    Plane planes[6];
    ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);
}

// The camera's tree with the orthographic flag under its old name.
TypeTree OldNamedTree()
{
    TypeTree tree = StoredTreeOf<Camera, Camera>(false);
    const TypeTreeIterator node = tree.FindByPath(tree.Root(), "orthographic");
    fuzz::Require(!node.IsNull());
    tree.SetName(node, "is ortho graphic");
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    CreateScreenManager();
    static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(kScreenWidth, kScreenHeight);
    s_Reader = new fuzz::StoredObjectReader<Camera>();
    s_CurrentTree = new TypeTree(StoredTreeOf<Camera, Camera>(false));
    s_OldTree = new TypeTree(OldNamedTree());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Camera* read = s_Reader->Read(data, size);
    if (read == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();

    const dynamic_array<uint8_t>& input = s_Reader->GetInput();
    dynamic_array<uint8_t> written[2];
    const TypeTree* trees[2] = {s_CurrentTree, s_OldTree};
    for (int i = 0; i < 2; ++i)
    {
        GameObject& gameObject = CreateGameObject("fuzz", "Transform", nullptr);
        Camera* camera = ReadOntoComponent<Camera>(input, 2, *trees[i], gameObject);
        fuzz::Require(camera != nullptr);
        Check(*camera);
        written[i] = fuzz::WriteObject(*camera);
        DestroyObjectHighLevel(&gameObject);
    }
    // Apart from the game object reference each camera keeps, the two reads agree.
    fuzz::Require(written[0].size() == written[1].size());
    constexpr size_t kGameObjectReference = 12;
    fuzz::Require(written[0].size() <= kGameObjectReference ||
                  std::memcmp(written[0].data() + kGameObjectReference, written[1].data() + kGameObjectReference,
                              written[0].size() - kGameObjectReference) == 0);
    return 0;
}
