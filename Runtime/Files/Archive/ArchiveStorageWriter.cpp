/*
 * Builds an archive file front to back: Create opens the output, BeginBlock picks how the
 * following bytes are compressed, AddData takes the bytes, AddNode records the directory, and
 * Finalize adds the tables and the header. Data passes through one pending buffer and leaves
 * either as separate chunks, each with its own block entry, or as one stream whose entry is added
 * when it ends. Both paths share the running CRC and the size totals, from which Finalize fills
 * the header and checks the file's length. With the block info at the end, data goes straight into
 * the target; otherwise it waits in a temporary file, because the tables that precede it are
 * complete only after the last block.
 */
#include "Runtime/Files/Archive/ArchiveStorageWriter.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/IFile.h"
#include "Runtime/Utilities/Hash.h"

#include <algorithm>
#include <cstring>

namespace
{
// Bounds what one CompressStream call can return, not the stream's whole output; WriteStreamed
// keeps calling until the input is drained.
constexpr uint64_t kStreamOutputSize = 0x20000;
constexpr uint64_t kTemporaryCopySize = 0x8000;

// The block info and the header are assembled in memory and written with one call each; the
// format functions write to a stream, and this one grows a byte array.
class ByteArrayFile final : public IFile
{
public:
    // Keeps a reference and does not own the bytes, so the array must outlive the stream. Writing
    // starts at position 0 whatever the array already holds.
    explicit ByteArrayFile(dynamic_array<uint8_t>& bytes) : m_Bytes(bytes) {}

    bool IsOpen() override { return true; }
    bool Close() override { return true; }
    // Reading is refused with a count of 0; the finished bytes are taken from the array itself.
    bool ReadAt(uint64_t, uint64_t, void*, uint64_t* count) override
    {
        if (count != nullptr)
            *count = 0;
        return false;
    }
    bool Read(uint64_t, void*, uint64_t* count) override
    {
        if (count != nullptr)
            *count = 0;
        return false;
    }
    // Moves the current position too, so a following Write continues behind these bytes.
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) override
    {
        m_Position = position;
        return Write(size, data, count);
    }
    bool Write(uint64_t size, const void* data, uint64_t* count) override
    {
        if (count != nullptr)
            *count = 0;
        // The sum may wrap for a huge size, which shows as an end below the position and fails
        // before anything is copied. The array grows only when the end passes its size: at
        // position 10 of a 12-byte array, 8 bytes give end 18 and a resize to 18, while 2 bytes
        // overwrite in place.
        const uint64_t end = m_Position + size;
        if (end < m_Position || (end > m_Bytes.size() && !m_Bytes.resize(size_t(end))))
            return false;
        // An empty write may come with a null pointer, which memcpy must not be given even for 0
        // bytes.
        if (size != 0)
            std::memcpy(m_Bytes.data() + m_Position, data, size_t(size));
        m_Position = end;
        if (count != nullptr)
            *count = size;
        return true;
    }
    bool Seek(uint64_t offset, int32_t origin) override
    {
        if (origin != kFileOriginBegin)
            return false;
        m_Position = offset;
        return true;
    }
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override { return m_Bytes.resize(size_t(length)); }
    uint64_t Size() override { return m_Bytes.size(); }
    bool IsUsable() override { return true; }

private:
    dynamic_array<uint8_t>& m_Bytes;
    uint64_t m_Position = 0;
};

// Replaces the array with a new empty one instead of clearing it, so the buffer of a large
// addition is not carried along until the next one.
void FreeStorage(dynamic_array<uint8_t>& bytes)
{
    bytes = dynamic_array<uint8_t>(kMemDynamicArray);
}
} // namespace

ArchiveStorageWriter::ArchiveStorageWriter() = default;

// Create writes this file and Finalize reads and deletes it, so both derive the name here from
// m_Path: "a.bin" gives "a.bin.tmp".
core::string ArchiveStorageWriter::GetTemporaryPath() const
{
    core::string path = m_Path;
    path.append(".tmp");
    return path;
}

ArchiveStorageWriter::~ArchiveStorageWriter()
{
    DestroyCompressor();
}

// The stream state is destroyed through the compressor that made it, so it has to go first. Both
// pointers end up null, which lets BeginBlock and the destructor call this in whatever state the
// writer is in.
void ArchiveStorageWriter::DestroyCompressor()
{
    if (m_Compressor != nullptr && m_StreamState != nullptr)
        m_Compressor->DestroyStreamState(m_StreamState);
    m_StreamState = nullptr;
    MIREL_DELETE(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

// Signature and flags are set before the file is opened, because the flags choose the target file
// and the reserved size is computed from m_Header.
bool ArchiveStorageWriter::Create(const core::string& path, bool blockInfoAfterHeader, bool webSignature)
{
    m_Path = path;
    m_NodePaths.clear();
    m_BlockInfo.blocks.clear();
    m_Nodes.clear();
    m_DataSize = 0;
    m_UncompressedSize = 0;
    m_Crc = CRC32Init();
    m_Header = ArchiveHeader();

    if (!blockInfoAfterHeader)
        m_Header.flags |= kArchiveBlockInfoAtEnd;
    if (webSignature)
    {
        m_Header.signature = kArchiveSignatureWeb;
        m_Header.flags |= kArchiveWebSignature;
    }

    const bool atEnd = (m_Header.flags & kArchiveBlockInfoAtEnd) != 0;
    const core::string target = atEnd ? m_Path : GetTemporaryPath();
    if (!m_File.Open(target, kFileModeWrite))
    {
        MIREL_LOG_ERROR("Unable to open archive file for writing: '%s'", target.c_str());
        return false;
    }
    // Makes room for the header, whose sizes are not known yet, and moves behind it so that the
    // first block starts right after it. Finalize later writes over this room.
    if (atEnd && (!m_File.SetLength(GetHeaderSize(m_Header)) || !m_File.Seek(0, kFileOriginEnd)))
    {
        MIREL_LOG_ERROR("Unable to reserve header in the archive file: '%s'", m_Path.c_str());
        return false;
    }
    return true;
}

// Ends the block before it, then keeps the compressor if the type is unchanged. A false return
// leaves no new block begun, though the earlier compressor may already be gone.
bool ArchiveStorageWriter::BeginBlock(bool streamed, uint32_t compressionType, uint32_t level, uint32_t chunkSize)
{
    if (m_BlockBegun && !EndBlock(true))
        return false;

    // Three cases: the same type for a streamed block renews the state in place; the same type for
    // chunks drops the state but keeps the compressor; another type drops both. After a change to
    // kCompressionNone the compressor is therefore null, which WriteChunk and WriteStreamed take
    // as "store the bytes as they are".
    const bool sameType = m_Compressor != nullptr && m_Compressor->GetCompressionType() == compressionType;
    bool stateRecreated = false;
    if (sameType && streamed)
        stateRecreated = m_Compressor->CreateStreamState(&m_StreamState, level);
    if (!sameType || !stateRecreated)
    {
        if (m_Compressor != nullptr && m_StreamState != nullptr)
            m_Compressor->DestroyStreamState(m_StreamState);
        m_StreamState = nullptr;
        if (!sameType)
            DestroyCompressor();
    }

    m_ChunkSize = chunkSize;
    m_Level = level;
    if (compressionType != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(compressionType, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && m_StreamState == nullptr &&
        !m_Compressor->CreateStreamState(&m_StreamState, level))
        return false;

    // For a streamed block this entry gathers the sizes and is stored at the end. For chunks it
    // serves as a template: WriteChunk copies its flags into an entry of its own for each chunk.
    m_CurrentBlock = ArchiveBlock();
    m_CurrentBlock.flags = uint16_t((compressionType & kArchiveBlockCompressionTypeMask) |
                                    (streamed ? kArchiveBlockStreamed : 0));
    m_BlockBegun = true;
    return true;
}

bool ArchiveStorageWriter::AddData(const void* data, uint64_t size)
{
    if (!m_BlockBegun)
    {
        MIREL_LOG_ERROR("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
        return false;
    }

    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if ((m_CurrentBlock.flags & kArchiveBlockStreamed) != 0)
    {
        // Streamed input is handed on within the same call, so bytes found here would belong to a
        // chunk and would end up in the wrong block.
        if (!m_Pending.empty())
        {
            MIREL_LOG_ERROR("Compression buffer must not be used for the streamed block!");
            return false;
        }
        // A streamed block is one block whatever is added, and its sizes are stored in 32 bits:
        // refuse before anything is copied rather than let them wrap.
        if (size > kMaxBlockSize - m_CurrentBlock.uncompressedSize)
        {
            MIREL_LOG_ERROR("Streamed block of the archive '%s' would exceed 4 GiB!", m_Path.c_str());
            return false;
        }
        if (!m_Pending.assign(bytes, bytes + size))
            return false;
        const bool written = WriteStreamed(false);
        // Runs after a failure as well: WriteStreamed returns early then without clearing the
        // buffer, and the next streamed AddData would be refused because of it.
        FreeStorage(m_Pending);
        return written;
    }

    // A chunk of 0 bytes would never fill, and the loop below would never end.
    if (m_ChunkSize == 0)
        return false;
    // Fills the pending chunk up to m_ChunkSize and writes it once full. With a chunk size of 100,
    // adding 250 bytes writes two chunks and leaves 50 pending; another 60 complete the third
    // chunk with 50 and leave 10, which EndBlock writes as a short one.
    uint64_t taken = 0;
    while (taken < size)
    {
        const uint64_t room = uint64_t(m_ChunkSize) - m_Pending.size();
        const uint64_t step = std::min<uint64_t>(size - taken, room);
        const size_t old = m_Pending.size();
        if (!m_Pending.resize(old + size_t(step)))
            return false;
        std::memcpy(m_Pending.data() + old, bytes + taken, size_t(step));
        taken += step;
        if (m_Pending.size() == m_ChunkSize && !WriteChunk())
            return false;
    }
    return true;
}

bool ArchiveStorageWriter::WriteChunk()
{
    if (m_Pending.empty())
        return true;

    const uint64_t length = m_Pending.size();
    // The CRC is taken over the uncompressed bytes, so it does not depend on whether the chunk is
    // stored compressed.
    m_Crc = CRC32Update(m_Crc, m_Pending.data(), m_Pending.size());

    const uint8_t* chosen = m_Pending.data();
    uint64_t written = length;
    uint32_t usedType = kCompressionNone;
    // The output gets no more room than the input has. If the buffer cannot be had, compression
    // fails or the result is not smaller, the chunk is stored raw: 1000 bytes that pack to 1000
    // stay raw, 999 are taken.
    if (m_Compressor != nullptr && m_Output.resize(m_Pending.size()))
    {
        uint64_t produced = length;
        if (m_Compressor->Compress(m_Pending.data(), length, m_Output.data(), &produced, m_Level) && produced < length)
        {
            chosen = m_Output.data();
            written = produced;
            usedType = m_Compressor->GetCompressionType();
        }
    }

    if (!m_File.Write(chosen, written))
    {
        MIREL_LOG_ERROR("Failed to write compressed chunk to the archive '%s'!", m_Path.c_str());
        return false;
    }

    m_DataSize += written;
    m_UncompressedSize += length;
    ArchiveBlock block;
    block.uncompressedSize = uint32_t(length);
    block.compressedSize = uint32_t(written);
    // Records the type really used, so raw and compressed chunks can stand side by side in one
    // BeginBlock; the other flag bits are kept.
    block.flags = uint16_t((m_CurrentBlock.flags & ~kArchiveBlockCompressionTypeMask) | usedType);
    m_BlockInfo.blocks.push_back(block);
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.compressedSize = 0;
    m_Pending.clear();
    return true;
}

// Sends the pending bytes through the stream. With final set it runs even without input, since the
// compressor may still hold output that has to reach the file.
bool ArchiveStorageWriter::WriteStreamed(bool final)
{
    if (m_Pending.empty() && !final)
        return true;

    uint64_t taken = 0;
    uint64_t written = 0;
    if (m_Compressor == nullptr)
    {
        m_Crc = CRC32Update(m_Crc, m_Pending.data(), m_Pending.size());
        if (!m_File.Write(m_Pending.data(), m_Pending.size()))
        {
            MIREL_LOG_ERROR("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
            return false;
        }
        taken = written = m_Pending.size();
    }
    else
    {
        if (!m_Output.resize(size_t(kStreamOutputSize)))
            return false;
        for (;;)
        {
            const uint64_t remaining = m_Pending.size() - taken;
            if (remaining == 0 && !final)
                break;
            // Both sizes work in two directions: going in they are the bytes offered and the room
            // for output, coming back the bytes consumed and produced. The finish request is made
            // only once no input remains.
            uint64_t inputSize = remaining;
            uint64_t outputSize = kStreamOutputSize;
            if (!m_Compressor->CompressStream(m_StreamState, remaining != 0 ? m_Pending.data() + taken : nullptr,
                                              &inputSize, m_Output.data(), &outputSize, final && remaining == 0))
            {
                MIREL_LOG_ERROR("Failed to compress stream when creating archive '%s'!", m_Path.c_str());
                return false;
            }
            // The CRC takes each input byte once, when the compressor consumes it, however many
            // calls that takes.
            m_Crc = CRC32Update(m_Crc, m_Pending.data() + taken, size_t(inputSize));
            if (!m_File.Write(m_Output.data(), outputSize))
            {
                MIREL_LOG_ERROR("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
                return false;
            }
            taken += inputSize;
            written += outputSize;
            // The only successful way out of a final run: the compressor is called until it
            // neither takes nor gives anything, as its remaining output may fill the buffer more
            // than once.
            if (inputSize == 0 && outputSize == 0)
                break;
        }
    }

    // AddData limits the input side; the compressed side is known only now, and must be checked
    // before the sums below are narrowed to 32 bits. The bytes are already in the file at this
    // point, so the archive cannot be continued after this failure.
    if (uint64_t(m_CurrentBlock.compressedSize) + written > kMaxBlockSize)
    {
        MIREL_LOG_ERROR("Streamed block of the archive '%s' would exceed 4 GiB!", m_Path.c_str());
        return false;
    }
    m_DataSize += written;
    m_UncompressedSize += taken;
    m_CurrentBlock.uncompressedSize += uint32_t(taken);
    m_CurrentBlock.compressedSize += uint32_t(written);
    m_Pending.clear();
    // A stream that received no data can still have bytes from finishing it. They lie in the file
    // and need an entry, or the blocks after them would be located wrongly; only a block with both
    // sizes 0 is left out.
    if (final && (m_CurrentBlock.uncompressedSize != 0 || m_CurrentBlock.compressedSize != 0))
    {
        m_BlockInfo.blocks.push_back(m_CurrentBlock);
        m_CurrentBlock.uncompressedSize = 0;
        m_CurrentBlock.compressedSize = 0;
    }
    return true;
}

// For chunks final makes no difference: whatever is pending is written, even if short. A streamed
// block is finished and gets its entry only with final set.
bool ArchiveStorageWriter::EndBlock(bool final)
{
    if (!m_BlockBegun)
    {
        MIREL_LOG_ERROR("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
        return false;
    }
    if ((m_CurrentBlock.flags & kArchiveBlockStreamed) != 0)
        return WriteStreamed(final);
    return WriteChunk();
}

bool ArchiveStorageWriter::AddNode(const core::string& path, uint32_t flags, uint64_t offset, uint64_t size)
{
    if (!m_NodePaths.insert(path).second)
    {
        MIREL_LOG_ERROR("Node '%s' already exists in the archive", path.c_str());
        return false;
    }
    for (const ArchiveNode& existing : m_Nodes)
    {
        // Ranges exclude their end, so neighbours may touch: a node at 100 with 50 bytes passes
        // beside one covering 0 to 100, but at 99 it is refused.
        if (existing.offset < offset + size && offset < existing.offset + existing.size)
        {
            MIREL_LOG_ERROR("Node '%s' overlaps with existing node '%s' in the archive", path.c_str(),
                            existing.path.c_str());
            return false;
        }
    }
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path.c_str();
    m_Nodes.push_back(node);
    return true;
}

bool ArchiveStorageWriter::WriteBlockTableAndDirectory()
{
    const uint64_t size = GetBlockTableSize(m_BlockInfo) + GetDirectorySize(m_Nodes);
    // Both block-info sizes are stored in 32 bits.
    if (size > kMaxBlockSize)
        return false;

    dynamic_array<uint8_t> blob(kMemTempAlloc);
    if (!blob.reserve(size_t(size)))
        return false;
    // The sizes computed above are stored in the header, so the bytes really written must match
    // them exactly; a difference fails before anything reaches the file.
    ByteArrayFile stream(blob);
    if (!WriteBlockTable(stream, m_BlockInfo) || !WriteDirectory(stream, m_Nodes) || blob.size() != size)
        return false;

    const uint8_t* chosen = blob.data();
    uint64_t written = size;
    bool compressed = false;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    // Block info would be stored LZ4HC-compressed if a compressor for it existed; the factory
    // offers none, so it is stored as it is.
    if (ICompressor* compressor = CreateCompressor(kCompressionLz4HC, kMemFile))
    {
        uint64_t produced = size;
        if (packed.resize(size_t(size)) && compressor->Compress(blob.data(), size, packed.data(), &produced, 5) &&
            produced < size)
        {
            chosen = packed.data();
            written = produced;
            compressed = true;
        }
        MIREL_DELETE(compressor, kMemFile);
    }

    if (!m_File.Write(chosen, written))
        return false;
    // Only the layout and signature bits survive from the earlier flags; the compression bits are
    // set anew to describe the form just written. m_DataSize must be final here because it enters
    // the total size, which is why Finalize ends the last block first.
    m_Header.flags = (m_Header.flags & (kArchiveBlockInfoAtEnd | kArchiveWebSignature)) |
                     (compressed ? uint32_t(kArchiveDirectoryInBlockInfo) | uint32_t(kCompressionLz4HC) : uint32_t(kArchiveDirectoryInBlockInfo));
    m_Header.compressedBlockInfoSize = uint32_t(written);
    m_Header.uncompressedBlockInfoSize = uint32_t(size);
    m_Header.totalSize = GetHeaderSize(m_Header) + written + m_DataSize;
    return true;
}

// Returns the CRC through crc only on success; null is accepted when the caller does not want it.
bool ArchiveStorageWriter::Finalize(uint32_t* crc)
{
    if (!EndBlock(true))
    {
        MIREL_LOG_ERROR("Unable to process final block of to archive file: '%s'", m_Path.c_str());
        return false;
    }

    const bool atEnd = (m_Header.flags & kArchiveBlockInfoAtEnd) != 0;
    const uint64_t headerSize = GetHeaderSize(m_Header);
    // m_File has held the temporary data so far. It is closed and reused for the real target,
    // which gets its header room and then the block info before the data is copied in.
    if (!atEnd)
    {
        if (!m_File.Close())
        {
            MIREL_LOG_ERROR("Failed to close temporary archive file: '%s'", m_Path.c_str());
            return false;
        }
        if (!m_File.Open(m_Path, kFileModeWrite))
        {
            MIREL_LOG_ERROR("Unable to open final archive file for writing: %s", m_Path.c_str());
            return false;
        }
        if (!m_File.SetLength(headerSize) || !m_File.Seek(0, kFileOriginEnd))
        {
            MIREL_LOG_ERROR("Unable to reserve header in the archive file: '%s'", m_Path.c_str());
            return false;
        }
    }

    // Covers the uncompressed data of all blocks in the order written, not the block info or the
    // header.
    const uint32_t finishedCrc = CRC32Finish(m_Crc);
    if (!WriteBlockTableAndDirectory())
    {
        MIREL_LOG_ERROR("Unable to write directory to archive file: '%s'", m_Path.c_str());
        return false;
    }

    if (!atEnd)
    {
        const core::string temporaryPath = GetTemporaryPath();
        ArchiveOutputFile temporary;
        if (!temporary.Open(temporaryPath, kFileModeRead))
        {
            MIREL_LOG_ERROR("Unable to open temporary archive file for reading: '%s'", temporaryPath.c_str());
            return false;
        }
        dynamic_array<uint8_t> piece(kMemTempAlloc);
        if (!piece.resize(size_t(kTemporaryCopySize)))
            return false;
        uint64_t copied = 0;
        // Both the end of the input and a failed write leave the loop; the count below tells them
        // apart. For 70000 bytes the pieces are 32768, 32768 and 4464, then a read of 0 ends it.
        for (;;)
        {
            const uint64_t got = temporary.Read(piece.data(), kTemporaryCopySize);
            if (got == 0 || !m_File.Write(piece.data(), got))
                break;
            copied += got;
        }
        if (copied != m_DataSize)
        {
            MIREL_LOG_ERROR("Copying data failed when creating archive file: '%s'", m_Path.c_str());
            return false;
        }
        temporary.Close();
        // Deleted only after the byte count matched, since until then this file holds the one
        // complete copy of the data.
        ArchiveOutputFile::Delete(temporaryPath);
    }

    // The header comes last because its flags and sizes were settled by
    // WriteBlockTableAndDirectory; it goes into the room reserved at the start.
    if (!m_File.Seek(0, kFileOriginBegin))
    {
        MIREL_LOG_ERROR("Unable to seek archive file: '%s'", m_Path.c_str());
        return false;
    }
    dynamic_array<uint8_t> headerBytes(kMemTempAlloc);
    ByteArrayFile headerStream(headerBytes);
    if (!WriteFSHeader(headerStream, m_Header) || !m_File.Write(headerBytes.data(), headerBytes.size()))
    {
        MIREL_LOG_ERROR("Unable to write header to archive file: '%s'", m_Path.c_str());
        return false;
    }

    // The header lies inside its reserved room, so writing it must not lengthen the file. With a
    // 64-byte header, 200 bytes of block info and 1000 of data, the file has to be 1264 bytes long
    // in either layout.
    const uint64_t expected = m_DataSize + headerSize + m_Header.compressedBlockInfoSize;
    const uint64_t actual = m_File.Size();
    if (actual != expected)
    {
        MIREL_LOG_ERROR("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                        (unsigned long long)expected, (unsigned long long)actual);
        return false;
    }
    if (!m_File.Close())
    {
        MIREL_LOG_ERROR("Failed to close archive file: '%s'", m_Path.c_str());
        return false;
    }
    m_DataOffset = headerSize + m_Header.compressedBlockInfoSize;
    if (crc != nullptr)
        *crc = finishedCrc;
    return true;
}
