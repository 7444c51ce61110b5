#pragma once

// Index and vertex buffers of the OpenGL ES device. A draw buffer borrows a pooled data buffer
// and gives it back when it no longer fits or the GPU may still read it, so rewriting a buffer
// every frame never waits for a buffer in flight.
#include "Runtime/GfxDevice/GLES/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

struct IndexBufferUsageMapperGLES
{
    static uint32_t Map(int32_t usage)
    {
        return usage >= 0 && usage <= 2 ? kDataBufferIndexStatic + uint32_t(usage) : uint32_t(kDataBufferIndexDynamic);
    }
};

struct VertexBufferUsageMapperGLES
{
    static uint32_t Map(int32_t usage)
    {
        return usage >= 0 && usage <= 3 ? uint32_t(usage) : uint32_t(kDataBufferVertexDynamic);
    }
};

template <class Buffer, class Mapper> class DrawBufferGLES : public Buffer
{
public:
    explicit DrawBufferGLES(BufferPoolGLES& pool) : m_Pool(&pool) {}
    ~DrawBufferGLES() { ReleaseDataBuffer(); }
    DrawBufferGLES(const DrawBufferGLES&) = delete;
    DrawBufferGLES& operator=(const DrawBufferGLES&) = delete;

    // A changed engine usage gives the borrowed buffer back before the next write.
    void SetUsage(int32_t usage)
    {
        if (usage == m_Usage)
            return;
        ReleaseDataBuffer();
        m_Usage = usage;
        m_DataUsage = Mapper::Map(usage);
    }

    // A data buffer of at least `size` bytes the GPU is not reading.
    DataBufferGLES* EnsureDataBuffer(int32_t size)
    {
        if (m_Data != nullptr)
        {
            if (m_Data->GetSize() < size || m_Data->IsInFlight())
            {
                ReleaseDataBuffer();
            }
            else
            {
                if (m_DataUsage == kDataBufferStreamOutput)
                    m_Data->EnsureSize(size);
                return m_Data;
            }
        }
        m_Data = m_Pool->AcquireBuffer(size, m_DataUsage, false);
        if (m_DataUsage == kDataBufferStreamOutput)
            m_Data->EnsureSize(size);
        return m_Data;
    }

    void ReleaseDataBuffer()
    {
        if (m_Data != nullptr)
            m_Data->Release();
        m_Data = nullptr;
    }

    DataBufferGLES* GetDataBuffer() const { return m_Data; }
    int32_t GetUsage() const { return m_Usage; }
    uint32_t GetDataUsage() const { return m_DataUsage; }

    size_t updateSize = 0;
    int32_t updateValue = 0;
    // The device's staging bytes for mapped writes.
    std::vector<uint8_t> staging;

private:
    BufferPoolGLES* m_Pool;
    int32_t m_Usage = 0;
    DataBufferGLES* m_Data = nullptr;
    uint32_t m_DataUsage = Mapper::Map(0);
};

using IndexBufferGLES = DrawBufferGLES<IndexBuffer, IndexBufferUsageMapperGLES>;
using VertexBufferGLES = DrawBufferGLES<VertexBuffer, VertexBufferUsageMapperGLES>;
