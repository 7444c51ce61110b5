/*
 * Drives BlockCacheReader, a cursor that walks one object's byte range inside a larger source, and
 * the block sources that feed it from memory or from a file. The cursor tests run over
 * RecordingSource, which logs the blocks and ranges requested and counts locks, so both the bytes
 * and the access pattern can be compared. The file tests run FileCacherRead over
 * DeferredFileSource, whose reads finish when waited for, which makes read-ahead and failures
 * repeatable. Expected bytes come from PatternByte, a pure function of the position, so a slice
 * can be rebuilt without the source. Bounds failures are judged by the flag on the cursor and by
 * counting logged messages.
 */
#include "Runtime/Persistence/FileCacherRead.h"
#include "Runtime/Persistence/FileReadSource.h"
#include "Runtime/Persistence/ResourceFileBuffer.h"
#include "Runtime/Serialize/Caches/BlockCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacherReadBlocks.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace cache_reader_tests
{
namespace
{
// Starts with the closing quote of the file name, because CorruptedReports puts the name between
// "The file '" and this tail.
const char kCorruptedTail[] = "' is corrupted! Remove it and launch mirel again!\n[Position out of bounds!]";

// The odd factor 131 gives 256 different bytes in a row, and the second term shifts the sequence
// by 7 for each further 256 bytes. Position 0 gives 1 and position 256 gives 8, so data taken from
// the wrong 256-byte block does not compare equal.
uint8_t PatternByte(uint64_t position)
{
    return uint8_t(position * 131 + (position >> 8) * 7 + 1);
}

std::vector<uint8_t> Pattern(uint64_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint64_t i = 0; i < size; ++i)
        bytes[i] = PatternByte(i);
    return bytes;
}

// Counts the complete message including the source name, so a report that names another source is
// not counted.
size_t CorruptedReports(const LogCapture& capture, const std::string& name)
{
    return CountOf(capture.Text(), "The file '" + name + kCorruptedTail);
}

// A block source over a byte pattern that records what the cursor asks of it.
class RecordingSource : public CacheReaderBase
{
public:
    RecordingSource(uint64_t length, uint64_t blockSize) : m_Bytes(Pattern(length)), m_BlockSize(blockSize) {}

    bool ReadRange(void* destination, uint64_t position, uint64_t size) override
    {
        // Recorded before the bounds test, so a refused range shows up in the list too.
        ranges.push_back({position, size});
        // Comparing the size with what remains after position avoids the sum position + size,
        // which could wrap around for huge values and pass.
        if (position > m_Bytes.size() || size > m_Bytes.size() - position)
        {
            std::memset(destination, 0, size);
            return false;
        }
        std::memcpy(destination, m_Bytes.data() + position, size);
        return true;
    }
    bool AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end) override
    {
        // Counted even for a block past the end or a failing one, so each acquire needs its own
        // ReleaseBlock to bring the count back to 0.
        ++locked;
        acquired.push_back(block);
        *start = *end = nullptr;
        // A block starting at or past the end succeeds with two null pointers, and the last block
        // is cut to the remaining bytes. With length 100 and block size 16, block 6 covers 96 to
        // 100 and block 7 is empty.
        const uint64_t from = uint64_t(block) * m_BlockSize;
        if (from >= m_Bytes.size())
            return true;
        *start = m_Bytes.data() + from;
        *end = *start + std::min<uint64_t>(m_BlockSize, m_Bytes.size() - from);
        // The zeros overwrite the source's own copy, so the block stays zero for later reads as
        // well.
        if (failingBlocks.count(block) != 0)
        {
            // Stands for a failed read: the bytes handed out are zeros.
            std::memset(m_Bytes.data() + from, 0, size_t(*end - *start));
            return false;
        }
        return true;
    }
    void ReleaseBlock(int32_t) override { --locked; }
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    const char* GetSourceName() const override { return "recorded.assets"; }
    uint64_t GetTotalLength() const override { return m_Bytes.size(); }

    int locked = 0;
    std::vector<int32_t> acquired;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    std::set<int32_t> failingBlocks;

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_BlockSize;
};

std::vector<uint8_t> Slice(uint64_t from, uint64_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint64_t i = 0; i < size; ++i)
        bytes[i] = PatternByte(from + i);
    return bytes;
}
}

// The expected position is tracked by hand next to the cursor. The first round starts at 3 and
// ends at 14456, the second starts at 11 and ends at 14464, both below the object end at 19003, so
// no bounds report may appear.
TEST(BlockCacheReader, ReadsMatchTheSourceForEveryBlockSize)
{
    // Mixed value sizes, skips and alignment walk across many block boundaries.
    for (uint64_t blockSize : {4u, 16u, 256u, 7168u})
    {
        SCOPED_TRACE(blockSize);
        RecordingSource source(20000, blockSize);
        BlockCacheReader reader;
        reader.Init(source, 3, 19000);
        uint64_t expected = 3;
        const size_t sizes[] = {1, 2, 4, 8, 3, 7, 300, 5000, 16, 9000};
        for (int round = 0; round < 2; ++round)
        {
            for (size_t size : sizes)
            {
                std::vector<uint8_t> bytes(size, 0xEE);
                // ReadSlow is used up to one block in size, and longer reads go through Read,
                // which can span several blocks. With 4-byte blocks the sizes 7, 8, 16 and above
                // take the second path.
                if (size <= blockSize)
                    reader.ReadSlow(bytes.data(), size);
                else
                    reader.Read(bytes.data(), size);
                ASSERT_EQ(bytes, Slice(expected, size)) << "at " << expected;
                expected += size;
                uint32_t value = 0;
                reader.ReadValue(value);
                uint32_t want;
                std::memcpy(&want, Slice(expected, 4).data(), 4);
                ASSERT_EQ(value, want);
                expected += 4;
                reader.Skip(5);
                expected += 5;
                reader.Align4();
                expected = (expected + 3) & ~uint64_t(3);
                ASSERT_EQ(reader.GetPosition(), expected);
                if (expected > 9000)
                    break;
            }
            // Positions are absolute in the source and not relative to the object start at 3, so
            // the next slice is expected at 11. Going back also makes the cursor return to an
            // earlier block.
            reader.SetPosition(11);
            expected = 11;
        }
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(reader.End(), expected);
        // End must give back the block the cursor still held, which leaves no lock open.
        EXPECT_EQ(source.locked, 0);
    }
}

// Block 0 ends at 7168, so an 8-byte value at 7164 takes 7164 to 7168 from block 0 and 7168 to
// 7172 from block 1. The object ends at 7180, so the second value fits exactly.
TEST(BlockCacheReader, StraddlingValueTakesFourBytesFromEachBlock)
{
    RecordingSource source(3 * 7168, 7168);
    BlockCacheReader reader;
    reader.Init(source, 7164, 16);
    uint64_t value = 0;
    reader.ReadValue(value);
    uint64_t want;
    std::memcpy(&want, Slice(7164, 8).data(), 8);
    EXPECT_EQ(value, want);
    EXPECT_EQ(reader.GetPosition(), 7172u);
    EXPECT_EQ(source.acquired, (std::vector<int32_t>{0, 1}));
    // One lock after two acquires shows that block 0 was released when the cursor moved to block
    // 1.
    EXPECT_EQ(source.locked, 1);
    // The next block stays locked: the following value comes from it without a block change.
    reader.ReadValue(value);
    EXPECT_EQ(source.acquired.size(), 2u);
}

TEST(BlockCacheReader, LargeReadGoesDirectForWholeBlocks)
{
    RecordingSource source(30000, 7168);
    BlockCacheReader reader;
    reader.Init(source, 0, 30000);
    // Starting inside block 0 forces a partial first piece, so the direct read can begin at the
    // block boundary.
    reader.SetPosition(100);
    std::vector<uint8_t> bytes(20000);
    reader.Read(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, Slice(100, 20000));
    // 7068 bytes through block 0, one direct read of block 1, then 5764 bytes through block 2.
    EXPECT_EQ(source.ranges, (std::vector<std::pair<uint64_t, uint64_t>>{{7168, 7168}}));
    // Block 1 is missing from the list because its bytes went straight to the destination without
    // being locked.
    EXPECT_EQ(source.acquired, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(reader.GetPosition(), 20100u);
}

TEST(BlockCacheReader, ReadPastTheObjectReportsOnceAndYieldsZeros)
{
    RecordingSource source(100, 16);
    LogCapture capture;
    BlockCacheReader reader;
    // The object covers 4 to 14 in a source of 100 bytes. Reading 10 bytes reaches the object end
    // exactly and is allowed, while the next byte breaks the object bound but not the source
    // bound, hence one report.
    reader.Init(source, 4, 10);
    uint8_t bytes[10];
    reader.Read(bytes, sizeof(bytes));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10), Slice(4, 10));
    EXPECT_EQ(CorruptedReports(capture, "recorded.assets"), 0u);

    uint8_t extra = 0xAA;
    reader.ReadValue(extra);
    EXPECT_EQ(extra, 0);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(CorruptedReports(capture, "recorded.assets"), 1u);

    // Flagged for good: every later slow read is zeros without a further message.
    uint32_t value = 0xAAAAAAAA;
    reader.ReadValue(value);
    std::vector<uint8_t> large(100, 0xAA);
    reader.Read(large.data(), large.size());
    // Position 0 lies before the object start and would be a failure of its own, but with the flag
    // already set it adds no message.
    reader.SetPosition(0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(large, std::vector<uint8_t>(100, 0));
    EXPECT_EQ(CorruptedReports(capture, "recorded.assets"), 1u);
    reader.End();
    EXPECT_EQ(CorruptedReports(capture, "recorded.assets"), 1u);
    EXPECT_EQ(source.locked, 0);
}

// The object range and the source length are tested separately, so one bad access can produce two
// messages. Reading 95 to 105 passes both ends at 100 and reports twice, while reading 90 to 110
// in an object that ends at 110 passes the source end alone and reports once.
TEST(BlockCacheReader, EachFailedBoundsTestReports)
{
    struct Case
    {
        const char* what;
        uint64_t objectStart, objectSize, position, readSize;
        size_t reports;
    };
    // The two wrapping rows guard the end computation. In 64 bits, 50 plus UINT64_MAX - 10 wraps
    // to 39, which would look like a valid end, and an object start of 10 plus UINT64_MAX wraps to
    // 9, which would put the object end before its start. A position equal to the object end is
    // legal as long as nothing is read there.
    const Case cases[] = {
        {"before the object", 100, 50, 97, 0, 1},
        {"past the source within the object", 90, 20, 90, 20, 1},
        {"past the object and the source", 90, 10, 95, 10, 2},
        {"at the object end", 40, 50, 90, 0, 0},
        {"wrapping end", 0, 100, 50, UINT64_MAX - 10, 2},
        {"object size wrapping", 10, UINT64_MAX, 10, 200, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingSource source(100, 16);
        LogCapture capture;
        BlockCacheReader reader;
        reader.Init(source, c.objectStart, c.objectSize);
        reader.SetPosition(c.position);
        // The huge size cannot be backed by a buffer, so that case goes through Skip, which needs
        // no destination.
        if (c.readSize != 0 && c.readSize < 1000)
        {
            std::vector<uint8_t> bytes(c.readSize, 0xAA);
            reader.Read(bytes.data(), bytes.size());
            if (c.reports != 0)
            {
                // A refused read is zeros throughout, even for the bytes from 90 to 100 that do
                // exist in the source.
                EXPECT_EQ(bytes, std::vector<uint8_t>(c.readSize, 0));
            }
        }
        else if (c.readSize != 0)
        {
            reader.Skip(c.readSize);
        }
        EXPECT_EQ(CorruptedReports(capture, "recorded.assets"), c.reports);
        EXPECT_EQ(reader.IsOutOfBounds(), c.reports != 0);
        reader.End();
        EXPECT_EQ(source.locked, 0);
    }
}

// The object starts at 1000 in a source of 100 bytes. Setting up the cursor and then reading from
// it must give one report in total, and the value is overwritten with zero, not left at 1.
TEST(BlockCacheReader, ObjectStartingPastTheSourceIsRefused)
{
    RecordingSource source(100, 16);
    LogCapture capture;
    BlockCacheReader reader;
    reader.Init(source, 1000, 8);
    uint64_t value = 1;
    reader.ReadValue(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(CorruptedReports(capture, "recorded.assets"), 1u);
}

// Bytes 12 to 20 straddle blocks 0 and 1. The four from block 0 are real and the four from the
// failing block 1 are zeros, so a failed block does not discard what was already copied.
TEST(BlockCacheReader, FailedBlockReadIsZerosAndReportedOnce)
{
    RecordingSource source(64, 16);
    source.failingBlocks.insert(1);
    LogCapture capture;
    BlockCacheReader reader;
    reader.Init(source, 0, 64);
    reader.Skip(12);
    uint8_t bytes[8];
    std::memset(bytes, 0xAA, sizeof(bytes));
    reader.ReadSlow(bytes, sizeof(bytes));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), Slice(12, 4));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 4, bytes + 8), std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(reader.IsOutOfBounds());
    uint64_t value = 1;
    reader.ReadValue(value);
    // Position 40 lies in block 2, which is readable and inside the object, yet the flag stays set
    // and no second message is logged.
    reader.SetPosition(40);
    EXPECT_EQ(CorruptedReports(capture, "recorded.assets"), 1u);
}

TEST(BlockCacheReader, Align4StaysInsideTheBlock)
{
    struct Case
    {
        uint64_t position, aligned;
    };
    // Offsets just past the start of block 1 show the rounding: 269 and 270 go up to 272, 273 goes
    // up to 276, and 272 is already a multiple of 4 and stays.
    const Case cases[] = {{256 + 13, 256 + 16}, {256 + 16, 256 + 16}, {256 + 14, 256 + 16}, {256 + 17, 256 + 20}};
    for (const Case& c : cases)
    {
        RecordingSource source(1024, 256);
        BlockCacheReader reader;
        reader.Init(source, 0, 1024);
        reader.SetPosition(c.position);
        reader.Align4();
        EXPECT_EQ(reader.GetPosition(), c.aligned) << c.position;
        // Block 0 comes from Init and block 1 from SetPosition, so the alignment itself asked for
        // no block.
        EXPECT_EQ(source.acquired, (std::vector<int32_t>{0, 1}));
    }

    // Aligning past the last readable byte of the object is checked at once.
    RecordingSource source(1024, 256);
    LogCapture capture;
    BlockCacheReader reader;
    reader.Init(source, 0, 10);
    // Skipping to position 10, the object end, is still legal. Aligning then moves to 12, which is
    // past the object although the source has 1024 bytes, and it is reported without any read.
    reader.Skip(10);
    reader.Align4();
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(CorruptedReports(capture, "recorded.assets"), 1u);
}

TEST(BlockCacheReader, SkipAcrossBlocksAndEnd)
{
    RecordingSource source(1000, 64);
    BlockCacheReader reader;
    reader.Init(source, 10, 900);
    // Positions are absolute, so the skip leads from 10 to 510. The two bytes read there are the
    // last of block 7, which leaves the cursor exactly on the block boundary at 512.
    reader.Skip(500);
    uint16_t value = 0;
    reader.ReadValue(value);
    uint16_t want;
    std::memcpy(&want, Slice(510, 2).data(), 2);
    EXPECT_EQ(value, want);
    EXPECT_EQ(reader.End(), 512u);
    EXPECT_EQ(source.locked, 0);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(MemoryCacherReadBlocks, ServesBlocksAndRanges)
{
    std::vector<uint8_t> bytes = Pattern(600);
    uint8_t* blocks[3] = {bytes.data(), bytes.data() + 256, bytes.data() + 512};
    MemoryCacherReadBlocks source(blocks, 600, 256);
    EXPECT_STREQ(source.GetSourceName(), "none");
    EXPECT_EQ(source.GetAddressOfMemory(), bytes.data());

    const uint8_t* start;
    const uint8_t* end;
    EXPECT_TRUE(source.AcquireBlock(2, &start, &end));
    EXPECT_EQ(start, bytes.data() + 512);
    EXPECT_EQ(end - start, 88);
    // A block past the end is an empty success with null pointers, so a caller has to look at the
    // pointers and not just at the result.
    EXPECT_TRUE(source.AcquireBlock(3, &start, &end));
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(end, nullptr);

    std::vector<uint8_t> range(400, 0xAA);
    // Bytes 150 to 550 touch all three blocks, so the copy has to be put together from pieces.
    EXPECT_TRUE(source.ReadRange(range.data(), 150, 400));
    EXPECT_EQ(range, Slice(150, 400));
    // 300 + 301 is one byte more than the 600 available. The read is refused as a whole and the
    // 301 requested bytes are cleared.
    EXPECT_FALSE(source.ReadRange(range.data(), 300, 301));
    EXPECT_EQ(std::vector<uint8_t>(range.begin(), range.begin() + 301), std::vector<uint8_t>(301, 0));
    // The end of this range wraps around to 2 in 64 bits, so a test on the plain sum would accept
    // it.
    EXPECT_FALSE(source.ReadRange(range.data(), UINT64_MAX - 1, 4));
}

TEST(MemoryCacheReader, ReadsTheArrayInPlace)
{
    dynamic_array<uint8_t> data;
    const std::vector<uint8_t> bytes = Pattern(300);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    EXPECT_STREQ(source.GetSourceName(), "MemoryStream");
    EXPECT_EQ(source.GetAddressOfMemory(), data.data());

    const uint8_t* start;
    const uint8_t* end;
    source.AcquireBlock(1, &start, &end);
    EXPECT_EQ(start, data.data() + 256);
    EXPECT_EQ(end - start, 44);
    source.ReleaseBlock(1);
    source.AcquireBlock(2, &start, &end);
    EXPECT_EQ(start, nullptr);
    // The empty block is released like any other, which the lock count of 0 at the end of the test
    // depends on.
    source.ReleaseBlock(2);

    LogCapture capture;
    BlockCacheReader reader;
    reader.Init(source, 0, data.size());
    std::vector<uint8_t> read(300);
    reader.Read(read.data(), read.size());
    EXPECT_EQ(read, bytes);
    uint8_t extra = 1;
    reader.ReadValue(extra);
    EXPECT_EQ(extra, 0);
    // The refused byte did not advance the cursor, so End still gives 300.
    EXPECT_EQ(reader.End(), 300u);
    // The byte lies past both the object and the source: two tests fail.
    EXPECT_EQ(CorruptedReports(capture, "MemoryStream"), 2u);
    EXPECT_EQ(source.GetLockCount(), 0);
}

namespace
{
// A file held in memory whose reads complete only when waited for, so that tests see which commands
// are still pending.
class DeferredFileSource : public FileReadSource
{
public:
    explicit DeferredFileSource(uint64_t length) : m_Bytes(Pattern(length)) {}
    // Each submitted command must have been waited for by now. The list holds pointers to the
    // caller's commands, so one left pending could refer to a command that no longer exists.
    ~DeferredFileSource() override { EXPECT_TRUE(m_Pending.empty()); }

    const char* GetPath() const override { return "/data/level0"; }
    uint64_t GetLength() const override { return m_Bytes.size(); }
    void SubmitRead(FileReadCommand& command) override
    {
        submitted.push_back({command.offset, command.size});
        m_Pending.push_back(&command);
    }
    void WaitForRead(FileReadCommand& command) override
    {
        for (size_t i = 0; i < m_Pending.size(); ++i)
        {
            if (m_Pending[i] != &command)
                continue;
            // Removed before the outcome is decided, so a failed read counts as finished too.
            m_Pending.erase(m_Pending.begin() + long(i));
            const bool inside =
                command.offset <= m_Bytes.size() && command.size <= m_Bytes.size() - command.offset;
            if (!inside || failingOffsets.count(command.offset) != 0)
            {
                // The buffer is left untouched on failure, so whatever it held before stays there
                // unless the caller clears it.
                command.status = kFileReadFailed;
                return;
            }
            std::memcpy(command.buffer, m_Bytes.data() + command.offset, command.size);
            command.status = kFileReadComplete;
            return;
        }
    }
    void Close() override { ++closed; }

    std::vector<std::pair<uint64_t, uint64_t>> submitted;
    std::set<uint64_t> failingOffsets;
    int closed = 0;

private:
    std::vector<uint8_t> m_Bytes;
    std::vector<FileReadCommand*> m_Pending;
};

using Commands = std::vector<std::pair<uint64_t, uint64_t>>;
}

TEST(FileCacherRead, ReadsAheadWithinTheFile)
{
    DeferredFileSource file(10000);
    {
        // The inner scope destroys the cacher before the file, so the Close call can be counted
        // afterwards.
        FileCacherRead source(file, 7168);
        EXPECT_EQ(source.GetTotalLength(), 10000u);
        EXPECT_STREQ(source.GetSourceName(), "/data/level0");

        const uint8_t* start;
        const uint8_t* end;
        EXPECT_TRUE(source.AcquireBlock(0, &start, &end));
        EXPECT_EQ(end - start, 7168);
        EXPECT_EQ(std::vector<uint8_t>(start, end), Slice(0, 7168));
        // Acquiring block 0 also submits block 1, cut to the 2832 bytes left in the file (10000 -
        // 7168).
        EXPECT_EQ(file.submitted, (Commands{{0, 7168}, {7168, 2832}}));
        source.ReleaseBlock(0);

        // Block 1 was read ahead; block 2 would start beyond the file, so nothing more is asked.
        EXPECT_TRUE(source.AcquireBlock(1, &start, &end));
        EXPECT_EQ(end - start, 2832);
        EXPECT_EQ(std::vector<uint8_t>(start, end), Slice(7168, 2832));
        EXPECT_EQ(file.submitted.size(), 2u);
        source.ReleaseBlock(1);

        EXPECT_TRUE(source.AcquireBlock(2, &start, &end));
        EXPECT_EQ(start, end);
        EXPECT_EQ(file.submitted.size(), 2u);

        LogCapture capture;
        EXPECT_EQ(source.GetAddressOfMemory(), nullptr);
        EXPECT_NE(capture.Text().find("GetAddressOfMemory called on CacheReaderBase which does not support it"),
                  std::string::npos);
    }
    EXPECT_EQ(file.closed, 1);
}

// The second read starts at 50 and covers 21554 bytes: 7118 left in block 0, two whole blocks of
// 7168, and the 100 bytes of the short last block.
TEST(FileCacherRead, CursorReadsTheWholeFile)
{
    DeferredFileSource file(3 * 7168 + 100);
    FileCacherRead source(file, 7168);
    BlockCacheReader reader;
    reader.Init(source, 0, 3 * 7168 + 100);
    std::vector<uint8_t> head(50);
    reader.Read(head.data(), head.size());
    std::vector<uint8_t> rest(3 * 7168 + 50);
    reader.Read(rest.data(), rest.size());
    EXPECT_EQ(head, Slice(0, 50));
    EXPECT_EQ(rest, Slice(50, rest.size()));
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.End(), 3u * 7168 + 100);
}

TEST(FileCacherRead, FailedBlockReadNeverHandsOutStaleBytes)
{
    DeferredFileSource file(3 * 7168);
    file.failingOffsets.insert(2 * 7168);
    FileCacherRead source(file, 7168);
    const uint8_t* start;
    const uint8_t* end;
    EXPECT_TRUE(source.AcquireBlock(0, &start, &end));
    source.ReleaseBlock(0);
    EXPECT_TRUE(source.AcquireBlock(1, &start, &end));
    source.ReleaseBlock(1);
    // Block 2 lands in the buffer that held block 0.
    EXPECT_FALSE(source.AcquireBlock(2, &start, &end));
    // DeferredFileSource does not touch the buffer of a failed read, so these zeros have to come
    // from the cacher.
    EXPECT_EQ(std::vector<uint8_t>(start, end), std::vector<uint8_t>(7168, 0));
    source.ReleaseBlock(2);
}

TEST(FileCacherRead, DirectReadPastTheEndIsRefused)
{
    DeferredFileSource file(10000);
    FileCacherRead source(file, 7168);
    std::vector<uint8_t> bytes(7168, 0xAA);
    LogCapture capture;
    // Bytes 7168 to 14336 run past the file end at 10000. The range is refused before a command is
    // submitted, and the part that does exist is not delivered.
    EXPECT_FALSE(source.ReadRange(bytes.data(), 7168, 7168));
    EXPECT_EQ(bytes, std::vector<uint8_t>(7168, 0));
    EXPECT_NE(capture.Text().find("m_FileSize - position < size"), std::string::npos);
    EXPECT_TRUE(file.submitted.empty());

    EXPECT_TRUE(source.ReadRange(bytes.data(), 100, 7168));
    EXPECT_EQ(bytes, Slice(100, 7168));
    file.failingOffsets.insert(200);
    // This range is inside the file and fails in the read itself. The buffer still held the bytes
    // of the previous read, so the zeros show that it was cleared.
    EXPECT_FALSE(source.ReadRange(bytes.data(), 200, 7168));
    EXPECT_EQ(bytes, std::vector<uint8_t>(7168, 0));
}

TEST(ResourceFileBuffer, HoldsTheWholeFileOrNothing)
{
    {
        DeferredFileSource file(5000);
        ResourceFileBuffer buffer(file);
        ASSERT_EQ(buffer.GetSize(), 5000u);
        EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + 5000), Pattern(5000));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 16, 0u);
    }
    {
        DeferredFileSource file(5000);
        // Failing offset 0 is enough to fail the load, and the buffer then reports size 0 and null
        // data instead of partial contents.
        file.failingOffsets.insert(0);
        LogCapture capture;
        ResourceFileBuffer buffer(file);
        EXPECT_EQ(buffer.GetSize(), 0u);
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_NE(capture.Text().find("Failed to read resource file '/data/level0'"), std::string::npos);
    }
}

TEST(FileCacherRead, ReadsAFileThroughTheFileSystem)
{
    char pattern[] = "/tmp/mirel-cacher-XXXXXX";
    // mkstemp replaces the X characters in place, so from here on the array holds the path of the
    // real file.
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    std::vector<uint8_t> bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 13 + 5);
    ASSERT_EQ(write(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(descriptor);

    {
        FileSystemReadSource file(pattern);
        ASSERT_TRUE(file.IsOpen());
        FileCacherRead source(file, 7168);
        EXPECT_EQ(source.GetTotalLength(), bytes.size());
        EXPECT_STREQ(source.GetSourceName(), pattern);
        const uint8_t* start = nullptr;
        const uint8_t* end = nullptr;
        ASSERT_TRUE(source.AcquireBlock(2, &start, &end));
        ASSERT_EQ(size_t(end - start), bytes.size() - 2 * 7168);
        EXPECT_EQ(std::memcmp(start, bytes.data() + 2 * 7168, size_t(end - start)), 0);
        source.ReleaseBlock(2);
        std::vector<uint8_t> range(10000);
        // Bytes 5000 to 15000 cross the block boundaries at 7168 and 14336, so a direct read need
        // not start or end on a block.
        ASSERT_TRUE(source.ReadRange(range.data(), 5000, range.size()));
        EXPECT_EQ(std::memcmp(range.data(), bytes.data() + 5000, range.size()), 0);
    }
    unlink(pattern);

    // A file that does not open is empty, and nothing can be read from it.
    FileSystemReadSource missing(pattern);
    EXPECT_FALSE(missing.IsOpen());
    FileCacherRead source(missing, 7168);
    EXPECT_EQ(source.GetTotalLength(), 0u);
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    EXPECT_TRUE(source.AcquireBlock(0, &start, &end));
    EXPECT_EQ(start, end);
}
} // namespace cache_reader_tests
