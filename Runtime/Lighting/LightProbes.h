#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstddef>
#include <cstdint>
#include <utility>

// The key order of every sorted hash list of the light probes: bytes 0-7 read as one unsigned
// little-endian 64-bit number, then bytes 8-15 the same way.
bool Hash128KeyLess(const Hash128& a, const Hash128& b);

// A 3x4 matrix of floats. Stored row by row, "e00", "e01", "e02", "e03", "e10" ... "e23" (eRC is
// row R, column C); held column by column (e00, e10, e20, then e01, e11, e21, ...).
struct Matrix3x4f
{
    float m_Data[12] = {};

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    static constexpr size_t kMinimumStoredSize = 48;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                                   "e12", "e13", "e20", "e21", "e22", "e23"};
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row * 4 + column]);
        }
    }
};

// One cell of the probe tetrahedralization. An inner tetrahedron has four probe corners and its
// matrix maps a point's offset from corner 3 to the weights of corners 0, 1 and 2. An outer cell
// extends a hull triangle (corners 0 to 2) to infinity along the corners' hull rays; its negative
// "indices[3]" says how its extrapolation parameter is found (-1: a monic cubic, any other
// negative value: a quadratic) and the rows of its matrix, applied to (x, y, z, 1), give that
// polynomial's coefficients. Neighbour k is the cell across the face opposite corner k; an outer
// cell's neighbour 3 is the tetrahedron behind its hull face.
struct Tetrahedron
{
    int32_t indices[4] = {-1, -1, -1, -1};
    int32_t neighbors[4] = {-1, -1, -1, -1};
    Matrix3x4f matrix;

    bool IsOuterCell() const { return indices[3] < 0; }

    static const char* GetTypeString() { return "Tetrahedron"; }
    static constexpr size_t kMinimumStoredSize = 80;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static constexpr const char* kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]",
                                                          "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndexNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighborNames[i]);
        transfer.Transfer(matrix, "matrix");
    }
};

// The cells, and per probe the direction along which the outer cells extend from it (meaningful
// for probes on the hull).
struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{kMemDynamicArray};
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    static constexpr size_t kMinimumStoredSize = 8;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One probe set: its probes are m_Size consecutive positions from m_Offset on.
struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    static constexpr size_t kMinimumStoredSize = 24;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Hash, "m_Hash");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// A probe-set hash and an index into "m_ProbeSets": the stored "pair" of the map below.
struct ProbeSetHashIndexPair
{
    Hash128 first;
    int32_t second = 0;

    static const char* GetTypeString() { return "pair"; }
    static constexpr size_t kMinimumStoredSize = 20;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The stored "map" of probe-set hashes to indices into "m_ProbeSets": entries sorted by key.
struct ProbeSetHashIndexMap
{
    dynamic_array<ProbeSetHashIndexPair> entries{kMemGI};

    static const char* GetTypeString() { return "map"; }
    static constexpr size_t kMinimumStoredSize = 4;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferArray(entries, kNoTransferFlags);
    }
};

// The weights of a position with respect to the corners of a cell, one per corner.
using LightProbeWeights = float[4];

// The tetrahedralization, the probe sets and the probe positions of a light-probe asset; the probe
// index used everywhere is an index into m_Positions.
struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{kMemGI};
    dynamic_array<Vector3f> m_Positions{kMemGI};
    // For probe sets whose probes take no part in the tetrahedralization.
    ProbeSetHashIndexMap m_NonTetrahedralizedProbeSetIndexMap;

    static const char* GetTypeString() { return "LightProbeData"; }
    static constexpr size_t kMinimumStoredSize = 20;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    size_t GetProbeCount() const { return m_Positions.size(); }

    // The walk from the given cell (outside the cells: cell 0) through neighbours towards the
    // position. cellIndex receives the cell that holds it, or, when the walk oscillates between two
    // cells or has visited as many cells as there are, the last cell evaluated; weights are that
    // cell's. Needs at least one cell and the checks of a read (every index in range). No allocation.
    void FindTetrahedron(const Vector3f& position, int& cellIndex, LightProbeWeights& weights) const;

    // The weights of a position in an outer cell whose hull corners lie at v0, v1 and v2: on the
    // inner side of the hull face (0, 0, 0, -1); else the barycentric weights in the hull triangle
    // pushed out along the hull rays to the position, with w3 = 0.
    void CalculateOuterCellWeights(const Vector3f& position, const Tetrahedron& cell, const Vector3f& v0,
                                   const Vector3f& v1, const Vector3f& v2, LightProbeWeights& weights) const;

    // Empty when every cell's corners are probes, every neighbour a cell, every outer-cell corner
    // has a hull ray and every probe set lies inside the positions; else what is wrong.
    const char* FindBrokenInvariant() const;
};

// The projection of point onto the plane of the triangle (q0, q1, q2), in barycentric coordinates:
// the plane is dropped along the axis where its normal is largest.
void TriangleBarycentricCoordinates(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, const Vector3f& point,
                                    float& w0, float& w1, float& w2);

// The baked light probes of a scene (class 258): positions, their tetrahedralization closed by
// outer cells along hull rays, the probe sets that make up the positions and one set of
// coefficients per probe. The realtime GI runtime may attach its own per-probe coefficients, which
// every lookup adds scaled. Never changed after loading but for the probe-set map and the
// realtime attachment. Main thread.
class LightProbes : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(LightProbes, NamedObject, 258)

public:
    // A probe-set hash and the whole set, sorted by key.
    struct ProbeSetMapEntry
    {
        Hash128 key;
        ProbeSetIndex value;
    };
    using ProbeSetMap = dynamic_array<ProbeSetMapEntry>;
    using CoefficientArray = dynamic_array<SphericalHarmonicsL2>;

    explicit LightProbes(MemoryLabel label);
    ~LightProbes() override;

    void InitializeAfterLoad(int) override {}

    // Clears the coefficients; with cells and positions, walks from cellIndex to the position's
    // cell and adds its corner probes' coefficients (three for an outer cell) times their weights.
    // Without cells or positions cellIndex becomes -1 and the weights zero.
    void InterpolateProbes(const Vector3f& position, int& cellIndex, LightProbeWeights& weights,
                           SphericalHarmonicsL2& coefficients, float realtimeScale) const;

    // The probe-set map from m_ProbeSets, sorted by key.
    void RebuildProbeSetMap();
    const ProbeSetMap& GetProbeSetMap() const { return m_ProbeSetMap; }
    // The offset of the set with the hash in map (this asset's or a copy); -1 when absent.
    static int GetProbeSetOffset(const ProbeSetMap& map, const Hash128& hash);
    // Offset and size of the non-tetrahedralized set with the hash; (-1, 0) when absent or when its
    // stored index names no probe set.
    std::pair<int, int> GetNonTetrahedralizedProbeSetRange(const Hash128& hash) const;

    // The baked set of the probe (zeros beyond the baked array), plus the attached realtime entry
    // times the scale when the realtime array covers the probe. True.
    bool GetProbeCoefficients(unsigned int probeIndex, SphericalHarmonicsL2& coefficients, float realtimeScale) const;
    // Attaches the realtime array when its size is the probe count (otherwise the previous
    // attachment stays); null detaches. The array is read at every use and is not the asset's.
    void SetRealtimeCoefficients(const CoefficientArray* coefficients);
    const CoefficientArray* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    const LightProbeData& GetData() const { return m_Data; }
    LightProbeData& GetData() { return m_Data; }
    const CoefficientArray& GetBakedCoefficients() const { return m_BakedCoefficients; }
    CoefficientArray& GetBakedCoefficients() { return m_BakedCoefficients; }

    // Sorts the non-tetrahedralized map and checks the invariants the walk relies on: an asset
    // that breaks one loses its cells and probe sets, with one error naming it. Run by every read.
    void ValidateAfterRead();

private:
    LightProbeData m_Data;
    CoefficientArray m_BakedCoefficients{kMemDynamicArray};
    ProbeSetMap m_ProbeSetMap{kMemGI};
    const CoefficientArray* m_RealtimeCoefficients = nullptr;
};

// The active lightmap settings' light probes; null without lightmap settings or probes.
LightProbes* GetLightProbes();
