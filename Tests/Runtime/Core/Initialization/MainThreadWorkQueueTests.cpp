/*
 * Checks that posted items wait for Drain, run once each, keep their order when one thread posts
 * them, and are destroyed by the queue whether they ran or not. Items are allocated with MIREL_NEW
 * under kMemMessageLoop and handed over by Post, after which the test does not touch them. Results
 * come back through counters and a vector that the test owns.
 */
#include "Runtime/Core/Initialization/MainThreadWorkQueue.h"

#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Counts its runs and its destruction in slots owned by the test.
class CountingItem : public MainThreadWorkItem
{
public:
    // The order vector is optional and has no lock, so it suits items that are run by a single
    // draining thread.
    CountingItem(std::atomic<int>* runs, std::atomic<int>* destroyed, std::vector<int>* order = nullptr, int id = 0)
        : m_Runs(runs), m_Destroyed(destroyed), m_Order(order), m_Id(id)
    {
    }
    ~CountingItem() override { m_Destroyed->fetch_add(1, std::memory_order_relaxed); }
    void Run() override
    {
        // Relaxed is enough, because the thread that drains is also the one that reads the counts.
        m_Runs->fetch_add(1, std::memory_order_relaxed);
        if (m_Order != nullptr)
            m_Order->push_back(m_Id);
    }

private:
    std::atomic<int>* m_Runs;
    std::atomic<int>* m_Destroyed;
    std::vector<int>* m_Order;
    int m_Id;
};

CountingItem* MakeItem(std::atomic<int>* runs, std::atomic<int>* destroyed, std::vector<int>* order = nullptr,
                       int id = 0)
{
    return MIREL_NEW(CountingItem, kMemMessageLoop, runs, destroyed, order, id);
}

TEST(MainThreadWorkQueue, DrainsInPostingOrderAndFreesEachItem)
{
    MainThreadWorkQueue queue;
    EXPECT_TRUE(queue.Drain()); // empty: nothing happens

    std::atomic<int> runs{0};
    std::atomic<int> destroyed{0};
    std::vector<int> order;
    // More items than the pool's first nodes, twice, so fresh and recycled nodes both carry work.
    for (int round = 0; round < 2; ++round)
    {
        order.clear();
        for (int i = 0; i < 20; ++i)
            queue.Post(MakeItem(&runs, &destroyed, &order, i));
        // Posting alone runs nothing, so the count is still 0 in the first round and 20 in the
        // second.
        EXPECT_EQ(runs.load(), round * 20);
        EXPECT_TRUE(queue.Drain());
        std::vector<int> expected;
        for (int i = 0; i < 20; ++i)
            expected.push_back(i);
        EXPECT_EQ(order, expected);
        EXPECT_EQ(runs.load(), (round + 1) * 20);
        EXPECT_EQ(destroyed.load(), (round + 1) * 20);
    }
    EXPECT_TRUE(queue.Drain());
    EXPECT_EQ(runs.load(), 40);
}

// Posts a follow-up item from inside its own run.
class ChainItem : public MainThreadWorkItem
{
public:
    ChainItem(MainThreadWorkQueue* queue, int remaining, std::atomic<int>* runs)
        : m_Queue(queue), m_Remaining(remaining), m_Runs(runs)
    {
    }
    void Run() override
    {
        // Counted before the next item is posted, so the last link, with nothing remaining, counts
        // too.
        m_Runs->fetch_add(1);
        if (m_Remaining > 0)
            m_Queue->Post(MIREL_NEW(ChainItem, kMemMessageLoop, m_Queue, m_Remaining - 1, m_Runs));
    }

private:
    MainThreadWorkQueue* m_Queue;
    int m_Remaining;
    std::atomic<int>* m_Runs;
};

TEST(MainThreadWorkQueue, ItemsPostedDuringTheDrainRunInTheSameDrain)
{
    MainThreadWorkQueue queue;
    std::atomic<int> runs{0};
    queue.Post(MIREL_NEW(ChainItem, kMemMessageLoop, &queue, 3, &runs));
    queue.Drain();
    // The items run with 3, 2, 1 and 0 remaining, which makes four runs from a single Drain.
    EXPECT_EQ(runs.load(), 4);
}

TEST(MainThreadWorkQueue, DestroyingTheQueueFreesPendingItemsWithoutRunningThem)
{
    std::atomic<int> runs{0};
    std::atomic<int> destroyed{0};
    {
        // The inner scope destroys the queue while the counters outside it are still alive for the
        // item destructors to write to.
        MainThreadWorkQueue queue;
        for (int i = 0; i < 3; ++i)
            queue.Post(MakeItem(&runs, &destroyed));
    }
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(destroyed.load(), 3);
}

TEST(MainThreadWorkQueue, ItemsPostedFromManyThreadsRunExactlyOnce)
{
    constexpr int kThreads = 4;
    constexpr int kItemsPerThread = 2000;
    MainThreadWorkQueue queue;
    // One counter for each item, at t * 2000 + i, so a lost item and a doubled one cannot cancel
    // out as they could in a sum.
    std::vector<std::atomic<int>> runs(kThreads * kItemsPerThread);
    std::atomic<int> destroyed{0};
    std::atomic<int> producersDone{0};

    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
    {
        producers.emplace_back([&, t] {
            // The thread is set up with the memory manager before its first allocation and cleaned
            // up after its last. Its items are destroyed later by the main thread's Drain.
            GetMemoryManager().InitializeThread(0);
            for (int i = 0; i < kItemsPerThread; ++i)
                queue.Post(MakeItem(&runs[size_t(t * kItemsPerThread + i)], &destroyed));
            GetMemoryManager().CleanupThread();
            // The release pairs with the acquire in the loop below.
            producersDone.fetch_add(1, std::memory_order_release);
        });
    }
    // The main thread drains while the producers post, as the player loop would every frame.
    while (producersDone.load(std::memory_order_acquire) < kThreads)
    {
        queue.Drain();
        std::this_thread::yield();
    }
    for (std::thread& producer : producers)
        producer.join();
    // Picks up items posted after the loop's last Drain; with the producers joined, no more can
    // arrive.
    queue.Drain();

    int wrong = 0;
    for (const std::atomic<int>& count : runs)
        wrong += count.load() != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(destroyed.load(), kThreads * kItemsPerThread);
}

TEST(MainThreadWorkQueue, LivesAsARuntimeStaticFromInitializeToCleanUp)
{
    // A registry of its own keeps the callbacks run here limited to this one queue.
    RuntimeCallbackRegistry registry;
    RuntimeStatic<MainThreadWorkQueue> queue(kMemMessageLoop, "", "", kRuntimeStaticCreateOnInitialize);
    queue.Register(registry, 0);
    // Registering only records the callbacks; the queue is created when the initialize callbacks
    // run.
    EXPECT_FALSE(queue.IsCreated());
    registry.RunInitializeCallbacks();
    ASSERT_TRUE(queue.IsCreated());

    std::atomic<int> runs{0};
    std::atomic<int> destroyed{0};
    queue->Post(MakeItem(&runs, &destroyed));
    queue->Drain();
    EXPECT_EQ(runs.load(), 1);
    registry.RunCleanupCallbacks();
    EXPECT_FALSE(queue.IsCreated());
}
}
