/*
 * Exercises a byte stream between one writer and one reader in its growable, read-only and
 * threaded ring modes. In the ring, written data reaches the reader after WriteSubmitData, and
 * space returns to the writer after ReadReleaseData. Both sides must ask for the same sizes and
 * alignments in the same order, because each works out padding and wrap-around for itself. The
 * single-threaded tests pin exact positions and sizes, while the threaded ones force the writer to
 * wait for space and compare all that arrives. Hooks and a replacement assert handler make
 * sleeping, polling and misuse countable.
 */
#include "Runtime/Core/Threads/InterThreadStream.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
std::vector<uint8_t> MakePattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (uint8_t& b : bytes)
    {
        // The arithmetic wraps modulo 2^32, and the byte comes from the top bits because the low
        // bits of such a generator repeat after short periods. The same size and seed give the
        // same bytes.
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return bytes;
}

std::atomic<int> g_AssertCount{0};
void CountAssert(const char*, const char*, int)
{
    g_AssertCount.fetch_add(1);
}

// Misuse is reported through the assert handler; these tests expect it, so they count instead
// of failing.
class ExpectAsserts
{
public:
    // The handler is process-wide, so the old one is kept and put back when the scope ends. The
    // count starts at zero for each scope.
    ExpectAsserts() : m_Previous(SetAssertHandler(&CountAssert)) { g_AssertCount.store(0); }
    ~ExpectAsserts() { SetAssertHandler(m_Previous); }
    int Count() const { return g_AssertCount.load(); }

private:
    AssertHandler m_Previous;
};

std::atomic<int> g_WriterSleeps{0};
void CountWriterSleep(bool sleeping)
{
    // The hook receives a flag, and only calls with true are counted.
    if (sleeping)
        g_WriterSleeps.fetch_add(1);
}
}

TEST(InterThreadStream, ConstructedStateIsEmptyReadOnly)
{
    InterThreadStream stream;
    EXPECT_EQ(stream.GetMode(), InterThreadStream::kModeReadOnly);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_EQ(stream.GetCurrentSize(), 0u);
}

TEST(InterThreadStream, CurrentSizeIsBytesWrittenWhenGrowableAndRingSizeWhenThreaded)
{
    InterThreadStream growable;
    growable.Create(InterThreadStream::kModeGrowable, 0);
    growable.WriteValueType<uint32_t>(7);
    growable.WriteValueType<uint64_t>(9);
    // The 4-byte value ends at 4, the 8-byte one is aligned up to 8 and ends at 16, so the padding
    // counts as written.
    EXPECT_EQ(growable.GetCurrentSize(), 16u);

    InterThreadStream threaded;
    threaded.Create(InterThreadStream::kModeThreaded, 4096);
    threaded.WriteValueType<uint32_t>(7);
    EXPECT_EQ(threaded.GetCurrentSize(), 4096u);
    // The chunk size is half the ring: 4096 / 2 = 2048.
    EXPECT_EQ(threaded.GetStreamingChunkSize(), 2048u);
}

TEST(InterThreadStream, ValueThatDoesNotFitBeforeTheEndMovesToTheStartOnBothSides)
{
    InterThreadStream stream;
    stream.Create(InterThreadStream::kModeThreaded, 64);
    for (uint32_t i = 0; i < 15; ++i)
        stream.WriteValueType<uint32_t>(i);
    // Writer and reader share this thread, so the data must be submitted before the first read;
    // otherwise the read would wait for a submit that cannot come.
    stream.WriteSubmitData();
    for (uint32_t i = 0; i < 15; ++i)
        EXPECT_EQ(stream.ReadValueType<uint32_t>(), i);
    // Hands the first 60 bytes back to the writer, which needs the start of the ring for the next
    // value.
    stream.ReadReleaseData();

    // Position 60: an 8-byte value would run past the end of the ring.
    void* written = stream.GetWriteDataPointer(8, 8);
    EXPECT_EQ(written, stream.GetBuffer());
    const uint64_t value = 0x0123456789ABCDEFull;
    std::memcpy(written, &value, sizeof(value));
    stream.WriteSubmitData();

    // The reader stands at 60 too and skips the last four bytes by the same rule, with no marker
    // in the data to tell it so.
    EXPECT_EQ(stream.GetReadDataPointer(8, 8), stream.GetBuffer());
    uint64_t read;
    std::memcpy(&read, stream.GetBuffer(), sizeof(read));
    EXPECT_EQ(read, value);
}

TEST(InterThreadStream, GrowableStreamGrowsByTheLargerOfTheItemAndTheMinimum)
{
    InterThreadStream stream;
    stream.Create(InterThreadStream::kModeGrowable, 0);
    std::memset(stream.GetWriteDataPointer(100, 4), 1, 100);
    EXPECT_EQ(stream.GetBufferSize(), 8192u);
    std::memset(stream.GetWriteDataPointer(10000, 4), 2, 10000);
    // The growth is the item's size, as it exceeds 8192: 8192 + 10000 = 18192. The bytes written
    // before must survive the move, which the checks on bytes 99 and 100 show.
    EXPECT_EQ(stream.GetBufferSize(), 18192u);
    EXPECT_EQ(stream.GetCurrentSize(), 10100u);
    EXPECT_EQ(stream.GetBuffer()[99], 1);
    EXPECT_EQ(stream.GetBuffer()[100], 2);
}

TEST(InterThreadStream, GrowableStreamHoldsAnAlignedItemThatStartsPastTheOldEnd)
{
    InterThreadStream stream;
    stream.Create(InterThreadStream::kModeGrowable, 0);
    std::memset(stream.GetWriteDataPointer(10001, 1), 1, 10001);
    ASSERT_EQ(stream.GetBufferSize(), 10001u);

    // Starts at 10048, past the old end, and is larger than the growth minimum.
    uint8_t* item = static_cast<uint8_t*>(stream.GetWriteDataPointer(9000, 64));
    EXPECT_EQ(item, stream.GetBuffer() + 10048);
    // Growing by the item alone would give 10001 + 9000 = 19001 bytes, 47 short of the 19048
    // needed, so the alignment gap has to be counted as well.
    EXPECT_GE(stream.GetBufferSize(), 10048u + 9000u);
    std::memset(item, 3, 9000);
    EXPECT_EQ(stream.GetCurrentSize(), 10048u + 9000u);
}

TEST(InterThreadStream, RecordingReadsBackThroughReadOnlyStream)
{
    InterThreadStream recording;
    recording.Create(InterThreadStream::kModeGrowable, 0);
    for (uint32_t i = 0; i < 5000; ++i)
    {
        recording.WriteValueType<uint32_t>(i);
        recording.WriteValueType<double>(i * 0.5);
    }

    InterThreadStream playback;
    // The length passed is the bytes written, not the buffer's capacity, which can be larger.
    playback.CreateReadOnly(recording.GetBuffer(), recording.GetCurrentSize());
    for (uint32_t i = 0; i < 5000; ++i)
    {
        ASSERT_EQ(playback.ReadValueType<uint32_t>(), i);
        // Halves of small integers are exact in a double, so plain equality is right here.
        ASSERT_EQ(playback.ReadValueType<double>(), i * 0.5);
    }
    playback.Destroy();
    EXPECT_EQ(playback.GetBuffer(), nullptr);
    // The recording still owns its bytes.
    EXPECT_NE(recording.GetBuffer(), nullptr);
}

TEST(InterThreadStream, ReadPastTheEndOfReadOnlyBytesAssertsAndReadsNothing)
{
    const uint32_t data[2] = {11, 22};
    InterThreadStream stream;
    stream.CreateReadOnly(data, sizeof(data));
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 11u);
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 22u);

    // Installed only after the two valid reads, so that an assert raised by those would not be
    // counted as expected.
    ExpectAsserts asserts;
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 0u);
    EXPECT_EQ(stream.GetReadDataPointer(4, 4), nullptr);
    EXPECT_GT(asserts.Count(), 0);
}

TEST(InterThreadStream, WriterBlockedOnFullRingWakesWhenReaderReleases)
{
    constexpr uint32_t kRingSize = 1024;
    // Twice what the ring holds: 2 * 1024 / 4 = 512 values, so the writer cannot finish without a
    // reader.
    constexpr uint32_t kValues = 2 * kRingSize / sizeof(uint32_t);
    InterThreadStream stream;
    stream.Create(InterThreadStream::kModeThreaded, kRingSize);
    g_WriterSleeps.store(0);
    // The counter and the hook are set before the thread starts, so its first sleep cannot be
    // missed.
    stream.SetWriterWaitHook(&CountWriterSleep);

    std::thread writer([&] {
        for (uint32_t i = 0; i < kValues; ++i)
        {
            stream.WriteValueType<uint32_t>(i);
            // Submits every 64 values, or 256 bytes, a quarter of the ring. The reader releases in
            // the same steps.
            if (i % 64 == 63)
                stream.WriteSubmitData();
        }
        stream.WriteSubmitData();
    });
    // The ring fills and no reader runs: the writer must go to sleep rather than overwrite.
    while (g_WriterSleeps.load() == 0)
        Thread::Sleep(0.001);

    for (uint32_t i = 0; i < kValues; ++i)
    {
        ASSERT_EQ(stream.ReadValueType<uint32_t>(), i);
        if (i % 64 == 63)
            stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    writer.join();
    EXPECT_GE(g_WriterSleeps.load(), 1);
    EXPECT_GT(stream.GetWriterWaitSeconds(), 0.0);
}

namespace
{
// The hook is a plain function pointer and cannot capture anything, so the stream and the call
// count are kept in globals that the test sets first.
InterThreadStream* g_PolledStream = nullptr;
int g_PollCalls = 0;
// Stands in for work the reader does while it waits; here it is the writer, on the same thread.
bool PollAndWriteOnThirdCall()
{
    if (++g_PollCalls == 3)
    {
        g_PolledStream->WriteValueType<uint32_t>(77);
        g_PolledStream->WriteSubmitData();
        return true;
    }
    return false;
}
}

TEST(InterThreadStream, ReaderCallsPollHookWhileWaiting)
{
    InterThreadStream stream;
    stream.Create(InterThreadStream::kModeThreaded, 256);
    g_PolledStream = &stream;
    g_PollCalls = 0;
    stream.SetReaderPollHook(&PollAndWriteOnThirdCall);
    // The ring is empty at this point, so the read can only finish through the hook: two calls
    // return false and the third supplies the value.
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 77u);
    EXPECT_EQ(g_PollCalls, 3);
    // Data that arrives through polling leaves the reader's wait time at exactly zero.
    EXPECT_EQ(stream.GetReaderWaitSeconds(), 0.0);
}

TEST(InterThreadStream, StreamingTransferLargerThanTheRingArrivesUnchanged)
{
    struct Case
    {
        uint32_t size;
        uint32_t ringSize;
        uint32_t chunkSize;
        uint32_t alignment;
    };
    // The rows cover a size that is a whole number of chunks, one with three bytes over, one
    // smaller than a chunk, and a small ring where 100000 bytes make 48 chunks of 2048 and a rest
    // of 1696.
    const Case cases[] = {
        {1u << 20, 64u << 10, 32u << 10, 4},
        {(1u << 20) + 3, 64u << 10, 32u << 10, 16},
        {1000, 64u << 10, 32u << 10, 4},
        {100000, 4096, 2048, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> source = MakePattern(c.size, c.size);
        std::vector<uint8_t> received(c.size, 0);
        InterThreadStream stream;
        stream.Create(InterThreadStream::kModeThreaded, c.ringSize);

        // The writer needs its own thread, since a transfer larger than the ring can only progress
        // while the other side reads.
        std::thread writer([&] {
            stream.WriteStreamingData(source.data(), c.size, c.alignment, c.chunkSize);
            // A second transfer after the first: the reader skips it.
            stream.WriteStreamingData(source.data(), c.size, c.alignment, c.chunkSize);
            stream.WriteValueType<uint32_t>(0xFEEDu);
            stream.WriteSubmitData();
        });
        stream.ReadStreamingData(received.data(), c.size, c.alignment, c.chunkSize);
        // A null destination drops the bytes but still moves past them, which the marker value
        // read next confirms.
        stream.ReadStreamingData(nullptr, c.size, c.alignment, c.chunkSize);
        EXPECT_EQ(stream.ReadValueType<uint32_t>(), 0xFEEDu);
        stream.ReadReleaseData();
        writer.join();
        EXPECT_TRUE(received == source);
    }
}

// Mixed sizes and alignments through a small ring, so that both sides wrap, spin and sleep often.
// The ring holds the writer's unsubmitted items plus the reader's unreleased ones at worst.
TEST(InterThreadStream, StressMixedItemsThroughSmallRing)
{
    struct Item
    {
        uint64_t a;
        uint32_t b;
        uint16_t c;
    };
    constexpr uint32_t kItems = 100000;
    InterThreadStream stream;
    stream.Create(InterThreadStream::kModeThreaded, 4096);

    // Takes the top two bits of a wrapping 32-bit product, giving a kind from 0 to 3: items 0, 1,
    // 2 and 3 get kinds 0, 2, 0 and 3. Both threads compute it from the index, so the stream
    // carries no type information, and a change here alters both sides together.
    auto kindOf = [](uint32_t i) { return (i * 2654435761u) >> 30; };
    std::thread writer([&] {
        for (uint32_t i = 0; i < kItems; ++i)
        {
            switch (kindOf(i))
            {
                case 0: stream.WriteValueType<uint32_t>(i); break;
                case 1: stream.WriteValueType<uint64_t>(uint64_t(i) << 32 | i); break;
                case 2: stream.WriteValueType<Item>(Item{i, i + 1, uint16_t(i)}); break;
                default:
                {
                    // Sizes run from 1 to 200 bytes. The reader repeats this size and alignment
                    // exactly, or everything after it would be read from the wrong place.
                    uint8_t* p = static_cast<uint8_t*>(stream.GetWriteDataPointer(1 + i % 200, 16));
                    std::memset(p, int(i & 0xFF), 1 + i % 200);
                    break;
                }
            }
            // Submits at every seventh item and releases at every fifth keep the two sides'
            // batches out of step. At most seven items are then unsubmitted and five unreleased,
            // about 12 * (200 + 15) = 2580 bytes with padding, which leaves room in the 4096-byte
            // ring for a skipped tail.
            if (i % 7 == 0)
                stream.WriteSubmitData();
        }
        // The last submit in the loop is at item 99995; without this one the reader would wait
        // forever for the remaining four.
        stream.WriteSubmitData();
    });

    // Reads everything even after a mismatch, so the writer never waits on a reader that left.
    uint32_t firstMismatch = kItems;
    for (uint32_t i = 0; i < kItems; ++i)
    {
        bool ok = true;
        switch (kindOf(i))
        {
            case 0: ok = stream.ReadValueType<uint32_t>() == i; break;
            case 1: ok = stream.ReadValueType<uint64_t>() == (uint64_t(i) << 32 | i); break;
            case 2:
            {
                const Item item = stream.ReadValueType<Item>();
                ok = item.a == i && item.b == i + 1 && item.c == uint16_t(i);
                break;
            }
            default:
            {
                const uint8_t* p = static_cast<const uint8_t*>(stream.GetReadDataPointer(1 + i % 200, 16));
                // Checks each byte of the block, so an overwrite in its middle is noticed too.
                for (uint32_t k = 0; k < 1 + i % 200; ++k)
                    ok = ok && p[k] == uint8_t(i);
                break;
            }
        }
        // Keeps the first bad index only; kItems itself means that no mismatch was found.
        if (!ok && firstMismatch == kItems)
            firstMismatch = i;
        if (i % 5 == 0)
            stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    writer.join();
    EXPECT_EQ(firstMismatch, kItems);
}
