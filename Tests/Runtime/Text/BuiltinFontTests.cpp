#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <vector>

using namespace texttest;
using namespace TextRenderingPrivate;

namespace
{
// The built-in resources of the built player data.
class BuiltinFontTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        CreatePersistentManager();
        GetPersistentManager().SetPathRemap(core::string("library/mirel default resources"),
                                            core::string(MIREL_DATA_DIR "/mirel default resources"));
        DestroyBuiltinResources();
        CreateBuiltinResources();
        GetResourceManagerBuiltins().RegisterBuiltinResources();
    }
    void TearDown() override
    {
        GetResourceManagerBuiltins().UnloadBuiltinResources();
        // A shader parsed on a device without its programs falls back to the default tree.
        Shader::DeleteDefaultShader();
        DestroyBuiltinResources();
        CreateBuiltinResources();
        CleanupPersistentManager();
        TextFixture::TearDown();
    }
};

TEST_F(BuiltinFontTest, BuiltinArialIsADynamicFontOverLiberationSans)
{
    LogCapture log;
    auto* font = static_cast<Font*>(GetResourceManagerBuiltins().GetBuiltinResource(Font::kClassID, "Arial.ttf"));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsDynamic());
    ASSERT_FALSE(font->GetFontNames().empty());
    EXPECT_EQ(font->GetFontNames().front(), "Liberation Sans");
    EXPECT_GT(font->GetAscent(), 0.0f);
    const std::u16string text = u"Hi";
    ASSERT_TRUE(RequestGlyphs(*font, reinterpret_cast<const uint16_t*>(text.data()), 2, 32, 0, {}, 1.0f));
    EXPECT_GT(font->GetGlyphAdvance('H', 32, 0), 10.0f);
    EXPECT_GT(font->GetGlyphAdvance('i', 32, 0), 3.0f);
}

// The built-in font's material is the built-in resource of that name: the font shader's, its main
// texture the font's own glyph texture, so whatever draws the font's material shows its glyphs.
TEST_F(BuiltinFontTest, BuiltinArialsMaterialDrawsTheFontShaderOverTheGlyphTexture)
{
    BuiltinResources& builtins = GetResourceManagerBuiltins();
    LogCapture log;
    auto* font = static_cast<Font*>(builtins.GetBuiltinResource(Font::kClassID, "Arial.ttf"));
    ASSERT_NE(font, nullptr);
    auto* material = static_cast<Mirel::Material*>(builtins.GetBuiltinResource(Mirel::Material::kClassID, "Arial.ttf"));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(font->GetDefaultMaterial().GetInstanceID(), material->GetInstanceID());
    EXPECT_STREQ(material->GetName(), "Font Material");

    // Parsing the shader on a device that makes no programs leaves it unsupported, but it is the
    // built-in font shader all the same.
    Shader* shader = material->ResolveShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader, builtins.GetBuiltinResource(Shader::kClassID, "Font.shader"));
    EXPECT_EQ(shader->GetInstanceID(),
              GetPersistentManager().InstanceIDForPathObject(core::string("library/mirel default resources"), 10101));

    Object* glyphs = builtins.GetBuiltinResource(Texture2D::kClassID, "Arial.ttf");
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(font->GetTexture().GetInstanceID(), glyphs->GetInstanceID());
    static const FastPropertyName kMainTex("_MainTex");
    EXPECT_EQ(material->GetTexture(kMainTex.index), glyphs);
    // At its own size: a scale of 0 would sample one texel for every glyph.
    const ShaderVector4 scaleOffset = material->GetTextureScaleAndOffset(kMainTex.index);
    EXPECT_EQ((std::vector<float>{scaleOffset.x, scaleOffset.y, scaleOffset.z, scaleOffset.w}),
              (std::vector<float>{1, 1, 0, 0}));
    EXPECT_EQ(log.Text().find("could not be loaded"), std::string::npos) << log.Text();
}
} // namespace
