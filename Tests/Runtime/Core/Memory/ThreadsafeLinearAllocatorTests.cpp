#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicDoubleWord.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* kInvalidPointer = "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
constexpr const char* kLeak =
    "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance";
}

TEST(ThreadsafeLinearAllocator, ReservesSizePlusAlignmentPlus15AndAlignsInside)
{
    struct Case
    {
        size_t size;
        int align;
        uint64_t reserved;
    };
    const Case cases[] = {{100, 16, 131}, {1, 64, 80}, {0, 1, 16}, {1000, 256, 1271}};
    for (const Case& c : cases)
    {
        ThreadsafeLinearAllocator allocator(256 * 1024, 64, "ALLOC_TEMP_JOB");
        EXPECT_EQ(allocator.GetBlockCount(), 1u) << "the first block is taken at construction";
        EXPECT_EQ(allocator.GetReservedBytes(), 256u * 1024);
        EXPECT_EQ(allocator.GetUsedBytes(), 0u);

        // Two in a row: the second reservation starts where the first one ends.
        char* first = static_cast<char*>(allocator.Allocate(c.size, c.align));
        char* second = static_cast<char*>(allocator.Allocate(c.size, c.align));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(allocator.GetUsedBytes(), 2 * c.reserved) << c.size << "/" << c.align;
        for (char* p : {first, second})
        {
            EXPECT_TRUE(IsAligned(p, size_t(c.align)));
            EXPECT_TRUE(allocator.Contains(p));
            EXPECT_EQ(allocator.GetAllocationSize(p), c.size);
        }
        EXPECT_GE(second - first, ptrdiff_t(c.reserved) - c.align + 1);
        EXPECT_LE(second - first, ptrdiff_t(c.reserved) + c.align - 1);
        EXPECT_EQ(allocator.GetAllocationCount(), 0u);
        EXPECT_EQ(allocator.GetOverheadBytes(), 0u);

        EXPECT_TRUE(allocator.TryDeallocate(first));
        allocator.Deallocate(second);
        EXPECT_EQ(allocator.GetUsedBytes(), 0u) << "a block without live allocations counts as unused";
    }
}

TEST(ThreadsafeLinearAllocator, ReportsBadAndDoubleFreesWithoutTouchingTheBlock)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "ALLOC_TEMP_JOB");
    void* kept = allocator.Allocate(100, 16);
    void* p = allocator.Allocate(100, 16);
    alignas(16) unsigned char foreign[64] = {};

    LogCapture capture;
    allocator.Deallocate(p);
    EXPECT_EQ(capture.Text(), "");
    allocator.Deallocate(p);
    allocator.Deallocate(foreign + 32);
    EXPECT_EQ(CountOf(capture.Text(), kInvalidPointer), 2u);
    ASSERT_EQ(capture.Prints().size(), 2u);
    EXPECT_EQ(capture.Prints()[0].level, 0) << "logged as an error";

    // The double free did not take the kept allocation's count down: its block is still in use.
    EXPECT_EQ(allocator.GetUsedBytes(), 2 * 131u);
    allocator.OnFrameEnd(true);
    EXPECT_EQ(CountOf(capture.Text(), kLeak), 1u);
    allocator.Deallocate(kept);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

TEST(ThreadsafeLinearAllocator, AnEmptyAllocationAtTheBlockEndFreesCleanly)
{
    ThreadsafeLinearAllocator allocator(1024, 4, "ALLOC_TEMP_JOB");
    void* filler = allocator.Allocate(1024 - 31 - 31, 16);
    void* empty = allocator.Allocate(0, 16);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(allocator.GetUsedBytes(), 1024u) << "both reservations fill the first block";
    LogCapture capture;
    allocator.Deallocate(empty);
    allocator.Deallocate(filler);
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsLargeEnoughAlignedBlocks)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "ALLOC_TEMP_JOB");
    char* p = static_cast<char*>(allocator.Allocate(100, 16));
    std::memset(p, 0x3C, 100);

    EXPECT_EQ(allocator.Reallocate(p, 60, 16), p);
    EXPECT_EQ(allocator.GetAllocationSize(p), 100u) << "the stored size is kept";

    char* moved = static_cast<char*>(allocator.Reallocate(p, 300, 16));
    ASSERT_NE(moved, p);
    EXPECT_EQ(allocator.GetAllocationSize(moved), 300u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], 0x3C);

    char* realigned = static_cast<char*>(allocator.Reallocate(moved, 10, 1024));
    EXPECT_TRUE(IsAligned(realigned, 1024));
    EXPECT_EQ(realigned[9], 0x3C);

    void* fresh = allocator.Reallocate(nullptr, 8, 16);
    EXPECT_TRUE(allocator.Contains(fresh));
    allocator.Deallocate(fresh);
    allocator.Deallocate(realigned);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

TEST(ThreadsafeLinearAllocator, RecyclesEmptiedBlocksInsteadOfTakingNewOnes)
{
    ThreadsafeLinearAllocator allocator(1024, 8, "ALLOC_TEMP_JOB");
    for (int round = 0; round < 100; ++round)
    {
        void* a = allocator.Allocate(400, 16);
        void* b = allocator.Allocate(400, 16);
        ASSERT_TRUE(allocator.Contains(a));
        ASSERT_TRUE(allocator.Contains(b));
        allocator.Deallocate(a);
        allocator.Deallocate(b);
    }
    EXPECT_LE(allocator.GetBlockCount(), 2u);
}

// Spilled requests are served by the overflow label's allocator: its used bytes grow by the
// reservation, and no block is touched.
TEST(ThreadsafeLinearAllocator, OverflowsToTheOverflowLabelWhenTooLargeOrAllBlocksAreBusy)
{
    ThreadsafeLinearAllocator allocator(1024, 4, "ALLOC_TEMP_JOB");
    BaseAllocator* overflowAllocator = GetMemoryManager().GetAllocator(kMemTempOverflow);
    ASSERT_NE(overflowAllocator, nullptr);
    auto allocateCountingOverflow = [&](size_t size, uint64_t* spilled) {
        const uint64_t before = overflowAllocator->GetUsedBytes();
        void* p = allocator.Allocate(size, 16);
        *spilled = overflowAllocator->GetUsedBytes() - before;
        return static_cast<char*>(p);
    };
    uint64_t spilledBytes = 0;

    // A reservation of at least a block never goes into one.
    char* large = allocateCountingOverflow(1024 - 16 - 15, &spilledBytes);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(spilledBytes, 1024u);
    EXPECT_TRUE(IsAligned(large, 16));
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetAllocationSize(large), 1024u - 31);
    large[1024 - 32] = 1;

    std::vector<void*> busy;
    for (int i = 0; i < 4; ++i)
    {
        busy.push_back(allocateCountingOverflow(700, &spilledBytes));
        EXPECT_EQ(spilledBytes, 0u);
        EXPECT_TRUE(allocator.Contains(busy.back()));
    }
    EXPECT_EQ(allocator.GetBlockCount(), 4u);
    EXPECT_EQ(allocator.GetReservedBytes(), 4 * 1024u);
    char* spilled = allocateCountingOverflow(700, &spilledBytes);
    EXPECT_EQ(spilledBytes, 731u);
    char* alsoSpilled = allocateCountingOverflow(8, &spilledBytes);
    EXPECT_EQ(spilledBytes, 39u) << "with every block busy even small requests spill";
    EXPECT_EQ(allocator.GetUsedBytes(), 4 * 731u);

    // The first block to empty becomes current again.
    allocator.Deallocate(busy[2]);
    char* back = allocateCountingOverflow(8, &spilledBytes);
    EXPECT_EQ(spilledBytes, 0u);
    EXPECT_TRUE(allocator.Contains(back));
    EXPECT_EQ(allocator.GetBlockCount(), 4u);

    LogCapture capture;
    const uint64_t overflowBefore = overflowAllocator->GetUsedBytes();
    for (char* p : {large, spilled, alsoSpilled})
        allocator.Deallocate(p);
    EXPECT_EQ(overflowBefore - overflowAllocator->GetUsedBytes(), 1024u + 731u + 39u);
    allocator.Deallocate(back);
    for (int i : {0, 1, 3})
        allocator.Deallocate(busy[size_t(i)]);
    allocator.OnFrameEnd(true);
    EXPECT_EQ(capture.Text(), "") << "nothing left, nothing reported";
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

TEST(ThreadsafeLinearAllocator, ReportsALeakOnceAtCleanupOnly)
{
    ThreadsafeLinearAllocator allocator(1024, 4, "ALLOC_TEMP_JOB");
    void* a = allocator.Allocate(700, 16);
    void* b = allocator.Allocate(700, 16);
    LogCapture capture;
    allocator.OnFrameEnd(false);
    EXPECT_EQ(capture.Text(), "");
    allocator.OnFrameEnd(true);
    EXPECT_EQ(CountOf(capture.Text(), kLeak), 1u) << "two blocks hold live allocations, one report";
    allocator.Deallocate(a);
    allocator.Deallocate(b);
}

// Many threads allocate, fill with their own pattern, check and free, on blocks small enough that
// they switch and recycle all the time (a mix of small and large requests, so that blocks are
// left with room that late reservations may still take). Bytes handed out twice, say by a block
// recycled while a reservation lands in it, show up as another thread's pattern (and as a race
// under the thread sanitizer). There are enough blocks for every live allocation to sit in its
// own, so nothing overflows.
TEST(ThreadsafeLinearAllocator, ConcurrentReservationsNeverOverlap)
{
    ThreadsafeLinearAllocator allocator(512, 64, "ALLOC_TEMP_JOB");
    constexpr int kThreads = 8;
    constexpr int kIterations = 5000;
    constexpr int kKeep = 3;

    std::vector<std::thread> threads;
    std::vector<int> corrupted(kThreads, 0);
    std::vector<int> outsideBlocks(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::minstd_rand random(unsigned(t + 1));
            const unsigned char pattern = static_cast<unsigned char>(0x11 * (t + 1));
            struct Live
            {
                unsigned char* p;
                size_t size;
            };
            Live live[kKeep] = {};
            int bad = 0;
            int outside = 0;
            for (int i = 0; i < kIterations; ++i)
            {
                Live& slot = live[i % kKeep];
                if (slot.p != nullptr)
                {
                    for (size_t k = 0; k < slot.size; ++k)
                        bad += slot.p[k] != pattern;
                    allocator.Deallocate(slot.p);
                }
                slot.size = random() % 2 ? 16 + random() % 24 : 150 + random() % 50;
                slot.p = static_cast<unsigned char*>(allocator.Allocate(slot.size, 16 << (random() % 3)));
                outside += !allocator.Contains(slot.p);
                std::memset(slot.p, pattern, slot.size);
            }
            for (Live& slot : live)
                allocator.Deallocate(slot.p);
            corrupted[size_t(t)] = bad;
            outsideBlocks[size_t(t)] = outside;
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(corrupted[size_t(t)], 0) << "thread " << t;
        EXPECT_EQ(outsideBlocks[size_t(t)], 0) << "thread " << t;
    }
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

// Once everything in the current block is freed it serves again, however full it was: with a
// single block, or with every other block held by a live allocation, giving it up would send
// every later request to the overflow for good.
TEST(ThreadsafeLinearAllocator, AFilledAndFreedCurrentBlockServesAgain)
{
    struct Case
    {
        uint32_t maxBlocks;
        bool keepOneBusy;
    };
    const Case cases[] = {{1, false}, {2, true}};
    BaseAllocator* overflowAllocator = GetMemoryManager().GetAllocator(kMemTempOverflow);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.maxBlocks << " blocks" << (c.keepOneBusy ? ", one held" : ""));
        ThreadsafeLinearAllocator allocator(1024, c.maxBlocks, "ALLOC_TEMP_JOB");
        void* held = nullptr;
        if (c.keepOneBusy)
        {
            held = allocator.Allocate(700, 16);
            void* filler = allocator.Allocate(700, 16);
            ASSERT_EQ(allocator.GetBlockCount(), 2u);
            allocator.Deallocate(filler);
        }
        const uint64_t heldBytes = allocator.GetUsedBytes();
        for (int round = 0; round < 4; ++round)
        {
            // 731 of the block's 1024 bytes: the second round's request no longer fits behind the
            // first one's.
            const uint64_t spilledBefore = overflowAllocator->GetUsedBytes();
            void* p = allocator.Allocate(700, 16);
            EXPECT_EQ(overflowAllocator->GetUsedBytes(), spilledBefore) << "round " << round;
            EXPECT_EQ(allocator.GetUsedBytes(), heldBytes + 731u) << "round " << round;
            allocator.Deallocate(p);
        }
        EXPECT_EQ(allocator.GetBlockCount(), c.maxBlocks);
        allocator.Deallocate(held);
        EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    }
}

// Every block busy: one thread gives up the full current block, looking at every other one first,
// while another frees the one allocation of the first block. However the two meet, the emptied
// block must be taken up: a request that follows lands in it, not in the overflow. The threads
// stay up for every round, and the freeing one starts a little later each round, so that the
// rounds sweep the moments at which the two meet.
TEST(ThreadsafeLinearAllocator, ABlockEmptiedWhileTheCurrentOneIsGivenUpIsNotLost)
{
    constexpr int kRounds = 400;
    constexpr uint32_t kBlocks = ThreadsafeLinearAllocator::kMaxBlockCount;
    BaseAllocator* overflowAllocator = GetMemoryManager().GetAllocator(kMemTempOverflow);
    ThreadsafeLinearAllocator* allocator = nullptr;
    // 731 of each block's 1024 bytes: every request after the first takes a block of its own.
    std::vector<void*> held(kBlocks);
    void* spilled = nullptr;
    // The main thread opens round r by taking start to 3r + 1; each thread then adds one and waits
    // for 3r + 3, so that both set off together, and adds one to done when its step is over.
    std::atomic<int> start{0};
    std::atomic<int> done{0};
    auto waitFor = [](std::atomic<int>& counter, int value) {
        while (counter.load() < value)
            std::this_thread::yield();
    };
    auto setOff = [&](int round) {
        waitFor(start, 3 * round + 1);
        start.fetch_add(1);
        waitFor(start, 3 * round + 3);
    };
    std::thread allocating([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            setOff(round);
            spilled = allocator->Allocate(700, 16);
            done.fetch_add(1);
        }
    });
    std::thread freeing([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            setOff(round);
            for (int i = 0; i < round % 64; ++i)
                CpuYield();
            allocator->Deallocate(held[0]);
            done.fetch_add(1);
        }
    });

    int lost = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        allocator = new ThreadsafeLinearAllocator(1024, kBlocks, "ALLOC_TEMP_JOB");
        for (void*& p : held)
            p = allocator->Allocate(700, 16);
        ASSERT_EQ(allocator->GetBlockCount(), kBlocks);
        start.fetch_add(1);
        waitFor(done, 2 * round + 2);

        const uint64_t spilledBefore = overflowAllocator->GetUsedBytes();
        void* p = allocator->Allocate(8, 16);
        lost += overflowAllocator->GetUsedBytes() != spilledBefore;
        allocator->Deallocate(p);
        allocator->Deallocate(spilled);
        for (size_t i = 1; i < held.size(); ++i)
            allocator->Deallocate(held[i]);
        delete allocator;
    }
    allocating.join();
    freeing.join();
    EXPECT_EQ(lost, 0) << "of " << kRounds << " rounds";
}
