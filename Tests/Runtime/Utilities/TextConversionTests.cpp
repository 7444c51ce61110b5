/*
 * Checks the conversion of text between UTF-8 and UTF-16 in both directions, and then the string
 * class that keeps a converted copy. Two helpers own the raw output buffers: they allocate for the
 * worst case, let the converter report how much it wrote, and cut the buffer to that count, so the
 * tests can compare whole containers. The tables settle the edge cases: truncated input is
 * shortened, ill-formed input is refused, and text above U+FFFF does not survive the way to
 * UTF-16.
 */
#include "Runtime/Utilities/TextConversion.h"
#include "Runtime/Utilities/UTF16String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Converted
{
    bool ok;
    std::vector<uint16_t> units;
};

Converted ToUTF16(const std::string& utf8)
{
    // A UTF-8 sequence never yields more units than it has bytes, so one unit per byte is enough;
    // the extra element gives empty text real storage too. The 0xAAAA fill makes a unit that is
    // counted but not written show up in the comparison.
    std::vector<uint16_t> out(utf8.size() + 1, 0xAAAA);
    // The junk start value shows whether the converter sets the count on failure as well: left at
    // 12345, the vector would grow and no longer match the empty list expected of refused input.
    size_t count = 12345;
    const bool ok = ConvertUTF8ToUTF16(utf8.data(), utf8.size(), out.data(), &count);
    out.resize(count);
    return {ok, out};
}

std::string ToUTF8(const std::vector<uint16_t>& units)
{
    // Four bytes per unit is more than the worst case, which is three for a single unit and four
    // for a surrogate pair.
    std::string out(units.size() * 4, '\0');
    size_t count = 0;
    EXPECT_TRUE(ConvertUTF16ToUTF8(units.data(), units.size(), out.data(), &count));
    out.resize(count);
    return out;
}
}

TEST(TextConversion, UTF8ToUTF16)
{
    struct Case
    {
        std::string utf8;
        bool ok;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        {"", true, {}},
        {"abc", true, {'a', 'b', 'c'}},
        {"\xC3\xA9\xE2\x82\xAC", true, {0x00E9, 0x20AC}},
        // Above U+FFFF: one replacement unit, never a surrogate pair.
        {"\xF0\x9F\x98\x80", true, {0xFFFD}},
        {"a\xF4\x8F\xBF\xBF", true, {'a', 0xFFFD}},
        // A sequence cut off by the end is dropped; what came before stays.
        {"ab\xE2\x82", true, {'a', 'b'}},
        {"ab\xF0", true, {'a', 'b'}},
        // Ill-formed input fails as a whole.
        {"a\x80", false, {}},
        {"a\xC0\xAF", false, {}},
        {"\xE0\x80\xAFz", false, {}},
        {"\xED\xA0\x80z", false, {}},
        {"\xF4\x90\x80\x80z", false, {}},
        {"\xF8\x88\x80\x80\x80z", false, {}},
        {"\xC3\x28z", false, {}},
        // Past the eight-byte ASCII runs.
        {"abcdefghij\xC3\xA9klmnopq\xEF\xBF\xBF", true,
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0xE9, 'k', 'l', 'm', 'n', 'o', 'p', 'q', 0xFFFF}},
        {"abcdefgh\xE2\x82", true, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
        {"abcdefghijklmnop\x80z", false, {}},
        // 0xFF announces five trailing bytes, more than remain: a cut-off sequence.
        {"abc\xFF", true, {'a', 'b', 'c'}},
        {"abcdefghijklmnop\xE2\x28\xA1", false, {}},
    };
    for (const Case& c : cases)
    {
        const Converted result = ToUTF16(c.utf8);
        EXPECT_EQ(result.ok, c.ok) << testing::PrintToString(c.utf8);
        EXPECT_EQ(result.units, c.units) << testing::PrintToString(c.utf8);
    }
}

TEST(TextConversion, UTF16ToUTF8)
{
    EXPECT_EQ(ToUTF8({'h', 'i'}), "hi");
    EXPECT_EQ(ToUTF8({0x00E9, 0x20AC}), "\xC3\xA9\xE2\x82\xAC");
    // The pair gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The way back is not symmetric: the
    // other table turns these same four bytes into one 0xFFFD.
    EXPECT_EQ(ToUTF8({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    // Lone surrogates are written as their own values.
    EXPECT_EQ(ToUTF8({0xD83D, 'x'}), "\xED\xA0\xBDx");
    EXPECT_EQ(ToUTF8({0xDE00}), "\xED\xB8\x80");
    EXPECT_EQ(ToUTF8({0xD83D}), "\xED\xA0\xBD");
}

TEST(TextConversion, RoundTripsMixedText)
{
    std::string text;
    // The pieces take turns at one, two and three bytes per character. Four-byte characters are
    // left out because they would come back as the replacement character.
    for (int i = 0; i < 200; ++i)
        text += i % 3 == 0 ? "plain words " : i % 3 == 1 ? "\xD0\x9C\xD0\xBE\xD1\x81\xD1\x82 " : "\xE6\xA9\x8B\xEF\xBD\x9E";
    const Converted units = ToUTF16(text);
    ASSERT_TRUE(units.ok);
    EXPECT_EQ(ToUTF8(units.units), text);
}

TEST(UTF16String, OwnsAConvertedCopy)
{
    UTF16String empty("");
    EXPECT_EQ(empty.GetText(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_FALSE(empty.IsOwned());

    UTF16String text("h\xC3\xA9llo");
    ASSERT_EQ(text.GetLength(), 5u);
    EXPECT_TRUE(text.IsOwned());
    EXPECT_EQ(text.GetText()[1], 0x00E9);

    UTF16String copy(text);
    EXPECT_TRUE(copy.IsOwned());
    EXPECT_NE(copy.GetText(), text.GetText());
    EXPECT_EQ(std::vector<uint16_t>(copy.GetText(), copy.GetText() + 5),
              std::vector<uint16_t>(text.GetText(), text.GetText() + 5));

    copy = empty;
    EXPECT_EQ(copy.GetText(), nullptr);
    EXPECT_EQ(copy.GetLength(), 0u);

    const uint16_t units[] = {'x', 'y'};
    // A borrowed text keeps the caller's pointer, so the array has to outlive its use through the
    // string.
    copy.BorrowUnits(units, 2);
    EXPECT_EQ(copy.GetText(), units);
    EXPECT_FALSE(copy.IsOwned());
    copy = text;
    EXPECT_TRUE(copy.IsOwned());
    EXPECT_EQ(copy.GetLength(), 5u);
}
