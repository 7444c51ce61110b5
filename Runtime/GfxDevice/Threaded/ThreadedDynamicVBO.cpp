/*
 * Gives producers client memory to fill and turns the release and the draw into stream commands
 * while the client is serializing. GetChunk allocates the staging and makes a handle, ReleaseChunk
 * streams the written part and frees the staging, and DrawChunk refers to the data by handle
 * alone. When the client is not serializing, the three calls go to the backend's buffer and leave
 * the staging state untouched. There is one staging area, so a new reservation discards the one
 * before it.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/ThreadedResourceRecords.h"
#include "Runtime/GfxDevice/Threaded/ThreadedVertexDeclaration.h"

#include <algorithm>

using namespace GfxCommandStream;
using namespace GfxResourceRecords;

namespace
{
constexpr size_t kStagingAlignment = 32;
}

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client)
{
}

ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    FreeStaging();
}

DynamicVBO* ThreadedDynamicVBO::BackendBuffer() const
{
    GfxDevice* backend = m_Client.GetBackendDevice();
    return backend != nullptr ? backend->GetDynamicVBO() : nullptr;
}

// Safe to repeat, since the pointers are nulled after freeing. The stride and the counts of the
// last release stay as they are, because DrawChunk still needs the vertex count.
void ThreadedDynamicVBO::FreeStaging()
{
    if (m_Vertices != nullptr)
        MIREL_FREE(kMemTempAlloc, m_Vertices);
    if (m_Indices != nullptr)
        MIREL_FREE(kMemTempAlloc, m_Indices);
    m_Vertices = nullptr;
    m_Indices = nullptr;
    m_VertexBytes = 0;
    m_IndexCount = 0;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t primitive,
                                  DynamicVBOChunkHandle& handle)
{
    if (!m_Client.IsSerializing())
    {
        DynamicVBO* backend = BackendBuffer();
        return backend != nullptr && backend->GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    m_Stride = stride;
    m_RenderMode = primitive;
    // A chunk reserved and never released gives its memory back.
    FreeStaging();
    // The handle is made before anything is allocated, so a refused reservation also leaves with a
    // new handle, but with null pointers.
    handle = MakeChunkHandle();
    bool granted = true;
    // The product is taken in 64 bits: a stride of 65536 times 65536 vertices would wrap to 0 in
    // 32 bits and pass as an empty chunk. The limit also keeps the 32-bit byte count in
    // ReleaseChunk from overflowing.
    const uint64_t vertexBytes = uint64_t(stride) * vertexCount;
    if (vertexBytes > 0xFFFFFFFFu)
        granted = false;
    else if (vertexBytes != 0)
    {
        m_Vertices = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemTempAlloc, size_t(vertexBytes), kStagingAlignment));
        m_VertexBytes = m_Vertices != nullptr ? size_t(vertexBytes) : 0;
        granted = m_Vertices != nullptr;
    }
    if (granted && indexCount != 0)
    {
        m_Indices = static_cast<uint16_t*>(
            MIREL_MALLOC_ALIGNED(kMemTempAlloc, size_t(indexCount) * sizeof(uint16_t), kStagingAlignment));
        m_IndexCount = m_Indices != nullptr ? indexCount : 0;
        granted = m_Indices != nullptr;
    }
    // When the index allocation fails after the vertices succeeded, the vertices are given back
    // too, so a chunk is granted whole or not at all.
    if (!granted)
        FreeStaging();
    handle.vertices = m_Vertices;
    handle.indices = m_Indices;
    m_ChunkValid = granted;
    return granted;
}

// The written counts are clamped to the reservation. With a stride of 32 and 100 vertices
// reserved, the staging holds 3200 bytes, so a claim of 120 vertices is cut to 100. A zero stride
// gives zero vertices and avoids the division.
void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (!m_Client.IsSerializing())
    {
        if (DynamicVBO* backend = BackendBuffer())
            backend->ReleaseChunk(handle, verticesWritten, indicesWritten);
        return;
    }
    // Never more than was reserved: the bytes past the staging are not the producer's.
    const uint32_t vertexCount =
        m_Stride != 0 ? uint32_t(std::min<uint64_t>(verticesWritten, m_VertexBytes / m_Stride)) : 0;
    const uint32_t indexCount = uint32_t(std::min<uint64_t>(indicesWritten, m_IndexCount));
    // Kept beyond the release because a draw without ranges has no other vertex count to test.
    m_LastVertexCount = vertexCount;
    m_LastIndexCount = indexCount;
    m_ChunkValid = false;
    // A chunk reserved with indices and released without them draws nothing: nothing to send.
    if (vertexCount != 0 && (indexCount != 0 || m_IndexCount == 0))
    {
        InterThreadStream& stream = *m_Client.m_Stream;
        // The record goes ahead of the data and carries the stride and both counts, which give the
        // sizes of the vertex and index bytes that follow it.
        const CommitChunkRecord record{m_Stride, vertexCount, indexCount, m_RenderMode, handle};
        m_Client.Command(kGfxCmd_CommitDynamicVBOChunk);
        Write8(stream, record);
        stream.WriteStreamingData(m_Vertices, vertexCount * m_Stride, 4, kStreamingChunkSize);
        if (indexCount != 0)
            stream.WriteStreamingData(m_Indices, indexCount * uint32_t(sizeof(uint16_t)), 4, kStreamingChunkSize);
        m_Client.Submit();
    }
    // Must come after the stream writes, which read from the staging. The handle's pointers are
    // then cleared so the producer is not left holding freed memory.
    FreeStaging();
    handle.vertices = nullptr;
    handle.indices = nullptr;
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                                   uint32_t availableChannels, VertexDeclaration* declaration,
                                   const DynamicVBOChunkRange* ranges, int32_t rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        if (DynamicVBO* backend = BackendBuffer())
            backend->DrawChunk(handle, channels, availableChannels, RealDeclarationOf(declaration), ranges, rangeCount);
        return;
    }
    // The forwarded draw reaches the backend's own BeforeDrawCall; a recorded one marks the
    // client's targets here.
    m_Client.BeforeDrawCall();
    const bool hasRanges = ranges != nullptr && rangeCount > 0;
    const uint32_t vertexCount = hasRanges ? ranges[0].vertexCount : m_LastVertexCount;
    if (vertexCount == 0)
        return;
    // A null range pointer or a count of zero or less is recorded as 0 ranges, and no range bytes
    // follow the record.
    const int32_t n = hasRanges ? rangeCount : 0;
    DrawChunkRecord record;
    record.channels = channels;
    record.availableChannels = availableChannels;
    record.declaration = Address(declaration);
    record.handle = handle;
    // The handle is copied without its client pointers, as the staging they pointed to is gone
    // after the release.
    record.handle.vertices = nullptr;
    record.handle.indices = nullptr;
    record.rangeCount = n;
    // The record is not zero-initialized, so the padding is set to keep indeterminate bytes out of
    // the stream.
    record.padding = 0;
    InterThreadStream& stream = *m_Client.m_Stream;
    m_Client.Command(kGfxCmd_DrawDynamicVBOChunk);
    Write8(stream, record);
    if (n != 0)
        WriteBytes(stream, ranges, uint32_t(sizeof(DynamicVBOChunkRange)) * uint32_t(n));
    m_Client.Submit();
}
