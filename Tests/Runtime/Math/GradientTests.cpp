/*
 * Checks a gradient's defaults, its baking into a merged table and its stored form. Colour and
 * alpha ramps share eight key words but have separate times and counts, so the tests often give
 * the two ramps different layouts. Baking merges both sets of times and evaluates each ramp at
 * every merged time. Storage is compared with bytes encoded by hand, then read through the native,
 * swapped and type-tree readers, which must agree on values as well as on how bad counts are
 * handled.
 */
#include "Runtime/Math/Gradient.h"

#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace gradient_tests
{
namespace
{
using Bytes = std::vector<uint8_t>;

// The stored form built by hand: eight key words, eight colour times, eight alpha times, the two
// counts and two bytes of padding.
struct StoredGradient
{
    // The encoded size is 8 * 4 + 8 * 2 + 8 * 2 + 2 + 2 = 68 bytes. Times start at zero here,
    // unlike a default Gradient, whose second key lies at 65535.
    uint32_t keys[8] = {};
    uint16_t colorTimes[8] = {};
    uint16_t alphaTimes[8] = {};
    uint8_t colorCount = 2;
    uint8_t alphaCount = 2;

    // Keys keep their bytes in memory order in either byte order; times are swapped.
    Bytes Encode(bool bigEndian = false) const
    {
        Bytes bytes;
        // The lowest byte goes first whatever the requested order, so 0x04030201 becomes 01 02 03
        // 04, which is r, g, b, a.
        for (uint32_t key : keys)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(key >> (8 * i)));
        for (const uint16_t* times : {colorTimes, alphaTimes})
        {
            for (int k = 0; k < 8; ++k)
            {
                const uint8_t low = uint8_t(times[k]);
                const uint8_t high = uint8_t(times[k] >> 8);
                // A time of 0x1234 is stored as 34 12, or as 12 34 when big-endian.
                bytes.push_back(bigEndian ? high : low);
                bytes.push_back(bigEndian ? low : high);
            }
        }
        bytes.push_back(colorCount);
        bytes.push_back(alphaCount);
        // The counts end at byte 66, and two zero bytes bring the total to a multiple of four.
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    }
};

// Goes through TransferRoot, so the output is the gradient's fields from the first byte, ready to
// compare with StoredGradient::Encode.
Bytes Write(Gradient& gradient)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer;
    transfer.Begin(sink);
    transfer.TransferRoot(gradient, "Gradient");
    EXPECT_TRUE(transfer.Finish());
    return Bytes(data.begin(), data.end());
}

template <bool kSwap>
Gradient Read(const Bytes& bytes, uint64_t* consumed = nullptr)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(source, 0, bytes.size());
    Gradient gradient;
    transfer.TransferRoot(gradient, "Gradient");
    EXPECT_FALSE(transfer.IsCorrupted());
    // The reader's end position shows whether the trailing padding was consumed along with the
    // fields.
    if (consumed != nullptr)
        *consumed = transfer.GetCachedReader().End();
    return gradient;
}

// Describes the current layout as a type tree and lets that tree guide the read. Source and target
// layouts are the same, so this exercises the converting path without an actual conversion. The
// tree is declared before the reader that walks it and so outlives it.
Gradient ConvertingRead(const Bytes& bytes)
{
    Gradient layout;
    TypeTree tree;
    BuildTypeTree(layout, "Gradient", tree, kNoTransferOptions);
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    TypeTreeConvertingRead read;
    read.Init(source, 0, data.size(), tree.Root());
    Gradient gradient;
    read.TransferRoot(gradient, "Gradient");
    EXPECT_FALSE(read.IsCorrupted());
    return gradient;
}

// Sets colour and alpha together in the first two keys and leaves the default times, 0 and 65535,
// for both ramps.
Gradient TwoKeyGradient(ColorRGBA32 from, ColorRGBA32 to)
{
    Gradient gradient;
    gradient.m_Keys[0] = from;
    gradient.m_Keys[1] = to;
    return gradient;
}

TEST(Gradient, DefaultIsOpaqueWhiteOverTheWholeAxis)
{
    const Gradient gradient;
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Keys[0].GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(gradient.m_Keys[1].GetUInt32(), 0xFFFFFFFFu);
    // Unused slots are zero rather than white, which matters because they are stored too.
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(gradient.m_Keys[i].GetUInt32(), 0u);
    EXPECT_EQ(gradient.m_ColorKeyTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorKeyTimes[1], 65535);
    EXPECT_EQ(gradient.m_AlphaKeyTimes[0], 0);
    EXPECT_EQ(gradient.m_AlphaKeyTimes[1], 65535);
}

TEST(Gradient, DefaultBakesToTwoWhiteEntries)
{
    OptimizedGradient baked;
    BakeOptimizedGradient(Gradient(), &baked);
    ASSERT_EQ(baked.count, 2u);
    EXPECT_EQ(baked.times[0], 0u);
    EXPECT_EQ(baked.times[1], 65535u);
    EXPECT_EQ(baked.colors[0].GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(baked.colors[1].GetUInt32(), 0xFFFFFFFFu);
    // The reciprocal is 2^24 divided by the distance to the previous entry, plus one: 16777216 /
    // 65535 = 256 in integers, then 257.
    EXPECT_EQ(baked.reciprocals[1], 257u);
}

TEST(Gradient, BakeInterpolatesColourAtAlphaKeyTimes)
{
    Gradient gradient = TwoKeyGradient({0, 40, 200, 0}, {255, 240, 0, 0});
    // The third key counts for alpha but not for colour, so its r, g and b must not affect the
    // result.
    gradient.m_NumAlphaKeys = 3;
    gradient.m_Keys[0].a = 0;
    gradient.m_Keys[1].a = 255;
    gradient.m_Keys[2].a = 55;
    gradient.m_AlphaKeyTimes[1] = 32768;
    gradient.m_AlphaKeyTimes[2] = 65535;

    OptimizedGradient baked;
    BakeOptimizedGradient(gradient, &baked);
    ASSERT_EQ(baked.count, 3u);
    EXPECT_EQ(baked.times[0], 0u);
    EXPECT_EQ(baked.times[1], 32768u);
    EXPECT_EQ(baked.times[2], 65535u);
    // At 32768 the blend factor is 128 of 256: halfway, rounded down.
    EXPECT_EQ(baked.colors[0], ColorRGBA32(0, 40, 200, 0));
    // Red is 255 * 128 >> 8 = 127, green 40 + (200 * 128 >> 8) = 140 and blue 200 - 100 = 100.
    // Alpha comes straight from the alpha key at this time.
    EXPECT_EQ(baked.colors[1], ColorRGBA32(127, 140, 100, 255));
    EXPECT_EQ(baked.colors[2], ColorRGBA32(255, 240, 0, 55));
    EXPECT_EQ(baked.reciprocals[1], 16777216u / 32768u + 1);
    EXPECT_EQ(baked.reciprocals[2], 16777216u / 32767u + 1);
}

TEST(Gradient, BakeClampsToTheKeysSpanAndMergesDuplicateTimes)
{
    // Colour keys from 16384 to 49152; alpha keys at 0, 16384 and 65535.
    Gradient gradient = TwoKeyGradient({10, 20, 30, 100}, {110, 120, 130, 200});
    gradient.m_ColorKeyTimes[0] = 16384;
    gradient.m_ColorKeyTimes[1] = 49152;
    gradient.m_NumAlphaKeys = 3;
    gradient.m_Keys[2].a = 0;
    gradient.m_AlphaKeyTimes[1] = 16384;
    gradient.m_AlphaKeyTimes[2] = 65535;

    OptimizedGradient baked;
    BakeOptimizedGradient(gradient, &baked);
    // Five key times give four entries, because 16384 occurs in both ramps and is kept once.
    ASSERT_EQ(baked.count, 4u);
    const uint32_t times[] = {0, 16384, 49152, 65535};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(baked.times[i], times[i]);
    // Time 0 lies before the first colour key, so the colour is held at that key while alpha
    // already starts its own ramp.
    EXPECT_EQ(baked.colors[0], ColorRGBA32(10, 20, 30, 100));
    EXPECT_EQ(baked.colors[1], ColorRGBA32(10, 20, 30, 200));
    // Alpha at 49152: 200 + ((0 - 200) * f >> 8) with f = ((32768 << 16) / 49151) >> 8 = 170.
    EXPECT_EQ(baked.colors[2], ColorRGBA32(110, 120, 130, 67));
    EXPECT_EQ(baked.colors[3], ColorRGBA32(110, 120, 130, 0));
}

TEST(Gradient, BakeOfKeysAtOneTimeUsesALengthOfOne)
{
    // Both colour keys are moved to 30000, so the span between them is zero and cannot be divided
    // by. With a length of one and a factor of 0, the second key's colour does not appear in the
    // table.
    Gradient gradient = TwoKeyGradient({0, 0, 0, 255}, {200, 100, 50, 255});
    gradient.m_ColorKeyTimes[0] = 30000;
    gradient.m_ColorKeyTimes[1] = 30000;
    OptimizedGradient baked;
    BakeOptimizedGradient(gradient, &baked);
    ASSERT_EQ(baked.count, 3u);
    EXPECT_EQ(baked.times[1], 30000u);
    // Clamped onto the single time: factor 0 at the start of the span.
    EXPECT_EQ(baked.colors[0], ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(baked.colors[1], ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(baked.colors[2], ColorRGBA32(0, 0, 0, 255));
}

TEST(Gradient, BakeIgnoresKeysBeyondEight)
{
    // Counts set by code past the arrays must not run the merged table over its sixteen entries.
    Gradient gradient;
    gradient.m_NumColorKeys = 200;
    gradient.m_NumAlphaKeys = 255;
    for (int i = 0; i < 8; ++i)
    {
        // The steps keep all sixteen times distinct and in 16-bit range, the largest being 57000.
        // No entries merge, so the baked count is exactly eight plus eight.
        gradient.m_ColorKeyTimes[i] = uint16_t(i * 8000);
        gradient.m_AlphaKeyTimes[i] = uint16_t(i * 8000 + 1000);
    }
    OptimizedGradient baked;
    BakeOptimizedGradient(gradient, &baked);
    EXPECT_EQ(baked.count, 16u);
}

TEST(Gradient, WritesTheStoredFormAndReadsItBack)
{
    Gradient gradient = TwoKeyGradient({1, 2, 3, 4}, {5, 6, 7, 8});
    // The alpha count stays at 2, yet this key's alpha of 12 must still be written: slots are
    // stored whether or not a count includes them.
    gradient.m_Keys[2] = ColorRGBA32(9, 10, 11, 12);
    gradient.m_NumColorKeys = 3;
    gradient.m_ColorKeyTimes[1] = 1000;
    gradient.m_ColorKeyTimes[2] = 65535;
    // Its two bytes differ, so a missing or doubled swap changes the value.
    gradient.m_AlphaKeyTimes[1] = 0x1234;

    StoredGradient stored;
    stored.keys[0] = 0x04030201;
    stored.keys[1] = 0x08070605;
    stored.keys[2] = 0x0C0B0A09;
    stored.colorTimes[1] = 1000;
    stored.colorTimes[2] = 65535;
    stored.alphaTimes[1] = 0x1234;
    stored.colorCount = 3;
    const Bytes expected = stored.Encode();
    ASSERT_EQ(expected.size(), 68u);
    EXPECT_EQ(Write(gradient), expected);

    uint64_t consumed = 0;
    const Gradient native = Read<false>(expected, &consumed);
    // All 68 bytes are consumed, padding included, so data that follows would start at the right
    // place.
    EXPECT_EQ(consumed, 68u);
    const Gradient swapped = Read<true>(stored.Encode(true));
    const Gradient converted = ConvertingRead(expected);
    for (const Gradient* read : {&native, &swapped, &converted})
    {
        EXPECT_EQ(read->m_NumColorKeys, 3);
        EXPECT_EQ(read->m_NumAlphaKeys, 2);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(read->m_Keys[i], gradient.m_Keys[i]) << i;
            EXPECT_EQ(read->m_ColorKeyTimes[i], gradient.m_ColorKeyTimes[i]) << i;
            EXPECT_EQ(read->m_AlphaKeyTimes[i], gradient.m_AlphaKeyTimes[i]) << i;
        }
    }
}

TEST(Gradient, DescribesTheStoredFieldsInOrder)
{
    Gradient gradient;
    TypeTree tree;
    BuildTypeTree(gradient, "Gradient", tree, kNoTransferOptions);
    std::string fields;
    // The iterator tests false after the last sibling, which ends the walk. The padding bytes are
    // not fields and do not show up among the names.
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.NextSibling())
    {
        EXPECT_EQ(child.GetNode().m_MetaFlag & kAcceptAnyTypeNameMetaFlag, 1u) << child.GetName();
        fields += std::string(child.GetName()) + ":" + child.GetType() + " ";
    }
    std::string expected;
    for (int i = 0; i < 8; ++i)
        expected += "key" + std::to_string(i) + ":ColorRGBA ";
    for (int i = 0; i < 8; ++i)
        expected += "ctime" + std::to_string(i) + ":UInt16 ";
    for (int i = 0; i < 8; ++i)
        expected += "atime" + std::to_string(i) + ":UInt16 ";
    expected += "m_NumColorKeys:UInt8 m_NumAlphaKeys:UInt8 ";
    EXPECT_EQ(fields, expected);
}

TEST(Gradient, ReadRepairsMissingKeys)
{
    struct Case
    {
        uint8_t colorCount, alphaCount;
        uint8_t expectedColorCount, expectedAlphaCount;
        bool colorRepaired, alphaRepaired;
    };
    // A ramp needs at least two keys, so a count of 0 or 1 is raised to 2. Each ramp is repaired
    // on its own, and a valid count of 3 or 4 is kept.
    const Case cases[] = {
        {0, 3, 2, 3, true, false},
        {1, 2, 2, 2, true, false},
        {4, 0, 4, 2, false, true},
        {1, 1, 2, 2, true, true},
    };
    for (const Case& c : cases)
    {
        StoredGradient stored;
        // Read lowest byte first, this is r 0x10, g 0x20, b 0x30, a 0x40. Each byte of the two
        // keys is different, so the checks can tell which key and channel a repaired value came
        // from.
        stored.keys[0] = 0x40302010;
        stored.keys[1] = 0x80706050;
        stored.colorTimes[0] = 100;
        stored.colorTimes[1] = 200;
        stored.alphaTimes[0] = 300;
        stored.alphaTimes[1] = 400;
        stored.colorCount = c.colorCount;
        stored.alphaCount = c.alphaCount;
        const Gradient read = Read<false>(stored.Encode());
        SCOPED_TRACE(int(c.colorCount) * 10 + c.alphaCount);
        EXPECT_EQ(read.m_NumColorKeys, c.expectedColorCount);
        EXPECT_EQ(read.m_NumAlphaKeys, c.expectedAlphaCount);
        // A repaired colour ramp is key 0's colour from 0 to 65535; alpha likewise from key 0's a.
        const ColorRGBA32 key1 = read.m_Keys[1];
        // Alpha is masked to zero because the two ramps share the key word: repairing colour must
        // leave key 1's alpha alone, and the other way round.
        EXPECT_EQ(ColorRGBA32(key1.r, key1.g, key1.b, 0),
                  c.colorRepaired ? ColorRGBA32(0x10, 0x20, 0x30, 0) : ColorRGBA32(0x50, 0x60, 0x70, 0));
        EXPECT_EQ(read.m_ColorKeyTimes[0], c.colorRepaired ? 0 : 100);
        EXPECT_EQ(read.m_ColorKeyTimes[1], c.colorRepaired ? 65535 : 200);
        EXPECT_EQ(key1.a, c.alphaRepaired ? 0x40 : 0x80);
        EXPECT_EQ(read.m_AlphaKeyTimes[0], c.alphaRepaired ? 0 : 300);
        EXPECT_EQ(read.m_AlphaKeyTimes[1], c.alphaRepaired ? 65535 : 400);
    }
}

TEST(Gradient, EveryReadClampsStoredCountsAboveEight)
{
    StoredGradient stored;
    for (int i = 0; i < 8; ++i)
    {
        // Red carries the key index times 30, so key 7 has 210, and alpha is opaque.
        stored.keys[i] = 0xFF000000u | uint32_t(i * 30);
        stored.colorTimes[i] = uint16_t(i * 9000);
        stored.alphaTimes[i] = uint16_t(i * 9000 + 500);
    }
    // One count is just past the limit and the other is the largest a byte can hold.
    stored.colorCount = 9;
    stored.alphaCount = 255;
    const Gradient reads[] = {Read<false>(stored.Encode()), Read<true>(stored.Encode(true)),
                              ConvertingRead(stored.Encode())};
    for (const Gradient& read : reads)
    {
        EXPECT_EQ(read.m_NumColorKeys, 8);
        EXPECT_EQ(read.m_NumAlphaKeys, 8);
        OptimizedGradient baked;
        BakeOptimizedGradient(read, &baked);
        EXPECT_EQ(baked.count, 16u);
        // The last alpha time is 7 * 9000 + 500 = 63500. The last colour key is at 63000, so the
        // final entry holds its red of 210.
        EXPECT_EQ(baked.times[15], 63500u);
        EXPECT_EQ(baked.colors[15].r, 210);
    }
}
} // namespace
} // namespace gradient_tests
