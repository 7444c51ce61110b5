#include "Runtime/Files/Archive/ArchiveStorageReader.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/IFile.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

namespace
{
// Block-info blobs hold the block table and the directory; a blob that claims more than this
// after decompression is refused before its buffer is allocated.
constexpr uint32_t kMaxBlockInfoSize = 64u << 20;
constexpr uint64_t kMaxLz4Expansion = 255;

// A temporary buffer freed when the header read returns.
struct TempBuffer
{
    explicit TempBuffer(size_t size)
        : data(static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, size != 0 ? size : 1)))
    {
    }
    ~TempBuffer()
    {
        if (data != nullptr)
            MIREL_FREE(kMemTempAlloc, data);
    }
    TempBuffer(const TempBuffer&) = delete;
    TempBuffer& operator=(const TempBuffer&) = delete;

    uint8_t* data;
};

// The archive file as a stream for the format readers. Its size is taken once: the file does not
// change while a header is read, and some accessors answer Size with a file-system query.
class ArchiveEntryStream : public IFile
{
public:
    explicit ArchiveEntryStream(FileEntry& entry)
        : m_Entry(entry), m_Accessor(*entry.accessor), m_Size(m_Accessor.Size(entry))
    {
    }

    bool IsOpen() override { return m_Entry.file != nullptr; }
    bool Close() override { return false; }
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override
    {
        return m_Accessor.ReadAt(m_Entry, position, size, buffer, count);
    }
    bool Read(uint64_t size, void* buffer, uint64_t* count) override
    {
        return m_Accessor.Read(m_Entry, size, buffer, count);
    }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t* count) override { return Refuse(count); }
    bool Write(uint64_t, const void*, uint64_t* count) override { return Refuse(count); }
    bool Seek(uint64_t offset, int32_t origin) override
    {
        if (offset > uint64_t(INT64_MAX))
            return false;
        return m_Accessor.Seek(m_Entry, int64_t(offset), FileOrigin(origin));
    }
    uint64_t Position() override { return m_Accessor.Position(m_Entry); }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_Size; }
    bool IsUsable() override { return true; }

private:
    static bool Refuse(uint64_t* count)
    {
        if (count != nullptr)
            *count = 0;
        return false;
    }

    FileEntry& m_Entry;
    FileAccessorHandler& m_Accessor;
    uint64_t m_Size;
};
}

ArchiveStorageReader::ArchiveStorageReader() : ThreadSharedObject(kMemFile)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_Collector != nullptr)
        m_Collector->Release();
    DestroyBlockCache();
    for (IDecompressor*& decompressor : m_Decompressors)
    {
        if (decompressor != nullptr)
            MIREL_DELETE(decompressor, kMemFile);
        decompressor = nullptr;
    }
    if (m_Entry.handler != nullptr)
        m_Entry.handler->Lock(m_Entry, 8);
    if (m_FileOpen && m_Entry.accessor != nullptr)
        m_Entry.accessor->Close(m_Entry);
    m_FileOpen = false;
}

int ArchiveStorageReader::Initialize(const char* path, uint64_t archiveStart)
{
    FileEntry entry(path);
    if (FileSystemHandler* handler = GetFileSystem().FindHandler(entry))
        handler->BindEntry(entry);
    return ReadHeader(entry, archiveStart);
}

bool ArchiveStorageReader::OpenFile()
{
    Mutex::AutoLock lock(m_FileLock);
    if (m_OpenCount++ != 0)
        return m_FileOpen;
    if (m_Entry.accessor == nullptr || !m_Entry.accessor->Open(m_Entry, kFileModeRead, 0))
    {
        MIREL_LOG_ERROR("Unable to open archive file: %s", m_Entry.path);
        return false;
    }
    m_FileOpen = true;
    m_LocalFile = GetPlainLocalAccessor(m_Entry);
    m_KnownFileSize = 0;
    return true;
}

void ArchiveStorageReader::CloseFile()
{
    Mutex::AutoLock lock(m_FileLock);
    MIREL_ASSERT(m_OpenCount > 0);
    if (m_OpenCount <= 0 || --m_OpenCount != 0)
        return;
    if (m_FileOpen && m_Entry.accessor != nullptr)
        m_Entry.accessor->Close(m_Entry);
    m_FileOpen = false;
    m_LocalFile = nullptr;
    DestroyBlockCache();
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlock& block : m_BlockInfo.blocks)
    {
        if ((block.flags & kArchiveBlockCompressionTypeMask) != kCompressionNone &&
            (block.flags & kArchiveBlockStreamed) != 0)
            return true;
    }
    return false;
}

int ArchiveStorageReader::ReadHeader(const FileEntry& entry, uint64_t archiveStart)
{
    m_Entry = entry;
    if (m_Entry.handler != nullptr && m_Entry.accessor == nullptr)
        m_Entry.handler->BindEntry(m_Entry);
    if (!OpenFile())
    {
        CloseFile();
        return -1;
    }

    const int result = ReadHeaderFields(archiveStart);
    if (result != 0)
    {
        if (result < 0)
            MIREL_LOG_ERROR("Unable to read header from archive file: %s", m_Entry.path);
        CloseFile();
        return result;
    }

    const size_t count = m_BlockInfo.blocks.size();
    if (!m_UncompressedOffsets.resize(count + 1) || !m_CompressedOffsets.resize(count + 1))
    {
        CloseFile();
        return 1;
    }
    m_UncompressedOffsets[0] = 0;
    m_CompressedOffsets[0] = 0;
    for (size_t i = 0; i < count; ++i)
    {
        m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + m_BlockInfo.blocks[i].uncompressedSize;
        m_CompressedOffsets[i + 1] = m_CompressedOffsets[i] + m_BlockInfo.blocks[i].compressedSize;
    }
    return 0;
}

int ArchiveStorageReader::ReadHeaderFields(uint64_t archiveStart)
{
    ArchiveEntryStream stream(m_Entry);
    if (!stream.Seek(archiveStart, kFileOriginBegin))
        return 1;
    int result = ReadArchiveSignature(stream, m_Header);
    if (result != 0)
        return result;

    const bool intermediate = m_Header.signature == kArchiveSignatureArchive;
    if (intermediate || m_Header.signature == kArchiveSignatureRaw)
    {
        result = ReadArchiveLayoutHeader(stream, archiveStart, m_Header, m_BlockInfo, m_Nodes);
        if (result != 0)
            return result;
        m_DirectoryKnown.store(true, std::memory_order_release);
    }
    else if (m_Header.signature == kArchiveSignatureWeb)
    {
        // The directory opens the compressed data; it is read once those bytes have been read.
        result = ReadOldWebHeader(stream, m_Header, m_BlockInfo);
        if (result != 0)
            return result;
    }
    else
    {
        result = ReadFSHeader(stream, m_Header);
        if (result != 0)
            return result;
        result = ReadCurrentLayoutBlockInfo(stream, archiveStart);
        if (result != 0)
            return result;
    }

    m_DataStart = archiveStart + GetDataOffset(m_Header);
    if (!stream.Seek(m_DataStart, kFileOriginBegin))
        return 1;
    m_BytesRead.store(stream.Position(), std::memory_order_relaxed);

    if (m_Header.signature == kArchiveSignatureWeb && !m_BlockInfo.blocks.empty() &&
        m_BlockInfo.blocks[0].compressedSize >= 9)
    {
        // The stored block carries its 8-byte length after the 5 property bytes; raw reads skip it.
        m_WebHeaderAdjustment = true;
        m_BlockInfo.blocks[0].compressedSize -= 8;
    }
    return 0;
}

int ArchiveStorageReader::ReadCurrentLayoutBlockInfo(IFile& stream, uint64_t archiveStart)
{
    const uint64_t blockInfoOffset = GetBlockInfoOffset(m_Header);
    if (blockInfoOffset == kArchiveUnknownOffset || !stream.Seek(archiveStart + blockInfoOffset, kFileOriginBegin))
        return 1;

    const bool withDirectory = (m_Header.flags & kArchiveDirectoryInBlockInfo) != 0;
    const uint32_t type = m_Header.flags & kArchiveCompressionTypeMask;
    if (type == kCompressionNone)
    {
        int result = ReadBlockTable(stream, m_BlockInfo);
        if (result == 0 && withDirectory)
            result = ReadDirectory(stream, m_Nodes);
        if (result == 0)
            m_DirectoryKnown.store(true, std::memory_order_release);
        return result;
    }

    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor == nullptr)
        return -1;

    const uint64_t compressedSize = m_Header.compressedBlockInfoSize;
    const uint64_t uncompressedSize = m_Header.uncompressedBlockInfoSize;
    const uint64_t position = stream.Position();
    const uint64_t remaining = position < stream.Size() ? stream.Size() - position : 0;
    // LZ4 cannot turn one byte into more than 255.
    const bool lz4 = type == kCompressionLz4 || type == kCompressionLz4HC;
    if (compressedSize > remaining || uncompressedSize > kMaxBlockInfoSize ||
        (lz4 && uncompressedSize > compressedSize * kMaxLz4Expansion))
        return 1;

    // Both buffers are written in full before they are read, so they are not cleared.
    TempBuffer compressed{size_t(compressedSize)};
    TempBuffer uncompressed{size_t(uncompressedSize)};
    if (compressed.data == nullptr || uncompressed.data == nullptr)
        return 1;
    uint64_t count = 0;
    if (!stream.Read(compressedSize, compressed.data, &count) || count != compressedSize)
        return 1;
    uint64_t consumed = compressedSize;
    uint64_t produced = uncompressedSize;
    if (!decompressor->Decompress(compressed.data, &consumed, uncompressed.data, &produced) ||
        produced != uncompressedSize)
        return 1;

    // The blob is read in place: the memory file borrows the buffer.
    MemoryFileData* data =
        MIREL_NEW(SingleBlockMemoryFileData, kMemTempAlloc, kMemTempAlloc, uncompressed.data, uncompressedSize, false);
    MemoryFile blob(data, kFileModeRead, kMemTempAlloc);
    data->Release();
    int result = ReadBlockTable(blob, m_BlockInfo);
    if (result == 0 && withDirectory)
        result = ReadDirectory(blob, m_Nodes);
    if (result == 0)
        m_DirectoryKnown.store(true, std::memory_order_release);
    return result;
}
