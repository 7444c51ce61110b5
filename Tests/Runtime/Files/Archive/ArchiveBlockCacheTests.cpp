#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Tests/Runtime/Files/Archive/ArchiveLzmaFixtures.h"
#include "Tests/Runtime/Files/Archive/ArchiveTestBytes.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
std::vector<uint8_t> Concatenate(const std::vector<std::vector<uint8_t>>& pieces)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// The local disk, holding back every read of at least gateSize bytes until the test lets them go,
// so that a test can have one reader stop inside a block's raw read while others come for it.
class GatedLocalFileSystem : public LocalFileSystemiPhone
{
public:
    explicit GatedLocalFileSystem(uint64_t gateSize) : m_GateSize(gateSize) {}

    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override
    {
        if (size >= m_GateSize)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            ++m_Held;
            m_Changed.notify_all();
            m_Changed.wait(lock, [&] { return m_Open; });
        }
        return LocalFileSystemiPhone::ReadAt(entry, position, size, buffer, count);
    }
    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_Held > 0; });
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Changed.notify_all();
    }
    int Held()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Held;
    }

private:
    uint64_t m_GateSize;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Held = 0;
    bool m_Open = false;
};

// How often the calling thread has given up its processor of its own accord (sleeps and waits).
long VoluntarySwitchesOfThisThread()
{
    std::ifstream status("/proc/thread-self/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
    {
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

class ArchiveBlockCacheTest : public testing::Test
{
protected:
    ArchiveStorageReader* Open(const std::vector<uint8_t>& bytes)
    {
        int result = 0;
        ArchiveStorageReader* reader = files.Open(bytes, result);
        EXPECT_EQ(result, 0);
        return reader;
    }
    static void Done(ArchiveStorageReader* reader)
    {
        reader->CloseFile();
        reader->Release();
    }

    ArchiveFixtureFiles files;
};
}

TEST_F(ArchiveBlockCacheTest, ReadAcrossBlocksOfDifferentTypesKeepsTheOrder)
{
    const std::vector<uint8_t> stored = PatternBytes(300, 1);
    const std::vector<uint8_t> packed = PatternBytes(5000, 2);
    // Not streamed and as long stored as read: copied as it is whatever its type says.
    const std::vector<uint8_t> asIs = PatternBytes(64, 3);
    const std::vector<uint8_t> compressed = Lz4Compress(packed);
    ASSERT_LT(compressed.size(), packed.size());
    ArchiveStorageReader* reader = Open(MakeFSArchive(
        {{stored, 300, 0}, {compressed, 5000, kCompressionLz4}, {asIs, 64, kCompressionLz4HC}}, {}));
    ASSERT_NE(reader, nullptr);
    const std::vector<uint8_t> all = Concatenate({stored, packed, asIs});

    struct Case
    {
        uint64_t offset;
        uint64_t size;
    };
    const Case cases[] = {{0, 5364}, {299, 5002}, {250, 100}, {5299, 65}, {5363, 1}, {4000, 10000}};
    for (const Case& c : cases)
    {
        const uint64_t expected = std::min<uint64_t>(c.size, all.size() - c.offset);
        EXPECT_EQ(ReadAll(*reader, c.offset, c.size),
                  std::vector<uint8_t>(all.begin() + c.offset, all.begin() + c.offset + expected))
            << c.offset << " " << c.size;
    }
    Done(reader);
}

TEST_F(ArchiveBlockCacheTest, ReadsOutsideTheDataAnswerFalse)
{
    ArchiveStorageReader* reader = Open(MakeFSArchive({{{1, 2, 3}, 3, 0}}, {}));
    ASSERT_NE(reader, nullptr);
    bool ok = true;
    ReadAll(*reader, 3, 1, &ok);
    EXPECT_FALSE(ok);
    ReadAll(*reader, 2, 1, &ok);
    EXPECT_TRUE(ok);
    Done(reader);

    reader = Open(MakeFSArchive({}, {}));
    ASSERT_NE(reader, nullptr);
    ReadAll(*reader, 0, 1, &ok);
    EXPECT_FALSE(ok);
    Done(reader);
}

TEST_F(ArchiveBlockCacheTest, EmptyBlockInsideARangeDoesNotEndTheRead)
{
    ArchiveStorageReader* reader = Open(MakeFSArchive({{{1, 2}, 2, 0}, {{}, 0, 0}, {{3, 4}, 2, 0}}, {}));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ReadAll(*reader, 1, 3), (std::vector<uint8_t>{2, 3, 4}));
    Done(reader);
}

TEST_F(ArchiveBlockCacheTest, TwoThreadsReadingOneBlockDecompressItOnce)
{
    const std::vector<uint8_t> data = PatternBytes(4u << 20, 7);
    const std::vector<uint8_t> compressed = Lz4Compress(data);
    ArchiveStorageReader* reader = Open(MakeFSArchive({{compressed, uint32_t(data.size()), kCompressionLz4}}, {}));
    ASSERT_NE(reader, nullptr);

    for (int round = 0; round < 8; ++round)
    {
        // The last close drops the cache, so each round starts without the block.
        reader->CloseFile();
        ASSERT_TRUE(reader->OpenFile());
        const uint64_t before = reader->GetBytesRead();
        std::atomic<int> ready{0};
        std::vector<uint8_t> results[2];
        std::thread threads[2];
        for (int t = 0; t < 2; ++t)
        {
            threads[t] = std::thread([&, t] {
                ready.fetch_add(1);
                while (ready.load() < 2)
                {
                }
                results[t] = ReadAll(*reader, uint64_t(t) * 1000, data.size() - 1000);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // The raw reads are the only way to the block: one decompression reads it once.
        EXPECT_EQ(reader->GetBytesRead() - before, compressed.size()) << round;
        EXPECT_TRUE(std::equal(results[0].begin(), results[0].end(), data.begin())) << round;
        EXPECT_TRUE(std::equal(results[1].begin(), results[1].end(), data.begin() + 1000)) << round;
    }
    Done(reader);
}

TEST_F(ArchiveBlockCacheTest, ReaderWaitingForAWholeBlockReadStraightToItsCallerGetsItWithoutASecondDecompression)
{
    // The first reader asks for the whole block, which goes straight into its own buffer; a
    // second one comes for the same block while the first is still reading it.
    const std::vector<uint8_t> data = PatternBytes(1u << 20, 11);
    const std::vector<uint8_t> compressed = Lz4Compress(data);
    const std::vector<uint8_t> archive = MakeFSArchive({{compressed, uint32_t(data.size()), kCompressionLz4}}, {});
    struct Case
    {
        const char* what;
        uint64_t offset;
        uint64_t size;
    };
    const Case cases[] = {{"whole block", 0, data.size()}, {"part of it", 777, 4096}};
    for (const Case& c : cases)
    {
        GatedLocalFileSystem local(compressed.size());
        FileEntry entry(files.Write(archive).c_str());
        local.BindEntry(entry);
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        ASSERT_EQ(reader->ReadHeader(entry, 0), 0) << c.what;
        const uint64_t before = reader->GetBytesRead();

        std::vector<uint8_t> first;
        std::vector<uint8_t> second;
        std::thread whole([&] { first = ReadAll(*reader, 0, data.size()); });
        local.WaitUntilHeld();
        std::thread other([&] { second = ReadAll(*reader, c.offset, c.size); });
        // Time for the second reader to find the block taken and wait for it; had it read the
        // block itself, its raw read would be held here too.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(local.Held(), 1) << c.what;
        local.OpenGate();
        whole.join();
        other.join();

        EXPECT_EQ(reader->GetBytesRead() - before, compressed.size()) << c.what;
        EXPECT_EQ(first, data) << c.what;
        EXPECT_EQ(second, std::vector<uint8_t>(data.begin() + c.offset, data.begin() + c.offset + c.size)) << c.what;
        Done(reader);
    }
}

TEST_F(ArchiveBlockCacheTest, AReaderWaitingForABlockBeingFilledSleepsUntilItIsLetGo)
{
    // Over a fill held up for 200 ms the waiting reader is woken once it is over, not every few
    // milliseconds to look again.
    const std::vector<uint8_t> data = PatternBytes(1u << 20, 13);
    const std::vector<uint8_t> compressed = Lz4Compress(data);
    const std::vector<uint8_t> archive = MakeFSArchive({{compressed, uint32_t(data.size()), kCompressionLz4}}, {});
    struct Case
    {
        const char* what;
        uint64_t size;
    };
    const Case cases[] = {{"filled straight into its reader's buffer", data.size()}, {"filled in the cache", 4096}};
    for (const Case& c : cases)
    {
        GatedLocalFileSystem local(compressed.size());
        FileEntry entry(files.Write(archive).c_str());
        local.BindEntry(entry);
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        ASSERT_EQ(reader->ReadHeader(entry, 0), 0) << c.what;

        std::thread filling([&] { ReadAll(*reader, 0, c.size); });
        local.WaitUntilHeld();
        long switches = -1;
        std::vector<uint8_t> waited;
        std::thread waiting([&] {
            const long before = VoluntarySwitchesOfThisThread();
            waited = ReadAll(*reader, 1000, 100);
            switches = VoluntarySwitchesOfThisThread() - before;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        local.OpenGate();
        filling.join();
        waiting.join();

        EXPECT_EQ(waited, std::vector<uint8_t>(data.begin() + 1000, data.begin() + 1100)) << c.what;
        EXPECT_LE(switches, 5) << c.what;
        EXPECT_EQ(local.Held(), 1) << c.what << ": the block was decompressed once";
        Done(reader);
    }
}

TEST_F(ArchiveBlockCacheTest, AMissReusesTheLeastRecentlyUsedEntry)
{
    // Two readers at once leave the cache with two entries, for blocks 0 and 1. Block 0 is used
    // again, so a miss on block 2 must reuse the entry of block 1, and block 0 is still there.
    const std::vector<uint8_t> first = PatternBytes(1u << 20, 21);
    const std::vector<uint8_t> second = PatternBytes(0x10000, 22);
    const std::vector<uint8_t> third = PatternBytes(0x10000, 23);
    const std::vector<std::vector<uint8_t>> stored = {Lz4Compress(first), Lz4Compress(second), Lz4Compress(third)};
    // The gate holds the raw read of block 0 alone.
    ASSERT_GT(stored[0].size(), std::max(stored[1].size(), stored[2].size()));
    const std::vector<uint8_t> archive = MakeFSArchive({{stored[0], uint32_t(first.size()), kCompressionLz4},
                                                        {stored[1], uint32_t(second.size()), kCompressionLz4},
                                                        {stored[2], uint32_t(third.size()), kCompressionLz4}},
                                                       {});
    const uint64_t starts[] = {0, first.size(), first.size() + second.size()};
    const std::vector<uint8_t> all = Concatenate({first, second, third});

    GatedLocalFileSystem local(stored[0].size());
    FileEntry entry(files.Write(archive).c_str());
    local.BindEntry(entry);
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    ASSERT_EQ(reader->ReadHeader(entry, 0), 0);
    // Less than a block goes through the cache; answers the raw bytes the read took.
    auto readPart = [&](int block) {
        const uint64_t before = reader->GetBytesRead();
        const std::vector<uint8_t> got = ReadAll(*reader, starts[block] + 1, 100);
        EXPECT_EQ(got, std::vector<uint8_t>(all.begin() + starts[block] + 1, all.begin() + starts[block] + 101))
            << "block " << block;
        return reader->GetBytesRead() - before;
    };

    const uint64_t before = reader->GetBytesRead();
    std::thread holding([&] { readPart(0); });
    local.WaitUntilHeld();
    // Time for the second reader to take an entry of its own beside the one being filled.
    std::thread beside([&] { readPart(1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    local.OpenGate();
    holding.join();
    beside.join();
    EXPECT_EQ(reader->GetBytesRead() - before, stored[0].size() + stored[1].size());

    EXPECT_EQ(readPart(0), 0u) << "cached";
    EXPECT_EQ(readPart(2), stored[2].size()) << "takes the entry of block 1";
    EXPECT_EQ(readPart(0), 0u) << "still cached";
    EXPECT_EQ(readPart(1), stored[1].size()) << "no longer cached";
    Done(reader);
}

TEST_F(ArchiveBlockCacheTest, ManyThreadsOverManyBlocksReadTheRightBytes)
{
    const std::vector<uint8_t> data = PatternBytes(24 * 0x4000, 9);
    std::vector<FixtureBlock> blocks;
    for (size_t i = 0; i < 24; ++i)
    {
        const std::vector<uint8_t> chunk(data.begin() + i * 0x4000, data.begin() + (i + 1) * 0x4000);
        blocks.push_back({Lz4Compress(chunk), 0x4000, kCompressionLz4});
    }
    ArchiveStorageReader* reader = Open(MakeFSArchive(blocks, {}));
    ASSERT_NE(reader, nullptr);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            uint32_t x = t + 1;
            for (int i = 0; i < 200; ++i)
            {
                x = x * 1664525u + 1013904223u;
                const uint64_t offset = x % data.size();
                const uint64_t size = std::min<uint64_t>((x >> 8) % 0x9000 + 1, data.size() - offset);
                const std::vector<uint8_t> got = ReadAll(*reader, offset, size);
                if (got.size() != size || !std::equal(got.begin(), got.end(), data.begin() + offset))
                    mismatches.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    Done(reader);
}

TEST_F(ArchiveBlockCacheTest, StreamedBlockReadBackwardsStartsAgain)
{
    ArchiveStorageReader* reader =
        Open(MakeFSArchive({{kStreamedBlockData, kStreamedDataSize, uint16_t(kArchiveBlockStreamed | uint16_t(kCompressionLzma))}}, {}));
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->HasStreamedCompressedBlocks());
    const uint64_t start = reader->GetBytesRead();

    auto check = [&](uint64_t offset, uint64_t size) {
        const std::vector<uint8_t> got = ReadAll(*reader, offset, size);
        ASSERT_EQ(got.size(), size) << offset;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], StreamedByte(offset + i)) << offset + i;
    };
    // Forward across the windows, then within the window held: the block is read once.
    check(200000, 100);
    check(200100, 62044);
    check(262144, 100);
    EXPECT_EQ(reader->GetBytesRead() - start, kStreamedBlockData.size());
    // Backwards: decompression starts again from the block's start.
    check(10, 20);
    EXPECT_EQ(reader->GetBytesRead() - start, 2 * kStreamedBlockData.size());
    check(0, kStreamedDataSize);
    Done(reader);
}

TEST_F(ArchiveBlockCacheTest, CorruptBlocksFailTheReadAndAreTriedAgain)
{
    std::vector<uint8_t> garbage(64, 0xFF);
    struct Case
    {
        const char* what;
        FixtureBlock block;
        bool ok;
    };
    const Case cases[] = {
        {"LZ4 that does not decode", {garbage, 1000, kCompressionLz4}, false},
        {"LZ4 claiming 4 GiB", {garbage, 0xFFFFFFFF, kCompressionLz4}, false},
        {"LZMA claiming 4 GiB", {garbage, 0xFFFFFFFF, kCompressionLzma}, false},
        {"streamed LZMA that does not decode", {garbage, 0xFFFFFFFF, uint16_t(kArchiveBlockStreamed | uint16_t(kCompressionLzma))}, false},
        {"streamed LZ4", {garbage, 1000, uint16_t(kArchiveBlockStreamed | uint16_t(kCompressionLz4))}, false},
        {"unknown type", {garbage, 1000, 5}, false},
    };
    for (const Case& c : cases)
    {
        ArchiveStorageReader* reader = Open(MakeFSArchive({c.block}, {}));
        ASSERT_NE(reader, nullptr) << c.what;
        LogCapture log;
        // A part of the block goes through the cache, the whole of it straight to the caller.
        const uint64_t wholeSize = c.block.uncompressedSize <= 1000 ? c.block.uncompressedSize : 100;
        for (uint64_t size : {uint64_t(100), wholeSize, uint64_t(100), wholeSize})
        {
            bool ok = !c.ok;
            EXPECT_TRUE(ReadAll(*reader, 0, size, &ok).empty()) << c.what << " " << size;
            EXPECT_EQ(ok, c.ok) << c.what << " " << size;
        }
        // A block that does not decompress names the archive and the block, once for all its reads.
        if (&c == &cases[0])
        {
            const std::string line = std::string("The archive '") + reader->GetEntry().path +
                                     "' is damaged: its block 0 does not decompress.";
            EXPECT_EQ(CountOf(log.Text(), line), 1u) << log.Text();
        }
        Done(reader);
    }
}

TEST_F(ArchiveBlockCacheTest, BlockPastTheEndOfTheFileIsAShortRead)
{
    // The table claims 100000 stored bytes; the file holds 64 of them.
    ArchiveBytes bytes;
    bytes.Raw(MakeFSArchive({{std::vector<uint8_t>(64, 1), 100000, kCompressionLz4}}, {}));
    // The compressed size of the first block: after the 46-byte header, 20 bytes of table head and
    // the uncompressed size.
    bytes.PatchU32(46 + 20 + 4, 100000);
    ArchiveStorageReader* reader = Open(bytes.Bytes());
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->GetBlocks()[0].compressedSize, 100000u);
    for (uint64_t size : {uint64_t(100), uint64_t(100000)})
    {
        bool ok = false;
        EXPECT_TRUE(ReadAll(*reader, 0, size, &ok).empty()) << size;
        EXPECT_TRUE(ok) << size;
    }
    Done(reader);
}

TEST_F(ArchiveBlockCacheTest, FileCutShortAfterOpeningGivesShortReadsOfTheBlocksItLost)
{
    // Another writer truncates the archive while it is open: the blocks still in the file read as
    // before, the one it cut reads nothing, whole or in part, and nothing reads past the file.
    const std::vector<uint8_t> first = PatternBytes(40000, 4);
    const std::vector<uint8_t> second = PatternBytes(40000, 5);
    const std::vector<uint8_t> firstStored = Lz4Compress(first);
    const std::vector<uint8_t> secondStored = Lz4Compress(second);
    const std::string path = files.Write(MakeFSArchive(
        {{firstStored, 40000, kCompressionLz4}, {secondStored, 40000, kCompressionLz4}}, {}));
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    ASSERT_EQ(reader->ReadHeader(files.EntryFor(path), 0), 0);
    EXPECT_EQ(ReadAll(*reader, 0, 80000).size(), 80000u);

    ASSERT_EQ(::truncate(path.c_str(), off_t(reader->GetDataStart() + firstStored.size() + 100)), 0);
    struct Case
    {
        uint64_t offset;
        uint64_t size;
        size_t expected;
    };
    const Case cases[] = {{40000, 40000, 0}, {40100, 50, 0}, {0, 80000, 40000}, {0, 40000, 40000}, {10, 5, 5}};
    for (const Case& c : cases)
    {
        bool ok = false;
        const std::vector<uint8_t> got = ReadAll(*reader, c.offset, c.size, &ok);
        EXPECT_TRUE(ok) << c.offset << " " << c.size;
        ASSERT_EQ(got.size(), c.expected) << c.offset << " " << c.size;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), first.begin() + c.offset)) << c.offset << " " << c.size;
    }
    Done(reader);
}

TEST_F(ArchiveBlockCacheTest, WholeBlocksReadInTurnTakeTheFollowingBlocksWithOneRead)
{
    // Compressed blocks, one stored as it is, and one more compressed block after it.
    constexpr uint32_t kBlock = 0x4000;
    std::vector<std::vector<uint8_t>> data;
    std::vector<FixtureBlock> blocks;
    uint64_t storedBytes = 0;
    for (int i = 0; i < 8; ++i)
    {
        data.push_back(PatternBytes(kBlock, 30 + i));
        blocks.push_back(i == 6 ? FixtureBlock{data.back(), kBlock, kCompressionLz4HC}
                                : FixtureBlock{Lz4Compress(data.back()), kBlock, kCompressionLz4});
        ASSERT_TRUE(i == 6 || blocks.back().stored.size() < kBlock);
        storedBytes += blocks.back().stored.size();
    }
    // The local disk, counting the reads it is asked for.
    class CountingLocalFileSystem : public LocalFileSystemiPhone
    {
    public:
        bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override
        {
            ++reads;
            return LocalFileSystemiPhone::ReadAt(entry, position, size, buffer, count);
        }
        int reads = 0;
    };
    CountingLocalFileSystem local;
    FileEntry entry(files.Write(MakeFSArchive(blocks, {})).c_str());
    local.BindEntry(entry);
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    ASSERT_EQ(reader->ReadHeader(entry, 0), 0);
    const int readsBefore = local.reads;
    const uint64_t bytesBefore = reader->GetBytesRead();

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ReadAll(*reader, uint64_t(i) * kBlock, kBlock), data[i]) << i;
    // Block 0 alone; the run goes on with block 1, which brings 2 to 5 along; the stored block
    // goes straight to its caller and ends the run's read; block 7 is the last. No block is read
    // twice.
    EXPECT_EQ(local.reads - readsBefore, 4);
    EXPECT_EQ(reader->GetBytesRead() - bytesBefore, storedBytes);

    // Bytes read ahead serve one read: block 2, taken with block 1 again, is read from the file
    // when it is asked for once more.
    for (int i : {0, 1, 2, 2})
        EXPECT_EQ(ReadAll(*reader, uint64_t(i) * kBlock, kBlock), data[i]) << i;
    EXPECT_EQ(local.reads - readsBefore, 4 + 3);
    Done(reader);
}
