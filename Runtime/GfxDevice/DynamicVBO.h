#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

// The device's dynamic vertex buffer: chunks of memory for geometry rebuilt every frame.

class GfxDevice;
struct ShaderChannelBindings;

// One chunk's bookkeeping: what was asked for, what was written, and where it lives.
struct DynamicVBOChunkRecord
{
    bool hasIndices = false;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t primitive = -1;
    uint32_t reserved = 0;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
};

// Part of a chunk to draw: byte offsets inside the chunk's vertices and indices.
struct DynamicVBOChunkRange
{
    uint32_t stride = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// The device's dynamic vertex buffer: memory for geometry rebuilt every frame, handed out in
// chunks. A producer gets a chunk (GetChunk), writes into its pointers, releases it with the counts
// it wrote, and may draw it any number of times in the same frame. A handle is valid only for the
// frame it was made in. Made by the backend on first use (GfxDevice::GetDynamicVBO) and owned by
// the device; chunk ids come from an atomic counter so that handles may be made while geometry
// jobs run, everything else is the device's thread.
class DynamicVBO
{
public:
    DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;
    virtual ~DynamicVBO() = default;

    // False with null pointers when no buffer space could be had (an empty chunk is committed).
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t primitive,
                          DynamicVBOChunkHandle& handle);
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten);
    // ranges null or rangeCount 0: the whole chunk.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                           uint32_t availableChannels, VertexDeclaration* declaration,
                           const DynamicVBOChunkRange* ranges, int32_t rangeCount);
    // The frame that ends (its low 16 bits): its parity's records go, buffer space is reused.
    virtual void NewFrame(uint32_t endingFrame) = 0;
    virtual DynamicVBOChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
    {
        (void)handle;
        (void)create;
        return nullptr;
    }
    virtual void* AllocateVertices(uint32_t bytes, const DynamicVBOChunkHandle& handle) = 0;
    virtual void* AllocateIndices(uint32_t bytes, const DynamicVBOChunkHandle& handle) = 0;
    virtual void DrawChunkRanges(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                                 uint32_t availableChannels, VertexDeclaration* declaration,
                                 DrawBuffersRange* records, int32_t count, uint32_t stride) = 0;
    virtual void CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) = 0;

    bool IsChunkValid(const DynamicVBOChunkHandle& handle) const;
    DynamicVBOChunkHandle MakeChunkHandle();
    bool WasLastChunkGranted() const { return m_LastChunkGranted; }

    // Once a frame, by the player loop; returns the number of the frame that ended.
    static uint32_t AdvanceFrame();
    static uint32_t GetFrameNumber();

protected:
    // Whether the device draws quads itself; otherwise quads become triangle lists at release.
    virtual bool DeviceDrawsQuads() const { return false; }
    bool IsRenderThreadOwned() const { return m_RenderThreadOwned; }

private:
    void ConvertQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord& record);

    std::vector<uint16_t> m_QuadIndexScratch;
    bool m_LastChunkGranted = false;
    bool m_RenderThreadOwned = false;
};

// The OpenGL ES and Metal devices' dynamic buffer: chunks are ranges of growable device buffers.
// Mode 1 gives every chunk a buffer of its own, sized exactly; mode 2 packs chunks into a few
// buffers that grow by powers of two from the minimum sizes. The buffers live as long as this
// object and are deleted through the device.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int32_t bufferMode, uint32_t minVertexBufferBytes,
                      uint32_t minIndexBufferBytes);
    ~GenericDynamicVBO() override;

    void NewFrame(uint32_t endingFrame) override;
    DynamicVBOChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) override;
    void* AllocateVertices(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void* AllocateIndices(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void DrawChunkRanges(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                         uint32_t availableChannels, VertexDeclaration* declaration, DrawBuffersRange* records,
                         int32_t count, uint32_t stride) override;
    void CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;

    const std::vector<GfxBuffer*>& GetVertexBuffers() const { return m_VertexBuffers; }
    const std::vector<GfxBuffer*>& GetIndexBuffers() const { return m_IndexBuffers; }

private:
    struct Area
    {
        std::vector<GfxBuffer*>* buffers;
        uint32_t* writeOffset;
        int64_t* current;
        uint32_t minimumSize;
        bool index;
    };
    void* Allocate(const Area& area, uint32_t bytes, const DynamicVBOChunkHandle& handle);
    std::vector<DynamicVBOChunkRecord>& RecordsOf(const DynamicVBOChunkHandle& handle);

    GfxDevice& m_Device;
    int32_t m_BufferMode;
    std::vector<GfxBuffer*> m_VertexBuffers;
    std::vector<GfxBuffer*> m_IndexBuffers;
    uint32_t m_VertexWriteOffset = 0;
    uint32_t m_IndexWriteOffset = 0;
    int64_t m_CurrentVertexBuffer = -1;
    int64_t m_CurrentIndexBuffer = -1;
    uint32_t m_MinVertexBufferBytes;
    uint32_t m_MinIndexBufferBytes;
    // Even frames, odd frames, render-thread handles.
    std::vector<DynamicVBOChunkRecord> m_Records[3];
};
