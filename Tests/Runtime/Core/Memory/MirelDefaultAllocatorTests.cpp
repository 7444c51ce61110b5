/*
 * Exercises a heap that keeps a header in front of each block and answers, for a pointer, whether
 * it handed that block out. The tests check the bytes around a block, then the counters, then
 * ownership, and then contents across reallocation. A threaded run lets workers free blocks they
 * did not allocate. The last test swaps the low-level allocator for one that returns pages from
 * far-apart address windows. The tests free their blocks before expecting counts to return to
 * zero, and no heap is shared between tests.
 */
#include "Runtime/Core/Memory/MirelDefaultAllocator.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace
{
using DefaultHeap = MirelDefaultAllocator<LowLevelAllocator>;

// Hides where a foreign block came from, so that the compiler does not warn about header reads on
// paths that the ownership check never lets run.
void* Opaque(void* p)
{
    // The empty asm claims to read and modify p, so the compiler must forget what it knew about
    // the pointer's origin, while the value stays the same at run time.
    asm volatile("" : "+r"(p));
    return p;
}

class MirelDefaultAllocatorTest : public testing::Test
{
protected:
    // The fixture is built anew for each test, so the absolute counts below start from an unused
    // heap.
    DefaultHeap m_Heap{"ALLOC_TEST"};
};
}

TEST_F(MirelDefaultAllocatorTest, WritesPaddingAndHeaderInFrontOfTheBlock)
{
    for (int align : {16, 32, 64, 256, 4096})
    {
        SCOPED_TRACE(align);
        const size_t size = 100;
        auto* user = static_cast<unsigned char*>(m_Heap.Allocate(size, align));
        ASSERT_NE(user, nullptr);
        EXPECT_TRUE(IsAligned(user, size_t(align)));

        const uint64_t word = DefaultHeap::ReadHeaderWord(user);
        // Bit 0 flags padding and the remaining bits hold the size: 100 bytes with padding gives
        // 100 * 2 + 1 = 201.
        EXPECT_EQ(word >> 1, size);
        const size_t padding = DefaultHeap::PaddingOf(user, word);
        if (align == 16)
        {
            // The system heap's blocks are 16-aligned: 8 bytes of padding, the last 4 holding 8.
            EXPECT_EQ(word & 1, 1u);
            EXPECT_EQ(padding, 8u);
        }
        EXPECT_LE(padding, size_t(align) - 1);
        if (padding != 0)
        {
            // The memory runs padding, 8-byte header, user bytes. With 8 bytes of padding the
            // block starts 16 bytes before the user pointer, which is how the original start can
            // be found again.
            const unsigned char* block = user - 8 - padding;
            // The fill stops 4 bytes short because the padding's length is stored there. For a
            // padding of 8, bytes 0 to 3 are 0xAA and bytes 4 to 7 hold the number 8.
            for (size_t i = 0; i + 4 < padding; ++i)
                ASSERT_EQ(block[i], 0xAA) << i;
            uint32_t length;
            // The length ends where the 8-byte header begins, hence 12 bytes back from the user
            // pointer.
            std::memcpy(&length, user - 12, sizeof(length));
            EXPECT_EQ(length, padding);
        }
        EXPECT_EQ(m_Heap.GetAllocationSize(user), size);
        // Writing the full requested size must leave the header intact, since the free on the next
        // line still depends on it.
        std::memset(user, 0x11, size);
        m_Heap.Deallocate(user);
    }
}

TEST_F(MirelDefaultAllocatorTest, StatisticsAndTableOverheadReturnToTheirStart)
{
    // Overhead is compared with this starting value, not with zero, so bookkeeping that exists
    // before the first block does not matter.
    const uint64_t startOverhead = m_Heap.GetOverheadBytes();
    std::vector<void*> blocks;
    uint64_t requested = 0;
    // Spread over many table leaves: sizes up to 64 KB.
    for (size_t i = 0; i < 400; ++i)
    {
        // The leading 1 rules out empty requests, and the modulo wraps the sizes: i = 67 gives
        // 65460 and i = 68 gives 901.
        const size_t size = 1 + (i * 977) % 65536;
        blocks.push_back(m_Heap.Allocate(size, 16));
        ASSERT_NE(blocks.back(), nullptr);
        requested += size;
    }
    EXPECT_EQ(m_Heap.GetAllocationCount(), 400u);
    EXPECT_EQ(m_Heap.GetUsedBytes(), requested);
    // All blocks use alignment 16, so a fixed cost per block is enough to predict the reserved
    // total exactly.
    EXPECT_EQ(m_Heap.GetReservedBytes(), requested + 400 * DefaultHeap::kBlockOverhead);
    EXPECT_GT(m_Heap.GetOverheadBytes(), startOverhead + 400 * DefaultHeap::kBlockOverhead)
        << "table nodes are bookkeeping too";
    EXPECT_EQ(m_Heap.GetPeakUsedBytes(), requested);

    for (void* p : blocks)
    {
        EXPECT_TRUE(m_Heap.Contains(p));
        m_Heap.Deallocate(p);
        EXPECT_FALSE(m_Heap.Contains(p));
    }
    EXPECT_EQ(m_Heap.GetAllocationCount(), 0u);
    EXPECT_EQ(m_Heap.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
    // Equality here requires the table nodes counted above to be released along with the blocks,
    // not kept for later use.
    EXPECT_EQ(m_Heap.GetOverheadBytes(), startOverhead);
    // The peak is a high-water mark and must survive the frees.
    EXPECT_EQ(m_Heap.GetPeakUsedBytes(), requested);
}

TEST_F(MirelDefaultAllocatorTest, KnowsExactlyWhichPointersAreItsOwn)
{
    auto* mine = static_cast<char*>(m_Heap.Allocate(64, 16));
    void* foreignHeap = Opaque(std::malloc(64));
    int onStack = 0;
    DefaultHeap other("ALLOC_OTHER");
    void* others = other.Allocate(64, 16);

    EXPECT_TRUE(m_Heap.Contains(mine));
    // Ownership means the exact user pointer: 16 bytes into the block, or 16 bytes before it, does
    // not count. A block of another instance of the same heap type is foreign too.
    const void* notMine[] = {mine + 16, mine - 16, foreignHeap, &onStack, others};
    for (const void* p : notMine)
    {
        EXPECT_FALSE(m_Heap.Contains(p)) << p;
    }
    // A foreign pointer is refused, not freed.
    EXPECT_FALSE(m_Heap.TryDeallocate(foreignHeap));
    EXPECT_FALSE(m_Heap.TryDeallocate(others));
    EXPECT_TRUE(other.Contains(others));

    EXPECT_TRUE(m_Heap.TryDeallocate(mine));
    EXPECT_FALSE(m_Heap.TryDeallocate(mine)) << "a second free is refused";
    std::free(foreignHeap);
    other.Deallocate(others);
}

TEST_F(MirelDefaultAllocatorTest, ReallocateKeepsContentsWhenPaddingOrAlignmentChanges)
{
    struct Step
    {
        size_t size;
        int align;
    };
    // Growing, shrinking, and alignments that change the padding both ways (a large old padding
    // followed by a smaller block and alignment is the case the system's realloc cannot keep).
    const Step steps[] = {{40, 16},   {3000, 64},  {10, 4096}, {5000, 16}, {70000, 256},
                          {100, 4096}, {90, 16},   {200000, 32}, {24, 2048}, {8, 16}};
    // A fixed seed makes the byte pattern the same on each run.
    std::mt19937 random(7);
    auto* p = static_cast<unsigned char*>(m_Heap.Allocate(16, 16));
    ASSERT_NE(p, nullptr);
    size_t size = 16;
    std::vector<unsigned char> expected(size);
    for (unsigned char& byte : expected)
        byte = static_cast<unsigned char>(random());
    std::memcpy(p, expected.data(), size);

    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.size << " at " << step.align);
        p = static_cast<unsigned char*>(m_Heap.Reallocate(p, step.size, step.align));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, size_t(step.align)));
        EXPECT_TRUE(m_Heap.Contains(p));
        EXPECT_EQ(m_Heap.GetAllocationSize(p), step.size);
        // Only the common prefix is promised: going from 3000 to 10 bytes keeps 10, going from 16
        // to 40 keeps 16.
        const size_t kept = std::min(size, step.size);
        ASSERT_EQ(std::memcmp(p, expected.data(), kept), 0);

        expected.resize(step.size);
        for (size_t i = kept; i < step.size; ++i)
            expected[i] = static_cast<unsigned char>(random());
        // Bytes gained by growing have no defined content, so they are filled from the mirror for
        // the next step to compare. After a shrink, kept equals the new size and nothing is
        // copied.
        std::memcpy(p + kept, expected.data() + kept, step.size - kept);
        size = step.size;
        // A count of one shows that a move also released the old block.
        EXPECT_EQ(m_Heap.GetAllocationCount(), 1u);
        EXPECT_EQ(m_Heap.GetUsedBytes(), step.size);
    }
    m_Heap.Deallocate(p);
    EXPECT_EQ(m_Heap.GetAllocationCount(), 0u);
}

TEST_F(MirelDefaultAllocatorTest, ServesManyThreadsThatFreeEachOthersBlocks)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 3000;
    // Slot t is the inbox of thread t. Each transfer uses exchange, so a block pointer leaves the
    // slot with exactly one thread, which then has to free it.
    std::atomic<void*> handOff[kThreads] = {};
    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            std::vector<void*> mine;
            for (int round = 0; round < kRounds; ++round)
            {
                void* p = m_Heap.Allocate(16 + random() % 500, random() % 4 == 0 ? 64 : 16);
                if (!m_Heap.Contains(p))
                    wrongAnswers.fetch_add(1);
                // Every few rounds a block goes to the next thread, which frees it.
                if (void* passed = handOff[t].exchange(nullptr))
                    m_Heap.Deallocate(passed);
                if (round % 7 == 0)
                {
                    // The neighbour may not have emptied its inbox yet. The displaced block then
                    // belongs to this thread again and would leak if it were not freed here.
                    if (void* previous = handOff[(t + 1) % kThreads].exchange(p))
                        m_Heap.Deallocate(previous);
                }
                else
                {
                    mine.push_back(p);
                }
                // At most one block is added per round, so dropping the oldest one keeps the list
                // at 50 or fewer.
                if (mine.size() > 50)
                {
                    m_Heap.Deallocate(mine.front());
                    mine.erase(mine.begin());
                }
                // A stack address must be rejected even while other threads are changing the
                // ownership table.
                int local = 0;
                if (m_Heap.Contains(&local))
                    wrongAnswers.fetch_add(1);
            }
            for (void* p : mine)
                m_Heap.Deallocate(p);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // A thread can finish before its neighbour's last hand-off, so blocks may remain in the slots.
    // After the joins nobody else touches them.
    for (std::atomic<void*>& slot : handOff)
    {
        if (void* p = slot.load())
            m_Heap.Deallocate(p);
    }
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_EQ(m_Heap.GetAllocationCount(), 0u);
    EXPECT_EQ(m_Heap.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
}

namespace
{
// Hands out blocks from pages mapped in six different 4 GB windows, one window per call, so that
// the table sees more high address words than it has direct regions.
struct SpreadLowLevelAllocator
{
    static constexpr int kWindows = 6;
    static inline std::byte* s_Windows[kWindows] = {};
    static inline int s_Next = 0;

    static bool MapWindows()
    {
        // These are alternative starting points. From the first one, the windows have the upper
        // address words 0x2000 to 0x2005.
        const uintptr_t bases[] = {0x200000000000ull, 0x00e000000000ull, 0x7e9000000000ull};
        for (uintptr_t base : bases)
        {
            int mapped = 0;
            for (; mapped < kWindows; ++mapped)
            {
                void* wanted = reinterpret_cast<void*>(base + uintptr_t(mapped) * 0x100000000ull);
                void* p = mmap(wanted, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                               -1, 0);
                // Kernels that do not know MAP_FIXED_NOREPLACE treat the address as a hint and may
                // map elsewhere. Such a page has to be returned before giving up on this base.
                if (p != wanted)
                {
                    if (p != MAP_FAILED)
                        munmap(p, 4096);
                    break;
                }
                s_Windows[mapped] = static_cast<std::byte*>(p);
            }
            if (mapped == kWindows)
                return true;
            // The break leaves mapped as the number of successes, so exactly those pages are
            // released before the next base is tried.
            for (int i = 0; i < mapped; ++i)
                munmap(s_Windows[i], 4096);
        }
        return false;
    }
    static void UnmapWindows()
    {
        for (std::byte*& window : s_Windows)
            munmap(window, 4096);
    }

    // Every small request receives a whole page, in rotation. A seventh call would return the
    // first page again, so no more than six blocks may be live at once.
    static void* Malloc(size_t size) { return size <= 2048 ? s_Windows[s_Next++ % kWindows] : nullptr; }
    static void* Realloc(void*, size_t) { return nullptr; }
    static void Free(void*) {}
};
}

TEST(MirelDefaultAllocatorRegions, BlocksInManyFourGigabyteWindowsAreAllOwned)
{
    if (!SpreadLowLevelAllocator::MapWindows())
        GTEST_SKIP() << "no room for the test's address windows";
    {
        // The inner scope destroys the heap before UnmapWindows removes the pages its blocks lived
        // in.
        MirelDefaultAllocator<SpreadLowLevelAllocator> heap("ALLOC_SPREAD");
        LogCapture capture;
        void* blocks[SpreadLowLevelAllocator::kWindows];
        for (void*& block : blocks)
        {
            block = heap.Allocate(32, 16);
            ASSERT_NE(block, nullptr);
        }
        for (void* block : blocks)
            EXPECT_TRUE(heap.Contains(block));
        EXPECT_EQ(heap.GetAllocationCount(), uint32_t(SpreadLowLevelAllocator::kWindows));
        for (void* block : blocks)
            EXPECT_TRUE(heap.TryDeallocate(block));
        EXPECT_EQ(heap.GetAllocationCount(), 0u);
        // Running past the direct regions must work silently, without any log output.
        EXPECT_EQ(capture.Text(), "");
    }
    SpreadLowLevelAllocator::UnmapWindows();
}
