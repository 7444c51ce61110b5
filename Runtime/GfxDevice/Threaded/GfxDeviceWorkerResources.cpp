// The render worker's side of the resource commands: proxies resolved to the backend's objects,
// created and deleted, buffer writes checked against the real buffer, dynamic-buffer chunks
// copied into the backend's own dynamic buffer.
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ThreadedBuffer.h"
#include "Runtime/GfxDevice/Threaded/ThreadedResourceRecords.h"
#include "Runtime/GfxDevice/Threaded/ThreadedVertexDeclaration.h"

#include <algorithm>
#include <cstring>

using namespace GfxCommandStream;
using namespace GfxResourceRecords;

namespace
{
// The name that follows a name record, or "" when it is empty.
const char* ReadName(InterThreadStream& stream, uint32_t size)
{
    const char* name = static_cast<const char*>(ReadBytes(stream, size));
    return size != 0 && name != nullptr ? name : "";
}

// Whether [offset, offset + size) lies inside a buffer of the given size, without overflow.
bool IsRangeInside(uint64_t offset, uint64_t size, uint64_t bufferSize)
{
    return offset <= bufferSize && size <= bufferSize && size <= bufferSize - offset;
}
} // namespace

int32_t GfxDeviceWorker::ResolveComputeConstantBuffer(int32_t identifier) const
{
    const auto found = m_ConstantBufferIds.find(identifier);
    return found != m_ConstantBufferIds.end() ? found->second : identifier;
}

bool GfxDeviceWorker::ExecuteResourcesCommand(uint32_t id, InterThreadStream& stream)
{
    GfxDevice& device = *m_Backend;
    const bool replaying = m_Depth != 0;
    switch (id)
    {
    case kGfxCmd_CreateIndexBuffer:
    case kGfxCmd_CreateVertexBuffer:
    {
        ThreadedBuffer* proxy = ReadAddress<ThreadedBuffer>(stream);
        proxy->real = id == kGfxCmd_CreateIndexBuffer ? device.CreateIndexBuffer() : device.CreateVertexBuffer();
        return true;
    }
    case kGfxCmd_DeleteBuffer:
    {
        ThreadedBuffer* proxy = ReadAddress<ThreadedBuffer>(stream);
        if (proxy->real != nullptr)
            device.DeleteBuffer(proxy->real);
        MIREL_DELETE(proxy, kMemGfxThread);
        return true;
    }
    case kGfxCmd_UpdateBuffer:
    {
        const UpdateBufferRecord record = Read8<UpdateBufferRecord>(stream);
        const void* data = nullptr;
        if ((record.hasData & 0xFFu) != 0)
            data = ReadDataBlock(stream, uint32_t(record.size), (record.flags & kBufferDataByAddress) != 0, replaying,
                                 m_Staging);
        device.UpdateBuffer(RealBufferOf(FromAddress<GfxBuffer>(record.buffer)), record.usage, record.mode,
                            size_t(record.size), data, record.flags);
        std::vector<uint8_t>().swap(m_Staging);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_EndBufferWrite:
    {
        const EndBufferWriteRecord record = Read8<EndBufferWriteRecord>(stream);
        const void* data = ReadDataBlock(stream, uint32_t(record.size), false, replaying, m_Staging);
        GfxBuffer* real = RealBufferOf(FromAddress<GfxBuffer>(record.buffer));
        if (real != nullptr)
        {
            if (IsRangeInside(record.offset, record.size, real->size))
            {
                if (void* p = device.BeginBufferWrite(real, size_t(record.offset), size_t(record.size)))
                {
                    std::memcpy(p, data, size_t(record.size));
                    device.EndBufferWrite(real, size_t(record.size));
                }
            }
            else
                MIREL_LOG_ERROR("Illegal offset/size in BeginBufferWrite()");
        }
        std::vector<uint8_t>().swap(m_Staging);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SetBufferName:
    {
        const NamedObjectRecord record = Read8<NamedObjectRecord>(stream);
        device.SetBufferName(RealBufferOf(FromAddress<GfxBuffer>(record.object)), ReadName(stream, record.nameSize));
        return true;
    }
    case kGfxCmd_GetVertexDeclaration:
    {
        ThreadedVertexDeclaration* proxy = ReadAddress<ThreadedVertexDeclaration>(stream);
        const VertexChannelsLayout layout = Read<VertexChannelsLayout>(stream);
        proxy->real = device.GetVertexDeclaration(layout);
        return true;
    }
    case kGfxCmd_DrawBuffers:
    {
        const DrawBuffersRecord record = Read8<DrawBuffersRecord>(stream);
        const int32_t streamCount = std::max(record.streamCount, 0);
        const int32_t rangeCount = std::max(record.rangeCount, 0);
        const auto* streamRecords = static_cast<const DrawStreamRecord*>(
            streamCount != 0 ? ReadBlock8(stream, uint32_t(sizeof(DrawStreamRecord)) * uint32_t(streamCount))
                             : nullptr);
        const void* ranges =
            rangeCount != 0 ? ReadBytes(stream, uint32_t(sizeof(DrawBuffersRange)) * uint32_t(rangeCount)) : nullptr;
        if (streamCount <= kMaxStreamsInCommand)
        {
            VertexStreamSource streams[kMaxStreamsInCommand];
            for (int32_t i = 0; i < streamCount; ++i)
            {
                DrawStreamRecord s;
                std::memcpy(&s, streamRecords + i, sizeof(s));
                streams[i] = {RealBufferOf(FromAddress<GfxBuffer>(s.buffer)), s.stride};
            }
            device.DrawBuffers(RealBufferOf(FromAddress<GfxBuffer>(record.indexBuffer)), streams, streamCount,
                               static_cast<const DrawBuffersRange*>(ranges), rangeCount,
                               RealDeclarationOf(FromAddress<VertexDeclaration>(record.declaration)), record.channels);
        }
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_AddBatchingStats:
    case kGfxCmd_AddDrawCallStats:
    {
        int32_t r[3];
        std::memcpy(r, ReadBytes(stream, sizeof(r)), sizeof(r));
        if (id == kGfxCmd_AddBatchingStats)
            device.AddStaticBatchStats(r[0], r[1], r[2]);
        else
            device.AddDynamicBatchStats(r[0], r[1], r[2]);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_CreateGPUSkinningPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = ReadAddress<ThreadedGPUSkinPoseBuffer>(stream);
        proxy->real = device.CreateSkinPoseBuffer();
        return true;
    }
    case kGfxCmd_DeleteGPUSkinningPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = ReadAddress<ThreadedGPUSkinPoseBuffer>(stream);
        if (proxy->real != nullptr)
            device.DeleteSkinPoseBuffer(proxy->real);
        MIREL_DELETE(proxy, kMemGfxThread);
        return true;
    }
    case kGfxCmd_UpdateSkinPoseBuffer:
    {
        GPUSkinPoseBuffer* proxy = ReadAddress<GPUSkinPoseBuffer>(stream);
        const int32_t boneCount = std::max(Read<int32_t>(stream), 0);
        const void* poses =
            ReadDataBlock(stream, uint32_t(boneCount) * uint32_t(sizeof(Matrix4x4f)), false, replaying, m_Staging);
        device.UpdateSkinPoseBuffer(RealPoseBufferOf(proxy), static_cast<const Matrix4x4f*>(poses), boneCount);
        std::vector<uint8_t>().swap(m_Staging);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SkinOnGPU:
    {
        const SkinOnGPURecord record = Read8<SkinOnGPURecord>(stream);
        SkinMeshInfo skin;
        skin.source = {RealBufferOf(FromAddress<GfxBuffer>(record.source)), int32_t(record.sourceSecond)};
        skin.destination = RealBufferOf(FromAddress<GfxBuffer>(record.destination));
        skin.poseBuffer = RealPoseBufferOf(FromAddress<GPUSkinPoseBuffer>(record.poseBuffer));
        skin.boneBuffer = RealBufferOf(FromAddress<GfxBuffer>(record.boneBuffer));
        skin.vertexCount = record.vertexCount;
        skin.bonesPerVertex = record.bonesPerVertex;
        skin.channelMask = record.channelMask;
        skin.lastThisFrame = (record.lastThisFrame & 0xFFu) != 0;
        skin.freeAfterSkinning = false;
        skin.onGPU = true;
        device.SkinOnGPU(skin);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_RegisterNativeTexture:
    {
        const NativeTextureRecord record = Read8<NativeTextureRecord>(stream);
        device.RegisterNativeTexture(record.texture, FromAddress<void>(record.nativeTexture), record.dimension);
        return true;
    }
    case kGfxCmd_SetDynamicVBOFrame:
        device.AdvanceDynamicVBOFrame(Read<uint32_t>(stream));
        stream.ReadReleaseData();
        return true;
    case kGfxCmd_CommitDynamicVBOChunk:
    {
        CommitChunkRecord record = Read8<CommitChunkRecord>(stream);
        DynamicVBO* vbo = device.IsValidState() ? device.GetDynamicVBO() : nullptr;
        const bool granted = vbo != nullptr && vbo->GetChunk(record.stride, record.vertexCount, record.indexCount,
                                                             record.renderMode, record.handle);
        if (!granted)
        {
            record.handle.vertices = nullptr;
            record.handle.indices = nullptr;
        }
        // Without a chunk the bytes are read and dropped, so the stream stays in step.
        const uint64_t vertexBytes = uint64_t(record.vertexCount) * record.stride;
        if (record.vertexCount != 0)
            stream.ReadStreamingData(record.handle.vertices, uint32_t(vertexBytes), 4, kStreamingChunkSize);
        if (record.indexCount != 0)
            stream.ReadStreamingData(record.handle.indices, record.indexCount * uint32_t(sizeof(uint16_t)), 4,
                                     kStreamingChunkSize);
        if (granted)
            vbo->ReleaseChunk(record.handle, record.vertexCount, record.indexCount);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DrawDynamicVBOChunk:
    {
        const DrawChunkRecord record = Read8<DrawChunkRecord>(stream);
        const int32_t n = std::max(record.rangeCount, 0);
        const void* ranges = n != 0 ? ReadBytes(stream, uint32_t(sizeof(DynamicVBOChunkRange)) * uint32_t(n)) : nullptr;
        if (device.IsValidState())
            if (DynamicVBO* vbo = device.GetDynamicVBO())
                vbo->DrawChunk(record.handle, record.channels, record.availableChannels,
                               RealDeclarationOf(FromAddress<VertexDeclaration>(record.declaration)),
                               static_cast<const DynamicVBOChunkRange*>(ranges), n);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SetComputeBufferData:
    {
        const int32_t buffer = Read<int32_t>(stream);
        const uint32_t size = uint32_t(Read8<uint64_t>(stream));
        if (m_Staging.size() < size)
            m_Staging.resize(size);
        stream.ReadStreamingData(m_Staging.data(), size, 4, kStreamingChunkSize);
        device.SetComputeBufferData(buffer, size != 0 ? m_Staging.data() : nullptr, size);
        std::vector<uint8_t>().swap(m_Staging);
        return true;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const int32_t buffer = Read<int32_t>(stream);
        const uint64_t size = Read8<uint64_t>(stream);
        void* destination = ReadAddress<void>(stream);
        device.GetComputeBufferData(buffer, destination, size_t(size));
        stream.ReadReleaseData();
        Reply();
        return true;
    }
    case kGfxCmd_CreateComputeProgram:
    {
        ThreadedComputeProgram* proxy = ReadAddress<ThreadedComputeProgram>(stream);
        const uint32_t size = uint32_t(Read8<uint64_t>(stream));
        if (m_Staging.size() < size)
            m_Staging.resize(size);
        stream.ReadStreamingData(m_Staging.data(), size, 4, kStreamingChunkSize);
        proxy->real = device.CreateComputeProgram(size != 0 ? m_Staging.data() : nullptr, size);
        std::vector<uint8_t>().swap(m_Staging);
        return true;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        ThreadedComputeProgram* proxy = ReadAddress<ThreadedComputeProgram>(stream);
        if (proxy->real != nullptr)
            device.DestroyComputeProgram(proxy->real);
        MIREL_DELETE(proxy, kMemGfxThread);
        return true;
    }
    case kGfxCmd_ResolveComputeProgramResources:
    {
        const ResolveComputeRecord record = Read8<ResolveComputeRecord>(stream);
        device.ResolveComputeProgramResources(RealComputeProgramOf(FromAddress<ComputeProgram>(record.program)),
                                              FromAddress<ComputeKernelResources>(record.kernel),
                                              FromAddress<std::vector<ComputeConstantBufferParam>>(
                                                  record.constantBuffers),
                                              FromAddress<std::vector<ComputeUniformParam>>(record.uniforms),
                                              (record.updateOnly & 0xFFu) != 0);
        Reply();
        return true;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    {
        const int32_t count = std::max(Read<int32_t>(stream), 0);
        std::vector<int32_t> clientIds(static_cast<size_t>(count));
        std::vector<uint32_t> sizes(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            clientIds[size_t(i)] = Read<int32_t>(stream);
            sizes[size_t(i)] = Read<uint32_t>(stream);
        }
        std::vector<int32_t> backendIds(static_cast<size_t>(count), 0);
        if (count != 0)
            device.CreateComputeConstantBuffers(count, sizes.data(), backendIds.data());
        for (int32_t i = 0; i < count; ++i)
            m_ConstantBufferIds[clientIds[size_t(i)]] = backendIds[size_t(i)];
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        const int32_t count = std::max(Read<int32_t>(stream), 0);
        std::vector<int32_t> identifiers(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t identifier = Read<int32_t>(stream);
            identifiers[size_t(i)] = ResolveComputeConstantBuffer(identifier);
            m_ConstantBufferIds.erase(identifier);
        }
        if (count != 0)
            device.DestroyComputeConstantBuffers(count, identifiers.data());
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_UpdateComputeConstantBuffers:
    {
        const int32_t count = std::max(Read<int32_t>(stream), 0);
        const uint32_t dirtyMask = Read<uint32_t>(stream);
        const size_t n = static_cast<size_t>(count);
        std::vector<int32_t> identifiers(n), bindPoints(n);
        std::vector<uint32_t> sizes(n), offsets(n);
        for (int32_t i = 0; i < count; ++i)
        {
            identifiers[size_t(i)] = ResolveComputeConstantBuffer(Read<int32_t>(stream));
            sizes[size_t(i)] = Read<uint32_t>(stream);
            offsets[size_t(i)] = Read<uint32_t>(stream);
            bindPoints[size_t(i)] = Read<int32_t>(stream);
        }
        const uint32_t dataSize = uint32_t(Read8<uint64_t>(stream));
        if (m_Staging.size() < dataSize)
            m_Staging.resize(dataSize);
        stream.ReadStreamingData(m_Staging.data(), dataSize, 4, kStreamingChunkSize);
        // A range past the bytes that came (a caller's inconsistent table) is not uploaded.
        for (int32_t i = 0; i < count; ++i)
            if (uint64_t(offsets[size_t(i)]) + sizes[size_t(i)] > dataSize && i < 32)
                bindPoints[size_t(i)] = (dirtyMask & (1u << i)) != 0 ? -1 : bindPoints[size_t(i)];
        if (count != 0)
            device.UpdateComputeConstantBuffers(count, identifiers.data(), dirtyMask,
                                                dataSize != 0 ? m_Staging.data() : nullptr, sizes.data(),
                                                offsets.data(), bindPoints.data());
        std::vector<uint8_t>().swap(m_Staging);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_UpdateComputeResources:
    {
        ComputeResourceBindings::Texture textures[kMaxComputeBindings];
        uint32_t samplers[kMaxComputeBindings];
        ComputeResourceBindings::Buffer buffers[kMaxComputeBindings];
        ComputeResourceBindings::RandomWriteTarget targets[kMaxComputeBindings];
        // Each list is read whole; entries past the table's size are dropped.
        const auto readList = [&stream](auto* table) {
            const int32_t count = std::max(Read<int32_t>(stream), 0);
            using Entry = std::remove_pointer_t<decltype(table)>;
            for (int32_t i = 0; i < count; ++i)
            {
                const Entry entry = Read<Entry>(stream);
                if (i < kMaxComputeBindings)
                    table[i] = entry;
            }
            return std::min(count, kMaxComputeBindings);
        };
        ComputeResourceBindings resources;
        resources.textureCount = readList(textures);
        resources.samplerCount = readList(samplers);
        resources.bufferCount = readList(buffers);
        resources.targetCount = readList(targets);
        resources.textures = textures;
        resources.samplers = samplers;
        resources.buffers = buffers;
        resources.targets = targets;
        device.UpdateComputeResources(resources);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DispatchComputeProgram:
    {
        ComputeProgram* proxy = ReadAddress<ComputeProgram>(stream);
        const int32_t x = Read<int32_t>(stream);
        const int32_t y = Read<int32_t>(stream);
        const int32_t z = Read<int32_t>(stream);
        device.DispatchComputeProgram(RealComputeProgramOf(proxy), x, y, z);
        return true;
    }
    default:
        return false;
    }
}
