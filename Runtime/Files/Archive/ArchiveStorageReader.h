#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/FileEntry.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>

// The reader of one archive: its header, blocks and directory, with a block cache shared by its readers.

class IDecompressor;
class LocalFileSystemPosix;
class MemoryFileData;
struct CachedBlock;

// The reader of one archive: its header, block table and directory, and the uncompressed bytes
// of its data, read through the blocks. Compressed blocks are decompressed on demand into a
// block cache shared by every thread that reads the archive, so that a block several threads want
// at once is decompressed once. A read that covers a whole block no entry holds decompresses it
// straight into the caller's buffer, still through a claimed entry, so that readers who come for
// the block meanwhile wait for it there. Blocks of local files are read with one positional read
// each; the file is never mapped, so an archive cut short while open gives short reads, not a
// fault.
//
// Created with MIREL_NEW under kMemFile and shared through its reference count (the archive file
// system, open archive files and asset bundles keep it). ReadHeader runs once, on the creating
// thread, before the reader is shared; after that Read, OpenFile and CloseFile may be called from
// any thread. A reader whose ReadHeader failed is only released.
class ArchiveStorageReader : public ThreadSharedObject
{
public:
    ArchiveStorageReader();

    // Entry for the path through the file system, then ReadHeader.
    int Initialize(const char* path, uint64_t archiveStart);
    // 0 success, 1 read failure, -1 bad format or the file cannot be opened (logged). On success
    // the archive file stays open (open count 1) until the caller's CloseFile. The entry is kept;
    // when it has no accessor yet the file system's handler for its path is bound to it.
    int ReadHeader(const FileEntry& entry, uint64_t archiveStart);

    // Counted open and close of the archive file; the last close drops the block cache.
    bool OpenFile();
    void CloseFile();

    // Copies uncompressed data from offset; false beyond the data or when a block cannot be read.
    // A short count with true means the file ended early (an archive still arriving).
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* count);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlockTable& GetBlockInfo() const { return m_BlockInfo; }
    const dynamic_array<ArchiveBlock>& GetBlocks() const { return m_BlockInfo.blocks; }
    const ArchiveNodes& GetNodes() const { return m_Nodes; }
    bool IsDirectoryKnown() const { return m_DirectoryKnown.load(std::memory_order_acquire); }
    // block count + 1 entries each; the last uncompressed one is the size of the data.
    const dynamic_array<uint64_t>& GetUncompressedOffsets() const { return m_UncompressedOffsets; }
    const dynamic_array<uint64_t>& GetCompressedOffsets() const { return m_CompressedOffsets; }
    bool HasStreamedCompressedBlocks() const;
    uint64_t GetDataStart() const { return m_DataStart; }
    uint64_t GetBytesRead() const { return m_BytesRead.load(std::memory_order_relaxed); }
    const FileEntry& GetEntry() const { return m_Entry; }
    const core::file_string& GetNodePrefix() const { return m_NodePrefix; }
    void SetNodePrefix(const char* prefix) { m_NodePrefix = prefix; }

protected:
    ~ArchiveStorageReader() override;

private:
    static constexpr uint32_t kDecompressorSlots = 5;

    int ReadHeaderFields(uint64_t archiveStart);
    int ReadCurrentLayoutBlockInfo(IFile& stream, uint64_t archiveStart);

    bool ReadFromBlock(uint32_t block, uint32_t position, uint32_t size, uint8_t* destination, uint32_t& count);
    // Under the file lock: the accessor's ReadAt, or the local disk's positional read.
    bool ReadFileAt(uint64_t position, uint64_t size, void* destination, uint64_t& count);
    bool ReadRaw(uint64_t dataPosition, uint64_t size, void* destination, uint64_t& count);
    // The file's size, asked again when it is below needed.
    uint64_t GetFileSize(uint64_t needed);
    CachedBlock* FindCachedBlock(uint32_t block, uint32_t position);
    // Null with retry set when another thread cached the whole block since the lookup missed.
    CachedBlock* AcquireCachedBlock(uint32_t block, int& result, bool& retry);
    // Under the cache lock: whether an entry holds the block or is being filled with it.
    bool IsBlockCachedLocked(uint32_t block) const;
    // Under the cache lock: the least recently used idle entry (or a new one), reset for the
    // block, busy and referenced once.
    CachedBlock* ClaimCachedBlockLocked(uint32_t block);
    // A whole, not streamed block that no entry holds: decompressed straight into destination
    // through a claimed entry, which is filled from destination only when other readers came
    // for the block meanwhile. False (nothing done) when an entry already holds the block.
    bool ReadWholeBlockDirect(uint32_t block, uint8_t* destination, int& result);
    // Into destination when given, else into the entry's window. 0, 1 short read, -1 bad data,
    // -2 read failure. With readAhead the compressed bytes of the following blocks come with the
    // block's own, kept in the entry for their reads.
    int DecompressWholeBlock(CachedBlock& entry, uint8_t* destination, bool readAhead);
    // The bytes to read for block and the compressed blocks after it that fit the read-ahead and
    // lie inside fileSize.
    uint64_t GetReadAheadBytes(uint32_t block, uint64_t fileSize) const;
    int DecompressNextWindow(CachedBlock& entry);
    void ReleaseCachedBlock(CachedBlock& entry);
    // The next tick of the use clock, the one clock every use of an entry is stamped with.
    uint64_t NextUseStamp();
    // Under the cache lock: lets a claimed entry go and wakes the readers waiting for the whole
    // block it was being filled with.
    void UnclaimLocked(CachedBlock& entry);
    void ResetCachedBlock(CachedBlock& entry, uint32_t block);
    void DestroyCachedBlock(CachedBlock* entry);
    void DestroyBlockCache();
    bool IsStreamedBlock(uint32_t block) const;
    IDecompressor* GetDecompressor(uint32_t type);
    void TryLoadDirectoryFromData(uint64_t offset, const void* data, uint64_t count);
    bool ReadDirectoryFromData(MemoryFileData& data);

    ArchiveHeader m_Header;
    ArchiveBlockTable m_BlockInfo;
    ArchiveNodes m_Nodes;
    dynamic_array<uint64_t> m_UncompressedOffsets{kMemFile};
    dynamic_array<uint64_t> m_CompressedOffsets{kMemFile};
    std::atomic<bool> m_DirectoryKnown{false};
    bool m_WebHeaderAdjustment = false;

    FileEntry m_Entry;
    uint64_t m_DataStart = 0;
    std::atomic<uint64_t> m_BytesRead{0};

    // Guards the open count, the accessor (it has one position) and the directory collector.
    Mutex m_FileLock;
    int32_t m_OpenCount = 0;
    bool m_FileOpen = false;
    // The entry's accessor when it is the local disk, whose positional reads need no seek.
    LocalFileSystemPosix* m_LocalFile = nullptr;
    uint64_t m_KnownFileSize = 0;
    core::file_string m_NodePrefix;

    // Guards the cache's entry list and the decompressor slots; never held while waiting for an
    // entry. A reader that waits for a whole block being filled sleeps on m_EntryFilled, which
    // leaves the lock while it waits; entries are let go under the lock, so no signal is missed.
    Mutex m_CacheLock;
    std::condition_variable_any m_EntryFilled;
    dynamic_array<CachedBlock*> m_BlockCache{kMemFile};
    // Counts uses of entries, under the lock or not; 64 bits never wrap in the life of a reader.
    std::atomic<uint64_t> m_UseClock{0};
    IDecompressor* m_Decompressors[kDecompressorSlots] = {};
    // The block after the last one read whole straight into its caller's buffer: a whole-block
    // read of it continues a sequential run.
    std::atomic<uint32_t> m_NextDirectBlock{~uint32_t(0)};

    // The first bytes of an old web archive, collected until they hold its directory.
    MemoryFileData* m_Collector = nullptr;
};
