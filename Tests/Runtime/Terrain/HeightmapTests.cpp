/*
 * These tests write samples through the normalized write and compare every result derived from
 * them with values worked out by hand: heights, normals, patch errors, bounds, vertices and the
 * physics field. The fixture owns the terrain data behind each heightmap, and the tests hold only
 * references into it. A write updates the samples first, then the error and bounds tables of the
 * touched patches, and leads to a new physics field. Samples are stored with z moving fastest,
 * while blocks passed in and out have x moving fastest, so index expressions differ between the
 * two.
 */
#include "Platform/PhysicsKit/CollisionMesh.h"
#include "Platform/PhysicsKit/SceneQuery.h"
#include "Platform/PhysicsKit/Shape.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Runtime/Terrain/TerrainTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

// The heightmap: sample encoding, queries, patch tables, writes over touched patches and the
// physics height field.
namespace
{
// The largest stored sample: a normalized height of 1 is stored as 32766, and one raw step is
// scale.y / 32766 in world units.
constexpr float kTop = 32766.0f;

TerrainData& NewData()
{
    return *static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

class HeightmapTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (TerrainData* data : m_Data)
            DestroySingleObject(data);
    }
    // A terrain data of the level count and scale, flat.
    Heightmap& Make(int32_t levels, const Vector3f& scale)
    {
        TerrainData& data = NewData();
        // Registering the data hands its destruction to TearDown. A test that destroys one itself
        // must also take it out of this list.
        m_Data.push_back(&data);
        data.GetHeightmap().SetResolution(levels);
        data.GetHeightmap().SetScale(scale);
        return data.GetHeightmap();
    }
    // Raw samples written through the normalized write, x along the outer loop.
    static void SetRaw(Heightmap& map, const std::function<int32_t(int32_t, int32_t)>& sample)
    {
        const int32_t w = map.GetWidth();
        const int32_t d = map.GetDepth();
        std::vector<float> values(size_t(w) * size_t(d));
        for (int32_t z = 0; z < d; ++z)
            for (int32_t x = 0; x < w; ++x)
                values[size_t(z) * size_t(w) + size_t(x)] = float(sample(x, z)) / kTop;
        // The write multiplies by the same top value and rounds to the nearest integer, so each
        // raw sample from 0 to 32766 is stored as given.
        map.SetHeights(0, 0, w, d, values.data(), false);
    }
    std::vector<TerrainData*> m_Data;
};

// A plane rising 300 per sample along x and 200 along z, with a spike of 3000 more at (5, 7).
int32_t PlaneWithSpike(int32_t x, int32_t z)
{
    // At the spike this gives 1500 + 1400 + 3000 = 5900.
    return 300 * x + 200 * z + (x == 5 && z == 7 ? 3000 : 0);
}

// The expected normal is (-dX, 8, -dZ) normalized, hence the 64 under the root. The Sobel weights
// 1, 2, 1 add up to 4 and the samples lie two steps apart, so dX and dZ are 8 times the true slope
// and the y part has to be 8 as well.
void ExpectNormal(const Vector3f& actual, float dX, float dZ)
{
    const float length = std::sqrt(dX * dX + 64.0f + dZ * dZ);
    EXPECT_NEAR(actual.x, -dX / length, 1e-5f);
    EXPECT_NEAR(actual.y, 8.0f / length, 1e-5f);
    EXPECT_NEAR(actual.z, -dZ / length, 1e-5f);
}
} // namespace

TEST_F(HeightmapTest, ResolutionFollowsTheLevelCountWithEveryPatchTabled)
{
    struct Case
    {
        int32_t levels, side, patches;
    };
    // A level-0 patch spans 16 cells, so the side is 16 * 2^levels + 1: 129 for 3 levels. Each
    // level up has a quarter of the patches, so 3 levels give 64 + 16 + 4 + 1 = 85.
    for (const Case& c : {Case{0, 17, 1}, Case{1, 33, 5}, Case{3, 129, 85}, Case{5, 513, 1365}})
    {
        SCOPED_TRACE(c.levels);
        Heightmap& map = Make(c.levels, Vector3f(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(map.GetWidth(), c.side);
        EXPECT_EQ(map.GetDepth(), c.side);
        EXPECT_EQ(map.GetSamples().size(), size_t(c.side) * size_t(c.side));
        EXPECT_EQ(map.GetTotalPatchCount(), c.patches);
        EXPECT_EQ(map.GetPrecomputedErrors().size(), size_t(c.patches));
        // Each patch stores two values here, its minimum and its maximum.
        EXPECT_EQ(map.GetMinMaxPatchHeights().size(), 2 * size_t(c.patches));
        // Level by level, then z, then x: the one patch of the top level is the last.
        EXPECT_EQ(map.GetPatchIndex(0, 0, c.levels), c.patches - 1);
        // Level 0 uses every sample, so it has no error to report.
        EXPECT_EQ(map.GetPrecomputedError(0, 0, 0), 0.0f);
    }
    Heightmap& map = Make(3, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(map.GetPatchIndex(7, 7, 0), 63);
    // Level 0 takes the first 64 entries; level 1 has 4 patches to a row, so x = 1, z = 2 is 64 +
    // 9 = 73.
    EXPECT_EQ(map.GetPatchIndex(1, 2, 1), 64 + 2 * 4 + 1);
    EXPECT_EQ(map.GetPatchIndex(1, 1, 2), 64 + 16 + 3);
}

TEST_F(HeightmapTest, WritesQuantizeToTheSampleRange)
{
    struct Case
    {
        float value;
        int16_t stored;
    };
    // Values are clamped to 0 and 1 and rounded to the nearest step, and NaN becomes 0. One step,
    // 1 / 32766, survives as 1, while 0.49 of a step is lost.
    const Case cases[] = {
        {1.0f, 32766},  {1.5f, 32766}, {-0.2f, 0},  {0.5f, 16383}, {0.0f, 0},
        {-1e30f, 0},    {1e30f, 32766}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {1.0f / kTop, 1}, {0.49f / kTop, 0},
    };
    Heightmap& map = Make(0, Vector3f(1.0f, 1.0f, 1.0f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        map.SetHeights(3, 4, 1, 1, &c.value, false);
        // Sample (x, z) is stored at x * depth + z, so (3, 4) is entry 55.
        EXPECT_EQ(map.GetSamples()[3 * 17 + 4], c.stored);
        // No valid height is negative, so a read that wrote nothing would show up.
        float back = -1.0f;
        map.GetHeights(3, 4, 1, 1, &back);
        EXPECT_EQ(back, float(c.stored) * (1.0f / kTop));
    }
}

TEST_F(HeightmapTest, HeightsAndNormalsOfHandSetSamples)
{
    Heightmap& map = Make(0, Vector3f(2.0f, 30.0f, 3.0f));
    SetRaw(map, PlaneWithSpike);
    // World height of one raw step.
    const float k = 30.0f / kTop;
    const auto h = [&](int32_t x, int32_t z) { return k * float(PlaneWithSpike(x, z)); };

    // There are 16 cells between 17 samples, so the size is 16 * 2 by 16 * 3; the y scale is
    // already the full height.
    EXPECT_EQ(map.GetSize(), Vector3f(32.0f, 30.0f, 48.0f));
    EXPECT_FLOAT_EQ(map.GetHeight(5, 7), k * 5900.0f);
    EXPECT_FLOAT_EQ(map.GetHeight(-3, 40), k * 3200.0f) << "clamped to (0, 16)";
    EXPECT_FLOAT_EQ(map.GetHeight(99, -1), k * 4800.0f);

    // Cell centres lie on the split diagonal: the mean of its two ends.
    struct Cell
    {
        int32_t x, z;
    };
    for (const Cell& c : {Cell{2, 3}, Cell{5, 7}, Cell{4, 6}, Cell{15, 15}})
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        // Normalized coordinates run over the 16 cells, not the 17 samples, so cell 2 has its
        // centre at 2.5 / 16.
        const float u = (float(c.x) + 0.5f) / 16.0f;
        const float v = (float(c.z) + 0.5f) / 16.0f;
        EXPECT_NEAR(map.GetInterpolatedHeight(u, v), 0.5f * (h(c.x, c.z) + h(c.x + 1, c.z + 1)), 1e-5f);
    }
    // Off the diagonal the triangle counts: below it (tx > tz) through (x + 1, z), above it through
    // (x, z + 1). The cell (4, 6) has the spike at its far corner.
    EXPECT_NEAR(map.GetInterpolatedHeight(4.75f / 16.0f, 6.25f / 16.0f),
                h(4, 6) + 0.75f * (h(5, 6) - h(4, 6)) + 0.25f * (h(5, 7) - h(5, 6)), 1e-5f);
    // Here tx = 0.25 and tz = 0.75. The spike's corner has a weight of 0.25 in both triangles;
    // what differs is the third corner, (4, 7) here and (5, 6) above.
    EXPECT_NEAR(map.GetInterpolatedHeight(4.25f / 16.0f, 6.75f / 16.0f),
                h(4, 6) + 0.75f * (h(4, 7) - h(4, 6)) + 0.25f * (h(5, 7) - h(4, 7)), 1e-5f);
    // The far edge falls on the last sample, where there is no further cell to interpolate
    // towards.
    EXPECT_NEAR(map.GetInterpolatedHeight(1.0f, 1.0f), h(16, 16), 1e-5f);

    // Sobel normals: the interior of the plane, the clamped corner and a sample next to the spike.
    ExpectNormal(map.CalculateNormalSobel(10, 10), k * 2400.0f / 2.0f, k * 1600.0f / 3.0f);
    // At the corner the missing neighbours repeat the edge sample, so the difference spans one
    // step instead of two: 4 * 300 = 1200 rather than 2400.
    ExpectNormal(map.CalculateNormalSobel(0, 0), k * 1200.0f / 2.0f, k * 800.0f / 3.0f);
    // The spike is the middle sample of the z + 1 row and counts twice: 1600 + 2 * 3000 = 7600. It
    // lies in the centre column, which has no weight in the x difference, so dX stays at 2400.
    ExpectNormal(map.CalculateNormalSobel(5, 6), k * 2400.0f / 2.0f, k * 7600.0f / 3.0f);
    // At a sample the interpolated normal is that sample's.
    ExpectNormal(map.GetInterpolatedNormal(10.0f / 16.0f, 10.0f / 16.0f), k * 2400.0f / 2.0f, k * 1600.0f / 3.0f);
    ExpectNormal(map.GetInterpolatedNormal(5.0f / 16.0f, 6.0f / 16.0f), k * 2400.0f / 2.0f, k * 7600.0f / 3.0f);
    // Flat ground points straight up; between samples the blend is normalized.
    Heightmap& flat = Make(0, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(flat.GetInterpolatedNormal(0.3f, 0.7f), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(Magnitude(map.GetInterpolatedNormal(5.3f / 16.0f, 6.6f / 16.0f)), 1.0f, 1e-5f);
}

TEST_F(HeightmapTest, ReadsAreRowsAlongZAndClampTheLinearIndex)
{
    Heightmap& map = Make(0, Vector3f(1.0f, 1.0f, 1.0f));
    // With z at most 16, the value 100 * x + z names its sample, so a swapped axis or a wrong
    // stride is seen at once.
    SetRaw(map, [](int32_t x, int32_t z) { return 100 * x + z; });
    float block[6];
    // The block covers x from 2 to 4 and z from 3 to 4. Its first entry is sample 203, and entry
    // 3, the start of the next z row, is 204.
    map.GetHeights(2, 3, 3, 2, block);
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(block[j * 3 + i], float(100 * (2 + i) + 3 + j) / kTop);
    // Past the last sample the read repeats it.
    float past[3];
    // The third read asks for z = 17, linear index 16 * 17 + 17 = 289. The last of the 289 samples
    // has index 288 and holds 1616.
    map.GetHeights(16, 15, 1, 3, past);
    EXPECT_EQ(past[0], float(1615) / kTop);
    EXPECT_EQ(past[1], float(1616) / kTop);
    EXPECT_EQ(past[2], float(1616) / kTop);
}

TEST_F(HeightmapTest, PatchErrorsAndBoundsFollowTheSamples)
{
    Heightmap& map = Make(1, Vector3f(1.0f, 10.0f, 2.0f));
    // Flat: no error, a thin box.
    const AABB flat = map.GetPatchBounds(1, 0, 0);
    EXPECT_EQ(flat.m_Center, Vector3f(24.0f, 0.0f, 16.0f));
    EXPECT_EQ(flat.m_Extent, Vector3f(8.0f, 0.0001f, 16.0f));
    EXPECT_EQ(map.GetBounds().m_Extent, Vector3f(16.0f, 0.0001f, 32.0f));

    // One raised sample between the level-1 grid's points: level 1 misses it by its full height,
    // level 0 not at all, and both level-0 patches holding it and the level-1 patch grow upwards.
    const float value = 0.5f;
    map.SetHeights(3, 5, 1, 1, &value, false);
    // 0.5 is stored as 16383, exactly half of 32766, so the height is 5.
    const float height = 10.0f * 16383.0f / kTop;
    EXPECT_FLOAT_EQ(map.GetPrecomputedError(0, 0, 1), height);
    EXPECT_EQ(map.GetPrecomputedError(0, 0, 0), 0.0f);
    const AABB raised = map.GetPatchBounds(0, 0, 0);
    // The box runs from the ground at 0 to the raised sample at 5, so its centre and its half
    // height are both 2.5.
    EXPECT_FLOAT_EQ(raised.m_Center.y, 0.5f * height);
    EXPECT_FLOAT_EQ(raised.m_Extent.y, 0.5f * height);
    EXPECT_EQ(map.GetPatchBounds(1, 0, 0).m_Extent.y, 0.0001f) << "the sample is outside it";
    EXPECT_EQ(map.GetBounds().m_Extent.y, 0.0001f) << "level 1 does not sample (3, 5)";

    // On the level-1 grid (even coordinates) level 1 has it exactly; halfway to its neighbours the
    // interpolation is off by half.
    const float zero = 0.0f;
    // The first bump is removed so that the next error comes from (4, 6) alone.
    map.SetHeights(3, 5, 1, 1, &zero, false);
    map.SetHeights(4, 6, 1, 1, &value, false);
    // At (3, 6) level 1 interpolates between 0 and 5 and gets 2.5 where the sample is 0.
    EXPECT_FLOAT_EQ(map.GetPrecomputedError(0, 0, 1), 0.5f * height);
    EXPECT_FLOAT_EQ(map.GetBounds().m_Extent.y, 0.5f * height);

    // A delayed write leaves the touched errors pending, and still updates the bounds.
    map.SetHeights(20, 20, 1, 1, &value, true);
    // Infinity marks an error that still has to be computed. Sample (20, 20) lies in level-0 patch
    // (1, 1) and in the one level-1 patch, so both are marked.
    EXPECT_EQ(map.GetPrecomputedError(1, 1, 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(map.GetPrecomputedError(0, 0, 1), std::numeric_limits<float>::infinity());
    EXPECT_EQ(map.GetPrecomputedError(0, 0, 0), 0.0f) << "untouched";
    EXPECT_FLOAT_EQ(map.GetPatchBounds(1, 1, 0).m_Extent.y, 0.5f * height);
}

// Writing a sample on patch borders touches every patch that holds it, at every level: the tables
// afterwards equal those of a full recompute.
TEST_F(HeightmapTest, AWriteRecomputesExactlyThePatchesItTouches)
{
    Heightmap& map = Make(3, Vector3f(1.0f, 5.0f, 1.0f));
    // The pattern stays below 20000 while the 0.9 written later is stored as 29489, so each write
    // really changes its sample.
    SetRaw(map, [](int32_t x, int32_t z) { return (x * 7919 + z * 104729) % 20000; });
    const std::vector<float> errorsBefore(map.GetPrecomputedErrors().begin(), map.GetPrecomputedErrors().end());
    struct Case
    {
        int32_t x, z;
    };
    // The cases are a corner shared by four level-0 patches, a border on the map's edge that also
    // divides level 2, the last sample, and two points one step beside a patch border.
    for (const Case& c : {Case{16, 16}, Case{64, 0}, Case{128, 128}, Case{0, 47}, Case{33, 95}})
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        const float value = 0.9f;
        map.SetHeights(c.x, c.z, 1, 1, &value, false);
        // Both tables are copied before the full update below, which overwrites them in place.
        const std::vector<float> errors(map.GetPrecomputedErrors().begin(), map.GetPrecomputedErrors().end());
        const std::vector<float> bounds(map.GetMinMaxPatchHeights().begin(), map.GetMinMaxPatchHeights().end());
        map.UpdatePatches(0, 0, map.GetWidth(), map.GetDepth(), false);
        EXPECT_EQ(errors, std::vector<float>(map.GetPrecomputedErrors().begin(), map.GetPrecomputedErrors().end()));
        EXPECT_EQ(bounds, std::vector<float>(map.GetMinMaxPatchHeights().begin(), map.GetMinMaxPatchHeights().end()));
    }
    // Without this check the comparisons above would also pass if the writes had changed no error
    // at all.
    EXPECT_NE(errorsBefore, std::vector<float>(map.GetPrecomputedErrors().begin(), map.GetPrecomputedErrors().end()));
}

TEST_F(HeightmapTest, LoadedTablesThatDisagreeAreRepaired)
{
    struct Case
    {
        const char* what;
        size_t samples, errors, bounds;
        bool flat;
    };
    // A wrong sample count loses the terrain, which becomes flat at the right size. If only a
    // derived table has the wrong size, the samples are kept and the tables are computed again
    // from them.
    const Case cases[] = {
        {"all agree", 33 * 33, 5, 10, false},
        {"too few samples", 33 * 33 - 1, 5, 10, true},
        {"too many samples", 33 * 34, 5, 10, true},
        {"short error table", 33 * 33, 4, 10, false},
        {"long bounds table", 33 * 33, 5, 12, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Heightmap& map = Make(1, Vector3f(1.0f, 1.0f, 1.0f));
        SetRaw(map, [](int32_t x, int32_t z) { return 10 * x + z; });
        const std::vector<float> errors(map.GetPrecomputedErrors().begin(), map.GetPrecomputedErrors().end());
        // Resizing through the const accessors bypasses the heightmap's own updates, so sizes
        // disagree until CheckConsistency runs.
        auto& samples = const_cast<dynamic_array<int16_t>&>(map.GetSamples());
        auto& errorTable = const_cast<dynamic_array<float>&>(map.GetPrecomputedErrors());
        auto& boundsTable = const_cast<dynamic_array<float>&>(map.GetMinMaxPatchHeights());
        // The filler is 1 and not 0, so a zero found later comes from the reset and not from the
        // resize.
        samples.resize(c.samples, int16_t(1));
        errorTable.resize(c.errors, 0.0f);
        boundsTable.resize(c.bounds, 0.0f);
        map.CheckConsistency();
        EXPECT_EQ(map.GetWidth(), 33);
        ASSERT_EQ(map.GetSamples().size(), size_t(33 * 33));
        // Sample (2, 3) was written as 23, so it reads zero only if the heightmap was flattened.
        EXPECT_EQ(map.GetSamples()[33 * 2 + 3] == 0, c.flat);
        EXPECT_EQ(map.GetPrecomputedErrors().size(), 5u);
        EXPECT_EQ(map.GetMinMaxPatchHeights().size(), 10u);
        if (!c.flat)
        {
            EXPECT_EQ(errors, std::vector<float>(map.GetPrecomputedErrors().begin(), map.GetPrecomputedErrors().end()));
        }
    }
}

TEST_F(HeightmapTest, PatchVerticesSpanThePatchAndReadNormalsAcrossNeighbours)
{
    Heightmap& map = Make(1, Vector3f(2.0f, 10.0f, 3.0f));
    SetRaw(map, [](int32_t x, int32_t z) { return 100 * x + 10 * z; });
    // Strides are passed in bytes: 16 is the four floats per position used here, 12 the three of a
    // normal and 8 the two of a texture coordinate.
    std::vector<float> positions(17 * 17 * 4), normals(17 * 17 * 3), uvs(17 * 17 * 2);
    map.FillPatchVertices(1, 0, 0, positions.data(), 16, normals.data(), 12, uvs.data(), 8, nullptr);
    // Vertex i * 17 + j is sample (16 + i, j).
    const int32_t vertex = 3 * 17 + 5;
    EXPECT_FLOAT_EQ(positions[vertex * 4 + 0], 2.0f * 19.0f);
    EXPECT_FLOAT_EQ(positions[vertex * 4 + 1], map.GetHeight(19, 5));
    EXPECT_FLOAT_EQ(positions[vertex * 4 + 2], 3.0f * 5.0f);
    // Texture coordinates run over the whole heightmap, 32 cells wide, and not over the patch.
    EXPECT_FLOAT_EQ(uvs[vertex * 2 + 0], 19.0f / 32.0f);
    EXPECT_FLOAT_EQ(uvs[vertex * 2 + 1], 5.0f / 32.0f);
    const Vector3f sobel = map.CalculateNormalSobel(19, 5);
    EXPECT_NEAR(normals[vertex * 3 + 1], sobel.y, 1e-6f);
    // Level 1 strides by two samples.
    map.FillPatchVertices(0, 0, 1, positions.data(), 16, nullptr, 0, uvs.data(), 8, nullptr);
    // Vertex (3, 5) is now sample (6, 10), so x is 6 * 2 = 12.
    EXPECT_FLOAT_EQ(positions[vertex * 4 + 0], 2.0f * 2.0f * 3.0f);
    EXPECT_FLOAT_EQ(positions[vertex * 4 + 1], map.GetHeight(6, 10));
    EXPECT_FLOAT_EQ(uvs[16 * 17 * 2 + 0], 1.0f);

    // A steeper neighbour along +X changes the normals on the shared border, and only there.
    Heightmap& right = Make(1, Vector3f(2.0f, 10.0f, 3.0f));
    // At x = 0 this gives 3200 + 10 * z, the same as the left map at x = 32. The shared border has
    // equal heights, so only the slope beyond it can change the normals.
    SetRaw(right, [](int32_t x, int32_t z) { return 3200 + 900 * x + 10 * z; });
    // Links the two maps by address along X in both directions; every other side has no neighbour.
    struct Links final : HeightmapNeighbors
    {
        const Heightmap* left;
        const Heightmap* right;
        const Heightmap* GetNeighbor(const Heightmap& of, Side side) const override
        {
            if (&of == left && side == kPositiveX)
                return right;
            if (&of == right && side == kNegativeX)
                return left;
            return nullptr;
        }
    } links;
    links.left = &map;
    links.right = &right;
    std::vector<float> linked(normals.size());
    // Null outputs are skipped, so these two calls fill normals only: first without neighbours,
    // then with them.
    map.FillPatchVertices(1, 0, 0, nullptr, 0, normals.data(), 12, nullptr, 0, nullptr);
    map.FillPatchVertices(1, 0, 0, nullptr, 0, linked.data(), 12, nullptr, 0, &links);
    const int32_t border = 16 * 17 + 8;
    // Column 15 is sample x = 31. Its Sobel window ends at x = 32, which is still in this map, so
    // the neighbour must not affect it.
    const int32_t inside = 15 * 17 + 8;
    // Across the border x = 33 is the neighbour's x = 1: its height is 3200 + 900 + 80.
    const float k = 10.0f / kTop;
    // The difference is 4180 - 3180 = 1000 raw steps, times 4 for the weights. Without the link
    // the border sample repeats and the difference is only 100.
    const float dX = k * 4.0f * (float(3200 + 900 + 80) - float(100 * 31 + 80)) / 2.0f;
    const float dZ = k * 4.0f * 20.0f / 3.0f;
    const float length = std::sqrt(dX * dX + 64.0f + dZ * dZ);
    EXPECT_NEAR(linked[border * 3 + 0], -dX / length, 1e-5f);
    EXPECT_NEAR(linked[border * 3 + 1], 8.0f / length, 1e-5f);
    EXPECT_NE(linked[border * 3 + 0], normals[border * 3 + 0]);
    EXPECT_EQ(linked[inside * 3 + 0], normals[inside * 3 + 0]);
}

TEST_F(HeightmapTest, WithoutAPhysicsModuleThereIsNoHeightField)
{
    NoPhysicsModule none;
    Heightmap& map = Make(0, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(map.GetPhysicsHeightField(), nullptr);
    const float value = 0.25f;
    map.SetHeights(1, 1, 1, 1, &value, false);
    float back = 0.0f;
    map.GetHeights(1, 1, 1, 1, &back);
    // 0.25 * 32766 is 8191.5, which rounds up to 8192. Writing and reading work the same without a
    // field.
    EXPECT_EQ(back, 8192.0f / kTop);
}

// A ray straight down meets the physics field where the interpolated height is.
TEST_F(HeightmapTest, RaysDownOntoThePhysicsFieldHitTheInterpolatedHeight)
{
    CountingHeightFieldPhysics physics;
    ASSERT_TRUE(physics.HasModule());
    Heightmap& map = Make(3, Vector3f(200.0f / 128.0f, 30.0f, 200.0f / 128.0f));
    SetRaw(map, [](int32_t x, int32_t z) {
        // The values stay between 7000 and 28552, inside the sample range. The modulo term
        // roughens the surface, so a cell split along the wrong diagonal would give other heights.
        return int32_t(16000.0 + 9000.0 * std::sin(0.11 * x) * std::cos(0.07 * z) + 37.0 * ((x * 31 + z * 17) % 97));
    });
    void* field = map.GetPhysicsHeightField();
    ASSERT_NE(field, nullptr);
    // Setting the resolution and scale and writing all samples has led to one field, not one for
    // each step.
    EXPECT_EQ(physics.created, 1);
    auto* kitField = static_cast<PhysicsKit::HeightField*>(field);
    EXPECT_EQ(kitField->getNbRows(), 129u);
    EXPECT_EQ(kitField->getNbColumns(), 129u);
    const Vector3f scale = map.GetScale();
    const PhysicsKit::Geometry geometry =
        PhysicsKit::Geometry::Terrain(kitField, scale.y / kTop, scale.x, scale.z);
    // The ray starts at 100, above the highest possible ground at 30, so the height is 100 minus
    // the distance. A miss returns -1000, which no height can match.
    const auto hitY = [&](float u, float v) {
        const Vector3f size = map.GetSize();
        PhysicsKit::RaycastHit hit;
        const PhysicsKit::Vec3 origin{u * size.x, 100.0f, v * size.z};
        const uint32_t hits = PhysicsKit::RaycastGeometry(origin, {0.0f, -1.0f, 0.0f}, geometry, {}, 500.0f, 15, 1, &hit);
        return hits == 1 ? 100.0f - hit.distance : -1000.0f;
    };
    // The points fall on both sides of the cell diagonal: (0.9, 0.3) is at 115.2 and 38.4, so tx <
    // tz, while (0.123, 0.877) is at 15.744 and 112.256, so tx > tz.
    const float points[10][2] = {{0.1f, 0.1f},   {0.5f, 0.5f},   {0.123f, 0.877f}, {0.9f, 0.3f},   {0.31f, 0.62f},
                                 {0.77f, 0.05f}, {0.01f, 0.99f}, {0.456f, 0.321f}, {0.65f, 0.66f}, {0.2f, 0.71f}};
    for (const auto& p : points)
    {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        EXPECT_NEAR(hitY(p[0], p[1]), map.GetInterpolatedHeight(p[0], p[1]), 1e-4f * 30.0f);
    }

    // A write makes a new field with the new heights.
    const float top = 1.0f;
    map.SetHeights(64, 64, 1, 1, &top, false);
    ASSERT_NE(map.GetPhysicsHeightField(), nullptr);
    EXPECT_EQ(physics.created, 2);
    // The replaced field is released, so only one stays alive.
    EXPECT_EQ(physics.released, 1);
    EXPECT_FLOAT_EQ(static_cast<PhysicsKit::HeightField*>(map.GetPhysicsHeightField())->getHeight(64, 64), kTop);
    // The data is destroyed here, while the counting module is still in scope; it would be gone by
    // the time TearDown runs. Removing the entry keeps TearDown from destroying the data twice.
    DestroySingleObject(m_Data.back());
    m_Data.pop_back();
    EXPECT_EQ(physics.released, 2) << "the field goes with its heightmap";
}
