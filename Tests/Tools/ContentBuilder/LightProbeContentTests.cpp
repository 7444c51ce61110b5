/*
 * Checks light probe tetrahedralization, interpolation and the building of probe sets from JSON
 * groups. Probes carry coefficients taken from a known linear field, so a blend inside the hull
 * can be compared with the field itself, whichever cell the walk ends in. The random cloud is
 * tetrahedralized in one asset, read into a second one and queried there, while the grid and group
 * tests query the asset they fill. InterpolateProbes takes the cell index as both the starting
 * hint and the result, and several loops hand it from one point to the next. Refused groups are
 * recognised by the text of the ContentError.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/ContentBuilder/ContentError.h"
#include "Tools/ContentBuilder/LightProbeContent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace
{
// Each coefficient a linear field of the position: sh[j] = g_j . p + j.
float Field(int j, const Vector3f& p)
{
    // Barycentric weights reproduce a linear function exactly, so a correct blend gives this value
    // up to rounding. Gradients differ between coefficients, which exposes a mixed-up index. For j
    // = 4 at (1, 2, 3): -0.6 + 0.4 - 0.9 + 4 = 2.9.
    return (0.1f * float(j) - 1.0f) * p.x + 0.05f * float(j % 5) * p.y - 0.3f * float(j % 3) * p.z + float(j);
}

// 200 probes scattered in a 10-unit box, tetrahedralized, coefficients from the field; read back
// through the asset's own read, so that its checks see the cells.
class ProbeCloud : public testing::Test
{
protected:
    // Positions and coefficients are appended in step because both are indexed by probe. The
    // tetrahedralization has to exist before the read, which copies the finished state of m_Source
    // into m_Probes.
    void SetUp() override
    {
        m_Source = Produce();
        m_Probes = Produce();
        // A fixed seed makes a failing point come back on the next run.
        std::mt19937 random(120);
        std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
        LightProbeData& data = m_Source->GetData();
        for (int i = 0; i < 200; ++i)
        {
            const Vector3f p(coordinate(random), coordinate(random), coordinate(random));
            data.m_Positions.push_back(p);
            SphericalHarmonicsL2 sh;
            for (int j = 0; j < SphericalHarmonicsL2::kFloatCount; ++j)
                sh.sh[j] = Field(j, p);
            m_Source->GetBakedCoefficients().push_back(sh);
        }
        std::string error;
        ASSERT_TRUE(TetrahedralizeProbes(data.m_Positions, data.m_Positions.size(), data.m_Tetrahedralization, error))
            << error;
        // The read must log nothing: a complaint from the asset's checks about these cells would
        // show up here.
        LogCapture log;
        ObjectTransferTesting::Read(*m_Probes, *m_Source, sizeof(LightProbes), false);
        EXPECT_EQ(log.Text(), "");
        // Cells dropped by the read would leave the tests without data to walk, so this stops the
        // fixture before a test body runs.
        ASSERT_EQ(m_Probes->GetData().m_Tetrahedralization.m_Tetrahedra.size(),
                  data.m_Tetrahedralization.m_Tetrahedra.size());
    }
    void TearDown() override
    {
        // Runs even when an ASSERT in SetUp has failed, so both objects are released here and not
        // at the end of each test.
        DestroySingleObject(m_Source);
        DestroySingleObject(m_Probes);
    }

    static LightProbes* Produce()
    {
        return static_cast<LightProbes*>(ProduceObject(LightProbes::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }

    // The inner cell that holds the point, found by trying every cell; -1 when none does.
    int BruteForceInnerCell(const Vector3f& point) const
    {
        const LightProbeData& data = m_Probes->GetData();
        const auto& cells = data.m_Tetrahedralization.m_Tetrahedra;
        for (size_t c = 0; c < cells.size(); ++c)
        {
            if (cells[c].IsOuterCell())
                continue;
            // FindTetrahedron overwrites the index it is given, so a copy goes in and the
            // comparison below tells whether the walk stayed in cell c.
            int cell = int(c);
            float w[4];
            // A walk of one cell: the asset's own weights, no step taken when they all hold.
            data.FindTetrahedron(point, cell, w);
            if (cell == int(c) && w[0] >= 0 && w[1] >= 0 && w[2] >= 0 && w[3] >= 0)
                return int(c);
        }
        return -1;
    }

    // Holds the probes as they were built; the tests query m_Probes, its copy made by the read.
    LightProbes* m_Source = nullptr;
    LightProbes* m_Probes = nullptr;
};

TEST_F(ProbeCloud, WalkFindsTheCellHoldingEachInnerPointAndBlendsTheFieldBack)
{
    const LightProbeData& data = m_Probes->GetData();
    // The seed differs from the fixture's, so the query points are not the probe positions.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
    // Kept across the loop: the first walk starts from -1 and each later one from the cell the
    // last point ended in, so walks of varied length and direction get exercised.
    int hint = -1;
    int inside = 0;
    // The attempt limit ends the loop even if the brute force never finds a cell; the count
    // checked after the loop then reports it.
    for (int attempt = 0; inside < 1000 && attempt < 20000; ++attempt)
    {
        const Vector3f point(coordinate(random), coordinate(random), coordinate(random));
        const int expected = BruteForceInnerCell(point);
        if (expected < 0)
            continue; // outside the hull
        ++inside;
        float weights[4];
        SphericalHarmonicsL2 sh;
        m_Probes->InterpolateProbes(point, hint, weights, sh, 1.0f);
        ASSERT_GE(hint, 0);
        const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[size_t(hint)];
        if (cell.IsOuterCell())
        {
            // On a hull face within rounding: its outer cell takes the point at t = 0.
            int other = expected;
            float otherWeights[4];
            data.FindTetrahedron(point, other, otherWeights);
            // The brute-force cell must have a weight near zero, which puts the point on one of
            // its faces. A point well inside the hull that ended in an outer cell would fail here.
            EXPECT_LT(*std::min_element(otherWeights, otherWeights + 4), 1e-5f) << "point " << inside;
        }
        // Contained within rounding; where the brute force took another cell, the point lies on
        // the boundary the two share and that cell holds it within rounding too.
        for (float w : weights)
            EXPECT_GE(w, -1e-5f) << "point " << inside;
        if (hint != expected)
        {
            int other = expected;
            float otherWeights[4];
            data.FindTetrahedron(point, other, otherWeights);
            for (float w : otherWeights)
                EXPECT_GE(w, -1e-5f) << "point " << inside;
        }
        // The tolerance grows with the value: 1e-4 where the field is 0, 2.7e-3 where it is 26.
        for (int j = 0; j < SphericalHarmonicsL2::kFloatCount; ++j)
            ASSERT_NEAR(sh.sh[j], Field(j, point), 1e-4f * (1.0f + std::fabs(Field(j, point)))) << j;
    }
    EXPECT_EQ(inside, 1000);
}

TEST_F(ProbeCloud, PointsOutsideTheHullLandOnThePushedOutHullTriangle)
{
    const LightProbeData& data = m_Probes->GetData();
    std::mt19937 random(11);
    std::normal_distribution<float> direction(0.0f, 1.0f);
    // Starting from an inner cell makes each walk cross the hull to reach its outer cell.
    int firstInner = 0;
    while (data.m_Tetrahedralization.m_Tetrahedra[size_t(firstInner)].IsOuterCell())
        ++firstInner;
    for (int i = 0; i < 200; ++i)
    {
        // Three normal samples scaled to a common length give directions spread evenly over the
        // sphere.
        Vector3f d(direction(random), direction(random), direction(random));
        // Beyond the boxs corners, so outside the hull.
        d = d * ((9.0f + float(i % 5) * 10.0f) / std::sqrt(Dot(d, d)));
        // Reset for each point, unlike the hint in the test above, so no walk starts from an outer
        // cell.
        int cell = firstInner;
        float weights[4];
        SphericalHarmonicsL2 sh;
        m_Probes->InterpolateProbes(d, cell, weights, sh, 1.0f);
        ASSERT_GE(cell, 0);
        const Tetrahedron& outer = data.m_Tetrahedralization.m_Tetrahedra[size_t(cell)];
        ASSERT_TRUE(outer.IsOuterCell()) << i;
        // An outer cell blends three probes, so the fourth weight has to be exactly zero, not
        // merely small.
        EXPECT_EQ(weights[3], 0.0f);
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(weights[k], -1e-5f) << i;
        // Only the three hull probes: their coefficients weighted.
        float expected = 0.0f;
        for (int k = 0; k < 3; ++k)
            expected += weights[k] * m_Probes->GetBakedCoefficients()[size_t(outer.indices[k])].sh[4];
        EXPECT_NEAR(sh.sh[4], expected, 1e-3f);
        // The point is the weighted hull corners moved along the weighted rays by one t >= 0.
        Vector3f base;
        Vector3f ray;
        for (int k = 0; k < 3; ++k)
        {
            base += data.m_Positions[size_t(outer.indices[k])] * weights[k];
            // Hull rays are indexed by probe, like the positions, so one index serves both.
            ray += data.m_Tetrahedralization.m_HullRays[size_t(outer.indices[k])] * weights[k];
        }
        const Vector3f offset = d - base;
        // Projecting the offset on the ray gives the best t; whatever remains is the sideways
        // error, which must stay tiny relative to the distance of the point.
        const float t = Dot(offset, ray) / Dot(ray, ray);
        EXPECT_GE(t, 0.0f);
        const Vector3f residual = offset - ray * t;
        EXPECT_LT(std::sqrt(Dot(residual, residual)), 1e-3f * std::sqrt(Dot(d, d))) << i;
    }
}

TEST(LightProbeContent, RegularGridsAreTetrahedralizedWithTheirProbesBarelyMoved)
{
    // Every box of a grid has its eight corners on one sphere.
    struct Grid
    {
        int counts[3];
        Vector3f spacing;
    };
    // Both grids span 3 units on each axis, the second with unequal steps: 6 * 0.5, 2 * 1.5 and 4
    // * 0.75.
    const Grid grids[] = {{{4, 4, 4}, {1, 1, 1}}, {{7, 3, 5}, {0.5f, 1.5f, 0.75f}}};
    for (const Grid& grid : grids)
    {
        SCOPED_TRACE(testing::Message() << grid.counts[0] << " x " << grid.counts[1] << " x " << grid.counts[2]);
        LightProbes* probes =
            static_cast<LightProbes*>(ProduceObject(LightProbes::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        LightProbeData& data = probes->GetData();
        Vector3f high;
        for (int x = 0; x < grid.counts[0]; ++x)
        {
            for (int y = 0; y < grid.counts[1]; ++y)
            {
                for (int z = 0; z < grid.counts[2]; ++z)
                {
                    const Vector3f p = Scale(Vector3f{float(x), float(y), float(z)}, grid.spacing);
                    high = Vector3f{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                    data.m_Positions.push_back(p);
                    SphericalHarmonicsL2 sh;
                    for (int j = 0; j < SphericalHarmonicsL2::kFloatCount; ++j)
                        sh.sh[j] = Field(j, p);
                    probes->GetBakedCoefficients().push_back(sh);
                }
            }
        }
        const float size = std::max({high.x, high.y, high.z});
        // TetrahedralizeProbes may shift the positions in place, so the originals are copied first
        // to measure the shift.
        const dynamic_array<Vector3f> given = data.m_Positions;
        std::string error;
        ASSERT_TRUE(TetrahedralizeProbes(data.m_Positions, data.m_Positions.size(), data.m_Tetrahedralization, error))
            << error;
        for (size_t i = 0; i < given.size(); ++i)
        {
            const Vector3f moved = data.m_Positions[i] - given[i];
            // Allows 1e-3 of the grid size per axis, hence sqrt(3) for the diagonal: about 0.0052
            // for a size of 3.
            EXPECT_LE(std::sqrt(Dot(moved, moved)), 1e-3f * size * std::sqrt(3.0f)) << i;
        }
        EXPECT_EQ(data.FindBrokenInvariant(), nullptr);

        // Inside: the field blends back within what moving the probes changed of it.
        std::mt19937 random(3);
        // Staying 2% away from the sides, 0.06 units here, is more than a probe may move, so the
        // points remain inside the shifted hull.
        std::uniform_real_distribution<float> unit(0.02f, 0.98f);
        int cell = -1;
        for (int i = 0; i < 500; ++i)
        {
            const Vector3f point{unit(random) * high.x, unit(random) * high.y, unit(random) * high.z};
            float weights[4];
            SphericalHarmonicsL2 sh;
            probes->InterpolateProbes(point, cell, weights, sh, 1.0f);
            ASSERT_GE(cell, 0);
            ASSERT_FALSE(data.m_Tetrahedralization.m_Tetrahedra[size_t(cell)].IsOuterCell()) << i;
            for (float w : weights)
                EXPECT_GE(w, -1e-4f) << i;
            // Looser than for the random cloud because coefficients were computed at the unshifted
            // positions. The steepest one, j = 26, has a slope of about 1.7, so a shift of 0.0052
            // changes it by up to 0.009.
            for (int j = 0; j < SphericalHarmonicsL2::kFloatCount; ++j)
                ASSERT_NEAR(sh.sh[j], Field(j, point), 1e-2f * (1.0f + std::fabs(Field(j, point)))) << i << " " << j;
        }
        // Outside the flat sides, near their rims too: an outer cell whose three hull probes hold
        // the point between them.
        for (int i = 0; i < 300; ++i)
        {
            Vector3f point{unit(random) * high.x, unit(random) * high.y, unit(random) * high.z};
            const int axis = i % 3;
            // Picks side and distance from i; the other two coordinates stay within the side. With
            // i = 5 the axis is z, on the high side, at 3 + 0.5 + 5 = 8.5. Axis, side and distance
            // repeat after 42 steps, so 300 points cover each combination.
            point[axis] = (i / 3) % 2 == 0 ? -0.5f - float(i % 7) : high[axis] + 0.5f + float(i % 7);
            float weights[4];
            SphericalHarmonicsL2 sh;
            probes->InterpolateProbes(point, cell, weights, sh, 1.0f);
            ASSERT_GE(cell, 0);
            ASSERT_TRUE(data.m_Tetrahedralization.m_Tetrahedra[size_t(cell)].IsOuterCell()) << i;
            EXPECT_EQ(weights[3], 0.0f);
            for (int k = 0; k < 3; ++k)
                EXPECT_GE(weights[k], -1e-4f) << i;
        }
        DestroySingleObject(probes);
    }
}

TEST(LightProbeContent, GroupsBecomeProbeSetsWithUntetrahedralizedOnesMapped)
{
    LightProbes* probes =
        static_cast<LightProbes*>(ProduceObject(LightProbes::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The group kept out of the tetrahedralization is listed first, so the result shows
    // reordering. It has no coefficients, and the second group leaves out the flag, which covers
    // both defaults.
    const ContentJson groups = ContentJson::parse(R"([
        {"hash": "0200000000000000000000000000000a", "tetrahedralized": false,
         "positions": [[9, 9, 9], [8, 8, 8]]},
        {"hash": "01000000000000000000000000000000",
         "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 1, 1]],
         "coefficients": [[0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,1],
                          [0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,2],
                          [0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,3],
                          [0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,4],
                          [0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,7]]}
    ])");
    ApplyLightProbeGroups(*probes, groups, "probes");
    const LightProbeData& data = probes->GetData();
    ASSERT_EQ(data.GetProbeCount(), 7u);
    // The tetrahedralized group first; its last coefficient is the field 1 + x + 2y + 3z.
    EXPECT_EQ(data.m_Positions[4], Vector3f(1, 1, 1));
    EXPECT_EQ(data.m_Positions[5], Vector3f(9, 9, 9));
    EXPECT_EQ(probes->GetBakedCoefficients()[4].sh[26], 7.0f);
    // Probe 6 belongs to the group without coefficients, which are filled with zeros.
    EXPECT_EQ(probes->GetBakedCoefficients()[6].sh[26], 0.0f);
    Hash128 tetrahedralized;
    // Each pair of hex digits is one byte, in reading order: the leading 02 is byte 0 and the
    // trailing 0a is byte 15, value 10.
    reinterpret_cast<uint8_t*>(tetrahedralized.u64)[0] = 1;
    Hash128 apart;
    reinterpret_cast<uint8_t*>(apart.u64)[0] = 2;
    reinterpret_cast<uint8_t*>(apart.u64)[15] = 10;
    // The range is first index and count: two probes after the five tetrahedralized ones. A set
    // that is tetrahedralized is not in this map and yields (-1, 0).
    EXPECT_EQ(probes->GetNonTetrahedralizedProbeSetRange(apart), std::make_pair(5, 2));
    EXPECT_EQ(probes->GetNonTetrahedralizedProbeSetRange(tetrahedralized), std::make_pair(-1, 0));
    probes->RebuildProbeSetMap();
    EXPECT_EQ(LightProbes::GetProbeSetOffset(probes->GetProbeSetMap(), tetrahedralized), 0);
    // A double pyramid: two or three tetrahedra (either is Delaunay), six hull faces, and rays for
    // its five probes only.
    const auto& cells = data.m_Tetrahedralization.m_Tetrahedra;
    size_t inner = 0;
    for (const Tetrahedron& cell : cells)
        inner += cell.IsOuterCell() ? 0 : 1;
    EXPECT_TRUE(inner == 2 || inner == 3) << inner;
    // Each hull face carries one outer cell, so six come on top of the inner ones.
    EXPECT_EQ(cells.size(), inner + 6);
    EXPECT_EQ(data.FindBrokenInvariant(), nullptr);
    // The rays run parallel to all seven probes; those outside the tetrahedralization keep a zero
    // ray.
    ASSERT_EQ(data.m_Tetrahedralization.m_HullRays.size(), 7u);
    EXPECT_EQ(data.m_Tetrahedralization.m_HullRays[6], Vector3f());
    int cell = -1;
    float weights[4];
    SphericalHarmonicsL2 sh;
    probes->InterpolateProbes(Vector3f(0.1f, 0.1f, 0.1f), cell, weights, sh, 1.0f);
    // The field gives 1 + 0.1 + 0.2 + 0.3 = 1.6, the same for either split of the pyramid.
    EXPECT_NEAR(sh.sh[26], 1.6f, 1e-5f);
    DestroySingleObject(probes);
}

TEST(LightProbeContent, RefusesGroupsItCannotUse)
{
    struct Case
    {
        const char* groups;
        const char* message;
    };
    // Messages are matched as substrings, so an entry may give just the stable part. The duplicate
    // hash and unknown key cases have fewer than four probes too, so they also pin down that those
    // errors are reported before the probe count.
    const Case cases[] = {
        {R"([{"hash": "01", "positions": []}])", "probes[0].hash: expected 32 hexadecimal digits"},
        {R"([{"hash": "0100000000000000000000000000000G", "positions": []}])", "expected lower-case hexadecimal"},
        {R"([{"hash": "01000000000000000000000000000000", "positions": [[0, 0, 0]], "coefficients": []}])",
         "probes[0].coefficients: expected one array of 27 numbers per position"},
        {R"([{"hash": "01000000000000000000000000000000", "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]]}])",
         "probes: needs at least four probes"},
        {R"([{"hash": "01000000000000000000000000000000",
              "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0], [2, 3, 0]]}])",
         "probes: the probes "}, // in one plane
        {R"([{"hash": "01000000000000000000000000000000", "positions": [[0, 0, 0]]},
             {"hash": "01000000000000000000000000000000", "positions": [[1, 0, 0]]}])",
         "probes[1].hash: used by two groups"},
        {R"([{"hash": "01000000000000000000000000000000", "positions": [[0, 0, 0]], "weight": 1}])",
         "probes[0]: unknown key 'weight'"},
    };
    for (const Case& c : cases)
    {
        // A new object for each case keeps whatever a refused call had already changed away from
        // the next one.
        LightProbes* probes =
            static_cast<LightProbes*>(ProduceObject(LightProbes::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Stays empty when nothing is thrown, and then the search below fails, so accepting a bad
        // group is reported as well.
        std::string message;
        try
        {
            ApplyLightProbeGroups(*probes, ContentJson::parse(c.groups), "probes");
        }
        catch (const ContentError& error)
        {
            message = error.message;
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.groups << "\n" << message;
        DestroySingleObject(probes);
    }
}
} // namespace
