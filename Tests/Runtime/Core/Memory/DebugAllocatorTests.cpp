/*
 * Checks an allocator that gives each block its own page mapping with a guard page behind it, by
 * looking at faults, addresses and statistics. Accesses that may fault run in a child process as
 * death tests, so a crash is a result and not the end of the run. The other tests inspect blocks
 * in the test process itself. Each test builds its own allocator, so its counts start at zero, and
 * placement and mapping sizes are worked out from GetPageSize instead of assuming 4 KB.
 */
#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Touches the byte just past a 64-byte block of a fresh allocator with the given guard mode.
void TouchPastTheEnd(DebugAllocator::GuardMode mode, bool write)
{
    // The mode is set before the allocation so that the block is created under it. Since 64 is a
    // multiple of the alignment, the block ends exactly at the guard page and p[64] is that page's
    // first byte. The volatile pointer keeps the compiler from dropping the read, whose result is
    // unused.
    DebugAllocator allocator("ALLOC_DEBUG");
    allocator.SetGuardMode(mode);
    auto* p = static_cast<volatile unsigned char*>(allocator.Allocate(64, 16));
    if (write)
        p[64] = 1;
    else
        (void)p[64];
}
}

TEST(DebugAllocatorDeathTest, GuardPageCatchesOverrunsByMode)
{
    // In this style the child runs the test binary afresh instead of continuing from a bare fork,
    // which matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        DebugAllocator::GuardMode mode;
        bool write;
        bool faults;
    };
    const Case cases[] = {
        {DebugAllocator::kGuardNone, true, false},          {DebugAllocator::kGuardNone, false, false},
        {DebugAllocator::kGuardReadOnly, true, true},       {DebugAllocator::kGuardReadOnly, false, false},
        {DebugAllocator::kGuardInaccessible, true, true},   {DebugAllocator::kGuardInaccessible, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << (c.write ? " write" : " read"));
        // The empty pattern accepts any output, so only the death itself is checked. Where no
        // fault is expected, _exit(0) ends the child after the touch, and exit code 0 proves that
        // it got that far. The extra parentheses keep the comma expression together as one macro
        // argument.
        if (c.faults)
            EXPECT_DEATH(TouchPastTheEnd(c.mode, c.write), "");
        else
            EXPECT_EXIT((TouchPastTheEnd(c.mode, c.write), _exit(0)), testing::ExitedWithCode(0), "");
    }
}

TEST(DebugAllocatorDeathTest, UseAfterFreeFaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole life of the block is inside the statement, so it is allocated, freed and touched
    // in the child only.
    EXPECT_DEATH(
        {
            DebugAllocator allocator("ALLOC_DEBUG");
            auto* p = static_cast<volatile char*>(allocator.Allocate(32, 16));
            allocator.Deallocate(const_cast<char*>(p));
            p[0] = 1;
        },
        "");
}

TEST(DebugAllocator, PlacesEveryBlockAboveTheLastAgainstItsGuardPage)
{
    DebugAllocator allocator("ALLOC_DEBUG");
    const size_t page = allocator.GetPageSize();
    uintptr_t previousEnd = 0;
    for (int align : {16, 32, 64, 256, 4096})
    {
        for (size_t size : {size_t(1), size_t(16), size_t(100), page, 3 * page + 5})
        {
            SCOPED_TRACE(testing::Message() << size << " at " << align);
            auto* p = static_cast<unsigned char*>(allocator.Allocate(size, align));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(IsAligned(p, size_t(align)));
            // The block ends less than one alignment before a page boundary (the guard page).
            const uintptr_t end = reinterpret_cast<uintptr_t>(p) + size;
            // Rounds the end up to a page boundary. For 100 bytes aligned to 16 the block starts
            // 112 bytes before the guard and ends 12 before it; with alignment 4096, one byte
            // leaves a gap of 4095.
            const uintptr_t guard = (end + page - 1) & ~(page - 1);
            EXPECT_LT(guard - end, size_t(align));
            EXPECT_GT(reinterpret_cast<uintptr_t>(p), previousEnd) << "freed ranges are never handed out again";
            // The next block must lie beyond this guard page too, even though this one is freed
            // first.
            previousEnd = guard + page;
            uint32_t tag;
            std::memcpy(&tag, p - 4, sizeof(tag));
            EXPECT_EQ(tag, DebugAllocator::kBlockTag);
            EXPECT_EQ(allocator.GetAllocationSize(p), size);
            // Filling the full size shows that the last byte is still writable and the guard
            // starts behind it.
            std::memset(p, 0x5A, size);
            allocator.Deallocate(p);
        }
    }
}

TEST(DebugAllocator, StatisticsCountWholeMappings)
{
    DebugAllocator allocator("ALLOC_DEBUG");
    const size_t page = allocator.GetPageSize();
    struct Block
    {
        void* p;
        size_t size;
        size_t mapping;
    };
    std::vector<Block> blocks;
    for (size_t size : {size_t(10), size_t(4000), size_t(5000), size_t(70000)})
    {
        // Adds 31 bytes to the size, rounds down to whole pages and adds two more pages. With 4 KB
        // pages, sizes up to 4064 take two pages: 10 and 4000 map 8192 bytes, 5000 maps 12288 and
        // 70000 maps 77824.
        const size_t mapping = (size + 16 + 2 * page + 15) & ~(page - 1);
        blocks.push_back({allocator.Allocate(size, 16), size, mapping});
        ASSERT_NE(blocks.back().p, nullptr);
    }
    uint64_t used = 0;
    uint64_t reserved = 0;
    for (const Block& block : blocks)
    {
        used += block.size;
        reserved += block.mapping;
    }
    EXPECT_EQ(allocator.GetAllocationCount(), blocks.size());
    EXPECT_EQ(allocator.GetUsedBytes(), used);
    EXPECT_EQ(allocator.GetReservedBytes(), reserved);
    EXPECT_EQ(allocator.GetOverheadBytes(), reserved - used);
    // Nothing has been freed yet, so the peak equals the current use of 79010 bytes. It must still
    // read the same after the last block is gone.
    EXPECT_EQ(allocator.GetPeakUsedBytes(), used);

    allocator.Deallocate(blocks[1].p);
    EXPECT_EQ(allocator.GetReservedBytes(), reserved - blocks[1].mapping);
    for (size_t i : {size_t(0), size_t(2), size_t(3)})
        allocator.Deallocate(blocks[i].p);
    EXPECT_EQ(allocator.GetAllocationCount(), 0u);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), used);
}

TEST(DebugAllocator, ContainsNeverReadsInFrontOfAForeignPointer)
{
    DebugAllocator allocator("ALLOC_DEBUG");
    const size_t page = allocator.GetPageSize();
    // A page whose predecessor is unmapped: reading in front of its start would fault.
    auto* mapping = static_cast<unsigned char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapping, MAP_FAILED);
    munmap(mapping, page);
    unsigned char* foreign = mapping + page;
    // Even the tag in front of it would not make it ours.
    const uint32_t tag = DebugAllocator::kBlockTag;
    // Puts the tag four bytes before foreign + 64, exactly where a real block carries it.
    std::memcpy(foreign + 60, &tag, sizeof(tag));

    void* mine = allocator.Allocate(8, 16);
    EXPECT_TRUE(allocator.Contains(mine));
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(foreign + 64));
    // A refusal must also leave the foreign page mapped, as it is unmapped by hand at the end.
    EXPECT_FALSE(allocator.TryDeallocate(foreign + 64));
    allocator.Deallocate(mine);
    EXPECT_FALSE(allocator.Contains(mine));
    munmap(foreign, page);
}

TEST(DebugAllocator, ReallocateMovesTheContents)
{
    DebugAllocator allocator("ALLOC_DEBUG");
    auto* p = static_cast<unsigned char*>(allocator.Reallocate(nullptr, 100, 16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        p[i] = static_cast<unsigned char>(i);
    // Growing also raises the alignment from 16 to 64. The old pointer must no longer be owned
    // afterwards.
    auto* grown = static_cast<unsigned char*>(allocator.Reallocate(p, 10000, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(IsAligned(grown, 64));
    EXPECT_FALSE(allocator.Contains(p));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(grown[i], i);
    auto* shrunk = static_cast<unsigned char*>(allocator.Reallocate(grown, 10, 16));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(shrunk[i], i);
    // One live block after two moves means that each move released its source.
    EXPECT_EQ(allocator.GetAllocationCount(), 1u);
    allocator.Deallocate(shrunk);
}
