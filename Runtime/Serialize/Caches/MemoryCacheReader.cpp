/*
 * Serves bounds-checked copies and in-place 256-byte block ranges from one byte array.
 */
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

bool MemoryCacheReader::ReadRange(void* destination, uint64_t position, uint64_t size)
{
    const uint64_t length = m_Data->size();
    // Subtracting instead of adding keeps a huge size from wrapping past the check.
    if (position > length || size > length - position)
    {
        if (size != 0)
            std::memset(destination, 0, size_t(size));
        return false;
    }
    if (size != 0)
        std::memcpy(destination, m_Data->data() + position, size);
    return true;
}

bool MemoryCacheReader::AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end)
{
    // Counted for empty blocks too, since ReleaseBlock lowers the count without looking at the
    // block.
    ++m_LockCount;
    *start = *end = nullptr;
    const uint64_t length = m_Data->size();
    const uint64_t blockStart = uint64_t(block < 0 ? 0 : block) * kBlockSize;
    if (block < 0 || blockStart >= length)
        return true;
    *start = m_Data->data() + blockStart;
    *end = *start + std::min(kBlockSize, length - blockStart);
    return true;
}
