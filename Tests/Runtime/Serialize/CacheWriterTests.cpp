/*
 * Writes bytes through BlockCacheWriter into two kinds of sink, one growing contiguous array and
 * one list of separate blocks, and compares what arrives. The writer takes a sink in Begin, locks
 * its blocks while it moves on, and must be closed with Finish, which cuts the sink to the written
 * length and releases the last lock. The block list is also read back through
 * MemoryCacherReadBlocks and BlockCacheReader to show that both halves agree.
 */
#include "Runtime/Serialize/Caches/BlockCacheReader.h"
#include "Runtime/Serialize/Caches/BlockCacheWriter.h"
#include "Runtime/Serialize/Caches/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/Caches/MemoryCacherReadBlocks.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace cache_writer_tests
{
namespace
{
// The odd step of 37 gives 256 different bytes in a row, and the seed makes buffers of successive
// writes differ.
std::vector<uint8_t> Bytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 37);
    return bytes;
}
}

TEST(BlockCacheWriter, WritesAcrossBlocksIntoAMemoryArray)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BlockCacheWriter writer;
    writer.Begin(sink);

    std::vector<uint8_t> expected;
    // The sizes mix pieces inside a block with pieces that cross one. After 4 and 1 bytes, each
    // followed by a 4-byte value, the position is 13, so the 250 bytes run to 263 and over the
    // boundary at 256.
    const size_t sizes[] = {4, 1, 250, 8, 1000, 3, 256, 2};
    uint8_t seed = 1;
    for (size_t size : sizes)
    {
        const std::vector<uint8_t> bytes = Bytes(size, seed++);
        writer.Write(bytes.data(), bytes.size());
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        const uint32_t value = 0xA1B2C3D4u + seed;
        writer.WriteValue(value);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        expected.insert(expected.end(), raw, raw + 4);
        ASSERT_EQ(writer.GetPosition(), expected.size());
    }
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(Contents(data), expected);
    // Finish also drops the spare capacity, so the array does not keep room for unused block
    // space.
    EXPECT_EQ(data.capacity(), data.size());
    EXPECT_EQ(sink.GetLockCount(), 0);
}

TEST(BlockCacheWriter, WriteEndingAtTheBlockEndMovesOn)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BlockCacheWriter writer;
    writer.Begin(sink);
    const std::vector<uint8_t> bytes = Bytes(256, 3);
    writer.Write(bytes.data(), bytes.size());
    // The next block is already locked, so the array holds two blocks before completion.
    EXPECT_EQ(data.size(), 512u);
    EXPECT_EQ(sink.GetLockCount(), 1);
    EXPECT_EQ(writer.GetPosition(), 256u);
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(Contents(data), bytes);
}

TEST(BlockCacheWriter, Align4PadsWithZeros)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BlockCacheWriter writer;
    writer.Begin(sink);
    const std::vector<uint8_t> bytes = Bytes(10, 9);
    writer.Write(bytes.data(), bytes.size());
    writer.Align4();
    // The first call pads from 10 to 12 and the second finds the position aligned and adds
    // nothing.
    writer.Align4();
    EXPECT_TRUE(writer.Finish());
    std::vector<uint8_t> expected = bytes;
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(Contents(data), expected);
}

TEST(BlockCacheWriter, SlowWriteRefusesMoreThanOneBlock)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BlockCacheWriter writer;
    writer.Begin(sink);
    const std::vector<uint8_t> bytes = Bytes(257, 1);
    // One byte more than the block size of 256 is refused as a whole: the position stays at 0, so
    // the writer can be used again without a reset.
    EXPECT_FALSE(writer.WriteSlow(bytes.data(), bytes.size()));
    EXPECT_EQ(writer.GetPosition(), 0u);
    EXPECT_TRUE(writer.WriteSlow(bytes.data(), 256));
    EXPECT_EQ(writer.GetPosition(), 256u);
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(data.size(), 256u);
}

TEST(BlockMemoryCacheWriter, KeepsSizeOver256PlusOneBlocks)
{
    struct Case
    {
        size_t size, blocks;
    };
    // The block count is size / 256 + 1 with integer division. A size of 600 gives 3, and an exact
    // multiple such as 512 also gives 3, because a write that ends on a boundary moves on to the
    // next block.
    const Case cases[] = {{600, 3}, {512, 3}, {0, 1}, {255, 1}, {256, 2}};
    for (const Case& c : cases)
    {
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BlockCacheWriter writer;
        writer.Begin(sink);
        const std::vector<uint8_t> bytes = Bytes(c.size, 5);
        writer.Write(bytes.data(), bytes.size());
        EXPECT_TRUE(writer.Finish());
        EXPECT_EQ(sink.GetTotalLength(), c.size);
        EXPECT_EQ(sink.GetBlockCount(), c.blocks) << c.size;
        EXPECT_EQ(sink.GetLockCount(), 0);

        // The reading half: the same blocks through a block source.
        MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetTotalLength(), sink.GetBlockSize());
        BlockCacheReader reader;
        reader.Init(source, 0, c.size);
        std::vector<uint8_t> read(c.size);
        reader.Read(read.data(), read.size());
        EXPECT_EQ(read, bytes);
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(reader.End(), c.size);
    }
}

TEST(BlockMemoryCacheWriter, HasNoContiguousMemory)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    EXPECT_STREQ(sink.GetSourceName(), "MemoryStream");
    LogCapture capture;
    // The data lies in separate blocks, so there is no single address to return, and the request
    // gives null and a log message.
    EXPECT_EQ(sink.GetAddressOfMemory(), nullptr);
    EXPECT_NE(capture.Text().find("GetAddressOfMemory called on CacheWriterBase which does not support it"),
              std::string::npos);
}
} // namespace cache_writer_tests
