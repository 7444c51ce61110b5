/*
 * Checks how colours are parsed from text, packed into a word and serialized. Parsing is judged by
 * both the return value and the colour left in the output, because a failed parse still writes to
 * it. The serialization tests pass a colour through a memory writer, then read the bytes back with
 * and without byte swapping. A type tree built from the same transfer code pins the layout that
 * the stored data describes.
 */
#include "Runtime/Math/ColorUtility.h"

#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace
{
// The colour ParseHtmlColor must leave behind when it fails.
constexpr ColorRGBA32 kWhite(255, 255, 255, 255);

TEST(ParseHtmlColor, ReadsHexadecimalForms)
{
    struct Case
    {
        const char* text;
        ColorRGBA32 expected;
    };
    // A short form doubles each digit, so 8 becomes 0x88 = 136 and c becomes 0xCC = 204. Without
    // alpha digits the colour is opaque.
    const Case cases[] = {
        {"#F80", {255, 136, 0, 255}},      {"#f80c", {255, 136, 0, 204}},
        {"#ff8000", {255, 128, 0, 255}},   {"#ff8000cc", {255, 128, 0, 204}},
        {"#12aB9f00", {0x12, 0xAB, 0x9F, 0}}, {"#000", {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 color;
        EXPECT_TRUE(ParseHtmlColor(c.text, &color)) << c.text;
        EXPECT_EQ(color, c.expected) << c.text;
    }
}

TEST(ParseHtmlColor, RejectsMalformedTextAndLeavesWhite)
{
    // Three, four, six or eight digits may follow the hash, so the other lengths here fail. The
    // text with a space has the right length but a bad digit. "redd" and "re" show that a name
    // must match in full, neither longer nor shorter.
    const char* const cases[] = {"#12345", "#GG0000", "#", "#12", "#1234567", "#1234567890", "#ff80 0",
                                 "",       "gray",    "redd", "re", "#ff8000cc0", "dark blue"};
    for (const char* text : cases)
    {
        // Starts as a colour other than white, so the check below proves that the failing call
        // wrote its result.
        ColorRGBA32 color(1, 2, 3, 4);
        EXPECT_FALSE(ParseHtmlColor(text, &color)) << text;
        EXPECT_EQ(color, kWhite) << text;
    }
}

TEST(ParseHtmlColor, KnowsTheColourNamesIgnoringCase)
{
    struct Case
    {
        const char* name;
        ColorRGBA32 expected;
    };
    // Some names are easy to mix up: "lime" is full green while "green" is half as bright, and
    // "darkblue" (160) is not "navy" (128). "cyan" and "aqua" share a value, as do "magenta" and
    // "fuchsia".
    const Case cases[] = {
        {"red", {255, 0, 0, 255}},         {"cyan", {0, 255, 255, 255}},      {"blue", {0, 0, 255, 255}},
        {"darkblue", {0, 0, 160, 255}},    {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
        {"yellow", {255, 255, 0, 255}},    {"lime", {0, 255, 0, 255}},        {"fuchsia", {255, 0, 255, 255}},
        {"white", {255, 255, 255, 255}},   {"silver", {192, 192, 192, 255}},  {"grey", {128, 128, 128, 255}},
        {"black", {0, 0, 0, 255}},         {"orange", {255, 165, 0, 255}},    {"brown", {165, 42, 42, 255}},
        {"maroon", {128, 0, 0, 255}},      {"green", {0, 128, 0, 255}},       {"olive", {128, 128, 0, 255}},
        {"navy", {0, 0, 128, 255}},        {"teal", {0, 128, 128, 255}},      {"aqua", {0, 255, 255, 255}},
        {"magenta", {255, 0, 255, 255}},   {"RED", {255, 0, 0, 255}},         {"DarkBlue", {0, 0, 160, 255}},
        {"LIGHTBLUE", {173, 216, 230, 255}},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 color;
        EXPECT_TRUE(ParseHtmlColor(c.name, &color)) << c.name;
        EXPECT_EQ(color, c.expected) << c.name;
    }
}

TEST(ParseHtmlColor, StopsAtTheGivenLength)
{
    // Rich-text tags hand in a view into a longer text.
    const std::string_view text("#F80>more", 4);
    ColorRGBA32 color;
    EXPECT_TRUE(ParseHtmlColor(text, &color));
    EXPECT_EQ(color, ColorRGBA32(255, 136, 0, 255));
    // Reading past the view would see "redder", which is not one of the known names.
    EXPECT_TRUE(ParseHtmlColor(std::string_view("redder", 3), &color));
    EXPECT_EQ(color, ColorRGBA32(255, 0, 0, 255));
}

TEST(ColorRGBA32, PacksRedIntoTheLowestByte)
{
    // Four different bytes make any swapped pair visible. Red sits in bits 0 to 7 and alpha in
    // bits 24 to 31, hence 0x44332211.
    const ColorRGBA32 color(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(color.GetUInt32(), 0x44332211u);
    EXPECT_EQ(ColorRGBA32::FromUInt32(0x44332211u), color);
}

std::vector<uint8_t> Write(ColorRGBA32& color)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer;
    transfer.Begin(sink);
    transfer.Transfer(color, "color");
    // Finish must come before the bytes are copied out, and its result tells whether the write
    // succeeded.
    EXPECT_TRUE(transfer.Finish());
    return std::vector<uint8_t>(data.begin(), data.end());
}

// With kSwap set the reader treats the data as being in the opposite byte order. The template lets
// one set of bytes go through both readers.
template <bool kSwap>
ColorRGBA32 Read(const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(source, 0, bytes.size());
    ColorRGBA32 color;
    transfer.Transfer(color, "color");
    EXPECT_FALSE(transfer.IsCorrupted());
    return color;
}

TEST(ColorRGBA32, StoresItsBytesInMemoryOrderInEitherByteOrder)
{
    // Swapping the word as an ordinary 32-bit integer would turn red 0x11 into 0x44, so the colour
    // has to opt out of swapping.
    ColorRGBA32 color(0x11, 0x22, 0x33, 0x44);
    const std::vector<uint8_t> bytes = Write(color);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(Read<false>(bytes), color);
    // A big-endian file holds the same four bytes: the word is not swapped.
    EXPECT_EQ(Read<true>(bytes), color);
}

TEST(ColorRGBA32, DescribesItselfAsVersionTwoWithOneWord)
{
    ColorRGBA32 color;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
    transfer.Transfer(color, "color");
    // The root and its single child word. The child's four bytes are the whole stored colour, and
    // a changed version, name or type here would change how stored data is described.
    ASSERT_EQ(tree.GetNodeCount(), 2u);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.GetType(), "ColorRGBA");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    const TypeTreeIterator word = root.FirstChild();
    EXPECT_STREQ(word.GetName(), "rgba");
    EXPECT_STREQ(word.GetType(), "unsigned int");
    EXPECT_EQ(word.GetNode().m_ByteSize, 4);
    EXPECT_EQ(word.GetNode().m_MetaFlag, 1u);
}
} // namespace
