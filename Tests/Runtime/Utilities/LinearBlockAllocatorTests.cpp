#include "Runtime/Utilities/LinearBlockAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
TEST(LinearBlockAllocator, BumpsWithinABlockAlignsAndStartsBlocksAsNeeded)
{
    LinearBlockAllocator allocator(1024, kMemTempAlloc);
    auto* first = static_cast<uint8_t*>(allocator.Allocate(3, 1));
    auto* second = static_cast<uint8_t*>(allocator.Allocate(8, 8));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(second, first + 8);
    std::memset(first, 1, 3);
    std::memset(second, 2, 8);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    // What no longer fits starts a new block; a request beyond the block size gets one of its own.
    void* rest = allocator.Allocate(1024 - 16 + 1, 16);
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    auto* large = static_cast<uint8_t*>(allocator.Allocate(5000, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 3u);
    std::memset(rest, 3, 1024 - 16 + 1);
    std::memset(large, 4, 5000);
    EXPECT_EQ(first[0], 1);
    allocator.Purge();
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_NE(allocator.Allocate(16, 16), nullptr);
}
} // namespace
