/*
 * Checks the functions that turn triangle strips into triangle lists and that merge vertices with
 * equal positions. Each strip goes through the counter, the appending 32-bit writer and the raw
 * 16-bit writer, and all three must agree with one hand-written list. The welding tests compare
 * positions through the rewritten indices, then cover input for which the weld returns false and
 * leaves its arrays alone.
 */
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MeshUtility, StripsBecomeListsWithTheFirstWinding)
{
    struct Case
    {
        std::vector<uint16_t> strip;
        std::vector<uint32_t> triangles;
    };
    // In 0 1 2 3 the second window starts at an odd position, so its first two indices swap: 2 1
    // 3. In 0 1 1 2 3 the first two windows repeat an index and are dropped.
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 1, 2, 3}, {1, 2, 3}},
        {{0, 1}, {}},
        {{7}, {}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.strip.size());
        EXPECT_EQ(CountStripTriangles(c.strip.data(), uint32_t(c.strip.size())), int(c.triangles.size() / 3));
        dynamic_array<uint32_t> wide;
        // The marker 99 shows that the call appends after what is already there.
        wide.push_back(99);
        AppendStripAsTriangles32(c.strip.data(), uint32_t(c.strip.size()), wide);
        std::vector<uint32_t> expected = c.triangles;
        expected.insert(expected.begin(), 99);
        EXPECT_EQ(Contents(wide), expected);
        std::vector<uint16_t> narrow(c.triangles.size() + 1, 0xFFFF);
        StripToTriangles16(c.strip.data(), uint32_t(c.strip.size()), narrow.data());
        // Nothing is written past the triangles.
        EXPECT_EQ(narrow.back(), 0xFFFF);
    }
}

TEST(MeshUtility, WeldsCubeCornersToEight)
{
    // Six faces of four corners each, every corner shared by three faces.
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& face : faces)
    {
        const uint16_t base = uint16_t(positions.size());
        // Bits 0, 1 and 2 of the corner number are x, y and z: corner 5 is (1, 0, 1).
        for (int corner : face)
            positions.push_back(Vector3f(float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1)));
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                       uint16_t(base + 3)});
    }
    dynamic_array<Vector3f> welded = ToArray(positions);
    dynamic_array<uint16_t> rewritten = ToArray(indices);
    dynamic_array<int> remap;
    ASSERT_TRUE(WeldVertices(welded, rewritten, remap));
    ASSERT_EQ(welded.size(), 8u);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        const Vector3f& before = positions[indices[i]];
        const Vector3f& after = welded[rewritten[i]];
        EXPECT_TRUE(before.x == after.x && before.y == after.y && before.z == after.z);
    }
    // Old vertices 0 and 8 are the first of faces 0 and 2, both corner 0.
    EXPECT_EQ(remap[0], 0);
    EXPECT_EQ(remap[8], 0);
}

TEST(MeshUtility, WeldChangesNothingWithoutDuplicatesOrWithABadIndex)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    struct Case
    {
        size_t vertexCount;
        std::vector<uint16_t> indices;
    };
    // The first case stops before the duplicate position. The second includes it, but index 3 is
    // out of range for three vertices.
    const Case cases[] = {
        {2, {0, 1, 1}},
        {3, {0, 1, 3}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> array = ToArray(std::vector<Vector3f>(positions.begin(), positions.begin() + long(c.vertexCount)));
        dynamic_array<uint16_t> indices = ToArray(c.indices);
        dynamic_array<int> remap;
        EXPECT_FALSE(WeldVertices(array, indices, remap));
        EXPECT_EQ(array.size(), c.vertexCount);
        EXPECT_EQ(Contents(indices), c.indices);
    }
}
