#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kMB = 1024 * 1024;
constexpr size_t kKB = 1024;

// A system heap that counts its live blocks and can refuse requests: those of at least refuseFrom
// bytes, refusalBudget times (a negative budget refuses for ever). Used from one thread.
struct TestSystemHeap
{
    static inline size_t refuseFrom = SIZE_MAX;
    static inline int refusalBudget = -1;
    static inline int liveBlocks = 0;

    static void Reset()
    {
        refuseFrom = SIZE_MAX;
        refusalBudget = -1;
        liveBlocks = 0;
    }
    static void* Malloc(size_t size)
    {
        if (size >= refuseFrom && refusalBudget != 0)
        {
            if (refusalBudget > 0)
                --refusalBudget;
            return nullptr;
        }
        void* p = std::malloc(size);
        if (p != nullptr)
            ++liveBlocks;
        return p;
    }
    static void Free(void* p)
    {
        if (p != nullptr)
            --liveBlocks;
        std::free(p);
    }
};

using TestHeap = DynamicHeapAllocator<TestSystemHeap>;

std::string g_Printed;

int CapturePrint(int, const char* format, va_list args)
{
    char buffer[1024];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    g_Printed += buffer;
    return 0;
}

// Captures everything printed, and checks that every allocator of the test gave all of its system
// memory back by the time it was destroyed.
class DynamicHeapAllocatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestSystemHeap::Reset();
        g_Printed.clear();
        m_PreviousHook = SetLogPrintHook(CapturePrint);
    }
    void TearDown() override
    {
        SetLogPrintHook(m_PreviousHook);
        EXPECT_EQ(TestSystemHeap::liveBlocks, 0);
    }

private:
    LogPrintHook m_PreviousHook = nullptr;
};
}

TEST(DynamicHeapAllocatorRounding, FollowsTheTlsfClassGranularity)
{
    struct Case
    {
        size_t size;
        size_t alignment;
        size_t rounded;
    };
    const Case cases[] = {
        {0, 16, 0},       {1, 16, 16},        {32, 16, 32},         {33, 1, 33},   {47, 1, 47},
        {63, 1, 63},      {33, 16, 48},       {63, 8, 64},          {64, 1, 64},   {65, 1, 66},
        {1000, 16, 1008}, {100000, 16, 100352}, {4097, 16, 4224}, {300 * kKB, 16, 311296},
    };
    for (const Case& c : cases)
    {
        size_t rounded = 0;
        EXPECT_TRUE(TestHeap::RoundRequestSize(c.size, c.alignment, rounded)) << c.size;
        EXPECT_EQ(rounded, c.rounded) << c.size << " aligned to " << c.alignment;
    }

    // Near the top of the range either rounding step can overflow.
    size_t rounded = 0;
    EXPECT_FALSE(TestHeap::RoundRequestSize(SIZE_MAX - 4, 16, rounded));
    EXPECT_FALSE(TestHeap::RoundRequestSize(SIZE_MAX - (size_t(1) << 58) + 2, 1, rounded));
    // The largest size the rounding can still give.
    EXPECT_TRUE(TestHeap::RoundRequestSize(SIZE_MAX - (size_t(1) << 58) + 1, 1, rounded));
    EXPECT_EQ(rounded, SIZE_MAX - (size_t(1) << 58) + 1);
}

TEST_F(DynamicHeapAllocatorTest, OverflowingSizeIsLoggedAndRefused)
{
    TestHeap heap(kMB, 0, true, "TEST");
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 4, 16), nullptr);
    EXPECT_NE(g_Printed.find("Size overflow in allocator."), std::string::npos) << g_Printed;
    EXPECT_EQ(heap.GetAllocationCount(), 0u);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(TestSystemHeap::liveBlocks, 0);
}

// With 1 MB pools: below a quarter of the pool size a request scans the pools and may open one;
// from a quarter up it tries the front pool only and otherwise becomes a large block.
TEST_F(DynamicHeapAllocatorTest, RequestSizeDecidesBetweenPoolsAndLargeBlocks)
{
    TestHeap heap(kMB, 0, true, "TEST");
    const size_t largeOverhead = 15 + 8;

    // No pool yet: a 300 KB request does not open one.
    void* first = heap.Allocate(300 * kKB, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(heap.GetReservedBytes(), 300 * kKB);
    EXPECT_EQ(heap.GetOverheadBytes(), largeOverhead);
    heap.Deallocate(first);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);

    // Five 200 KB blocks open one pool and leave less than 300 KB in it.
    std::vector<void*> pool1;
    for (int i = 0; i < 5; ++i)
        pool1.push_back(heap.Allocate(200 * kKB, 16));
    EXPECT_EQ(heap.GetReservedBytes(), kMB);
    EXPECT_EQ(heap.GetOverheadBytes(), 0u);

    void* large = heap.Allocate(300 * kKB, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetReservedBytes(), kMB + 300 * kKB);
    EXPECT_EQ(heap.GetOverheadBytes(), largeOverhead);
    EXPECT_EQ(heap.GetAllocationSize(large), 300 * kKB);

    // 200 KB does not fit either, but opens a second pool...
    void* second = heap.Allocate(200 * kKB, 16);
    EXPECT_EQ(heap.GetReservedBytes(), 2 * kMB + 300 * kKB);
    // ...which, being in front now, takes the next 300 KB request.
    void* inPool = heap.Allocate(300 * kKB, 16);
    EXPECT_EQ(heap.GetReservedBytes(), 2 * kMB + 300 * kKB);
    EXPECT_GE(heap.GetAllocationSize(inPool), 300 * kKB);
    EXPECT_EQ(heap.GetAllocationCount(), 8u);

    // Freeing the last block of a pool gives the pool back.
    heap.Deallocate(second);
    EXPECT_EQ(heap.GetReservedBytes(), 2 * kMB + 300 * kKB);
    heap.Deallocate(inPool);
    EXPECT_EQ(heap.GetReservedBytes(), kMB + 300 * kKB);

    heap.Deallocate(large);
    EXPECT_EQ(heap.GetOverheadBytes(), 0u);
    for (void* p : pool1)
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0u);
    EXPECT_GE(heap.GetPeakUsedBytes(), 6 * 200 * kKB + 2 * 300 * kKB);
    EXPECT_EQ(TestSystemHeap::liveBlocks, 0);
}

TEST_F(DynamicHeapAllocatorTest, SmallRequestsUseTheirOwnPools)
{
    struct Case
    {
        size_t threshold;
        uint64_t reserved;
    };
    for (const Case c : {Case{0, 64 * kKB}, Case{1024, 2 * 64 * kKB}})
    {
        TestHeap heap(64 * 1024, c.threshold, false, "TEST");
        void* small = heap.Allocate(100, 16);
        void* medium = heap.Allocate(2000, 16);
        EXPECT_EQ(heap.GetReservedBytes(), c.reserved) << c.threshold;
        heap.Deallocate(small);
        heap.Deallocate(medium);
        EXPECT_EQ(heap.GetReservedBytes(), 0u);
    }
}

TEST_F(DynamicHeapAllocatorTest, LargeBlocksCarryTheDefaultHeader)
{
    TestHeap heap(kMB, 0, true, "TEST");
    for (int alignment : {16, 64, 4096})
    {
        const size_t size = 700 * kKB + 3;
        void* p = heap.Allocate(size, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % size_t(alignment), 0u);
        EXPECT_TRUE(heap.Contains(p));
        EXPECT_EQ(heap.GetAllocationSize(p), size);
        EXPECT_EQ(heap.GetUsedBytes(), size);
        EXPECT_EQ(heap.GetOverheadBytes(), size_t(alignment) - 1 + 8);

        uint64_t word;
        std::memcpy(&word, static_cast<char*>(p) - 8, 8);
        EXPECT_EQ(word >> 1, size);
        if (word & 1)
        {
            uint32_t padding;
            std::memcpy(&padding, static_cast<char*>(p) - 12, 4);
            ASSERT_GE(padding, 4u);
            ASSERT_LT(padding, uint32_t(alignment));
            const unsigned char* start = static_cast<unsigned char*>(p) - 8 - padding;
            for (uint32_t i = 0; i + 4 < padding; ++i)
                EXPECT_EQ(start[i], 0xAA);
        }
        FillPattern(p, size, 9);
        heap.Deallocate(p);
        EXPECT_FALSE(heap.Contains(p));
    }

    void* small = heap.Allocate(1000, 16);
    EXPECT_TRUE(heap.Contains(small));
    EXPECT_GE(heap.GetAllocationSize(small), 1000u);
    EXPECT_FALSE(heap.Contains(&heap));
    EXPECT_TRUE(heap.TryDeallocate(small));
    EXPECT_FALSE(heap.Contains(small));
    EXPECT_TRUE(heap.TryDeallocate(nullptr));
}

TEST_F(DynamicHeapAllocatorTest, ReallocateKeepsTheContents)
{
    TestHeap heap(kMB, 0, true, "TEST");
    EXPECT_EQ(heap.Reallocate(heap.Allocate(10, 16), 0, 16), nullptr);
    EXPECT_EQ(heap.GetAllocationCount(), 0u);

    void* p = heap.Reallocate(nullptr, 100, 16);
    ASSERT_NE(p, nullptr);
    FillPattern(p, 100, 1);
    // In the pool: the block grows in place over free space.
    void* grown = heap.Reallocate(p, 5000, 16);
    EXPECT_EQ(grown, p);
    EXPECT_TRUE(HasPattern(grown, 100, 1));
    EXPECT_EQ(heap.GetUsedBytes(), heap.GetAllocationSize(grown));
    FillPattern(grown, 5000, 2);

    // Beyond the pool: it moves to a large block, and the emptied pool goes back.
    void* large = heap.Reallocate(grown, 2 * kMB, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(HasPattern(large, 5000, 2));
    EXPECT_EQ(heap.GetUsedBytes(), 2 * kMB);
    EXPECT_EQ(heap.GetReservedBytes(), 2 * kMB);
    void* back = heap.Reallocate(large, 3000, 16);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(HasPattern(back, 3000, 2));
    EXPECT_EQ(heap.GetAllocationCount(), 1u);
    EXPECT_EQ(heap.GetUsedBytes(), heap.GetAllocationSize(back));
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(back);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, ProbesTheSystemHeapBeforeGivingUp)
{
    TestHeap heap(kMB, 0, true, "TEST");
    void* p = heap.Allocate(100, 16);
    FillPattern(p, 100, 5);
    const uint64_t used = heap.GetUsedBytes();

    TestSystemHeap::refuseFrom = 2 * kMB;
    EXPECT_EQ(heap.Reallocate(p, 3 * kMB, 16), nullptr);
    const std::string size = std::to_string(3 * kMB);
    std::string expected;
    for (int attempt = 1; attempt <= 4; ++attempt)
        expected += "DynamicHeapAllocator allocation probe " + std::to_string(attempt) +
                    " failed - Could not get memory for large allocation " + size + ".\n";
    expected += "DynamicHeapAllocator out of memory - Could not get memory for large allocation " + size + "!\n";
    EXPECT_EQ(g_Printed, expected);
    // The failed move keeps the old block as it was.
    EXPECT_TRUE(HasPattern(p, 100, 5));
    EXPECT_EQ(heap.GetUsedBytes(), used);
    EXPECT_EQ(heap.GetAllocationCount(), 1u);

    // A heap that recovers after one refusal serves the request.
    g_Printed.clear();
    TestSystemHeap::refusalBudget = 1;
    void* large = heap.Allocate(3 * kMB, 16);
    EXPECT_NE(large, nullptr);
    EXPECT_EQ(g_Printed,
              "DynamicHeapAllocator allocation probe 1 failed - Could not get memory for large allocation " + size +
                  ".\n");
    heap.Deallocate(large);
    heap.Deallocate(p);
}

// A pool the system cannot give in full is halved; one too small to be a pool (or to hold the
// request) is given back at once and the request takes a large block.
TEST_F(DynamicHeapAllocatorTest, PoolsShrinkUnderMemoryPressure)
{
    struct Case
    {
        uint32_t poolSize;
        size_t refuseFrom;
        size_t request;
        uint64_t reserved;
        uint64_t overhead;
    };
    const Case cases[] = {
        {kMB, kMB, 1000, kMB / 2, 0},             // halved once
        {kMB, kMB / 4, 1000, kMB / 8, 0},         // halved three times
        {8192, 8192, 100, 100, 23},               // 4 KB cannot hold a control
        {4096, SIZE_MAX, 100, 100, 23},           // nor can a 4 KB configured pool
        {16384, 16384, 4000, 4000, 23},           // 8 KB holds a control but not 4,000 bytes
        {kMB, kMB / 2, 300 * kKB, 300 * kKB, 23}, // too big to open a pool at all
    };
    for (const Case& c : cases)
    {
        TestSystemHeap::Reset();
        TestSystemHeap::refuseFrom = c.refuseFrom;
        {
            TestHeap heap(c.poolSize, 0, true, "TEST");
            void* p = heap.Allocate(c.request, 16);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(heap.GetReservedBytes(), c.reserved) << c.poolSize << " " << c.request;
            EXPECT_EQ(heap.GetOverheadBytes(), c.overhead) << c.poolSize << " " << c.request;
            // The record and the memory of the one pool or large block.
            EXPECT_EQ(TestSystemHeap::liveBlocks, 2);
            heap.Deallocate(p);
            EXPECT_EQ(heap.GetReservedBytes(), 0u);
        }
        EXPECT_EQ(TestSystemHeap::liveBlocks, 0);
    }
}

TEST_F(DynamicHeapAllocatorTest, DestructorReturnsPoolsAndLargeBlocks)
{
    {
        TestHeap heap(64 * 1024, 256, false, "TEST");
        heap.Allocate(10, 16);
        heap.Allocate(1000, 16);
        heap.Allocate(20000, 16);
        heap.Allocate(200 * kKB, 16);
        EXPECT_GT(TestSystemHeap::liveBlocks, 0);
    }
    EXPECT_EQ(TestSystemHeap::liveBlocks, 0);
}

TEST_F(DynamicHeapAllocatorTest, CheckIntegrityReportsAnOverrun)
{
    TestHeap heap(kMB, 0, true, "TEST");
    char* a = static_cast<char*>(heap.Allocate(64, 16));
    heap.Allocate(64, 16);
    EXPECT_TRUE(heap.CheckIntegrity());
    std::memset(a + heap.GetAllocationSize(a), 0x5A, 16);
    EXPECT_FALSE(heap.CheckIntegrity());
    // The corrupt pool is released wholesale by the destructor.
}

namespace
{
// Random allocate / free / reallocate of sizes that hit pools, pool scans and large blocks; each
// block carries a pattern that must survive. Frees everything it allocated.
template <class Heap>
void RunRandomWorkload(Heap& heap, unsigned seed, int steps)
{
    std::mt19937 random(seed);
    struct Live
    {
        void* p;
        size_t size;
        unsigned seed;
    };
    std::vector<Live> live;
    auto randomSize = [&]() -> size_t {
        switch (random() % 8)
        {
        case 0: return 20000 + random() % 20000; // above a quarter of 64 KB pools
        case 1: return random() % 5000;
        default: return 1 + random() % 300;
        }
    };
    for (int step = 0; step < steps; ++step)
    {
        const unsigned op = random() % 10;
        if (op < 5 || live.empty())
        {
            const size_t size = randomSize();
            void* p = heap.Allocate(size, random() % 4 == 0 ? 64 : 16);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(heap.Contains(p));
            ASSERT_GE(heap.GetAllocationSize(p), size);
            FillPattern(p, size, seed + unsigned(step));
            live.push_back({p, size, seed + unsigned(step)});
            continue;
        }
        const size_t index = random() % live.size();
        Live block = live[index];
        ASSERT_TRUE(HasPattern(block.p, block.size, block.seed));
        if (op < 8)
        {
            heap.Deallocate(block.p);
            live[index] = live.back();
            live.pop_back();
        }
        else
        {
            const size_t size = randomSize() + 1;
            void* q = heap.Reallocate(block.p, size, 16);
            ASSERT_NE(q, nullptr);
            ASSERT_TRUE(HasPattern(q, size < block.size ? size : block.size, block.seed));
            FillPattern(q, size, seed + unsigned(step));
            live[index] = {q, size, seed + unsigned(step)};
        }
    }
    for (const Live& block : live)
    {
        ASSERT_TRUE(HasPattern(block.p, block.size, block.seed));
        heap.Deallocate(block.p);
    }
}
}

TEST_F(DynamicHeapAllocatorTest, RandomWorkloadKeepsStatisticsExact)
{
    TestHeap heap(64 * 1024, 0, false, "TEST");
    RunRandomWorkload(heap, 7, 4000);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.GetAllocationCount(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetOverheadBytes(), 0u);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(TestSystemHeap::liveBlocks, 0);
}

TEST(DynamicHeapAllocatorThreads, LockedHeapServesManyThreads)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(64 * 1024, 0, true, "TEST");
    std::atomic<bool> checking{true};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&heap, t] { RunRandomWorkload(heap, 100 + t * 1000, 1000); });
    // Owner lookups and integrity checks run alongside.
    std::thread checker([&] {
        while (checking.load())
        {
            EXPECT_TRUE(heap.CheckIntegrity());
            EXPECT_FALSE(heap.Contains(&checking));
            std::this_thread::yield();
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    checking.store(false);
    checker.join();

    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.GetAllocationCount(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}
