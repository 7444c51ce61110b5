#include "Tools/ContentBuilder/LightProbeContent.h"

#include "Runtime/Lighting/LightProbes.h"
#include "Tools/ContentBuilder/ContentError.h"

#include <nlohmann/json.hpp>

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace
{
struct Vec
{
    double x = 0, y = 0, z = 0;
};
Vec operator-(const Vec& a, const Vec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(const Vec& a, const Vec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(const Vec& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec ToVec(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}
Vector3f ToVector3f(const Vec& v)
{
    return Vector3f(float(v.x), float(v.y), float(v.z));
}

// The kinds of outer cell the runtime tells apart by their fourth index.
constexpr int32_t kCubicOuterCell = -1;
constexpr int32_t kQuadraticOuterCell = -2;

// Inner cell: the inverse of the matrix whose columns are the corners' offsets from corner 3.
bool SetInnerMatrix(Tetrahedron& cell, const std::array<Vec, 4>& v, double scale)
{
    const Vec a = v[0] - v[3];
    const Vec b = v[1] - v[3];
    const Vec c = v[2] - v[3];
    const double det = Dot(a, Cross(b, c));
    // Flat against its size: the walk could not weigh a point in it.
    if (!(std::fabs(det) > 1e-9 * scale * scale * scale))
        return false;
    // Rows of the inverse: the cross products of the other two columns over the determinant.
    const Vec rows[3] = {Cross(b, c), Cross(c, a), Cross(a, b)};
    for (int r = 0; r < 3; ++r)
    {
        cell.matrix.Get(r, 0) = float(rows[r].x / det);
        cell.matrix.Get(r, 1) = float(rows[r].y / det);
        cell.matrix.Get(r, 2) = float(rows[r].z / det);
        cell.matrix.Get(r, 3) = 0.0f;
    }
    return true;
}

void SetRow(Matrix3x4f& m, int row, const Vec& linear, double constant, double divisor)
{
    m.Get(row, 0) = float(linear.x / divisor);
    m.Get(row, 1) = float(linear.y / divisor);
    m.Get(row, 2) = float(linear.z / divisor);
    m.Get(row, 3) = float(constant / divisor);
}

// Outer cell: the triangle Qk = Vk + t Rk holds P when det(Q1 - Q0, Q2 - Q0, P - Q0) = 0, a cubic
// in t whose coefficients are affine in P: with N(t) = (Q1 - Q0) x (Q2 - Q0) = N0 + t N1 + t^2 N2,
//   k0 = N0.(P - V0), k1 = N1.(P - V0) - N0.R0, k2 = N2.(P - V0) - N1.R0, k3 = -N2.R0.
// The rows are the monic cubic's a = k2/k3, b = k1/k3, c = k0/k3, or with cubic set false the
// quadratic k2 t^2 + k1 t + k0 scaled so that its root at the hull face is the one taken.
void SetOuterMatrix(Tetrahedron& cell, const std::array<Vec, 3>& v, const std::array<Vec, 3>& r, bool cubic)
{
    const Vec e1 = v[1] - v[0];
    const Vec e2 = v[2] - v[0];
    const Vec d1 = r[1] - r[0];
    const Vec d2 = r[2] - r[0];
    const Vec n0 = Cross(e1, e2);
    const Vec n1 = Cross(e1, d2) + Cross(d1, e2);
    const Vec n2 = Cross(d1, d2);
    const double k3 = -Dot(n2, r[0]);
    const double divisor = cubic ? k3 : -Dot(n0, r[0]);
    SetRow(cell.matrix, 0, n2, -Dot(n2, v[0]) - Dot(n1, r[0]), divisor);
    SetRow(cell.matrix, 1, n1, -Dot(n1, v[0]) - Dot(n0, r[0]), divisor);
    SetRow(cell.matrix, 2, n0, -Dot(n0, v[0]), divisor);
    cell.indices[3] = cubic ? kCubicOuterCell : kQuadraticOuterCell;
}

// How far the runtime's weights of points on the hull triangle pushed out along the rays are from
// the weights they were made with, over the triangle and from near the face to far out.
double OuterCellError(const LightProbeData& data, const Tetrahedron& cell, double scale)
{
    static constexpr double kSamples[][3] = {{1.0 / 3, 1.0 / 3, 1.0 / 3}, {0.8, 0.1, 0.1}, {0.1, 0.8, 0.1},
                                             {0.1, 0.1, 0.8},             {0.98, 0.01, 0.01}, {0.01, 0.49, 0.5}};
    const dynamic_array<Vector3f>& rays = data.m_Tetrahedralization.m_HullRays;
    double worst = 0.0;
    for (double t : {0.01, 0.1, 0.3, 1.0, 3.0, 10.0, 30.0})
    {
        for (const auto& sample : kSamples)
        {
            Vec point;
            for (int k = 0; k < 3; ++k)
                point = point + (ToVec(data.m_Positions[size_t(cell.indices[k])]) +
                                 ToVec(rays[size_t(cell.indices[k])]) * (t * scale)) * sample[k];
            float weights[4];
            data.CalculateOuterCellWeights(ToVector3f(point), cell, data.m_Positions[size_t(cell.indices[0])],
                                           data.m_Positions[size_t(cell.indices[1])],
                                           data.m_Positions[size_t(cell.indices[2])], weights);
            for (int k = 0; k < 3; ++k)
            {
                const double error = std::fabs(double(weights[k]) - sample[k]);
                worst = std::isfinite(error) ? std::max(worst, error) : 1e30;
            }
        }
    }
    return worst;
}

struct Qhull
{
    qhT qh;
    Qhull() { qh_zero(&qh, stderr); }
    ~Qhull()
    {
        qh_freeqhull(&qh, !qh_ALL);
        int curlong = 0;
        int totlong = 0;
        qh_memfreeshort(&qh, &curlong, &totlong);
    }
};
} // namespace

namespace
{
// The tetrahedralization of the positions as they are; flat is set when that failed on a cell with
// (nearly) no volume, which regular layouts make (the corners of a box lie on one sphere).
bool TetrahedralizeExactly(const dynamic_array<Vector3f>& positions, size_t count, ProbeSetTetrahedralization& out,
                           std::string& error, bool& flat)
{
    flat = false;
    out.m_Tetrahedra.clear();
    out.m_HullRays.clear();
    if (count < 4 || count > positions.size())
    {
        error = "needs at least four probes to tetrahedralize";
        return false;
    }
    std::vector<coordT> points(count * 3);
    Vec low = ToVec(positions[0]);
    Vec high = low;
    for (size_t i = 0; i < count; ++i)
    {
        const Vec p = ToVec(positions[i]);
        points[3 * i] = p.x;
        points[3 * i + 1] = p.y;
        points[3 * i + 2] = p.z;
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const Vec extent = high - low;
    const double scale = std::max({extent.x, extent.y, extent.z, 1e-30});

    Qhull hull;
    qhT* qh = &hull.qh;
    char options[] = "qhull d Qbb QJ Pp";
    // Errors of the library go to nowhere: the result says what failed.
    FILE* quiet = std::fopen("/dev/null", "w");
    const int status = qh_new_qhull(qh, 3, int(count), points.data(), False, options, nullptr, quiet);
    if (quiet != nullptr)
    {
        qh->ferr = stderr;
        std::fclose(quiet);
    }
    if (status != 0)
    {
        error = "the probes cannot be tetrahedralized (all in one plane, or too few apart)";
        return false;
    }

    // The lower Delaunay facets are the tetrahedra, numbered in list order.
    std::map<unsigned, int> cellOfFacet;
    std::vector<facetT*> facets;
    facetT* facet = nullptr;
    FORALLfacets
    {
        if (facet->upperdelaunay)
            continue;
        cellOfFacet[facet->id] = int(facets.size());
        facets.push_back(facet);
    }
    const int innerCount = int(facets.size());
    if (innerCount == 0)
    {
        error = "the probes cannot be tetrahedralized";
        return false;
    }
    dynamic_array<Tetrahedron>& cells = out.m_Tetrahedra;
    cells.resize(size_t(innerCount));
    for (int c = 0; c < innerCount; ++c)
    {
        Tetrahedron& cell = cells[size_t(c)];
        int k = 0;
        vertexT* vertex = nullptr;
        vertexT** vertexp = nullptr;
        FOREACHvertex_(facets[size_t(c)]->vertices)
        {
            if (k < 4)
                cell.indices[k] = qh_pointid(qh, vertex->point);
            ++k;
        }
        if (k != 4)
        {
            error = "the tetrahedralization has a cell that is not a tetrahedron";
            return false;
        }
        std::array<Vec, 4> v;
        for (int i = 0; i < 4; ++i)
            v[size_t(i)] = ToVec(positions[size_t(cell.indices[i])]);
        if (!SetInnerMatrix(cell, v, scale))
        {
            error = "the probes make a flat cell (four of them nearly in one plane); move one a little";
            flat = true;
            return false;
        }
    }

    // Neighbour k lies opposite vertex k; a face towards an upper facet is on the hull and gets an
    // outer cell, its corners ordered so that (V2 - V0) x (V1 - V0) points outwards.
    std::vector<Vec> rays(positions.size());
    for (int c = 0; c < innerCount; ++c)
    {
        int k = 0;
        facetT* neighbor = nullptr;
        facetT** neighborp = nullptr;
        FOREACHneighbor_(facets[size_t(c)])
        {
            const int face = k++;
            if (face >= 4)
                break;
            if (!neighbor->upperdelaunay)
            {
                cells[size_t(c)].neighbors[face] = cellOfFacet.at(neighbor->id);
                continue;
            }
            const Tetrahedron inner = cells[size_t(c)];
            Tetrahedron outer;
            int corner = 0;
            for (int i = 0; i < 4; ++i)
            {
                if (i != face)
                    outer.indices[corner++] = inner.indices[i];
            }
            const Vec apex = ToVec(positions[size_t(inner.indices[face])]);
            Vec v0 = ToVec(positions[size_t(outer.indices[0])]);
            Vec v1 = ToVec(positions[size_t(outer.indices[1])]);
            Vec v2 = ToVec(positions[size_t(outer.indices[2])]);
            Vec outward = Cross(v2 - v0, v1 - v0);
            if (Dot(outward, apex - v0) > 0.0)
            {
                std::swap(outer.indices[1], outer.indices[2]);
                std::swap(v1, v2);
                outward = outward * -1.0;
            }
            const double length = std::sqrt(Dot(outward, outward));
            if (!(length > 0.0))
            {
                error = "the probes make a flat hull face";
                flat = true;
                return false;
            }
            for (int i = 0; i < 3; ++i)
                rays[size_t(outer.indices[i])] = rays[size_t(outer.indices[i])] + outward * (1.0 / length);
            outer.indices[3] = kCubicOuterCell;
            outer.neighbors[3] = c;
            cells[size_t(c)].neighbors[face] = int(cells.size());
            cells.push_back(outer);
        }
    }
    // Then each ray is blended with half of each hull neighbour's, four times over, so that rays
    // turn gradually from probe to probe: outer cells whose rays twist against each other solve for
    // a root that is not the pushed-out triangle's, and the walk between them stalls.
    for (int pass = 0; pass < 4; ++pass)
    {
        std::vector<Vec> unit(rays.size());
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const double length = std::sqrt(Dot(rays[i], rays[i]));
            unit[i] = length > 0.0 ? rays[i] * (1.0 / length) : Vec();
        }
        std::vector<Vec> next = unit;
        for (size_t c = size_t(innerCount); c < cells.size(); ++c)
        {
            for (int k = 0; k < 3; ++k)
            {
                const size_t a = size_t(cells[c].indices[k]);
                const size_t b = size_t(cells[c].indices[(k + 1) % 3]);
                next[a] = next[a] + unit[b] * 0.5;
                next[b] = next[b] + unit[a] * 0.5;
            }
        }
        rays = next;
    }
    out.m_HullRays.resize(positions.size());
    for (size_t i = 0; i < rays.size(); ++i)
    {
        const double length = std::sqrt(Dot(rays[i], rays[i]));
        out.m_HullRays[i] = length > 0.0 ? ToVector3f(rays[i] * (1.0 / length)) : Vector3f();
    }

    // Outer cells meet across the hull edges: neighbour k shares the edge without corner k.
    std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<int, int>>> edges;
    for (size_t c = size_t(innerCount); c < cells.size(); ++c)
    {
        for (int k = 0; k < 3; ++k)
        {
            const int32_t a = cells[c].indices[(k + 1) % 3];
            const int32_t b = cells[c].indices[(k + 2) % 3];
            edges[{std::min(a, b), std::max(a, b)}].push_back({int(c), k});
        }
    }
    for (const auto& [edge, sides] : edges)
    {
        if (sides.size() != 2)
        {
            error = "the hull of the probes is not closed";
            return false;
        }
        cells[size_t(sides[0].first)].neighbors[sides[0].second] = sides[1].first;
        cells[size_t(sides[1].first)].neighbors[sides[1].second] = sides[0].first;
    }

    // The outer cells' rows, now that the rays are known: the cubic, or the quadratic where the
    // cubic term (nearly) vanishes and the cubic no longer finds the face's points.
    LightProbeData check;
    check.m_Positions = positions;
    check.m_Tetrahedralization.m_HullRays = out.m_HullRays;
    for (size_t c = size_t(innerCount); c < cells.size(); ++c)
    {
        Tetrahedron& cell = cells[c];
        std::array<Vec, 3> v;
        std::array<Vec, 3> r;
        for (int k = 0; k < 3; ++k)
        {
            v[size_t(k)] = ToVec(positions[size_t(cell.indices[k])]);
            r[size_t(k)] = ToVec(out.m_HullRays[size_t(cell.indices[k])]);
        }
        SetOuterMatrix(cell, v, r, true);
        Tetrahedron quadratic = cell;
        SetOuterMatrix(quadratic, v, r, false);
        // With (nearly) parallel rays the quadratic term is rounding alone: without it the runtime
        // solves the linear form exactly instead of cancelling digits.
        Tetrahedron linear = quadratic;
        for (int column = 0; column < 4; ++column)
            linear.matrix.Get(0, column) = 0.0f;
        double best = OuterCellError(check, cell, scale);
        for (const Tetrahedron* candidate : {&quadratic, &linear})
        {
            const double error = OuterCellError(check, *candidate, scale);
            if (error < best)
            {
                best = error;
                cell = *candidate;
            }
        }
    }
    return true;
}

// How far the cloud reaches out of the plane of three of its probes that lie far apart.
double Thickness(const dynamic_array<Vector3f>& positions, size_t count)
{
    const Vec p0 = ToVec(positions[0]);
    size_t far = 0;
    for (size_t i = 1; i < count; ++i)
    {
        if (Dot(ToVec(positions[i]) - p0, ToVec(positions[i]) - p0) > Dot(ToVec(positions[far]) - p0, ToVec(positions[far]) - p0))
            far = i;
    }
    const Vec axis = ToVec(positions[far]) - p0;
    Vec normal;
    double best = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vec n = Cross(axis, ToVec(positions[i]) - p0);
        if (Dot(n, n) > best)
        {
            best = Dot(n, n);
            normal = n;
        }
    }
    if (!(best > 0.0))
        return 0.0;
    normal = normal * (1.0 / std::sqrt(best));
    double low = 0.0;
    double high = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double d = Dot(ToVec(positions[i]) - p0, normal);
        low = std::min(low, d);
        high = std::max(high, d);
    }
    return high - low;
}

// A fixed offset in [-1, 1] per probe and axis, the same in every build.
float Jitter(size_t probe, int axis)
{
    uint64_t x = uint64_t(probe) * 3 + uint64_t(axis) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return float(double(x >> 11) / double(1ull << 52) - 1.0);
}
} // namespace

bool TetrahedralizeProbes(dynamic_array<Vector3f>& positions, size_t count, ProbeSetTetrahedralization& out,
                          std::string& error)
{
    bool flat = false;
    if (TetrahedralizeExactly(positions, count, out, error, flat))
        return true;
    if (!flat)
        return false;
    // A regular layout: the probes move by a hundred-thousandth of the cloud's size, then by a
    // ten-thousandth, then by a thousandth.
    Vector3f low = positions[0];
    Vector3f high = positions[0];
    for (size_t i = 0; i < count; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            low[a] = std::min(low[a], positions[i][a]);
            high[a] = std::max(high[a], positions[i][a]);
        }
    }
    const float size = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    // A layer thinner than a thousandth of its size has no volume the offsets could give it.
    if (!(Thickness(positions, count) > 1e-3 * double(size)))
    {
        error = "the probes cannot be tetrahedralized (all in one plane, or too few apart)";
        return false;
    }
    const dynamic_array<Vector3f> given = positions;
    for (float amount : {1e-5f, 1e-4f, 1e-3f})
    {
        for (size_t i = 0; i < count; ++i)
        {
            for (int a = 0; a < 3; ++a)
                positions[i][a] = given[i][a] + Jitter(i, a) * amount * size;
        }
        error.clear();
        if (TetrahedralizeExactly(positions, count, out, error, flat))
            return true;
    }
    positions = given;
    out.m_Tetrahedra.clear();
    out.m_HullRays.clear();
    return false;
}

namespace
{
Hash128 ReadHash(const ContentJson& json, const std::string& where)
{
    if (!json.is_string() || json.get<std::string>().size() != 32)
        Fail(where + ": expected 32 hexadecimal digits");
    const std::string text = json.get<std::string>();
    Hash128 hash;
    auto* bytes = reinterpret_cast<uint8_t*>(hash.u64);
    for (size_t i = 0; i < 16; ++i)
    {
        unsigned value = 0;
        for (size_t j = 0; j < 2; ++j)
        {
            const char c = text[2 * i + j];
            const int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
            if (digit < 0)
                Fail(where + ": expected lower-case hexadecimal digits");
            value = value * 16 + unsigned(digit);
        }
        bytes[i] = uint8_t(value);
    }
    return hash;
}

float ReadNumber(const ContentJson& json, const std::string& where)
{
    if (!json.is_number())
        Fail(where + ": expected a number");
    const float value = json.get<float>();
    if (!std::isfinite(value))
        Fail(where + ": expected a finite number");
    return value;
}
} // namespace

void ApplyLightProbeGroups(LightProbes& probes, const ContentJson& groups, const std::string& where)
{
    if (!groups.is_array())
        Fail(where + ": expected an array of probe groups");
    struct Group
    {
        Hash128 hash;
        std::vector<Vector3f> positions;
        std::vector<SphericalHarmonicsL2> coefficients;
        bool tetrahedralized = true;
    };
    std::vector<Group> read;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const ContentJson& json = groups[g];
        const std::string at = where + "[" + std::to_string(g) + "]";
        if (!json.is_object())
            Fail(at + ": expected an object");
        for (const auto& [key, value] : json.items())
        {
            if (key != "hash" && key != "positions" && key != "coefficients" && key != "tetrahedralized")
                Fail(at + ": unknown key '" + key + "'");
        }
        Group group;
        if (!json.contains("hash"))
            Fail(at + ": needs a 'hash'");
        group.hash = ReadHash(json["hash"], at + ".hash");
        for (const Group& other : read)
        {
            if (other.hash == group.hash)
                Fail(at + ".hash: used by two groups");
        }
        if (!json.contains("positions") || !json["positions"].is_array())
            Fail(at + ": needs 'positions', an array of [x, y, z]");
        for (const ContentJson& p : json["positions"])
        {
            if (!p.is_array() || p.size() != 3)
                Fail(at + ".positions: expected [x, y, z]");
            group.positions.push_back(Vector3f(ReadNumber(p[0], at + ".positions"), ReadNumber(p[1], at + ".positions"),
                                               ReadNumber(p[2], at + ".positions")));
        }
        group.coefficients.resize(group.positions.size());
        if (json.contains("coefficients"))
        {
            const ContentJson& sets = json["coefficients"];
            if (!sets.is_array() || sets.size() != group.positions.size())
                Fail(at + ".coefficients: expected one array of 27 numbers per position");
            for (size_t i = 0; i < sets.size(); ++i)
            {
                if (!sets[i].is_array() || sets[i].size() != size_t(SphericalHarmonicsL2::kFloatCount))
                    Fail(at + ".coefficients: expected one array of 27 numbers per position");
                for (int j = 0; j < SphericalHarmonicsL2::kFloatCount; ++j)
                    group.coefficients[i].sh[j] = ReadNumber(sets[i][size_t(j)], at + ".coefficients");
            }
        }
        if (json.contains("tetrahedralized"))
        {
            if (!json["tetrahedralized"].is_boolean())
                Fail(at + ".tetrahedralized: expected true or false");
            group.tetrahedralized = json["tetrahedralized"].get<bool>();
        }
        read.push_back(std::move(group));
    }
    std::stable_partition(read.begin(), read.end(), [](const Group& g) { return g.tetrahedralized; });

    LightProbeData& data = probes.GetData();
    data = LightProbeData();
    LightProbes::CoefficientArray& baked = probes.GetBakedCoefficients();
    baked.clear();
    size_t tetrahedralizedCount = 0;
    for (const Group& group : read)
    {
        const ProbeSetIndex set{group.hash, int32_t(data.m_Positions.size()), int32_t(group.positions.size())};
        if (!group.tetrahedralized)
            data.m_NonTetrahedralizedProbeSetIndexMap.entries.push_back(
                ProbeSetHashIndexPair{group.hash, int32_t(data.m_ProbeSets.size())});
        data.m_ProbeSets.push_back(set);
        for (size_t i = 0; i < group.positions.size(); ++i)
        {
            data.m_Positions.push_back(group.positions[i]);
            baked.push_back(group.coefficients[i]);
        }
        if (group.tetrahedralized)
            tetrahedralizedCount = data.m_Positions.size();
    }
    auto& map = data.m_NonTetrahedralizedProbeSetIndexMap.entries;
    std::sort(map.begin(), map.end(), [](const ProbeSetHashIndexPair& a, const ProbeSetHashIndexPair& b) {
        return Hash128KeyLess(a.first, b.first);
    });
    if (tetrahedralizedCount == 0)
        return;
    std::string error;
    if (!TetrahedralizeProbes(data.m_Positions, tetrahedralizedCount, data.m_Tetrahedralization, error))
        Fail(where + ": " + error);
}
