#pragma once

// The GI kit's precomputed objects (input workspace, visibility data, radiosity system core,
// cluster-albedo material data, probe-set core) and the RGBX texture, with their readers, writers
// and releases.
//
// Stored layouts, little-endian, each after the u32 magic 0xAD105174:
//   input workspace   u32 16, GUID, u32 clusterCount, u32 pointCount,
//                     pointCount x {f32 x, y, z, u32 cluster < clusterCount, f32 normal x, y, z,
//                                   u16 texel x, u16 texel y (the output texel the sample lies in)}
//   visibility data   u32 length, length bytes; the solver reads the block as u32 sampleCount,
//                     u32 directionCount (at most 32), directionCount x {f32 x, y, z}, then a u32 of
//                     bits per sample (bit d: direction d is open from the sample); see
//                     ReadVisibilityLayout
//   system core       u32 36, GUID, i32 outputWidth, i32 outputHeight, u32 outputCount (1..5),
//                     u32 sourceCount, sourceCount x {GUID system, u32 firstCluster, u32 clusterCount},
//                     u32 transferCount, transferCount x {u32 cluster, u32 texel < width x height, f32 weight}
//   material data     u32 11, GUID, u32 materialCount, materialCount x {GUID id, u32 clusters, u32 flags}
//                     (material i covers the clusters that follow those of materials 0 .. i - 1)
//   probe-set core    u32 30, GUID, u32 probeCount, u32 coefficientCount (1..9), u32 sourceCount and
//                     sources as above, u32 transferCount (a multiple of coefficientCount),
//                     transferCount x {u32 cluster, u32 probe < probeCount, f32 weight}: one group of
//                     coefficientCount transfers per (probe, cluster), coefficients in order
// Transfers name clusters across systems: cluster c is cluster c - firstCluster of the source whose
// range holds it (sources sorted by firstCluster, not overlapping); a system core without sources
// names its own system's clusters from 0, a probe-set core without them only the environment. kEnvironmentCluster stands for what leaves the scene.
//   RGBX texture      u32 1, i32 width, i32 height, width x height 4-byte texels, row after row
// A GUID is two u64 words, low first. A system's outputs all have the core's output size, at
// least 1 x 1 and at most kMaxOutputTexels texels; texture sizes are at least 0. Every count is checked against the
// bytes that arrive (Geo::ReadArray); a reader returns null for a wrong magic or version, a bad size or count, or a
// short stream, and leaves nothing allocated.
#include "Platform/GIKit/GeoCore.h"

#include <cstdint>

namespace GIKit
{
namespace Geo
{

// A 4-byte-per-texel image. Made by the kit's factory, filled by Load; released through Release.
class GeoRGBXTexture : public IGeoReleasable
{
public:
    static constexpr uint32_t kVersion = 1;

    static GeoRGBXTexture* Create();
    void Release() override;

    // Replaces the contents with the stream's texture; section -1 reads the whole record. False
    // (and the texture empty) when the stream does not hold a valid texture.
    bool Load(IGeoStream& stream, int32_t section);
    bool Save(IGeoStream& stream) const;
    // Replaces the contents with width x height zero texels; false for negative sizes or when the
    // memory cannot be had.
    bool Resize(int32_t width, int32_t height);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const uint32_t* GetTexels() const { return m_Texels; }
    uint32_t* GetTexels() { return m_Texels; }

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() override;
    void Clear();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t* m_Texels = nullptr;
};

} // namespace Geo

namespace Enlighten
{

constexpr int32_t kMaxOutputs = 5;
// The largest output of one system: 4096 x 4096 texels.
constexpr int64_t kMaxOutputTexels = 4096 * 4096;

// A cluster number that stands for the environment: the rays that left the scene.
constexpr uint32_t kEnvironmentCluster = 0xFFFFFFFFu;
// The most visibility directions a sample has (one bit each).
constexpr uint32_t kMaxVisibilityDirections = 32;

// One input sample: where it is, its cluster, its unit normal and the output texel it lies in.
struct InputPoint
{
    float x, y, z;
    uint32_t cluster;
    float nx = 0, ny = 0, nz = 0;
    uint16_t texelX = 0, texelY = 0;
};
static_assert(sizeof(InputPoint) == 32);

struct InputWorkspace
{
    static constexpr uint32_t kVersion = 16;
    Geo::GeoGuid guid;
    uint32_t clusterCount = 0;
    uint32_t pointCount = 0;
    InputPoint* points = nullptr;
};

struct PrecomputedVisibilityData
{
    uint32_t length = 0;
    uint8_t* block = nullptr;
};

// The clusters firstCluster .. firstCluster + clusterCount - 1 of a core's transfers are the
// clusters 0 .. clusterCount - 1 of the system of that GUID.
struct TransferSource
{
    Geo::GeoGuid system;
    uint32_t firstCluster;
    uint32_t clusterCount;
};
static_assert(sizeof(TransferSource) == 24);

struct ClusterTransfer
{
    uint32_t cluster;
    uint32_t target; // a texel of the system's outputs, or a probe of a probe set
    float weight;
};

struct RadSystemCore
{
    static constexpr uint32_t kVersion = 36;
    Geo::GeoGuid guid; // the first 16 bytes of the stored core
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    // Outputs 0 .. outputCount - 1 are made for a system of this core (1: directional).
    uint32_t outputCount = 0;
    uint32_t sourceCount = 0;
    TransferSource* sources = nullptr;
    uint32_t transferCount = 0;
    ClusterTransfer* transfers = nullptr;
};

struct MaterialEntry
{
    Geo::GeoGuid id;
    uint32_t clusters;
    uint32_t flags;
};

struct ClusterAlbedoWorkspaceMaterialData
{
    static constexpr uint32_t kVersion = 11;
    Geo::GeoGuid guid;
    uint32_t materialCount = 0;
    MaterialEntry* materials = nullptr;
};

struct RadProbeSetCore
{
    static constexpr uint32_t kVersion = 30;
    Geo::GeoGuid guid;
    uint32_t probeCount = 0;
    uint32_t coefficientCount = 0;
    uint32_t sourceCount = 0;
    TransferSource* sources = nullptr;
    uint32_t transferCount = 0;
    ClusterTransfer* transfers = nullptr;
};

// The visibility block as the solver reads it; the pointers are into the block.
struct VisibilityLayout
{
    uint32_t sampleCount = 0;
    uint32_t directionCount = 0;
    const uint8_t* directions = nullptr; // directionCount x 3 f32
    const uint8_t* bits = nullptr;       // sampleCount x u32
};

// Readers: a new object of the kit's allocator, or null.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream);
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream);

// Writers (the offline bake's): true when every byte was written.
bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& workspace);
bool WritePrecomputedVisibilityData(Geo::IGeoStream& stream, const PrecomputedVisibilityData& data);
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& core);
bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& data);
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& core);

// Releases of what the readers made: their data blocks, then the object. Null does nothing.
void ReleaseInputWorkspace(InputWorkspace* workspace);
void ReleasePrecomputedVisibilityData(PrecomputedVisibilityData* data);
void ReleaseRadSystemCore(RadSystemCore* core);
void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data);
void ReleaseRadProbeSetCore(RadProbeSetCore* core);

// The layout of the block; false when its sizes and counts do not add up to its length exactly
// or it has more than kMaxVisibilityDirections directions.
bool ReadVisibilityLayout(const PrecomputedVisibilityData& data, VisibilityLayout& layout);

// The size of output outputIndex (0 .. kMaxOutputs - 1) of the core; false without a core.
bool GetOutputSize(const RadSystemCore* core, int32_t outputIndex, int32_t& width, int32_t& height);

} // namespace Enlighten
} // namespace GIKit
