/*
 * Checks how dynamic fonts fill their glyph texture, using fixture faces whose glyph sizes are
 * known exactly. A request for UTF-16 text leaves character records in the font and pixels on a
 * device that keeps them, and the tests compare one with the other. Growth is reached both through
 * a request that overflows and by calling the growth function directly on a font's texture state.
 * The rebuilt handler is not tied to one font, so the test that replaces it puts the previous one
 * back.
 */
#include "Runtime/Text/DynamicFontTexture.h"

#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <string>

using namespace texttest;
using namespace TextRenderingPrivate;

namespace
{
using DynamicFontTextureTest = TextFixture;

// Widens byte by byte, without decoding UTF-8. The step through uint8_t stops sign extension where
// char is signed: 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string Text(const char* ascii)
{
    std::u16string text;
    for (const char* c = ascii; *c != '\0'; ++c)
        text.push_back(char16_t(uint8_t(*c)));
    return text;
}

// The length is passed along, so the text needs no terminator. With size left at 0 the glyphs come
// out at the font's own size.
bool Request(Font& font, const std::u16string& text, int32_t size = 0, int32_t style = 0)
{
    return RequestGlyphs(font, reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), size, style, {},
                         1.0f);
}

// Gives the first record with this index, whatever its size or style. The pointer leads into the
// font's own records, so fetch it again after a request that may add some.
const CharacterInfo* RecordOf(const Font& font, uint32_t character)
{
    for (const CharacterInfo& info : font.GetCharacterRects())
    {
        if (info.index == character)
            return &info;
    }
    return nullptr;
}

TEST_F(DynamicFontTextureTest, GlyphsArePackedFromTheCornerAndUploaded)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    // A size of 16 gives a block side of P2(128).
    EXPECT_EQ(font.GetGlyphTextureState().blockSide, 128u);
    ASSERT_TRUE(Request(font, Text("AB")));
    const CharacterInfo* a = RecordOf(font, 'A');
    const CharacterInfo* b = RecordOf(font, 'B');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // 9 x 9 glyphs with spacing 1: (0, 0), then (0, 10), which sorts before (10, 0).
    EXPECT_EQ(a->uv, Rectf(0.0f, 9.0f / 256.0f, 9.0f / 256.0f, -9.0f / 256.0f));
    // The v position is the far edge of the box and the height is negative: B's box starts at row
    // 10 and is 9 high, so v is 19 / 256 and the height -9 / 256.
    EXPECT_EQ(b->uv, Rectf(0.0f, 19.0f / 256.0f, 9.0f / 256.0f, -9.0f / 256.0f));
    EXPECT_EQ(a->vert, Rectf(1.0f, 9.0f, 9.0f, -9.0f));
    EXPECT_EQ(a->advance, 10.0f);
    EXPECT_FALSE(a->flipped);

    // The pixels reached the device where the records say.
    const PixelKeepingDevice::Image& image = ImageOf(font);
    ASSERT_EQ(image.width, 256);
    // Boxes cover rows 0 to 8 and 10 to 18, so (4, 4) and (4, 14) lie inside A and B, while row 9
    // is the spacing between them and column 12 is past both.
    EXPECT_GE(image.At(4, 4), 253);
    EXPECT_GE(image.At(4, 14), 253);
    EXPECT_LE(image.At(4, 9), 2);
    EXPECT_LE(image.At(12, 4), 2);

    // Present glyphs are not rendered again.
    const int32_t uploads = m_Device.subUploads;
    // The reversed order shows that glyphs are found by character, not by their place in the text.
    ASSERT_TRUE(Request(font, Text("BA")));
    EXPECT_EQ(m_Device.subUploads, uploads);
    EXPECT_EQ(font.GetCharacterRects().size(), 2u);
}

TEST_F(DynamicFontTextureTest, WideGlyphsAreStoredTurned)
{
    struct Case
    {
        char character;
        int32_t padding;
        bool flipped;
        float uvWidth;
        float uvHeight;
    };
    // W is 20 x 10 and is stored as 10 x 20. A padding of 2 goes on both sides of each axis,
    // giving 14 x 24. T is already 10 x 20 and stays upright.
    const Case cases[] = {{'W', 0, true, 10.0f, 20.0f}, {'W', 2, true, 14.0f, 24.0f}, {'T', 0, false, 10.0f, 20.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.character);
        Font& font = NewFont();
        font.SetConvertCase(kDynamicFontConvertCase);
        font.SetFontSize(16);
        font.SetFontData(FixtureFace("Foo-Regular.ttf"));
        font.SetFontNames({"Foo"});
        // The padding has to be in place before the first request, since it is part of the box
        // that gets packed.
        font.SetCharacterPadding(c.padding);
        font.SetTexture(PPtr<Texture>(NewTexture().GetInstanceID()));
        font.InitializeAfterLoad(1);
        // Text() reads up to a terminator, so the single character needs one.
        const char text[] = {c.character, '\0'};
        ASSERT_TRUE(Request(font, Text(text)));
        const CharacterInfo* info = RecordOf(font, uint32_t(c.character));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->flipped, c.flipped);
        EXPECT_FLOAT_EQ(info->uv.width * 256.0f, c.uvWidth);
        EXPECT_FLOAT_EQ(-info->uv.height * 256.0f, c.uvHeight);
        // The quad keeps the unturned glyph's metrics, widened by the padding.
        const float glyphWidth = c.character == 'W' ? 20.0f : 10.0f;
        // For W with padding 2 the quad is 20 + 2 * 2 = 24 wide, although its stored box is only
        // 14 wide.
        EXPECT_FLOAT_EQ(info->vert.width, glyphWidth + 2.0f * float(c.padding));
    }
}

TEST_F(DynamicFontTextureTest, OverflowGrowsTheTextureAndRebuilds)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    int rebuilt = 0;
    // The handler captures nothing, so it reaches the local counter through this static pointer,
    // which must be set before the handler is installed.
    static int* s_Rebuilt = nullptr;
    s_Rebuilt = &rebuilt;
    const FontTextureRebuiltHandler previous = SetFontTextureRebuiltHandler([](Font&) { ++*s_Rebuilt; });
    // 64 boxes of 40 x 40: nine fit a 128 block, so four blocks of 256 x 256 hold 36.
    std::u16string text;
    for (char16_t c = 0x4E00; c < 0x4E40; ++c)
        text.push_back(c);
    ASSERT_TRUE(Request(font, text));
    // One doubling to 256 x 512 gives eight blocks of nine boxes, 72 in total, which is enough for
    // the 64 glyphs. That single growth is also why the handler runs once.
    const Font::GlyphTextureState& state = font.GetGlyphTextureState();
    EXPECT_EQ(state.width, 256u);
    EXPECT_EQ(state.height, 512u);
    EXPECT_EQ(font.GetCharacterRects().size(), 64u);
    EXPECT_EQ(ImageOf(font).height, 512);
    EXPECT_EQ(rebuilt, 1);
    // Without this, a later rebuild would count through a pointer to a local that no longer
    // exists.
    SetFontTextureRebuiltHandler(previous);

    // Growth doubles the shorter side, the height of a square.
    Font& grown = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    const std::pair<uint32_t, uint32_t> expected[] = {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}};
    for (const auto& size : expected)
    {
        GrowGlyphTexture(grown, 40);
        EXPECT_EQ(grown.GetGlyphTextureState().width, size.first);
        EXPECT_EQ(grown.GetGlyphTextureState().height, size.second);
    }
    // Size 40 widens the block to P2(160).
    EXPECT_EQ(grown.GetGlyphTextureState().blockSide, 256u);
}

TEST_F(DynamicFontTextureTest, TextureBeyondTheLimitIsRefusedWithTheFontName)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    font.SetName("Headline");
    Font::GlyphTextureState& state = font.GetGlyphTextureState();
    // Sets the size directly instead of filling the texture. Doubling a side of 4096 x 4096 would
    // give 8192, past the limit.
    state.width = 4096;
    state.height = 4096;
    GrowGlyphTexture(font, 16);
    LogCapture log;
    EXPECT_FALSE(ResetGlyphTexture(font));
    EXPECT_TRUE(Contains(log.Text(), "Failed to update dynamic font (Headline) texture; all the needed characters do "
                                     "not fit onto a single texture (max size 4096). Try using less text or a smaller "
                                     "font size."));
    // The refusal leaves the state at the last size that was allowed, not at the grown one.
    EXPECT_EQ(state.width, 4096u);
    EXPECT_EQ(state.height, 4096u);
}

TEST_F(DynamicFontTextureTest, EmptyAndControlCharactersAreRecordedOnce)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    // No face has 'Z': it gets one empty record, not one more at every request.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Request(font, Text("\tZ\n")));
    // The one record is Z's; tab and newline leave none, yet the request still succeeds.
    EXPECT_EQ(font.GetCharacterRects().size(), 1u);
    const CharacterInfo* z = RecordOf(font, 'Z');
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->advance, 0.0f);
    // A space has an advance but no pixels.
    const int32_t uploads = m_Device.subUploads;
    ASSERT_TRUE(Request(font, Text(" ")));
    EXPECT_EQ(m_Device.subUploads, uploads);
    EXPECT_EQ(font.GetGlyphAdvance(' ', 0, 0), 4.0f);
}

TEST_F(DynamicFontTextureTest, CharacterIndexAtWidth)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    struct Case
    {
        const char* text;
        float width;
        int32_t index;
    };
    // Each A advances 10: a width of 25 holds two (20), and 30 holds three because an exact fit
    // counts. Z has no glyph, so "AZA" gives -1 however wide the space is. A width below the first
    // advance gives 0, as does empty text.
    const Case cases[] = {{"AAA", 25.0f, 2}, {"AAA", 30.0f, 3}, {"AZA", 100.0f, -1}, {"", 1.0f, 0}, {"AB", 9.0f, 0}};
    for (const Case& c : cases)
    {
        const std::u16string text = Text(c.text);
        EXPECT_EQ(GetCharacterIndexAtWidth(font, reinterpret_cast<const uint16_t*>(text.data()),
                                           int32_t(text.size()), 0, 0, c.width),
                  c.index)
            << c.text << " " << c.width;
    }
}

TEST_F(DynamicFontTextureTest, StaticFontsAndMissingTextures)
{
    // A static font has nothing to render, so both calls succeed even without records. The dynamic
    // font below has no texture to render into, so its request fails.
    Font& font = MakeStaticFont({}, 12);
    EXPECT_TRUE(Request(font, Text("A")));
    EXPECT_TRUE(ResetGlyphTexture(font));
    Font& bare = NewFont();
    bare.SetConvertCase(kDynamicFontConvertCase);
    bare.SetFontNames({"Foo"});
    EXPECT_FALSE(Request(bare, Text("A")));
}

TEST_F(DynamicFontTextureTest, SyntheticBoldWidensTheGlyph)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    GlyphBitmap plain;
    GlyphBitmap bold;
    ASSERT_TRUE(RenderGlyphBitmap(font, 'B', 16, 1.0f, 0, plain));
    // The bold face of Foo lacks B, so the regular outline is thickened instead: the bitmap grows
    // in width and keeps its rows.
    ASSERT_TRUE(RenderGlyphBitmap(font, 'B', 16, 1.0f, kFontStyleBold, bold));
    EXPECT_EQ(plain.width, 9u);
    EXPECT_GT(bold.width, plain.width);
    EXPECT_EQ(bold.rows, plain.rows);
    EXPECT_EQ(bold.advance, 13.0f);
}
} // namespace
