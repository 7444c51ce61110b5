/*
 * Tests a list head and a tag that are read and changed together as one word. The fixture starts
 * each test with the chain 0 -> 1 under tag 6, and ExpectWord checks both halves after a step.
 * Claiming needs list and tag to match, while adding a chain needs only the tag to match. The last
 * test adds chains from several threads and then takes the whole list to count what arrived.
 */
#include "Runtime/Core/Threads/AtomicTaggedList.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
class AtomicTaggedListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (AtomicNode& node : m_Nodes)
            node.next = nullptr;
        // The group's own chain: 0 -> 1.
        SetNodeNext(&m_Nodes[0], &m_Nodes[1]);
        m_List.Store(&m_Nodes[0], 6);
    }

    void ExpectWord(AtomicNode* list, uint64_t tag)
    {
        // One Load supplies both halves, so the pointer and the tag compared belong to the same
        // moment.
        const AtomicTaggedList::Value value = m_List.Load();
        EXPECT_EQ(value.list, list);
        EXPECT_EQ(value.tag, tag);
    }

    AtomicTaggedList m_List;
    AtomicNode m_Nodes[8];
};
}

TEST_F(AtomicTaggedListTest, LoadsStoresAndClears)
{
    ExpectWord(&m_Nodes[0], 6);
    EXPECT_EQ(m_List.LoadList(), &m_Nodes[0]);
    EXPECT_EQ(m_List.LoadTag(), 6u);
    m_List.Clear();
    ExpectWord(nullptr, 0);
}

TEST_F(AtomicTaggedListTest, TryClaimSucceedsOnlyOnTheExactWord)
{
    struct Case
    {
        AtomicNode* list;
        uint64_t tag;
    };
    // A stale tag, a list that changed, both.
    const Case misses[] = {{&m_Nodes[0], 5}, {&m_Nodes[0], 7}, {&m_Nodes[1], 6}, {nullptr, 6}, {&m_Nodes[2], 8}};
    for (const Case& miss : misses)
    {
        EXPECT_EQ(m_List.TryClaim(miss.list, miss.tag), nullptr);
        ExpectWord(&m_Nodes[0], 6);
    }

    EXPECT_EQ(m_List.TryClaim(&m_Nodes[0], 6), &m_Nodes[0]);
    // A successful claim empties the list and also advances the tag, here from 6 to 7, so the
    // repeat of the same claim below finds neither half matching.
    ExpectWord(nullptr, 7);
    EXPECT_EQ(m_List.TryClaim(&m_Nodes[0], 6), nullptr);
}

TEST_F(AtomicTaggedListTest, TryAddChainParksInFrontWhileTheTagHolds)
{
    SetNodeNext(&m_Nodes[2], &m_Nodes[3]);
    EXPECT_TRUE(m_List.TryAddChain(&m_Nodes[2], &m_Nodes[3], 6));
    ExpectWord(&m_Nodes[2], 6);
    // The caller links only the inside of its chain. TryAddChain itself joins the chain's last
    // node to the old head, giving 2 -> 3 -> 0 -> 1.
    EXPECT_EQ(GetNodeNext(&m_Nodes[3]), &m_Nodes[0]);

    // The group finished: its list is taken and the tag moves on.
    EXPECT_EQ(m_List.ExchangeList(8), &m_Nodes[2]);
    ExpectWord(nullptr, 8);

    // A single node is passed as both first and last. Tag 6 is stale now that the word holds 8, so
    // nothing is added.
    EXPECT_FALSE(m_List.TryAddChain(&m_Nodes[4], &m_Nodes[4], 6));
    ExpectWord(nullptr, 8);
}

TEST(AtomicTaggedList, ConcurrentChainsAreAllKeptUntilTheTagMoves)
{
    AtomicTaggedList list;
    list.Store(nullptr, 2);
    constexpr int kThreads = 4;
    constexpr int kChainsEach = 2000;
    // Chains of two nodes each.
    std::vector<AtomicNode> nodes(kThreads * kChainsEach * 2);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kChainsEach; ++i)
            {
                // Each thread gets its own run of pairs: thread 1 starts at node (1 * 2000 + 0) *
                // 2 = 4000, so no node is linked by two threads.
                AtomicNode* first = &nodes[size_t(t * kChainsEach + i) * 2];
                SetNodeNext(first, first + 1);
                // Losing a race to another adder must not show up as false, since the tag stays 2
                // until the threads are joined.
                EXPECT_TRUE(list.TryAddChain(first, first + 1, 2));
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    size_t count = 0;
    for (AtomicNode* node = list.ExchangeList(3); node != nullptr; node = GetNodeNext(node))
        ++count;
    EXPECT_EQ(count, nodes.size());
    EXPECT_EQ(list.LoadTag(), 3u);
}
