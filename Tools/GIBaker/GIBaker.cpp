// The GI baker: charts, samples, clusters, ray-cast transfers, visibility, probe transfers, atlases,
// the scene mapping and the files.
#include "Tools/GIBaker/GIBaker.h"

#include "Platform/GIKit/GeoCore.h"
#include "Platform/GIKit/PrecomputedData.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Tools/GIBaker/GIRayTracer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;

constexpr float kPi = 3.14159265358979323846f;
// Rays start this far off their surface, along its normal, so that they do not hit it.
constexpr float kRayOffset = 1e-4f;
// The per-sample visibility mask is a uint32_t with one bit for each direction, so this count must
// not go above 32. It also fixes the layout of the visibility block, which stores the count and
// the directions ahead of the masks.
constexpr uint32_t kVisibilityDirections = 16;
// Harmonics fills this many values, bands 0 to 2 (1 + 3 + 5 functions). The probe core writes it
// as its coefficient count and gets a run of this many transfers per hit cluster, so the two must
// change together.
constexpr uint32_t kHarmonics = 9;
// The probe bake puts the baker's own constant into kit transfer records, so the two definitions
// must hold the same number.
static_assert(kEnvironmentCluster == Kit::kEnvironmentCluster);

// A kit stream over bytes in memory: what the bake writes before it goes to files.
class MemoryGeoStream : public Geo::IGeoStream
{
public:
    // Writes at the current position, which may lie inside the bytes already held, so a writer can
    // go back and patch a header. It returns the element count, not the byte count.
    uint64_t Write(const void* source, uint64_t size, uint64_t count) override
    {
        const uint64_t bytes = size * count;
        // The buffer only grows here: overwriting earlier bytes keeps the tail. If the position
        // was moved past the end, resize fills the gap with zeros.
        if (m_Position + bytes > m_Bytes.size())
            m_Bytes.resize(size_t(m_Position + bytes));
        // An empty write may come with a null source, which memcpy must not be given even for zero
        // bytes.
        if (bytes > 0)
            std::memcpy(m_Bytes.data() + m_Position, source, size_t(bytes));
        m_Position += bytes;
        return count;
    }
    // The stream takes writes only. One attempt to read marks it as failed from then on, which
    // IsOk reports.
    uint64_t Read(void*, uint64_t, uint64_t) override
    {
        m_Ok = false;
        return 0;
    }
    uint64_t GetPosition() const override { return m_Position; }
    // Accepts any position without touching the bytes; the buffer grows at the next write, if it
    // has to.
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_Position >= m_Bytes.size(); }
    bool IsOk() const override { return m_Ok; }

    // Returns a mutable reference so that the bake can move the finished bytes into the result
    // instead of copying them.
    std::vector<uint8_t>& GetBytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};

// SplitMix64: a small generator whose stream is fixed by its seed.
class Random
{
public:
    explicit Random(uint64_t seed) : m_State(seed) {}
    uint64_t Next()
    {
        // The state advances by a fixed odd step, so it passes through all 64-bit values before it
        // repeats; the lines below only scramble the copy that is returned.
        uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    float NextFloat() { return float(Next() >> 40) * (1.0f / 16777216.0f); }

private:
    uint64_t m_State;
};

// Derives a seed for one item, such as sample b of system a, so that its random stream does not
// depend on how many numbers other items drew. The two multipliers differ, which keeps (1, 2) and
// (2, 1) apart, and the pass through Random spreads neighbouring inputs over all bits.
uint64_t MixSeed(uint64_t seed, uint64_t a, uint64_t b)
{
    Random random(seed ^ (a * 0xD1B54A32D192ED03ull) ^ (b * 0x8CB92BA72F3D8DD7ull));
    return random.Next();
}

// The i-th of n sample points of the unit square: stratified on the largest square grid within n,
// jittered; the rest at random.
void StratifiedPoint(uint32_t i, uint32_t n, Random& random, float& u1, float& u2)
{
    // With n = 16 the grid is 4 x 4 and each point has its own cell: i = 5 lands in column 1, row
    // 1, so both coordinates start at 0.25. With n = 10 the grid is 3 x 3 and the tenth point is
    // purely random.
    const uint32_t grid = uint32_t(std::sqrt(double(n)));
    if (i < grid * grid)
    {
        u1 = (float(i % grid) + random.NextFloat()) / float(grid);
        u2 = (float(i / grid) + random.NextFloat()) / float(grid);
    }
    else
    {
        u1 = random.NextFloat();
        u2 = random.NextFloat();
    }
}

// A zero vector becomes +z instead of a division by zero, so callers get a unit vector even where
// interpolated normals cancel out.
GIVec3 Normalized(const GIVec3& v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? v * (1.0f / length) : GIVec3{0.0f, 0.0f, 1.0f};
}

// An orthonormal frame around a unit normal (Duff et al.'s branch-free construction).
void Frame(const GIVec3& n, GIVec3& t, GIVec3& b)
{
    // copysign gives -1 or 1 and never 0, even for n.z = 0, so sign + n.z has a magnitude of at
    // least 1 and the division below is well defined. For n = (0, 0, 1), a is -0.5, t is (1, 0, 0)
    // and b is (0, 1, 0).
    const float sign = std::copysign(1.0f, n.z);
    const float a = -1.0f / (sign + n.z);
    const float c = n.x * n.y * a;
    t = {1.0f + sign * n.x * n.x * a, sign * c, -sign * n.x};
    b = {c, sign + n.y * n.y * a, -n.y};
}

// Picks a point uniformly on the unit disc and lifts it to the hemisphere around n, which makes
// the density proportional to the cosine to the normal. The cosine is therefore already in the
// choice of rays, and the transfer loop can count hits without weighting them.
GIVec3 CosineDirection(const GIVec3& n, float u1, float u2)
{
    GIVec3 t, b;
    Frame(n, t, b);
    const float r = std::sqrt(u1);
    const float phi = 2.0f * kPi * u2;
    // The max guards the square root against a u1 that rounding has brought to 1 or slightly past
    // it.
    return Normalized(t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * std::sqrt(std::max(0.0f, 1.0f - u1)));
}

// Equal steps in z cut bands of equal area from a sphere, so a uniform u1 and u2 give a uniform
// direction. That is why the probe loop can give every ray the same weight.
GIVec3 SphereDirection(float u1, float u2)
{
    const float z = 1.0f - 2.0f * u1;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float phi = 2.0f * kPi * u2;
    return {r * std::cos(phi), r * std::sin(phi), z};
}

// Evaluates the real spherical harmonics of bands 0 to 2, with band 1 in the order y, z, x. The
// direction must have unit length, because the formulas for band 2 take x² + y² + z² as 1. The
// order of the outputs is also the order of the coefficients in the probe files.
void Harmonics(const GIVec3& d, float out[kHarmonics])
{
    out[0] = 0.282095f;
    out[1] = 0.488603f * d.y;
    out[2] = 0.488603f * d.z;
    out[3] = 0.488603f * d.x;
    out[4] = 1.092548f * d.x * d.y;
    out[5] = 1.092548f * d.y * d.z;
    out[6] = 0.315392f * (3.0f * d.z * d.z - 1.0f);
    out[7] = 1.092548f * d.x * d.z;
    out[8] = 0.546274f * (d.x * d.x - d.y * d.y);
}

// Continues from a copy of the seed, so the caller's hash is left as it was; an empty Hash128
// starts a new chain.
Hash128 HashBytes(const Hash128& seed, const void* data, size_t length)
{
    Hash128 hash = seed;
    HashInto(hash, data, length);
    return hash;
}

// Copies the object as it lies in memory, in the machine's byte order, so T must be a plain type
// without padding. The type of the argument decides how many bytes are written, hence the explicit
// uint32_t casts at the calls.
template <class T>
void AppendBytes(std::vector<uint8_t>& bytes, const T& value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

Geo::GeoGuid GuidOf(const Hash128& hash)
{
    return {hash.u64[0], hash.u64[1]};
}

// Gives 1 for 0 and 1, 300 becomes 512, and a power of two stays as it is. The value must not
// exceed 2^31, or p would shift out to zero and the loop would not end; the caller passes the side
// of a system, which is at most the atlas limit.
uint32_t NextPowerOfTwo(uint32_t v)
{
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// One covered texel of a renderer's rectangle.
struct Sample
{
    GIVec3 position;
    GIVec3 normal;
    // Counted across the system: the renderer's first chart plus the chart within the renderer.
    uint32_t chart = 0;
    uint32_t cluster = 0; // within the system
};

// Where one renderer lies in its system's output and what its texels hold. Bake sets the source,
// Rasterize fills the side, samples and counts, and the packing then sets the corner.
struct RendererLayout
{
    size_t source = 0;    // index in the scene's renderers
    int32_t side = 0;     // texels of the rectangle's inside, without the padding
    int32_t x = 0, y = 0; // the padded rectangle's corner in the system's output
    Hash128 instanceHash;
    // Per inside texel (row after row): the sample's index in the system, or -1.
    std::vector<int32_t> samples;
    // Per inside texel: the nearest covered texel's sample, so that a hit between charts still
    // counts for a cluster.
    std::vector<int32_t> nearest;
    // Charts are numbered through the whole system, so this is the number of charts that the
    // earlier renderers took.
    uint32_t firstChart = 0;
    uint32_t clusterCount = 0;
};

// All that the bake knows of one system. Later steps build on earlier ones: rasterizing gives
// samples and clusters, packing gives the size and the texels, then come the input hash, the
// radiosity hash and last the place in an atlas.
struct SystemLayout
{
    int32_t number = 0;
    std::vector<RendererLayout> renderers;
    int32_t width = 0, height = 0;
    std::vector<Sample> samples;
    uint32_t clusterCount = 0;
    // Cluster numbers in samples start at 0 in each system; adding this base makes them unique in
    // the scene, as the transfers need them.
    uint32_t clusterBase = 0; // the first cluster's number across the scene
    uint32_t chartCount = 0;
    std::vector<uint32_t> texelOfSample; // in the system's output, y * width + x
    // Made from the geometry and settings before any ray is traced, so that each core can name the
    // other systems by it. The radiosity hash can only follow once the results exist.
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
    int32_t atlas = 0, atlasX = 0, atlasY = 0;
};

// Where a traced triangle came from.
struct TriangleOwner
{
    uint32_t system;
    uint32_t renderer;   // within the system
    uint32_t firstIndex; // of its corners in the renderer's index list
};

// Finds the representative of a triangle's set in the union-find forest. Each step also points the
// node at its grandparent, which keeps later searches short: in the chain 3, 2, 1, 0 a search from
// 3 leaves 3 pointing at 1 and 1 at 0.
uint32_t FindRoot(std::vector<uint32_t>& parent, uint32_t i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

bool CheckRenderer(const GIBakeRenderer& renderer, std::string& error)
{
    const std::string name = "renderer " + std::to_string(renderer.instanceID);
    if (renderer.indices.empty() || renderer.indices.size() % 3 != 0)
    {
        error = name + ": its mesh has no whole triangles";
        return false;
    }
    // The later steps index the vertex array without a check, so every index has to be proven
    // here.
    for (uint32_t index : renderer.indices)
        if (index >= renderer.vertices.size())
        {
            error = name + ": index " + std::to_string(index) + " names no vertex";
            return false;
        }
    // The test below is written as a negation so that NaN fails it too. Coordinates in 0 to 1 keep
    // the texel arithmetic within the renderer's rectangle.
    for (const GIBakeVertex& v : renderer.vertices)
        for (float c : v.uv1)
            if (!(c >= 0.0f && c <= 1.0f))
            {
                error = name + ": its second UV set leaves 0 to 1";
                return false;
            }
    return true;
}

GIVec3 Vec(const float* p)
{
    return {p[0], p[1], p[2]};
}

// Sizes a renderer's rectangle from its world area per UV area, and rasterizes its uv1 triangles
// into the rectangle's texels: one sample per texel whose centre a triangle covers.
bool Rasterize(const GIBakeRenderer& renderer, const GIBakeSettings& settings, RendererLayout& layout,
               SystemLayout& system, std::string& error)
{
    double worldArea = 0.0;
    double uvArea = 0.0;
    const size_t triangles = renderer.indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t)
    {
        // Half the length of the cross product is the triangle's area in the world. The UV area
        // uses the absolute value, so mirrored UV triangles add to the sum instead of cancelling
        // others.
        const GIBakeVertex& a = renderer.vertices[renderer.indices[t * 3]];
        const GIBakeVertex& b = renderer.vertices[renderer.indices[t * 3 + 1]];
        const GIBakeVertex& c = renderer.vertices[renderer.indices[t * 3 + 2]];
        const GIVec3 cross = Cross(Vec(b.position) - Vec(a.position), Vec(c.position) - Vec(a.position));
        worldArea += 0.5 * std::sqrt(double(Dot(cross, cross)));
        uvArea += 0.5 * std::fabs(double(b.uv1[0] - a.uv1[0]) * double(c.uv1[1] - a.uv1[1]) -
                                  double(c.uv1[0] - a.uv1[0]) * double(b.uv1[1] - a.uv1[1]));
    }
    const std::string name = "renderer " + std::to_string(renderer.instanceID);
    if (uvArea <= 0.0)
    {
        error = name + ": its second UV set covers no area";
        return false;
    }
    // The root of the area ratio is the world length that one unit of UV spans on average. A quad
    // of 2 x 2 units that fills the UV square gives sqrt(4 / 1) = 2, so at 10 texels per unit the
    // side is 20. The small subtraction stops a product a hair above a whole number from costing
    // another texel.
    const double side = std::ceil(std::sqrt(worldArea / uvArea) * double(settings.texelsPerUnit) - 1e-6);
    // Two texels are kept for the padding. The comparison happens in double, before the cast, so
    // that a huge side is refused rather than overflowing the integer.
    if (side > double(settings.maxAtlasSize - 2))
    {
        error = name + ": its output would not fit the largest atlas";
        return false;
    }
    // A renderer with almost no world area still gets one texel.
    layout.side = std::max(1, int32_t(side));
    const int32_t n = layout.side;

    // Charts: triangles that share a corner.
    std::vector<uint32_t> parent(triangles);
    std::iota(parent.begin(), parent.end(), 0u);
    // Holds the first triangle seen at each vertex; every later triangle there is joined to it.
    // Sharing means the same vertex index: two vertices at one position with different indices, as
    // at a UV seam, do not join charts.
    std::vector<int64_t> firstTriangleOfVertex(renderer.vertices.size(), -1);
    for (size_t t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k)
        {
            int64_t& first = firstTriangleOfVertex[renderer.indices[t * 3 + k]];
            if (first < 0)
                first = int64_t(t);
            else
                parent[FindRoot(parent, uint32_t(t))] = FindRoot(parent, uint32_t(first));
        }
    // Gives the roots compact numbers in the order of their first triangle, so the numbering
    // depends on the index list and not on which triangle became the root.
    std::vector<int32_t> chartOfRoot(triangles, -1);
    uint32_t charts = 0;
    std::vector<uint32_t> chartOfTriangle(triangles);
    for (size_t t = 0; t < triangles; ++t)
    {
        int32_t& chart = chartOfRoot[FindRoot(parent, uint32_t(t))];
        if (chart < 0)
            chart = int32_t(charts++);
        chartOfTriangle[t] = uint32_t(chart);
    }

    // The covering triangle of each texel centre; the first one listed wins.
    std::vector<int64_t> triangleOfTexel(size_t(n) * size_t(n), -1);
    // Three barycentric weights per texel, valid only where triangleOfTexel names a triangle.
    std::vector<float> weights(size_t(n) * size_t(n) * 3);
    for (size_t t = 0; t < triangles; ++t)
    {
        const float* a = renderer.vertices[renderer.indices[t * 3]].uv1;
        const float* b = renderer.vertices[renderer.indices[t * 3 + 1]].uv1;
        const float* c = renderer.vertices[renderer.indices[t * 3 + 2]].uv1;
        const double det = double(b[0] - a[0]) * double(c[1] - a[1]) - double(c[0] - a[0]) * double(b[1] - a[1]);
        // A triangle without UV area cannot cover a texel centre and would divide by zero below.
        if (det == 0.0)
            continue;
        // The range of texels that the triangle's UV bounds touch. A coordinate of exactly 1 gives
        // n, one past the last texel, and is clamped back to n - 1.
        const auto lo = [&](int axis) {
            return std::clamp(int32_t(std::floor(std::min({a[axis], b[axis], c[axis]}) * float(n))), 0, n - 1);
        };
        const auto hi = [&](int axis) {
            return std::clamp(int32_t(std::floor(std::max({a[axis], b[axis], c[axis]}) * float(n))), 0, n - 1);
        };
        for (int32_t y = lo(1); y <= hi(1); ++y)
            for (int32_t x = lo(0); x <= hi(0); ++x)
            {
                const size_t texel = size_t(y) * size_t(n) + size_t(x);
                if (triangleOfTexel[texel] >= 0)
                    continue;
                // Solves p - a = wb (b - a) + wc (c - a) for the texel's centre. The determinant
                // keeps its sign, so both windings give positive weights inside the triangle.
                const double px = (x + 0.5) / n - a[0];
                const double py = (y + 0.5) / n - a[1];
                const double wb = (px * (c[1] - a[1]) - (c[0] - a[0]) * py) / det;
                const double wc = ((b[0] - a[0]) * py - px * (b[1] - a[1])) / det;
                const double wa = 1.0 - wb - wc;
                // The small tolerance lets a centre exactly on a shared edge pass for both
                // neighbours, so rounding cannot leave a hole there; the check above gives the
                // texel to whichever triangle is listed first.
                if (wa < -1e-9 || wb < -1e-9 || wc < -1e-9)
                    continue;
                triangleOfTexel[texel] = int64_t(t);
                weights[texel * 3] = float(wa);
                weights[texel * 3 + 1] = float(wb);
                weights[texel * 3 + 2] = float(wc);
            }
    }

    // Samples, and clusters of 2 x 2 texels of one chart, numbered in the order met.
    layout.samples.assign(size_t(n) * size_t(n), -1);
    layout.firstChart = system.chartCount;
    // The key is chart, block column and block row. Texels (2, 2) to (3, 3) of chart 0 share the
    // key {0, 1, 1}, while a texel of chart 1 in the same block starts a cluster of its own, so
    // one cluster does not mix separate surfaces.
    std::map<std::array<uint32_t, 3>, uint32_t> clusters;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
        {
            const size_t texel = size_t(y) * size_t(n) + size_t(x);
            if (triangleOfTexel[texel] < 0)
                continue;
            const size_t t = size_t(triangleOfTexel[texel]);
            Sample sample;
            for (int k = 0; k < 3; ++k)
            {
                const GIBakeVertex& v = renderer.vertices[renderer.indices[t * 3 + size_t(k)]];
                sample.position = sample.position + Vec(v.position) * weights[texel * 3 + size_t(k)];
                sample.normal = sample.normal + Vec(v.normal) * weights[texel * 3 + size_t(k)];
            }
            // A weighted mean of unit normals is shorter than 1 wherever they differ, and the ray
            // directions need a unit normal.
            sample.normal = Normalized(sample.normal);
            sample.chart = layout.firstChart + chartOfTriangle[t];
            const std::array<uint32_t, 3> key = {chartOfTriangle[t], uint32_t(x / 2), uint32_t(y / 2)};
            auto found = clusters.find(key);
            // The system's count is raised only after the loop, so the new number is the clusters
            // of earlier renderers plus those met so far in this one.
            if (found == clusters.end())
                found = clusters.emplace(key, system.clusterCount + uint32_t(clusters.size())).first;
            sample.cluster = found->second;
            // The size before push_back is the index the sample is about to take.
            layout.samples[texel] = int32_t(system.samples.size());
            system.samples.push_back(sample);
        }
    // Besides reporting the problem, this guarantees at least one covered texel, from which the
    // growth below can reach the whole rectangle.
    if (clusters.empty())
    {
        error = name + ": its second UV set covers no texel centre; raise the resolution";
        return false;
    }
    system.chartCount += charts;
    layout.clusterCount = uint32_t(clusters.size());
    system.clusterCount += layout.clusterCount;

    // The nearest covered texel of every texel, by breadth-first growth from the covered ones.
    layout.nearest = layout.samples;
    std::vector<size_t> frontier;
    for (size_t texel = 0; texel < layout.nearest.size(); ++texel)
        if (layout.nearest[texel] >= 0)
            frontier.push_back(texel);
    while (!frontier.empty())
    {
        std::vector<size_t> next;
        for (size_t texel : frontier)
        {
            const int32_t x = int32_t(texel % size_t(n));
            const int32_t y = int32_t(texel / size_t(n));
            const int32_t neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : neighbours)
            {
                if (q[0] < 0 || q[1] < 0 || q[0] >= n || q[1] >= n)
                    continue;
                const size_t other = size_t(q[1]) * size_t(n) + size_t(q[0]);
                // A texel is filled once, by the first ring that reaches it; testing for that here
                // also keeps it from entering the frontier twice.
                if (layout.nearest[other] < 0)
                {
                    layout.nearest[other] = layout.nearest[texel];
                    next.push_back(other);
                }
            }
        }
        frontier.swap(next);
    }
    return true;
}

// Shelf packing of square rectangles, in order, into rows of the given width. False when the
// height passes the limit.
bool PackShelves(const std::vector<std::pair<int32_t, int32_t>>& sizes, int32_t width, int32_t heightLimit,
                 std::vector<std::pair<int32_t, int32_t>>& corners, int32_t& height, size_t& packed)
{
    corners.clear();
    int32_t x = 0, y = 0, shelf = 0;
    height = 0;
    packed = 0;
    // With width 16, squares of 10, 6 and 6 land at (0, 0), (10, 0) and (0, 10), for a height of
    // 16. With a height limit of 12 the third would end at 16, so the function returns false with
    // packed at 2. Sizes are neither sorted nor skipped, so the packed ones are the first of the
    // list and corners matches them by index.
    for (const auto& [w, h] : sizes)
    {
        if (w > width)
            return false;
        if (x + w > width)
        {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + h > heightLimit)
            return false;
        corners.emplace_back(x, y);
        x += w;
        shelf = std::max(shelf, h);
        height = std::max(height, y + h);
        ++packed;
    }
    return true;
}

} // namespace

namespace
{

bool Bake(const GIBakeScene& scene, GIBakeResult& result, std::string& error)
{
    const GIBakeSettings& settings = scene.settings;
    // Without renderers there is nothing to trace, so the result stays empty and the bake counts
    // as done, before the settings are looked at.
    if (scene.renderers.empty())
        return true;
    // The negated comparison refuses a NaN resolution as well. Ray counts of zero would be divided
    // by later, and v & (v - 1) is zero only for powers of two, which the atlas growth by doubling
    // depends on.
    if (!(settings.texelsPerUnit > 0.0f) || settings.transferRays == 0 || settings.probeRays == 0 ||
        settings.maxAtlasSize < 4 || (settings.maxAtlasSize & (settings.maxAtlasSize - 1)) != 0)
    {
        error = "the bake settings need a resolution, rays and a power-of-two atlas size";
        return false;
    }
    for (const GIBakeRenderer& renderer : scene.renderers)
        if (!CheckRenderer(renderer, error))
            return false;

    // Systems in ascending number, renderers in scene order within each.
    std::vector<int32_t> numbers;
    for (const GIBakeRenderer& renderer : scene.renderers)
        numbers.push_back(renderer.system);
    // Sorting makes the order of systems independent of the order of renderers. Numbers 7, 2, 7
    // become {2, 7}, so the first and third renderers go to systems[1]. From here on a system is
    // known by this index; its own number serves only for messages.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<SystemLayout> systems(numbers.size());
    for (size_t s = 0; s < numbers.size(); ++s)
        systems[s].number = numbers[s];
    for (size_t r = 0; r < scene.renderers.size(); ++r)
    {
        // Each renderer's number is in the list, so the lower bound is an exact match.
        const size_t s =
            size_t(std::lower_bound(numbers.begin(), numbers.end(), scene.renderers[r].system) - numbers.begin());
        RendererLayout layout;
        layout.source = r;
        systems[s].renderers.push_back(std::move(layout));
    }

    // Layout of each system's output: rectangles of one texel's padding on every side.
    uint32_t clusterBase = 0;
    for (SystemLayout& system : systems)
    {
        std::vector<std::pair<int32_t, int32_t>> sizes;
        int64_t area = 0;
        int32_t widest = 0;
        for (RendererLayout& layout : system.renderers)
        {
            // Must run before the packing, since it decides the side, and in renderer order, since
            // it continues the sample, cluster and chart counts of the system.
            if (!Rasterize(scene.renderers[layout.source], settings, layout, system, error))
                return false;
            const int32_t padded = layout.side + 2;
            sizes.emplace_back(padded, padded);
            area += int64_t(padded) * padded;
            widest = std::max(widest, padded);
        }
        // Aims for a roughly square output but never narrower than the widest rectangle. Two
        // renderers of side 6 are 8 with padding: the area is 128, its root 11.3, so the width is
        // 12. The second does not fit beside the first and goes to (0, 8), which makes the height
        // 16.
        const int32_t width = std::max(widest, int32_t(std::ceil(std::sqrt(double(area)))));
        std::vector<std::pair<int32_t, int32_t>> corners;
        size_t packed = 0;
        if (width > settings.maxAtlasSize ||
            !PackShelves(sizes, width, settings.maxAtlasSize, corners, system.height, packed))
        {
            error = "GI system " + std::to_string(system.number) + " would not fit the largest atlas";
            return false;
        }
        system.width = width;
        for (size_t r = 0; r < system.renderers.size(); ++r)
        {
            system.renderers[r].x = corners[r].first;
            system.renderers[r].y = corners[r].second;
        }
        system.texelOfSample.resize(system.samples.size());
        for (const RendererLayout& layout : system.renderers)
            for (int32_t y = 0; y < layout.side; ++y)
                for (int32_t x = 0; x < layout.side; ++x)
                {
                    const int32_t sample = layout.samples[size_t(y) * size_t(layout.side) + size_t(x)];
                    // The added 1 steps over the padding. In a system 12 wide, the first inside
                    // texel of a rectangle at (0, 8) is at column 1, row 9, which is texel 9 * 12
                    // + 1 = 109.
                    if (sample >= 0)
                        system.texelOfSample[size_t(sample)] =
                            uint32_t(layout.y + 1 + y) * uint32_t(system.width) + uint32_t(layout.x + 1 + x);
                }
        // A running sum over all systems, which has to be complete before any ray is traced,
        // because a ray from one system may hit another.
        system.clusterBase = clusterBase;
        clusterBase += system.clusterCount;
    }

    // The scene's triangles, for every ray.
    std::vector<GITriangle> triangles;
    // Runs in step with the triangle list: entry i tells where triangle i came from. Both must be
    // filled in the same order, as a hit carries only the triangle's number.
    std::vector<TriangleOwner> owners;
    for (uint32_t s = 0; s < systems.size(); ++s)
        for (uint32_t r = 0; r < systems[s].renderers.size(); ++r)
        {
            const GIBakeRenderer& renderer = scene.renderers[systems[s].renderers[r].source];
            for (uint32_t i = 0; i + 2 < renderer.indices.size(); i += 3)
            {
                triangles.push_back({Vec(renderer.vertices[renderer.indices[i]].position),
                                     Vec(renderer.vertices[renderer.indices[i + 1]].position),
                                     Vec(renderer.vertices[renderer.indices[i + 2]].position)});
                owners.push_back({s, r, i});
            }
        }
    const GIRayTracer tracer(std::move(triangles));

    // The cluster across the scene that a hit counts for: that of the texel its uv1 falls in, or
    // of the nearest covered texel.
    const auto clusterOfHit = [&](const GIRayHit& hit) {
        const TriangleOwner& owner = owners[hit.triangle];
        const SystemLayout& system = systems[owner.system];
        const RendererLayout& layout = system.renderers[owner.renderer];
        const GIBakeRenderer& renderer = scene.renderers[layout.source];
        const float* a = renderer.vertices[renderer.indices[owner.firstIndex]].uv1;
        const float* b = renderer.vertices[renderer.indices[owner.firstIndex + 1]].uv1;
        const float* c = renderer.vertices[renderer.indices[owner.firstIndex + 2]].uv1;
        // The hit's u and v weigh the second and third corners and the remainder weighs the first,
        // which gives the uv1 of the hit point.
        const float w = 1.0f - hit.u - hit.v;
        const float u = w * a[0] + hit.u * b[0] + hit.v * c[0];
        const float v = w * a[1] + hit.u * b[1] + hit.v * c[1];
        const int32_t n = layout.side;
        // Maps to texels as the rasterizer does, with the far edge clamped inside. For n = 6, u =
        // 0.5 gives column 3, and v = 1 gives row 6, clamped to 5.
        const int32_t x = std::clamp(int32_t(std::floor(u * float(n))), 0, n - 1);
        const int32_t y = std::clamp(int32_t(std::floor(v * float(n))), 0, n - 1);
        const int32_t sample = layout.nearest[size_t(y) * size_t(n) + size_t(x)];
        return system.clusterBase + system.samples[size_t(sample)].cluster;
    };

    // The fixed visibility directions: a Fibonacci spiral over the sphere.
    std::vector<GIVec3> visibilityDirections(kVisibilityDirections);
    for (uint32_t d = 0; d < kVisibilityDirections; ++d)
    {
        // Heights sit in the middle of 16 equal bands, from 0.9375 for d = 0 down to -0.9375 for d
        // = 15, and each step turns by the same angle. Bit d of a mask refers to this order, which
        // the visibility block stores along with the masks.
        const float z = 1.0f - (2.0f * float(d) + 1.0f) / float(kVisibilityDirections);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float phi = float(d) * 2.39996323f;
        visibilityDirections[d] = {r * std::cos(phi), r * std::sin(phi), z};
    }

    // A separate pass, because the list of sources below needs the input hash of every system
    // before the first core is written.
    for (uint32_t s = 0; s < systems.size(); ++s)
    {
        SystemLayout& system = systems[s];
        // Instance hashes from each renderer's content and its place in the system.
        Hash128 systemHash;
        for (uint32_t r = 0; r < system.renderers.size(); ++r)
        {
            RendererLayout& layout = system.renderers[r];
            const GIBakeRenderer& renderer = scene.renderers[layout.source];
            Hash128 hash;
            // Including the place in the system gives two renderers with the same mesh different
            // instance hashes.
            HashInto(hash, &r, sizeof(r));
            HashInto(hash, &layout.side, sizeof(layout.side));
            HashInto(hash, renderer.vertices.data(), renderer.vertices.size() * sizeof(GIBakeVertex));
            HashInto(hash, renderer.indices.data(), renderer.indices.size() * sizeof(uint32_t));
            layout.instanceHash = hash;
            HashInto(systemHash, &hash, sizeof(hash));
        }
        HashInto(systemHash, &system.width, sizeof(system.width));
        HashInto(systemHash, &system.height, sizeof(system.height));
        // These settings change the transfers without changing the layout, so they have to change
        // the hash as well. The resolution enters through each renderer's side.
        HashInto(systemHash, &settings.transferRays, sizeof(settings.transferRays));
        HashInto(systemHash, &settings.seed, sizeof(settings.seed));
        system.inputSystemHash = systemHash;
    }

    // Every core names the clusters of all systems of the bake, by their GUIDs.
    std::vector<Kit::TransferSource> sources;
    // Each source carries its range of scene-wide cluster numbers. The ranges follow each other
    // without gaps, so a cluster number in a transfer belongs to exactly one source.
    for (const SystemLayout& system : systems)
        sources.push_back({GuidOf(system.inputSystemHash), system.clusterBase, system.clusterCount});

    for (uint32_t s = 0; s < systems.size(); ++s)
    {
        SystemLayout& system = systems[s];

        // Transfers: per sample, cosine-weighted rays; hits / rays per cluster hit.
        std::vector<Kit::ClusterTransfer> transfers;
        std::vector<uint32_t> visibility(system.samples.size(), 0);
        // An ordered map, so that the transfers of a sample are written in ascending cluster
        // number and equal scenes give equal bytes. It is reused and cleared for each sample.
        std::map<uint32_t, uint32_t> hits;
        for (size_t i = 0; i < system.samples.size(); ++i)
        {
            const Sample& sample = system.samples[i];
            const GIVec3 origin = sample.position + sample.normal * kRayOffset;
            // A stream of its own per system and sample, so the result does not depend on the
            // order in which samples are handled.
            Random random(MixSeed(settings.seed, s, i));
            hits.clear();
            for (uint32_t ray = 0; ray < settings.transferRays; ++ray)
            {
                float u1, u2;
                StratifiedPoint(ray, settings.transferRays, random, u1, u2);
                GIRayHit hit;
                if (tracer.Intersect(origin, CosineDirection(sample.normal, u1, u2), hit))
                    ++hits[clusterOfHit(hit)];
            }
            // With 64 rays of which 16 hit cluster 5, the entry is 0.25. Rays that leave the scene
            // get no entry here, so the values of a sample add up to less than 1 by the share that
            // is open.
            for (const auto& [cluster, count] : hits)
                transfers.push_back({cluster, system.texelOfSample[i], float(count) / float(settings.transferRays)});
            for (uint32_t d = 0; d < kVisibilityDirections; ++d)
            {
                GIRayHit hit;
                // Directions behind the surface stay closed and cost no ray, because the dot
                // product is tested first.
                if (Dot(visibilityDirections[d], sample.normal) > 0.0f &&
                    !tracer.Intersect(origin, visibilityDirections[d], hit))
                    visibility[i] |= 1u << d;
            }
        }

        // The files, radiosity-system hash from all of their content.
        const Geo::GeoGuid guid = GuidOf(system.inputSystemHash);
        MemoryGeoStream core, workspace, vis, material, directions, charts;
        // The record holds plain pointers to the sources and transfers, so both vectors must stay
        // alive and unchanged until the write is done.
        Kit::RadSystemCore coreRecord;
        coreRecord.guid = guid;
        coreRecord.outputWidth = system.width;
        coreRecord.outputHeight = system.height;
        coreRecord.outputCount = 1;
        coreRecord.sourceCount = uint32_t(sources.size());
        coreRecord.sources = sources.data();
        coreRecord.transferCount = uint32_t(transfers.size());
        coreRecord.transfers = transfers.data();
        Kit::WriteRadSystemCore(core, coreRecord);

        std::vector<Kit::InputPoint> points;
        for (size_t i = 0; i < system.samples.size(); ++i)
        {
            const Sample& sample = system.samples[i];
            // The point carries the cluster number within the system, matching the record's
            // clusterCount, unlike the transfers, which use scene-wide numbers.
            Kit::InputPoint point{sample.position.x, sample.position.y, sample.position.z, sample.cluster};
            point.nx = sample.normal.x;
            point.ny = sample.normal.y;
            point.nz = sample.normal.z;
            point.texelX = uint16_t(system.texelOfSample[i] % uint32_t(system.width));
            point.texelY = uint16_t(system.texelOfSample[i] / uint32_t(system.width));
            points.push_back(point);
        }
        Kit::InputWorkspace workspaceRecord;
        workspaceRecord.guid = guid;
        workspaceRecord.clusterCount = system.clusterCount;
        workspaceRecord.pointCount = uint32_t(points.size());
        workspaceRecord.points = points.data();
        Kit::WriteInputWorkspace(workspace, workspaceRecord);

        // Visibility block: u32 sample count, u32 direction count, the directions (3 f32 each),
        // then a u32 of bits per sample (bit d: direction d is open from the sample).
        std::vector<uint8_t> block;
        // The size is 8 bytes for the counts, 16 * 12 for the directions and 4 per sample: 100
        // samples make 600 bytes.
        AppendBytes(block, uint32_t(system.samples.size()));
        AppendBytes(block, kVisibilityDirections);
        for (const GIVec3& d : visibilityDirections)
        {
            AppendBytes(block, d.x);
            AppendBytes(block, d.y);
            AppendBytes(block, d.z);
        }
        for (uint32_t bits : visibility)
            AppendBytes(block, bits);
        Kit::PrecomputedVisibilityData visRecord;
        visRecord.length = uint32_t(block.size());
        visRecord.block = block.data();
        Kit::WritePrecomputedVisibilityData(vis, visRecord);

        std::vector<Kit::MaterialEntry> materials;
        // One entry per renderer in system order, named by the instance hash that the mapping also
        // stores for that renderer.
        for (const RendererLayout& layout : system.renderers)
            materials.push_back({GuidOf(layout.instanceHash), layout.clusterCount, 0});
        Kit::ClusterAlbedoWorkspaceMaterialData materialRecord;
        materialRecord.guid = guid;
        materialRecord.materialCount = uint32_t(materials.size());
        materialRecord.materials = materials.data();
        Kit::WriteClusterAlbedoWorkspaceMaterialData(material, materialRecord);

        // The texture is released by hand, so each way out after this point has to do it: the
        // failure branch, and the end of the block after saving.
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        if (!texture || !texture->Resize(system.width, system.height))
        {
            if (texture)
                texture->Release();
            error = "no memory for a directionality image";
            return false;
        }
        for (size_t i = 0; i < system.samples.size(); ++i)
        {
            const GIVec3& n = system.samples[i].normal;
            // Maps -1 to 0, 0 to 128 (127.5 rounds away from zero) and 1 to 255. The clamp catches
            // components that rounding has taken slightly past 1.
            const auto channel = [](float c) {
                return uint32_t(std::lround(std::clamp(c, -1.0f, 1.0f) * 127.5f + 127.5f));
            };
            texture->GetTexels()[system.texelOfSample[i]] =
                channel(n.x) | (channel(n.y) << 8) | (channel(n.z) << 16) | (255u << 24);
        }
        texture->Save(directions);
        texture->Release();

        // Chart ids (0: none, else chart + 1) at twice the output size.
        const int32_t chartWidth = system.width * 2;
        const int32_t chartHeight = system.height * 2;
        std::vector<uint32_t> chartTexels(size_t(chartWidth) * size_t(chartHeight), 0);
        for (size_t i = 0; i < system.samples.size(); ++i)
        {
            const uint32_t texel = system.texelOfSample[i];
            const uint32_t x = texel % uint32_t(system.width);
            const uint32_t y = texel / uint32_t(system.width);
            // Fills the 2 x 2 block of the larger image that stands for one output texel; k % 2 is
            // the column and k / 2 the row. Texel (3, 1) covers columns 6 and 7 in rows 2 and 3.
            for (uint32_t k = 0; k < 4; ++k)
                chartTexels[size_t(y * 2 + k / 2) * size_t(chartWidth) + size_t(x * 2 + k % 2)] =
                    system.samples[i].chart + 1;
        }
        RGBXImage image;
        image.width = chartWidth;
        image.height = chartHeight;
        image.pixels = chartTexels.data();
        WriteRGBXImage(image, charts);

        // Has to be computed before the moves below, which take the bytes out of the streams. All
        // six files of the system are then named by this one hash, which also goes into the
        // mapping.
        Hash128 radiosity = HashBytes(Hash128(), core.GetBytes().data(), core.GetBytes().size());
        HashInto(radiosity, workspace.GetBytes().data(), workspace.GetBytes().size());
        HashInto(radiosity, vis.GetBytes().data(), vis.GetBytes().size());
        system.radiositySystemHash = radiosity;
        result.files[MakeGIFileName(radiosity, "rsc.neo").c_str()] = std::move(core.GetBytes());
        result.files[MakeGIFileName(radiosity, "iws.neo").c_str()] = std::move(workspace.GetBytes());
        result.files[MakeGIFileName(radiosity, "vis").c_str()] = std::move(vis.GetBytes());
        result.files[MakeGIFileName(radiosity, "caw").c_str()] = std::move(material.GetBytes());
        result.files[MakeGIFileName(radiosity, "rgb").c_str()] = std::move(directions.GetBytes());
        result.files[MakeGIFileName(radiosity, "ecm").c_str()] = std::move(charts.GetBytes());
    }

    // Atlases: systems in order into square power-of-two atlases, as many per atlas as fit.
    std::vector<EnlightenSystemAtlasInformation> atlases;
    for (size_t first = 0; first < systems.size();)
    {
        int64_t area = 0;
        int32_t widest = 0;
        std::vector<std::pair<int32_t, int32_t>> sizes;
        // The size is estimated from all systems still to be placed, so that a single atlas is
        // used where it can hold them.
        for (size_t s = first; s < systems.size(); ++s)
        {
            sizes.emplace_back(systems[s].width, systems[s].height);
            area += int64_t(systems[s].width) * systems[s].height;
            widest = std::max({widest, systems[s].width, systems[s].height});
        }
        // Starting from a power of two and doubling keeps the size a power of two; as the limit is
        // one too, the size cannot step past it. Three systems of 300 x 300 start at 512, but
        // their area of 270000 exceeds 262144, so the size becomes 1024 if the limit allows.
        int32_t size = int32_t(NextPowerOfTwo(uint32_t(widest)));
        while (int64_t(size) * size < area && size < settings.maxAtlasSize)
            size *= 2;
        std::vector<std::pair<int32_t, int32_t>> corners;
        int32_t height = 0;
        size_t packed = 0;
        // A false return is expected here and means only that not all systems fit; packed says how
        // many did, and the rest start the next atlas. With a limit of 512, the three systems of
        // 300 x 300 take one atlas each.
        PackShelves(sizes, size, size, corners, height, packed);
        // The first system always fits: its sides are at most the atlas size.
        packed = std::max<size_t>(packed, 1);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = size;
        atlas.firstSystemId = int32_t(first);
        Hash128 atlasHash;
        HashInto(atlasHash, &size, sizeof(size));
        // An atlas holds a run of consecutive systems, so its first system and the next atlas's
        // first system bound it. The hash takes their radiosity hashes in that order, after the
        // size.
        for (size_t s = first; s < first + packed; ++s)
        {
            systems[s].atlas = int32_t(atlases.size());
            systems[s].atlasX = corners.empty() ? 0 : corners[s - first].first;
            systems[s].atlasY = corners.empty() ? 0 : corners[s - first].second;
            HashInto(atlasHash, &systems[s].radiositySystemHash, sizeof(Hash128));
        }
        atlas.atlasHash = atlasHash;
        atlases.push_back(atlas);
        first += packed;
    }

    // The mapping and the renderers' dynamic lightmap fields.
    result.renderers.resize(scene.renderers.size());
    auto& mappedRenderers = result.mapping.GetRenderersForWriting();
    auto& mappedSystems = result.mapping.GetSystemsForWriting();
    for (uint32_t s = 0; s < systems.size(); ++s)
    {
        const SystemLayout& system = systems[s];
        EnlightenSystemInformation info;
        // Taken before the system's renderers are appended, so it names the start of their run in
        // the mapping's renderer array.
        info.rendererIndex = uint32_t(mappedRenderers.size());
        info.rendererSize = uint32_t(system.renderers.size());
        info.atlasIndex = system.atlas;
        info.atlasOffsetX = system.atlasX;
        info.atlasOffsetY = system.atlasY;
        info.inputSystemHash = system.inputSystemHash;
        info.radiositySystemHash = system.radiositySystemHash;
        mappedSystems.push_back(info);
        const float atlasSize = float(atlases[size_t(system.atlas)].atlasSize);
        for (const RendererLayout& layout : system.renderers)
        {
            EnlightenRendererInformation entry;
            entry.renderer.SetInstanceID(scene.renderers[layout.source].instanceID);
            entry.systemId = int32_t(s);
            entry.instanceHash = layout.instanceHash;
            // Scale in the first two values, offset in the last two, taking uv1 to the inside of
            // the rectangle; the added 1 skips the padding. Side 6 at (0, 8) in an output of 12 x
            // 16 gives scales 0.5 and 0.375 and offsets 1/12 and 9/16.
            entry.dynamicLightmapSTInSystem = {float(layout.side) / float(system.width),
                                               float(layout.side) / float(system.height),
                                               float(layout.x + 1) / float(system.width),
                                               float(layout.y + 1) / float(system.height)};
            mappedRenderers.push_back(entry);
            GIBakedRenderer& baked = result.renderers[layout.source];
            baked.instanceID = scene.renderers[layout.source].instanceID;
            baked.lightmapIndexDynamic = uint16_t(system.atlas);
            // The same mapping relative to the whole atlas: the system's place in it is added to
            // the offset, and both axes divide by one size because atlases are square.
            baked.lightmapTilingOffsetDynamic = {float(layout.side) / atlasSize, float(layout.side) / atlasSize,
                                                 float(system.atlasX + layout.x + 1) / atlasSize,
                                                 float(system.atlasY + layout.y + 1) / atlasSize};
        }
    }
    auto& mappedAtlases = result.mapping.GetSystemAtlasesForWriting();
    for (const EnlightenSystemAtlasInformation& atlas : atlases)
        mappedAtlases.push_back(atlas);

    // Probe sets: sphere rays from every probe; per hit cluster nine harmonic weights, the
    // environment's share for the rays that leave.
    for (size_t g = 0; g < scene.probeGroups.size(); ++g)
    {
        const GIBakeProbeGroup& group = scene.probeGroups[g];
        // An empty group writes no files and adds no entry to the mapping, so the sets after it
        // move up by one.
        if (group.positions.empty())
            continue;
        Hash128 probeHash =
            HashBytes(Hash128(), group.positions.data(), group.positions.size() * sizeof(group.positions[0]));
        // The transfers refer to clusters of every system, so a change in any of them has to give
        // the probe set a new hash.
        for (const SystemLayout& system : systems)
            HashInto(probeHash, &system.radiositySystemHash, sizeof(Hash128));
        HashInto(probeHash, &settings.probeRays, sizeof(settings.probeRays));
        // A hash supplied with the group replaces the computed one, as the file name, the GUID and
        // the mapping entry alike.
        if (!group.hash.IsZero())
            probeHash = group.hash;
        std::vector<Kit::ClusterTransfer> transfers;
        std::map<uint32_t, std::array<double, kHarmonics>> sums;
        // The sphere's solid angle shared equally among the rays, so each sum estimates an
        // integral over the sphere. If every ray leaves, the environment's first coefficient is
        // 0.282095 * 4π, about 3.545, whatever the ray count.
        const double rayWeight = 4.0 * double(kPi) / double(settings.probeRays);
        for (uint32_t p = 0; p < group.positions.size(); ++p)
        {
            const GIVec3 origin{group.positions[p][0], group.positions[p][1], group.positions[p][2]};
            // The altered seed separates these streams from those of the surface samples, which
            // would otherwise coincide where a group and probe have the same indices as a system
            // and sample.
            Random random(MixSeed(settings.seed ^ 0x5052u, g, p));
            sums.clear();
            for (uint32_t ray = 0; ray < settings.probeRays; ++ray)
            {
                float u1, u2;
                StratifiedPoint(ray, settings.probeRays, random, u1, u2);
                const GIVec3 direction = SphereDirection(u1, u2);
                GIRayHit hit;
                // Unlike the surface transfers, a miss is recorded here, under the environment's
                // number, so that every ray counts towards some cluster.
                const uint32_t cluster =
                    tracer.Intersect(origin, direction, hit) ? clusterOfHit(hit) : kEnvironmentCluster;
                float basis[kHarmonics];
                Harmonics(direction, basis);
                // A new entry starts with nine zeros, since try_emplace without arguments
                // value-initializes the array; an existing entry is left as it is.
                auto& sum = sums.try_emplace(cluster).first->second;
                for (uint32_t k = 0; k < kHarmonics; ++k)
                    sum[k] += double(basis[k]) * rayWeight;
            }
            // Writes nine entries in a row for each cluster, in the order of Harmonics. An entry
            // has no field for its coefficient, so its place in the run is all that tells which
            // one it is; zero weights must therefore be written too.
            for (const auto& [cluster, sum] : sums)
                for (uint32_t k = 0; k < kHarmonics; ++k)
                    transfers.push_back({cluster, p, float(sum[k])});
        }
        Kit::RadProbeSetCore coreRecord;
        coreRecord.guid = GuidOf(probeHash);
        coreRecord.probeCount = uint32_t(group.positions.size());
        coreRecord.coefficientCount = kHarmonics;
        coreRecord.sourceCount = uint32_t(sources.size());
        coreRecord.sources = sources.data();
        coreRecord.transferCount = uint32_t(transfers.size());
        coreRecord.transfers = transfers.data();
        MemoryGeoStream core, positions;
        Kit::WriteRadProbeSetCore(core, coreRecord);
        ProbeSetPositions positionRecord;
        // Positions keep the order of the probes, which is the index p that the transfers carry.
        for (const auto& position : group.positions)
            positionRecord.GetPositions().push_back({position[0], position[1], position[2], 1.0f});
        positionRecord.Write(positions);
        result.files[MakeGIFileName(probeHash, "rpc.neo").c_str()] = std::move(core.GetBytes());
        result.files[MakeGIFileName(probeHash, "pos").c_str()] = std::move(positions.GetBytes());
        result.mapping.GetProbesetsForWriting().push_back(probeHash);
    }

    // Runs last, when all arrays of the mapping are filled, as their entries refer to each other
    // by index.
    if (!result.mapping.ValidateAndRebuild())
    {
        error = "the baked mapping names entries outside its arrays";
        return false;
    }
    return true;
}

} // namespace

bool BakeGI(const GIBakeScene& scene, GIBakeResult& result, std::string& error)
{
    // Bake adds to the result's files and mapping, so it has to start from an empty one, even if
    // the caller passes a result that was used before.
    result = GIBakeResult();
    if (Bake(scene, result, error))
        return true;
    // A refused scene leaves nothing half made.
    result = GIBakeResult();
    return false;
}

bool WriteGIFiles(const GIBakeResult& result, const std::string& folder, std::string& error)
{
    for (const auto& [name, bytes] : result.files)
    {
        const std::string path = folder + "/" + name;
        // Goes from the outer directory to the inner one, because a file name may contain a
        // subfolder. The results are not looked at here: a directory that is missing shows up when
        // the file fails to open.
        CreateDirectoryAtPath(folder.c_str());
        CreateDirectoryAtPath(path.substr(0, path.rfind('/')).c_str());
        FileAccessor file;
        uint64_t written = 0;
        // The count is compared as well, so a short write is an error. For an empty entry no write
        // happens, written stays 0 and equals the size, and the result is an empty file.
        const bool ok = file.OpenPath(path.c_str(), kFileModeWrite) &&
                        (bytes.empty() || file.Write(bytes.size(), bytes.data(), &written)) && written == bytes.size();
        // Closed before the result is examined, so the file is not left open on the failure path.
        // The first failure ends the loop, and files written before it stay on disk.
        file.Close();
        if (!ok)
        {
            error = "could not write the GI file '" + path + "'";
            return false;
        }
    }
    return true;
}
