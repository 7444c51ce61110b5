/*
 * Finds the baked light at a position by blending the coefficients of nearby probes. A read ends
 * in ValidateAfterRead, which sorts the stored hash map and drops cells and probe sets when an
 * index is out of range; the cell walk then indexes its arrays without checks. InterpolateProbes
 * runs that walk from the caller's last cell and sums the corner probes by the weights it returns.
 * Probe sets are found separately, by binary search in lists sorted with Hash128KeyLess.
 */
#include "Runtime/Lighting/LightProbes.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/MathTransfers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Eight bytes in stored order as a little-endian number.
uint64_t KeyHalf(const Hash128& hash, size_t first)
{
    uint64_t value = 0;
    // Runs from the highest byte down, so the byte at first ends up least significant: bytes 01 02
    // followed by six zeros give 0x0201, or 513.
    for (size_t i = 8; i > 0; --i)
        value = value << 8 | hash.GetByte(first + i - 1);
    return value;
}

// The first entry whose key is not less than key, accepted when key is not less than its key.
template <class Entry, class KeyOf>
const Entry* FindSorted(const Entry* begin, const Entry* end, const Hash128& key, KeyOf keyOf)
{
    // The range must already be sorted by Hash128KeyLess, or the binary search can miss a key that
    // is present. Among equal keys it finds the first.
    const Entry* found =
        std::lower_bound(begin, end, key, [&](const Entry& entry, const Hash128& k) { return Hash128KeyLess(keyOf(entry), k); });
    if (found == end || Hash128KeyLess(key, keyOf(*found)))
        return nullptr;
    return found;
}

bool IsProbe(int32_t index, size_t probeCount)
{
    return index >= 0 && size_t(index) < probeCount;
}
} // namespace

bool Hash128KeyLess(const Hash128& a, const Hash128& b)
{
    // The first halves decide unless they are equal. This is numeric order of little-endian
    // halves, not byte-by-byte order, so a memcmp sort would not match it.
    const uint64_t a0 = KeyHalf(a, 0);
    const uint64_t b0 = KeyHalf(b, 0);
    if (a0 != b0)
        return a0 < b0;
    return KeyHalf(a, 8) < KeyHalf(b, 8);
}

template <class TransferFunction>
void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
}
MIREL_INSTANTIATE_TRANSFERS(ProbeSetTetrahedralization)

template <class TransferFunction>
void LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
}
MIREL_INSTANTIATE_TRANSFERS(LightProbeData)

const char* LightProbeData::FindBrokenInvariant() const
{
    const dynamic_array<Tetrahedron>& cells = m_Tetrahedralization.m_Tetrahedra;
    const size_t probeCount = m_Positions.size();
    const size_t rayCount = m_Tetrahedralization.m_HullRays.size();
    for (const Tetrahedron& cell : cells)
    {
        // Corners 0 to 2 must be probes in both kinds of cell; only corner 3 may be negative, as
        // the mark of an outer cell.
        for (int k = 0; k < 3; ++k)
        {
            if (!IsProbe(cell.indices[k], probeCount))
                return "a cell corner is not a probe";
        }
        if (cell.indices[3] >= 0 && size_t(cell.indices[3]) >= probeCount)
            return "a cell corner is not a probe";
        // FindTetrahedron may step across any face, so -1 is not accepted as "no neighbour", not
        // even for an outer cell.
        for (int32_t neighbor : cell.neighbors)
        {
            if (neighbor < 0 || size_t(neighbor) >= cells.size())
                return "a cell neighbour is not a cell";
        }
        if (cell.IsOuterCell())
        {
            for (int k = 0; k < 3; ++k)
            {
                // Hull rays are indexed by probe, not by cell. The cast is sound because the
                // corners were found non-negative above.
                if (size_t(cell.indices[k]) >= rayCount)
                    return "an outer cell corner has no hull ray";
            }
        }
    }
    for (const ProbeSetIndex& set : m_ProbeSets)
    {
        // Adding in 64 bits keeps the sum from overflowing: offset 2147483647 with size 1 gives
        // 2147483648 and is refused. An empty set right at the end of the positions passes.
        if (set.m_Offset < 0 || set.m_Size < 0 || uint64_t(set.m_Offset) + uint64_t(set.m_Size) > probeCount)
            return "a probe set lies outside the positions";
    }
    return nullptr;
}

void TriangleBarycentricCoordinates(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, const Vector3f& point,
                                    float& w0, float& w1, float& w2)
{
    // The normal's largest component names the axis to drop. That view shows the triangle at its
    // largest, so the division below does not suffer from a triangle seen edge-on.
    const Vector3f n = Cross(q1 - q0, q2 - q0);
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    // The two axes kept, in order.
    int u = 0;
    int v = 1;
    if (ax >= ay && ax >= az)
    {
        u = 1;
        v = 2;
    }
    else if (ay >= ax && ay >= az)
    {
        u = 0;
        v = 2;
    }
    // Twice the signed area of a triangle in the two kept axes.
    const auto area = [u, v](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        return (b[u] - a[u]) * (c[v] - a[v]) - (b[v] - a[v]) * (c[u] - a[u]);
    };
    const float whole = area(q0, q1, q2);
    // Each weight is the area opposite its corner over the whole, so the winding cancels out. For
    // (0,0), (2,0), (0,2) and the point (0.5,0.5) the areas are 2 and 1 over 4, giving 0.5, 0.25
    // and the remainder 0.25. Taking w2 as the remainder makes the weights sum to one, up to
    // rounding.
    w0 = area(point, q1, q2) / whole;
    w1 = area(point, q2, q0) / whole;
    w2 = 1.0f - w0 - w1;
}

namespace
{
// The real root of t^3 + a t^2 + b t + c = 0, in double precision.
float CubicRoot(float a, float b, float c)
{
    // Substituting t = s - A removes the square term and leaves s^3 + 3ps + 2q = 0; the sign of D
    // then tells how many real roots there are.
    const double A = double(a) / 3.0;
    const double p = double(b) / 3.0 - A * A;
    const double q = A * A * A - A * double(b) / 2.0 + double(c) / 2.0;
    const double D = p * p * p + q * q;
    double t = 0.0;
    if (D >= 0.0)
    {
        // Cardano's formula for a single real root. std::pow returns NaN for a negative base with
        // a fractional exponent, so the sign is taken out first. For t^3 - 8 = 0, q is -4, D is
        // 16, u is 8 and w is 2, so t is 2.
        const double u = std::sqrt(D) - q;
        const double w = u > 0.0 ? std::pow(u, 1.0 / 3.0) : -std::pow(-u, 1.0 / 3.0);
        t = w - p / w - A;
    }
    else
    {
        // Three real roots. D < 0 implies p < 0 and |q| < r, so the square root and the arc cosine
        // are defined. theta / 3 lies between 0 and 60 degrees, which selects the largest root:
        // t^3 - 7t + 6 = 0 has roots -3, 1 and 2 and gives 2.
        const double r = std::sqrt(-p * p * p);
        const double theta = std::acos(-q / r);
        const double m = std::pow(r, 1.0 / 3.0);
        t = (m - p / m) * std::cos(theta / 3.0) - A;
    }
    return float(t);
}

// The root of a t^2 + b t + c = 0 that the outer cells' quadratic form takes, in single precision.
float QuadraticRoot(float a, float b, float c)
{
    // With almost no square term the equation is solved as a linear one, which avoids dividing by
    // a tiny a; with no linear term either, the result is 0.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0.0f;
    // The root with the positive square root, the larger one when a > 0: 1, -3, 2 gives (1 + 3) *
    // 0.5 = 2.
    return (std::sqrt(discriminant) - b) * (0.5f / a);
}

float Row(const Matrix3x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}
} // namespace

void LightProbeData::CalculateOuterCellWeights(const Vector3f& position, const Tetrahedron& cell, const Vector3f& v0,
                                               const Vector3f& v1, const Vector3f& v2,
                                               LightProbeWeights& weights) const
{
    // The sign tells the side of the hull plane and depends on the order of the corners, so
    // swapping two of them would turn the cell inside out.
    const float side = Dot(position - v0, Cross(v2 - v0, v1 - v0));
    if (side < 0.0f)
    {
        weights[0] = 0.0f;
        weights[1] = 0.0f;
        weights[2] = 0.0f;
        // Being the only negative weight, -1 makes FindTetrahedron leave through face 3, into the
        // tetrahedron behind the hull.
        weights[3] = -1.0f;
        return;
    }
    const float a = Row(cell.matrix, 0, position);
    const float b = Row(cell.matrix, 1, position);
    const float c = Row(cell.matrix, 2, position);
    const float t = cell.indices[3] == -1 ? CubicRoot(a, b, c) : QuadraticRoot(a, b, c);
    const dynamic_array<Vector3f>& rays = m_Tetrahedralization.m_HullRays;
    // t is how far the hull triangle slides along its rays until its plane passes through the
    // position; t = 0 is the hull triangle itself. The weights are then ordinary barycentric ones
    // in the moved triangle.
    const Vector3f q0 = v0 + rays[size_t(cell.indices[0])] * t;
    const Vector3f q1 = v1 + rays[size_t(cell.indices[1])] * t;
    const Vector3f q2 = v2 + rays[size_t(cell.indices[2])] * t;
    TriangleBarycentricCoordinates(q0, q1, q2, position, weights[0], weights[1], weights[2]);
    // Zero never counts as outside, so containment in an outer cell rests on the three hull
    // weights alone.
    weights[3] = 0.0f;
}

void LightProbeData::FindTetrahedron(const Vector3f& position, int& cellIndex, LightProbeWeights& weights) const
{
    const dynamic_array<Tetrahedron>& cells = m_Tetrahedralization.m_Tetrahedra;
    const int n = int(cells.size());
    // Passing back the cell of the previous lookup keeps the walk short for something that moves
    // little; an unusable index, such as -1, starts at cell 0.
    int current = cellIndex < 0 || cellIndex >= n ? 0 : cellIndex;
    int previous = -1;
    int beforePrevious = -1;
    for (int steps = 0;; )
    {
        const Tetrahedron& cell = cells[size_t(current)];
        if (cell.IsOuterCell())
        {
            CalculateOuterCellWeights(position, cell, m_Positions[size_t(cell.indices[0])],
                                      m_Positions[size_t(cell.indices[1])], m_Positions[size_t(cell.indices[2])],
                                      weights);
        }
        else
        {
            // The offset is taken from corner 3, so only the matrix's first three columns matter
            // here; the fourth serves outer cells alone.
            const Vector3f d = position - m_Positions[size_t(cell.indices[3])];
            const Matrix3x4f& m = cell.matrix;
            weights[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            weights[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            weights[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        }
        const float w0 = weights[0];
        const float w1 = weights[1];
        const float w2 = weights[2];
        const float w3 = weights[3];
        // Contained, or oscillating between two cells.
        if ((w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f && w3 >= 0.0f) || current == beforePrevious)
            break;
        // The step limit: the walk ends on the last cell it evaluated, so that the weights are its.
        if (steps + 1 >= n)
            break;
        // Leaves across the face opposite the smallest weight, the corner the position lies
        // farthest beyond. Weights (0.5, -0.3, 0.9, -0.1) choose face 1. The comparisons are
        // strict, so a tie goes to the later face.
        int face = 3;
        if (w0 < w1 && w0 < w2 && w0 < w3)
            face = 0;
        else if (w1 < w2 && w1 < w3)
            face = 1;
        else if (w2 < w3)
            face = 2;
        // Two cells of history are enough to notice A, B, A. The test comes after the weights are
        // computed, so the returned weights belong to the returned cell even if some are negative.
        beforePrevious = previous;
        previous = current;
        current = cell.neighbors[face];
        ++steps;
    }
    cellIndex = current;
}

LightProbes::LightProbes(MemoryLabel label) : NamedObject(label) {}

LightProbes::~LightProbes() = default;

template <class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The asset holds no object references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
        // Must follow the transfers above, since the check compares the cells and probe sets with
        // the positions just read.
        if constexpr (TransferFunction::IsReading())
            ValidateAfterRead();
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(LightProbes)

void LightProbes::ValidateAfterRead()
{
    dynamic_array<ProbeSetHashIndexPair>& map = m_Data.m_NonTetrahedralizedProbeSetIndexMap.entries;
    // The lookup needs this order, whatever order was stored. A stable sort keeps equal hashes in
    // stored order, so the first stored one is found.
    std::stable_sort(map.begin(), map.end(), [](const ProbeSetHashIndexPair& a, const ProbeSetHashIndexPair& b) {
        return Hash128KeyLess(a.first, b.first);
    });
    const char* broken = m_Data.FindBrokenInvariant();
    if (broken == nullptr)
        return;
    char message[256];
    std::snprintf(message, sizeof(message), "The light probes '%s' are damaged (%s): they are used without their cells and probe sets.",
                  GetName(), broken);
    LogMessage(message, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
    // InterpolateProbes now takes its empty path and GetNonTetrahedralizedProbeSetRange answers
    // (-1, 0). Positions and baked coefficients stay, so lookups by probe index still work.
    m_Data.m_Tetrahedralization.m_Tetrahedra.clear();
    m_Data.m_ProbeSets.clear();
}

void LightProbes::InterpolateProbes(const Vector3f& position, int& cellIndex, LightProbeWeights& weights,
                                    SphericalHarmonicsL2& coefficients, float realtimeScale) const
{
    coefficients.Clear();
    const dynamic_array<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    // FindTetrahedron reads a cell before any test, so it must not be called without one.
    if (cells.empty() || m_Data.m_Positions.empty())
    {
        cellIndex = -1;
        for (float& w : weights)
            w = 0.0f;
        return;
    }
    m_Data.FindTetrahedron(position, cellIndex, weights);
    if (cellIndex < 0 || size_t(cellIndex) >= cells.size())
        return;
    const Tetrahedron& cell = cells[size_t(cellIndex)];
    // An outer cell's indices[3] is a negative marker and not a probe, so it must be left out of
    // the sum.
    const int corners = cell.IsOuterCell() ? 3 : 4;
    for (int k = 0; k < corners; ++k)
    {
        SphericalHarmonicsL2 probe;
        GetProbeCoefficients(unsigned(cell.indices[k]), probe, realtimeScale);
        coefficients.AddWeighted(probe, weights[k]);
    }
}

void LightProbes::RebuildProbeSetMap()
{
    m_ProbeSetMap.clear();
    // If the reserve fails the map stays empty, and GetProbeSetOffset returns -1 for every hash.
    if (!m_ProbeSetMap.reserve(m_Data.m_ProbeSets.size()))
        return;
    for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
        m_ProbeSetMap.push_back(ProbeSetMapEntry{set.m_Hash, set});
    // Sorts copies and leaves m_ProbeSets in place, because the non-tetrahedralized map refers to
    // its entries by index. Later changes to m_ProbeSets show here only after another rebuild.
    std::sort(m_ProbeSetMap.begin(), m_ProbeSetMap.end(),
              [](const ProbeSetMapEntry& a, const ProbeSetMapEntry& b) { return Hash128KeyLess(a.key, b.key); });
}

int LightProbes::GetProbeSetOffset(const ProbeSetMap& map, const Hash128& hash)
{
    const ProbeSetMapEntry* found =
        FindSorted(map.begin(), map.end(), hash, [](const ProbeSetMapEntry& e) -> const Hash128& { return e.key; });
    return found == nullptr ? -1 : found->value.m_Offset;
}

std::pair<int, int> LightProbes::GetNonTetrahedralizedProbeSetRange(const Hash128& hash) const
{
    const dynamic_array<ProbeSetHashIndexPair>& map = m_Data.m_NonTetrahedralizedProbeSetIndexMap.entries;
    const ProbeSetHashIndexPair* found = FindSorted(map.begin(), map.end(), hash,
                                                    [](const ProbeSetHashIndexPair& e) -> const Hash128& { return e.first; });
    // FindBrokenInvariant does not look at the map's indices, so they are checked at each lookup.
    if (found == nullptr || found->second < 0 || size_t(found->second) >= m_Data.m_ProbeSets.size())
        return {-1, 0};
    const ProbeSetIndex& set = m_Data.m_ProbeSets[size_t(found->second)];
    return {set.m_Offset, set.m_Size};
}

bool LightProbes::GetProbeCoefficients(unsigned int probeIndex, SphericalHarmonicsL2& coefficients,
                                       float realtimeScale) const
{
    // The baked array's size is not checked on reading, hence the test here; a probe it does not
    // cover starts from zero.
    if (probeIndex < m_BakedCoefficients.size())
        coefficients = m_BakedCoefficients[probeIndex];
    else
        coefficients.Clear();
    // The size is tested again on each use because the array belongs to someone else and may have
    // changed since it was attached.
    if (m_RealtimeCoefficients != nullptr && probeIndex < m_RealtimeCoefficients->size())
        coefficients.AddWeighted((*m_RealtimeCoefficients)[probeIndex], realtimeScale);
    return true;
}

void LightProbes::SetRealtimeCoefficients(const CoefficientArray* coefficients)
{
    if (coefficients == nullptr)
    {
        m_RealtimeCoefficients = nullptr;
        return;
    }
    // Only the pointer is kept, so the array must outlive the attachment; pass null before freeing
    // it. An array of another size is ignored without a message.
    if (coefficients->size() == m_Data.GetProbeCount())
        m_RealtimeCoefficients = coefficients;
}

LightProbes* GetLightProbes()
{
    // Looked up on each call and not cached, so the result follows a change of the active
    // settings.
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}
