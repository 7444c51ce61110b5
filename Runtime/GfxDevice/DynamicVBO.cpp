#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

#include <algorithm>
#include <atomic>

namespace
{
constexpr uint32_t kNoChunk = 0xFFFFFFFFu;
constexpr uint32_t kRenderThreadTag = 0x80000000u;

std::atomic<uint32_t> s_FrameNumber{0};
// Handles are made while geometry jobs run: the main thread's counter is atomic.
std::atomic<uint32_t> s_ChunkCounter{0};
// Only the render thread's buffer uses this one.
uint32_t s_RenderThreadChunkCounter = 0;

// Draw-range records built on the stack up to this many bytes.
constexpr size_t kStackRangeBytes = 1999;

uint32_t CeilDiv(uint32_t value, uint32_t divisor)
{
    return divisor == 0 ? value : (value + divisor - 1) / divisor;
}
} // namespace

DynamicVBO::DynamicVBO() : m_RenderThreadOwned(!CurrentThreadIsMainThread())
{
}

uint32_t DynamicVBO::AdvanceFrame()
{
    s_ChunkCounter.store(0);
    return s_FrameNumber.fetch_add(1);
}

uint32_t DynamicVBO::GetFrameNumber()
{
    return s_FrameNumber.load();
}

bool DynamicVBO::IsChunkValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.id == kNoChunk)
        return false;
    if (m_RenderThreadOwned)
        return true;
    if ((handle.frameTag & kRenderThreadTag) != 0)
        return true;
    return handle.frameTag == (s_FrameNumber.load() & 0x7FFFFFFFu);
}

DynamicVBOChunkHandle DynamicVBO::MakeChunkHandle()
{
    DynamicVBOChunkHandle handle;
    if (m_RenderThreadOwned)
    {
        handle.id = s_RenderThreadChunkCounter++;
        handle.frameTag = kRenderThreadTag;
    }
    else
    {
        handle.id = s_ChunkCounter.fetch_add(1);
        handle.frameTag = s_FrameNumber.load() & 0x7FFFFFFFu;
    }
    return handle;
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t primitive,
                          DynamicVBOChunkHandle& handle)
{
    if (!IsChunkValid(handle))
        handle = MakeChunkHandle();
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, true);
    if (record != nullptr)
    {
        // A fresh record: a handle asked again in its frame must not keep the buffers of before.
        *record = DynamicVBOChunkRecord();
        record->hasIndices = indexCount != 0;
        record->stride = stride;
        record->vertexCount = vertexCount;
        record->indexCount = indexCount;
        record->primitive = primitive;
    }
    bool granted = true;
    uint32_t indexBytes = 2 * indexCount;
    if (primitive == kPrimitiveQuads && !DeviceDrawsQuads())
    {
        // Quads are turned into triangles at release; device index space is taken then.
        m_QuadIndexScratch.resize(indexCount);
        handle.indices = indexCount != 0 ? m_QuadIndexScratch.data() : nullptr;
        indexBytes = 0;
    }
    const uint64_t vertexBytes = uint64_t(stride) * vertexCount;
    if (vertexBytes > 0xFFFFFFFFu)
        granted = false;
    else if (vertexBytes != 0)
    {
        handle.vertices = AllocateVertices(uint32_t(vertexBytes), handle);
        granted = handle.vertices != nullptr;
    }
    if (granted && indexBytes != 0)
    {
        handle.indices = static_cast<uint16_t*>(AllocateIndices(indexBytes, handle));
        granted = handle.indices != nullptr;
    }
    if (!granted)
    {
        // An empty chunk: drawing it later draws nothing instead of unmapped memory.
        if (record != nullptr)
            record->vertexCount = record->indexCount = 0;
        CommitChunk(handle, 0, 0);
        handle.vertices = nullptr;
        handle.indices = nullptr;
    }
    m_LastChunkGranted = granted;
    return granted;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    record->vertexCount = verticesWritten;
    record->indexCount = indicesWritten;
    if (record->primitive == kPrimitiveQuads && !DeviceDrawsQuads())
    {
        ConvertQuads(handle, *record);
        m_QuadIndexScratch.clear();
    }
    CommitChunk(handle, record->vertexCount, record->indexCount);
}

void DynamicVBO::ConvertQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord& record)
{
    const uint32_t corners = record.hasIndices ? record.indexCount : record.vertexCount;
    if (corners == 0)
        return;
    // The scratch holds what the producer wrote; never read past it.
    const bool fromScratch = record.hasIndices;
    const uint32_t quads = fromScratch ? std::min<uint32_t>(corners, uint32_t(m_QuadIndexScratch.size())) / 4
                                       : corners / 4;
    uint16_t* out = nullptr;
    if (quads != 0)
        out = static_cast<uint16_t*>(AllocateIndices(12 * quads, handle));
    if (out != nullptr)
    {
        for (uint32_t q = 0; q < quads; ++q)
        {
            uint16_t i[4];
            for (uint32_t k = 0; k < 4; ++k)
                i[k] = fromScratch ? m_QuadIndexScratch[4 * q + k] : uint16_t(4 * q + k);
            const uint16_t triangles[6] = {i[0], i[1], i[2], i[0], i[2], i[3]};
            std::copy(triangles, triangles + 6, out + 6 * q);
        }
    }
    handle.indices = out;
    record.indexCount = out != nullptr ? 6 * quads : 0;
    record.primitive = kPrimitiveTriangles;
    record.hasIndices = true;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                           uint32_t availableChannels, VertexDeclaration* declaration,
                           const DynamicVBOChunkRange* ranges, int32_t rangeCount)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr || record->vertexCount == 0 || (record->hasIndices && record->indexCount == 0))
        return;
    DynamicVBOChunkRange whole{record->stride, 0, record->vertexCount, 0, record->indexCount};
    if (ranges == nullptr || rangeCount <= 0)
    {
        ranges = &whole;
        rangeCount = 1;
    }
    DrawBuffersRange stackRecords[kStackRangeBytes / sizeof(DrawBuffersRange)];
    std::vector<DrawBuffersRange> heapRecords;
    DrawBuffersRange* records = stackRecords;
    if (size_t(rangeCount) > std::size(stackRecords))
    {
        heapRecords.resize(size_t(rangeCount));
        records = heapRecords.data();
    }
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& out = records[i];
        out = DrawBuffersRange();
        out.topology = record->primitive;
        out.vertexCount = ranges[i].vertexCount;
        if (record->hasIndices)
        {
            out.firstIndexByte = ranges[i].firstIndex;
            out.indexCount = ranges[i].indexCount;
            out.baseVertex = ranges[i].firstVertex;
        }
        else
            out.firstVertex = ranges[i].firstVertex;
    }
    DrawChunkRanges(handle, channels, availableChannels, declaration, records, rangeCount, ranges[0].stride);
}

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int32_t bufferMode, uint32_t minVertexBufferBytes,
                                     uint32_t minIndexBufferBytes)
    : m_Device(device), m_BufferMode(bufferMode), m_MinVertexBufferBytes(minVertexBufferBytes),
      m_MinIndexBufferBytes(minIndexBufferBytes)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    for (std::vector<DynamicVBOChunkRecord>& records : m_Records)
        records.reserve(64);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (GfxBuffer* buffer : m_VertexBuffers)
        m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_IndexBuffers)
        m_Device.DeleteBuffer(buffer);
}

void GenericDynamicVBO::NewFrame(uint32_t endingFrame)
{
    s_RenderThreadChunkCounter = 0;
    m_Records[endingFrame & 1].clear();
    m_Records[2].clear();
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = 0;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = 0;
    m_VertexWriteOffset = 0;
    m_IndexWriteOffset = 0;
}

std::vector<DynamicVBOChunkRecord>& GenericDynamicVBO::RecordsOf(const DynamicVBOChunkHandle& handle)
{
    if ((handle.frameTag & kRenderThreadTag) != 0)
        return m_Records[2];
    return m_Records[handle.frameTag & 1];
}

DynamicVBOChunkRecord* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.id == kNoChunk)
        return nullptr;
    std::vector<DynamicVBOChunkRecord>& records = RecordsOf(handle);
    if (handle.id >= records.size())
    {
        if (!create)
            return nullptr;
        records.resize(size_t(handle.id) + 1);
    }
    return &records[handle.id];
}

void* GenericDynamicVBO::AllocateVertices(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return Allocate({&m_VertexBuffers, &m_VertexWriteOffset, &m_CurrentVertexBuffer, m_MinVertexBufferBytes, false},
                    bytes, handle);
}

void* GenericDynamicVBO::AllocateIndices(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return Allocate({&m_IndexBuffers, &m_IndexWriteOffset, &m_CurrentIndexBuffer, m_MinIndexBufferBytes, true}, bytes,
                    handle);
}

void* GenericDynamicVBO::Allocate(const Area& area, uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, true);
    if (record == nullptr)
        return nullptr;
    std::vector<GfxBuffer*>& buffers = *area.buffers;
    uint32_t& offset = *area.writeOffset;
    int64_t& current = *area.current;
    if (m_BufferMode != 2)
    {
        ++current;
        offset = 0;
    }
    else if (current == -1)
    {
        current = 0;
        offset = 0;
    }
    else
    {
        // Index space is aligned to the vertex stride too.
        if (record->stride != 0)
            offset = CeilDiv(offset, record->stride) * record->stride;
        const size_t size = size_t(current) < buffers.size() ? buffers[size_t(current)]->size : 0;
        if (uint64_t(offset) + bytes >= size)
        {
            ++current;
            offset = 0;
        }
    }
    if (size_t(current) >= buffers.size())
    {
        GfxBuffer* buffer = area.index ? m_Device.CreateIndexBuffer() : m_Device.CreateVertexBuffer();
        if (buffer == nullptr)
        {
            --current;
            return nullptr;
        }
        buffers.push_back(buffer);
    }
    GfxBuffer* buffer = buffers[size_t(current)];
    const uint64_t needed = std::max<uint64_t>(bytes, area.minimumSize);
    uint64_t newSize = 0;
    if (m_BufferMode == 1 || m_BufferMode == 4)
        newSize = needed != buffer->size ? needed : 0;
    else if (buffer->size < needed)
    {
        newSize = 1;
        while (newSize < needed)
            newSize <<= 1;
    }
    if (newSize != 0)
        m_Device.UpdateBuffer(buffer, m_BufferMode, 1, size_t(newSize), nullptr, 0);
    if (buffer->size < needed)
        return nullptr;
    if (area.index)
        record->indexBuffer = buffer;
    else
        record->vertexBuffer = buffer;
    return m_Device.BeginBufferWrite(buffer, offset, bytes);
}

void GenericDynamicVBO::CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    record->vertexByteOffset = m_VertexWriteOffset;
    m_VertexWriteOffset += record->stride * vertexCount;
    record->indexByteOffset = m_IndexWriteOffset;
    m_IndexWriteOffset += 2 * indexCount;
    if (record->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record->vertexBuffer, size_t(record->stride) * vertexCount);
    if (record->indexBuffer != nullptr)
        m_Device.EndBufferWrite(record->indexBuffer, size_t(2) * indexCount);
}

void GenericDynamicVBO::DrawChunkRanges(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                                        uint32_t availableChannels, VertexDeclaration* declaration,
                                        DrawBuffersRange* records, int32_t count, uint32_t stride)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr || stride == 0)
        return;
    VertexStreamSource streams[3];
    int32_t streamCount = 0;
    streams[streamCount++] = {record->vertexBuffer, int32_t(stride)};
    uint32_t neededVertices = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        DrawBuffersRange& range = records[i];
        if (record->indexBuffer != nullptr)
        {
            range.firstIndexByte += record->indexByteOffset;
            range.baseVertex = CeilDiv(record->vertexByteOffset + range.baseVertex, stride);
        }
        else
            range.firstVertex = CeilDiv(record->vertexByteOffset + range.firstVertex, stride);
        neededVertices = std::max(neededVertices, range.baseVertex + range.firstVertex + range.vertexCount);
    }
    // Channels the pass reads but the chunk lacks come from the device's default streams.
    const uint32_t missing = channels.channelMask & ~availableChannels;
    if ((missing & ~((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent))) != 0)
        streams[streamCount++] = m_Device.GetDefaultVertexStream(0, int32_t(neededVertices));
    if ((missing & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent))) != 0)
        streams[streamCount++] = m_Device.GetDefaultVertexStream(1, int32_t(neededVertices));
    m_Device.DrawBuffers(record->indexBuffer, streams, streamCount, records, count, declaration, channels.channelMask);
}
