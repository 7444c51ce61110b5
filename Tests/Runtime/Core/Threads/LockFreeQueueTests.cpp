#include "Runtime/Core/Threads/LockFreeQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/LockFreeStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Queue nodes are engine allocations: the queue frees whichever node is its last dummy.
AtomicQueueNode* NewQueueNode(uint64_t first, uint64_t second = 0, uint64_t third = 0)
{
    AtomicQueueNode* node = new (MIREL_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16)) AtomicQueueNode();
    node->SetPayload(0, first);
    node->SetPayload(1, second);
    node->SetPayload(2, third);
    return node;
}

void FreeQueueNode(AtomicQueueNode* node)
{
    MIREL_FREE(kMemThread, node);
}
}

TEST(LockFreeQueue, DequeueHandsBackTheFormerDummyWithTheNextPayload)
{
    LockFreeQueue* queue = CreateLockFreeQueue();
    AtomicQueueNode* dummy = queue->GetTail();
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    AtomicQueueNode* x = NewQueueNode(10, 11, 12);
    AtomicQueueNode* y = NewQueueNode(20, 21, 22);
    queue->Enqueue(x);
    queue->Enqueue(y);
    EXPECT_FALSE(queue->IsEmpty());

    AtomicQueueNode* first = queue->Dequeue();
    EXPECT_EQ(first, dummy);
    EXPECT_EQ(first->GetPayload(0), 10u);
    EXPECT_EQ(first->GetPayload(1), 11u);
    EXPECT_EQ(first->GetPayload(2), 12u);

    AtomicQueueNode* second = queue->Dequeue();
    EXPECT_EQ(second, x);
    EXPECT_EQ(second->GetPayload(0), 20u);
    EXPECT_EQ(second->GetPayload(2), 22u);

    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->GetTail(), y);

    FreeQueueNode(first);
    FreeQueueNode(second);
    // Frees y, the remaining dummy.
    DestroyLockFreeQueue(queue);
}

TEST(LockFreeQueue, RangesAndReusedNodesKeepTheirOrder)
{
    LockFreeQueue* queue = CreateLockFreeQueue();
    AtomicQueueNode* a = NewQueueNode(1);
    AtomicQueueNode* b = NewQueueNode(2);
    AtomicQueueNode* c = NewQueueNode(3);
    queue->Enqueue(a);
    SetNodeNext(b, c);
    queue->EnqueueRange(b, c);

    // A dequeued node goes straight back in, as pooled nodes do.
    AtomicQueueNode* node = queue->Dequeue();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetPayload(0), 1u);
    node->SetPayload(0, 4);
    queue->Enqueue(node);

    std::vector<uint64_t> order;
    std::vector<AtomicQueueNode*> returned;
    while (AtomicQueueNode* next = queue->Dequeue())
    {
        order.push_back(next->GetPayload(0));
        returned.push_back(next);
    }
    EXPECT_EQ(order, (std::vector<uint64_t>{2, 3, 4}));
    for (AtomicQueueNode* n : returned)
        FreeQueueNode(n);
    DestroyLockFreeQueue(queue);
}

// Producers take nodes from a shared pool, consumers give every dequeued node back to it, so nodes
// come round again while other consumers still hold stale reads of the head. Every item must be
// seen exactly once, and with a single consumer each producer's items arrive in order.
TEST(LockFreeQueue, ConcurrentProducersAndConsumersSeeEveryItemOnce)
{
    struct Case
    {
        int producers;
        int consumers;
    };
    const Case cases[] = {{1, 1}, {4, 1}, {1, 4}, {3, 3}};
    constexpr int kItemsPerProducer = 5000;
    constexpr int kPoolSize = 64;

    for (const Case& c : cases)
    {
        LockFreeQueue* queue = CreateLockFreeQueue();
        LockFreeStack* pool = CreateLockFreeStack();
        std::vector<AtomicQueueNode*> allocated;
        for (int i = 0; i < kPoolSize; ++i)
        {
            allocated.push_back(NewQueueNode(0));
            pool->Push(allocated.back());
        }

        const int total = c.producers * kItemsPerProducer;
        std::vector<std::atomic<int>> seen(total);
        // Written plainly before an item is enqueued and read after it is dequeued: the queue's
        // hand-over must order the two (the thread sanitizer checks it).
        std::vector<int> published(total, 0);
        std::atomic<int> unpublished{0};
        std::atomic<int> consumed{0};
        std::atomic<int> outOfOrder{0};

        std::vector<std::thread> threads;
        for (int p = 0; p < c.producers; ++p)
            threads.emplace_back([&, p] {
                for (int i = 0; i < kItemsPerProducer; ++i)
                {
                    AtomicNode* node;
                    while ((node = pool->Pop()) == nullptr)
                        CpuYield();
                    AtomicQueueNode* item = static_cast<AtomicQueueNode*>(node);
                    published[p * kItemsPerProducer + i] = i + 1;
                    item->SetPayload(0, uint64_t(p));
                    item->SetPayload(1, uint64_t(i));
                    queue->Enqueue(item);
                }
            });
        for (int k = 0; k < c.consumers; ++k)
            threads.emplace_back([&] {
                std::vector<int> lastFromProducer(c.producers, -1);
                while (consumed.load() < total)
                {
                    AtomicQueueNode* item = queue->Dequeue();
                    if (item == nullptr)
                    {
                        CpuYield();
                        continue;
                    }
                    const int producer = int(item->GetPayload(0));
                    const int index = int(item->GetPayload(1));
                    pool->Push(item);
                    if (published[producer * kItemsPerProducer + index] != index + 1)
                        unpublished.fetch_add(1);
                    seen[producer * kItemsPerProducer + index].fetch_add(1);
                    if (index <= lastFromProducer[producer])
                        outOfOrder.fetch_add(1);
                    lastFromProducer[producer] = index;
                    consumed.fetch_add(1);
                }
            });
        for (std::thread& thread : threads)
            thread.join();

        int wrongCounts = 0;
        for (const std::atomic<int>& count : seen)
            wrongCounts += count.load() != 1;
        EXPECT_EQ(unpublished.load(), 0);
        EXPECT_EQ(wrongCounts, 0) << c.producers << " producers, " << c.consumers << " consumers";
        // Per consumer, items of one producer always come in order: the queue is FIFO.
        EXPECT_EQ(outOfOrder.load(), 0) << c.producers << " producers, " << c.consumers << " consumers";
        EXPECT_TRUE(queue->IsEmpty());

        // Every node is back in the pool but the queue's last dummy; the first dummy took its place.
        int pooled = 0;
        while (AtomicNode* node = pool->Pop())
        {
            FreeQueueNode(static_cast<AtomicQueueNode*>(node));
            ++pooled;
        }
        EXPECT_EQ(pooled, kPoolSize);
        DestroyLockFreeQueue(queue);
        DestroyLockFreeStack(pool);
    }
}
