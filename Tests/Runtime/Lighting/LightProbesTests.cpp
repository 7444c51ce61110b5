/*
 * Drives the light probe asset end to end: it stores it and reads it back, looks probe sets up by
 * hash, walks the cells to a point, and blends baked and realtime coefficients there. Most cases
 * start from four probes whose cell matrix is the identity, so that expected weights can be worked
 * out by hand. Reads run natively and through the stored type tree, and both must give the same
 * asset. Objects kept in the fixture's list are destroyed when a case ends, so a case has to take
 * back whatever it lent to an asset or put in a global slot before it returns.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds a key from bytes 0, 1 and 7 of the first 64-bit half, the ones the ordering checks need.
// The other bytes keep what a default Hash128 holds, and two calls with the same arguments must
// compare equal for the lookups below to work.
Hash128 HashOf(uint8_t first, uint8_t byte1 = 0, uint8_t byte7 = 0)
{
    Hash128 hash;
    auto* bytes = reinterpret_cast<uint8_t*>(hash.u64);
    bytes[0] = first;
    bytes[1] = byte1;
    bytes[7] = byte7;
    return hash;
}

// A unit corner tetrahedron: probes at x, y, z and the origin (corner 3), so that its matrix is the
// identity and a point's weights are (x, y, z, 1 - x - y - z).
Tetrahedron UnitTetrahedron(int n0, int n1, int n2, int n3)
{
    // Relies on a default matrix being zero: only the diagonal is written below, and the fourth
    // column has to stay 0 for the weights to equal the point's coordinates.
    Tetrahedron cell;
    for (int k = 0; k < 4; ++k)
        cell.indices[k] = k;
    // Neighbour k lies across the face opposite corner k, so it is the cell entered when weight k
    // is the negative one.
    const int neighbors[4] = {n0, n1, n2, n3};
    for (int k = 0; k < 4; ++k)
        cell.neighbors[k] = neighbors[k];
    for (int i = 0; i < 3; ++i)
        cell.matrix.Get(i, i) = 1.0f;
    return cell;
}

// Coefficients whose first float names the probe.
SphericalHarmonicsL2 Tagged(float value)
{
    SphericalHarmonicsL2 sh;
    // The first and the last of the 27 floats are both marked, so a copy that is cut short or
    // shifted shows up at one end. Tagged(4) has 4 at index 0 and 8 at index 26.
    sh.sh[0] = value;
    sh.sh[26] = 2.0f * value;
    return sh;
}

class LightProbesTest : public testing::Test
{
protected:
    ~LightProbesTest() override
    {
        // An object that a case creates without Make has to be added to m_Objects by hand, or it
        // outlives the case.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    LightProbes& Make()
    {
        // The caller gets a reference but m_Objects keeps ownership. The vector holds pointers, so
        // the reference stays valid when later calls make it grow.
        auto* probes =
            static_cast<LightProbes*>(ProduceObject(LightProbes::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(probes);
        return *probes;
    }

    // The unit tetrahedron's four probes with tagged coefficients 1 ... 4.
    LightProbes& MakeUnitProbes()
    {
        LightProbes& probes = Make();
        // The positions follow the corner order of UnitTetrahedron, with the origin last. Their
        // number is the probe count that cell corners, probe sets and realtime arrays are checked
        // against.
        LightProbeData& data = probes.GetData();
        data.m_Positions.push_back(Vector3f(1, 0, 0));
        data.m_Positions.push_back(Vector3f(0, 1, 0));
        data.m_Positions.push_back(Vector3f(0, 0, 1));
        data.m_Positions.push_back(Vector3f(0, 0, 0));
        for (int i = 0; i < 4; ++i)
            probes.GetBakedCoefficients().push_back(Tagged(float(i + 1)));
        return probes;
    }

    // What source stores, read back into a fresh asset natively or through its own tree.
    LightProbes& ReadBack(LightProbes& source, bool converting)
    {
        // Each call makes another target, so values from an earlier read cannot hide a field that
        // this one skipped.
        LightProbes& target = Make();
        ObjectTransferTesting::Read(target, source, sizeof(LightProbes), converting);
        return target;
    }

    std::vector<Object*> m_Objects;
};

TEST_F(LightProbesTest, StoredMatrixElementsLandByRowAndColumn)
{
    LightProbes& source = MakeUnitProbes();
    // Corners 0 to 3 exist and neighbour 0 is the cell itself, so the checks made on read keep the
    // cell.
    Tetrahedron cell = UnitTetrahedron(0, 0, 0, 0);
    // With the matrix cleared, a non-zero element after the read can come only from the bytes
    // patched in below.
    for (int i = 0; i < 12; ++i)
        cell.matrix.m_Data[i] = 0.0f;
    source.GetData().m_Tetrahedralization.m_Tetrahedra.push_back(cell);
    dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(source);
    // The stored matrix is the cell's last 48 bytes, before the hull rays, probe sets, positions,
    // map and coefficients: "e00", "e01", ... row by row.
    const size_t matrixAt = bytes.size() - (4 + 4 + 4 + 4 * 12 + 4 + 4 + 4 * 108) - 48;
    // After the matrix come 4 + 4 + 4 + 48 + 4 + 4 + 432 = 500 bytes, so it starts 548 bytes
    // before the end. The elements become 1 to 12 in stored order, which makes "e01" 2, "e10" 5
    // and "e23" 12.
    for (int i = 0; i < 12; ++i)
    {
        const float value = float(i + 1);
        std::memcpy(bytes.data() + matrixAt + 4 * size_t(i), &value, 4);
    }
    LightProbes& target = Make();
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, bytes.size());
    target.TransferRead(read);
    ASSERT_FALSE(read.IsCorrupted());
    ASSERT_EQ(target.GetData().m_Tetrahedralization.m_Tetrahedra.size(), 1u);
    const Matrix3x4f& m = target.GetData().m_Tetrahedralization.m_Tetrahedra[0].matrix;
    // Memory runs down the columns while the stored elements run along the rows. A plain copy of
    // the 48 bytes would leave 2 in slot 1 and 4 in slot 3, where 5 and 2 belong.
    EXPECT_EQ(m.Get(0, 1), 2.0f);
    EXPECT_EQ(m.m_Data[3], 2.0f);  // column 1 starts at the fourth slot
    EXPECT_EQ(m.m_Data[1], 5.0f);  // "e10"
    EXPECT_EQ(m.Get(2, 3), 12.0f); // "e23"
}

TEST_F(LightProbesTest, StoredFormKeepsEveryFieldInEachReadKind)
{
    LightProbes& source = MakeUnitProbes();
    source.SetName("probes");
    LightProbeData& data = source.GetData();
    data.m_Tetrahedralization.m_Tetrahedra.push_back(UnitTetrahedron(0, 0, 0, 0));
    data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(1, 2, 3));
    // Offset 1 and size 3 end exactly at the fourth probe, as far as a set may reach here. The map
    // entry below leads to this set by index 0, hence the range (1, 3) after the read.
    data.m_ProbeSets.push_back(ProbeSetIndex{HashOf(9), 1, 3});
    data.m_NonTetrahedralizedProbeSetIndexMap.entries.push_back(ProbeSetHashIndexPair{HashOf(9), 0});
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting ? "converting" : "native");
        LightProbes& target = ReadBack(source, converting);
        const LightProbeData& read = target.GetData();
        EXPECT_STREQ(target.GetName(), "probes");
        ASSERT_EQ(read.GetProbeCount(), 4u);
        EXPECT_EQ(read.m_Positions[1], Vector3f(0, 1, 0));
        ASSERT_EQ(read.m_Tetrahedralization.m_Tetrahedra.size(), 1u);
        EXPECT_EQ(read.m_Tetrahedralization.m_Tetrahedra[0].matrix.Get(2, 2), 1.0f);
        EXPECT_EQ(read.m_Tetrahedralization.m_HullRays[0], Vector3f(1, 2, 3));
        EXPECT_EQ(target.GetNonTetrahedralizedProbeSetRange(HashOf(9)), std::make_pair(1, 3));
        ASSERT_EQ(target.GetBakedCoefficients().size(), 4u);
        // Probe 3 carries Tagged(4), so its last float is 2 * 4 = 8.
        EXPECT_EQ(target.GetBakedCoefficients()[3].sh[26], 8.0f);
    }
    // FindNode gives a negative number for a name the tree does not have. The index in "sh[ 0]" is
    // padded with a space to two characters, and that spelling is part of the stored form.
    const TypeTree tree = ObjectTransferTesting::BuildTree(source, sizeof(LightProbes));
    for (const char* name : {"m_Data", "m_Tetrahedralization", "m_HullRays", "m_ProbeSets", "m_Positions",
                             "m_NonTetrahedralizedProbeSetIndexMap", "m_BakedCoefficients", "indices[3]",
                             "neighbors[0]", "e23", "m_Hash", "bytes[15]", "m_Offset", "first", "second", "sh[ 0]",
                             "sh[26]"})
        EXPECT_GE(ObjectTransferTesting::FindNode(tree, name), 0) << name;
}

TEST_F(LightProbesTest, EmptyAssetStoresCountsOfZeroAndBlendsNothing)
{
    LightProbes& source = Make();
    const dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(source);
    // The name, then the cells, hull rays, probe sets, positions, map and coefficients: all empty.
    EXPECT_EQ(bytes.size(), 4u + 6u * 4u);
    LightProbes& target = ReadBack(source, false);
    EXPECT_EQ(target.GetData().GetProbeCount(), 0u);
    // The outputs start with values that an empty result does not have, so the checks show that a
    // blend without cells overwrites them instead of leaving the caller's old data.
    int cell = 5;
    float weights[4] = {1, 1, 1, 1};
    SphericalHarmonicsL2 sh = Tagged(3);
    target.InterpolateProbes(Vector3f(1, 2, 3), cell, weights, sh, 1.0f);
    EXPECT_EQ(cell, -1);
    for (float w : weights)
        EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(sh.sh[0], 0.0f);
}

TEST_F(LightProbesTest, ProbeSetMapFindsEverySetByItsOwnHash)
{
    // Byte 7 is the most significant byte of the first half: it decides before byte 1.
    const Hash128 low = HashOf(0, 0xFF, 0x01);
    // Compared byte by byte from the front, low would come after high, since 0xFF beats 0x00 in
    // byte 1.
    const Hash128 high = HashOf(0, 0x00, 0x02);
    EXPECT_TRUE(Hash128KeyLess(low, high));
    EXPECT_FALSE(Hash128KeyLess(high, low));

    LightProbes& probes = Make();
    probes.GetData().m_ProbeSets.push_back(ProbeSetIndex{high, 10, 1});
    probes.GetData().m_ProbeSets.push_back(ProbeSetIndex{HashOf(7), 20, 2});
    probes.GetData().m_ProbeSets.push_back(ProbeSetIndex{low, 30, 3});
    // Adding sets to the data does not touch the map, so the key is unknown (-1) until the
    // rebuild.
    EXPECT_EQ(LightProbes::GetProbeSetOffset(probes.GetProbeSetMap(), high), -1);
    probes.RebuildProbeSetMap();
    const LightProbes::ProbeSetMap& map = probes.GetProbeSetMap();
    ASSERT_EQ(map.size(), 3u);
    // The sets were added as high, HashOf(7), low and come out in key order: read as 64-bit
    // numbers, HashOf(7) is just 7, low has 1 in its top byte and high has 2.
    EXPECT_EQ(map[0].key, HashOf(7));
    EXPECT_EQ(map[1].key, low);
    EXPECT_EQ(map[2].key, high);
    for (const ProbeSetIndex& set : probes.GetData().m_ProbeSets)
        EXPECT_EQ(LightProbes::GetProbeSetOffset(map, set.m_Hash), set.m_Offset);
    // HashOf(8) falls between two stored keys, so a search that stops at the nearest key without
    // comparing it would return a wrong offset.
    EXPECT_EQ(LightProbes::GetProbeSetOffset(map, HashOf(8)), -1);
    // A copy answers as the asset's own map does.
    const LightProbes::ProbeSetMap copy = map;
    EXPECT_EQ(LightProbes::GetProbeSetOffset(copy, HashOf(7)), 20);
}

// A lookup goes from the hash to a map entry, from there to a probe set index, and ends with that
// set's offset and size. The set's own hash plays no part: HashOf(5) leads to index 1, the set
// stored under HashOf(2), and gives (2, 2).
TEST_F(LightProbesTest, NonTetrahedralizedMapIsSortedAfterReadAndChecksItsIndex)
{
    LightProbes& source = MakeUnitProbes();
    LightProbeData& data = source.GetData();
    data.m_ProbeSets.push_back(ProbeSetIndex{HashOf(1), 0, 2});
    data.m_ProbeSets.push_back(ProbeSetIndex{HashOf(2), 2, 2});
    // Stored out of order, and one entry naming no probe set.
    auto& entries = data.m_NonTetrahedralizedProbeSetIndexMap.entries;
    entries.push_back(ProbeSetHashIndexPair{HashOf(5), 1});
    entries.push_back(ProbeSetHashIndexPair{HashOf(3), 0});
    // Two probe sets make 0 and 1 the valid indices. 2 and -1 fall outside, and their hashes
    // answer (-1, 0), the same as a hash without an entry.
    entries.push_back(ProbeSetHashIndexPair{HashOf(4), 2});
    entries.push_back(ProbeSetHashIndexPair{HashOf(1), -1});
    for (bool converting : {false, true})
    {
        LightProbes& target = ReadBack(source, converting);
        // Unlike a broken cell or probe set, an entry with a bad index does not cost the asset its
        // data: the good entries still answer.
        EXPECT_EQ(target.GetNonTetrahedralizedProbeSetRange(HashOf(3)), std::make_pair(0, 2));
        EXPECT_EQ(target.GetNonTetrahedralizedProbeSetRange(HashOf(5)), std::make_pair(2, 2));
        EXPECT_EQ(target.GetNonTetrahedralizedProbeSetRange(HashOf(4)), std::make_pair(-1, 0));
        EXPECT_EQ(target.GetNonTetrahedralizedProbeSetRange(HashOf(1)), std::make_pair(-1, 0));
        EXPECT_EQ(target.GetNonTetrahedralizedProbeSetRange(HashOf(6)), std::make_pair(-1, 0));
    }
}

TEST_F(LightProbesTest, AssetBreakingAnInvariantLosesItsCellsWithOneError)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*damage)(LightProbeData&);
    };
    // Each damage breaks one rule of the asset built in the loop, which has four probes, two
    // cells, three hull rays and one set of probes 1 to 3. Size 4 from offset 1 would end at 5,
    // past the four positions, and neighbour 2 is one past the cells.
    const Case cases[] = {
        {"corner past the probes", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[0].indices[3] = 4; }},
        {"negative hull corner", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[1].indices[0] = -1; }},
        {"neighbour past the cells", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[0].neighbors[2] = 2; }},
        {"negative neighbour", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[1].neighbors[0] = -1; }},
        {"outer corner without ray", [](LightProbeData& d) { d.m_Tetrahedralization.m_HullRays.resize(2); }},
        {"probe set past the positions", [](LightProbeData& d) { d.m_ProbeSets[0].m_Size = 4; }},
        {"negative probe set offset", [](LightProbeData& d) { d.m_ProbeSets[0].m_Offset = -1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightProbes& source = MakeUnitProbes();
        source.SetName("cellar probes");
        LightProbeData& data = source.GetData();
        data.m_Tetrahedralization.m_Tetrahedra.push_back(UnitTetrahedron(1, 1, 1, 1));
        Tetrahedron outer = UnitTetrahedron(1, 1, 1, 0);
        // A negative fourth corner marks a cell outside the hull. Its first three corners form the
        // hull face and each needs a ray, so with corners 0 to 2 three rays are just enough.
        outer.indices[3] = -1;
        data.m_Tetrahedralization.m_Tetrahedra.push_back(outer);
        data.m_Tetrahedralization.m_HullRays.resize(3);
        data.m_ProbeSets.push_back(ProbeSetIndex{HashOf(1), 1, 3});
        {
            // The undamaged asset must first read back whole and in silence, so that what follows
            // is due to the damage alone.
            LogCapture log;
            EXPECT_EQ(ReadBack(source, false).GetData().m_Tetrahedralization.m_Tetrahedra.size(), 2u);
            EXPECT_EQ(log.Text(), "");
        }
        c.damage(data);
        for (bool converting : {false, true})
        {
            LogCapture log;
            LightProbes& target = ReadBack(source, converting);
            EXPECT_TRUE(target.GetData().m_Tetrahedralization.m_Tetrahedra.empty());
            // Cells and probe sets go together, whichever of the two broke the rule.
            EXPECT_TRUE(target.GetData().m_ProbeSets.empty());
            const std::vector<LogCapture::Print> prints = log.Prints();
            ASSERT_EQ(prints.size(), 1u);
            EXPECT_NE(prints[0].text.find("cellar probes"), std::string::npos) << prints[0].text;
            int cell = 0;
            float weights[4];
            SphericalHarmonicsL2 sh;
            // This point lies inside cell 0 of the undamaged asset, so -1 shows that there is no
            // cell left to find it.
            target.InterpolateProbes(Vector3f(0.1f, 0.1f, 0.1f), cell, weights, sh, 0.0f);
            EXPECT_EQ(cell, -1);
        }
    }
}

// The walk leaves a cell while its smallest weight is negative, so a weight of 0 still counts as
// inside. In cell 0 neighbour k is cell k + 1, and the end cell therefore tells which corner was
// chosen: (0.5, -0.2, 0.5) has the weights (0.5, -0.2, 0.5, 0.2) and ends in cell 2.
TEST_F(LightProbesTest, WalkStepsAcrossTheFaceOfTheSmallestWeightTiesGoingHigh)
{
    // Cell 0 is the unit tetrahedron; every neighbour is a cell whose zero matrix holds any point
    // (weights 0, 0, 0, 1), so the first step decides where the walk ends.
    LightProbes& probes = MakeUnitProbes();
    auto& cells = probes.GetData().m_Tetrahedralization.m_Tetrahedra;
    cells.push_back(UnitTetrahedron(1, 2, 3, 4));
    for (int i = 1; i <= 4; ++i)
    {
        Tetrahedron anywhere = UnitTetrahedron(0, 0, 0, 0);
        anywhere.matrix = Matrix3x4f();
        cells.push_back(anywhere);
    }
    struct Case
    {
        Vector3f point; // its weights in cell 0 are (x, y, z, 1 - x - y - z)
        int start;
        int expected;
    };
    const Case cases[] = {
        {{0.625f, 0.625f, -0.125f}, 0, 4}, // w2 = w3 = -0.125: the higher corner, neighbour 3
        {{0.6f, 0.6f, -0.1f}, 0, 4},       // (0.6, 0.6, -0.1, -0.1) as floats compute it
        {{-0.2f, 0.5f, 0.5f}, 0, 1},  // neighbour 0
        {{0.5f, -0.2f, 0.5f}, 0, 2},  // neighbour 1
        {{0.5f, 0.5f, -0.2f}, 0, 3},  // neighbour 2
        {{0.0f, 0.5f, 0.5f}, 0, 0},   // on a face: the first cell that reports it keeps it
        {{0.2f, 0.2f, 0.2f}, -1, 0},  // a cached index outside the cells restarts at cell 0
        {{0.2f, 0.2f, 0.2f}, 5, 0},
        {{-0.2f, 0.5f, 0.5f}, 3, 3},  // the walk starts where the caller ended last time
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y << ", " << c.point.z << " from " << c.start);
        // The index is both the start of the walk and its result, which is how a caller carries it
        // from one lookup to the next.
        int cell = c.start;
        float weights[4];
        probes.GetData().FindTetrahedron(c.point, cell, weights);
        EXPECT_EQ(cell, c.expected);
        // Only cell 0 has the identity matrix; in the others the last weight is 1 whatever the
        // point.
        if (c.expected == 0)
        {
            EXPECT_FLOAT_EQ(weights[3], 1.0f - c.point.x - c.point.y - c.point.z);
        }
    }
}

// The weights are (0.6, 0.6, 0.6, -0.8) in all three cells, so each step goes through neighbour 3:
// from 0 to 1, to 2 and back to 0. The number of cells bounds the walk, and the caller gets the
// last cell evaluated together with the weights that belong to it.
TEST_F(LightProbesTest, WalkThatNeverArrivesEndsOnAnEvaluatedCell)
{
    // Three cells that send the point round in a circle, never holding it and never stepping back.
    LightProbes& probes = MakeUnitProbes();
    auto& cells = probes.GetData().m_Tetrahedralization.m_Tetrahedra;
    for (int i = 0; i < 3; ++i)
        cells.push_back(UnitTetrahedron(0, 0, 0, (i + 1) % 3));
    int cell = 0;
    float weights[4];
    const Vector3f point(0.6f, 0.6f, 0.6f);
    probes.GetData().FindTetrahedron(point, cell, weights);
    ASSERT_GE(cell, 0);
    ASSERT_LT(cell, 3);
    EXPECT_EQ(cell, 2); // three evaluations, no more than there are cells
    EXPECT_FLOAT_EQ(weights[3], 1.0f - 1.8f);
}

TEST_F(LightProbesTest, OuterCellQuadraticWithoutTermsUsesTheHullTriangle)
{
    // Hull face (0, 0, 0), (1, 0, 0), (0, 1, 0) whose outer side is z < 0; a = b = 0.
    LightProbes& probes = Make();
    LightProbeData& data = probes.GetData();
    data.m_Positions.push_back(Vector3f(0, 0, 0));
    data.m_Positions.push_back(Vector3f(1, 0, 0));
    data.m_Positions.push_back(Vector3f(0, 1, 0));
    // The rays slant in x and y, so sliding the point along them to the face would change its
    // coordinates. The expected weights ignore the slant: x = 0.2 and y = 0.3 become the weights
    // of corners 1 and 2, and corner 0 gets the remaining 0.5.
    data.m_Tetrahedralization.m_HullRays.resize(3, Vector3f(0.3f, -0.2f, -1.0f));
    Tetrahedron outer;
    outer.indices[0] = 0;
    outer.indices[1] = 1;
    outer.indices[2] = 2;
    outer.indices[3] = -2;
    // The other elements stay 0, which leaves a constant but neither a quadratic nor a linear
    // term. Dividing by one of those would give infinity or NaN.
    outer.matrix.Get(2, 3) = 7.0f;
    float weights[4];
    data.CalculateOuterCellWeights(Vector3f(0.2f, 0.3f, -5.0f), outer, data.m_Positions[0], data.m_Positions[1],
                                   data.m_Positions[2], weights);
    EXPECT_FLOAT_EQ(weights[0], 0.5f);
    EXPECT_FLOAT_EQ(weights[1], 0.2f);
    EXPECT_FLOAT_EQ(weights[2], 0.3f);
    EXPECT_EQ(weights[3], 0.0f);
    // On the inner side: back across neighbour 3.
    data.CalculateOuterCellWeights(Vector3f(0.2f, 0.3f, 1.0f), outer, data.m_Positions[0], data.m_Positions[1],
                                   data.m_Positions[2], weights);
    // With -1 here and zeros elsewhere, corner 3 has the smallest weight, which sends the walk
    // through neighbour 3 to the inside.
    EXPECT_EQ(weights[3], -1.0f);
    EXPECT_EQ(weights[0] + weights[1] + weights[2], 0.0f);
}

// Dropping the axis where the normal is largest keeps the projected triangle from collapsing to a
// line. In the first row y = 0.25 and z = 0.5 give w1 = 0.25, w2 = 0.5 and w0 = 0.25. The dropped
// coordinate lies far off the plane (5, -3, 9), so using it by mistake would spoil the weights.
TEST_F(LightProbesTest, TriangleCoordinatesDropTheNormalsLargestAxis)
{
    struct Case
    {
        Vector3f q0, q1, q2, point;
        float w0, w1;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0.25f, 0.5f}, 0.25f, 0.25f}, // normal along x
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0.5f, -3, 0.25f}, 0.25f, 0.5f}, // normal along y
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 9}, 0.0f, 0.5f},    // normal along z
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0.25f, 0.25f}, 0.5f, 0.25f}, // tie: x is dropped
    };
    for (const Case& c : cases)
    {
        float w0 = 0, w1 = 0, w2 = 0;
        TriangleBarycentricCoordinates(c.q0, c.q1, c.q2, c.point, w0, w1, w2);
        EXPECT_NEAR(w0, c.w0, 1e-6f);
        EXPECT_NEAR(w1, c.w1, 1e-6f);
        EXPECT_NEAR(w2, 1.0f - c.w0 - c.w1, 1e-6f);
    }
}

TEST_F(LightProbesTest, RealtimeCoefficientsAddScaledAndAttachOnlyAtTheProbeCount)
{
    LightProbes& probes = MakeUnitProbes();
    probes.GetData().m_Tetrahedralization.m_Tetrahedra.push_back(UnitTetrahedron(0, 0, 0, 0));
    LightProbes::CoefficientArray realtime;
    for (int i = 0; i < 4; ++i)
        realtime.push_back(Tagged(10.0f * float(i + 1)));
    // One entry against four probes: this array must be turned away, and a refusal leaves whatever
    // was attached before in place.
    LightProbes::CoefficientArray wrongSize;
    wrongSize.push_back(Tagged(99));

    const Vector3f point(0.1f, 0.2f, 0.3f);
    const auto blend = [&](float scale) {
        int cell = 0;
        float weights[4];
        SphericalHarmonicsL2 sh;
        probes.InterpolateProbes(point, cell, weights, sh, scale);
        EXPECT_EQ(cell, 0);
        return sh;
    };
    const SphericalHarmonicsL2 baked = blend(1.0f);
    // The weights at this point are (0.1, 0.2, 0.3, 0.4), so the first float is 0.1 + 0.4 + 0.9 +
    // 1.6 = 3.
    EXPECT_FLOAT_EQ(baked.sh[0], 0.1f * 1 + 0.2f * 2 + 0.3f * 3 + 0.4f * 4);

    probes.SetRealtimeCoefficients(&wrongSize);
    EXPECT_EQ(probes.GetRealtimeCoefficients(), nullptr);
    probes.SetRealtimeCoefficients(&realtime);
    probes.SetRealtimeCoefficients(&wrongSize);
    EXPECT_EQ(probes.GetRealtimeCoefficients(), &realtime);
    const SphericalHarmonicsL2 unscaled = blend(0.0f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(unscaled.sh[i], baked.sh[i]);
    // The realtime tags are ten times the baked ones: 3 + 0.5 * 30 = 18 in the first float, and
    // twice that, 36, in the last.
    EXPECT_FLOAT_EQ(blend(0.5f).sh[26], 2.0f * (baked.sh[0] + 0.5f * 10.0f * baked.sh[0]));

    // Probes past the baked array take the realtime share alone; the array is read at every use.
    probes.GetBakedCoefficients().resize(2);
    SphericalHarmonicsL2 sh;
    EXPECT_TRUE(probes.GetProbeCoefficients(3, sh, 0.5f));
    EXPECT_FLOAT_EQ(sh.sh[0], 20.0f);
    // The asset keeps a pointer to the caller's array, so the new value counts without attaching
    // again: 0.5 * 2 = 1.
    realtime[3] = Tagged(2);
    probes.GetProbeCoefficients(3, sh, 0.5f);
    EXPECT_FLOAT_EQ(sh.sh[0], 1.0f);
    // Probe 4 is past both arrays, and the output is cleared instead of keeping the 1 from the
    // previous call.
    probes.GetProbeCoefficients(4, sh, 0.5f);
    EXPECT_EQ(sh.sh[0], 0.0f);

    // Detached here because realtime is a local array, while the asset lives on until the
    // fixture's destructor.
    probes.SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(probes.GetRealtimeCoefficients(), nullptr);
}
// GetLightProbes goes from the global manager slot to the settings and from there through the
// reference to the asset. It gives null when there are no settings or when they name no probes.
TEST_F(LightProbesTest, CurrentProbesAreTheActiveLightmapSettingsOnes)
{
    EXPECT_EQ(GetLightProbes(), nullptr);
    auto* settings = static_cast<LightmapSettings*>(
        ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(settings);
    SetGlobalManager(kManagerLightmapSettings, settings);
    EXPECT_EQ(GetLightProbes(), nullptr);
    LightProbes& probes = Make();
    settings->SetLightProbes(PPtr<LightProbes>(probes.GetInstanceID()));
    EXPECT_EQ(GetLightProbes(), &probes);
    // The slot is emptied before the fixture destroys the settings, or later cases would find a
    // dangling pointer in it.
    SetGlobalManager(kManagerLightmapSettings, nullptr);
    EXPECT_EQ(GetLightProbes(), nullptr);
}
} // namespace
