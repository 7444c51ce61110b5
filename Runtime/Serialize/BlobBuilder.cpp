#include "Runtime/Serialize/BlobBuilder.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>

namespace
{
// The player itself (-2) and the 64-bit targets store 8-byte pointers; every other target 4.
size_t PointerSizeForTarget(int32_t targetPlatform)
{
    switch (targetPlatform)
    {
        case -2:
        case 19:
        case 24:
        case 25:
            return 8;
        default:
            return 4;
    }
}

size_t RoundUp(size_t position, size_t alignment)
{
    MIREL_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0);
    return (position + alignment - 1) & ~(alignment - 1);
}

// Out of memory is fatal; the memory manager has already reported it.
[[noreturn]] void FailOutOfMemory()
{
    std::abort();
}
}

BlobBuilder::BlobBuilder(dynamic_array<uint8_t>& data, TransferOptions options, int32_t targetPlatform)
    : m_Data(data)
    , m_Options(options)
    , m_TargetPlatform(targetPlatform)
    , m_PointerSize(PointerSizeForTarget(targetPlatform))
    , m_SwapEndian((options & kSwapEndianess) != 0)
{
}

BlobBuilder::~BlobBuilder()
{
    MIREL_ASSERT(m_Depth == 0);
    BlockChunk* chunk = m_FirstChunk;
    while (chunk != nullptr)
    {
        BlockChunk* next = chunk->next;
        MIREL_DELETE(chunk, kMemSerialization);
        chunk = next;
    }
}

void BlobBuilder::Push(size_t size, const void* source, size_t alignment)
{
    const size_t start = RoundUp(m_Data.size(), alignment);
    if (!m_Data.resize(start + size, 0, true))
        FailOutOfMemory();

    const size_t index = m_Depth % kBlocksPerChunk;
    if (index == 0)
    {
        // Chunks are kept once made, so a build that goes deep again reuses them.
        BlockChunk* next = m_TopChunk == nullptr ? m_FirstChunk : m_TopChunk->next;
        if (next == nullptr)
        {
            next = MIREL_NEW(BlockChunk, kMemSerialization);
            next->previous = m_TopChunk;
            next->next = nullptr;
            if (m_TopChunk == nullptr)
                m_FirstChunk = next;
            else
                m_TopChunk->next = next;
        }
        m_TopChunk = next;
    }
    m_TopChunk->records[index] = BlockRecord{start, 0, source, size};
    ++m_Depth;
    m_AllocateNext = false;
}

void BlobBuilder::Pop()
{
    MIREL_ASSERT(m_Depth != 0);
    if (m_Depth == 0)
        return;
    --m_Depth;
    if (m_Depth % kBlocksPerChunk == 0)
        m_TopChunk = m_TopChunk->previous;
}

BlobBuilder::BlockRecord& BlobBuilder::Top()
{
    MIREL_ASSERT(m_Depth != 0);
    return m_TopChunk->records[(m_Depth - 1) % kBlocksPerChunk];
}

void BlobBuilder::Align(size_t mask)
{
    BlockRecord& top = Top();
    top.offset = RoundUp(top.start + top.offset, mask + 1) - top.start;
}

bool BlobBuilder::Claim(size_t size, size_t& position)
{
    BlockRecord& top = Top();
    // A routine that writes more than the size it pushed would overwrite the next block or run
    // past the array.
    MIREL_ASSERT(top.offset <= top.size && size <= top.size - top.offset);
    if (top.offset > top.size || size > top.size - top.offset)
        return false;
    position = top.start + top.offset;
    top.offset += size;
    return true;
}

void BlobBuilder::WriteBytes(const void* bytes, size_t size)
{
    size_t position;
    if (Claim(size, position))
        std::memcpy(m_Data.data() + position, bytes, size);
}

void BlobBuilder::WriteOffsetPointer(bool hasTarget, size_t alignment)
{
    m_AllocateNext = hasTarget;
    const BlockRecord& top = Top();
    const int64_t pointerPosition = int64_t(top.start + top.offset);
    const int64_t offset = hasTarget ? int64_t(RoundUp(m_Data.size(), alignment)) - pointerPosition : 0;
    if (m_PointerSize == 8)
    {
        WriteValue(offset);
    }
    else
    {
        MIREL_ASSERT(offset >= INT32_MIN && offset <= INT32_MAX);
        WriteValue(int32_t(offset));
    }
}
