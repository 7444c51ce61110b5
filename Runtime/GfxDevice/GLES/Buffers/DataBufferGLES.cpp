/*
 * Manages GL buffer objects and recycles them through a pool, so that new data need not go into
 * storage the GPU may still be reading. A buffer gets its storage when first written, mapped or
 * cleared, and carries frame stamps for its last write and last use. On release the pool compares
 * the use stamp with the last completed frame, then parks the buffer as in flight or files it as
 * free by usage and size. Uniform block sets build on this: values gather in CPU copies, and a
 * commit uploads the changed ones and binds them. AdvanceFrame has to run once per frame, after
 * that frame's commands, for completion to move on.
 */
#include "Runtime/GfxDevice/GLES/Buffers/DataBufferGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>
#include <cstring>

namespace
{
// Indexed by the usage value, so the order must follow the usage enum.
constexpr GLenum kGLUsageHints[kDataBufferUsageCount] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
};

GLCallLayerGLES& Layer()
{
    return *GetCurrentGLCallLayer();
}

BufferPoolGLES* s_Pool = nullptr;
} // namespace

DataBufferGLES::DataBufferGLES(BufferPoolGLES& pool, int32_t size, uint32_t usage, bool clear)
    : m_Pool(&pool), m_Size(size), m_Usage(usage), m_GLUsage(GL_DYNAMIC_DRAW)
{
    // An unknown usage is logged but kept: the buffer works with the dynamic hint, and the pool
    // deletes it on release.
    if (usage < kDataBufferUsageCount)
        m_GLUsage = kGLUsageHints[usage];
    else
        LogPrintf("ERROR: Invalid DataBufferGLES usage: %d", int(usage));
    if (clear)
    {
        Allocate(size, nullptr);
        Layer().ClearBufferRange(m_Buffer, DataTarget(), size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Buffer != 0)
        Layer().DeleteGLBuffer(m_Buffer);
}

int32_t DataBufferGLES::DataTarget() const
{
    const int32_t copyOrArray = GetGLESCaps().hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
    if (m_Usage <= kDataBufferVertexStream)
        return kGLBufferArray;
    if (m_Usage >= kDataBufferIndexStatic && m_Usage <= kDataBufferIndexStream)
        return kGLBufferElementArray;
    // Uniform buffers and other usages outside the vertex and index ranges go through the copy
    // target where it exists, which leaves the array binding alone.
    return copyOrArray;
}

// Keeps the GL name when there is one but replaces its whole store, so earlier contents are lost.
// Null data leaves the new contents undefined.
void DataBufferGLES::Allocate(int32_t size, const void* data)
{
    GLCallLayerGLES& layer = Layer();
    if (m_Buffer == 0)
        m_Buffer = layer.CreateBuffer(DataTarget(), size, data, m_GLUsage);
    else
        layer.BufferData(m_Buffer, DataTarget(), size, data, m_GLUsage);
    m_Size = size;
    m_AllocFrame = m_Pool->GetCurrentFrame();
    m_Allocated = true;
}

void DataBufferGLES::EnsureSize(int32_t size)
{
    // Never shrinks: with 256 bytes allocated, a request for 100 changes nothing, while one for
    // 300 reallocates and drops the contents.
    if (m_Allocated && m_Size >= size)
        return;
    Allocate(size, nullptr);
}

void DataBufferGLES::Upload(int32_t offset, int32_t size, const void* data)
{
    if (!m_Allocated)
    {
        // A first upload that covers the whole buffer creates the store and fills it in one call.
        // For a size of 256, Upload(0, 256) takes this path; Upload(64, 64) allocates 256
        // undefined bytes first, then writes its part.
        if (offset == 0 && size >= m_Size)
        {
            Allocate(size, data);
            m_WriteFrame = m_Pool->GetCurrentFrame();
            return;
        }
        Allocate(m_Size, nullptr);
    }
    if (data != nullptr)
        Layer().BufferSubData(m_Buffer, DataTarget(), offset, size, data);
    m_WriteFrame = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::MarkWritten()
{
    m_WriteFrame = m_Pool->GetCurrentFrame();
}

void* DataBufferGLES::Map(int32_t offset, int32_t size, GLbitfield access)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    // Remembered for Unmap, which must not stamp a write after a read-only mapping.
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return Layer().MapBufferRange(m_Buffer, DataTarget(), offset, size, access);
}

void DataBufferGLES::FlushMapped(int32_t offset, int32_t size)
{
    if (GetGLESCaps().hasMapBufferRange)
        Layer().FlushMappedBufferRange(m_Buffer, DataTarget(), offset, size);
}

void DataBufferGLES::Unmap()
{
    Layer().UnmapBuffer(m_Buffer, DataTarget());
    if (!m_MappedReadOnly)
        m_WriteFrame = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, int32_t sourceOffset, int32_t destinationOffset, int32_t size)
{
    // Only the destination is allocated here; the source must already have storage.
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    Layer().CopyBufferSubData(source.m_Buffer, m_Buffer, sourceOffset, destinationOffset, size);
    m_WriteFrame = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::RecordUse()
{
    // In-flight checks look at this stamp and not at the write stamp, so it must be set in each
    // frame whose commands use the buffer.
    m_UseFrame = m_Pool->GetCurrentFrame();
}

// Gives ownership back to the pool, which may delete the buffer at once; the pointer must not be
// used afterwards.
void DataBufferGLES::Release()
{
    m_Pool->ReleaseBuffer(this);
}

bool DataBufferGLES::IsInFlight() const
{
    return m_Pool->IsInFlight(m_UseFrame);
}

BufferPoolGLES::~BufferPoolGLES()
{
    // Buffers still held by callers are in neither list, so they must be released before the pool
    // goes.
    for (DataBufferGLES* buffer : m_InFlight)
        MIREL_DELETE(buffer, kMemGfxDevice);
    for (auto& pool : m_Free)
        for (auto& entry : pool)
            MIREL_DELETE(entry.second, kMemGfxDevice);
    if (GLCallLayerGLES* layer = GetCurrentGLCallLayer())
        for (const Fence& fence : m_Fences)
            layer->gl.DeleteSync(fence.sync);
}

DataBufferGLES* BufferPoolGLES::AcquireBuffer(int32_t size, uint32_t usage, bool clear)
{
    if (usage < kDataBufferUsageCount)
    {
        auto& pool = m_Free[usage];
        const auto found = pool.lower_bound(size);
        // Takes the smallest free buffer that fits, if it is under one and a half times the
        // request: for 100 bytes, 100 to 149 will do and 150 will not. The result can therefore be
        // larger than asked for, and holds old contents unless cleared.
        if (found != pool.end() && int64_t(found->first) < int64_t(size) * 3 / 2)
        {
            DataBufferGLES* buffer = found->second;
            pool.erase(found);
            if (clear)
                Layer().ClearBufferRange(buffer->GetBuffer(), buffer->DataTarget(), buffer->GetSize());
            return buffer;
        }
    }
    return MIREL_NEW(DataBufferGLES, kMemGfxDevice, *this, size, usage, clear);
}

void BufferPoolGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer->IsInFlight())
        m_InFlight.push_back(buffer);
    else if (buffer->GetUsage() < kDataBufferUsageCount)
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
    else
        // No free pool serves an unknown usage: nothing could ever take it again.
        MIREL_DELETE(buffer, kMemGfxDevice);
}

void BufferPoolGLES::AdvanceFrame()
{
    if (GetGLESCaps().hasSyncObjects)
    {
        const GLEntryPointsGLES& gl = Layer().gl;
        size_t signalled = 0;
        // Fences queue in frame order, so polling stops at the first unsignalled one; the zero
        // timeout keeps it from blocking. With frames 5, 6 and 7 queued and 5 and 6 signalled, the
        // completed frame becomes 6.
        while (signalled < m_Fences.size() &&
               gl.ClientWaitSync(m_Fences[signalled].sync, 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_LastCompletedFrame = m_Fences[signalled].frame;
            gl.DeleteSync(m_Fences[signalled].sync);
            ++signalled;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + std::ptrdiff_t(signalled));
        // Tagged before the counter goes up, so the fence stands for the frame just ended.
        m_Fences.push_back({gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
    {
        // Without fences completion is assumed, not measured: both counters rise together and keep
        // their distance.
        ++m_LastCompletedFrame;
    }
    ++m_CurrentFrame;

    for (size_t i = 0; i < m_InFlight.size();)
    {
        DataBufferGLES* buffer = m_InFlight[i];
        if (buffer->IsInFlight())
        {
            ++i;
            continue;
        }
        // The last element fills the gap, and the index stays put so that this element is tested
        // too.
        m_InFlight[i] = m_InFlight.back();
        m_InFlight.pop_back();
        if (buffer->GetUsage() < kDataBufferUsageCount)
            m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
        else
            MIREL_DELETE(buffer, kMemGfxDevice);
    }
    if (m_CurrentFrame % 10 == 0)
        Collect();
}

void BufferPoolGLES::Collect()
{
    for (auto& pool : m_Free)
        for (auto entry = pool.begin(); entry != pool.end();)
        {
            DataBufferGLES* buffer = entry->second;
            const uint32_t idle = m_CurrentFrame - buffer->GetUseFrame();
            // Large buffers go sooner. The bonus is about one frame per 6000 bytes, capped at 50:
            // a 1200-byte buffer must be idle for 59 frames, a 1 MB buffer for 9.
            const double sizeBonus = std::min(double(buffer->GetSize()) * 0.00016666666, 50.0);
            if (double(idle) + sizeBonus >= 59.0 && !buffer->IsInFlight())
            {
                MIREL_DELETE(buffer, kMemGfxDevice);
                entry = pool.erase(entry);
            }
            else
            {
                ++entry;
            }
        }
}

size_t BufferPoolGLES::GetFreeBufferCount() const
{
    size_t count = 0;
    for (const auto& pool : m_Free)
        count += pool.size();
    return count;
}

BufferPoolGLES& GetBufferPoolGLES()
{
    if (s_Pool == nullptr)
        s_Pool = MIREL_NEW(BufferPoolGLES, kMemGfxDevice);
    return *s_Pool;
}

void DestroyBufferPoolGLES()
{
    if (s_Pool != nullptr)
        MIREL_DELETE(s_Pool, kMemGfxDevice);
    s_Pool = nullptr;
}

void UniformBufferSetGLES::AddBlock(int32_t id, int32_t size)
{
    // Id and size together identify a block: id 3 with size 64 gives 0x00400003. The same id with
    // another size is a separate block.
    const uint32_t key = uint32_t(id) | uint32_t(size) << 16;
    if (std::find(m_Keys.begin(), m_Keys.end(), key) != m_Keys.end())
        return;
    Entry entry;
    entry.data.assign(size_t(std::max(size, 0)), 0);
    entry.buffer = m_Pool->AcquireBuffer(size, kDataBufferUniforms, false);
    m_Entries.push_back(std::move(entry));
    m_Keys.push_back(key);
}

// The returned index is what SetBlockData takes, and holds until ClearBlocks. A negative binding
// point leaves the stored one unchanged.
int32_t UniformBufferSetGLES::FindBlock(int32_t id, int32_t bindingPoint, int32_t size)
{
    const uint32_t key = uint32_t(id) | uint32_t(size) << 16;
    const auto found = std::find(m_Keys.begin(), m_Keys.end(), key);
    if (found == m_Keys.end())
        return -1;
    const int32_t index = int32_t(found - m_Keys.begin());
    if (bindingPoint >= 0)
        m_Entries[size_t(index)].bindingPoint = int16_t(bindingPoint);
    return index;
}

void UniformBufferSetGLES::SetBlockData(int32_t index, int32_t offset, const void* data, int32_t length)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    Entry& entry = m_Entries[size_t(index)];
    // A write that does not fit is dropped whole: in a 64-byte block, 4 bytes at offset 60 fit, 8
    // do not.
    if (offset < 0 || length < 0 || size_t(offset) + size_t(length) > entry.data.size())
        return;
    uint8_t* target = entry.data.data() + offset;
    // Single 4-byte values skip the general compare; memcpy lets the source be unaligned. Equal
    // data leaves the block clean on either path, which saves an upload.
    if (length == 4)
    {
        uint32_t value = 0;
        uint32_t current = 0;
        std::memcpy(&value, data, 4);
        std::memcpy(&current, target, 4);
        if (value == current)
            return;
        std::memcpy(target, &value, 4);
        entry.dirty = true;
        return;
    }
    if (std::memcmp(target, data, size_t(length)) == 0)
        return;
    std::memcpy(target, data, size_t(length));
    entry.dirty = true;
}

void UniformBufferSetGLES::CommitBlocks()
{
    for (Entry& entry : m_Entries)
    {
        if (!entry.dirty)
            continue;
        // The GPU may still read the old contents, so the block moves to another buffer. The size
        // is read before the release, which may delete the buffer. The whole CPU copy is uploaded
        // next, so nothing has to be carried over.
        if (entry.buffer->IsInFlight())
        {
            const int32_t size = entry.buffer->GetSize();
            entry.buffer->Release();
            entry.buffer = m_Pool->AcquireBuffer(size, kDataBufferUniforms, false);
        }
        entry.buffer->Upload(0, int32_t(entry.data.size()), entry.data.data());
        entry.dirty = false;
    }
    // Binding comes after the uploads because they may have swapped buffers. Unchanged blocks are
    // bound again too.
    GLCallLayerGLES& layer = Layer();
    for (Entry& entry : m_Entries)
        if (entry.bindingPoint >= 0)
            layer.BindUniformBufferBase(entry.bindingPoint, entry.buffer->GetBuffer());
}

// Call after the draws that read the blocks. Without the stamp, the next commit would take the
// buffers as idle and overwrite them in place.
void UniformBufferSetGLES::RecordBlocksUsed()
{
    for (Entry& entry : m_Entries)
        if (entry.bindingPoint >= 0)
            entry.buffer->RecordUse();
}

void UniformBufferSetGLES::ClearBlocks()
{
    // Released to the pool, not deleted, since the GPU may still be reading. Entries and keys
    // share indices and must be cleared together.
    for (Entry& entry : m_Entries)
        entry.buffer->Release();
    m_Entries.clear();
    m_Keys.clear();
}
