#include "Runtime/Utilities/PoolAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace
{
TEST(PoolAllocator, DerivesBlockAndPageSizes)
{
    struct Case
    {
        uint32_t blockSize, allocationSize;
        uint32_t expectedBlock, expectedPage, expectedPerPage;
    };
    const Case cases[] = {
        {3, 5000, 8, 8192, 1024},
        {0, 4096, 8, 4096, 512},
        {8, 1, 8, 4096, 512},
        {64, 4096, 64, 4096, 64},
        {100, 8192, 100, 8192, 81},
        {0x80000000u | 32, 4096, 32, 4096, 128},
        {0x80000000u, 4096, 8, 4096, 512},
        {8192, 4096, 8192, 4096, 0},
    };
    for (const Case& c : cases)
    {
        PoolAllocator pool(c.blockSize, c.allocationSize, kMemPoolAlloc);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock) << c.blockSize;
        EXPECT_EQ(pool.GetPageSize(), c.expectedPage) << c.allocationSize;
        EXPECT_EQ(pool.GetBlocksPerPage(), c.expectedPerPage) << c.blockSize << " " << c.allocationSize;
        EXPECT_EQ(pool.GetPageCount(), 0u);
    }
}

TEST(PoolAllocator, FreshPageHandsOutBlocksInAddressOrder)
{
    PoolAllocator pool(32, 4096, kMemPoolAlloc);
    char* first = static_cast<char*>(pool.Allocate());
    char* second = static_cast<char*>(pool.Allocate());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first + 32);
    EXPECT_EQ(pool.GetPageCount(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
}

TEST(PoolAllocator, LastFreedIsFirstReused)
{
    PoolAllocator pool(16, 4096, kMemPoolAlloc);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);
}

TEST(PoolAllocator, GrowsByWholePagesAndKeepsEveryBlockDistinct)
{
    PoolAllocator pool(64, 4096, kMemPoolAlloc);
    std::set<char*> blocks;
    for (int i = 0; i < 64 * 4; ++i)
    {
        char* block = static_cast<char*>(pool.Allocate(64));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xAB, 64);
        EXPECT_TRUE(blocks.insert(block).second);
    }
    EXPECT_EQ(pool.GetPageCount(), 4u);

    // Every freed block is reused before the pool takes another page.
    for (char* block : blocks)
        pool.Deallocate(block);
    EXPECT_EQ(pool.GetPageCount(), 4u);
    for (int i = 0; i < 64 * 4; ++i)
        EXPECT_EQ(blocks.count(static_cast<char*>(pool.Allocate())), 1u);
    char* beyond = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(blocks.count(beyond), 0u);
    EXPECT_EQ(pool.GetPageCount(), 5u);
}

TEST(PoolAllocator, RefusesRequestsLargerThanTheBlock)
{
    PoolAllocator pool(64, 4096, kMemPoolAlloc);
    LogCapture capture;
    EXPECT_EQ(pool.Allocate(65), nullptr);
    EXPECT_NE(capture.Text().find("requested larger amount than block size! requested: 65, blocksize: 64"),
              std::string::npos)
        << capture.Text();
    EXPECT_EQ(pool.GetPageCount(), 0u);
    EXPECT_NE(pool.Allocate(64), nullptr);
    EXPECT_NE(pool.Allocate(1), nullptr);
}

TEST(PoolAllocator, PageWithoutRoomForABlockHandsOutNothing)
{
    PoolAllocator pool(8192, 4096, kMemPoolAlloc);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetPageCount(), 0u);
}

TEST(PoolAllocator, DestroyEmptiesThePoolAndItGrowsAgain)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPoolAlloc);
    ASSERT_NE(allocator, nullptr);
    const uint32_t before = allocator->GetAllocationCount();
    PoolAllocator pool(128, 4096, kMemPoolAlloc);
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetPageCount(), 2u);
    pool.Destroy();
    EXPECT_EQ(pool.GetPageCount(), 0u);
    EXPECT_EQ(allocator->GetAllocationCount(), before);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetPageCount(), 1u);
}

TEST(PoolAllocator, RegisteredPoolStaysUsable)
{
    PoolAllocator* pool = MIREL_NEW(PoolAllocator, kMemPoolAlloc, 24, 4096, kMemPoolAlloc);
    ASSERT_NE(pool, nullptr);
    RegisterPool(pool);
    void* block = pool->Allocate();
    EXPECT_NE(block, nullptr);
    pool->Deallocate(block);
    // The registry destroys and frees the pool in the runtime clean-up at the end of the run.
}
}
