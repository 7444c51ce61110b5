#pragma once

// The device client's dynamic vertex buffer.
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <cstddef>
#include <cstdint>

class GfxDeviceClient;

// The dynamic vertex buffer of a device client. While the client records, a chunk is client
// memory (temporary label, freed at every release): the producer writes there, the release
// streams the bytes to the render worker, which copies them into a chunk of the backend's own
// dynamic buffer under the same handle, and draws name that handle. While the client forwards,
// every call goes to the backend's dynamic buffer. The client's thread.
class ThreadedDynamicVBO final : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t primitive,
                  DynamicVBOChunkHandle& handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                   uint32_t availableChannels, VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges,
                   int32_t rangeCount) override;
    // The backend's buffer is told of frames by its own device.
    void NewFrame(uint32_t /*endingFrame*/) override {}
    // Never reached: the three operations above replace the base's use of them.
    void* AllocateVertices(uint32_t /*bytes*/, const DynamicVBOChunkHandle& /*handle*/) override { return nullptr; }
    void* AllocateIndices(uint32_t /*bytes*/, const DynamicVBOChunkHandle& /*handle*/) override { return nullptr; }
    void DrawChunkRanges(const DynamicVBOChunkHandle& /*handle*/, const ShaderChannelBindings& /*channels*/,
                         uint32_t /*availableChannels*/, VertexDeclaration* /*declaration*/,
                         DrawBuffersRange* /*records*/, int32_t /*count*/, uint32_t /*stride*/) override
    {
    }
    void CommitChunk(const DynamicVBOChunkHandle& /*handle*/, uint32_t /*vertexCount*/,
                     uint32_t /*indexCount*/) override
    {
    }

    // Whether the last reservation succeeded and has not been released yet.
    bool IsChunkReserved() const { return m_ChunkValid; }
    size_t GetStagedVertexBytes() const { return m_VertexBytes; }
    size_t GetStagedIndexCount() const { return m_IndexCount; }

private:
    DynamicVBO* BackendBuffer() const;
    void FreeStaging();

    GfxDeviceClient& m_Client;
    uint8_t* m_Vertices = nullptr;
    size_t m_VertexBytes = 0;
    uint16_t* m_Indices = nullptr;
    size_t m_IndexCount = 0;
    uint32_t m_LastVertexCount = 0;
    uint32_t m_LastIndexCount = 0;
    uint32_t m_Stride = 0;
    int32_t m_RenderMode = 0;
    bool m_ChunkValid = false;
};
