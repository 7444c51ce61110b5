#pragma once

// What the suites that draw script-built UI headless on the OpenGL ES device share, over the GLES
// scene support: the player's time and delayed calls driven by hand, the built-in "UI/Default"
// shader and its script material, the graphics' white texture, an overlay canvas with elements of
// script components, the canvases drawn and read back, and the graphics' shared statics cleared
// after each test.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Graphics/Material.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/TestSupport/HandDrivenFrames.h"

#include <cstdint>
#include <vector>

// A test on a screen of the fixture's size, drawn into surfaces of that size at the device's
// third level.
class UICanvasGLESScene : public HeadlessGLESScene
{
protected:
    UICanvasGLESScene(int32_t width, int32_t height) : m_Width(width), m_Height(height) {}

    // The player's time and delayed calls: the stencil copies go through a script Destroy.
    void StartSceneManagers() override { m_Frames.Start(); }
    void StopSceneManagers() override { m_Frames.Stop(); }
    void SetUp() override { StartScene(3, m_Width, m_Height, kDeviceViewport); }
    void TearDown() override
    {
        if (m_Device != nullptr)
            StopCanvases();
        StopScene();
    }
    // The shared stencil copies, the white texture, the canvas, the graphics' work mesh and default
    // material, the name map and the test's objects gone, and the native records script objects
    // held freed.
    void StopCanvases();

    // The built-in "UI/Default" shader, destroyed after everything made with it; null when this
    // device does not support it.
    Shader* LoadUIDefault();
    // A material of the shader, made natively (kept in `m_Made`), as its script object.
    Mirel::ScriptRuntime::Ref<MirelEngine::Material> ScriptMaterial(Shader& shader);
    // A white texture as the graphics' own.
    void InstallWhiteTexture();
    // The name map of the player's global managers, listing the shader under the name; unset by
    // `StopCanvases`.
    void MapShader(Shader& shader, const char* name);
    // The screen-space overlay canvas of the test, `m_Root`.
    ::GameObject& MakeOverlayCanvas();
    // A child of the parent, width x height centred on it, with a canvas renderer and the script T.
    template <class T>
    Mirel::ScriptRuntime::Ref<T> MakeElement(const char* name, ::GameObject& parent, float width, float height)
    {
        ::GameObject& element = CreateGameObject(name, "RectTransform", "CanvasRenderer", nullptr);
        element.GetTransform().SetParent(parent.GetTransformPtr(), kLocalPositionStays);
        auto* twin = static_cast<MirelEngine::GameObject*>(ObjectToScriptingObject(&element));
        Mirel::ScriptRuntime::RefCast<MirelEngine::RectTransform>(twin->get_transform())
            ->set_sizeDelta(MirelEngine::Vector2{width, height});
        return Mirel::ScriptRuntime::RefCast<T>(twin->AddComponent(Mirel::ScriptRuntime::TypeOf<T>()));
    }
    // The canvases placed, rebuilt and drawn over the clear colour, and read back.
    std::vector<uint8_t> DrawCanvases(const ColorRGBAf& clear);

    const int32_t m_Width;
    const int32_t m_Height;
    ::GameObject* m_Root = nullptr;
    HandDrivenFrames m_Frames;

private:
    bool m_Mapped = false;
};
