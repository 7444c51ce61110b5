// Readers, writers and releases of the GI kit's precomputed objects and of the RGBX texture.
#include "Platform/GIKit/PrecomputedData.h"

#include <cstring>
#include <new>

namespace GIKit
{
namespace Geo
{

// Turns streams into the kit's precomputed objects and back, and owns the texel block of the RGBX
// texture. Each reader allocates an empty object, fills it field by field in stored order, checks
// ranges as it goes, and on any failure hands the partly filled object to its release function.
// That works because array pointers start null and are set only once a whole array has arrived.
// The writers emit the same fields in the same order, so a layout change has to be made in both.
// ReadVisibilityLayout is a second step that interprets an already loaded visibility block.
GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* memory = GEO_ALLOC(sizeof(GeoRGBXTexture), 16);
    return memory ? new (memory) GeoRGBXTexture() : nullptr;
}

void GeoRGBXTexture::Release()
{
    // The destructor runs first because it frees the texels through m_Texels, which lies inside
    // the memory given back next. No member may be touched after that.
    this->~GeoRGBXTexture();
    GEO_FREE(this);
}

GeoRGBXTexture::~GeoRGBXTexture()
{
    Clear();
}

void GeoRGBXTexture::Clear()
{
    GEO_FREE(m_Texels);
    // Nulling the pointer lets Clear run again, from Load, Resize or the destructor, without
    // freeing the block twice.
    m_Texels = nullptr;
    m_Width = 0;
    m_Height = 0;
}

bool GeoRGBXTexture::Resize(int32_t width, int32_t height)
{
    // The old texels go before the arguments are checked, so a failed Resize leaves the texture
    // empty instead of unchanged.
    Clear();
    if (width < 0 || height < 0)
        return false;
    // Widening before multiplying keeps this exact: two non-negative 32-bit sizes give less than
    // 2^62, so even the byte count, four times that, fits in 64 bits. A zero side gives no block
    // but still succeeds, and a 0 x 5 texture keeps its height of 5.
    const uint64_t texels = uint64_t(width) * uint64_t(height);
    if (texels > 0)
    {
        m_Texels = static_cast<uint32_t*>(GEO_ALLOC(size_t(texels * 4), 16));
        if (!m_Texels)
            return false;
        std::memset(m_Texels, 0, size_t(texels * 4));
    }
    m_Width = width;
    m_Height = height;
    return true;
}

bool GeoRGBXTexture::Load(IGeoStream& stream, int32_t section)
{
    Clear();
    if (section != -1)
        return false;
    int32_t width = 0;
    int32_t height = 0;
    if (!ReadHeader(stream, kVersion) || !ReadI32(stream, width) || !ReadI32(stream, height) || width < 0 || height < 0)
        return false;
    void* texels = nullptr;
    if (!ReadArray(stream, 4, uint64_t(width) * uint64_t(height), texels))
        return false;
    // The members are set only after every read has succeeded, so the texture is either complete
    // or still empty from the Clear above.
    m_Texels = static_cast<uint32_t*>(texels);
    m_Width = width;
    m_Height = height;
    return true;
}

bool GeoRGBXTexture::Save(IGeoStream& stream) const
{
    const uint64_t texels = uint64_t(m_Width) * uint64_t(m_Height);
    // An empty texture has a null texel pointer, so Write is skipped and the record ends after the
    // two sizes.
    return WriteHeader(stream, kVersion) && WriteI32(stream, m_Width) && WriteI32(stream, m_Height) &&
           (texels == 0 || stream.Write(m_Texels, 4, texels) == texels);
}

} // namespace Geo

namespace Enlighten
{
namespace
{

template <class T>
T* NewObject()
{
    return Geo::GeoNew<T>();
}

// Sets elements only on success, so a failed read leaves the object's pointer null for its release
// function. The bytes are used as T without conversion, so T's memory layout has to equal the
// stored one.
template <class T>
bool ReadElements(Geo::IGeoStream& stream, uint32_t count, T*& elements)
{
    void* block = nullptr;
    if (!Geo::ReadArray(stream, sizeof(T), count, block))
        return false;
    elements = static_cast<T*>(block);
    return true;
}

template <class T>
bool WriteElements(Geo::IGeoStream& stream, const T* elements, uint32_t count)
{
    return count == 0 || stream.Write(elements, sizeof(T), count) == count;
}

bool TransfersWithin(const ClusterTransfer* transfers, uint32_t count, uint64_t targets)
{
    for (uint32_t i = 0; i < count; ++i)
        if (transfers[i].target >= targets)
            return false;
    return true;
}

// Sources in ascending order of their first cluster, none overlapping the next, none holding the
// environment cluster.
bool SourcesOrdered(const TransferSource* sources, uint32_t count)
{
    // One past the last cluster of the previous source. With sources {first 0, count 10} and
    // {first 10, count 5} it goes 0, 10, 15; a second source starting at 9 would be refused
    // because 9 < 10.
    uint64_t end = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (sources[i].firstCluster < end)
            return false;
        // Added in 64 bits, since a 32-bit sum could wrap to a small number and pass both checks.
        end = uint64_t(sources[i].firstCluster) + sources[i].clusterCount;
        // As end is one past the last cluster, equality is allowed: the last cluster is then
        // 0xFFFFFFFE, just below the environment's number.
        if (end > kEnvironmentCluster)
            return false;
    }
    return true;
}

bool ReadSources(Geo::IGeoStream& stream, uint32_t& count, TransferSource*& sources)
{
    return Geo::ReadU32(stream, count) && ReadElements(stream, count, sources) && SourcesOrdered(sources, count);
}

// Groups of coefficientCount transfers, each of one probe and one cluster.
bool ProbeGroupsWhole(const ClusterTransfer* transfers, uint32_t count, uint32_t coefficientCount)
{
    // The zero test must come before the remainder, which would otherwise divide by zero. A whole
    // number of groups also keeps transfers[i + k] below inside the array.
    if (coefficientCount == 0 || count % coefficientCount != 0)
        return false;
    // Compares each transfer with the first of its group. With 4 coefficients and 8 transfers, i
    // takes 0 and 4, and entries 1 to 3 and 5 to 7 must repeat the cluster and target of entries 0
    // and 4.
    for (uint32_t i = 0; i < count; i += coefficientCount)
        for (uint32_t k = 1; k < coefficientCount; ++k)
            if (transfers[i + k].cluster != transfers[i].cluster || transfers[i + k].target != transfers[i].target)
                return false;
    return true;
}

uint32_t LoadU32(const uint8_t* bytes)
{
    uint32_t value;
    // Copying avoids reading a byte block through a uint32_t pointer, which would break the
    // aliasing and alignment rules.
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

} // namespace

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream)
{
    InputWorkspace* workspace = NewObject<InputWorkspace>();
    if (!workspace)
        return nullptr;
    bool ok = Geo::ReadHeader(stream, InputWorkspace::kVersion) && Geo::ReadGuid(stream, workspace->guid) &&
              Geo::ReadU32(stream, workspace->clusterCount) && Geo::ReadU32(stream, workspace->pointCount) &&
              ReadElements(stream, workspace->pointCount, workspace->points);
    // Checking ok in the loop condition keeps points from being touched when its read failed, and
    // ends the scan at the first cluster out of range.
    for (uint32_t i = 0; ok && i < workspace->pointCount; ++i)
        ok = workspace->points[i].cluster < workspace->clusterCount;
    if (!ok)
    {
        ReleaseInputWorkspace(workspace);
        return nullptr;
    }
    return workspace;
}

PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream)
{
    PrecomputedVisibilityData* data = NewObject<PrecomputedVisibilityData>();
    if (!data)
        return nullptr;
    uint32_t magic = 0;
    // ReadHeader does not fit here, because the u32 after the magic is the block's length and not
    // a version. The contents of the block are left to ReadVisibilityLayout.
    if (!Geo::ReadU32(stream, magic) || magic != Geo::kFileMagic || !Geo::ReadU32(stream, data->length) ||
        !ReadElements(stream, data->length, data->block))
    {
        ReleasePrecomputedVisibilityData(data);
        return nullptr;
    }
    return data;
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream)
{
    RadSystemCore* core = NewObject<RadSystemCore>();
    if (!core)
        return nullptr;
    // The order matters: both sizes are known to be positive before their product is compared with
    // the limit, and the product is taken in 64 bits. An 8192 x 2048 output meets the limit
    // exactly and passes.
    bool ok =
        Geo::ReadHeader(stream, RadSystemCore::kVersion) && Geo::ReadGuid(stream, core->guid) &&
        Geo::ReadI32(stream, core->outputWidth) && Geo::ReadI32(stream, core->outputHeight) && core->outputWidth > 0 &&
        core->outputHeight > 0 && int64_t(core->outputWidth) * int64_t(core->outputHeight) <= kMaxOutputTexels &&
        Geo::ReadU32(stream, core->outputCount) && core->outputCount >= 1 && core->outputCount <= uint32_t(kMaxOutputs) &&
        ReadSources(stream, core->sourceCount, core->sources);
    // The number of texels bounds every transfer's target, so a 64 x 32 core accepts targets 0 to
    // 2047.
    const int64_t texels = ok ? int64_t(core->outputWidth) * int64_t(core->outputHeight) : 0;
    ok = ok && Geo::ReadU32(stream, core->transferCount) &&
         ReadElements(stream, core->transferCount, core->transfers) &&
         TransfersWithin(core->transfers, core->transferCount, uint64_t(texels));
    if (!ok)
    {
        ReleaseRadSystemCore(core);
        return nullptr;
    }
    return core;
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream)
{
    ClusterAlbedoWorkspaceMaterialData* data = NewObject<ClusterAlbedoWorkspaceMaterialData>();
    if (!data)
        return nullptr;
    if (!Geo::ReadHeader(stream, ClusterAlbedoWorkspaceMaterialData::kVersion) || !Geo::ReadGuid(stream, data->guid) ||
        !Geo::ReadU32(stream, data->materialCount) || !ReadElements(stream, data->materialCount, data->materials))
    {
        ReleaseClusterAlbedoWorkspaceMaterialData(data);
        return nullptr;
    }
    return data;
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream)
{
    RadProbeSetCore* core = NewObject<RadProbeSetCore>();
    if (!core)
        return nullptr;
    // The coefficient count is confined to 1..9 before any array is read, and targets are checked
    // against probeCount here where a system core uses texels. ProbeGroupsWhole comes last because
    // it needs the complete transfer array.
    if (!Geo::ReadHeader(stream, RadProbeSetCore::kVersion) || !Geo::ReadGuid(stream, core->guid) ||
        !Geo::ReadU32(stream, core->probeCount) || !Geo::ReadU32(stream, core->coefficientCount) ||
        core->coefficientCount < 1 || core->coefficientCount > 9 ||
        !ReadSources(stream, core->sourceCount, core->sources) || !Geo::ReadU32(stream, core->transferCount) ||
        !ReadElements(stream, core->transferCount, core->transfers) ||
        !TransfersWithin(core->transfers, core->transferCount, core->probeCount) ||
        !ProbeGroupsWhole(core->transfers, core->transferCount, core->coefficientCount))
    {
        ReleaseRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& workspace)
{
    return Geo::WriteHeader(stream, InputWorkspace::kVersion) && Geo::WriteGuid(stream, workspace.guid) &&
           Geo::WriteU32(stream, workspace.clusterCount) && Geo::WriteU32(stream, workspace.pointCount) &&
           WriteElements(stream, workspace.points, workspace.pointCount);
}

bool WritePrecomputedVisibilityData(Geo::IGeoStream& stream, const PrecomputedVisibilityData& data)
{
    return Geo::WriteU32(stream, Geo::kFileMagic) && Geo::WriteU32(stream, data.length) &&
           WriteElements(stream, data.block, data.length);
}

// Writes the values as they are, without the range checks of ReadRadSystemCore, so the caller must
// supply sizes, sources and targets that the reader will accept.
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& core)
{
    return Geo::WriteHeader(stream, RadSystemCore::kVersion) && Geo::WriteGuid(stream, core.guid) &&
           Geo::WriteI32(stream, core.outputWidth) && Geo::WriteI32(stream, core.outputHeight) &&
           Geo::WriteU32(stream, core.outputCount) && Geo::WriteU32(stream, core.sourceCount) &&
           WriteElements(stream, core.sources, core.sourceCount) && Geo::WriteU32(stream, core.transferCount) &&
           WriteElements(stream, core.transfers, core.transferCount);
}

bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& data)
{
    return Geo::WriteHeader(stream, ClusterAlbedoWorkspaceMaterialData::kVersion) &&
           Geo::WriteGuid(stream, data.guid) && Geo::WriteU32(stream, data.materialCount) &&
           WriteElements(stream, data.materials, data.materialCount);
}

// The transfers have to be grouped by probe and cluster already, with coefficientCount entries per
// group; nothing is sorted here, and ReadRadProbeSetCore refuses broken groups.
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& core)
{
    return Geo::WriteHeader(stream, RadProbeSetCore::kVersion) && Geo::WriteGuid(stream, core.guid) &&
           Geo::WriteU32(stream, core.probeCount) && Geo::WriteU32(stream, core.coefficientCount) &&
           Geo::WriteU32(stream, core.sourceCount) && WriteElements(stream, core.sources, core.sourceCount) &&
           Geo::WriteU32(stream, core.transferCount) && WriteElements(stream, core.transfers, core.transferCount);
}

void ReleaseInputWorkspace(InputWorkspace* workspace)
{
    if (!workspace)
        return;
    // The array goes first, since its pointer is lost with the object. GEO_FREE ignores null, so
    // this also serves a workspace whose read failed before its points arrived.
    GEO_FREE(workspace->points);
    Geo::GeoDelete(workspace);
}

void ReleasePrecomputedVisibilityData(PrecomputedVisibilityData* data)
{
    if (!data)
        return;
    GEO_FREE(data->block);
    Geo::GeoDelete(data);
}

void ReleaseRadSystemCore(RadSystemCore* core)
{
    if (!core)
        return;
    GEO_FREE(core->sources);
    GEO_FREE(core->transfers);
    Geo::GeoDelete(core);
}

void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data)
{
    if (!data)
        return;
    GEO_FREE(data->materials);
    Geo::GeoDelete(data);
}

void ReleaseRadProbeSetCore(RadProbeSetCore* core)
{
    if (!core)
        return;
    GEO_FREE(core->sources);
    GEO_FREE(core->transfers);
    Geo::GeoDelete(core);
}

bool ReadVisibilityLayout(const PrecomputedVisibilityData& data, VisibilityLayout& layout)
{
    // Reset first, so a refused block leaves zero counts and null pointers and not values from an
    // earlier call.
    layout = VisibilityLayout();
    if (!data.block || data.length < 8)
        return false;
    const uint32_t samples = LoadU32(data.block);
    const uint32_t directions = LoadU32(data.block + 4);
    if (directions > kMaxVisibilityDirections)
        return false;
    // Two u32 counts, then 12 bytes per direction and 4 per sample. For 2 samples and 3 directions
    // that is 8 + 36 + 8 = 52 bytes, with the bits starting at offset 44. The 64-bit sum cannot
    // wrap, so a huge sample count simply fails to match the length.
    const uint64_t expected = 8 + uint64_t(directions) * 12 + uint64_t(samples) * 4;
    if (expected != data.length)
        return false;
    layout.sampleCount = samples;
    layout.directionCount = directions;
    // Both pointers look into data.block and own nothing, so the layout is usable only until the
    // visibility data is released.
    layout.directions = data.block + 8;
    layout.bits = data.block + 8 + size_t(directions) * 12;
    return true;
}

bool GetOutputSize(const RadSystemCore* core, int32_t outputIndex, int32_t& width, int32_t& height)
{
    // The index is compared with kMaxOutputs, not with the core's outputCount, so index 4 succeeds
    // even for a core with one output. On failure width and height keep the caller's values.
    if (!core || outputIndex < 0 || outputIndex >= kMaxOutputs)
        return false;
    width = core->outputWidth;
    height = core->outputHeight;
    return true;
}

} // namespace Enlighten
} // namespace GIKit
