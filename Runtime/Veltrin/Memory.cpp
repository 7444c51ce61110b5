/*
 * Implements three allocators: one forwards to the engine's labelled heap, one advances a cursor
 * through a chain of heap blocks, and one does the same in a caller's buffer. The two cursor
 * allocators round the cursor up, test the remaining room and only then move it, so a refused
 * request leaves it where it was.
 */
#include "Runtime/Veltrin/Memory.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace veltrin::memory
{
namespace
{
uintptr_t RoundUp(uintptr_t value, size_t alignment)
{
    if (alignment < 1)
        alignment = 1;
    // The mask works only for powers of two: 19 at alignment 8 becomes 26, then 24.
    return (value + alignment - 1) & ~uintptr_t(alignment - 1);
}
}

void* VeltrinAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 4)
        alignment = 4;
    return MallocAlignedWithLabel(size == 0 ? 1 : size, int(alignment), m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void VeltrinAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, m_Label);
}

ChainedAllocator::ChainedAllocator(size_t blockSize, MemoryLabel label) : m_BlockSize(blockSize), m_Label(label) {}

ChainedAllocator::~ChainedAllocator()
{
    Reset();
}

void ChainedAllocator::Reset()
{
    Block* block = m_Head;
    while (block != nullptr)
    {
        // The link lives inside the block, so it is read before the block is freed.
        Block* next = block->next;
        FreeWithLabel(block, m_Label);
        block = next;
    }
    m_Head = nullptr;
    m_Cursor = nullptr;
    m_End = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t ChainedAllocator::GetReservedBytes() const
{
    size_t bytes = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next)
        bytes += block->size;
    return bytes;
}

// The block header takes 16 bytes, so the usable part starts 16-aligned.
bool ChainedAllocator::OpenBlock(size_t size)
{
    static_assert(sizeof(Block) <= 16);
    // Keeps size + 16 from wrapping round to a tiny block.
    if (size > SIZE_MAX - 16)
        return false;
    void* memory = MallocAlignedWithLabel(size + 16, 16, m_Label, kAllocateOptionReturnNullOnFailure, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    Block* block = static_cast<Block*>(memory);
    block->size = size;
    // Newest first: the cursor always runs in the head block.
    block->next = m_Head;
    m_Head = block;
    m_Cursor = static_cast<uint8_t*>(memory) + 16;
    m_End = m_Cursor + size;
    return true;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 1)
        alignment = 1;
    if (m_Cursor != nullptr)
    {
        const uintptr_t start = RoundUp(uintptr_t(m_Cursor), alignment);
        // The first test keeps the subtraction from wrapping when rounding passes the end.
        if (start <= uintptr_t(m_End) && size <= uintptr_t(m_End) - start)
        {
            m_Cursor = reinterpret_cast<uint8_t*>(start + size);
            return reinterpret_cast<void*>(start);
        }
    }
    // Block data is only 16-aligned, so larger alignments need slack: 100 bytes at 64 ask for 164,
    // and rounding uses at most 48 of the extra 64. The next line catches a sum that wrapped.
    const size_t needed = size + (alignment > 16 ? alignment : 0);
    if (needed < size || !OpenBlock(needed > m_BlockSize ? needed : m_BlockSize))
        return nullptr;
    const uintptr_t start = RoundUp(uintptr_t(m_Cursor), alignment);
    m_Cursor = reinterpret_cast<uint8_t*>(start + size);
    return reinterpret_cast<void*>(start);
}

void ChainedAllocator::Reserve(size_t n)
{
    if (n == 0)
        return;
    // A failure here is not reported; a later Allocate then tries to open a block itself.
    if (m_Head == nullptr)
        OpenBlock(n);
    else
        OpenBlock(n > m_BlockSize ? n : m_BlockSize);
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    const uintptr_t start = RoundUp(uintptr_t(m_Cursor), alignment);
    const uintptr_t end = uintptr_t(m_Base) + m_Size;
    // With 10 of 16 bytes used in a 16-aligned buffer, one byte at alignment 16 starts at offset
    // 16, finds no room and returns null.
    if (start > end || size > end - start)
        return nullptr;
    m_Cursor = reinterpret_cast<uint8_t*>(start + size);
    return reinterpret_cast<void*>(start);
}
} // namespace veltrin::memory
