/*
 * These tests expand the triangle strip of each edge mask into separate triangles and check them
 * as geometry on the 17 x 17 vertex grid. Winding, total area and the border vertices in use are
 * checked for all 16 masks, so the order of the indices within a strip is free to change. The
 * strips come from a shared cache, and the last test releases it and asks for a strip again.
 */
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Terrain/PatchIndexLists.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

// The shared stitched index lists of a terrain patch.

namespace
{
// Corner positions in grid steps from 0 to 16, recovered from a vertex index of x * 17 + z.
struct Triangle
{
    int x[3];
    int z[3];
};

std::vector<Triangle> StripTriangles(uint32_t mask)
{
    uint32_t count = 0;
    const uint16_t* strip = GetPatchIndices(mask, count);
    // The list is sized from the strip's own triangle count, which has to match what
    // StripToTriangles16 writes.
    std::vector<uint16_t> list(3 * size_t(CountStripTriangles(strip, count)));
    StripToTriangles16(strip, count, list.data());
    std::vector<Triangle> triangles;
    for (size_t i = 0; i < list.size(); i += 3)
    {
        Triangle t{};
        for (int k = 0; k < 3; ++k)
        {
            t.x[k] = list[i + k] / 17;
            t.z[k] = list[i + k] % 17;
        }
        triangles.push_back(t);
    }
    return triangles;
}

// Twice the signed area in the (x, z) plane.
int DoubleArea(const Triangle& t)
{
    // Doubling keeps the area an integer. The half cell (0, 0), (0, 1), (1, 0) gives -1, the sign
    // that all patch triangles must have.
    return (t.x[1] - t.x[0]) * (t.z[2] - t.z[0]) - (t.x[2] - t.x[0]) * (t.z[1] - t.z[0]);
}

// Corners have two even coordinates, so they never count, and an odd border vertex lies on exactly
// one edge.
bool IsOddBorderVertex(int x, int z)
{
    const bool onXBorder = x == 0 || x == 16;
    const bool onZBorder = z == 0 || z == 16;
    return (onXBorder && z % 2 == 1) || (onZBorder && x % 2 == 1);
}

// A set bit means the edge keeps all its vertices: 1 is x = 0, 2 is x = 16, 4 is z = 16 and 8 is z
// = 0.
bool EdgeIsFull(uint32_t mask, int x, int z)
{
    return (x == 0 && (mask & 1) != 0) || (x == 16 && (mask & 2) != 0) || (z == 16 && (mask & 4) != 0) ||
           (z == 0 && (mask & 8) != 0);
}
} // namespace

// Every mask becomes one strip of the right triangle count, all of one winding, covering the 16 x 16
// cells exactly once (area 256), and a stitched edge uses none of its odd vertices.
TEST(TerrainRendererPatchIndices, EveryMaskIsOneStripCoveringThePatchOnce)
{
    for (uint32_t mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        uint32_t count = 0;
        ASSERT_NE(GetPatchIndices(mask, count), nullptr);
        ASSERT_GT(count, 0u);
        const std::vector<Triangle> triangles = StripTriangles(mask);
        // A full patch has 2 * 256 = 512 triangles. A stitched edge joins its 16 border segments
        // into 8, which saves 8 triangles.
        const int clearBits = 4 - __builtin_popcount(mask);
        EXPECT_EQ(int(triangles.size()), 512 - 8 * clearBits);

        dynamic_array<int32_t> list;
        BuildPatchTriangles(mask, list);
        // The plain list holds three indices per triangle and must describe as many triangles as
        // the strip.
        EXPECT_EQ(list.size(), 3 * triangles.size());

        int area = 0;
        std::set<int> usedOddBorder;
        for (const Triangle& t : triangles)
        {
            const int doubled = DoubleArea(t);
            EXPECT_LT(doubled, 0) << "a triangle of another winding, or degenerate";
            area += doubled;
            for (int k = 0; k < 3; ++k)
            {
                if (IsOddBorderVertex(t.x[k], t.z[k]) && !EdgeIsFull(mask, t.x[k], t.z[k]))
                    usedOddBorder.insert(t.x[k] * 17 + t.z[k]);
            }
        }
        // Every term is negative, so a flipped triangle cannot cancel out another one in this sum.
        EXPECT_EQ(area, -2 * 256);
        EXPECT_TRUE(usedOddBorder.empty()) << "mask " << mask << " uses an odd vertex of a stitched edge";
    }
}

TEST(TerrainRendererPatchIndices, FullAndFullyStitchedMasks)
{
    EXPECT_EQ(StripTriangles(15).size(), 512u);
    const std::vector<Triangle> stitched = StripTriangles(0);
    // All four edges are stitched: 512 - 4 * 8 = 480.
    EXPECT_EQ(stitched.size(), 480u);
    for (const Triangle& t : stitched)
        for (int k = 0; k < 3; ++k)
            EXPECT_FALSE(IsOddBorderVertex(t.x[k], t.z[k])) << t.x[k] << "," << t.z[k];
}

// Built once and shared; a mask past 4 bits is its low bits' entry; a release builds anew.
TEST(TerrainRendererPatchIndices, CachedPerMaskOnLowFourBits)
{
    uint32_t first = 0;
    uint32_t second = 0;
    const uint16_t* a = GetPatchIndices(5, first);
    const uint16_t* b = GetPatchIndices(5, second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    uint32_t full = 0;
    uint32_t wrapped = 0;
    // 31 and 15 share their low four bits, so both calls must return the same pointer.
    EXPECT_EQ(GetPatchIndices(15, full), GetPatchIndices(31, wrapped));
    EXPECT_EQ(full, wrapped);

    ReleasePatchIndices();
    uint32_t rebuilt = 0;
    EXPECT_NE(GetPatchIndices(5, rebuilt), nullptr);
    // Only the lengths are compared: the pointers taken before the release are no longer used, and
    // a new strip may lie at any address.
    EXPECT_EQ(rebuilt, first);
}
