#include "Runtime/Serialize/Caches/MemoryCacherReadBlocks.h"

#include <algorithm>

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t* const* blocks, uint64_t totalSize, uint64_t blockSize)
    : m_Blocks(blocks), m_TotalSize(totalSize), m_BlockSize(blockSize)
{
}

bool MemoryCacherReadBlocks::ReadRange(void* destination, uint64_t position, uint64_t size)
{
    return ReadThroughBlocks(*this, destination, position, size);
}

bool MemoryCacherReadBlocks::AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end)
{
    *start = *end = nullptr;
    if (block < 0 || m_Blocks == nullptr || m_BlockSize == 0)
        return true;
    const uint64_t blockStart = uint64_t(block) * m_BlockSize;
    // A block at or past the end is an empty range: the block list has no entry for it.
    if (blockStart >= m_TotalSize)
        return true;
    *start = m_Blocks[block];
    *end = *start + std::min(m_BlockSize, m_TotalSize - blockStart);
    return true;
}
