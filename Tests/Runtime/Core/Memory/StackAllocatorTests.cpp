/*
 * Checks a stack allocator that serves temporaries from one block and sends what does not fit to a
 * second allocator chosen by label, and the thread-local wrapper that gives each thread its own
 * stack. The first tests cover reclaiming, alignment, the block's edge and reallocation. The
 * growth tests follow an overflow from allocation to the frame end, where an empty stack enlarges
 * its block. The last tests cover routing through the memory manager and the wrapper's attach and
 * detach. A thread must attach a stack before it allocates, and frees its blocks before detaching.
 */
#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <thread>
#include <vector>

namespace stack_allocator_tests
{
namespace
{
constexpr size_t kKB = 1024;
constexpr size_t kMB = 1024 * 1024;

class StackAllocatorTest : public testing::Test
{
protected:
    // Each test gets its own 64 KB stack, so addresses and counters do not carry over.
    StackAllocator m_Stack{64 * kKB, kMemTempOverflow, "ALLOC_TEMP_THREAD"};
};
}

TEST_F(StackAllocatorTest, FreedBlocksAreReclaimedOnlyFromTheTop)
{
    char* first = static_cast<char*>(m_Stack.Allocate(100, 16));
    char* second = static_cast<char*>(m_Stack.Allocate(200, 16));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first block ends at offset 100, rounding up to 112 takes 12 bytes, and the 16-byte
    // header brings the next user pointer to 128.
    EXPECT_EQ(second, first + 100 + 12 + 16) << "second block follows the first, 16-aligned, after its header";

    // Freed out of order: the first block's space stays taken while the second lives.
    m_Stack.Deallocate(first);
    EXPECT_FALSE(m_Stack.IsEmpty());
    // The counters drop as soon as a block is freed, although its space cannot be reused yet.
    EXPECT_EQ(m_Stack.GetUsedBytes(), 200u);
    EXPECT_EQ(m_Stack.GetAllocationCount(), 1u);
    // The new block has to go above the second one, because the hole left by the first is not
    // searched.
    char* third = static_cast<char*>(m_Stack.Allocate(10, 16));
    EXPECT_GT(third, second);
    m_Stack.Deallocate(third);

    // Freeing the top pops it and every freed block below it.
    m_Stack.Deallocate(second);
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(m_Stack.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Stack.GetOverheadBytes(), 0u);
    EXPECT_EQ(m_Stack.GetAllocationCount(), 0u);
    // The peak is 100 + 200. The third block came when only 200 bytes were counted, so it reached
    // just 210.
    EXPECT_EQ(m_Stack.GetPeakUsedBytes(), 300u);
    // Getting the first address again proves that the stack was rewound completely.
    EXPECT_EQ(m_Stack.Allocate(100, 16), first);
}

TEST_F(StackAllocatorTest, KeepsAlignmentAndStatistics)
{
    std::vector<void*> blocks;
    for (int align : {16, 32, 64, 256, 8, 4096})
    {
        void* p = m_Stack.Allocate(33, align);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, size_t(align))) << align;
        EXPECT_TRUE(m_Stack.Contains(p));
        EXPECT_EQ(m_Stack.GetAllocationSize(p), 33u);
        EXPECT_EQ(StackAllocator::ReadHeaderSize(p), 33u);
        blocks.push_back(p);
    }
    EXPECT_EQ(m_Stack.GetUsedBytes(), 6 * 33u);
    // Overhead counts one 16-byte header per block. The gaps made by larger alignments are not
    // part of it.
    EXPECT_EQ(m_Stack.GetOverheadBytes(), 6 * 16u);
    EXPECT_EQ(m_Stack.GetAllocationCount(), 6u);
    EXPECT_EQ(m_Stack.GetReservedBytes(), 64 * kKB);

    // Reverse order means each free takes the top block, so nothing has to wait for a later pop.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        EXPECT_TRUE(m_Stack.TryDeallocate(*it));
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_TRUE(m_Stack.TryDeallocate(nullptr));
}

// A pointer on the block end would be taken for an overflow block when freed.
TEST(StackAllocatorEdges, AnEmptyRequestNeverLandsOnTheBlockEnd)
{
    StackAllocator stack(4096, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    // Header and filler take 16 + 4064 = 4080 bytes. The remaining 16 would just hold another
    // header, putting an empty block's pointer at 4096, the block's end.
    void* filler = stack.Allocate(4096 - 32, 16);
    void* empty = stack.Allocate(0, 16);
    ASSERT_NE(empty, nullptr);
    stack.Deallocate(empty);
    stack.Deallocate(filler);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocationCount(), 0u);
    EXPECT_EQ(stack.GetOverflowBytes(), 0u);
}

TEST_F(StackAllocatorTest, ContainsBlockPointersOnlyWhileTheStackHoldsSomething)
{
    char* p = static_cast<char*>(m_Stack.Allocate(64, 16));
    EXPECT_TRUE(m_Stack.Contains(p));
    // The check is a range test over the stack's block, not a lookup of handed-out pointers, so an
    // address far past the 64 requested bytes still counts.
    EXPECT_TRUE(m_Stack.Contains(p + 1000));
    m_Stack.Deallocate(p);
    EXPECT_FALSE(m_Stack.Contains(p));
    int outside = 0;
    EXPECT_FALSE(m_Stack.Contains(&outside));
}

TEST_F(StackAllocatorTest, ReallocateStaysInPlaceOnlyWhenItSafelyCan)
{
    // onTop decides whether another block is placed above the tested one; inPlace and overflows
    // give the expected outcome.
    struct Case
    {
        const char* what;
        bool onTop;
        size_t newSize;
        int align;
        bool inPlace;
        bool overflows;
    };
    // Only the top block can grow in place, while shrinking works anywhere. The last case asks for
    // the full 64 KB, which leaves no room for a header and therefore has to overflow.
    const Case cases[] = {
        {"top block grows", true, 4000, 16, true, false},
        {"top block shrinks", true, 10, 16, true, false},
        {"inner block shrinks", false, 50, 16, true, false},
        {"inner block grows", false, 200, 16, false, false},
        {"inner block needs more alignment", false, 50, 4096, false, false},
        {"top block would reach the block end", true, 64 * kKB, 16, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        char* block = static_cast<char*>(m_Stack.Allocate(100, 16));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, 100);
        // With a block above it, the tested block can no longer extend upwards.
        char* above = c.onTop ? nullptr : static_cast<char*>(m_Stack.Allocate(8, 16));

        char* result = static_cast<char*>(m_Stack.Reallocate(block, c.newSize, c.align));
        ASSERT_NE(result, nullptr);
        // A block that happens to sit on the larger alignment already may stay.
        if (!IsAligned(block, size_t(c.align)) || c.align == 16)
        {
            // The 4096 case is checked only when the old address is misaligned for it, since the
            // block's position depends on where the stack's memory lies.
            EXPECT_EQ(result == block, c.inPlace);
        }
        EXPECT_EQ(m_Stack.GetAllocationSize(result), c.newSize);
        const size_t kept = c.newSize < 100 ? c.newSize : 100;
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(result[i], 0x5A) << i;
        EXPECT_EQ(m_Stack.GetOverflowBytes() != 0, c.overflows);
        // An overflowed block adds nothing to the stack's own use. The inner block that grows to
        // 200 gives 200 + 8 = 208.
        EXPECT_EQ(m_Stack.GetUsedBytes(), (c.overflows ? 0 : c.newSize) + (above ? 8 : 0));

        m_Stack.Deallocate(result);
        // For top blocks this passes null, which must be accepted. For inner blocks it pops the
        // last live block and with it the freed ones below, leaving an empty stack for the next
        // case.
        m_Stack.Deallocate(above);
        EXPECT_TRUE(m_Stack.IsEmpty());
        EXPECT_EQ(m_Stack.GetUsedBytes(), 0u);
        EXPECT_EQ(m_Stack.GetOverflowBytes(), 0u);
    }

    void* fresh = m_Stack.Reallocate(nullptr, 24, 16);
    EXPECT_TRUE(m_Stack.Contains(fresh)) << "null reallocates as a fresh block";
    EXPECT_EQ(m_Stack.GetAllocationSize(fresh), 24u);
    m_Stack.Deallocate(fresh);
}

TEST(StackAllocatorGrowth, GrowsToTheSizeThatHoldsTheLastFramesOverflow)
{
    struct Case
    {
        size_t blockSize;
        size_t peakOverflow;
        size_t grown;
    };
    // The expected sizes are block plus peak, rounded up. Small blocks go to a power of two: 64 +
    // 100 = 164 KB becomes 256 KB. From 1 MB on, whole megabytes are used: 1 + 1.5 = 2.5 MB
    // becomes 3 MB. A sum that is already round stays as it is.
    const Case cases[] = {
        {64 * kKB, 100 * kKB, 256 * kKB},
        {kMB, 3 * kMB / 2, 3 * kMB},
        {kMB, kMB, 2 * kMB},
        {kMB, kMB + 1, 3 * kMB},
        {64 * kKB, 1, 128 * kKB},
        {64 * kKB, 64 * kKB, 128 * kKB},
        {4 * kMB, 10, 5 * kMB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StackAllocator::GetGrownBlockSize(c.blockSize, c.peakOverflow), c.grown)
            << c.blockSize << " + " << c.peakOverflow;
}

TEST(StackAllocatorGrowth, OverflowGoesToItsLabelAndGrowsTheBlockAtFrameEnd)
{
    struct Case
    {
        size_t blockSize;
        size_t overflow;
        size_t grown;
    };
    const Case cases[] = {{64 * kKB, 100 * kKB, 256 * kKB}, {kMB, 3 * kMB / 2, 3 * kMB}};
    for (const Case& c : cases)
    {
        StackAllocator stack(c.blockSize, kMemTempOverflow, "ALLOC_TEMP_THREAD");
        BaseAllocator* overflowAllocator = GetMemoryManager().GetAllocator(kMemTempOverflow);
        ASSERT_NE(overflowAllocator, nullptr);

        void* small = stack.Allocate(64, 16);
        char* big = static_cast<char*>(stack.Allocate(c.overflow, 32));
        ASSERT_NE(big, nullptr);
        EXPECT_TRUE(IsAligned(big, 32));
        EXPECT_TRUE(overflowAllocator->Contains(big));
        EXPECT_TRUE(stack.Contains(big));
        // The overflow allocator may count more than was requested, so only a lower bound is
        // checked.
        EXPECT_GE(stack.GetOverflowBytes(), c.overflow);
        EXPECT_EQ(stack.GetAllocationSize(big), overflowAllocator->GetAllocationSize(big));
        EXPECT_EQ(stack.GetUsedBytes(), 64u) << "overflow is not counted as stack use";
        // Touching the last byte shows that the whole requested range is writable.
        big[c.overflow - 1] = 1;

        // Not while something is live, on the stack or in the overflow.
        stack.OnFrameEnd(false);
        EXPECT_EQ(stack.GetBlockSize(), c.blockSize);
        stack.Deallocate(big);
        EXPECT_EQ(stack.GetOverflowBytes(), 0u);
        // The overflow is gone, but the small block still lives in the stack's memory, so that
        // memory must not be replaced.
        stack.OnFrameEnd(false);
        EXPECT_EQ(stack.GetBlockSize(), c.blockSize);

        stack.Deallocate(small);
        stack.OnFrameEnd(false);
        // The two frame ends that changed nothing must have kept the recorded peak, or the block
        // would not reach this size now.
        EXPECT_EQ(stack.GetBlockSize(), c.grown);
        EXPECT_EQ(stack.GetReservedBytes(), c.grown);
        // Growing clears the peak. Otherwise the next frame end would enlarge the block once more
        // for the same overflow.
        EXPECT_EQ(stack.GetPeakOverflowBytes(), 0u);

        void* fits = stack.Allocate(c.overflow, 16);
        EXPECT_FALSE(overflowAllocator->Contains(fits)) << "the same request fits the grown block";
        EXPECT_EQ(stack.GetOverflowBytes(), 0u);
        stack.Deallocate(fits);
        stack.OnFrameEnd(false);
        EXPECT_EQ(stack.GetBlockSize(), c.grown) << "no overflow, no change";
    }
}

TEST(StackAllocatorGrowth, ReallocateMovesBetweenTheBlockAndTheOverflow)
{
    StackAllocator stack(4 * kKB, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    char* p = static_cast<char*>(stack.Allocate(100, 16));
    std::memset(p, 7, 100);

    // 8 KB cannot fit a 4 KB block, so the contents have to be copied out and the old space
    // released.
    char* grown = static_cast<char*>(stack.Reallocate(p, 8 * kKB, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(stack.IsEmpty()) << "the block moved out to the overflow allocator";
    EXPECT_GE(stack.GetOverflowBytes(), 8 * kKB);
    EXPECT_EQ(grown[99], 7);

    // This time the block is already in the overflow, so the stack has to recognise a pointer
    // outside its own memory and keep its overflow total in step.
    char* regrown = static_cast<char*>(stack.Reallocate(grown, 16 * kKB, 16));
    ASSERT_NE(regrown, nullptr);
    EXPECT_GE(stack.GetOverflowBytes(), 16 * kKB);
    EXPECT_LT(stack.GetOverflowBytes(), 32 * kKB);
    EXPECT_EQ(regrown[99], 7);
    stack.Deallocate(regrown);
    // Zero after a single free shows that the earlier 8 KB were taken off the total when the block
    // was resized.
    EXPECT_EQ(stack.GetOverflowBytes(), 0u);
}

TEST(StackAllocatorResize, SetBlockSizeReplacesTheEmptyBlock)
{
    StackAllocator stack(64 * kKB, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    stack.SetBlockSize(256 * kKB);
    EXPECT_EQ(stack.GetBlockSize(), 256 * kKB);
    EXPECT_EQ(stack.GetReservedBytes(), 256 * kKB);
    // 200 KB would have overflowed the old 64 KB block, so staying inside shows that the new
    // memory is really in use.
    void* p = stack.Allocate(200 * kKB, 16);
    EXPECT_TRUE(stack.Contains(p));
    EXPECT_EQ(stack.GetOverflowBytes(), 0u);
    stack.Deallocate(p);
}

// Temporaries through the manager: the stack overflows into the job allocator on the main thread
// and into the overflow label elsewhere.
TEST(TempAllocRouting, StackOverflowLabelDependsOnTheThread)
{
    MemoryManager& manager = GetMemoryManager();
    // The cast is unchecked and relies on the manager registering this very type under the label.
    auto* tls = static_cast<TLSAllocator<StackAllocator>*>(manager.GetAllocator(kMemTempAlloc));
    BaseAllocator* jobAllocator = manager.GetAllocator(kMemTempJobAlloc);
    BaseAllocator* overflowAllocator = manager.GetAllocator(kMemTempOverflow);
    ASSERT_NE(tls, nullptr);
    ASSERT_NE(jobAllocator, nullptr);
    ASSERT_NE(overflowAllocator, nullptr);

    // The main thread's own stack is left alone (its overflow peak would grow it at the next frame
    // end); a stack with the same overflow label shows where its spills land.
    StackAllocator* mainStack = tls->GetThreadAllocator();
    ASSERT_NE(mainStack, nullptr);
    EXPECT_EQ(mainStack->GetOverflowLabel(), kMemTempJobAlloc);
    StackAllocator likeMain(64 * kKB, mainStack->GetOverflowLabel(), "ALLOC_TEMP_THREAD");
    // 100 KB exceeds the 64 KB block and is sent to the allocator behind the borrowed label.
    void* onMain = likeMain.Allocate(100 * kKB, 16);
    EXPECT_TRUE(jobAllocator->Contains(onMain)) << "fits a job block";
    EXPECT_EQ(likeMain.GetOverflowBytes(), 100 * kKB);
    likeMain.Deallocate(onMain);
    EXPECT_EQ(likeMain.GetOverflowBytes(), 0u);

    std::thread worker([&] {
        manager.InitializeThread(0);
        // The lookup must happen inside the worker, because the result depends on the calling
        // thread.
        StackAllocator* stack = tls->GetThreadAllocator();
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->GetOverflowLabel(), kMemTempOverflow);
        void* onWorker = MallocWithLabel(100 * kKB, kMemTempAlloc, 16, __FILE__, __LINE__);
        EXPECT_FALSE(jobAllocator->Contains(onWorker));
        EXPECT_TRUE(overflowAllocator->Contains(onWorker));
        EXPECT_EQ(stack->GetOverflowBytes(), 100 * kKB);
        // The free uses the same label and comes before the cleanup, since this thread's stack is
        // what accounts for the overflow block.
        FreeWithLabel(onWorker, kMemTempAlloc);
        manager.CleanupThread();
        EXPECT_FALSE(tls->IsActiveForThread());
    });
    worker.join();
}

// The cases run on threads of their own: the thread-local slot is shared by every instance, and
// the test main's thread already has the manager's stack in it.
TEST(TLSAllocator, ASecondInstanceReportsButStillWorks)
{
    LogCapture quiet; // The manager's own instance may exist.
    TLSAllocator<StackAllocator> first("ALLOC_TEMP_THREAD");
    // Whatever the first instance logged is dropped, so the single message expected below must
    // come from the second.
    quiet.Clear();
    TLSAllocator<StackAllocator> second("ALLOC_TEMP_THREAD");
    const LogCapture& capture = quiet;
    EXPECT_NE(capture.Text().find("Only one instance of the TLS allocator is allowed because of TLS implementation"),
              std::string::npos);
    ASSERT_EQ(capture.Prints().size(), 1u);
    EXPECT_EQ(capture.Prints()[0].level, 0) << "logged as an error";

    std::thread thread([&] {
        // The new stack is handed over on attach; the test keeps no pointer to it.
        second.AttachThread(MIREL_NEW(StackAllocator, kMemManager, 4 * kKB, kMemTempOverflow, "ALLOC_TEMP_THREAD"));
        EXPECT_TRUE(first.IsActiveForThread()) << "both instances share the thread's slot";
        // Allocated through one instance and found through the other, because both reach the same
        // stack.
        void* p = second.Allocate(32, 16);
        EXPECT_TRUE(first.Contains(p));
        EXPECT_TRUE(second.TryDeallocate(p));
        second.DetachThread();
        EXPECT_FALSE(first.IsActiveForThread());
    });
    thread.join();
}

TEST(TLSAllocator, ServesOnlyThreadsThatAttachedAndSumsOverThem)
{
    TLSAllocator<StackAllocator>* tls = nullptr;
    {
        LogCapture quiet; // The manager's own instance may exist.
        tls = new TLSAllocator<StackAllocator>("ALLOC_TEMP_THREAD");
    }
    constexpr int kThreads = 3;
    // The extra count is for the main thread, so nobody passes until all three workers have
    // allocated and the main thread has arrived.
    std::latch allocated(kThreads + 1);
    // Holds the workers back until the main thread has read the sums, keeping their blocks live
    // and their stacks attached meanwhile.
    std::latch counted(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back([&, i] {
            EXPECT_FALSE(tls->IsActiveForThread());
            // Without an attached stack, requests return null instead of falling back to another
            // allocator.
            EXPECT_EQ(tls->Allocate(16, 16), nullptr);
            EXPECT_EQ(tls->Reallocate(nullptr, 16, 16), nullptr);
            int local = 0;
            EXPECT_FALSE(tls->TryDeallocate(&local));
            EXPECT_FALSE(tls->Contains(&local));

            tls->AttachThread(MIREL_NEW(StackAllocator, kMemManager, 8 * kKB, kMemTempOverflow, "ALLOC_TEMP_THREAD"));
            ASSERT_TRUE(tls->IsActiveForThread());
            void* p = tls->Allocate(size_t(100 * (i + 1)), 16);
            EXPECT_TRUE(tls->Contains(p));
            EXPECT_EQ(tls->GetAllocationSize(p), size_t(100 * (i + 1)));
            p = tls->Reallocate(p, size_t(100 * (i + 1) + 1), 16);
            EXPECT_EQ(tls->GetAllocationSize(p), size_t(100 * (i + 1) + 1));
            allocated.count_down();
            counted.wait();

            // The block p is still live here, so the frame end must leave this thread's stack
            // memory in place.
            tls->OnFrameEnd(false);
            tls->Deallocate(p);
            tls->DetachThread();
            EXPECT_FALSE(tls->IsActiveForThread());
        });
    }
    allocated.arrive_and_wait();
    // Each worker grew its block by one byte, so the sizes are 101, 201 and 301, together 603.
    EXPECT_EQ(tls->GetUsedBytes(), 100u + 200u + 300u + 3u);
    EXPECT_EQ(tls->GetReservedBytes(), 3 * 8 * kKB);
    // One header per thread: the reallocation must not leave a second one counted.
    EXPECT_EQ(tls->GetOverheadBytes(), 3 * 16u);
    counted.count_down();
    for (std::thread& thread : threads)
        thread.join();

    // Detached stacks no longer contribute, so the reserved bytes vanish along with the used ones.
    EXPECT_EQ(tls->GetUsedBytes(), 0u);
    EXPECT_EQ(tls->GetReservedBytes(), 0u);
    // Deleted only after the joins, because the workers use the wrapper up to their last line.
    delete tls;
}
} // namespace stack_allocator_tests
