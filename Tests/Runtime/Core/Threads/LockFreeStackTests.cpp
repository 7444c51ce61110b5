#include "Runtime/Core/Threads/LockFreeStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct TestNode : AtomicNode
{
    int id = 0;
    // Written plainly by whoever holds the node: the push/pop hand-over must order these writes.
    int lastHolder = -1;
    // Set while a thread holds the node; two holders at once means a node was popped twice.
    std::atomic<int> holders{0};
};

class LockFreeStackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Stack = CreateLockFreeStack();
        for (int i = 0; i < kNodeCount; ++i)
            m_Nodes[i].id = i;
    }
    void TearDown() override { DestroyLockFreeStack(m_Stack); }

    static constexpr int kNodeCount = 64;
    LockFreeStack* m_Stack = nullptr;
    TestNode m_Nodes[kNodeCount];
};

std::vector<int> ChainIds(AtomicNode* node)
{
    std::vector<int> ids;
    for (; node != nullptr; node = GetNodeNext(node))
        ids.push_back(static_cast<TestNode*>(node)->id);
    return ids;
}
}

TEST_F(LockFreeStackTest, IsLastInFirstOut)
{
    EXPECT_TRUE(m_Stack->IsEmpty());
    EXPECT_EQ(m_Stack->Pop(), nullptr);

    m_Stack->Push(&m_Nodes[0]);
    m_Stack->Push(&m_Nodes[1]);
    // A private chain 2 -> 3 -> 4 goes on top in one step, in its own order.
    SetNodeNext(&m_Nodes[2], &m_Nodes[3]);
    SetNodeNext(&m_Nodes[3], &m_Nodes[4]);
    m_Stack->PushRange(&m_Nodes[2], &m_Nodes[4]);
    EXPECT_FALSE(m_Stack->IsEmpty());

    const int expected[] = {2, 3, 4, 1};
    for (int id : expected)
        EXPECT_EQ(m_Stack->Pop(), &m_Nodes[id]);
    m_Stack->Push(&m_Nodes[5]);
    EXPECT_EQ(ChainIds(m_Stack->PopAll()), (std::vector<int>{5, 0}));
    EXPECT_TRUE(m_Stack->IsEmpty());
    EXPECT_EQ(m_Stack->PopAll(), nullptr);
}

TEST_F(LockFreeStackTest, EverySuccessfulUpdateAdvancesTheCounter)
{
    struct Step
    {
        const char* name;
        void (*apply)(LockFreeStack*, TestNode*);
        uint64_t advance;
    };
    const Step steps[] = {
        {"PopAll on empty", [](LockFreeStack* s, TestNode*) { EXPECT_EQ(s->PopAll(), nullptr); }, 1},
        {"Pop on empty", [](LockFreeStack* s, TestNode*) { EXPECT_EQ(s->Pop(), nullptr); }, 0},
        {"Push", [](LockFreeStack* s, TestNode* n) { s->Push(&n[0]); }, 1},
        {"PushRange",
         [](LockFreeStack* s, TestNode* n) {
             SetNodeNext(&n[1], &n[2]);
             s->PushRange(&n[1], &n[2]);
         },
         1},
        {"Pop", [](LockFreeStack* s, TestNode* n) { EXPECT_EQ(s->Pop(), &n[1]); }, 1},
        {"PopAll", [](LockFreeStack* s, TestNode*) { EXPECT_NE(s->PopAll(), nullptr); }, 1},
        {"IsEmpty", [](LockFreeStack* s, TestNode*) { EXPECT_TRUE(s->IsEmpty()); }, 0},
    };
    for (const Step& step : steps)
    {
        const uint64_t before = m_Stack->GetCounter();
        step.apply(m_Stack, m_Nodes);
        EXPECT_EQ(m_Stack->GetCounter(), before + step.advance) << step.name;
    }
}

// Replays a popper that read the head and the top's link, then stalled before its swap while
// A was popped, B pushed and A pushed again: the top is A once more, but the counter moved, so
// the swap that would install A's stale link fails.
TEST_F(LockFreeStackTest, CounterDefeatsTheAbaInterleaving)
{
    TestNode& a = m_Nodes[0];
    TestNode& b = m_Nodes[1];
    TestNode& c = m_Nodes[2];
    m_Stack->Push(&c);
    m_Stack->Push(&a);

    // The stack is one 16-byte word, which is what the stalled popper works on.
    static_assert(std::is_standard_layout_v<LockFreeStack> && sizeof(LockFreeStack) == sizeof(DoubleWord));
    DoubleWord* head = reinterpret_cast<DoubleWord*>(m_Stack);
    DoubleWord seen = AtomicLoadDoubleWord(head);
    ASSERT_EQ(DoubleWordPointer<AtomicNode>(seen), &a);
    AtomicNode* staleNext = GetNodeNext(&a);
    ASSERT_EQ(staleNext, &c);

    EXPECT_EQ(m_Stack->Pop(), &a);
    m_Stack->Push(&b);
    m_Stack->Push(&a);

    const DoubleWord before = AtomicLoadDoubleWord(head);
    EXPECT_EQ(DoubleWordPointer<AtomicNode>(before), &a);
    EXPECT_FALSE(
        AtomicCompareExchangeDoubleWord(head, seen, MakeDoubleWord(staleNext, DoubleWordCounter(seen) + 1)));
    EXPECT_EQ(seen, before);
    EXPECT_EQ(ChainIds(m_Stack->PopAll()), (std::vector<int>{0, 1, 2}));
}

// Threads use the stack as a shared pool: pop a node, hold it, push it back. A node held twice
// at once, or lost, shows a broken update.
TEST_F(LockFreeStackTest, ConcurrentPoolUseNeverHandsOutANodeTwice)
{
    constexpr int kPooled = 16;
    for (int i = 0; i < kPooled; ++i)
        m_Stack->Push(&m_Nodes[i]);

    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::atomic<int> doubleHolds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<TestNode*> held;
            for (int round = 0; round < kRounds; ++round)
            {
                // Hold up to three nodes at a time so that pushes and pops interleave unevenly.
                if (held.size() < size_t(1 + (round + t) % 3))
                {
                    if (AtomicNode* node = m_Stack->Pop())
                    {
                        TestNode* testNode = static_cast<TestNode*>(node);
                        if (testNode->holders.fetch_add(1) != 0)
                            doubleHolds.fetch_add(1);
                        if (testNode->lastHolder == t)
                            testNode->lastHolder = t + kThreads;
                        else
                            testNode->lastHolder = t;
                        held.push_back(testNode);
                    }
                }
                else
                {
                    TestNode* node = held.back();
                    held.pop_back();
                    node->holders.fetch_sub(1);
                    if (round % 7 == 0)
                    {
                        // Give two back as one chain now and then.
                        if (!held.empty())
                        {
                            TestNode* second = held.back();
                            held.pop_back();
                            second->holders.fetch_sub(1);
                            SetNodeNext(node, second);
                            m_Stack->PushRange(node, second);
                            continue;
                        }
                    }
                    m_Stack->Push(node);
                }
            }
            for (TestNode* node : held)
            {
                node->holders.fetch_sub(1);
                m_Stack->Push(node);
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(doubleHolds.load(), 0);
    std::vector<int> seen(kPooled, 0);
    for (int id : ChainIds(m_Stack->PopAll()))
    {
        ASSERT_LT(id, kPooled);
        ++seen[id];
    }
    for (int i = 0; i < kPooled; ++i)
        EXPECT_EQ(seen[i], 1) << "node " << i;
}
