#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Bump allocation from a chain of blocks, all released in one step: each block is the block size
// (or the request, when that is larger), allocated with the allocator's label and alignment 16;
// an allocation takes the next address of the current block aligned up to its alignment, or starts
// a new block when it does not fit. Nothing is freed on its own. One thread.
class LinearBlockAllocator
{
public:
    static constexpr size_t kBlockAlignment = 16;

    LinearBlockAllocator(size_t blockSize, MemoryLabel label) : m_BlockSize(blockSize), m_Label(label) {}
    ~LinearBlockAllocator() { Purge(); }
    LinearBlockAllocator(const LinearBlockAllocator&) = delete;
    LinearBlockAllocator& operator=(const LinearBlockAllocator&) = delete;

    // Alignment a power of two up to 16; null only when the system has no memory.
    void* Allocate(size_t size, size_t alignment);
    // Frees every block.
    void Purge();
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    struct Block
    {
        uint8_t* data = nullptr;
        size_t size = 0;
    };

    size_t m_BlockSize;
    MemoryLabel m_Label;
    std::vector<Block> m_Blocks;
    size_t m_Used = 0;
};
