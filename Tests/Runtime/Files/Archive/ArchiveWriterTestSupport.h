/*
 * Reads a written archive back into plain structs and gives the writer tests a fixture with a file
 * system and a temporary folder. ReadWholeFile loads the bytes, ParseArchive walks them with one
 * BigEndianCursor for the header and another for the block info, and StoredData uses the parsed
 * sizes and data offset to cut out the block bytes. A parse that fails does not throw or assert:
 * it shows in the ok flag, which a caller has to check before relying on the block and node lists.
 */
#pragma once

#include "Runtime/Files/FileSystem.h"
#include "Tests/Runtime/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What the writer tests read back from a written archive: parsed here by hand, field by field,
// so that the tests check the stored bytes rather than our own reader.
struct ParsedBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

struct ParsedNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

// The offsets count from the first byte of the file. Header fields are filled in even when ok
// stays false.
struct ParsedArchive
{
    bool ok = false;
    std::string signature;
    uint32_t formatVersion = 0;
    std::string engineVersion;
    std::string revision;
    uint64_t totalSize = 0;
    uint32_t compressedBlockInfoSize = 0;
    uint32_t uncompressedBlockInfoSize = 0;
    uint32_t flags = 0;
    size_t fieldsEnd = 0;
    size_t headerSize = 0;
    size_t blockInfoOffset = 0;
    size_t dataOffset = 0;
    std::vector<ParsedBlock> blocks;
    std::vector<ParsedNode> nodes;
};

// Reading past the end touches no memory: it sets a failure flag that stays set, so a parser may
// read several fields and check once. The bytes are held by reference and must outlive the cursor.
class BigEndianCursor
{
public:
    BigEndianCursor(const std::vector<uint8_t>& bytes, size_t position) : m_Bytes(bytes), m_Position(position) {}

    uint64_t Number(int bytes)
    {
        uint64_t value = 0;
        // Each byte moves the earlier ones up by eight bits, so 01 02 gives 0x0102. Past the end a
        // zero is shifted in and the failure is noted.
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | (m_Position < m_Bytes.size() ? m_Bytes[m_Position++] : (m_Failed = true, 0));
        return value;
    }
    std::string Text()
    {
        std::string text;
        while (m_Position < m_Bytes.size() && m_Bytes[m_Position] != 0)
            text.push_back(char(m_Bytes[m_Position++]));
        if (m_Position >= m_Bytes.size())
            m_Failed = true;
        // Steps over the terminator. Without one the position ends up one past the size, which the
        // bounds checks of later reads still catch.
        ++m_Position;
        return text;
    }
    size_t Position() const { return m_Position; }
    bool Failed() const { return m_Failed; }

private:
    const std::vector<uint8_t>& m_Bytes;
    size_t m_Position;
    bool m_Failed = false;
};

inline std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof(buffer), f)) != 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(f);
    }
    return bytes;
}

// Only for stored block info (the writer never compresses it).
inline ParsedArchive ParseArchive(const std::vector<uint8_t>& bytes)
{
    ParsedArchive archive;
    BigEndianCursor header(bytes, 0);
    archive.signature = header.Text();
    archive.formatVersion = uint32_t(header.Number(4));
    archive.engineVersion = header.Text();
    archive.revision = header.Text();
    archive.totalSize = header.Number(8);
    archive.compressedBlockInfoSize = uint32_t(header.Number(4));
    archive.uncompressedBlockInfoSize = uint32_t(header.Number(4));
    archive.flags = uint32_t(header.Number(4));
    archive.fieldsEnd = header.Position();
    archive.headerSize = archive.fieldsEnd + ((archive.flags & 0x100) != 0 ? 1 : 0);
    const bool atEnd = (archive.flags & 0x80) != 0;
    // With 0x80 set the block info is the tail of the file: a total of 500 and a size of 60 put it
    // at 440.
    archive.blockInfoOffset = atEnd ? size_t(archive.totalSize - archive.compressedBlockInfoSize) : archive.headerSize;
    archive.dataOffset = archive.headerSize + (atEnd ? 0 : archive.compressedBlockInfoSize);
    if (header.Failed() || (archive.flags & 0x3F) != 0)
        return archive;

    BigEndianCursor blob(bytes, archive.blockInfoOffset + 16);
    const uint64_t blockCount = blob.Number(4);
    // The failure check ends the loop soon after the bytes run out, whatever count was read.
    for (uint64_t i = 0; i < blockCount && !blob.Failed(); ++i)
    {
        ParsedBlock block;
        block.uncompressedSize = uint32_t(blob.Number(4));
        block.compressedSize = uint32_t(blob.Number(4));
        block.flags = uint16_t(blob.Number(2));
        archive.blocks.push_back(block);
    }
    if ((archive.flags & 0x40) != 0)
    {
        const uint64_t nodeCount = blob.Number(4);
        for (uint64_t i = 0; i < nodeCount && !blob.Failed(); ++i)
        {
            ParsedNode node;
            node.offset = blob.Number(8);
            node.size = blob.Number(8);
            node.flags = uint32_t(blob.Number(4));
            node.path = blob.Text();
            archive.nodes.push_back(node);
        }
    }
    // The walk has to end exactly at the stated size, so spare bytes fail too. One block and one
    // node with path "a" take 16 + 4 + 10 + 4 + 20 + 2 = 56 bytes.
    archive.ok = !blob.Failed() && blob.Position() == archive.blockInfoOffset + archive.uncompressedBlockInfoSize;
    return archive;
}

// The stored bytes of every block, decompressed where needed by the caller; here only the
// concatenation of stored blocks, which is the uncompressed data when nothing is compressed.
inline std::vector<uint8_t> StoredData(const std::vector<uint8_t>& bytes, const ParsedArchive& archive)
{
    size_t size = 0;
    for (const ParsedBlock& block : archive.blocks)
        size += block.compressedSize;
    // Block sizes that add up to more than the file holds give an empty result, which is also what
    // an archive without blocks gives.
    if (archive.dataOffset + size > bytes.size())
        return {};
    return std::vector<uint8_t>(bytes.begin() + long(archive.dataOffset), bytes.begin() + long(archive.dataOffset + size));
}

// The file system for the tests' paths; created for each test, as the player does at start-up.
class ArchiveWriterTestBase : public testing::Test
{
protected:
    // GoogleTest runs TearDown even after a fatal failure here, so the file system made first is
    // still destroyed.
    void SetUp() override
    {
        CreateFileSystem();
        ASSERT_TRUE(m_Folder.IsValid());
    }
    void TearDown() override { DestroyFileSystem(); }

    std::string PathOf(const std::string& name) const { return m_Folder.PathOf(name); }

    TempFolder m_Folder;
};
