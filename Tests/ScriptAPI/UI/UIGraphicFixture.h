#pragma once

#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"

#include <cstdint>
#include <vector>

// The UI graphics suites' fixture: canvases with graphics over a recording device.

class Object;

// The graphics suites' scene: the UI suites' objects and clock, the graphics suites' own scripts
// in "UIGraphicTests.dll", a recording device, and canvases with graphics below them. Pass() runs
// the canvas update registry's pass as the canvases' will-render notice does.
namespace ui_graphic_test
{
using Mirel::ScriptRuntime::Ref;

using ui_test::ReleaseSharedWorkMesh;

class UIGraphicTest : public ui_test::UITest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // An overlay canvas on a root object.
    Ref<MirelEngine::Canvas> MakeCanvas(const char* name = "Canvas");
    // A child of parent with a canvas renderer and the script T, width x height centred on the
    // parent.
    template <class T>
    Ref<T> MakeGraphic(const char* name, const Ref<MirelEngine::Component>& parent, float width, float height)
    {
        Ref<MirelEngine::RectTransform> rect = MakeRect(name, parent->get_transform());
        rect->set_sizeDelta(MirelEngine::Vector2{width, height});
        rect->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<MirelEngine::CanvasRenderer>());
        return AddScript<T>(rect->get_gameObject());
    }
    static void Pass() { MirelEngine::Canvas::SendWillRenderCanvases(); }
    // A material whose shader has the six stencil properties the UI shaders have (or all but the
    // write mask); the shaders go with the test.
    Ref<MirelEngine::Material> MakeStencilMaterial(bool withWriteMask = true);
    // A readable RGBA texture of the size, destroyed with the test; texels row by row from the
    // bottom, or all opaque white when none are given.
    Ref<MirelEngine::Texture2D> MakeTexture(int32_t width, int32_t height,
                                            const std::vector<uint32_t>& rgba = std::vector<uint32_t>{});
    static float Value(const Ref<MirelEngine::Material>& material, const char* property)
    {
        return material->GetFloat(System::String::New(property));
    }

    RecordingGfxDevice m_Device;
    std::vector<::Object*> m_Shaders;
};

} // namespace ui_graphic_test
