/*
 * Checks that the queue hands items back in the order they were pushed, first on one thread with
 * items that do not fill a block evenly, then between one producer thread and one consumer thread.
 */
#include "Runtime/Loading/LoadObjectQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace
{
// 16 bytes of tickets, 4 of id and 4 of padding make 24, which does not divide 64.
struct UploadItem
{
    uint64_t ticket[2];
    int32_t instanceID;
    int32_t padding;
};

TEST(LoadObjectQueue, ItemsComeOutInOrderAcrossBlocksWithoutStraddling)
{
    // 24-byte items in 64-byte blocks: two fit, the remaining 16 bytes are skipped.
    LoadObjectQueue<UploadItem> queue(64, 64, kMemSerialization);
    UploadItem item{};
    EXPECT_FALSE(queue.Pop(item));
    EXPECT_TRUE(queue.IsEmpty());
    // At two items per block, ten items spread over five blocks.
    for (int32_t i = 0; i < 10; ++i)
        queue.Push(UploadItem{{uint64_t(i), uint64_t(i) * 2}, i, 0});
    for (int32_t i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(queue.Peek(item));
        EXPECT_EQ(item.instanceID, i);
        ASSERT_TRUE(queue.Pop(item));
        EXPECT_EQ(item.instanceID, i);
        EXPECT_EQ(item.ticket[1], uint64_t(i) * 2);
    }
    EXPECT_FALSE(queue.Pop(item));
    // Drained, then used again.
    queue.Push(UploadItem{{7, 7}, 77, 0});
    ASSERT_TRUE(queue.Pop(item));
    EXPECT_EQ(item.instanceID, 77);
}

TEST(LoadObjectQueue, OneProducerAndOneConsumerPassEveryItemOnce)
{
    LoadObjectQueue<int32_t> queue(4096, 4096, kMemSerialization);
    constexpr int32_t kCount = 200000;
    std::thread producer([&] {
        for (int32_t i = 0; i < kCount; ++i)
            queue.Push(i);
    });
    int32_t expected = 0;
    while (expected < kCount)
    {
        int32_t value = -1;
        // A false result only means nothing is there yet, so the consumer tries again.
        if (queue.Pop(value))
        {
            ASSERT_EQ(value, expected);
            ++expected;
        }
    }
    producer.join();
    int32_t extra = 0;
    EXPECT_FALSE(queue.Pop(extra));
}
} // namespace
