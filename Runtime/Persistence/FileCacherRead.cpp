/*
 * Reads a file through two block buffers, fetching the next block while the caller works on the
 * current one. AcquireBlock finds or requests a block, waits for it and locks it; ReleaseBlock
 * makes its buffer reusable. A command's status tells whether its buffer still belongs to a
 * running read. ReadRange bypasses the buffers and reads straight into the destination.
 */
#include "Runtime/Persistence/FileCacherRead.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cstring>

FileCacherRead::FileCacherRead(FileReadSource& file, uint64_t blockSize)
    : m_File(&file), m_BlockSize(blockSize), m_FileSize(file.GetLength()), m_Path(file.GetPath())
{
    MIREL_ASSERT(blockSize != 0);
    for (CacheBlock& cache : m_Cache)
        cache.data = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemFile, size_t(blockSize), 16));
}

FileCacherRead::~FileCacherRead()
{
    for (CacheBlock& cache : m_Cache)
    {
        // A pending read still writes into the buffer, so it must end before the free, and the
        // file closes only after both.
        Wait(cache.command);
        MIREL_FREE(kMemFile, cache.data);
    }
    m_File->Close();
}

void FileCacherRead::Wait(FileReadCommand& command)
{
    if (command.status.load(std::memory_order_acquire) == kFileReadPending)
        m_File->WaitForRead(command);
}

void FileCacherRead::RequestBlock(CacheBlock& cache, int32_t block)
{
    const uint64_t offset = uint64_t(block) * m_BlockSize;
    if (block < 0 || offset >= m_FileSize)
        return;
    MIREL_ASSERT(cache.command.status.load(std::memory_order_acquire) != kFileReadPending && cache.locked == 0);
    cache.command.buffer = cache.data;
    // The last block is cut at the file's end: with 100 bytes and blocks of 64, block 1 reads 36
    // bytes and block 2 is not requested.
    cache.command.size = std::min(m_BlockSize, m_FileSize - offset);
    cache.command.offset = offset;
    cache.blockIndex = block;
    // Pending must be set before the submit; set afterwards, it could overwrite the read's
    // completion.
    cache.command.status.store(kFileReadPending, std::memory_order_release);
    m_File->SubmitRead(cache.command);
}

int FileCacherRead::FindBlock(int32_t block)
{
    for (int i = 0; i < 2; ++i)
    {
        // A match may still be pending, so the caller has to wait before using the data.
        if (m_Cache[i].blockIndex == block)
            return i;
    }
    int chosen = -1;
    for (int i = 1; i >= 0 && chosen < 0; --i)
    {
        if (m_Cache[i].command.status.load(std::memory_order_acquire) != kFileReadPending && m_Cache[i].locked == 0)
            chosen = i;
    }
    if (chosen < 0)
    {
        Wait(m_Cache[0].command);
        chosen = 0;
    }
    RequestBlock(m_Cache[chosen], block);
    return chosen;
}

bool FileCacherRead::AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end)
{
    *start = *end = nullptr;
    // Past the end there is nothing to read, and a cache block must not answer with the bytes of
    // whatever block it held before.
    if (block < 0 || uint64_t(block) * m_BlockSize >= m_FileSize)
        return true;

    const int index = FindBlock(block);
    CacheBlock& cache = m_Cache[index];
    CacheBlock& other = m_Cache[1 - index];
    // With both caches free and neither holding blocks 0 or 1, block 0 goes to cache 1 and block 1
    // to cache 0. The INT32_MAX test keeps block + 1 from overflowing.
    if (block < INT32_MAX && other.blockIndex != block + 1 && other.locked == 0 &&
        other.command.status.load(std::memory_order_acquire) != kFileReadPending)
        RequestBlock(other, block + 1);

    Wait(cache.command);
    // Locks before the failure check, so a failed block needs ReleaseBlock too. This is a flag,
    // not a count: one release undoes repeated acquires.
    cache.locked = 1;
    *start = cache.data;
    *end = cache.data + cache.command.size;
    if (cache.command.status.load(std::memory_order_acquire) == kFileReadFailed)
    {
        // Never hand out what the buffer held before the failed read.
        std::memset(cache.data, 0, size_t(cache.command.size));
        return false;
    }
    return true;
}

void FileCacherRead::ReleaseBlock(int32_t block)
{
    for (CacheBlock& cache : m_Cache)
    {
        if (cache.blockIndex == block && cache.locked != 0)
        {
            cache.locked = 0;
            return;
        }
    }
}

bool FileCacherRead::ReadRange(void* destination, uint64_t position, uint64_t size)
{
    // Subtracting avoids the overflow that position + size could have, and the first test keeps
    // the subtraction from wrapping. At position 90 of 100 bytes, a size of 20 is refused.
    if (position > m_FileSize || m_FileSize - position < size)
    {
        // Refused: a read past the end would leave the tail of the destination as it was.
        LogMessage("m_FileSize - position < size", 0, "", 0, kLogError | kLogFatal | kLogReportBug, 0, 0, 0);
        if (size != 0)
            std::memset(destination, 0, size_t(size));
        return false;
    }
    if (size == 0)
        return true;
    // The one range command is reused by each call, which waits for its read before returning.
    m_RangeCommand.buffer = destination;
    m_RangeCommand.size = size;
    m_RangeCommand.offset = position;
    m_RangeCommand.status.store(kFileReadPending, std::memory_order_release);
    m_File->SubmitRead(m_RangeCommand);
    Wait(m_RangeCommand);
    if (m_RangeCommand.status.load(std::memory_order_acquire) == kFileReadFailed)
    {
        std::memset(destination, 0, size_t(size));
        return false;
    }
    return true;
}
