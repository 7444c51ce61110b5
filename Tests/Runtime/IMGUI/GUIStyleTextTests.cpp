/*
 * Checks the real style media against its sources: text size against a mesh requested directly
 * from the text module, line height against the font, texture size against the texture. The module
 * exists only for the middle part, so the order of the steps matters.
 */
#include "Runtime/IMGUI/GUIStyleText.h"

#include "Runtime/Modules/ITextRendering.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace texttest;
using namespace TextRenderingPrivate;

namespace
{
using GUIStyleTextMediaTest = TextFixture;

// Styles measure with the text module's cache and their font; line heights scale the font's
// spacing to the style's size; textures measure by their size and a gone one counts as none.
TEST_F(GUIStyleTextMediaTest, MeasuresTextLinesAndTextures)
{
    GUIStyleTextMedia media;
    GUIStyle style;
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    style.m_Font = font.GetInstanceID();
    // Before the text module is created, measuring gives a zero size.
    EXPECT_EQ(media.GetTextSize(style, u"AB", 0.0f), Vector2f());

    CreateTextRenderingModule();
    TextMeshRequest request;
    // These fields must describe the mesh that the style's own measurement asks for, or the sizes
    // compared below could differ.
    request.text = u"AB";
    request.font = &font;
    request.alignment = 3;
    request.tabSize = 16.0f;
    const CachedTextMesh* direct = GetTextRenderingModule()->GetTextMeshGenerator(request);
    ASSERT_NE(direct, nullptr);
    const Vector2f size = media.GetTextSize(style, u"AB", 0.0f);
    EXPECT_GT(size.x, 0.0f);
    EXPECT_EQ(size, Vector2f(direct->bounds.width, direct->bounds.height));
    EXPECT_GT(media.GetCharactersFitting(style, u"AAAA", 1000.0f), 0);

    EXPECT_EQ(media.GetLineHeight(style), font.GetLineSpacing());
    style.m_FontSize = 32;
    // The font was made at size 16, so 32 / 16 doubles its spacing.
    EXPECT_FLOAT_EQ(media.GetLineHeight(style), 2.0f * font.GetLineSpacing());
    DestroyTextRenderingModule();

    Texture2D& texture = NewTexture();
    Vector2f textureSize;
    ASSERT_TRUE(media.GetTextureSize(texture.GetInstanceID(), textureSize));
    EXPECT_EQ(textureSize, Vector2f(float(texture.GetDataWidth()), float(texture.GetDataHeight())));
    EXPECT_FALSE(media.GetTextureSize(0, textureSize));
    // A live object that is not a texture is refused just as ID 0 is.
    EXPECT_FALSE(media.GetTextureSize(font.GetInstanceID(), textureSize));
}
} // namespace
