/*
 * Writes archives to disk, either with the one-call WriteArchive or step by step with the storage
 * writer, and parses the files again with a separate test parser. The stepwise order is Create,
 * begin a block, AddData, AddNode where wanted, then Finalize; beginning another block ends the
 * one before. Chunked blocks are cut by size, while a streamed block grows with everything added.
 * Other tests check that refused calls return false, and that a refused addition leaves the
 * earlier data usable.
 */
#include "Runtime/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Utilities/Hash.h"
#include "Tests/Runtime/Files/Archive/ArchiveWriterTestSupport.h"
#include "Tests/Runtime/Files/Compression/LzmaTestEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using ArchiveStorageWriterTest = ArchiveWriterTestBase;

// Converts through a C string, so the text ends at its first zero character.
core::string Text(const std::string& text)
{
    return core::string(text.c_str());
}
} // namespace

TEST_F(ArchiveStorageWriterTest, HeaderCarriesVersionStringsAndLayoutFlags)
{
    struct Case
    {
        bool blockInfoAfterHeader;
        bool web;
        const char* signature;
        uint32_t flags;
    };
    // The flags are sums: 0x40 for the directory is in all four, 0x80 is added when the block info
    // goes to the end and 0x100 for the web form, so both together give 0x1C0.
    const Case cases[] = {
        {true, false, "MirelFS", 0x40},
        {false, false, "MirelFS", 0xC0},
        {true, true, "MirelWeb", 0x140},
        {false, true, "MirelWeb", 0x1C0},
    };
    const std::vector<uint8_t> data = MakeCompressibleBytes(1000);
    for (const Case& c : cases)
    {
        // The same path serves every case, so each archive must fully replace the one before it;
        // leftover bytes would break the size checks.
        const std::string path = PathOf("header.bin");
        ArchiveWriterSettings settings;
        settings.blockInfoAfterHeader = c.blockInfoAfterHeader;
        settings.webSignature = c.web;
        ASSERT_TRUE(WriteArchive(Text(path), {{"a", data, 4}}, settings));
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        const ParsedArchive archive = ParseArchive(bytes);
        ASSERT_TRUE(archive.ok) << c.signature << c.flags;
        EXPECT_EQ(archive.signature, c.signature);
        EXPECT_EQ(archive.formatVersion, 6u);
        EXPECT_EQ(archive.engineVersion, "5.x.x");
        EXPECT_EQ(archive.revision, "5.3.7f1");
        EXPECT_EQ(archive.flags, c.flags);
        EXPECT_EQ(archive.totalSize, bytes.size());
        // Equal sizes mean the block info itself is stored uncompressed.
        EXPECT_EQ(archive.compressedBlockInfoSize, archive.uncompressedBlockInfoSize);
        // The web form reserves one zero byte after the flags.
        EXPECT_EQ(archive.headerSize, c.web ? 5u + 7u + 36u : 7u + 5u + 7u + 27u);
        if (c.web)
        {
            EXPECT_EQ(bytes[archive.fieldsEnd], 0u);
        }
        ASSERT_EQ(archive.nodes.size(), 1u);
        EXPECT_EQ(archive.nodes[0].path, "a");
        EXPECT_EQ(archive.nodes[0].flags, 4u);
        EXPECT_EQ(StoredData(bytes, archive), data);
        // Both layouts put the pieces where the header says, and nothing else in the file.
        EXPECT_EQ(bytes.size(), archive.headerSize + archive.compressedBlockInfoSize + data.size());
        // The temporary file next to the target must be gone once writing has succeeded.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
}

// 300000 bytes at a chunk size of 131072 give two full blocks and a rest of 300000 - 262144 =
// 37856.
TEST_F(ArchiveStorageWriterTest, ChunksFollowTheChunkSize)
{
    const std::vector<uint8_t> data = MakeNoiseBytes(300000);
    const std::string path = PathOf("chunks.bin");
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(Text(path), true, false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 0x20000));
    // Uneven pieces: blocks are cut by the chunk size, not by the calls.
    ASSERT_TRUE(writer.AddData(data.data(), 1000));
    ASSERT_TRUE(writer.AddData(data.data() + 1000, 200000));
    ASSERT_TRUE(writer.AddData(data.data() + 201000, data.size() - 201000));
    ASSERT_TRUE(writer.AddNode("all", 0, 0, data.size()));
    uint32_t crc = 0;
    ASSERT_TRUE(writer.Finalize(&crc));
    // The checksum covers the data as it was added, so block boundaries have no influence on it.
    EXPECT_EQ(crc, CRC32Finish(CRC32Update(CRC32Init(), data.data(), data.size())));

    const ParsedArchive archive = ParseArchive(ReadWholeFile(path));
    ASSERT_TRUE(archive.ok);
    ASSERT_EQ(archive.blocks.size(), 3u);
    const uint32_t expected[] = {131072, 131072, 37856};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(archive.blocks[i].uncompressedSize, expected[i]);
        EXPECT_EQ(archive.blocks[i].compressedSize, expected[i]);
        EXPECT_EQ(archive.blocks[i].flags, 0u);
    }
    EXPECT_EQ(writer.GetDataOffset(), archive.dataOffset);
}

// Whether a chunk is compressed is decided for each chunk, so one archive can mix stored and LZ4
// blocks.
TEST_F(ArchiveStorageWriterTest, Lz4ChunksThatDoNotShrinkAreStored)
{
    const std::vector<uint8_t> noise = MakeNoiseBytes(0x8000);
    const std::vector<uint8_t> text = MakeCompressibleBytes(0x8000);
    std::vector<uint8_t> data = noise;
    data.insert(data.end(), text.begin(), text.end());
    const std::string path = PathOf("lz4.bin");
    ArchiveWriterSettings settings;
    settings.compressionType = kCompressionLz4;
    // Equal to the size of each file, so the noise fills the first block and the text the second.
    settings.chunkSize = 0x8000;
    uint32_t crc = 0;
    ASSERT_TRUE(WriteArchive(Text(path), {{"noise", noise, 0}, {"text", text, 0}}, settings, &crc));
    // Computed over the uncompressed bytes, although the second block is stored compressed.
    EXPECT_EQ(crc, CRC32Finish(CRC32Update(CRC32Init(), data.data(), data.size())));

    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const ParsedArchive archive = ParseArchive(bytes);
    ASSERT_TRUE(archive.ok);
    ASSERT_EQ(archive.blocks.size(), 2u);
    // Flags of 0 tell a reader to copy the chunk as it is, although LZ4 was requested; keeping
    // type 2 here would send raw noise to the decompressor.
    EXPECT_EQ(archive.blocks[0].flags, 0u);
    EXPECT_EQ(archive.blocks[0].compressedSize, 0x8000u);
    EXPECT_EQ(archive.blocks[1].flags, 2u);
    EXPECT_LT(archive.blocks[1].compressedSize, 0x8000u);
    EXPECT_EQ(archive.totalSize, bytes.size());
    ASSERT_EQ(archive.nodes.size(), 2u);
    EXPECT_EQ(archive.nodes[1].offset, 0x8000u);
    EXPECT_EQ(archive.nodes[1].size, 0x8000u);
}

// Five calls, four of 70000 bytes and one of 20000, must end up in a single block marked 0x40.
TEST_F(ArchiveStorageWriterTest, StreamedBlockIsOneBlockForEverythingAdded)
{
    const std::vector<uint8_t> data = MakeNoiseBytes(300000);
    const std::string path = PathOf("streamed.bin");
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(Text(path), false, false));
    ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone));
    for (size_t at = 0; at < data.size(); at += 70000)
        ASSERT_TRUE(writer.AddData(data.data() + at, std::min<size_t>(70000, data.size() - at)));
    ASSERT_TRUE(writer.Finalize(nullptr));

    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const ParsedArchive archive = ParseArchive(bytes);
    ASSERT_TRUE(archive.ok);
    ASSERT_EQ(archive.blocks.size(), 1u);
    EXPECT_EQ(archive.blocks[0].uncompressedSize, 300000u);
    EXPECT_EQ(archive.blocks[0].compressedSize, 300000u);
    EXPECT_EQ(archive.blocks[0].flags, 0x40u);
    EXPECT_EQ(StoredData(bytes, archive), data);
}

TEST_F(ArchiveStorageWriterTest, BlockKindsWithoutACompressorAreRefused)
{
    // LZ4 has no incremental form and LZMA and LZ4HC no compressor at all.
    struct Case
    {
        bool streamed;
        uint32_t type;
    };
    const Case cases[] = {{true, kCompressionLz4}, {false, kCompressionLzma}, {false, kCompressionLz4HC}, {false, 9}};
    for (const Case& c : cases)
    {
        ArchiveStorageWriter writer;
        // Create has to succeed, so that the refusal below comes from the block kind and not from
        // the path.
        ASSERT_TRUE(writer.Create(Text(PathOf("refused.bin")), false, false));
        EXPECT_FALSE(writer.BeginBlock(c.streamed, c.type, 1, 0x1000)) << c.type;
    }
}

// Block sizes are 32-bit, so the writer must check the new total before it accepts the data.
TEST_F(ArchiveStorageWriterTest, StreamedBlockRefusesToPassFourGigabytes)
{
    // The sizes alone are refused, before any byte is read: the buffer is small on purpose.
    uint8_t small[16] = {1, 2, 3};
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(Text(PathOf("big.bin")), false, false));
    ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone));
    // Passing the size check would make the writer read far beyond the 16 bytes of the buffer, so
    // this call depends on the refusal coming first.
    EXPECT_FALSE(writer.AddData(small, uint64_t(1) << 32));
    ASSERT_TRUE(writer.AddData(small, sizeof(small)));
    // With 16 bytes already in the block, this would bring the total to kMaxBlockSize + 1, one
    // byte over the limit.
    EXPECT_FALSE(writer.AddData(small, ArchiveStorageWriter::kMaxBlockSize - sizeof(small) + 1));
    // What was added before stays one valid block.
    ASSERT_TRUE(writer.Finalize(nullptr));
    EXPECT_EQ(writer.GetBlockInfo().blocks.size(), 1u);
    EXPECT_EQ(writer.GetBlockInfo().blocks[0].uncompressedSize, sizeof(small));
}

// Ranges may touch but not share a byte, and a path may be used once.
TEST_F(ArchiveStorageWriterTest, NodesMustNotRepeatOrOverlap)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(Text(PathOf("nodes.bin")), false, false));
    struct Case
    {
        const char* path;
        uint64_t offset;
        uint64_t size;
        bool added;
    };
    // b starts at 100 where a ends, which is allowed, while 149 lies inside b and d covers bytes
    // of both a and b. The empty node has no bytes, so it may sit inside a. The second a is
    // refused for its name, as its range is free.
    const Case cases[] = {
        {"a", 0, 100, true},   {"b", 100, 50, true}, {"c", 149, 1, false}, {"empty", 0, 0, true},
        {"a", 500, 10, false}, {"c", 150, 1, false}, {"d", 99, 2, false},  {"e", 150, 10, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writer.AddNode(c.path, 0, c.offset, c.size), c.added) << c.path << " " << c.offset;
    ASSERT_EQ(writer.GetNodes().size(), 4u);
    // Refused nodes leave no entry, so the accepted ones keep the order in which they were added.
    EXPECT_EQ(writer.GetNodes()[2].path, "empty");
}

// Create alone opens no block, so adding, ending and finalizing all fail until one is begun.
TEST_F(ArchiveStorageWriterTest, DataAndFinalizeNeedABegunBlock)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(Text(PathOf("unbegun.bin")), false, false));
    const uint8_t byte = 7;
    EXPECT_FALSE(writer.AddData(&byte, 1));
    EXPECT_FALSE(writer.EndBlock(true));
    EXPECT_FALSE(writer.Finalize(nullptr));
}

// Both values of the second argument must report the missing folder at once, not later in AddData
// or Finalize.
TEST_F(ArchiveStorageWriterTest, UnwritablePathFailsAtCreate)
{
    ArchiveStorageWriter writer;
    EXPECT_FALSE(writer.Create(Text(PathOf("missing/folder/a.bin")), false, false));
    EXPECT_FALSE(writer.Create(Text(PathOf("missing/folder/a.bin")), true, false));
}

// The 5000 bytes do not fill a chunk of 0x10000, so they reach the file only because beginning the
// next block ends this one. Each block keeps its own flags, 2 for LZ4 and 0x40 for streamed
// without compression.
TEST_F(ArchiveStorageWriterTest, BeginBlockEndsThePreviousBlock)
{
    const std::vector<uint8_t> first = MakeCompressibleBytes(5000);
    const std::vector<uint8_t> second = MakeNoiseBytes(3000);
    const std::string path = PathOf("mixed.bin");
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(Text(path), true, false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 0x10000));
    ASSERT_TRUE(writer.AddData(first.data(), first.size()));
    ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone));
    ASSERT_TRUE(writer.AddData(second.data(), second.size()));
    ASSERT_TRUE(writer.Finalize(nullptr));

    const ParsedArchive archive = ParseArchive(ReadWholeFile(path));
    ASSERT_TRUE(archive.ok);
    ASSERT_EQ(archive.blocks.size(), 2u);
    EXPECT_EQ(archive.blocks[0].flags, 2u);
    EXPECT_EQ(archive.blocks[0].uncompressedSize, 5000u);
    EXPECT_EQ(archive.blocks[1].flags, 0x40u);
    EXPECT_EQ(archive.blocks[1].uncompressedSize, 3000u);
}
