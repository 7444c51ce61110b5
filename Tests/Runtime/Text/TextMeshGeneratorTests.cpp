/*
 * Checks text layout from markup parsing to finished quads, carets and lines. Most tests go
 * through PopulateTextGenerator, which fills a record with flipped vertices; the image test drives
 * the generator itself and sees its unflipped output. The expected numbers rest on the fixture
 * face at size 16, where 'A' and 'B' each advance by 10 and a line is 18 high.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <string>

using namespace texttest;

namespace
{
using TextMeshGeneratorTest = TextFixture;

// Neither direction limits the text here, so tests change only the setting they are about. Pivot
// (0, 1) puts the origin at the box's upper left corner: x starts at 0 and y runs downwards into
// negative values.
TextPopulateSettings Overflowing()
{
    TextPopulateSettings settings;
    settings.fontSize = 16;
    settings.horizontalOverflow = kHorizontalOverflow;
    settings.verticalOverflow = kVerticalOverflow;
    settings.extents = Vector2f(200.0f, 100.0f);
    settings.pivot = Vector2f(0.0f, 1.0f);
    return settings;
}

TEST_F(TextMeshGeneratorTest, EmptyTextIsOneEndQuadOneCaretOneLine)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    TextGeneratorRecord record;
    PopulateTextGenerator(record, "", &font, Overflowing());
    EXPECT_TRUE(record.success);
    EXPECT_EQ(record.vertices.size(), 4u);
    EXPECT_EQ(record.vertexCount, 4);
    EXPECT_EQ(record.characters.size(), 1u);
    EXPECT_EQ(record.lines.size(), 1u);
    EXPECT_EQ(record.fontSizeUsed, 16);

    // No font: only the success flag changes.
    PopulateTextGenerator(record, "AB", nullptr, Overflowing());
    EXPECT_FALSE(record.success);
    // These 4 are left over from the empty text; laying out "AB" would have given 12.
    EXPECT_EQ(record.vertices.size(), 4u);
}

TEST_F(TextMeshGeneratorTest, GlyphQuadsFollowThePenAndFlipOnce)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    TextGeneratorRecord record;
    PopulateTextGenerator(record, "AB", &font, Overflowing());
    ASSERT_TRUE(record.success);
    ASSERT_EQ(record.vertexCount, 12);
    // 'A': left bearing 1, 9 wide, 9 tall standing on the baseline at the ascent (R(14.48) = 14).
    const UIVertex* a = record.vertices.data();
    EXPECT_EQ(a[0].position.x, 1.0f);
    EXPECT_EQ(a[1].position.x, 10.0f);
    EXPECT_EQ(a[0].position.y, -(14.0f - 9.0f));
    // Layout counts y downwards and the record upwards, so the baseline at 14 becomes -14 and the
    // glyph's top, 9 above it, becomes -5.
    EXPECT_EQ(a[2].position.y, -14.0f);
    // 'B' starts one advance on.
    EXPECT_EQ(record.vertices[4].position.x, 11.0f);
    // Carets sit at the pen, not at the glyph's edge: 10 here, while the quad of 'B' starts at 11
    // because of its left bearing.
    EXPECT_EQ(record.characters[1].cursorPosition.x, 10.0f);
    EXPECT_EQ(record.characters[1].width, 10.0f);
    EXPECT_EQ(record.characters[2].cursorPosition.x, 20.0f);
    EXPECT_EQ(record.lines[0].height, 18);
}

TEST_F(TextMeshGeneratorTest, BestFitSearchesTheLargestSizeThatFits)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    TextPopulateSettings settings = Overflowing();
    // One line of size s is R(s x 18.3984375 / 16) high: 33 at 29, 34 at 30.
    settings.verticalOverflow = kVerticalTruncate;
    // 33.5 lies between the line heights of sizes 29 and 30, so 29 is the largest size that fits.
    settings.extents = Vector2f(200.0f, 33.5f);
    settings.fontSize = 40;
    settings.bestFit = true;
    settings.bestFitMinSize = 10;
    settings.bestFitMaxSize = 40;
    TextGeneratorRecord record;
    std::vector<int32_t> trials;
    PopulateTextGenerator(record, "A", &font, settings, &trials);
    // 40 is too high at 46, then the range from 10 to 40 is halved, rounding down: 25 fits (29),
    // 32 does not (37), 28 fits (32), 30 does not (34), 29 fits (33). The midpoint of 29 and 30 is
    // 29 again.
    EXPECT_EQ(trials, (std::vector<int32_t>{40, 25, 32, 28, 30, 29, 29}));
    EXPECT_EQ(record.fontSizeUsed, 29);
    EXPECT_TRUE(record.success);
}

TEST_F(TextMeshGeneratorTest, MarkupIsAppliedOnlyWhenBalanced)
{
    struct Case
    {
        const char* text;
        size_t tags;
    };
    // One mismatched or unknown tag leaves the text with no tags at all. A quad tag has no closing
    // partner in the text but still counts as two.
    const Case cases[] = {
        {"<b>Hi</b>", 2}, {"<b>Hi</i>", 0}, {"<color=#F00>A</color>", 2}, {"<size=20>A</size>", 2},
        {"<quad material=1 size=20 x=0.5 y=0 width=0.5 height=1>", 2}, {"a<x>b</x>", 0}, {"<unknown>", 0},
    };
    for (const Case& c : cases)
    {
        std::u16string text;
        for (const char* p = c.text; *p; ++p)
            text.push_back(char16_t(*p));
        std::vector<RichTextTag> tags;
        ParseRichTextTags(text.data(), int32_t(text.size()), tags);
        EXPECT_EQ(tags.size(), c.tags) << c.text;
    }

    // An unbalanced text shows its tags: every character is a glyph quad.
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    TextGeneratorRecord record;
    PopulateTextGenerator(record, "<b>A</i>", &font, Overflowing());
    EXPECT_EQ(record.vertexCount, 4 * 8 + 4);
    EXPECT_EQ(record.characters.size(), 9u);

    ColorRGBA32 shortForm, longForm, named, quoted;
    ASSERT_TRUE(ParseTextColor(u"#F00", 4, shortForm));
    ASSERT_TRUE(ParseTextColor(u"#FF0000FF", 9, longForm));
    ASSERT_TRUE(ParseTextColor(u"ReD", 3, named));
    EXPECT_EQ(shortForm, longForm);
    EXPECT_EQ(named, longForm);
    std::vector<RichTextTag> tags;
    ASSERT_TRUE(ParseRichTextTags(u"<color='red'>A</color>", 22, tags));
    quoted = tags[0].color;
    EXPECT_EQ(quoted, named);
}

TEST_F(TextMeshGeneratorTest, QuadTagDrawsAnImageIntoItsMaterial)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    // The caller supplies the vertex array. The tag is 54 characters long, so 60 quads and the end
    // quad are room enough.
    std::vector<UIVertex> vertices(4 * 60 + 4);
    const std::u16string text = u"<quad material=1 size=20 x=0.5 y=0 width=0.5 height=1>";
    TextMeshGenerator::Settings settings;
    settings.richText = true;
    TextMeshGenerator generator(text, font, settings, vertices);
    generator.Prepare();
    generator.Layout();
    EXPECT_EQ(generator.GetMaterialCount(), 2);
    ASSERT_EQ(generator.GetIndices(1).size(), 6u);
    EXPECT_TRUE(generator.GetIndices(0).empty());
    // Width 0.5 and height 1 are multiples of size 20, giving 10 by 20. The y difference is
    // positive because nothing has flipped these vertices.
    EXPECT_EQ(vertices[1].position.x - vertices[0].position.x, 10.0f);
    EXPECT_EQ(vertices[2].position.y - vertices[0].position.y, 20.0f);
    EXPECT_EQ(vertices[0].uv0, Vector2f(0.5f, 1.0f));
    EXPECT_EQ(vertices[2].uv0, Vector2f(1.0f, 0.0f));
}

TEST_F(TextMeshGeneratorTest, WrappingBreaksAtSpacesAndCutsLongWords)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    TextPopulateSettings settings = Overflowing();
    settings.horizontalOverflow = kHorizontalWrap;
    settings.extents = Vector2f(25.0f, 100.0f);
    TextGeneratorRecord record;
    PopulateTextGenerator(record, "AB AB", &font, settings);
    ASSERT_EQ(record.lines.size(), 2u);
    // The space at index 2 stays on the first line, so the second begins with the 'A' at 3.
    EXPECT_EQ(record.lines[1].startCharIndex, 3);
    EXPECT_EQ(record.characters[3].cursorPosition.x, 0.0f);
    EXPECT_LT(record.characters[3].cursorPosition.y, record.characters[0].cursorPosition.y);

    // A word wider than the box breaks before the character that crosses it.
    PopulateTextGenerator(record, "AAAA", &font, settings);
    ASSERT_EQ(record.lines.size(), 2u);
    // Two glyphs take 20 of the 25 units; a third would end at 30, so the cut falls before index
    // 2.
    EXPECT_EQ(record.lines[1].startCharIndex, 2);
}

TEST_F(TextMeshGeneratorTest, OverlongTextIsCutWithAnError)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    LogCapture log;
    TextGeneratorRecord record;
    PopulateTextGenerator(record, std::string(16383, 'A'), &font, Overflowing());
    EXPECT_EQ(CountOf(log.Text(), "String too long for TextMeshGenerator. Cutting off characters."), 1u);
    // One character of the 16383 is dropped. The rest make 65532 vertices with the end quad;
    // keeping it would make 65536. The caret count below equals the input length only because the
    // end caret replaces the lost character.
    EXPECT_EQ(record.vertexCount, 16382 * 4 + 4);
    EXPECT_EQ(record.characters.size(), 16383u);
}
} // namespace
