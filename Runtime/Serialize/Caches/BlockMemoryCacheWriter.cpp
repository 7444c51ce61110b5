#include "Runtime/Serialize/Caches/BlockMemoryCacheWriter.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <climits>

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        MIREL_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(MIREL_MALLOC(m_Label, kBlockSize)));
}

void BlockMemoryCacheWriter::AcquireBlock(int32_t block, uint8_t** start, uint8_t** end)
{
    MIREL_ASSERT(block >= 0);
    if (block < 0)
    {
        *start = *end = nullptr;
        return;
    }
    if (m_Blocks.size() < size_t(block) + 1)
        ResizeBlocks(size_t(block) + 1);
    *start = m_Blocks[size_t(block)];
    *end = *start + kBlockSize;
    ++m_LockCount;
}

void BlockMemoryCacheWriter::ReleaseBlock(int32_t)
{
    --m_LockCount;
}

bool BlockMemoryCacheWriter::FinishWriting(uint64_t size)
{
    m_Size = size;
    ResizeBlocks(size_t(size / kBlockSize) + 1);
    return true;
}
