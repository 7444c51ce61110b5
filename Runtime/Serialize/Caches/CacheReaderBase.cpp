/*
 * Supplies the fallback address query for sources that are not contiguous in memory, and a range
 * read built on a source's own block calls. ReadThroughBlocks checks the range, then acquires,
 * copies from and releases one block after another. A failed or short block does not stop the
 * loop, so the destination is filled to its end either way.
 */
#include "Runtime/Serialize/Caches/CacheReaderBase.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include <algorithm>
#include <climits>
#include <cstring>

const void* CacheReaderBase::GetAddressOfMemory() const
{
    LogMessage("GetAddressOfMemory called on CacheReaderBase which does not support it", 0, "", 0, kLogError, 0, 0,
               0);
    return nullptr;
}

bool ReadThroughBlocks(CacheReaderBase& source, void* destination, uint64_t position, uint64_t size)
{
    // Leaves early because position + size - 1 below would wrap for an empty range at position 0.
    if (size == 0)
        return true;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint64_t blockSize = source.GetBlockSize();
    const uint64_t total = source.GetTotalLength();
    // Outside the source nothing is read at all: a wrapped end must not pass for a small range.
    if (blockSize == 0 || position > total || size > total - position ||
        (position + size - 1) / blockSize > uint64_t(INT32_MAX))
    {
        std::memset(out, 0, size);
        return false;
    }

    bool complete = true;
    const uint64_t end = position + size;
    for (uint64_t block = position / blockSize; block <= (end - 1) / blockSize; ++block)
    {
        // With 256-byte blocks, 10 bytes from position 250 take 6 from block 0 and 4 from block 1,
        // the latter landing at out + 6.
        const uint64_t blockStart = block * blockSize;
        const uint64_t from = std::max(position, blockStart);
        const uint64_t to = std::min(end, blockStart + blockSize);
        const uint8_t* start = nullptr;
        const uint8_t* stop = nullptr;
        if (!source.AcquireBlock(int32_t(block), &start, &stop))
            complete = false;
        const uint64_t available = uint64_t(stop - start);
        const uint64_t offset = from - blockStart;
        uint64_t copied = 0;
        if (offset < available)
        {
            copied = std::min(to - from, available - offset);
            std::memcpy(out + (from - position), start + offset, copied);
        }
        if (copied < to - from)
        {
            // A source shorter than it claims: the missing bytes are zeros.
            std::memset(out + (from - position) + copied, 0, to - from - copied);
            complete = false;
        }
        // Released even after a failed acquire, so a source that counts locks stays balanced.
        source.ReleaseBlock(int32_t(block));
    }
    return complete;
}
