#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/StencilMaterial.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

namespace ui_graphic_test
{
namespace SR = Mirel::ScriptRuntime;

void UIGraphicTest::SetUpTestSuite()
{
    UITest::SetUpTestSuite();
    static const bool opened = [] {
        SR::RuntimeApiRegisterAssembly("UIGraphicTests.dll", &RegisterUIGraphicTestScripts);
        return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "UIGraphicTests.dll") != nullptr;
    }();
    ASSERT_TRUE(opened);
}

void UIGraphicTest::SetUp()
{
    SetGfxDevice(&m_Device);
    UITest::SetUp();
    // Whatever an earlier test left queued goes now, before this test's objects exist.
    Pass();
}

void UIGraphicTest::TearDown()
{
    // The copies go through a script Destroy, which the next frame carries out.
    MirelEngine::UI::StencilMaterial::ClearAll();
    Frame(0.0);
    UITest::TearDown();
    Pass();
    ReleaseSharedWorkMesh();
    for (::Object* shader : m_Shaders)
        DestroySingleObject(shader);
    m_Shaders.clear();
    SetGfxDevice(nullptr);
}

void ReleaseSharedWorkMesh()
{
    Ref<MirelEngine::Mesh>& mesh = MirelEngine::UI::Graphic::s_Mesh;
    if (mesh != nullptr)
        MirelEngine::Object::DestroyImmediate(mesh, false);
    mesh = nullptr;
}

Ref<MirelEngine::Material> UIGraphicTest::MakeStencilMaterial(bool withWriteMask)
{
    ::Shader* shader = withWriteMask ? MaterialTesting::MakeShader({{"_Stencil", kShaderPropertyFloat, {0}},
                                                                    {"_StencilOp", kShaderPropertyFloat, {0}},
                                                                    {"_StencilComp", kShaderPropertyFloat, {8}},
                                                                    {"_StencilReadMask", kShaderPropertyFloat, {255}},
                                                                    {"_StencilWriteMask", kShaderPropertyFloat, {255}},
                                                                    {"_ColorMask", kShaderPropertyFloat, {15}}})
                                     : MaterialTesting::MakeShader({{"_Stencil", kShaderPropertyFloat, {0}},
                                                                    {"_StencilOp", kShaderPropertyFloat, {0}},
                                                                    {"_StencilComp", kShaderPropertyFloat, {8}},
                                                                    {"_StencilReadMask", kShaderPropertyFloat, {255}},
                                                                    {"_ColorMask", kShaderPropertyFloat, {15}}});
    m_Shaders.push_back(shader);
    Ref<MirelEngine::Material> material =
        SR::New<MirelEngine::Material>(Ref<MirelEngine::Shader>::FromObject(ObjectToScriptingObject(shader)));
    material->set_name(System::String::New("Base"));
    m_Made.push_back(ScriptingObjectGetInstanceId(material.GetObject()));
    return material;
}

Ref<MirelEngine::Canvas> UIGraphicTest::MakeCanvas(const char* name)
{
    Ref<MirelEngine::RectTransform> rect = MakeRect(name);
    return SR::RefCast<MirelEngine::Canvas>(rect->get_gameObject()->AddComponent(SR::TypeOf<MirelEngine::Canvas>()));
}

} // namespace ui_graphic_test
