/*
 * Checks what a font stores and what its lookups answer. Fonts are filled through setters, by
 * reading a written stream, or by reading an old layout that has to be converted. Advances and
 * glyph rects are looked up after the load step that follows a read, while kerning pairs can be
 * queried straight after reading. Several tests capture the log as well, because unusable data is
 * expected to give one warning and a usable font, not a failure.
 */
#include "Runtime/Text/Font.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Image/ImageSize.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/Runtime/Text/OldFontLayout.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace texttest;
using TextRenderingPrivate::CharacterInfo;

namespace
{
using FontTest = TextFixture;

constexpr const char* kOverrides = "Font size and style overrides are only supported for dynamic fonts.";

// The uv rect is 0.125 wide, so it stays within the texture for u up to 0.875. The negative height
// makes the quad run from y 8 down to 0.
CharacterInfo Record(uint32_t index, float advance, float u = 0.0f)
{
    CharacterInfo info;
    info.index = index;
    info.uv = Rectf(u, 0.0f, 0.125f, 0.125f);
    info.vert = Rectf(1.0f, 8.0f, 6.0f, -8.0f);
    info.advance = advance;
    return info;
}

TEST_F(FontTest, StoredFormRoundTripsInEveryReadKind)
{
    Font& source = NewFont();
    source.SetFontSize(14);
    source.SetAscent(11.5f);
    source.SetCharacterRects({Record(65, 7.0f), Record(300, 9.0f, 0.5f)});
    source.SetKerningValues({{{65, 86}, -1.5f}, {{84, 111}, -0.75f}});
    source.SetFontNames({"Foo", "Bar"});
    source.SetDefaultStyle(2);
    source.SetFontRenderingMode(3);
    // Reads the same source once directly and once through the converting path; both must give
    // equal fonts.
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting);
        Font& target = NewFont();
        ObjectTransferTesting::Read(target, source, sizeof(Font), converting);
        // The records are only read so far; the advance lookups below come after this step.
        target.InitializeAfterLoad(1);
        EXPECT_EQ(target.GetFontSize(), 14);
        EXPECT_EQ(target.GetAscent(), 11.5f);
        EXPECT_EQ(target.GetCharacterRects().size(), 2u);
        EXPECT_EQ(target.GetGlyphAdvance(65, 0, 0), 7.0f);
        EXPECT_EQ(target.GetGlyphAdvance(300, 0, 0), 9.0f);
        EXPECT_EQ(target.GetKerning(84, 111), -0.75f);
        EXPECT_EQ(target.GetFontNames(), source.GetFontNames());
        EXPECT_EQ(target.GetDefaultStyle(), 2u);
        EXPECT_EQ(target.GetFontRenderingMode(), 3);
    }

    // The stream: a record is 44 bytes and the size is stored as a float.
    const dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(source);
    const TypeTree tree = ObjectTransferTesting::BuildTree(source, sizeof(Font));
    EXPECT_TRUE(Contains(Dump(tree), "float m_FontSize"));
    EXPECT_TRUE(Contains(Dump(tree), "CharacterInfo data"));
    EXPECT_TRUE(Contains(Dump(tree), "map m_KerningValues"));
}

// Both fonts differ only in the convert case, which takes the same room for either value, and in
// one record. Equal sizes therefore mean that the record was left out, as writing it would add 44
// bytes.
TEST_F(FontTest, DynamicFontStoresNoRecords)
{
    Font& source = NewFont();
    source.SetConvertCase(TextRenderingPrivate::kDynamicFontConvertCase);
    source.SetCharacterRects({Record(65, 7.0f)});
    Font& plain = NewFont();
    const size_t dynamicSize = ObjectTransferTesting::Write(source).size();
    EXPECT_EQ(dynamicSize, ObjectTransferTesting::Write(plain).size());
}

TEST_F(FontTest, OldVersionsConvertLineSpacingAndGrids)
{
    Texture2D& texture = NewTexture();
    // The grid conversion takes its cell size from the texture, so this needs its dimensions
    // first: 256 / 16 columns and 128 / 8 rows give cells of 16 x 16.
    ASSERT_TRUE(texture.Resize(256, 128, kTexFormatAlpha8, 0, 1, 1, nullptr));

    OldFont versionOne(kMemDefault);
    versionOne.version = 1;
    Font& spaced = NewFont();
    // The old layout differs from Font, so it can only be read with conversion.
    ObjectTransferTesting::Read(spaced, versionOne, sizeof(OldFont), true);
    EXPECT_EQ(spaced.GetLineSpacing(), 17.0f);

    OldFont grid(kMemDefault);
    grid.gridFont = true;
    grid.columns = 16;
    grid.rows = 8;
    grid.texture = PPtr<Texture>(texture.GetInstanceID());
    grid.perCharacterKerning = {{3, 0.5f}, {3, 0.25f}};
    Font& converted = NewFont();
    ObjectTransferTesting::Read(converted, grid, sizeof(OldFont), true);
    converted.InitializeAfterLoad(1);
    EXPECT_EQ(converted.GetPixelScale(), 1.0f / 16.0f);
    // One record for each cell: 16 * 8 = 128.
    ASSERT_EQ(converted.GetCharacterRects().size(), 128u);
    for (const CharacterInfo& info : converted.GetCharacterRects())
        EXPECT_EQ(info.vert, Rectf(0.0f, 0.0f, 16.0f, -16.0f));
    // The last pair for a character wins; the others keep 1.
    EXPECT_EQ(converted.GetGlyphAdvance(3, 0, 0), 4.0f);
    // The advance is the cell width times the character's factor: 16 * 0.25 = 4 for character 3,
    // and 16 * 1 for character 4.
    EXPECT_EQ(converted.GetGlyphAdvance(4, 0, 0), 16.0f);
    EXPECT_EQ(converted.GetLineSpacing(), 16.0f * 16.0f);
    // Cell 17 is column 1 of row 1, as 17 = 1 * 16 + 1. Rows count from the top but v from the
    // bottom, so v is 1 - 1/8 - 1/8 = 0.75.
    const CharacterInfo& cell17 = converted.GetCharacterRects()[17];
    EXPECT_EQ(cell17.uv, Rectf(1.0f / 16.0f, 1.0f - 1.0f / 8.0f - 1.0f / 8.0f, 1.0f / 16.0f, 1.0f / 8.0f));

    // A grid with more cells than any texture holds is refused, not allocated.
    OldFont huge(kMemDefault);
    huge.gridFont = true;
    // The product is 2^40 cells, which does not fit in 32 bits, so a limit tested on a 32-bit
    // product would not hold here.
    huge.columns = 1 << 20;
    huge.rows = 1 << 20;
    LogCapture log;
    Font& refused = NewFont();
    ObjectTransferTesting::Read(refused, huge, sizeof(OldFont), true);
    EXPECT_TRUE(refused.GetCharacterRects().empty());
    EXPECT_EQ(CountOf(log.Text(), "Font grid"), 1u);
}

TEST_F(FontTest, LookupsNormaliseSizeStyleAndCase)
{
    struct Case
    {
        int32_t convertCase;
        uint32_t asked;
        uint32_t index;
    };
    // Mode 2 lowers, mode 1 raises and mode 0 leaves the character alone. Conversion works on the
    // low byte: 0x151 becomes 0x51, which is 'Q'. The byte is signed, so 0xE9 is -23 and ends up
    // as 0xFFFFFFE9.
    const Case cases[] = {
        {2, 'Q', 'q'}, {2, 'q', 'q'}, {1, 'q', 'Q'}, {0, 'q', 'q'}, {1, 0x151, 'Q'},
        // Converted codes of 128 and up become very large indices.
        {2, 0xE9, uint32_t(int8_t(0xE9))},
    };
    for (const Case& c : cases)
    {
        Font& font = NewFont();
        font.SetConvertCase(c.convertCase);
        EXPECT_EQ(font.CharacterToIndex(c.asked), c.index) << c.convertCase << " " << c.asked;
    }

    LogCapture log;
    Font& font = MakeStaticFont({Record(65, 7.0f), Record(66, 8.0f)}, 12);
    // Asking for the font's own size is no override, so nothing is logged.
    EXPECT_EQ(font.GetGlyphAdvance(65, 12, 0), 7.0f);
    EXPECT_EQ(log.Text(), "");
    // An override on a static font warns but still answers with the stored record.
    EXPECT_EQ(font.GetGlyphAdvance(66, 0, TextRenderingPrivate::kFontStyleBold), 8.0f);
    EXPECT_EQ(CountOf(log.Text(), kOverrides), 1u);
    EXPECT_TRUE(font.HasCharacter(65));
    EXPECT_FALSE(font.HasCharacter(67));
    Rectf vert, uv;
    // Starts as true so that the check below proves the call wrote it, even for a character
    // without a record.
    bool flipped = true;
    font.GetGlyphGeometry(67, 0, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf());
    EXPECT_FALSE(flipped);

    Font& dynamic = NewFont();
    dynamic.SetConvertCase(TextRenderingPrivate::kDynamicFontConvertCase);
    // No record, name or face has been set, so a dynamic font answers without looking for the
    // glyph; only the tab is turned down.
    EXPECT_TRUE(dynamic.HasCharacter(' '));
    EXPECT_TRUE(dynamic.HasCharacter(0x4E00));
    EXPECT_FALSE(dynamic.HasCharacter('\t'));
    // Sizes above 500 are looked up at 500.
    dynamic.AddCharacterInfo(Rectf(), Rectf(), 'x', false, 500, 0, 3.0f);
    // The record was added at size 500, so finding it through 600 shows the clamp.
    EXPECT_EQ(dynamic.GetGlyphAdvance('x', 600, 0), 3.0f);
}

TEST_F(FontTest, RecordsFillTheLookupInOrder)
{
    // An index of uint32_t(-1) marks a record that has none of its own. It stands eighth in the
    // list below, so it gets index 7, which no other record uses.
    CharacterInfo unnumbered = Record(uint32_t(-1), 5.0f);
    Font& font = MakeStaticFont({Record(65, 7.0f), Record(65, 9.0f), Record(1, 1.0f), Record(2, 1.0f),
                                 Record(3, 1.0f), Record(4, 1.0f), Record(5, 1.0f), unnumbered},
                                0);
    // The later of two records for a slot fills it; a record without index takes its position.
    EXPECT_EQ(font.GetGlyphAdvance(65, 0, 0), 9.0f);
    EXPECT_EQ(font.GetGlyphAdvance(7, 0, 0), 5.0f);
    // The position is also written back into the record, not just into the lookup.
    EXPECT_EQ(font.GetCharacterRects()[7].index, 7u);
}

TEST_F(FontTest, UnusableStoredRecordsAreDroppedWithOneWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CharacterInfo badAdvance = Record(66, nan);
    CharacterInfo badVert = Record(67, 1.0f);
    badVert.vert.width = inf;
    // Its right edge is 0.95 + 0.125 = 1.075, past the end of the texture.
    CharacterInfo outside = Record(68, 1.0f, 0.95f);
    CharacterInfo huge = Record(0x7FFFFFFF, 1.0f);
    // From v 0 this reaches down to -2, so the rect is outside the texture too, besides the very
    // large index.
    huge.uv.height = -2.0f;
    LogCapture log;
    Font& font = MakeStaticFont({Record(65, 7.0f), badAdvance, badVert, outside, huge}, 0);
    EXPECT_EQ(font.GetCharacterRects().size(), 1u);
    EXPECT_EQ(font.GetGlyphAdvance(65, 0, 0), 7.0f);
    // A dropped record reads as a missing character, so the NaN never reaches the caller.
    EXPECT_EQ(font.GetGlyphAdvance(66, 0, 0), 0.0f);
    EXPECT_EQ(CountOf(log.Text(), "character records"), 1u);
}

TEST_F(FontTest, KerningIsFoundWhateverTheStoredOrder)
{
    Font& source = NewFont();
    // Written in key order, the pairs are (1, 200), (65, 86), (200, 1), so the pattern searched
    // for below belongs to the first entry.
    source.SetKerningValues({{{1, 200}, 3.0f}, {{65, 86}, -2.0f}, {{200, 1}, 1.0f}});
    dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(source);
    // Reverse the three stored entries (8 bytes each), as a file with unsorted pairs has them.
    const uint8_t first[8] = {1, 0, 200, 0, 0, 0, 0x40, 0x40};
    // The pattern is two little-endian 16-bit characters, 1 and 200, then the float 3.0,
    // 0x40400000, with its low byte first.
    size_t at = 0;
    // The bound keeps room for all three entries of 8 bytes, so the swap stays inside the stream.
    // The assertion after the loop catches a pattern that was not found.
    while (at + 24 <= bytes.size() && std::memcmp(bytes.data() + at, first, 8) != 0)
        ++at;
    ASSERT_LE(at + 24, bytes.size());
    // Swaps the first and third entries and leaves the middle one, giving (200, 1), (65, 86), (1,
    // 200). A binary search over pairs left in this order would miss both outer ones.
    for (size_t i = 0; i < 8; ++i)
        std::swap(bytes[at + i], bytes[at + 16 + i]);

    Font& target = NewFont();
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, bytes.size());
    target.TransferRead(read);
    ASSERT_FALSE(read.IsCorrupted());
    EXPECT_EQ(target.GetKerning(65, 86), -2.0f);
    EXPECT_EQ(target.GetKerning(200, 1), 1.0f);
    EXPECT_EQ(target.GetKerning(1, 200), 3.0f);
    // Pairs are ordered: (65, 86) is stored, its reverse is not and gives 0.
    EXPECT_EQ(target.GetKerning(86, 65), 0.0f);
}

TEST_F(FontTest, DynamicFontWithoutNamesAnswersByArial)
{
    // Has to exist before the font, because the message is logged while the font is being made.
    LogCapture log;
    Font& font = MakeDynamicFont({}, 16, {});
    EXPECT_EQ(CountOf(log.Text(), "Font does not contain font names!"), 1u);
    EXPECT_EQ(font.GetFontNames(), (std::vector<std::string>{"Arial"}));
}
} // namespace
