#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/Archive/ArchiveOutputFile.h"

#include <cstdint>
#include <set>

// The archive writer: writes a new archive's blocks, directory and header.

class ICompressor;

// Writes a new archive in the current layout: reserves the header, writes blocks as data arrives
// (stored, compressed chunk by chunk, or as one streamed block), collects the directory, and at
// Finalize writes the block table, the directory and the header. Every failure is logged with the
// archive's path and answered false; what was written stays on disk as it is. Not thread-safe:
// one owner drives it from Create to Finalize.
class ArchiveStorageWriter
{
public:
    // Block sizes are stored as 32-bit values.
    static constexpr uint64_t kMaxBlockSize = 0xFFFFFFFFu;
    static constexpr uint32_t kStreamedChunkSize = 0xFFFFFFFFu;

    ArchiveStorageWriter();
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    // blockInfoAfterHeader false puts the block info at the end of the file; true writes the
    // blocks to path + ".tmp" first, so that the block info can go in front of them.
    bool Create(const core::string& path, bool blockInfoAfterHeader, bool webSignature);
    // Ends the previous block first. Streamed blocks need a compressor with a stream state; LZ4 has
    // none, so streamed blocks are written stored.
    bool BeginBlock(bool streamed, uint32_t compressionType, uint32_t level, uint32_t chunkSize);
    bool BeginChunkedBlock(uint32_t compressionType, uint32_t chunkSize)
    {
        return BeginBlock(false, compressionType, 1, chunkSize);
    }
    bool BeginStreamedBlock(uint32_t compressionType) { return BeginBlock(true, compressionType, 1, kStreamedChunkSize); }
    bool AddData(const void* data, uint64_t size);
    // offset and size are a range of the uncompressed data; ranges of nodes must not overlap.
    bool AddNode(const core::string& path, uint32_t flags, uint64_t offset, uint64_t size);
    bool EndBlock(bool final);
    // crc receives the CRC-32 of all uncompressed data.
    bool Finalize(uint32_t* crc);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlockTable& GetBlockInfo() const { return m_BlockInfo; }
    const ArchiveNodes& GetNodes() const { return m_Nodes; }
    // Where the block data starts; known after a successful Finalize.
    uint64_t GetDataOffset() const { return m_DataOffset; }

private:
    bool WriteChunk();
    bool WriteStreamed(bool final);
    bool WriteBlockTableAndDirectory();
    void DestroyCompressor();
    core::string GetTemporaryPath() const;

    core::string m_Path;
    ArchiveOutputFile m_File;
    std::set<core::string> m_NodePaths;
    ArchiveHeader m_Header;
    ArchiveBlockTable m_BlockInfo;
    ArchiveNodes m_Nodes;
    uint64_t m_DataSize = 0;
    uint64_t m_UncompressedSize = 0;
    uint32_t m_Crc = 0xFFFFFFFFu;
    uint32_t m_Level = 0;
    uint32_t m_ChunkSize = 0;
    ICompressor* m_Compressor = nullptr;
    void* m_StreamState = nullptr;
    dynamic_array<uint8_t> m_Pending{kMemDynamicArray};
    dynamic_array<uint8_t> m_Output{kMemDynamicArray};
    ArchiveBlock m_CurrentBlock;
    bool m_BlockBegun = false;
    uint64_t m_DataOffset = 0;
};
