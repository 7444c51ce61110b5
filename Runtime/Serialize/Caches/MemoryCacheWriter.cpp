/*
 * Grows a caller's byte array as blocks are locked, then cuts it to the final size.
 */
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"

#include "Runtime/Core/Diagnostics/Assert.h"

#include <utility>

bool MemoryCacheWriter::FinishWriting(uint64_t size)
{
    if (!m_Data->resize(size_t(size)))
        return false;
    if (m_Data->owns_data() && m_Data->capacity() > m_Data->size())
    {
        // Copies into a fresh array to drop spare capacity; if that fails, the data stays in the
        // larger storage and the call still succeeds.
        dynamic_array<uint8_t> trimmed(m_Data->get_memory_label());
        if (trimmed.assign(m_Data->begin(), m_Data->end()))
            *m_Data = std::move(trimmed);
    }
    return true;
}

void MemoryCacheWriter::AcquireBlock(int32_t block, uint8_t** start, uint8_t** end)
{
    MIREL_ASSERT(block >= 0);
    const size_t blockStart = size_t(block < 0 ? 0 : block) * kBlockSize;
    // Locking block 2 needs 768 bytes, so an array shorter than that is extended to the block's
    // end.
    const size_t needed = blockStart + kBlockSize;
    // Out of memory is fatal in the allocator, so a refused growth cannot come back here.
    if (m_Data->size() < needed)
        m_Data->resize(needed, 0, true);
    *start = m_Data->data() + blockStart;
    *end = *start + kBlockSize;
    ++m_LockCount;
}
