// The data path of ArchiveStorageReader: finding the blocks of a byte range, raw reads, and the
// block cache that holds decompressed blocks and the windows of streamed ones.

#include "Runtime/Files/Archive/ArchiveStorageReader.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kNoBlock = ~uint32_t(0);
// Window and read-ahead size of streamed blocks.
constexpr uint32_t kStreamWindowSize = 0x20000;
// A whole block is decompressed into one buffer of its uncompressed size. LZ4 cannot expand a
// byte into more than 255, so an LZ4 block that claims more is corrupt; other types are held to a
// fixed ceiling far above what the writer produces.
constexpr uint64_t kMaxLz4Expansion = 255;
constexpr uint64_t kMaxWholeBlockSize = 256u << 20;
// Copies out of the page cache (and the C library's large copies) run several times slower on some
// processors when the destination lies up to half a cache line after the source's offset within
// its line. Compressed blocks are therefore read to the line offset their file position has.
constexpr uintptr_t kCacheLineMask = 63;

// A run of whole-block reads reads the compressed bytes of the blocks after the one it needs with
// it, in one read of at most this many bytes: the positional read of the page cache costs less
// per byte in larger pieces, and the run stays small enough to be decompressed from the
// processor's caches.
constexpr uint64_t kReadAheadBytes = 512u << 10;

// The place in bytes, grown by kCacheLineMask beyond what it must hold, with the line offset of
// filePosition.
uint8_t* LineMatched(uint8_t* bytes, uint64_t filePosition)
{
    return bytes + ((uintptr_t(filePosition) - reinterpret_cast<uintptr_t>(bytes)) & kCacheLineMask);
}

// The cache lock as the lock of the condition variable that whole-block waiters sleep on.
struct CacheLockWaitAdapter
{
    Mutex& mutex;
    void lock() { mutex.Lock(); }
    void unlock() { mutex.Unlock(); }
};
}

// Storage that only grows and is never cleared: every byte handed out is written before it is
// read, so a claimed size costs an allocation, not a fill.
struct CachedBytes
{
    uint8_t* data = nullptr;
    size_t capacity = 0;

    CachedBytes() = default;
    CachedBytes(const CachedBytes&) = delete;
    CachedBytes& operator=(const CachedBytes&) = delete;
    ~CachedBytes() { Free(); }

    bool GrowTo(size_t size)
    {
        if (size <= capacity)
            return true;
        Free();
        data = static_cast<uint8_t*>(MIREL_MALLOC(kMemDynamicArray, size));
        capacity = data != nullptr ? size : 0;
        return data != nullptr;
    }
    void Free()
    {
        if (data != nullptr)
            MIREL_FREE(kMemDynamicArray, data);
        data = nullptr;
        capacity = 0;
    }
};

// One entry of a reader's block cache: a whole decompressed block, or the current window of a
// streamed block with its decoder state. Shared by the readers that copy from it (reference
// count); owned by one thread while busy.
struct CachedBlock
{
    uint32_t block = kNoBlock;
    uint32_t windowStart = kNoBlock;
    uint32_t windowLength = 0;
    // Kept at the largest size used, so a reused entry does not allocate again.
    CachedBytes window;
    std::atomic<int32_t> references{0};
    std::atomic<int32_t> busy{0};
    // From the reader's use clock; the idle entry with the lowest stamp is reused first.
    std::atomic<uint64_t> useStamp{0};
    void* streamState = nullptr;
    uint32_t streamStateType = 0;
    CachedBytes input;
    uint32_t inputLength = 0;
    uint32_t inputConsumed = 0;
    uint32_t compressedRead = 0;
    // Compressed bytes of the whole blocks that a run of whole-block reads took with an earlier
    // block and that no read has used yet: the data positions [aheadStart, aheadStart +
    // aheadLength), from input.data + aheadAt on, at the cache-line offset of their file position.
    // Kept when the entry is reset for another whole block, dropped when it serves a streamed one,
    // its input is refilled or a block in it does not decompress.
    uint64_t aheadStart = 0;
    uint64_t aheadLength = 0;
    size_t aheadAt = 0;

    bool HoldsAhead(uint64_t start, uint64_t size) const
    {
        return aheadLength != 0 && start >= aheadStart && start - aheadStart <= aheadLength &&
               size <= aheadLength - (start - aheadStart);
    }

    bool TryClaim()
    {
        int32_t expected = 0;
        return busy.compare_exchange_strong(expected, 1, std::memory_order_acquire);
    }
    void Unclaim() { busy.store(0, std::memory_order_release); }
};

bool ArchiveStorageReader::IsStreamedBlock(uint32_t block) const
{
    return block < m_BlockInfo.blocks.size() && (m_BlockInfo.blocks[block].flags & kArchiveBlockStreamed) != 0;
}

IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    if (type >= kDecompressorSlots)
        return nullptr;
    Mutex::AutoLock lock(m_CacheLock);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor(type, kMemFile);
    return m_Decompressors[type];
}

bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    const size_t blockCount = m_BlockInfo.blocks.size();
    if (blockCount == 0 || m_UncompressedOffsets.size() != blockCount + 1 || offset >= m_UncompressedOffsets[blockCount])
        return false;
    const uint64_t* first = m_UncompressedOffsets.begin();
    const size_t found = size_t(std::upper_bound(first, first + blockCount + 1, offset) - first) - 1;

    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    for (size_t block = found; block < blockCount && copied < size; ++block)
    {
        const uint64_t position = block == found ? offset - m_UncompressedOffsets[block] : 0;
        const uint64_t available = m_BlockInfo.blocks[block].uncompressedSize - position;
        const uint32_t n = uint32_t(std::min(size - copied, available));
        // An empty block holds nothing to copy; it must not end the read early.
        if (n == 0)
            continue;
        uint32_t got = 0;
        if (!ReadFromBlock(uint32_t(block), uint32_t(position), n, destination + copied, got))
            return false;
        if (got == 0)
            break;
        copied += got;
    }

    if (copied > 0 && !IsDirectoryKnown())
        TryLoadDirectoryFromData(offset, buffer, copied);
    if (count != nullptr)
        *count = copied;
    return true;
}

bool ArchiveStorageReader::ReadFromBlock(uint32_t block, uint32_t position, uint32_t size, uint8_t* destination,
                                         uint32_t& count)
{
    count = 0;
    if ((m_BlockInfo.blocks[block].flags & kArchiveBlockCompressionTypeMask) == kCompressionNone)
    {
        uint64_t got = 0;
        const bool ok = ReadRaw(m_CompressedOffsets[block] + position, size, destination, got);
        count = uint32_t(got);
        return ok;
    }

    int result = 0;
    if (position == 0 && size == m_BlockInfo.blocks[block].uncompressedSize && !IsStreamedBlock(block) &&
        ReadWholeBlockDirect(block, destination, result))
    {
        count = result == 0 ? size : 0;
        return result >= 0;
    }

    CachedBlock* entry = nullptr;
    for (;;)
    {
        entry = FindCachedBlock(block, position);
        if (entry != nullptr)
            break;
        bool retry = false;
        entry = AcquireCachedBlock(block, result, retry);
        if (!retry)
            break;
    }
    if (entry == nullptr)
        return result >= 0;

    uint32_t copied = 0;
    uint64_t p = position;
    while (copied < size)
    {
        const uint64_t windowEnd = uint64_t(entry->windowStart) + entry->windowLength;
        if (p >= entry->windowStart && p < windowEnd)
        {
            const uint32_t n = uint32_t(std::min<uint64_t>(size - copied, windowEnd - p));
            std::memcpy(destination + copied, entry->window.data + (p - entry->windowStart), n);
            copied += n;
            p += n;
        }
        else
        {
            result = DecompressNextWindow(*entry);
            if (result != 0)
                break;
        }
    }
    ReleaseCachedBlock(*entry);
    count = copied;
    return result >= 0;
}

uint64_t ArchiveStorageReader::GetFileSize(uint64_t needed)
{
    // Asking the accessor may cost a file-system query, and the file only ever grows (an archive
    // still arriving), so the size is asked again only when a block seems to lie beyond it.
    Mutex::AutoLock lock(m_FileLock);
    if (!m_FileOpen)
        return 0;
    if (m_KnownFileSize < needed)
        m_KnownFileSize = m_Entry.accessor->Size(m_Entry);
    return m_KnownFileSize;
}

bool ArchiveStorageReader::ReadFileAt(uint64_t position, uint64_t size, void* destination, uint64_t& count)
{
    count = 0;
    if (m_LocalFile != nullptr)
        return m_LocalFile->ReadAtKeepingPosition(m_Entry, position, size, destination, &count);
    return m_Entry.accessor->ReadAt(m_Entry, position, size, destination, &count);
}

bool ArchiveStorageReader::ReadRaw(uint64_t dataPosition, uint64_t size, void* destination, uint64_t& count)
{
    count = 0;
    Mutex::AutoLock lock(m_FileLock);
    if (!m_FileOpen)
        return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_WebHeaderAdjustment)
    {
        // Data positions 0-4 are the LZMA property bytes; everything after them lies past the
        // 8-byte length that follows them in the file.
        if (dataPosition <= 4 && size > 0)
        {
            const uint64_t head = std::min<uint64_t>(size, 5 - dataPosition);
            uint64_t got = 0;
            const bool ok = ReadFileAt(m_DataStart + dataPosition, head, out, got);
            count += got;
            m_BytesRead.fetch_add(got, std::memory_order_relaxed);
            if (!ok)
                return false;
            if (got < head)
                return true;
            out += head;
            size -= head;
            dataPosition += head;
        }
        dataPosition += 8;
    }
    if (size == 0)
        return true;
    uint64_t got = 0;
    const bool ok = ReadFileAt(m_DataStart + dataPosition, size, out, got);
    count += got;
    m_BytesRead.fetch_add(got, std::memory_order_relaxed);
    // A read that stops at the end of the file is short, not failed.
    return ok || got > 0 || m_Entry.status == kFileStatusOk;
}

CachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t position)
{
    const bool streamed = IsStreamedBlock(block);
    Mutex::AutoLock lock(m_CacheLock);
    for (size_t i = 0; i < m_BlockCache.size(); ++i)
    {
        CachedBlock* entry = m_BlockCache[i];
        if (entry->block != block)
            continue;
        if (!streamed)
        {
            // The reference is taken before the cache lock is left, so that nobody reuses the
            // entry for another block while this thread waits for its decompression. The wait
            // leaves the lock; whoever fills the entry lets it go under the lock and signals.
            entry->references.fetch_add(1, std::memory_order_acq_rel);
            CacheLockWaitAdapter waitLock{m_CacheLock};
            m_EntryFilled.wait(waitLock, [entry] { return entry->busy.load(std::memory_order_acquire) == 0; });
            if (entry->block != block)
            {
                entry->references.fetch_sub(1, std::memory_order_acq_rel);
                return nullptr;
            }
            entry->useStamp.store(NextUseStamp(), std::memory_order_relaxed);
            return entry;
        }
        if (!entry->TryClaim())
            continue;
        if (entry->windowStart <= position && uint64_t(position) <= uint64_t(entry->windowStart) + entry->windowLength)
        {
            entry->references.fetch_add(1, std::memory_order_acq_rel);
            entry->useStamp.store(NextUseStamp(), std::memory_order_relaxed);
            return entry;
        }
        entry->Unclaim();
    }
    return nullptr;
}

bool ArchiveStorageReader::IsBlockCachedLocked(uint32_t block) const
{
    for (const CachedBlock* entry : m_BlockCache)
    {
        if (entry->block == block)
            return true;
    }
    return false;
}

CachedBlock* ArchiveStorageReader::ClaimCachedBlockLocked(uint32_t block)
{
    CachedBlock* chosen = nullptr;
    for (size_t i = 0; i < m_BlockCache.size(); ++i)
    {
        CachedBlock* entry = m_BlockCache[i];
        if (entry->references.load(std::memory_order_acquire) != 0 || !entry->TryClaim())
            continue;
        if (entry->references.load(std::memory_order_acquire) != 0)
        {
            entry->Unclaim();
            continue;
        }
        if (chosen == nullptr ||
            entry->useStamp.load(std::memory_order_relaxed) < chosen->useStamp.load(std::memory_order_relaxed))
        {
            if (chosen != nullptr)
                chosen->Unclaim();
            chosen = entry;
        }
        else
        {
            entry->Unclaim();
        }
    }
    if (chosen == nullptr)
    {
        chosen = MIREL_NEW(CachedBlock, kMemFile);
        chosen->busy.store(1, std::memory_order_relaxed);
        chosen->useStamp.store(NextUseStamp(), std::memory_order_relaxed);
        m_BlockCache.push_back(chosen);
    }
    ResetCachedBlock(*chosen, block);
    chosen->references.store(1, std::memory_order_release);
    return chosen;
}

CachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t block, int& result, bool& retry)
{
    result = 0;
    retry = false;
    const bool streamed = IsStreamedBlock(block);
    CachedBlock* chosen = nullptr;
    {
        Mutex::AutoLock lock(m_CacheLock);
        // The lookup left the lock before this thread got here: another reader may have started
        // on the same whole block meanwhile, and then this one waits for it instead.
        if (!streamed && IsBlockCachedLocked(block))
        {
            retry = true;
            return nullptr;
        }
        chosen = ClaimCachedBlockLocked(block);
    }

    result = streamed ? DecompressNextWindow(*chosen) : DecompressWholeBlock(*chosen, nullptr, false);
    if (result < 0 || (result == 1 && !streamed))
    {
        Mutex::AutoLock lock(m_CacheLock);
        ResetCachedBlock(*chosen, kNoBlock);
        chosen->references.fetch_sub(1, std::memory_order_acq_rel);
        UnclaimLocked(*chosen);
        return nullptr;
    }
    if (!streamed)
    {
        Mutex::AutoLock lock(m_CacheLock);
        UnclaimLocked(*chosen);
    }
    return chosen;
}

bool ArchiveStorageReader::ReadWholeBlockDirect(uint32_t block, uint8_t* destination, int& result)
{
    result = 0;
    CachedBlock* entry = nullptr;
    {
        Mutex::AutoLock lock(m_CacheLock);
        // Cached or being decompressed by another reader: copied from its entry like any read.
        if (IsBlockCachedLocked(block))
            return false;
        // The entry is claimed as for a cached decompression, so that readers who come for the
        // block meanwhile find it and wait for this one instead of decompressing it again.
        entry = ClaimCachedBlockLocked(block);
    }

    // Whole blocks read one after the other are the pattern of a loader going through a file:
    // from the second one on, the following blocks' compressed bytes come with each read.
    const bool sequential = m_NextDirectBlock.exchange(block + 1, std::memory_order_relaxed) == block;
    result = DecompressWholeBlock(*entry, destination, sequential);
    {
        Mutex::AutoLock lock(m_CacheLock);
        // Readers take their reference under the cache lock, so with none beside this one nobody
        // waits for the block, and the entry is let go without the block ever being copied. It
        // holds nothing now, so it is the first to be reused.
        if (result != 0 || entry->references.load(std::memory_order_acquire) == 1)
        {
            ResetCachedBlock(*entry, kNoBlock);
            entry->useStamp.store(0, std::memory_order_relaxed);
            entry->references.fetch_sub(1, std::memory_order_acq_rel);
            UnclaimLocked(*entry);
            return true;
        }
    }

    // Still busy and referenced by its waiters: nobody else touches the entry while it is filled.
    const uint32_t size = m_BlockInfo.blocks[block].uncompressedSize;
    const bool kept = entry->window.GrowTo(size);
    if (kept)
    {
        std::memcpy(entry->window.data, destination, size);
        entry->windowStart = 0;
        entry->windowLength = size;
    }
    Mutex::AutoLock lock(m_CacheLock);
    // Otherwise the waiters find no block and decompress it themselves.
    if (!kept)
        ResetCachedBlock(*entry, kNoBlock);
    entry->useStamp.store(NextUseStamp(), std::memory_order_relaxed);
    entry->references.fetch_sub(1, std::memory_order_acq_rel);
    UnclaimLocked(*entry);
    return true;
}

uint64_t ArchiveStorageReader::GetReadAheadBytes(uint32_t block, uint64_t fileSize) const
{
    // Only the compressed, not streamed blocks that follow, wholly inside the file as far as it is
    // known, and never across the old web layout's remapped positions.
    uint64_t bytes = m_BlockInfo.blocks[block].compressedSize;
    if (m_WebHeaderAdjustment || fileSize < m_DataStart)
        return bytes;
    const uint64_t dataInFile = fileSize - m_DataStart;
    for (size_t next = size_t(block) + 1; next < m_BlockInfo.blocks.size(); ++next)
    {
        const ArchiveBlock& ahead = m_BlockInfo.blocks[next];
        const uint32_t type = ahead.flags & kArchiveBlockCompressionTypeMask;
        if (type == kCompressionNone || (ahead.flags & kArchiveBlockStreamed) != 0 ||
            ahead.compressedSize == ahead.uncompressedSize || bytes + ahead.compressedSize > kReadAheadBytes ||
            m_CompressedOffsets[next] > dataInFile || ahead.compressedSize > dataInFile - m_CompressedOffsets[next])
            break;
        bytes += ahead.compressedSize;
    }
    return bytes;
}

int ArchiveStorageReader::DecompressWholeBlock(CachedBlock& entry, uint8_t* destination, bool readAhead)
{
    const ArchiveBlock& block = m_BlockInfo.blocks[entry.block];
    const uint32_t type = block.flags & kArchiveBlockCompressionTypeMask;
    const uint64_t start = m_CompressedOffsets[entry.block];
    const uint64_t blockStart = m_DataStart + start;
    const uint64_t fileSize = GetFileSize(blockStart + block.compressedSize);
    const uint64_t inFile = blockStart < fileSize ? fileSize - blockStart : 0;

    entry.windowStart = 0;
    entry.windowLength = 0;
    // The sizes come from the file: a block is never given more memory than its stored bytes can
    // fill. One that lies past the end of the file is a short read (the file may still be arriving).
    if (block.compressedSize > inFile)
        return 1;
    const bool stored = block.compressedSize == block.uncompressedSize;
    const bool lz4 = type == kCompressionLz4 || type == kCompressionLz4HC;
    if (!stored && (block.uncompressedSize > kMaxWholeBlockSize ||
                    (lz4 && block.uncompressedSize > uint64_t(block.compressedSize) * kMaxLz4Expansion)))
        return -1;
    uint8_t* out = destination;
    if (out == nullptr)
    {
        if (!entry.window.GrowTo(block.uncompressedSize))
            return -1;
        out = entry.window.data;
    }

    uint64_t got = 0;
    if (stored)
    {
        if (!ReadRaw(start, block.compressedSize, out, got))
            return -2;
        if (got != block.compressedSize)
            return 1;
        if (destination == nullptr)
            entry.windowLength = block.uncompressedSize;
        return 0;
    }

    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor == nullptr)
        return -1;
    const uint8_t* input = nullptr;
    if (entry.HoldsAhead(start, block.compressedSize))
    {
        // Bytes read ahead stand in for one read of their block, the one that would have followed
        // right after; the block's next read goes to the file again, so that a file cut short
        // meanwhile gives the short read it gave before.
        input = entry.input.data + entry.aheadAt + (start - entry.aheadStart);
        const uint64_t used = start + block.compressedSize - entry.aheadStart;
        entry.aheadAt += size_t(used);
        entry.aheadLength -= used;
        entry.aheadStart += used;
    }
    else
    {
        entry.aheadLength = 0;
        const uint64_t wanted = readAhead ? GetReadAheadBytes(entry.block, fileSize) : block.compressedSize;
        if (!entry.input.GrowTo(size_t(wanted) + kCacheLineMask))
            return -1;
        uint8_t* const bytes = LineMatched(entry.input.data, blockStart);
        bool read = ReadRaw(start, wanted, bytes, got);
        // The blocks read ahead change nothing in what this block's read answers: a read of them
        // all that fails, or stops short of this block's end, is made again for this block alone.
        if (wanted != block.compressedSize && (!read || got < block.compressedSize))
            read = ReadRaw(start, block.compressedSize, bytes, got);
        if (!read)
            return -2;
        if (got < block.compressedSize)
            return 1;
        input = bytes;
        if (got > block.compressedSize)
        {
            entry.aheadStart = start + block.compressedSize;
            entry.aheadLength = got - block.compressedSize;
            entry.aheadAt = size_t(bytes - entry.input.data) + block.compressedSize;
        }
    }
    uint64_t consumed = block.compressedSize;
    uint64_t produced = block.uncompressedSize;
    if (!decompressor->Decompress(input, &consumed, out, &produced) || produced != block.uncompressedSize)
    {
        entry.aheadLength = 0;
        // Reported once per block: every read of the files it holds fails the same way.
        char message[1200];
        std::snprintf(message, sizeof(message), "The archive '%s' is damaged: its block %d does not decompress.",
                      m_Entry.path, int(entry.block));
        LogMessageOnce(message, kLogError, 0);
        return -1;
    }
    if (destination == nullptr)
        entry.windowLength = block.uncompressedSize;
    return 0;
}

int ArchiveStorageReader::DecompressNextWindow(CachedBlock& entry)
{
    const ArchiveBlock& block = m_BlockInfo.blocks[entry.block];
    const uint32_t type = block.flags & kArchiveBlockCompressionTypeMask;
    entry.windowStart += entry.windowLength;
    entry.windowLength = 0;
    const uint32_t want = std::min<uint32_t>(block.uncompressedSize - entry.windowStart, kStreamWindowSize);
    if (want == 0)
        return 0;
    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor == nullptr || entry.streamState == nullptr || !entry.window.GrowTo(want) ||
        !entry.input.GrowTo(kStreamWindowSize))
        return -1;

    int result = 0;
    uint32_t produced = 0;
    while (produced < want)
    {
        if (entry.inputConsumed == entry.inputLength && entry.compressedRead < block.compressedSize)
        {
            const uint32_t n = std::min<uint32_t>(block.compressedSize - entry.compressedRead, kStreamWindowSize);
            uint64_t got = 0;
            if (!ReadRaw(m_CompressedOffsets[entry.block] + entry.compressedRead, n, entry.input.data, got))
            {
                result = -2;
                break;
            }
            entry.inputLength = uint32_t(got);
            entry.inputConsumed = 0;
            entry.compressedRead += uint32_t(got);
        }
        const uint32_t available = entry.inputLength - entry.inputConsumed;
        const bool final = uint64_t(available) + entry.compressedRead == block.compressedSize &&
                           uint64_t(entry.windowStart) + want == block.uncompressedSize;
        if (available == 0 && !final)
        {
            result = 1;
            break;
        }
        uint64_t consumed = available;
        uint64_t room = want - produced;
        if (!decompressor->DecompressStream(entry.streamState,
                                            available != 0 ? entry.input.data + entry.inputConsumed : nullptr,
                                            &consumed, entry.window.data + produced, &room, final))
        {
            result = -1;
            break;
        }
        if (consumed == 0 && room == 0)
        {
            result = 1;
            break;
        }
        entry.inputConsumed += uint32_t(std::min<uint64_t>(consumed, available));
        produced += uint32_t(std::min<uint64_t>(room, want - produced));
    }
    entry.windowLength = produced;
    return result;
}

uint64_t ArchiveStorageReader::NextUseStamp()
{
    return m_UseClock.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ArchiveStorageReader::UnclaimLocked(CachedBlock& entry)
{
    entry.Unclaim();
    m_EntryFilled.notify_all();
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock& entry)
{
    const bool streamed = IsStreamedBlock(entry.block);
    entry.useStamp.store(NextUseStamp(), std::memory_order_relaxed);
    entry.references.fetch_sub(1, std::memory_order_acq_rel);
    if (streamed)
        entry.Unclaim();
}

void ArchiveStorageReader::ResetCachedBlock(CachedBlock& entry, uint32_t block)
{
    const bool streamed = IsStreamedBlock(block);
    const uint32_t type = block < m_BlockInfo.blocks.size()
                              ? uint32_t(m_BlockInfo.blocks[block].flags & kArchiveBlockCompressionTypeMask)
                              : 0;
    if (entry.streamState != nullptr && (!streamed || type != entry.streamStateType))
    {
        // Called with the cache lock held; the slot already exists because the state came from it.
        if (entry.streamStateType < kDecompressorSlots && m_Decompressors[entry.streamStateType] != nullptr)
            m_Decompressors[entry.streamStateType]->DestroyStreamState(entry.streamState);
        entry.streamState = nullptr;
    }
    entry.block = block;
    entry.windowStart = 0;
    entry.windowLength = 0;
    if (streamed)
    {
        // The input holds the streamed block's compressed bytes from here on.
        entry.aheadLength = 0;
        if (IDecompressor* decompressor = GetDecompressor(type))
        {
            if (!decompressor->CreateStreamState(&entry.streamState))
            {
                decompressor->DestroyStreamState(entry.streamState);
                entry.streamState = nullptr;
            }
            entry.streamStateType = type;
        }
    }
    entry.inputLength = 0;
    entry.inputConsumed = 0;
    entry.compressedRead = 0;
    entry.useStamp.store(NextUseStamp(), std::memory_order_relaxed);
}

void ArchiveStorageReader::DestroyCachedBlock(CachedBlock* entry)
{
    if (entry->streamState != nullptr && entry->streamStateType < kDecompressorSlots &&
        m_Decompressors[entry->streamStateType] != nullptr)
        m_Decompressors[entry->streamStateType]->DestroyStreamState(entry->streamState);
    entry->streamState = nullptr;
    MIREL_DELETE(entry, kMemFile);
}

void ArchiveStorageReader::DestroyBlockCache()
{
    Mutex::AutoLock lock(m_CacheLock);
    for (CachedBlock* entry : m_BlockCache)
        DestroyCachedBlock(entry);
    m_BlockCache.clear();
}

void ArchiveStorageReader::TryLoadDirectoryFromData(uint64_t offset, const void* data, uint64_t count)
{
    Mutex::AutoLock lock(m_FileLock);
    if (IsDirectoryKnown())
        return;
    if (offset == 0 && m_Collector == nullptr)
    {
        MemoryFileData* bytes =
            MIREL_NEW(SingleBlockMemoryFileData, kMemFile, kMemFile, const_cast<void*>(data), count, false);
        const bool loaded = ReadDirectoryFromData(*bytes);
        bytes->Release();
        if (loaded)
            return;
    }
    if (m_Collector == nullptr)
        m_Collector = MIREL_NEW(MultiBlocksMemoryFileData, kMemFile, kMemFile,
                                MultiBlocksMemoryFileData::kDefaultBlockSize);
    // Only bytes that continue the collected ones are kept: a directory read across a gap
    // would be read from zeros.
    if (offset != m_Collector->GetLength())
        return;
    if (m_Collector->Write(offset, count, data) != count)
        return;
    if (ReadDirectoryFromData(*m_Collector))
    {
        m_Collector->Release();
        m_Collector = nullptr;
    }
}

bool ArchiveStorageReader::ReadDirectoryFromData(MemoryFileData& data)
{
    MemoryFile file(&data, kFileModeRead, kMemFile);
    if (!file.Seek(0, kFileOriginBegin))
        return false;
    ArchiveNodes nodes;
    const int result = IsOldStreamedLayout(m_Header) ? ReadOldDirectory(file, nodes) : ReadDirectory(file, nodes);
    if (result != 0)
        return false;
    m_Nodes = std::move(nodes);
    m_DirectoryKnown.store(true, std::memory_order_release);
    return true;
}
