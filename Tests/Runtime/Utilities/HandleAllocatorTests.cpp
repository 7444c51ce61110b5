/*
 * Tests an allocator whose 32-bit handles carry an entry index in the low 24 bits and a generation
 * in the top 8. Freed entries are reused in last-in, first-out order, and each reuse gets a new
 * generation, which makes older handles to the same entry invalid. The tests predict exact handle
 * values from these two rules, so the order of the Allocate and Free calls in them matters.
 */
#include "Runtime/Utilities/HandleAllocator.h"

#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

TEST(HandleAllocator, GenerationsAndReuse)
{
    HandleAllocator handles(kMemDefault);
    const uint32_t first = handles.Allocate();
    // Index 0 is reserved, so the first entry is 1, and its first generation is 1.
    EXPECT_EQ(first, 0x01000001u);
    EXPECT_TRUE(handles.IsValid(first));

    handles.Free(first);
    EXPECT_FALSE(handles.IsValid(first));
    const uint32_t again = handles.Allocate();
    EXPECT_EQ(again, 0x02000001u);
    // The old value names the same entry under an older generation.
    EXPECT_FALSE(handles.IsValid(first));
    EXPECT_TRUE(handles.IsValid(again));

    const uint32_t b = handles.Allocate();
    const uint32_t c = handles.Allocate();
    EXPECT_EQ(b, 0x01000002u);
    EXPECT_EQ(c, 0x01000003u);
    // Last freed, first reused.
    handles.Free(b);
    handles.Free(c);
    EXPECT_EQ(HandleAllocator::GetIndex(handles.Allocate()), 3u);
    EXPECT_EQ(HandleAllocator::GetIndex(handles.Allocate()), 2u);
    // Both freed entries are taken again by now, so this call has to add a new one.
    EXPECT_EQ(HandleAllocator::GetIndex(handles.AllocateIndex()), 4u);
}

TEST(HandleAllocator, NeverValidatesReservedOrUnknownHandles)
{
    HandleAllocator handles(kMemDefault);
    handles.Allocate();
    // Only entry 1 is live, at generation 1. The values cover index 0 under two generations,
    // indices beyond the table, and entry 1 under a wrong generation (0xFF000001).
    const uint32_t cases[] = {0u, 0x00FFFFFFu, 0x01000000u, 0x01000002u, 0xFF000001u, 0xFFFFFFFFu};
    for (uint32_t handle : cases)
        EXPECT_FALSE(handles.IsValid(handle)) << std::hex << handle;
}

TEST(HandleAllocator, GenerationWrapsAt256)
{
    HandleAllocator handles(kMemDefault);
    uint32_t handle = 0;
    for (int i = 0; i < 256; ++i)
    {
        handle = handles.Allocate();
        handles.Free(handle);
    }
    // The 256th allocation has generation 256, which is 0 in 8 bits, leaving just the index. The
    // next one is back at generation 1, so a handle kept for 256 reuses would match again.
    EXPECT_EQ(handle, 0x00000001u);
    EXPECT_EQ(handles.Allocate(), 0x01000001u);
}

TEST(HandleAllocator, BadFreeIsReportedAndLeavesTheFreeListIntact)
{
    HandleAllocator handles(kMemDefault);
    const uint32_t a = handles.Allocate();
    const uint32_t b = handles.Allocate();
    handles.Free(a);

    LogCapture log;
    // Freeing twice would thread entry 1 into the free list a second time and hand it out twice.
    handles.Free(a);
    // Index 0 is reserved and 0x77 is past the table. Both are refused with one message each, like
    // the double free.
    handles.Free(0);
    handles.Free(0x01000077u);
    EXPECT_EQ(log.Prints().size(), 3u);
    EXPECT_NE(log.Text().find("0x01000001 is not allocated"), std::string::npos) << log.Text();

    const uint32_t c = handles.Allocate();
    const uint32_t d = handles.Allocate();
    EXPECT_EQ(HandleAllocator::GetIndex(c), 1u);
    // Entry 2 is still held by b, so once entry 1 is taken the free list is empty and the table
    // grows to 3.
    EXPECT_EQ(HandleAllocator::GetIndex(d), 3u);
    EXPECT_TRUE(handles.IsValid(b));
    EXPECT_TRUE(handles.IsValid(c));
    EXPECT_TRUE(handles.IsValid(d));
}

TEST(HandleAllocator, FreeAllFreesEveryAllocatedHandle)
{
    HandleAllocator handles(kMemDefault);
    uint32_t live[5];
    for (uint32_t& handle : live)
        handle = handles.Allocate();
    // Entry 2 is already free when FreeAll runs, so FreeAll must pass over it; adding it to the
    // free list twice would hand it out twice below.
    handles.Free(live[1]);
    handles.FreeAll();
    for (uint32_t handle : live)
        EXPECT_FALSE(handles.IsValid(handle));
    // Freed in index order, so the highest index comes back first; the table does not grow.
    EXPECT_EQ(handles.Allocate(), 0x02000005u);
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(HandleAllocator::GetIndex(handles.Allocate()), 5u);
    // Five allocations have used up the five old entries, so only the sixth adds a new index.
    EXPECT_EQ(HandleAllocator::GetIndex(handles.Allocate()), 6u);
}

TEST(HandleAllocator, ManyHandlesStayDistinctAndValid)
{
    HandleAllocator handles(kMemDefault);
    std::vector<uint32_t> live;
    for (int i = 0; i < 10000; ++i)
        live.push_back(handles.Allocate());
    // Even positions are freed and odd ones kept, so validity must follow the position's parity.
    for (size_t i = 0; i < live.size(); i += 2)
        handles.Free(live[i]);
    for (size_t i = 0; i < live.size(); ++i)
        EXPECT_EQ(handles.IsValid(live[i]), i % 2 == 1);
    handles.Destroy();
}
