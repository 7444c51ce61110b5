/*
 * Sets up UI graphics tests over a recording device and supplies their canvases, textures and
 * stencil materials. The device is installed before the base fixture starts and removed after
 * everything else has gone, so setup and teardown both run with it in place. Shaders are held as
 * pointers in `m_Shaders` and destroyed here, while materials and textures are noted in `m_Made`
 * by instance ID.
 */
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/Masks/StencilMaterial.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

namespace ui_graphic_test
{
namespace SR = Mirel::ScriptRuntime;

void UIGraphicTest::SetUpTestSuite()
{
    UITest::SetUpTestSuite();
    // A function-local static runs its initialiser once per process, so several suites on this
    // fixture register and open the assembly a single time. Later suites only check the stored
    // result again.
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
    // Works off what the base teardown left queued, while the device and the shaders still exist.
    Pass();
    ReleaseSharedWorkMesh();
    // Destroyed after the base teardown and the last pass, so neither step meets a material whose
    // shader has already gone.
    for (::Object* shader : m_Shaders)
        DestroySingleObject(shader);
    m_Shaders.clear();
    // `m_Device` is a member and dies with the fixture, so the global pointer must be dropped
    // before that.
    SetGfxDevice(nullptr);
}

// The two shaders differ only in `_StencilWriteMask`; the other five properties have the same
// defaults, so a difference in outcome comes down to that one property.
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

Ref<MirelEngine::Texture2D> UIGraphicTest::MakeTexture(int32_t width, int32_t height, const std::vector<uint32_t>& rgba)
{
    auto* texture = static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(texture->GetInstanceID());
    EXPECT_TRUE(texture->Resize(width, height, kTexFormatRGBA32, 0, 1, -1, nullptr));
    // Every texel starts opaque white, so a list shorter than the texture leaves the rest white:
    // one entry for a 2x2 texture sets the first texel and keeps three white. Entries beyond the
    // texture's size are ignored.
    std::vector<ColorRGBA32> texels(size_t(width) * size_t(height), ColorRGBA32{255, 255, 255, 255});
    // Each entry is packed with red in the highest byte and alpha in the lowest: 0x11223344 gives
    // red 17, green 34, blue 51 and alpha 68.
    for (size_t i = 0; i < rgba.size() && i < texels.size(); ++i)
        texels[i] = ColorRGBA32{uint8_t(rgba[i] >> 24), uint8_t(rgba[i] >> 16), uint8_t(rgba[i] >> 8), uint8_t(rgba[i])};
    texture->SetPixels32(0, texels.data(), int32_t(texels.size()));
    texture->Apply();
    return Ref<MirelEngine::Texture2D>::FromObject(ObjectToScriptingObject(texture));
}

Ref<MirelEngine::Canvas> UIGraphicTest::MakeCanvas(const char* name)
{
    // No parent is passed, which leaves the canvas on a root object.
    Ref<MirelEngine::RectTransform> rect = MakeRect(name);
    return SR::RefCast<MirelEngine::Canvas>(rect->get_gameObject()->AddComponent(SR::TypeOf<MirelEngine::Canvas>()));
}

} // namespace ui_graphic_test
