/*
 * Exercises in-memory files from the bottom up: the stores that hold the bytes, MemoryFile, which
 * adds a mode and a position, and FileEntry, whose accessor calls reach such a file. The store
 * tests go through Held, so the creator's reference is dropped even when an assertion ends a test
 * early. Short transfers are normal results here, which is why the checks look at returned counts
 * and not just at success. The ring tests also run a producer thread, which must be joined before
 * its ring and source bytes go out of scope.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/IFileAdapter.h"
#include "Runtime/Files/MemoryFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Releases the creator's reference at the end of a test.
template <class Data>
struct Held
{
    // The label goes in twice: once for MIREL_NEW itself and once as the first argument of the
    // data's constructor.
    template <class... Args>
    explicit Held(Args... args) : data(MIREL_NEW(Data, kMemFile, kMemFile, args...))
    {
    }
    // A Held must not be copied, because both copies would then release the one reference taken at
    // creation.
    ~Held() { data->Release(); }
    Data* operator->() const { return data; }
    Data* data;
};

// The result has the length that Read reported, so one comparison checks the count and the bytes
// together.
std::string ReadAll(MemoryFileData& data, uint64_t offset, uint64_t size)
{
    // A '?' left in the result means Read counted a byte it did not store.
    std::string text(size_t(size), '?');
    text.resize(size_t(data.Read(offset, size, text.data())));
    return text;
}

// The step 7 is odd, so the values 3, 10, 17 and so on repeat only after 256 bytes. The buffers
// here are shorter than that, so no two bytes in one are equal and a block stored at the wrong
// place shows up.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}
}

TEST(MultiBlocksMemoryFileData, SparseWriteReadsZerosBeforeIt)
{
    Held<MultiBlocksMemoryFileData> data(MultiBlocksMemoryFileData::kDefaultBlockSize);
    EXPECT_EQ(data->Write(20000, 10, "0123456789"), 10u);
    EXPECT_EQ(data->GetLength(), 20010u);
    // Filled with 0xff so that the zeros have to come from Read and not from the buffer's initial
    // state.
    std::vector<uint8_t> head(8192, 0xff);
    EXPECT_EQ(data->Read(0, head.size(), head.data()), 8192u);
    EXPECT_EQ(head, std::vector<uint8_t>(8192, 0));
    // Asks for 100 bytes where 10 are left: the read is cut at the length, 20010.
    EXPECT_EQ(ReadAll(*data.data, 20000, 100), "0123456789");
    EXPECT_EQ(data->Read(20010, 1, head.data()), 0u);

    // A zero-size write beyond the end still extends the file.
    EXPECT_EQ(data->Write(30000, 0, nullptr), 0u);
    EXPECT_EQ(data->GetLength(), 30000u);
    // offset + size past 64 bits is refused outright.
    EXPECT_EQ(data->Write(UINT64_MAX - 2, 8, "abcdefgh"), 0u);
    // The end of that write would wrap to 5 (2^64 - 3 + 8), so a check on the sum alone would take
    // it for a small, valid one.
    EXPECT_EQ(data->GetLength(), 30000u);
}

TEST(MultiBlocksMemoryFileData, WritesAcrossBlocksAndShrinksWithoutStaleBytes)
{
    Held<MultiBlocksMemoryFileData> data(uint64_t(16));
    const std::vector<uint8_t> bytes = Pattern(100);
    // Bytes 5 to 104 touch seven 16-byte blocks: 11 bytes in the first, five full blocks, then 9
    // bytes in the last.
    EXPECT_EQ(data->Write(5, bytes.size(), bytes.data()), 100u);
    std::vector<uint8_t> back(100);
    EXPECT_EQ(data->Read(5, back.size(), back.data()), 100u);
    EXPECT_EQ(back, bytes);

    // Bytes cut off by a shorter length do not come back when the file grows again.
    EXPECT_TRUE(data->SetLength(20));
    EXPECT_EQ(data->GetLength(), 20u);
    // Length 20 ends four bytes into the second block. Bytes 20 to 31 share that block with bytes
    // that survive, so dropping whole blocks is not enough to make them read as zero.
    EXPECT_TRUE(data->SetLength(100));
    std::vector<uint8_t> grown(80, 0xff);
    EXPECT_EQ(data->Read(20, grown.size(), grown.data()), 80u);
    EXPECT_EQ(grown, std::vector<uint8_t>(80, 0));
    // Bytes 5 to 19 lie below the shorter length and must still hold the first 15 bytes of the
    // pattern.
    EXPECT_EQ(data->Read(5, 15, back.data()), 15u);
    EXPECT_EQ(std::memcmp(back.data(), bytes.data(), 15), 0);
}

TEST(MultiBlocksMemoryFileData, LockGivesOneContiguousView)
{
    Held<MultiBlocksMemoryFileData> data(uint64_t(16));
    // Starts as a non-null pointer, so the null seen below must have been written by Lock. Empty
    // data locks successfully but has no view to give.
    void* view = &view;
    ASSERT_TRUE(data->Lock(&view));
    EXPECT_EQ(view, nullptr);
    data->Unlock(view);

    const std::vector<uint8_t> bytes = Pattern(40);
    // Ten bytes fit in the first 16-byte block; the write further down takes the data to 40 bytes
    // over three blocks, where a contiguous view has to join them.
    data->Write(0, 10, bytes.data());
    ASSERT_TRUE(data->Lock(&view));
    EXPECT_EQ(std::memcmp(view, bytes.data(), 10), 0);
    data->Unlock(view);

    data->Write(10, 30, bytes.data() + 10);
    ASSERT_TRUE(data->Lock(&view));
    EXPECT_EQ(std::memcmp(view, bytes.data(), 40), 0);
    data->Unlock(view);

    // A length set without writing has no first block to lend: the view is joined zeros.
    Held<MultiBlocksMemoryFileData> unwritten(uint64_t(16));
    unwritten->SetLength(8);
    ASSERT_TRUE(unwritten->Lock(&view));
    // Stops the test before memcmp could read through null. Unlike the empty data above, this one
    // has a length of 8 and must give a view.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::memcmp(view, "\0\0\0\0\0\0\0\0", 8), 0);
    unwritten->Unlock(view);
}

TEST(SingleBlockMemoryFileData, LentMemoryStopsWritesAtItsEnd)
{
    char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // The last argument, false, leaves ownership with the caller, which is essential here as the
    // buffer is on the stack and must not be freed.
    Held<SingleBlockMemoryFileData> data(static_cast<void*>(buffer), uint64_t(sizeof(buffer)), false);
    EXPECT_EQ(ReadAll(*data.data, 2, 100), "cdefgh");
    // Lent memory cannot grow: of four bytes at offset 6, two fit below the end at 8 and the rest
    // are dropped.
    EXPECT_EQ(data->Write(6, 4, "WXYZ"), 2u);
    EXPECT_EQ(data->Write(8, 1, "!"), 0u);
    EXPECT_EQ(data->GetLength(), 8u);
    EXPECT_EQ(std::string(buffer, 8), "abcdefWX");
    void* view = nullptr;
    ASSERT_TRUE(data->Lock(&view));
    // The view is the lent buffer itself and not a copy.
    EXPECT_EQ(view, static_cast<void*>(buffer));
    data->Unlock(view);
}

TEST(SingleBlockMemoryFileData, OwnedMemoryGrows)
{
    // Handed-over memory is freed by the data, also once it has moved to a bigger block.
    char* handed = static_cast<char*>(MIREL_MALLOC(kMemFile, 4));
    // The block must come from MIREL_MALLOC with the label that Held passes on, since the data
    // takes over freeing it.
    std::memcpy(handed, "abcd", 4);
    Held<SingleBlockMemoryFileData> data(static_cast<void*>(handed), uint64_t(4), true);
    // Writes past the old end of 4, leaving a gap at offsets 4 and 5 that has to read as zeros;
    // the new length is 6 + 3 = 9.
    EXPECT_EQ(data->Write(6, 3, "xyz"), 3u);
    EXPECT_EQ(data->GetLength(), 9u);
    // The explicit 9 matters: without it the string would end at the first zero, after "abcd".
    EXPECT_EQ(ReadAll(*data.data, 0, 9), std::string("abcd\0\0xyz", 9));

    // The 2 is neither a length nor a limit: the view is null before the first write, and five
    // bytes then fit.
    Held<SingleBlockMemoryFileData> reserved(uint64_t(2));
    void* view = &view;
    ASSERT_TRUE(reserved->Lock(&view));
    EXPECT_EQ(view, nullptr);
    reserved->Unlock(view);
    EXPECT_EQ(reserved->Write(0, 5, "hello"), 5u);
    EXPECT_TRUE(reserved->SetLength(3));
    EXPECT_EQ(ReadAll(*reserved.data, 0, 10), "hel");
    // UINT64_MAX + 2 wraps to 1, so the write is refused.
    EXPECT_EQ(reserved->Write(UINT64_MAX, 2, "no"), 0u);
}

TEST(RingBufferMemoryFileData, ReadsOnlyWhatHasArrived)
{
    Held<RingBufferMemoryFileData> ring(uint64_t(16));
    char buffer[64] = {};
    EXPECT_EQ(ring->Read(0, 10, buffer), 0u);
    const std::vector<uint8_t> bytes = Pattern(40);
    // Fills two 16-byte blocks and half of a third, up to offset 40.
    EXPECT_EQ(ring->Write(0, 40, bytes.data()), 40u);
    EXPECT_EQ(ring->GetLength(), 40u);
    EXPECT_EQ(ring->Read(30, 64, buffer), 10u);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 30, 10), 0);
    EXPECT_EQ(ring->Read(40, 4, buffer), 0u);

    void* view = nullptr;
    // A ring lends no contiguous view. SetLength below reports success but leaves the length at
    // 40.
    EXPECT_FALSE(ring->Lock(&view));
    EXPECT_TRUE(ring->SetLength(0));
    EXPECT_EQ(ring->GetLength(), 40u);

    // Released blocks are gone for reading and writing; the length still counts them.
    ring->ReleaseBefore(33);
    // ReleaseBefore works in whole blocks: 33 lies in the block from 32 to 47, so bytes 0 to 31 go
    // and reading from 32 still works.
    EXPECT_EQ(ring->GetLength(), 40u);
    EXPECT_EQ(ring->Read(10, 4, buffer), 0u);
    EXPECT_EQ(ring->Write(10, 4, "late"), 0u);
    EXPECT_EQ(ring->Read(32, 8, buffer), 8u);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 32, 8), 0);

    // The recycled blocks take the next bytes.
    const std::vector<uint8_t> more = Pattern(60);
    // Goes on where the producer stopped: 8 bytes complete the third block and the other 52 need
    // four more.
    EXPECT_EQ(ring->Write(40, 60, more.data()), 60u);
    EXPECT_EQ(ring->Read(40, 64, buffer), 60u);
    EXPECT_EQ(std::memcmp(buffer, more.data(), 60), 0);

    // A block the producer is still filling is never released.
    Held<RingBufferMemoryFileData> partial(uint64_t(16));
    partial->Write(0, 5, "abcde");
    partial->ReleaseBefore(100);
    // Releasing up to 100 is far past the 5 bytes written, yet they stay readable.
    EXPECT_EQ(partial->Read(0, 5, buffer), 5u);
}

namespace
{
constexpr uint64_t kRingBlock = 16;
// Three blocks more than the eight the writer may be ahead, so it must stall, and releasing three
// blocks is just enough to let it finish.
constexpr uint64_t kRingTotal = 11 * kRingBlock;

// Starts a producer that writes kRingTotal bytes in blocking mode and returns once it has stalled
// eight blocks ahead of a reader that has released nothing.
std::thread StartStalledWriter(RingBufferMemoryFileData& ring, const std::vector<uint8_t>& bytes)
{
    // Set before the thread starts, so that no write can run in non-blocking mode.
    ring.SetBlocking(true);
    // The lambda holds references, so the caller must keep the ring and the bytes alive until it
    // has joined the thread.
    std::thread writer([&ring, &bytes] {
        for (uint64_t at = 0; at < kRingTotal; at += kRingBlock)
            ring.Write(at, kRingBlock, bytes.data() + at);
    });
    while (ring.GetLength() < 8 * kRingBlock)
        std::this_thread::yield();
    // Gives a writer that fails to block time to go past eight blocks; checking at once could miss
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // EXPECT, because ASSERT cannot be used in a function that returns a value, and leaving early
    // would destroy a joinable thread, which terminates the program.
    EXPECT_EQ(ring.GetLength(), 8 * kRingBlock);
    return writer;
}
}

TEST(RingBufferMemoryFileData, BlockingWriterWaitsForTheReader)
{
    const std::vector<uint8_t> bytes = Pattern(size_t(kRingTotal));
    {
        Held<RingBufferMemoryFileData> ring(kRingBlock);
        std::thread writer = StartStalledWriter(*ring.data, bytes);
        // 3 * 16 + 2 = 50 rounds down to 48, so three blocks are freed and the writer can reach 8
        // + 3 = 11.
        ring->ReleaseBefore(3 * kRingBlock + 2);
        writer.join();
        EXPECT_EQ(ring->GetLength(), kRingTotal);
        // The eight blocks not released, 176 - 48 = 128 bytes, must all be readable.
        std::vector<uint8_t> tail(size_t(kRingTotal - 3 * kRingBlock));
        EXPECT_EQ(ring->Read(3 * kRingBlock, tail.size(), tail.data()), tail.size());
        EXPECT_EQ(std::memcmp(tail.data(), bytes.data() + 3 * kRingBlock, tail.size()), 0);
    }
    {
        Held<RingBufferMemoryFileData> ring(kRingBlock);
        std::thread writer = StartStalledWriter(*ring.data, bytes);
        // Switching blocking off must wake the writer already waiting. Nothing is released here,
        // so join would hang if it did not.
        ring->SetBlocking(false);
        writer.join();
        EXPECT_EQ(ring->GetLength(), kRingTotal);
    }
}

TEST(MemoryFile, ModesDecideWhatIsAllowed)
{
    struct Case
    {
        FileMode mode;
        bool reads;
        bool writes;
    };
    const Case cases[] = {
        {kFileModeRead, true, false},
        {kFileModeWrite, false, true},
        {kFileModeReadWrite, true, true},
        {kFileModeAppend, false, true},
    };
    for (const Case& c : cases)
    {
        Held<MultiBlocksMemoryFileData> data(uint64_t(16));
        // Written straight to the data, so even the read-only case has bytes to read.
        data->Write(0, 4, "abcd");
        MemoryFile file(data.data, c.mode);
        char byte = 0;
        // Starts at 9 so that a refused read has to set the count to 0 itself.
        uint64_t count = 9;
        EXPECT_EQ(file.ReadAt(1, 1, &byte, &count), c.reads) << c.mode;
        EXPECT_EQ(count, c.reads ? 1u : 0u);
        EXPECT_EQ(file.WriteAt(4, 1, "e", &count), c.writes) << c.mode;
        EXPECT_EQ(file.SetLength(2), c.writes) << c.mode;
        EXPECT_TRUE(file.IsUsable());
    }
}

TEST(MemoryFile, ReadsWritesAndSeeks)
{
    // Without data the file makes its own.
    MemoryFile file(nullptr, kFileModeReadWrite);
    ASSERT_TRUE(file.IsOpen());
    uint64_t count = 0;
    EXPECT_TRUE(file.Write(10, "0123456789", &count));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(file.Position(), 10u);
    // At the end: true, nothing read, the position kept.
    char buffer[16] = {};
    EXPECT_TRUE(file.Read(4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file.Position(), 10u);
    // A write whose end does not fit 64 bits is refused.
    EXPECT_FALSE(file.WriteAt(UINT64_MAX - 1, 4, "abcd", &count));
    // UINT64_MAX - 1 + 4 wraps to 2; the refusal leaves the size alone.
    EXPECT_EQ(file.Size(), 10u);

    struct Case
    {
        uint64_t start;
        uint64_t offset;
        int32_t origin;
        bool accepted;
        uint64_t position;
    };
    // The size is 10. An end offset counts backwards, 10 - 4 = 6, and 11 would land before the
    // start. From the beginning, 10 is accepted, as the end is a valid position, but 11 is not.
    // Moving back from the current position relies on wrapping: 3 + (2^64 - 2) gives 1.
    const Case cases[] = {
        {0, 4, kFileOriginEnd, true, 6},      {0, 11, kFileOriginEnd, false, 0}, {2, 3, kFileOriginCurrent, true, 5},
        {2, 9, kFileOriginCurrent, false, 2}, {0, 10, kFileOriginBegin, true, 10}, {0, 11, kFileOriginBegin, false, 0},
        {3, uint64_t(-2), kFileOriginCurrent, true, 1},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(file.Seek(c.start, kFileOriginBegin));
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.accepted) << c.offset << " " << c.origin;
        // A refused seek must leave the position at the start value set above.
        EXPECT_EQ(file.Position(), c.accepted ? c.position : c.start);
    }
    EXPECT_TRUE(file.Seek(6, kFileOriginBegin));
    EXPECT_TRUE(file.Read(16, buffer, &count));
    EXPECT_EQ(std::string(buffer, size_t(count)), "6789");

    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Size(), 0u);
    // A closed file fails the read, whereas an open one at its end succeeds with a count of 0.
    EXPECT_FALSE(file.Read(1, buffer, &count));
}

TEST(MemoryFileEntry, ReadsTheBufferThroughItsAccessor)
{
    char header[] = "HEADER-bytes";
    // The 12 leaves out the terminating zero of the array, and false keeps the stack buffer the
    // caller's.
    FileEntry entry = CreateMemoryFileEntry(kMemFile, kFileModeRead, header, 12, false);
    ASSERT_NE(entry.accessor, nullptr);
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_EQ(entry.accessor->Size(entry), 12u);
    char buffer[8] = {};
    uint64_t count = 0;
    EXPECT_TRUE(entry.accessor->Seek(entry, 7, kFileOriginBegin));
    // Seven bytes are skipped, so 5 of the 8 asked for are left and the position ends at 12.
    EXPECT_TRUE(entry.accessor->Read(entry, 8, buffer, &count));
    EXPECT_EQ(std::string(buffer, size_t(count)), "bytes");
    EXPECT_EQ(entry.accessor->Position(entry), 12u);
    EXPECT_FALSE(entry.accessor->Write(entry, 1, "x", &count));
    EXPECT_TRUE(entry.accessor->Close(entry));
    // Close clears the entry it is given, accessor included, so no further call can go through it.
    EXPECT_EQ(entry.accessor, nullptr);
    EXPECT_EQ(entry.file, nullptr);
}

TEST(MemoryFileEntry, OwnsHandedOverMemory)
{
    // Writes into handed-over memory may grow it; closing frees whichever block holds the bytes.
    char* bytes = static_cast<char*>(MIREL_MALLOC(kMemFile, 3));
    std::memcpy(bytes, "abc", 3);
    FileEntry entry = CreateMemoryFileEntry(kMemFile, kFileModeReadWrite, bytes, 3, true);
    uint64_t count = 0;
    // Starts exactly at the end of the three bytes, so the block has to grow to six.
    EXPECT_TRUE(entry.accessor->WriteAt(entry, 3, 3, "def", &count));
    EXPECT_EQ(entry.accessor->Size(entry), 6u);
    char buffer[6] = {};
    EXPECT_TRUE(entry.accessor->ReadAt(entry, 0, 6, buffer, &count));
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    // Opening again through the adapter keeps the same open file.
    void* file = entry.file;
    EXPECT_TRUE(entry.accessor->Open(entry, kFileModeRead, 0));
    EXPECT_EQ(entry.file, file);
    EXPECT_TRUE(entry.accessor->Close(entry));
}

TEST(FileEntryForIFile, ForwardsToTheFileAndKeepsItUnlessAskedToCloseIt)
{
    char bytes[] = "abcdef";
    for (const bool closeOnRelease : {false, true})
    {
        SingleBlockMemoryFileData* data =
            MIREL_NEW(SingleBlockMemoryFileData, kMemFile, kMemFile, bytes, 6, false);
        MemoryFile* file = MIREL_NEW(MemoryFile, kMemFile, data, kFileModeRead, kMemFile);
        // The file keeps its own reference, so the creator's can go at once; the reads below still
        // find the data.
        data->Release();

        FileEntry entry = CreateFileEntryForIFile(kMemFile, file, closeOnRelease);
        EXPECT_EQ(entry.file, nullptr) << "the file becomes the entry's open file when it is opened";
        // The entry must be opened before the reads below, since until then it has no open file.
        ASSERT_TRUE(entry.accessor->Open(entry, kFileModeRead, 0));
        EXPECT_EQ(entry.file, file);
        char buffer[3] = {};
        uint64_t count = 0;
        EXPECT_TRUE(entry.accessor->ReadAt(entry, 2, 3, buffer, &count));
        EXPECT_EQ(std::string(buffer, size_t(count)), "cde");
        EXPECT_EQ(entry.accessor->Size(entry), 6u);
        EXPECT_TRUE(entry.accessor->Close(entry));
        EXPECT_EQ(entry.accessor, nullptr);
        // With closeOnRelease set, the entry has disposed of the file and the pointer must not be
        // touched again. Otherwise the test still owns it and deletes it here.
        if (!closeOnRelease)
        {
            EXPECT_TRUE(file->IsOpen()) << "a file the entry does not own outlives it";
            MIREL_DELETE(file, kMemFile);
        }
    }
}
