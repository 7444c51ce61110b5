#pragma once

// GL buffer objects of the OpenGL ES backend and the pool that keeps them alive while the GPU may
// still read them.
//
//   DataBufferGLES* buffer = pool.AcquireBuffer(65536, kDataBufferVertexStream, false);
//   buffer->Upload(0, 65536, vertices);
//   buffer->RecordUse();          // for every draw that reads it
//   buffer->Release();            // back to the pool; reused once the GPU is done with its frame
//   pool.AdvanceFrame();          // once per presented frame
//
// A released buffer is handed out again only once the frame it was last used in has completed
// (a fence has signalled, or without fences four frames later), and deleted once it has sat idle
// long enough, large buffers sooner. Only the thread owning the GL context touches any of this.
#include "Runtime/GfxDevice/GLES/CallLayer/GLEntryPointsGLES.h"

#include <cstdint>
#include <map>
#include <vector>

class BufferPoolGLES;

// Buffer roles; each picks a GL usage hint and the target data is bound to.
enum DataBufferUsageGLES : uint32_t
{
    kDataBufferVertexStatic = 0,
    kDataBufferVertexDynamic = 1,
    kDataBufferVertexStream = 2,
    kDataBufferStreamOutput = 3,
    kDataBufferIndexStatic = 4,
    kDataBufferIndexDynamic = 5,
    kDataBufferIndexStream = 6,
    kDataBufferStaticOther = 7,
    kDataBufferUniforms = 8,
    kDataBufferCompute = 9,
    kDataBufferCounter = 10,
    kDataBufferUsageCount = 11,
};

class DataBufferGLES
{
public:
    // An unknown usage is reported and treated as dynamic data. With `clear` the storage is
    // allocated at once and zeroed.
    DataBufferGLES(BufferPoolGLES& pool, int32_t size, uint32_t usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // (Re)specifies the storage; data may be null.
    void Allocate(int32_t size, const void* data);
    void EnsureSize(int32_t size);
    void Upload(int32_t offset, int32_t size, const void* data);
    void MarkWritten();
    // Null when GL could not map.
    void* Map(int32_t offset, int32_t size, GLbitfield access);
    void FlushMapped(int32_t offset, int32_t size);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, int32_t sourceOffset, int32_t destinationOffset, int32_t size);
    // Called for every draw or dispatch that reads the buffer.
    void RecordUse();
    // Hands the buffer back to its pool; the caller must not touch it afterwards.
    void Release();

    // The GPU may still read it: used in a frame that has not completed.
    bool IsInFlight() const;

    GLuint GetBuffer() const { return m_Buffer; }
    int32_t GetSize() const { return m_Size; }
    uint32_t GetUsage() const { return m_Usage; }
    GLenum GetGLUsage() const { return m_GLUsage; }
    bool IsAllocated() const { return m_Allocated; }
    uint32_t GetAllocFrame() const { return m_AllocFrame; }
    uint32_t GetWriteFrame() const { return m_WriteFrame; }
    uint32_t GetUseFrame() const { return m_UseFrame; }
    // Engine buffer target data operations bind to (before the call layer's upload target).
    int32_t DataTarget() const;

private:
    BufferPoolGLES* m_Pool;
    GLuint m_Buffer = 0;
    int32_t m_Size;
    uint32_t m_Usage;
    GLenum m_GLUsage;
    bool m_Allocated = false;
    bool m_MappedReadOnly = false;
    uint32_t m_AllocFrame = 0;
    uint32_t m_WriteFrame = 0;
    uint32_t m_UseFrame = 0;
};

class BufferPoolGLES
{
public:
    BufferPoolGLES() = default;
    // Deletes every buffer it holds.
    ~BufferPoolGLES();
    BufferPoolGLES(const BufferPoolGLES&) = delete;
    BufferPoolGLES& operator=(const BufferPoolGLES&) = delete;

    // The smallest free buffer of the usage that fits and is under 1.5 times the size, else a
    // new one.
    DataBufferGLES* AcquireBuffer(int32_t size, uint32_t usage, bool clear);
    void ReleaseBuffer(DataBufferGLES* buffer);
    // Once per presented frame: reads fences, returns finished buffers to the free pools and
    // every tenth frame deletes those idle too long.
    void AdvanceFrame();

    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint32_t GetLastCompletedFrame() const { return m_LastCompletedFrame; }
    bool IsInFlight(uint32_t useFrame) const
    {
        return m_CurrentFrame >= useFrame && m_LastCompletedFrame < useFrame;
    }
    size_t GetFreeBufferCount() const;
    size_t GetInFlightBufferCount() const { return m_InFlight.size(); }

private:
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };
    void Collect();

    uint32_t m_CurrentFrame = 4;
    uint32_t m_LastCompletedFrame = 0;
    std::vector<DataBufferGLES*> m_InFlight;
    std::multimap<int32_t, DataBufferGLES*> m_Free[kDataBufferUsageCount];
    std::vector<Fence> m_Fences;
};

// The process's pool, made on first use; destroyed by DestroyBufferPoolGLES when the device
// shuts down.
BufferPoolGLES& GetBufferPoolGLES();
void DestroyBufferPoolGLES();

// CPU copies of a program's uniform blocks, uploaded whole when changed. A block whose buffer the
// GPU still reads gets a fresh buffer from the pool instead of waiting.
class UniformBufferSetGLES
{
public:
    explicit UniformBufferSetGLES(BufferPoolGLES& pool) : m_Pool(&pool) {}
    ~UniformBufferSetGLES() { ClearBlocks(); }
    UniformBufferSetGLES(const UniformBufferSetGLES&) = delete;
    UniformBufferSetGLES& operator=(const UniformBufferSetGLES&) = delete;

    void AddBlock(int32_t id, int32_t size);
    // The entry index or -1; a binding point of 0 or more is stored.
    int32_t FindBlock(int32_t id, int32_t bindingPoint, int32_t size);
    // Out-of-range writes are dropped.
    void SetBlockData(int32_t index, int32_t offset, const void* data, int32_t length);
    void CommitBlocks();
    void RecordBlocksUsed();
    void ClearBlocks();

    size_t GetBlockCount() const { return m_Entries.size(); }
    bool IsBlockDirty(int32_t index) const { return m_Entries[size_t(index)].dirty; }
    DataBufferGLES* GetBlockBuffer(int32_t index) const { return m_Entries[size_t(index)].buffer; }

private:
    struct Entry
    {
        std::vector<uint8_t> data;
        DataBufferGLES* buffer = nullptr;
        int16_t bindingPoint = -1;
        bool dirty = true;
    };
    BufferPoolGLES* m_Pool;
    std::vector<Entry> m_Entries;
    std::vector<uint32_t> m_Keys;
};
