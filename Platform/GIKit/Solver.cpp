// The GI kit's cluster solver.
#include "Platform/GIKit/Solver.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace GIKit
{
namespace Enlighten
{

// Turns prepared lights, an environment and precomputed transfers into packed lightmap texels and
// probe coefficients, one bounce per step. Build copies and sorts the precomputed data and points
// every transfer at this shared zero value; Resolve then redirects those pointers into the
// exitance arrays of the solvers they name. In a step, LightClusters writes exitance from direct
// light and the stored bounce, and GatherBounce, WriteTexels and WriteProbes read it through the
// pointers, so lighting has to be finished in all linked systems before any of them runs. The
// writers fill staged buffers and report whether anything moved against the published copy, which
// Publish replaces.
const Float4 kZeroExitance = {{0, 0, 0, 0}};

namespace
{

// The largest scale an alpha byte can carry. A channel above 5, measured after any gamma encoding,
// clips.
constexpr float kRgbmRange = 5.0f;
// About 1 / 2.2. It shapes the alpha curve of gamma outputs, while the colour bytes stay linear
// multiples of the scale.
constexpr float kGammaDecode = 0.45454547f;

// The distances r_i (of the light's range) at which the falloff table's entries 2 .. 14 sit.
constexpr float kFalloffDistances[13] = {0.68138516f, 0.5345225f, 0.44320264f, 0.37796447f, 0.32732683f,
                                         0.2857143f,  0.25f,      0.2182179f,  0.18898223f, 0.1611646f,
                                         0.13363062f, 0.10482848f, 0.071428575f};

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Scales v to unit length in place. A zero, infinite or NaN length returns false and leaves v as
// it was, so callers must check the result or be sure of the input.
bool Normalise3(float* v)
{
    const float length = std::sqrt(Dot3(v, v));
    // The negated comparison is also true for NaN, which a plain length <= 0 test would let
    // through to the division.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    for (int k = 0; k < 3; ++k)
        v[k] /= length;
    return true;
}

// 5 x (a / 255)^y for every alpha byte, linear (y = 1) and gamma.
struct RgbmTables
{
    // Row 0 is the gamma curve and row 1 the linear one, matching the colour space numbers, where
    // 0 means gamma. Both rise with a, which the binary search in EncodeRgbm depends on.
    float scale[2][256];
    RgbmTables()
    {
        for (int a = 0; a < 256; ++a)
        {
            scale[0][a] = kRgbmRange * std::pow(float(a) / 255.0f, kGammaDecode);
            scale[1][a] = kRgbmRange * float(a) / 255.0f;
        }
    }
};

// The tables are built on the first call. Initialisation of a function-local static is thread-safe
// in C++, so workers may make that first call together.
const RgbmTables& Tables()
{
    static const RgbmTables tables;
    return tables;
}

uint8_t ToByte(float v)
{
    // Negative values and NaN leave here, because converting them to an unsigned byte would be
    // undefined.
    if (!(v > 0.0f))
        return 0;
    // Adding 0.5 before the truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The minimum
    // keeps values above 1 from wrapping.
    return uint8_t(std::min(255.0f, v * 255.0f + 0.5f));
}

// The cube texel directions: forward, right and up of each face.
constexpr float kFaceAxes[6][3][3] = {
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
};

// Calls visit(direction (unit), solid angle, texel) for every texel of the environment.
template <class Visit>
void ForEachEnvironmentTexel(const Environment& environment, Visit&& visit)
{
    const int32_t n = environment.resolution;
    const float step = 2.0f / float(n);
    for (int face = 0; face < 6; ++face)
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
            {
                // Samples sit at texel centres on a face spanning -1 to 1. With n = 2 the step is
                // 1 and the centres are -0.5 and 0.5.
                const float s = (float(x) + 0.5f) * step - 1.0f;
                const float t = (float(y) + 0.5f) * step - 1.0f;
                float d[3];
                for (int k = 0; k < 3; ++k)
                    d[k] = kFaceAxes[face][0][k] + s * kFaceAxes[face][1][k] + t * kFaceAxes[face][2][k];
                const float r2 = 1.0f + s * s + t * t;
                // The texel's area times 1 / r^3: one factor 1 / r^2 for distance and one 1 / r
                // for the tilt of the face. Near a corner, where r^2 approaches 3, a texel counts
                // for about 0.19 of one at the face centre.
                const float solidAngle = step * step / (r2 * std::sqrt(r2));
                // This cannot fail, since the forward axis contributes a length of at least 1.
                Normalise3(d);
                // Faces follow one another, each row by row with four floats per texel. The
                // widening to size_t comes before the products so that large resolutions do not
                // overflow 32 bits.
                const float* texel = environment.faces + ((size_t(face) * size_t(n) + size_t(y)) * size_t(n) + size_t(x)) * 4;
                visit(d, solidAngle, texel);
            }
}

// Averages the radiance by solid angle. Dividing by the summed weights rather than 4 pi makes a
// constant environment return its own colour even at low resolution. The sums are doubles because
// many small terms are added.
void EnvironmentMean(const Environment& environment, float mean[3])
{
    double sum[3] = {};
    double weight = 0.0;
    ForEachEnvironmentTexel(environment, [&](const float*, float solidAngle, const float* texel) {
        for (int k = 0; k < 3; ++k)
            sum[k] += double(texel[k]) * solidAngle;
        weight += solidAngle;
    });
    for (int k = 0; k < 3; ++k)
        mean[k] = weight > 0.0 ? float(sum[k] / weight) : 0.0f;
}

bool Usable(const Environment* environment)
{
    return environment && environment->faces && environment->resolution > 0;
}

} // namespace

// Converts a raw description into the form LightSample reads. On false the light may be partly
// filled and must not be used. Directions come out unit length, which the cosine terms rely on.
bool PrepareLight(int32_t type, const uint8_t* description, PreparedLight& light)
{
    // Clears whatever a reused object held, so fields the given type does not set stay zero.
    light = PreparedLight();
    light.type = type;
    const float* table = nullptr;
    float range = 0.0f;
    if (type == DirectionalLight::kType)
    {
        DirectionalLight d;
        // Copying into a local struct avoids reading the byte pointer through a type whose
        // alignment it may not have.
        std::memcpy(&d, description, sizeof(d));
        std::copy(d.colour, d.colour + 3, light.colour);
        std::copy(d.direction, d.direction + 3, light.direction);
        return Normalise3(light.direction);
    }
    if (type == PointLight::kType)
    {
        PointLight p;
        std::memcpy(&p, description, sizeof(p));
        std::copy(p.colour, p.colour + 3, light.colour);
        std::copy(p.position, p.position + 3, light.position);
        range = p.range;
        table = p.falloffTable;
    }
    else if (type == Spotlight::kType)
    {
        Spotlight s;
        std::memcpy(&s, description, sizeof(s));
        std::copy(s.colour, s.colour + 3, light.colour);
        std::copy(s.position, s.position + 3, light.position);
        std::copy(s.direction, s.direction + 3, light.direction);
        if (!Normalise3(light.direction))
            return false;
        range = s.range;
        table = s.falloffTable;
        // The description holds full cone angles in radians, so they are halved before the cosine:
        // an outer angle of 60 degrees becomes cos 30 = 0.866. The inner cosine is the larger one
        // when the inner cone is narrower.
        light.cosOuter = std::cos(0.5f * s.outerAngle);
        light.cosInner = std::cos(0.5f * s.innerAngle);
    }
    else
        return false;
    // Guards the division below; a zero, negative, NaN or infinite range refuses the light.
    if (!(range > 0.0f) || !std::isfinite(range))
        return false;
    light.inverseRangeSquared = 1.0f / (range * range);
    if (table)
        std::memcpy(light.falloff, table, sizeof(light.falloff));
    else
    {
        // Without a table, the attenuation the table samples: 1 / (1 + 25 x), faded out from 0.64.
        for (int i = 2; i <= 14; ++i)
        {
            // Entry i belongs to the squared distance of its knot. Entry 8 has r = 0.25, so x =
            // 0.0625 and the stored value is 1 / (1 + 1.5625), about 0.39. Entry 1 keeps the zero
            // from the reset, so the curve reaches 0 at the range.
            const float x = kFalloffDistances[i - 2] * kFalloffDistances[i - 2];
            const float fade = x <= 0.64f ? 1.0f : std::max(0.0f, (1.0f - x) / 0.36f);
            light.falloff[i] = fade / (1.0f + 25.0f * x);
        }
    }
    return true;
}

// Walks the knots from the range inwards until it meets the first one at or below x, then blends
// with the entry outside it. Entries 0 and 15 are not read.
float SampleFalloff(const float table[16], float x)
{
    // Written so that a NaN distance also gives no light.
    if (!(x < 1.0f))
        return 0.0f;
    float knotAbove = 1.0f; // the knot of entry i - 1
    for (int i = 2; i <= 14; ++i)
    {
        const float knot = kFalloffDistances[i - 2] * kFalloffDistances[i - 2];
        if (x >= knot)
        {
            // t is 0 at the inner knot and 1 at the outer one. For x = 0.7 the first knot is about
            // 0.464, so t is about 0.44 and the result is 0.56 of entry 2 plus 0.44 of entry 1.
            const float t = (x - knot) / (knotAbove - knot);
            return table[i] + t * (table[i - 1] - table[i]);
        }
        knotAbove = knot;
    }
    // Closer than the innermost knot, at x of about 0.0051, the value is held constant, so a light
    // near a surface does not grow without limit.
    return table[14];
}

// Picks the smallest alpha whose scale covers the largest channel, which leaves the colour bytes
// as much precision as possible. Linear (1, 0.5, 0) needs alpha 51, whose scale is 1, and packs as
// 0x330080FF with red in the lowest byte.
uint32_t EncodeRgbm(const float value[3], int32_t colorSpace)
{
    float t[3];
    for (int k = 0; k < 3; ++k)
    {
        // Negative, NaN and infinite channels become 0, which also keeps pow within its domain.
        t[k] = value[k] > 0.0f && std::isfinite(value[k]) ? value[k] : 0.0f;
        if (colorSpace == 0)
            t[k] = std::pow(t[k], 1.0f / 2.2f);
    }
    const float m = std::max({t[0], t[1], t[2]});
    // Black packs as 0 with alpha 0, the same value that freshly allocated published texels hold.
    if (!(m > 0.0f))
        return 0;
    const float* scale = Tables().scale[colorSpace == 0 ? 0 : 1];
    // The search starts at entry 1 because entry 0 has scale 0 and would be divided by below. A
    // maximum beyond the table takes alpha 255, and ToByte clips the channels.
    const float* found = std::lower_bound(scale + 1, scale + 256, m);
    const uint32_t a = found == scale + 256 ? 255u : uint32_t(found - scale);
    const float inverse = 1.0f / scale[a];
    return uint32_t(ToByte(t[0] * inverse)) | uint32_t(ToByte(t[1] * inverse)) << 8 |
           uint32_t(ToByte(t[2] * inverse)) << 16 | a << 24;
}

// Undoes the packing but not the gamma: the result stays in the output's colour space, so the
// movement threshold is measured there.
void DecodeRgbm(uint32_t texel, int32_t colorSpace, float value[3])
{
    const float scale = Tables().scale[colorSpace == 0 ? 0 : 1][texel >> 24] / 255.0f;
    for (int k = 0; k < 3; ++k)
        value[k] = scale * float((texel >> (8 * k)) & 0xFFu);
}

// Finds the source whose cluster range holds a global number. The sources must be sorted by
// firstCluster. With ranges starting at 0 (10 clusters) and 10 (5 clusters), cluster 12 is local 2
// of the second, and cluster 15 belongs to none.
bool FindTransferSource(const TransferSource* sources, uint32_t sourceCount, const Geo::GeoGuid& own,
                        uint32_t cluster, Geo::GeoGuid& system, uint32_t& local)
{
    if (cluster == kEnvironmentCluster)
        return false;
    if (sourceCount == 0)
    {
        // Nothing here checks the local number against the system's cluster count;
        // SystemSolver::Resolve does that before forming a pointer.
        system = own;
        local = cluster;
        return true;
    }
    const TransferSource* end = sources + sourceCount;
    const TransferSource* after = std::upper_bound(
        sources, end, cluster, [](uint32_t c, const TransferSource& s) { return c < s.firstCluster; });
    if (after == sources)
        return false;
    // upper_bound gave the first source starting beyond the cluster, so the one before it starts
    // at or below it, and the unsigned subtraction that follows cannot wrap.
    const TransferSource& source = after[-1];
    if (cluster - source.firstCluster >= source.clusterCount)
        return false;
    system = source.system;
    local = cluster - source.firstCluster;
    return true;
}

// Validates the inputs, then turns their lists into per-cluster and per-texel ranges. The core and
// the workspace's points are kept by pointer and must outlive the solver, while visibility and
// transfers are copied. A false return leaves the solver partly built. A null workspace gives a
// system with no samples or clusters.
bool SystemSolver::Build(const RadSystemCore& core, const InputWorkspace* workspace,
                         const PrecomputedVisibilityData* visibility)
{
    m_Core = &core;
    m_Width = uint32_t(core.outputWidth);
    m_TexelCount = uint32_t(core.outputWidth) * uint32_t(core.outputHeight);
    m_SampleCount = workspace ? workspace->pointCount : 0;
    m_ClusterCount = workspace ? workspace->clusterCount : 0;
    m_Points = workspace ? workspace->points : nullptr;
    const uint32_t samples = m_SampleCount;
    const uint32_t clusters = m_ClusterCount;
    // Every cluster holds at least one of the points that name it; a larger count comes from a
    // damaged file and would size the per-cluster arrays below from nothing.
    if (clusters > samples)
        return false;

    // Later loops index texels and clusters from these fields without further tests, so a bad
    // point has to be refused before any of them runs.
    for (uint32_t i = 0; i < samples; ++i)
        if (m_Points[i].texelX >= uint32_t(core.outputWidth) || m_Points[i].texelY >= uint32_t(core.outputHeight) ||
            m_Points[i].cluster >= clusters)
            return false;

    if (!m_Visibility.Allocate(samples))
        return false;
    if (visibility)
    {
        VisibilityLayout layout;
        if (!ReadVisibilityLayout(*visibility, layout) || layout.sampleCount != samples)
            return false;
        m_DirectionCount = layout.directionCount;
        for (uint32_t d = 0; d < m_DirectionCount; ++d)
        {
            std::memcpy(m_Directions[d], layout.directions + size_t(d) * 12, 12);
            // An unusable direction becomes the zero vector rather than being removed, so the
            // others keep the bit positions of the visibility words. Its dot product with a normal
            // is 0, which the above-surface tests reject.
            if (!Normalise3(m_Directions[d]))
                m_Directions[d][0] = m_Directions[d][1] = m_Directions[d][2] = 0.0f;
        }
        // One 32-bit word per sample, in which bit d tells whether direction d is open.
        if (samples > 0)
            std::memcpy(m_Visibility.Data(), layout.bits, size_t(samples) * 4);
    }

    // Samples by cluster, and each cluster's centroid.
    if (!m_ClusterStart.Allocate(size_t(clusters) + 1) || !m_ClusterSamples.Allocate(samples) ||
        !m_Centroids.Allocate(clusters) || !m_Albedo.Allocate(clusters) || !m_Emission.Allocate(clusters) ||
        !m_Exitance.Allocate(clusters) || !m_Bounce.Allocate(clusters) || !m_SampleLighting.Allocate(samples) ||
        !m_SampleEnvironment.Allocate(samples) || !m_TexelSample.Allocate(m_TexelCount))
        return false;
    // First pass of a counting sort. Counts go one slot late so that the running sum turns them
    // into start offsets: samples in clusters 0, 1, 0 give 0, 2, 1 and then 0, 2, 3, and the
    // sample list becomes 0, 2, 1.
    for (uint32_t i = 0; i < samples; ++i)
        ++m_ClusterStart[m_Points[i].cluster + 1];
    for (uint32_t c = 0; c < clusters; ++c)
        m_ClusterStart[c + 1] += m_ClusterStart[c];
    {
        // A separate copy serves as write cursors, because the start offsets themselves must
        // survive the fill.
        std::vector<uint32_t> fill(m_ClusterStart.Data(), m_ClusterStart.Data() + clusters);
        for (uint32_t i = 0; i < samples; ++i)
            m_ClusterSamples[fill[m_Points[i].cluster]++] = i;
    }
    for (uint32_t c = 0; c < clusters; ++c)
    {
        const uint32_t begin = m_ClusterStart[c], end = m_ClusterStart[c + 1];
        for (uint32_t j = begin; j < end; ++j)
        {
            const InputPoint& p = m_Points[m_ClusterSamples[j]];
            m_Centroids[c].v[0] += p.x;
            m_Centroids[c].v[1] += p.y;
            m_Centroids[c].v[2] += p.z;
        }
        // A cluster without samples keeps its centroid at the origin instead of dividing by zero.
        if (end > begin)
            for (int k = 0; k < 3; ++k)
                m_Centroids[c].v[k] /= float(end - begin);
    }
    for (uint32_t t = 0; t < m_TexelCount; ++t)
        m_TexelSample[t] = -1;
    // Going backwards lets the lowest-numbered sample win when several share a texel.
    for (uint32_t i = samples; i-- > 0;)
        m_TexelSample[size_t(m_Points[i].texelY) * m_Width + m_Points[i].texelX] = int32_t(i);

    // Texel transfers by texel.
    uint32_t texelTransfers = 0;
    // Transfers aimed past the last texel are dropped. The counting and filling loops below repeat
    // this test, and all three must agree or the fill would overrun the arrays sized here.
    for (uint32_t i = 0; i < core.transferCount; ++i)
        texelTransfers += core.transfers[i].target < m_TexelCount ? 1 : 0;
    // The centroid array stays empty unless the core has a second output. Resolve and WriteTexels
    // take its size as the sign that directions are wanted.
    if (!m_TexelStart.Allocate(size_t(m_TexelCount) + 1) || !m_TexelCluster.Allocate(texelTransfers) ||
        !m_TexelWeight.Allocate(texelTransfers) || !m_TexelSource.Allocate(texelTransfers) ||
        !m_TexelCentroid.Allocate(core.outputCount > 1 ? texelTransfers : 0))
        return false;
    for (uint32_t i = 0; i < core.transferCount; ++i)
        if (core.transfers[i].target < m_TexelCount)
            ++m_TexelStart[core.transfers[i].target + 1];
    for (uint32_t t = 0; t < m_TexelCount; ++t)
        m_TexelStart[t + 1] += m_TexelStart[t];
    {
        std::vector<uint32_t> fill(m_TexelStart.Data(), m_TexelStart.Data() + m_TexelCount);
        for (uint32_t i = 0; i < core.transferCount; ++i)
        {
            const ClusterTransfer& transfer = core.transfers[i];
            if (transfer.target >= m_TexelCount)
                continue;
            const uint32_t at = fill[transfer.target]++;
            m_TexelCluster[at] = transfer.cluster;
            // A non-finite weight becomes 0 but keeps its slot, so the entries still match the
            // counted offsets.
            m_TexelWeight[at] = std::isfinite(transfer.weight) ? transfer.weight : 0.0f;
        }
    }

    // Cluster transfers: the mean over a cluster's samples of their texels' transfers, merged by
    // source cluster.
    std::vector<std::pair<uint32_t, float>> merged;
    std::vector<std::pair<uint32_t, float>> pairs;
    std::vector<uint32_t> starts(size_t(clusters) + 1, 0);
    for (uint32_t c = 0; c < clusters; ++c)
    {
        pairs.clear();
        const uint32_t begin = m_ClusterStart[c], end = m_ClusterStart[c + 1];
        // Splits each texel weight evenly over the cluster's samples. If two samples' texels see
        // the same source with weights 0.4 and 0.2, the merged bounce weight is 0.2 + 0.1 = 0.3.
        const float share = end > begin ? 1.0f / float(end - begin) : 0.0f;
        for (uint32_t j = begin; j < end; ++j)
        {
            const InputPoint& p = m_Points[m_ClusterSamples[j]];
            const size_t texel = size_t(p.texelY) * m_Width + p.texelX;
            for (uint32_t k = m_TexelStart[texel]; k < m_TexelStart[texel + 1]; ++k)
                pairs.emplace_back(m_TexelCluster[k], m_TexelWeight[k] * share);
        }
        // Sorting brings equal source clusters together, so comparing with the last merged entry
        // is enough to find duplicates.
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& pair : pairs)
        {
            // The size test limits merging to entries added for this cluster. Without it, the
            // first pair could be added to the previous cluster's last entry.
            if (merged.size() > starts[c] && merged.back().first == pair.first)
                merged.back().second += pair.second;
            else
                merged.push_back(pair);
        }
        starts[c + 1] = uint32_t(merged.size());
    }
    if (!m_BounceStart.Allocate(size_t(clusters) + 1) || !m_BounceCluster.Allocate(merged.size()) ||
        !m_BounceWeight.Allocate(merged.size()) || !m_BounceSource.Allocate(merged.size()))
        return false;
    std::copy(starts.begin(), starts.end(), m_BounceStart.Data());
    for (size_t i = 0; i < merged.size(); ++i)
    {
        m_BounceCluster[i] = merged[i].first;
        m_BounceWeight[i] = merged[i].second;
    }
    // The pointers are valid from here on and read as black until Resolve finds a source. Resolve
    // needs the cluster numbers stored above.
    for (size_t i = 0; i < m_TexelSource.Size(); ++i)
        m_TexelSource[i] = &kZeroExitance;
    for (size_t i = 0; i < m_TexelCentroid.Size(); ++i)
        m_TexelCentroid[i] = &kZeroExitance;
    for (size_t i = 0; i < m_BounceSource.Size(); ++i)
        m_BounceSource[i] = &kZeroExitance;

    for (uint32_t o = 0; o < core.outputCount && o < uint32_t(kMaxOutputs); ++o)
        if (!m_Published[o].Allocate(m_TexelCount))
            return false;
    return true;
}

// Reduces the environment to one radiance per visibility direction, so a sample needs only its
// bits and cosines later. It reads the directions, so it must come after Build. A null or unusable
// environment clears the earlier radiance.
void SystemSolver::SetEnvironment(const Environment* environment)
{
    m_HasEnvironment = Usable(environment);
    for (Float4& radiance : m_DirectionRadiance)
        radiance = kZeroExitance;
    if (!m_HasEnvironment)
        return;
    float mean[3];
    EnvironmentMean(*environment, mean);
    if (m_DirectionCount == 0)
    {
        // No visibility directions: the sample sees the environment's mean from everywhere.
        std::copy(mean, mean + 3, m_DirectionRadiance[0].v);
        return;
    }
    // Each direction: the mean over the cube texels nearer to it than to any other direction.
    float weight[kMaxVisibilityDirections] = {};
    ForEachEnvironmentTexel(*environment, [&](const float* d, float solidAngle, const float* texel) {
        uint32_t best = 0;
        // Below -1, the lowest dot product of unit vectors, so the first direction is accepted. On
        // a tie the lower index stays.
        float bestDot = -2.0f;
        for (uint32_t k = 0; k < m_DirectionCount; ++k)
        {
            const float dot = Dot3(d, m_Directions[k]);
            if (dot > bestDot)
            {
                bestDot = dot;
                best = k;
            }
        }
        for (int c = 0; c < 3; ++c)
            m_DirectionRadiance[best].v[c] += texel[c] * solidAngle;
        weight[best] += solidAngle;
    });
    // A direction that drew no texels takes the overall mean. This happens with coarse cubes: at
    // resolution 1 there are six texels, too few for more than six directions.
    for (uint32_t k = 0; k < m_DirectionCount; ++k)
        for (int c = 0; c < 3; ++c)
            m_DirectionRadiance[k].v[c] = weight[k] > 0.0f ? m_DirectionRadiance[k].v[c] / weight[k] : mean[c];
}

// Answers all or nothing from the bit of the direction nearest to the light. Without directions
// the sample counts as open; with directions but none above its surface it counts as blocked.
float SystemSolver::Visibility(uint32_t sample, const float normal[3], const float toward[3]) const
{
    if (m_DirectionCount == 0)
        return 1.0f;
    int32_t best = -1;
    float bestDot = -2.0f;
    for (uint32_t d = 0; d < m_DirectionCount; ++d)
    {
        // Directions at or below the surface are passed over, so a grazing light cannot be judged
        // by one that points into the surface.
        if (Dot3(m_Directions[d], normal) <= 0.0f)
            continue;
        const float dot = Dot3(m_Directions[d], toward);
        if (dot > bestDot)
        {
            bestDot = dot;
            best = int32_t(d);
        }
    }
    return best >= 0 && (m_Visibility[sample] >> uint32_t(best) & 1u) ? 1.0f : 0.0f;
}

// Returns the total input lighting in out, environment included, and the environment alone in env.
// The split exists because WriteTexels adds the environment to a texel directly, while direct
// light reaches texels through cluster exitance.
void SystemSolver::LightSample(uint32_t sample, const PreparedLight* lights, size_t lightCount, float out[3],
                               float env[3]) const
{
    const InputPoint& point = m_Points[sample];
    const float n[3] = {point.nx, point.ny, point.nz};
    const float p[3] = {point.x, point.y, point.z};
    out[0] = out[1] = out[2] = 0.0f;
    env[0] = env[1] = env[2] = 0.0f;
    for (size_t i = 0; i < lightCount; ++i)
    {
        const PreparedLight& light = lights[i];
        float factor = 0.0f;
        if (light.type == DirectionalLight::kType)
        {
            const float toward[3] = {-light.direction[0], -light.direction[1], -light.direction[2]};
            const float ndl = Dot3(n, toward);
            if (ndl > 0.0f)
                factor = ndl * Visibility(sample, n, toward);
        }
        else
        {
            float l[3] = {light.position[0] - p[0], light.position[1] - p[1], light.position[2] - p[2]};
            const float d2 = Dot3(l, l);
            const float x = d2 * light.inverseRangeSquared;
            // x needs the unnormalised l, so the order matters. This drops lights at or beyond
            // their range, NaN distances, and a light placed exactly on the sample, which has no
            // direction.
            if (!(x < 1.0f) || !Normalise3(l))
                continue;
            const float ndl = Dot3(n, l);
            if (ndl <= 0.0f)
                continue;
            factor = ndl * SampleFalloff(light.falloff, x);
            if (light.type == Spotlight::kType)
            {
                // l points at the light and the light's direction points away from it, hence the
                // sign.
                const float cosAngle = -Dot3(l, light.direction);
                const float span = light.cosInner - light.cosOuter;
                // With cosines 0.5 outer and 0.9 inner, an angle cosine of 0.7 gives a fade of
                // 0.5. Equal or swapped cone angles would divide by zero or a negative span, so
                // they give a hard edge at the outer cone.
                const float fade = span > 0.0f ? (cosAngle - light.cosOuter) / span
                                               : (cosAngle >= light.cosOuter ? 1.0f : 0.0f);
                factor *= std::clamp(fade, 0.0f, 1.0f);
            }
        }
        for (int c = 0; c < 3; ++c)
            out[c] += light.colour[c] * factor;
    }
    if (m_HasEnvironment)
    {
        if (m_DirectionCount == 0)
            std::copy(m_DirectionRadiance[0].v, m_DirectionRadiance[0].v + 3, env);
        else
        {
            float total = 0.0f;
            const uint32_t bits = m_Visibility[sample];
            for (uint32_t d = 0; d < m_DirectionCount; ++d)
            {
                const float cosine = Dot3(n, m_Directions[d]);
                if (cosine <= 0.0f)
                    continue;
                // Closed directions count in the total but add no light, which is what darkens a
                // partly covered sample. With cosines 0.8 and 0.2 and only the first open, the
                // result is 0.8 of its radiance.
                total += cosine;
                if (bits >> d & 1u)
                    for (int c = 0; c < 3; ++c)
                        env[c] += m_DirectionRadiance[d].v[c] * cosine;
            }
            if (total > 0.0f)
                for (int c = 0; c < 3; ++c)
                    env[c] /= total;
        }
        for (int c = 0; c < 3; ++c)
            out[c] += env[c];
    }
}

// Each sample belongs to one cluster, so calls on disjoint cluster ranges write different entries
// and can run side by side. The bounce read here is what GatherBounce last stored, or zero after
// Build.
void SystemSolver::LightClusters(uint32_t begin, uint32_t end, const PreparedLight* lights, size_t lightCount,
                                 float bounceScale)
{
    for (uint32_t c = begin; c < end; ++c)
    {
        float sum[3] = {};
        const uint32_t first = m_ClusterStart[c], last = m_ClusterStart[c + 1];
        for (uint32_t j = first; j < last; ++j)
        {
            const uint32_t s = m_ClusterSamples[j];
            float lighting[3], env[3];
            LightSample(s, lights, lightCount, lighting, env);
            for (int k = 0; k < 3; ++k)
            {
                m_SampleLighting[s].v[k] = lighting[k];
                m_SampleEnvironment[s].v[k] = env[k];
                sum[k] += lighting[k];
            }
            m_SampleLighting[s].v[3] = 1.0f;
        }
        const float share = last > first ? 1.0f / float(last - first) : 0.0f;
        // With albedo 0.5, mean lighting 2, bounce 0.4 at scale 1 and emission 0.1, the exitance
        // is 0.5 x 2.4 + 0.1 = 1.3.
        for (int k = 0; k < 3; ++k)
            m_Exitance[c].v[k] =
                m_Albedo[c].v[k] * (sum[k] * share + bounceScale * m_Bounce[c].v[k]) + m_Emission[c].v[k];
    }
}

// Sums weighted exitance into a separate array that only the next LightClusters reads, so the
// order in which clusters are gathered does not change the result.
void SystemSolver::GatherBounce(uint32_t begin, uint32_t end)
{
    for (uint32_t c = begin; c < end; ++c)
    {
        float sum[3] = {};
        for (uint32_t k = m_BounceStart[c]; k < m_BounceStart[c + 1]; ++k)
        {
            const float* b = m_BounceSource[k]->v;
            const float w = m_BounceWeight[k];
            sum[0] += w * b[0];
            sum[1] += w * b[1];
            sum[2] += w * b[2];
        }
        std::copy(sum, sum + 3, m_Bounce[c].v);
    }
}

// Changes no solver state, so disjoint texel ranges can run together; the result covers just the
// given range. staged[0] must be present, while later outputs may be null.
bool SystemSolver::WriteTexels(uint32_t begin, uint32_t end, uint32_t* const* staged, uint32_t outputCount,
                               int32_t colorSpace, float outputScale, float threshold) const
{
    bool moved = false;
    const bool directional = outputCount > 1 && staged[1] && m_TexelCentroid.Size() > 0;
    for (uint32_t t = begin; t < end; ++t)
    {
        float sum[3] = {};
        float direction[3] = {};
        float directionWeight = 0.0f;
        // The lowest-numbered sample in the texel, or -1. Without one the texel still sums its
        // transfers but gets no environment and a neutral direction.
        const int32_t sample = m_TexelSample[t];
        for (uint32_t k = m_TexelStart[t]; k < m_TexelStart[t + 1]; ++k)
        {
            const float* b = m_TexelSource[k]->v;
            const float w = m_TexelWeight[k];
            sum[0] += w * b[0];
            sum[1] += w * b[1];
            sum[2] += w * b[2];
            if (directional && sample >= 0)
            {
                const InputPoint& p = m_Points[sample];
                const float* centroid = m_TexelCentroid[k]->v;
                float toward[3] = {centroid[0] - p.x, centroid[1] - p.y, centroid[2] - p.z};
                // The contribution's summed colour weights its direction, so bright clusters pull
                // the mean towards them.
                const float strength = w * (b[0] + b[1] + b[2]);
                if (strength > 0.0f && Normalise3(toward))
                {
                    for (int c = 0; c < 3; ++c)
                        direction[c] += strength * toward[c];
                    directionWeight += strength;
                }
            }
        }
        // The environment has no cluster, so it is added here from what LightClusters stored for
        // the sample, before the output scale applies.
        if (sample >= 0)
            for (int c = 0; c < 3; ++c)
                sum[c] += m_SampleEnvironment[size_t(sample)].v[c];
        for (int c = 0; c < 3; ++c)
            sum[c] *= outputScale;
        const uint32_t texel = EncodeRgbm(sum, colorSpace);
        staged[0][t] = texel;
        // Once one texel has moved the comparison is skipped, but writing goes on because the
        // whole staged range must be filled. Comparing decoded values matters since different
        // alpha and colour bytes can stand for nearly the same colour.
        if (!moved && m_Published[0].Size() > 0)
        {
            float now[3], before[3];
            DecodeRgbm(texel, colorSpace, now);
            DecodeRgbm(m_Published[0][t], colorSpace, before);
            for (int c = 0; c < 3; ++c)
                moved = moved || std::fabs(now[c] - before[c]) * 255.0f >= threshold;
        }
        if (directional)
        {
            // Neutral value for a texel without directional light: 128 encodes a zero component,
            // and alpha 0 a zero length.
            uint32_t bytes = 0x00808080u;
            if (directionWeight > 0.0f)
            {
                // Dividing by the total strength gives an average of unit vectors, so each
                // component lies within -1 to 1 and maps to a byte. Strengths 3 along +X and 1
                // along -X average 0.5, which packs as 191.
                for (int c = 0; c < 3; ++c)
                    bytes = (bytes & ~(0xFFu << (8 * c))) |
                            uint32_t(ToByte(direction[c] / directionWeight * 0.5f + 0.5f)) << (8 * c);
                // The length tells how much the directions agree: 1 when all light comes from one
                // side, 0 when it cancels out. The +X and -X example gives alpha 128.
                bytes |= uint32_t(ToByte(std::sqrt(Dot3(direction, direction)) / directionWeight)) << 24;
            }
            staged[1][t] = bytes;
            if (!moved && m_Published[1].Size() > 0)
                for (int c = 0; c < 4; ++c)
                {
                    const int a = int(bytes >> (8 * c) & 0xFFu), b = int(m_Published[1][t] >> (8 * c) & 0xFFu);
                    moved = moved || float(std::abs(a - b)) >= threshold;
                }
        }
        // Outputs that are not computed are cleared so the staged buffers hold no old data. Output
        // 1 is among them when no direction is written.
        for (uint32_t o = directional ? 2 : 1; o < outputCount; ++o)
            if (staged[o])
                staged[o][t] = 0;
    }
    return moved;
}

// Call this after all texel ranges are written, because WriteTexels compares against the arrays
// replaced here. The size test skips outputs for which Build allocated nothing.
void SystemSolver::Publish(uint32_t* const* staged, uint32_t outputCount)
{
    for (uint32_t o = 0; o < outputCount && o < uint32_t(kMaxOutputs); ++o)
        if (staged[o] && m_Published[o].Size() == m_TexelCount && m_TexelCount > 0)
            std::memcpy(m_Published[o].Data(), staged[o], size_t(m_TexelCount) * 4);
}

// Clusters are cleared first, so a missing or shorter buffer leaves the rest with black albedo and
// no emission. The new values take effect at the next LightClusters.
void SystemSolver::SetAlbedo(const AlbedoBuffer* albedo, const EmissiveBuffer* emissive)
{
    for (uint32_t c = 0; c < m_ClusterCount; ++c)
    {
        m_Albedo[c] = kZeroExitance;
        m_Emission[c] = kZeroExitance;
        if (albedo && c < albedo->clusterCount)
            std::memcpy(m_Albedo[c].v, albedo->Colours() + size_t(c) * 4, 16);
        if (emissive && c < emissive->clusterCount)
            std::memcpy(m_Emission[c].v, emissive->Colours() + size_t(c) * 4, 16);
    }
}

// Copies the last lighting in sample order, four floats each with 1 in the fourth once lit.
// Entries of a larger buffer beyond the sample count are left untouched.
void SystemSolver::CopyInputLighting(InputLightingBuffer& buffer) const
{
    const uint32_t count = std::min(buffer.sampleCount, m_SampleCount);
    if (count > 0)
        std::memcpy(buffer.Values(), m_SampleLighting.Data(), size_t(count) * 16);
}

// Sorts transfer groups by probe. The core's list is read as runs of coefficientCount entries, one
// run per probe and cluster pair, with the pair taken from the run's first entry. The core is kept
// by pointer and must outlive the solver.
bool ProbeSolver::Build(const RadProbeSetCore& core, uint32_t outputCoefficients)
{
    m_Core = &core;
    m_ProbeCount = core.probeCount;
    m_CoreCoefficients = core.coefficientCount;
    m_OutputCoefficients = outputCoefficients;
    // An incomplete run at the end is ignored: 10 transfers with 4 coefficients make 2 groups. No
    // coefficients means no groups, which avoids dividing by zero.
    const uint32_t groups = m_CoreCoefficients > 0 ? core.transferCount / m_CoreCoefficients : 0;
    if (!m_ProbeStart.Allocate(size_t(m_ProbeCount) + 1) || !m_GroupTransfer.Allocate(groups) ||
        !m_GroupSource.Allocate(groups) || !m_Published.Allocate(size_t(m_ProbeCount) * 3 * outputCoefficients))
        return false;
    for (uint32_t g = 0; g < groups; ++g)
    {
        const uint32_t probe = core.transfers[size_t(g) * m_CoreCoefficients].target;
        if (probe < m_ProbeCount)
            ++m_ProbeStart[probe + 1];
    }
    for (uint32_t p = 0; p < m_ProbeCount; ++p)
        m_ProbeStart[p + 1] += m_ProbeStart[p];
    std::vector<uint32_t> fill(m_ProbeStart.Data(), m_ProbeStart.Data() + m_ProbeCount);
    for (uint32_t g = 0; g < groups; ++g)
    {
        const uint32_t probe = core.transfers[size_t(g) * m_CoreCoefficients].target;
        // The same range test as in the counting loop. Skipped groups leave unused slots at the
        // end of the array, outside every probe's range.
        if (probe < m_ProbeCount)
            m_GroupTransfer[fill[probe]++] = g * m_CoreCoefficients;
    }
    for (size_t g = 0; g < m_GroupSource.Size(); ++g)
        m_GroupSource[g] = &kZeroExitance;
    return true;
}

// Probes have no visibility bits here, so a single mean colour stands for the whole environment.
void ProbeSolver::SetEnvironment(const Environment* environment)
{
    m_EnvironmentMean[0] = m_EnvironmentMean[1] = m_EnvironmentMean[2] = 0.0f;
    if (Usable(environment))
        EnvironmentMean(*environment, m_EnvironmentMean);
}

bool ProbeSolver::WriteProbes(uint32_t begin, uint32_t end, float* staged, float threshold) const
{
    bool moved = false;
    // The core and the output may differ in coefficient count. Surplus core coefficients are
    // ignored, and surplus output ones stay at zero.
    const uint32_t used = std::min(m_CoreCoefficients, m_OutputCoefficients);
    const size_t recordFloats = size_t(3) * m_OutputCoefficients;
    for (uint32_t p = begin; p < end; ++p)
    {
        float* record = staged + size_t(p) * recordFloats;
        // The loops below add into the record, so it has to start from zero.
        std::fill(record, record + recordFloats, 0.0f);
        for (uint32_t g = m_ProbeStart[p]; g < m_ProbeStart[p + 1]; ++g)
        {
            // Null marks a group that reads the environment; an unresolved cluster points at the
            // zero value instead, so the two cases stay apart.
            const float* value = m_GroupSource[g] ? m_GroupSource[g]->v : m_EnvironmentMean;
            const ClusterTransfer* transfers = m_Core->transfers + m_GroupTransfer[g];
            for (uint32_t k = 0; k < used; ++k)
            {
                const float w = std::isfinite(transfers[k].weight) ? transfers[k].weight : 0.0f;
                // Coefficients are grouped by colour: with 4 output coefficients, red fills floats
                // 0 to 3, green 4 to 7 and blue 8 to 11.
                for (int c = 0; c < 3; ++c)
                    record[size_t(c) * m_OutputCoefficients + k] += w * value[c];
            }
        }
        const float* published = m_Published.Data() + size_t(p) * recordFloats;
        // Stops comparing at the first coefficient that moved; the remaining probes are still
        // written in full.
        for (size_t i = 0; i < recordFloats && !moved; ++i)
            moved = std::fabs(record[i] - published[i]) * 255.0f >= threshold;
    }
    return moved;
}

// Copies the records of all probes, so staged must be completely written first, not just one
// worker's range.
void ProbeSolver::Publish(const float* staged)
{
    if (m_Published.Size() > 0)
        std::memcpy(m_Published.Data(), staged, m_Published.Size() * sizeof(float));
}

} // namespace Enlighten
} // namespace GIKit
