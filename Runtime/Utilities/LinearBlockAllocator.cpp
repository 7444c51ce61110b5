/*
 * Serves allocations by advancing an offset through the newest block and frees them all together
 * in Purge. m_Used describes only the last block, so space left in earlier blocks is not used
 * again.
 */
#include "Runtime/Utilities/LinearBlockAllocator.h"

void* LinearBlockAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0 || alignment > kBlockAlignment)
        alignment = kBlockAlignment;
    if (!m_Blocks.empty())
    {
        const Block& block = m_Blocks.back();
        // Rounds up by masking, which needs a power-of-two alignment: 13 used bytes at alignment 8
        // give 16.
        const size_t at = (m_Used + alignment - 1) & ~(alignment - 1);
        // Comparing with the remaining space avoids the overflow that at + size could have.
        if (at <= block.size && size <= block.size - at)
        {
            m_Used = at + size;
            return block.data + at;
        }
    }
    // A request larger than m_BlockSize gets a block of exactly its own size.
    const size_t blockSize = size > m_BlockSize ? size : m_BlockSize;
    auto* data = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(m_Label, blockSize, static_cast<int>(kBlockAlignment)));
    if (data == nullptr)
        return nullptr;
    m_Blocks.push_back(Block{data, blockSize});
    m_Used = size;
    return data;
}

void LinearBlockAllocator::Purge()
{
    for (const Block& block : m_Blocks)
        MIREL_FREE(m_Label, block.data);
    m_Blocks.clear();
    m_Used = 0;
}
