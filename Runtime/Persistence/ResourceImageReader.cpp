/*
 * Serves byte ranges and 256-byte blocks from an image that the constructor loads whole; a block
 * is a pointer into that buffer, so releasing it does nothing.
 */
#include "Runtime/Persistence/ResourceImageReader.h"

#include <algorithm>
#include <cstring>

ResourceImageReader::ResourceImageReader(const core::string& path) : m_Source(path.c_str())
{
    m_Buffer = std::make_unique<ResourceFileBuffer>(m_Source);
}

bool ResourceImageReader::ReadRange(void* destination, uint64_t position, uint64_t size)
{
    const uint64_t length = m_Buffer->GetSize();
    // Written as a subtraction because position + size could wrap. A range crossing the end is
    // zeroed whole, not partly copied.
    if (position > length || size > length - position)
    {
        if (size != 0)
            std::memset(destination, 0, size_t(size));
        return false;
    }
    if (size != 0)
        std::memcpy(destination, m_Buffer->GetData() + position, size_t(size));
    return true;
}

bool ResourceImageReader::AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end)
{
    *start = *end = nullptr;
    const uint64_t length = m_Buffer->GetSize();
    // With 600 bytes, block 2 covers 512 to 600 and block 3 gives null pointers, still with true.
    const uint64_t blockStart = uint64_t(block < 0 ? 0 : block) * kBlockSize;
    if (block < 0 || blockStart >= length)
        return true;
    *start = m_Buffer->GetData() + blockStart;
    *end = *start + std::min(kBlockSize, length - blockStart);
    return true;
}
