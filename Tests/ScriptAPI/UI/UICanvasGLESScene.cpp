/*
 * Puts script-built UI on a GLES device, draws it, reads the pixels back and then takes it all
 * apart. Shaders and materials made here are kept in `m_Made`, the canvas in `m_Root`, and the
 * graphics hold static references of their own, so the teardown has to clear all three.
 */
#include "Tests/ScriptAPI/UI/UICanvasGLESScene.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/Masks/StencilMaterial.h"

namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;

constexpr int64_t kUIDefaultPathID = 10770;
} // namespace

void UICanvasGLESScene::StopCanvases()
{
    ME::UI::StencilMaterial::ClearAll();
    // A zero-length frame carries out the script destroys that ClearAll has just queued.
    m_Frames.Frame(0.0);
    ME::UI::Graphic::s_WhiteTexture = nullptr;
    if (m_Root != nullptr)
        DestroyObjectHighLevel(m_Root);
    m_Root = nullptr;
    // With the root gone, one more will-render notice works off rebuilds still queued, so none
    // reaches the next test.
    ME::Canvas::SendWillRenderCanvases();
    // The graphics' shared work mesh and default material live as long as the scripts do.
    if (ME::UI::Graphic::s_Mesh != nullptr)
        ME::Object::DestroyImmediate(ME::UI::Graphic::s_Mesh, false);
    ME::UI::Graphic::s_Mesh = nullptr;
    if (ME::UI::Graphic::s_DefaultUI != nullptr)
        ME::Object::DestroyImmediate(ME::UI::Graphic::s_DefaultUI, false);
    ME::UI::Graphic::s_DefaultUI = nullptr;
    // The manager slot is emptied only if MapShader filled it.
    if (m_Mapped)
        SetGlobalManager(kManagerScriptMapper, nullptr);
    m_Mapped = false;
    DestroyMade();
    // Native records held by script objects (text generators among them) go with their finalisers.
    Mirel::ScriptRuntime::RuntimeApiCollect();
    // Finalisers become pending only once the collection has found their objects unreachable, so
    // this comes second, and the statics above are nulled before both.
    Mirel::ScriptRuntime::RuntimeApiRunPendingFinalizers();
}

Shader* UICanvasGLESScene::LoadUIDefault()
{
    Shader* shader = LoadBuiltinShader(kUIDefaultPathID);
    if (shader != nullptr)
        m_Made.push_back(shader);
    // An unsupported shader is already in `m_Made`, so it is still destroyed although the caller
    // gets null.
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

Ref<ME::Material> UICanvasGLESScene::ScriptMaterial(Shader& shader)
{
    Mirel::Material* native = Mirel::Material::CreateMaterial(shader, 0);
    m_Made.push_back(native);
    return Ref<ME::Material>::FromObject(ObjectToScriptingObject(native));
}

void UICanvasGLESScene::InstallWhiteTexture()
{
    ME::UI::Graphic::s_WhiteTexture = Ref<ME::Texture>::FromObject(ObjectToScriptingObject(&MakeWhiteTexture()));
}

void UICanvasGLESScene::MapShader(Shader& shader, const char* name)
{
    auto& mapper = Produce<ScriptMapper>();
    mapper.AddShader(shader, name);
    SetGlobalManager(kManagerScriptMapper, &mapper);
    m_Mapped = true;
}

::GameObject& UICanvasGLESScene::MakeOverlayCanvas()
{
    m_Root = &CreateGameObjectWithHideFlags("Canvas", false, 0, "RectTransform", "Canvas", nullptr);
    // Set while the object is still inactive, so the canvas is an overlay from its first
    // activation.
    m_Root->QueryComponent<UI::Canvas>()->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    m_Root->SetActive(true);
    return *m_Root;
}

std::vector<uint8_t> UICanvasGLESScene::DrawCanvases(const ColorRGBAf& clear)
{
    // Placing comes first, then the will-render notice lets graphics rebuild, and only then are
    // the canvases updated and drawn.
    UI::PlaceRootCanvases();
    ME::Canvas::SendWillRenderCanvases();
    UI::UpdateCanvases();
    m_Device->SetViewport({0, 0, m_Width, m_Height});
    m_Device->Clear(kGfxClearAll, clear, 1.0f, 0);
    UI::DrawOverlayCanvases(0);
    std::vector<uint8_t> pixels;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read marks the
    // test and the vector is returned regardless.
    EXPECT_TRUE(ReadPixels(pixels, m_Width, m_Height));
    return pixels;
}
