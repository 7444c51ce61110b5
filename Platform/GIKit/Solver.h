#pragma once

// The GI kit's cluster solver: what one system and one probe set keep between steps, and the
// block operations a step runs on the workers.
//
// A step, per system (all values red, green, blue):
//   1. Input lighting of every sample: each directional light gives colour x max(0, n.-d) x the
//      sample's visibility toward -d (the bit of the nearest open-able direction above its
//      surface); each point and spot light colour x falloff(d^2 / range^2) x max(0, n.l), spots
//      faded linearly in the cosine between the outer and the inner half-angle, unoccluded; plus
//      the environment through the visibility directions: sum over the directions above the
//      surface of open x L(d) x cos / sum of cos, L(d) the environment's mean over the cube
//      texels nearest to d.
//   2. Per cluster: E = the mean of its samples' input lighting; exitance
//      B = albedo x (E + bounce scale x last step's bounce) + emission.
//   3. After every system's B: each cluster's bounce = sum of its cluster transfers x B (the
//      texel transfers of its samples, averaged); each texel = indirect output scale x (sum of
//      its transfers x B + the environment its sample sees), RGBM8 so that 5 x alpha^y x rgb
//      gives it in the output's colour space (y = 1 linear, 0.45454547 gamma); output 1 the
//      weighted mean direction toward the clusters it sees (rgb = dir / 2 + 1/2, alpha its
//      length); probes: sum of harmonic weights x B plus the environment's mean for the rays that
//      leave.
// Temporal coherence: a system whose texels all moved less than the threshold (in steps of 1/255
// of the decoded value) keeps its published output; a probe set likewise per coefficient.
#include "Platform/GIKit/Albedo.h"
#include "Platform/GIKit/Commands.h"
#include "Platform/GIKit/PrecomputedData.h"

#include <cstdint>
#include <cstring>

namespace GIKit
{
namespace Enlighten
{

struct Float4
{
    float v[4];
};

// A block of the kit's allocator, zeroed, of trivially copyable elements; freed with its holder.
template <class T>
class KitArray
{
public:
    KitArray() = default;
    ~KitArray() { GEO_FREE(m_Data); }
    KitArray(const KitArray&) = delete;
    KitArray& operator=(const KitArray&) = delete;

    bool Allocate(size_t count)
    {
        GEO_FREE(m_Data);
        m_Data = nullptr;
        m_Size = 0;
        if (count == 0)
            return true;
        m_Data = static_cast<T*>(GEO_ALLOC(count * sizeof(T), 16));
        if (!m_Data)
            return false;
        std::memset(static_cast<void*>(m_Data), 0, count * sizeof(T));
        m_Size = count;
        return true;
    }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    T* m_Data = nullptr;
    size_t m_Size = 0;
};

// A light as a step reads it.
struct PreparedLight
{
    int32_t type = 0;
    float colour[3] = {};
    float position[3] = {};
    float direction[3] = {}; // the way the light travels, unit length
    float inverseRangeSquared = 0;
    float cosOuter = 0;
    float cosInner = 0;
    float falloff[16] = {};
};

// The light's description as the step reads it; false for a kind the solver has no use for.
bool PrepareLight(int32_t type, const uint8_t* description, PreparedLight& light);
// The falloff table at x = d^2 / range^2: 0 from x = 1 on, linear between the table's knots
// (entry i at x = r_i^2 for i = 2 .. 14, entry 1 at x = 1), entry 14 below its knot.
float SampleFalloff(const float table[16], float x);

// RGBM8 of a value in the output's colour space (0 gamma, else linear), and its decode.
uint32_t EncodeRgbm(const float value[3], int32_t colorSpace);
void DecodeRgbm(uint32_t texel, int32_t colorSpace, float value[3]);

// An environment as the solver holds it: six faces (+X, -X, +Y, -Y, +Z, -Z) of resolution x
// resolution texels of four floats, rows as a cube face's camera reads them back.
struct Environment
{
    int32_t resolution = 0;
    float* faces = nullptr;
};

// A system's precomputed reading and its state across steps.
class SystemSolver
{
public:
    // False for data that does not fit together: a visibility block whose layout is damaged or
    // whose sample count is not the workspace's, a sample whose texel lies outside the outputs, a
    // workspace with more clusters than samples (each cluster holds a sample that names it; refused
    // before anything is sized by the count).
    bool Build(const RadSystemCore& core, const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility);

    // Points every transfer at the exitance it reads; find(guid) gives a system's solver or null.
    template <class Find>
    void Resolve(Find&& find);

    // Phase one over clusters [begin, end): input lighting and exitance.
    void LightClusters(uint32_t begin, uint32_t end, const PreparedLight* lights, size_t lightCount, float bounceScale);
    // Phase two over clusters: the bounce of the next step.
    void GatherBounce(uint32_t begin, uint32_t end);
    // Phase two over texels [begin, end) into the staged outputs; true when a texel moved by at
    // least the threshold against the published output.
    bool WriteTexels(uint32_t begin, uint32_t end, uint32_t* const* staged, uint32_t outputCount,
                     int32_t colorSpace, float outputScale, float threshold) const;
    // The environment through the visibility directions, for the step (null: none).
    void SetEnvironment(const Environment* environment);
    // Takes the staged outputs as published.
    void Publish(uint32_t* const* staged, uint32_t outputCount);

    void SetAlbedo(const AlbedoBuffer* albedo, const EmissiveBuffer* emissive);
    void CopyInputLighting(InputLightingBuffer& buffer) const;

    uint32_t GetClusterCount() const { return m_ClusterCount; }
    uint32_t GetTexelCount() const { return m_TexelCount; }
    const Float4* GetExitance() const { return m_Exitance.Data(); }
    const Float4* GetCentroids() const { return m_Centroids.Data(); }

private:
    void LightSample(uint32_t sample, const PreparedLight* lights, size_t lightCount, float out[3], float env[3]) const;
    float Visibility(uint32_t sample, const float normal[3], const float toward[3]) const;

    const RadSystemCore* m_Core = nullptr;
    const InputPoint* m_Points = nullptr;
    uint32_t m_SampleCount = 0;
    uint32_t m_ClusterCount = 0;
    uint32_t m_TexelCount = 0;
    uint32_t m_Width = 0;
    uint32_t m_DirectionCount = 0;
    float m_Directions[kMaxVisibilityDirections][3] = {};
    Float4 m_DirectionRadiance[kMaxVisibilityDirections] = {};
    bool m_HasEnvironment = false;
    KitArray<uint32_t> m_Visibility;     // per sample
    KitArray<uint32_t> m_ClusterStart;   // clusterCount + 1
    KitArray<uint32_t> m_ClusterSamples; // samples by cluster
    KitArray<int32_t> m_TexelSample;     // per texel, -1 without one
    KitArray<uint32_t> m_TexelStart;     // texelCount + 1
    KitArray<uint32_t> m_TexelCluster;
    KitArray<float> m_TexelWeight;
    KitArray<const Float4*> m_TexelSource;
    KitArray<const Float4*> m_TexelCentroid; // with a directional output only
    KitArray<uint32_t> m_BounceStart;    // clusterCount + 1
    KitArray<uint32_t> m_BounceCluster;
    KitArray<float> m_BounceWeight;
    KitArray<const Float4*> m_BounceSource;
    KitArray<Float4> m_Albedo;
    KitArray<Float4> m_Emission;
    KitArray<Float4> m_Exitance;
    KitArray<Float4> m_Bounce;
    KitArray<Float4> m_Centroids;
    KitArray<Float4> m_SampleLighting;
    KitArray<Float4> m_SampleEnvironment;
    KitArray<uint32_t> m_Published[kMaxOutputs];
};

// A probe set's reading of its core and its published coefficients.
class ProbeSolver
{
public:
    // False when the memory cannot be had.
    bool Build(const RadProbeSetCore& core, uint32_t outputCoefficients);
    template <class Find>
    void Resolve(Find&& find);
    void SetEnvironment(const Environment* environment);
    // Probes [begin, end) into staged records of 3 x outputCoefficients floats; true when a
    // coefficient moved by at least the threshold (in steps of 1/255).
    bool WriteProbes(uint32_t begin, uint32_t end, float* staged, float threshold) const;
    void Publish(const float* staged);
    uint32_t GetProbeCount() const { return m_ProbeCount; }

private:
    const RadProbeSetCore* m_Core = nullptr;
    uint32_t m_ProbeCount = 0;
    uint32_t m_CoreCoefficients = 0;
    uint32_t m_OutputCoefficients = 0;
    float m_EnvironmentMean[3] = {};
    KitArray<uint32_t> m_ProbeStart; // probeCount + 1, groups by probe
    KitArray<uint32_t> m_GroupTransfer; // the group's first transfer in the core
    KitArray<const Float4*> m_GroupSource; // null: the environment
    KitArray<float> m_Published;
};

// Where a global cluster of a core lies: its source's system and the cluster there; false for the
// environment or a cluster no source holds. A core without sources names the clusters of `own`.
bool FindTransferSource(const TransferSource* sources, uint32_t sourceCount, const Geo::GeoGuid& own,
                        uint32_t cluster, Geo::GeoGuid& system, uint32_t& local);

extern const Float4 kZeroExitance;

template <class Find>
void SystemSolver::Resolve(Find&& find)
{
    const auto source = [&](uint32_t cluster, const Float4*& exitance, const Float4*& centroid) {
        exitance = &kZeroExitance;
        centroid = &kZeroExitance;
        Geo::GeoGuid system;
        uint32_t local = 0;
        if (!FindTransferSource(m_Core->sources, m_Core->sourceCount, m_Core->guid, cluster, system, local))
            return;
        const SystemSolver* solver = find(system);
        if (!solver || local >= solver->m_ClusterCount)
            return;
        exitance = solver->m_Exitance.Data() + local;
        centroid = solver->m_Centroids.Data() + local;
    };
    const Float4* unused = nullptr;
    for (size_t i = 0; i < m_TexelSource.Size(); ++i)
        source(m_TexelCluster[i], m_TexelSource[i], m_TexelCentroid.Size() > 0 ? m_TexelCentroid[i] : unused);
    for (size_t i = 0; i < m_BounceSource.Size(); ++i)
        source(m_BounceCluster[i], m_BounceSource[i], unused);
}

template <class Find>
void ProbeSolver::Resolve(Find&& find)
{
    for (size_t g = 0; g < m_GroupSource.Size(); ++g)
    {
        const uint32_t cluster = m_Core->transfers[m_GroupTransfer[g]].cluster;
        m_GroupSource[g] = cluster == kEnvironmentCluster ? nullptr : &kZeroExitance;
        Geo::GeoGuid system;
        uint32_t local = 0;
        // A probe set has no clusters of its own: without sources only the environment is seen.
        if (cluster == kEnvironmentCluster || m_Core->sourceCount == 0 ||
            !FindTransferSource(m_Core->sources, m_Core->sourceCount, Geo::GeoGuid{}, cluster, system, local))
            continue;
        const SystemSolver* solver = find(system);
        if (solver && local < solver->GetClusterCount())
            m_GroupSource[g] = solver->GetExitance() + local;
    }
}

} // namespace Enlighten
} // namespace GIKit
