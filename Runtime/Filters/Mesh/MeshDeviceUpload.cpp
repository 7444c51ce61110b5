#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <atomic>
#include <cstring>

// The mesh's device copy: the upload of what changed, the draw records, the skin buffers and the
// load policy.

// A device buffer and the count of the rendering records that hold it. A record replaced while a
// render node still holds it shares its buffers with the mesh's new record; whichever lets a
// buffer go last deletes it.
struct MeshDeviceBuffer
{
    std::atomic<int32_t> holders{1};
    GfxBuffer* buffer = nullptr;
    GfxDevice* device = nullptr;
};

namespace
{
// The device a mesh's buffers are made, filled, drawn and deleted through: the current one. With
// the threaded device client that is the client, whose buffer proxies its draws resolve; the
// device behind it belongs to the render worker's thread.
GfxDevice* BufferDevice()
{
    return GetGfxDevicePtr();
}

MeshDeviceBuffer* MakeDeviceBuffer(GfxDevice& device, bool index)
{
    GfxBuffer* buffer = index ? device.CreateIndexBuffer() : device.CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    MeshDeviceBuffer* owner = MIREL_NEW(MeshDeviceBuffer, kMemVertexData);
    owner->buffer = buffer;
    owner->device = &device;
    return owner;
}

MeshDeviceBuffer* RetainDeviceBuffer(MeshDeviceBuffer* owner)
{
    if (owner != nullptr)
        owner->holders.fetch_add(1, std::memory_order_relaxed);
    return owner;
}

void DropDeviceBuffer(MeshDeviceBuffer*& owner)
{
    MeshDeviceBuffer* dropped = owner;
    owner = nullptr;
    if (dropped == nullptr || dropped->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Buffers of a device that is gone went with it.
    if (dropped->device == BufferDevice())
        dropped->device->DeleteBuffer(dropped->buffer);
    MIREL_DELETE(dropped, kMemVertexData);
}

bool IsShared(const MeshDeviceBuffer* owner)
{
    return owner != nullptr && owner->holders.load(std::memory_order_relaxed) > 1;
}

constexpr uint32_t kNormalOrTangent = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
constexpr uint32_t kTexCoords = 0x78;

// The channels whose declaration entry names a stream the record has no room for are left out.
void DropChannelsOutsideStreams(VertexChannelsLayout& layout, int32_t streamCount)
{
    for (VertexChannelsLayout::Channel& channel : layout.channels)
        if (channel.dimension != 0 && channel.stream >= streamCount)
            channel = {0, 0, 0, 0};
}
} // namespace

SharedMeshRenderingData::SharedMeshRenderingData(const SharedMeshRenderingData& other)
    : ThreadSharedObject(kMemVertexData), indexBuffer(other.indexBuffer), vertexFormat(other.vertexFormat),
      channelMask(other.channelMask), vertexCount(other.vertexCount), device(other.device)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        streams[s] = other.streams[s];
        m_StreamOwners[s] = RetainDeviceBuffer(other.m_StreamOwners[s]);
    }
    m_IndexOwner = RetainDeviceBuffer(other.m_IndexOwner);
    std::memcpy(channels, other.channels, sizeof(channels));
}

GfxBuffer* SharedMeshRenderingData::CreateIndexBuffer()
{
    GfxDevice* resource = BufferDevice();
    if (m_IndexOwner == nullptr && resource != nullptr)
        m_IndexOwner = MakeDeviceBuffer(*resource, true);
    indexBuffer = m_IndexOwner != nullptr ? m_IndexOwner->buffer : nullptr;
    return indexBuffer;
}

GfxBuffer* SharedMeshRenderingData::CreateVertexBuffer(int stream)
{
    GfxDevice* resource = BufferDevice();
    if (m_StreamOwners[stream] == nullptr && resource != nullptr)
        m_StreamOwners[stream] = MakeDeviceBuffer(*resource, false);
    streams[stream].buffer = m_StreamOwners[stream] != nullptr ? m_StreamOwners[stream]->buffer : nullptr;
    return streams[stream].buffer;
}

void SharedMeshRenderingData::ReleaseIndexBuffer()
{
    DropDeviceBuffer(m_IndexOwner);
    indexBuffer = nullptr;
}

void SharedMeshRenderingData::ReleaseVertexBuffer(int stream)
{
    DropDeviceBuffer(m_StreamOwners[stream]);
    streams[stream] = Stream();
}

bool SharedMeshRenderingData::IsIndexBufferShared() const
{
    return IsShared(m_IndexOwner);
}

bool SharedMeshRenderingData::IsVertexBufferShared(int stream) const
{
    return IsShared(m_StreamOwners[stream]);
}

void SharedMeshRenderingData::ReleaseBuffers()
{
    ReleaseIndexBuffer();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        ReleaseVertexBuffer(s);
    vertexFormat = nullptr;
}

void SharedMeshRenderingData::ReleaseDeviceBuffers()
{
    ReleaseBuffers();
    for (ChannelInfo& channel : channels)
        channel = ChannelInfo();
    channelMask = 0;
    vertexCount = 0;
    device = nullptr;
}

int32_t SharedMeshRenderingData::AppendStreams(MeshDrawRecord& out, bool fresh) const
{
    if (fresh)
    {
        out = MeshDrawRecord();
        out.indexBuffer = indexBuffer;
        out.format = vertexFormat;
        out.vertexCount = vertexCount;
    }
    else
    {
        // Default streams come last: those of an earlier fill make room for these.
        out.streamCount = out.meshStreamCount;
    }
    // Every stream up to the last one in use, so that stream numbers match the format's; a stream
    // without channels in between binds nothing and no channel reads it.
    const int32_t used = vertexFormat != nullptr && channelMask != 0 ? vertexFormat->NextFreeStream() : 0;
    int32_t appended = 0;
    for (int32_t s = 0; s < used; ++s)
    {
        if (out.streamCount >= kMaxVertexStreams)
        {
            out.streamsDropped = true;
            break;
        }
        out.streams[out.streamCount++] = {streams[s].buffer, int32_t(streams[s].stride)};
        ++appended;
    }
    out.meshStreamCount = out.streamCount;
    if (appended > 0)
    {
        out.availableChannels |= channelMask;
        if (!fresh && out.format != nullptr && out.secondFormat == nullptr)
            out.secondFormat = vertexFormat;
        else if (out.format == nullptr)
        {
            out.format = vertexFormat;
            out.vertexCount = vertexCount;
        }
    }
    return appended;
}

void AddDefaultVertexStreams(GfxDevice& device, MeshDrawRecord& out, uint32_t vertexCount, uint32_t requested,
                             uint32_t available)
{
    const uint32_t missing = requested & ~available & uint32_t(GetGraphicsCaps().defaultChannelMask);
    bool taken[2] = {false, false};
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= missing; ++c)
    {
        if ((missing & (1u << c)) == 0)
            continue;
        // A texture coordinate the mesh lacks reads a lower one when there is one (the format's
        // declaration does so), and then needs no stream of its own.
        if (((1u << c) & kTexCoords) != 0 && (available & kTexCoords & ((1u << c) - 1)) != 0)
            continue;
        const int kind = ((1u << c) & kNormalOrTangent) != 0 ? 1 : 0;
        if (taken[kind])
            continue;
        if (out.streamCount >= kMaxVertexStreams)
        {
            out.streamsDropped = true;
            return;
        }
        taken[kind] = true;
        out.streams[out.streamCount++] = device.GetDefaultVertexStream(kind, int32_t(vertexCount));
    }
}

void FinishMeshDrawRecord(MeshDrawRecord& out, uint32_t requested)
{
    out.declaration = nullptr;
    out.channels = 0;
    out.layout = {};
    out.requestedChannels = requested;
    GfxDevice* device = GetGfxDevicePtr();
    if (out.format == nullptr || device == nullptr)
        return;
    out.streamCount = out.meshStreamCount;
    AddDefaultVertexStreams(*device, out, out.vertexCount, requested, out.availableChannels);
    out.format->BuildDeclarationLayout(requested & (out.format->GetAvailableChannels() |
                                                    uint32_t(GetGraphicsCaps().defaultChannelMask) | kTexCoords),
                                       out.secondFormat, uint32_t(GetGraphicsCaps().defaultChannelMask), out.layout);
    if (out.streamsDropped)
    {
        // Not every stream found room: the cached declaration would name streams the record does
        // not bind, so this one reads only what is bound.
        DropChannelsOutsideStreams(out.layout, out.streamCount);
        out.declaration = device->GetVertexDeclaration(out.layout);
    }
    else
        out.declaration = out.format->GetVertexDeclaration(requested, out.secondFormat);
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (out.layout.channels[c].dimension != 0)
            out.channels |= 1u << c;
}

bool SharedMeshRenderingData::PrepareDrawBuffers(uint32_t requested, MeshDrawRecord& out, bool append) const
{
    if (vertexFormat == nullptr || vertexCount == 0)
    {
        if (!append)
            out = MeshDrawRecord();
        return false;
    }
    // The channels the record was first prepared for stay in its declaration.
    const uint32_t channels = append ? requested | out.requestedChannels : requested;
    AppendStreams(out, !append);
    FinishMeshDrawRecord(out, channels);
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

void AppendTriangleListIndices(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices)
{
    const uint64_t own = indices.size();
    for (SubMesh& sub : subMeshes)
    {
        if (sub.topology != kPrimitiveTriangleStrip && sub.topology != kPrimitiveQuads)
            continue;
        const uint32_t before = uint32_t(indices.size());
        sub.triangleListFirstByte = before * 2;
        sub.triangleListIndexCount = 0;
        const uint64_t j = sub.firstByte / 2;
        if ((sub.firstByte & 1) != 0 || j + sub.indexCount > own)
            continue;
        // Read by position: the array grows while it is read.
        if (sub.topology == kPrimitiveTriangleStrip && sub.indexCount > 2)
        {
            for (uint64_t l = 0; l + 2 < sub.indexCount; ++l)
            {
                const uint16_t a = indices[j + l], b = indices[j + l + 1], c = indices[j + l + 2];
                if (a == b || b == c || a == c)
                    continue;
                const bool odd = (l & 1) != 0;
                indices.push_back(odd ? b : a);
                indices.push_back(odd ? a : b);
                indices.push_back(c);
            }
        }
        else if (sub.topology == kPrimitiveQuads && sub.indexCount > 3)
        {
            for (uint64_t q = 0; q + 3 < sub.indexCount; q += 4)
            {
                const uint16_t a = indices[j + q], b = indices[j + q + 1], c = indices[j + q + 2],
                               d = indices[j + q + 3];
                for (uint16_t index : {a, b, c, a, c, d})
                    indices.push_back(index);
            }
        }
        sub.triangleListIndexCount = uint32_t(indices.size()) - before;
    }
}

void Mesh::UnshareRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return;
    SharedMeshRenderingData* copy = MIREL_NEW(SharedMeshRenderingData, kMemVertexData, *m_RenderingData);
    m_RenderingData->Release();
    m_RenderingData = copy;
}

void Mesh::UploadToDevice()
{
    // Without a graphics device there is nothing to upload into; the change bits stay set so that
    // the first upload with a device sends everything.
    GfxDevice* device = BufferDevice();
    if (device == nullptr || m_RenderingData == nullptr || m_SharedData == nullptr)
        return;
    bool verticesChanged = (m_StateFlags & kVerticesChanged) != 0;
    bool indicesChanged = (m_StateFlags & kIndicesChanged) != 0;
    uint32_t changedChannels = m_ChangedChannels;
    UnshareRenderingData();
    SharedMeshRenderingData& rendering = *m_RenderingData;
    if (rendering.device != device)
    {
        rendering.ReleaseDeviceBuffers();
        rendering.device = device;
        verticesChanged = indicesChanged = true;
        changedChannels = kShaderChannelsAll;
    }
    const int32_t usage = (m_StateFlags & kDynamic) != 0 ? 1 : 0;
    const int32_t streamed = (m_StateFlags & kStreamed) != 0 ? 1 : 0;

    // The triangle-list copies of strips and quads follow the mesh's own indices; where they lie
    // goes into the sub-mesh records, before the data is held for the device (a change then would
    // copy it all).
    dynamic_array<uint16_t> listIndices(kMemTempAlloc);
    bool withLists = false;
    if (indicesChanged)
    {
        for (const SubMesh& sub : m_SharedData->subMeshes)
            withLists = withLists || sub.topology == kPrimitiveTriangleStrip || sub.topology == kPrimitiveQuads;
        if (withLists && m_SharedData->GetIndexCount() > 0)
        {
            listIndices.assign(m_SharedData->GetIndices(), m_SharedData->GetIndices() + m_SharedData->GetIndexCount());
            dynamic_array<SubMesh> ranges(m_SharedData->subMeshes);
            AppendTriangleListIndices(ranges, listIndices);
            if (std::memcmp(ranges.data(), m_SharedData->subMeshes.data(), ranges.size() * sizeof(SubMesh)) != 0)
            {
                UnshareMeshData();
                m_SharedData->subMeshes = ranges;
            }
        }
    }

    // The device may read the bytes in place until it gives this reference back.
    SharedMeshData* held = AcquireSharedData();
    const SharedMeshData& data = *held;
    const VertexData& vertices = data.vertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    // A mesh that gave up its vertex bytes after load keeps what the device has.
    const bool hasVertexBytes = vertices.GetDataPtr() != nullptr || vertexCount == 0;
    if (verticesChanged && hasVertexBytes)
    {
        DeleteSkinBuffers();
        // A new layout or vertex count makes every stream new.
        const bool layoutChanged =
            rendering.vertexCount != vertexCount ||
            std::memcmp(rendering.channels, vertices.GetChannels(), sizeof(rendering.channels)) != 0;
        if (layoutChanged)
            changedChannels = kShaderChannelsAll;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            const size_t bytes = size_t(stream.stride) * vertexCount;
            if (stream.channelMask == 0 || bytes == 0 || uint64_t(stream.offset) + bytes > vertices.GetDataSize())
            {
                rendering.ReleaseVertexBuffer(s);
                continue;
            }
            if (rendering.streams[s].buffer != nullptr && (stream.channelMask & changedChannels) == 0)
                continue;
            // A buffer an older record still draws from keeps the bytes that record describes when
            // the layout changes; the new bytes go into a buffer of their own.
            if (layoutChanged && rendering.IsVertexBufferShared(s))
                rendering.ReleaseVertexBuffer(s);
            GfxBuffer* buffer = rendering.CreateVertexBuffer(s);
            rendering.streams[s].stride = stream.stride;
            if (buffer == nullptr)
                continue;
            device->UpdateBuffer(buffer, usage, streamed, bytes, vertices.GetDataPtr() + stream.offset, 1);
            device->SetBufferName(buffer, GetName());
        }
        VertexFormatCache* formats = GetVertexFormatCache();
        rendering.vertexFormat = formats != nullptr ? formats->GetVertexFormat(vertices.GetChannels()) : nullptr;
        std::memcpy(rendering.channels, vertices.GetChannels(), sizeof(rendering.channels));
        rendering.channelMask = vertices.GetChannelMask();
        rendering.vertexCount = vertexCount;
    }

    // Likewise its indices: sub-meshes that still count indices over an empty array.
    bool indicesGivenUp = false;
    for (const SubMesh& sub : data.subMeshes)
        indicesGivenUp = indicesGivenUp || (sub.indexCount > 0 && data.indexBuffer.empty());
    if (indicesChanged && !indicesGivenUp)
    {
        const uint32_t indexCount = data.GetIndexCount();
        const size_t bytes = size_t(withLists ? listIndices.size() : indexCount) * 2;
        if (indexCount == 0)
            rendering.ReleaseIndexBuffer();
        else
        {
            if (rendering.IsIndexBufferShared() && rendering.indexBuffer != nullptr &&
                rendering.indexBuffer->size != bytes)
                rendering.ReleaseIndexBuffer();
            if (GfxBuffer* buffer = rendering.CreateIndexBuffer())
            {
                // The copy with the lists is a temporary; the mesh's own bytes stay valid.
                if (withLists)
                    device->UpdateBuffer(buffer, usage, streamed, bytes, listIndices.data(), 0);
                else
                    device->UpdateBuffer(buffer, usage, streamed, bytes, data.indexBuffer.data(), 1);
                device->SetBufferName(buffer, GetName());
            }
        }
    }
    device->ReleaseSharedVertexData(held);

    m_StateFlags &= uint8_t(~(kVerticesChanged | kIndicesChanged));
    m_ChangedChannels = 0;
    DeleteSkinBuffers();
}

bool Mesh::PrepareDrawBuffers(MeshDrawRecord& out, uint32_t channelMask, Mesh* additionalStreams, uint32_t flags)
{
    if (m_SharedData == nullptr || m_RenderingData == nullptr)
        return false;
    // A mesh that gave up its CPU data has nothing to upload from: an explicit upload still may.
    const auto uploadPending = [](Mesh& mesh) {
        if ((mesh.m_IsReadable || mesh.m_KeepVertices) && (mesh.m_StateFlags & (kVerticesChanged | kIndicesChanged)))
            mesh.UploadToDevice();
    };
    uploadPending(*this);
    if (m_RenderingData->vertexFormat == nullptr || GetVertexCount() == 0)
    {
        out = MeshDrawRecord();
        return false;
    }
    m_RenderingData->AppendStreams(out, flags == 0);
    if (additionalStreams != nullptr && additionalStreams != this && additionalStreams->m_RenderingData != nullptr)
    {
        uploadPending(*additionalStreams);
        additionalStreams->m_RenderingData->AppendStreams(out, false);
    }
    if ((flags & 1) == 0)
        FinishMeshDrawRecord(out, channelMask);
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

GfxBuffer* Mesh::GetSkinBuffer(int influences)
{
    const void* weights = GetBoneWeightsForInfluences(influences);
    if (weights == nullptr)
        return nullptr;
    MeshDrawRecord record;
    PrepareDrawBuffers(record, GetAvailableChannels(), nullptr, 0);
    if (record.indexBuffer == nullptr)
        return nullptr;
    const int slot = influences == 4 ? 0 : influences == 2 ? 1 : 2;
    const size_t bytesPerVertex = influences == 4 ? 32 : influences == 2 ? 16 : 4;
    GfxBuffer*& buffer = m_SkinBuffers[slot];
    if (buffer == nullptr)
    {
        GfxDevice* device = BufferDevice();
        if (device == nullptr || (m_SkinBufferDevice != nullptr && m_SkinBufferDevice != device))
            return nullptr;
        buffer = device->CreateVertexBuffer();
        if (buffer == nullptr)
            return nullptr;
        m_SkinBufferDevice = device;
        device->UpdateBuffer(buffer, 0, 0, size_t(GetVertexCount()) * bytesPerVertex, weights, 0);
    }
    return buffer;
}

void Mesh::DeleteSkinBuffers()
{
    GfxDevice* owner = m_SkinBufferDevice == BufferDevice() ? m_SkinBufferDevice : nullptr;
    for (GfxBuffer*& buffer : m_SkinBuffers)
    {
        if (buffer != nullptr && owner != nullptr)
            owner->DeleteBuffer(buffer);
        buffer = nullptr;
    }
    m_SkinBufferDevice = nullptr;
}

void Mesh::ApplyLoadPolicy()
{
    ClearSkinCache();
    ConvertUnsupportedVertexFormats();
    if (m_StateFlags & (kVerticesChanged | kIndicesChanged))
        UploadToDevice();
    if (m_IsReadable || !m_SharedData->boneWeights.empty())
        return;
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->vertexData.Deallocate();
    if (!m_KeepIndices)
        m_SharedData->indexBuffer = dynamic_array<uint8_t>(m_SharedData->indexBuffer.get_memory_label());
}
