#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Filters/Mesh/RadixSorter.h"
#include "Runtime/Filters/Mesh/Stripifier.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using Triangle = std::array<uint32_t, 3>;

// The same triangle whichever corner it starts from, winding kept.
Triangle Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::vector<Triangle> SortedTriangles(const std::vector<uint32_t>& list)
{
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
    {
        if (list[i] != list[i + 1] && list[i] != list[i + 2] && list[i + 1] != list[i + 2])
            out.push_back(Canonical(list[i], list[i + 1], list[i + 2]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The strip's non-degenerate triangles, each wound as its position in the strip says; worked out
// here rather than through the engine's strip conversion, which the tests check separately.
std::vector<uint32_t> StripAsList(const uint32_t* strip, uint32_t length)
{
    std::vector<uint32_t> list;
    for (uint32_t j = 0; j + 2 < length; ++j)
    {
        const uint32_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (a == b || a == c || b == c)
            continue;
        if ((j & 1) == 0)
            list.insert(list.end(), {a, b, c});
        else
            list.insert(list.end(), {b, a, c});
    }
    return list;
}

bool Stripify(const std::vector<uint32_t>& list, std::vector<uint32_t>& strip)
{
    Stripifier stripifier;
    StripifierResult result;
    if (!stripifier.Init(uint32_t(list.size() / 3), list.data(), nullptr) || !stripifier.Compute(result))
        return false;
    EXPECT_EQ(result.stripCount, 1u);
    strip.assign(result.stripVertices, result.stripVertices + result.stripLengths[0]);
    return true;
}

// A closed torus of columns x rows quads, its triangles in random order, each starting from a
// random corner, over randomly renumbered vertices: every edge is shared by exactly two triangles
// that run it in opposite directions.
std::vector<uint32_t> RandomClosedMesh(std::mt19937& random, uint32_t columns, uint32_t rows)
{
    std::vector<uint32_t> names(size_t(columns) * rows);
    std::iota(names.begin(), names.end(), 0u);
    std::shuffle(names.begin(), names.end(), random);
    auto at = [&](uint32_t c, uint32_t r) { return names[(r % rows) * columns + (c % columns)]; };
    std::vector<Triangle> triangles;
    for (uint32_t r = 0; r < rows; ++r)
    {
        for (uint32_t c = 0; c < columns; ++c)
        {
            const uint32_t a = at(c, r), b = at(c + 1, r), d = at(c, r + 1), e = at(c + 1, r + 1);
            // Either diagonal, so that the links do not all look alike.
            if (random() & 1)
            {
                triangles.push_back({a, b, e});
                triangles.push_back({a, e, d});
            }
            else
            {
                triangles.push_back({a, b, d});
                triangles.push_back({b, e, d});
            }
        }
    }
    std::shuffle(triangles.begin(), triangles.end(), random);
    std::vector<uint32_t> list;
    for (const Triangle& t : triangles)
    {
        const uint32_t turn = random() % 3;
        for (uint32_t k = 0; k < 3; ++k)
            list.push_back(t[(k + turn) % 3]);
    }
    return list;
}
} // namespace

TEST(Stripifier, SmallListsGiveTheirStripsOrFail)
{
    struct Case
    {
        std::vector<uint32_t> list;
        bool linked;
        std::vector<uint32_t> strip;
    };
    const Case cases[] = {
        {{0, 1, 2, 2, 1, 3}, true, {3, 2, 1, 0}},
        {{0, 1, 2, 0, 2, 3}, true, {1, 2, 0, 3}},
        // Two strips, joined by 1 and 5, and one more 5 after a strip of odd length.
        {{0, 1, 2, 3, 4, 5}, true, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        // Wound against each other across (0, 1): two strips.
        {{0, 1, 2, 0, 1, 3}, true, {2, 0, 1, 1, 3, 3, 3, 0, 1}},
        // Three triangles on the edge (0, 1).
        {{0, 1, 2, 1, 0, 3, 0, 1, 4}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.list));
        std::vector<uint32_t> strip;
        ASSERT_EQ(Stripify(c.list, strip), c.linked);
        if (!c.linked)
            continue;
        EXPECT_EQ(strip, c.strip);
        EXPECT_EQ(SortedTriangles(StripAsList(strip.data(), uint32_t(strip.size()))), SortedTriangles(c.list));
    }

    Stripifier unlinked;
    StripifierResult result;
    EXPECT_FALSE(unlinked.Compute(result));
    const uint16_t narrow[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(unlinked.Init(2, nullptr, narrow));
    ASSERT_TRUE(unlinked.Compute(result));
    EXPECT_EQ(std::vector<uint32_t>(result.stripVertices, result.stripVertices + result.stripLengths[0]),
              (std::vector<uint32_t>{3, 2, 1, 0}));
    EXPECT_FALSE(unlinked.Init(1, nullptr, nullptr));
    EXPECT_FALSE(unlinked.Compute(result));
}

TEST(Stripifier, ClosedMeshesComeBackTriangleForTriangle)
{
    std::mt19937 random(1234);
    const uint32_t sizes[][2] = {{3, 3}, {4, 7}, {17, 5}, {31, 40}, {70, 71}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(size[0] * size[1] * 2);
        const std::vector<uint32_t> list = RandomClosedMesh(random, size[0], size[1]);
        std::vector<uint32_t> strip;
        ASSERT_TRUE(Stripify(list, strip));
        const std::vector<Triangle> expected = SortedTriangles(list);
        EXPECT_EQ(SortedTriangles(StripAsList(strip.data(), uint32_t(strip.size()))), expected);
        // Joining adds degenerate triangles only; a strip may not spend more than that.
        EXPECT_LT(strip.size(), list.size());

        dynamic_array<uint32_t> indices = ToArray(list);
        ASSERT_TRUE(StripifyTriangleList(indices, uint32_t(list.size())));
        EXPECT_EQ(Contents(indices), strip);
        std::vector<uint16_t> narrow(indices.begin(), indices.end());
        dynamic_array<uint32_t> back;
        AppendStripAsTriangles32(narrow.data(), uint32_t(narrow.size()), back);
        EXPECT_EQ(back.size(), list.size());
        EXPECT_EQ(SortedTriangles(Contents(back)), expected);
    }
}

TEST(Stripifier, ListSeamRefusesWhatItCannotStrip)
{
    struct Case
    {
        std::vector<uint32_t> list;
        uint32_t count;
    };
    const Case cases[] = {
        {{0, 1, 2}, 0},
        {{0, 1, 2}, 6},
        {{0, 1, 2, 1, 0, 3, 0, 1, 4}, 9},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint32_t> indices = ToArray(c.list);
        EXPECT_FALSE(StripifyTriangleList(indices, c.count));
        EXPECT_EQ(Contents(indices), c.list);
    }
}

TEST(RadixSorter, RanksStablyFromTheHeldOrder)
{
    struct Case
    {
        std::vector<uint32_t> keys;
        bool isSigned;
        std::vector<uint32_t> ranks;
    };
    const Case cases[] = {
        {{3, 1, 2, 1}, false, {1, 3, 2, 0}},
        {{0x80000000u, 5, 0xFFFFFFFFu, 0}, false, {3, 1, 0, 2}},
        {{0x80000000u, 5, 0xFFFFFFFFu, 0}, true, {0, 2, 3, 1}},
        {{0x100, 0x1, 0x10000, 0x1000000}, false, {1, 0, 2, 3}},
        {{}, false, {}},
    };
    for (const Case& c : cases)
    {
        RadixSorter sorter;
        const uint32_t* ranks = sorter.Sort(c.keys.data(), uint32_t(c.keys.size()), c.isSigned);
        EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + c.keys.size()), c.ranks);
    }

    // Successive calls: by the last keys, ties broken by the earlier ones.
    RadixSorter sorter;
    const uint32_t minor[4] = {2, 1, 0, 3};
    const uint32_t major[4] = {1, 0, 1, 0};
    sorter.Sort(minor, 4, false);
    const uint32_t* ranks = sorter.Sort(major, 4, false);
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 4), (std::vector<uint32_t>{1, 3, 2, 0}));
    // Keys in order as held: the held order, untouched.
    const uint32_t held[4] = {3, 0, 2, 1};
    ranks = sorter.Sort(held, 4, false);
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 4), (std::vector<uint32_t>{1, 3, 2, 0}));
    // Fewer keys than the held order ranks: it starts again from the identity, naming only them.
    const uint32_t fewer[2] = {9, 4};
    ranks = sorter.Sort(fewer, 2, false);
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 2), (std::vector<uint32_t>{1, 0}));
}

TEST(ChunkedIntArray, FlattensAcrossBlocks)
{
    ChunkedIntArray array;
    // The first block holds 1024 values, the second 2048: this ends inside the third.
    const uint32_t count = 1024 + 2048 + 5;
    for (uint32_t i = 0; i < count; ++i)
        array.Append(i * 7);
    EXPECT_EQ(array.Size(), count);
    dynamic_array<uint32_t> flat;
    array.Flatten(flat);
    ASSERT_EQ(flat.size(), count);
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(flat[i], i * 7);
}
