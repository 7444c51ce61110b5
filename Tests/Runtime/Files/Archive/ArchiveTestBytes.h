#pragma once

#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Runtime/Files/TempFolder.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Builds archive bytes field by field, big-endian, for hand-made fixtures.
class ArchiveBytes
{
public:
    ArchiveBytes& U8(uint8_t v) { m_Bytes.push_back(v); return *this; }
    ArchiveBytes& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    ArchiveBytes& U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
    ArchiveBytes& U64(uint64_t v) { return U32(uint32_t(v >> 32)).U32(uint32_t(v)); }
    ArchiveBytes& Str(const std::string& s)
    {
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
        return U8(0);
    }
    ArchiveBytes& Raw(const std::vector<uint8_t>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ArchiveBytes& Zeros(size_t n)
    {
        m_Bytes.insert(m_Bytes.end(), n, 0);
        return *this;
    }
    // Overwrites a big-endian u32 at position (for sizes known only at the end).
    void PatchU32(size_t position, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes[position + i] = uint8_t(v >> (24 - 8 * i));
    }
    void PatchU64(size_t position, uint64_t v)
    {
        PatchU32(position, uint32_t(v >> 32));
        PatchU32(position + 4, uint32_t(v));
    }
    size_t Size() const { return m_Bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// The bytes of the streamed test archives: a pattern that changes with every 16 KiB block, so that
// bytes read from the wrong place are seen.
inline uint8_t StreamedByte(uint64_t i)
{
    return uint8_t((i % 251) ^ ((i >> 14) & 0xFF));
}

inline std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        // Runs of repeated text with some noise, so that LZ4 finds matches but not everywhere.
        x = x * 1103515245u + 12345u;
        bytes[i] = (i % 64) < 48 ? uint8_t("archive block data "[i % 19]) : uint8_t(x >> 24);
    }
    return bytes;
}

inline std::vector<uint8_t> Lz4Compress(const std::vector<uint8_t>& data)
{
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemFile);
    std::vector<uint8_t> out(compressor->GetMaxCompressedSize(uint32_t(data.size())));
    uint64_t size = out.size();
    const bool ok = compressor->Compress(data.data(), data.size(), out.data(), &size, 1);
    MIREL_DELETE(compressor, kMemFile);
    out.resize(ok ? size_t(size) : 0);
    return out;
}

// A current-layout archive with the block info right after the header, its blocks given as
// stored bytes with their flags and uncompressed sizes. Nodes are (offset, size, flags, path).
struct FixtureBlock
{
    std::vector<uint8_t> stored;
    uint32_t uncompressedSize;
    uint16_t flags;
};
struct FixtureNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

inline std::vector<uint8_t> MakeFSArchive(const std::vector<FixtureBlock>& blocks, const std::vector<FixtureNode>& nodes,
                                          uint32_t flags = kArchiveDirectoryInBlockInfo)
{
    ArchiveBytes blob;
    blob.Zeros(16).U32(uint32_t(blocks.size()));
    for (const FixtureBlock& block : blocks)
        blob.U32(block.uncompressedSize).U32(uint32_t(block.stored.size())).U16(block.flags);
    if ((flags & kArchiveDirectoryInBlockInfo) != 0)
    {
        blob.U32(uint32_t(nodes.size()));
        for (const FixtureNode& node : nodes)
            blob.U64(node.offset).U64(node.size).U32(node.flags).Str(node.path);
    }
    ArchiveBytes file;
    file.Str("MirelFS").U32(6).Str("5.x.x").Str("5.3.7f1");
    const size_t totalAt = file.Size();
    file.U64(0).U32(uint32_t(blob.Size())).U32(uint32_t(blob.Size())).U32(flags);
    file.Raw(blob.Bytes());
    for (const FixtureBlock& block : blocks)
        file.Raw(block.stored);
    file.PatchU64(totalAt, file.Size());
    return file.Bytes();
}

// Opens readers on bytes written to a temporary file, read through the local disk handler.
class ArchiveFixtureFiles
{
public:
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "archive.bin")
    {
        return m_Folder.Write(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    FileEntry EntryFor(const std::string& path)
    {
        FileEntry entry(path.c_str());
        m_Local.BindEntry(entry);
        return entry;
    }
    // The reader, or null when ReadHeader failed (result holds its answer).
    ArchiveStorageReader* Open(const std::vector<uint8_t>& bytes, int& result, uint64_t start = 0)
    {
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        result = reader->ReadHeader(EntryFor(Write(bytes)), start);
        if (result != 0)
        {
            reader->Release();
            return nullptr;
        }
        return reader;
    }

private:
    TempFolder m_Folder;
    LocalFileSystemiPhone m_Local;
};

inline std::vector<uint8_t> ReadAll(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, bool* ok = nullptr)
{
    std::vector<uint8_t> out(size);
    uint64_t count = 0;
    const bool result = reader.Read(offset, size, out.data(), &count);
    if (ok != nullptr)
        *ok = result;
    out.resize(size_t(count));
    return out;
}
