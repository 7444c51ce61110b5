/*
 * Drives the queue of deferred calls through its static interface and checks the order in which
 * calls run, what cancelling does, and how failures are handled. Most tests schedule calls that
 * append a tag to m_Ran, empty the queue with Drain or Frame, and compare the tags with the
 * expected order. The queue is static state shared by the whole process, so the fixture confirms
 * after each test that its updater is gone. A call's place is a generation offset, counted from
 * the generation running when it is scheduled, followed by an order within that generation.
 */
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using framework_test::FrameworkTest;
using SR::Ref;
using Tarnwell::DeferredCall;
using Tarnwell::DeferredCallQueue;

class DeferredCallQueueTest : public FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Empties the log, so that a later search finds only what the test itself caused.
        TakeLog();
    }
    void TearDown() override
    {
        // Whatever a test left queued must not run in the next one: the framework's tear-down drains
        // the queue and takes its updater with the test.
        FrameworkTest::TearDown();
        EXPECT_FALSE(DeferredCallQueue::IsInstalled());
    }

    // The call captures the fixture by pointer, so it must run or be dropped before the fixture is
    // destroyed.
    Ref<DeferredCall> Record(int32_t tag)
    {
        return DeferredCall::FromLambda([this, tag] { m_Ran.push_back(tag); });
    }
    // Tags in the order the calls ran. GoogleTest builds a new fixture for each test, so the list
    // starts empty.
    std::vector<int32_t> m_Ran;
};

TEST_F(DeferredCallQueueTest, CallsRunByGenerationThenOrderAndCancelledOnesNever)
{
    DeferredCallQueue::Schedule(Record(5), 0, 5, 0);
    DeferredCallQueue::Schedule(Record(2), 0, 2, 0);
    DeferredCallQueue::Schedule(Record(10), 1, 0, 0);
    DeferredCallQueue::Schedule(Record(-1), 0, -1, 0);
    // This is the largest 32-bit order, yet 99 is expected before 10: the generation is compared
    // first, and 10 waits in generation 1 although its order is only 0.
    DeferredCallQueue::Schedule(Record(99), 0, 2147483647, 0);
    Tarnwell::SortedQueueHandle cancelled = DeferredCallQueue::Schedule(Record(7), 0, 3, 0);
    DeferredCallQueue::Cancel(cancelled);
    DeferredCallQueue::Drain();
    EXPECT_EQ(m_Ran, (std::vector<int32_t>{-1, 2, 5, 99, 10}));
    // The generation is back at 0 once the drain ends, so offsets given outside a drain count from
    // 0 again.
    EXPECT_EQ(DeferredCallQueue::GetCurrentGeneration(), 0);
}

TEST_F(DeferredCallQueueTest, TheLastOffsetWrapsAndStillRunsAfterTheGenerationsItFollows)
{
    // Offsets from generation 5: 6 runs in the drain, the last offset wraps to -2147483644.
    std::vector<int32_t> generations;
    // Both calls keep a reference to the local vector, so the drain has to happen inside this
    // test.
    DeferredCallQueue::Schedule(DeferredCall::FromLambda([this, &generations] {
                                    generations.push_back(DeferredCallQueue::GetCurrentGeneration());
                                    // kLast is 2147483647. Added to the running generation 5 it
                                    // exceeds 32 bits and becomes 2147483652 - 4294967296 =
                                    // -2147483644. Tag 3 is scheduled first here but has to run
                                    // last.
                                    DeferredCallQueue::Schedule(Record(3), DeferredCallQueue::kLast, 0, 0);
                                    DeferredCallQueue::Schedule(Record(1), 0, 1, 0);
                                    DeferredCallQueue::Schedule(Record(2), 1, 0, 0);
                                }),
                                5, 0, 0);
    DeferredCallQueue::Schedule(DeferredCall::FromLambda([&generations] {
                                    generations.push_back(DeferredCallQueue::GetCurrentGeneration());
                                }),
                                DeferredCallQueue::kLast, 0, 0);
    DeferredCallQueue::Drain();
    EXPECT_EQ(m_Ran, (std::vector<int32_t>{1, 2, 3}));
    // The outer call saw generation 5, and the one scheduled at kLast from generation 0 saw
    // 2147483647, so the reported generation is that of the running call.
    EXPECT_EQ(generations, (std::vector<int32_t>{5, 2147483647}));
    // A plain signed comparison would put -2147483644 before 6. The difference taken in 32 bits is
    // -2147483650 + 4294967296 = 2147483646, which is positive, so the wrapped generation counts
    // as the later one.
    EXPECT_EQ(Tarnwell::DeferredCallKey::Compare(-2147483644, 0, 6, 0) > 0, true);
}

TEST_F(DeferredCallQueueTest, PassEndCallsRunLastInTheirPassAndAfterOtherLastCallsOfEarlierBatches)
{
    // Each step runs in a batch of its own: 10 before 11 (an ordinary call at the same place), 11
    // before 12 and 13; 13 runs although the call before it fails, and 1 of the next generation
    // comes after all of them.
    DeferredCallQueue::Schedule(
        DeferredCall::FromLambda([this] {
            DeferredCallQueue::ScheduleAtPassEnd(Record(10));
            DeferredCallQueue::Schedule(Record(1), 1, 0, 0);
            DeferredCallQueue::Schedule(
                DeferredCall::FromLambda([this] {
                    // An ordinary call at order kLast shares its place with the pass-end calls, so
                    // only the time of scheduling separates them: after 10, before 12.
                    DeferredCallQueue::Schedule(Record(11), 0, DeferredCallQueue::kLast, 0);
                    DeferredCallQueue::Schedule(
                        DeferredCall::FromLambda([this] {
                            DeferredCallQueue::ScheduleAtPassEnd(Record(12));
                            // The failing call is queued between 12 and 13. Tag 13 in the result
                            // shows that an exception ends only its own call, not the rest of the
                            // pass.
                            DeferredCallQueue::ScheduleAtPassEnd(
                                DeferredCall::FromLambda([] { SR::Raise<System::ArgumentException>("end broke"); }));
                            DeferredCallQueue::Schedule(DeferredCall::FromLambda([this] {
                                                            DeferredCallQueue::ScheduleAtPassEnd(Record(13));
                                                        }),
                                                        0, 3, 0);
                        }),
                        0, 2, 0);
                }),
                0, 1, 0);
        }),
        0, 0, 0);
    DeferredCallQueue::Drain();
    // Orders 0, 1, 2 and 3 run first and only schedule. Then the end of the pass yields 10, 11,
    // 12, the failure and 13, and generation 1 yields the final 1.
    EXPECT_EQ(m_Ran, (std::vector<int32_t>{10, 11, 12, 13, 1}));
    EXPECT_NE(TakeLog().find("end broke"), std::string::npos);
    EXPECT_EQ(DeferredCallQueue::GetCurrentGeneration(), 0);
}

TEST_F(DeferredCallQueueTest, WhatAPassEndCallSchedulesRunsWhereItWouldAfterASeparateEntry)
{
    // 20 comes before the pass end, so it runs before the next pass-end call; 31 and 32 share a
    // place but were scheduled by different calls, so they run in that order, after 22.
    DeferredCallQueue::ScheduleAtPassEnd(DeferredCall::FromLambda([this] {
        m_Ran.push_back(19);
        DeferredCallQueue::Schedule(Record(31), 0, DeferredCallQueue::kLast, 0);
        DeferredCallQueue::Schedule(Record(20), 0, 5, 0);
    }));
    DeferredCallQueue::ScheduleAtPassEnd(DeferredCall::FromLambda([this] {
        m_Ran.push_back(21);
        DeferredCallQueue::Schedule(Record(32), 0, DeferredCallQueue::kLast, 0);
    }));
    // Queued before the drain begins, so 22 precedes 31 and 32, which are scheduled at the same
    // place only while the drain is running.
    DeferredCallQueue::ScheduleAtPassEnd(Record(22));
    DeferredCallQueue::Drain();
    EXPECT_EQ(m_Ran, (std::vector<int32_t>{19, 20, 21, 22, 31, 32}));
}

TEST_F(DeferredCallQueueTest, SharedCallsAreCancelledOneByOneAndAHandleKeptAfterTheRunDoesNothing)
{
    // All three calls share generation 0 and order 4. Cancelling the first and the third leaves
    // the middle one, which covers removal at both ends of the group.
    Tarnwell::SortedQueueHandle first = DeferredCallQueue::ScheduleShared(Record(1), 0, 4, 0);
    DeferredCallQueue::ScheduleShared(Record(2), 0, 4, 0);
    Tarnwell::SortedQueueHandle third = DeferredCallQueue::ScheduleShared(Record(3), 0, 4, 0);
    DeferredCallQueue::Cancel(first);
    DeferredCallQueue::Cancel(third);
    DeferredCallQueue::Drain();
    EXPECT_EQ(m_Ran, std::vector<int32_t>{2});

    // The group is reused: the old handle names the same place but not this use of it.
    DeferredCallQueue::ScheduleShared(Record(4), 0, 4, 0);
    // The handle is stale, since its group has already run. Had it matched by place alone, it
    // would have cancelled tag 4.
    DeferredCallQueue::Cancel(first);
    DeferredCallQueue::Drain();
    EXPECT_EQ(m_Ran, (std::vector<int32_t>{2, 4}));

    // Cancelling every call, in either order, leaves nothing behind; the next call of the place runs.
    for (bool lastFirst : {false, true})
    {
        Tarnwell::SortedQueueHandle a = DeferredCallQueue::ScheduleShared(Record(5), 0, 4, 0);
        Tarnwell::SortedQueueHandle b = DeferredCallQueue::ScheduleShared(Record(6), 0, 4, 0);
        DeferredCallQueue::Cancel(lastFirst ? b : a);
        DeferredCallQueue::Cancel(lastFirst ? a : b);
        // By now a is already cancelled in both rounds, so this repeated cancel must have no
        // effect.
        DeferredCallQueue::Cancel(a);
    }
    DeferredCallQueue::ScheduleShared(Record(7), 0, 4, 0);
    DeferredCallQueue::Drain();
    EXPECT_EQ(m_Ran, (std::vector<int32_t>{2, 4, 7}));
}

TEST_F(DeferredCallQueueTest, ASharedCallThatCancelsItselfAndFailsIsLoggedAndTheNextOneRuns)
{
    Tarnwell::SortedQueueHandle own;
    // The handle gets its value only when ScheduleShared returns, after the lambda has been built.
    // The lambda therefore holds a pointer and reads the handle when it runs; a copy taken here
    // would be the empty one.
    Tarnwell::SortedQueueHandle* ownHandle = &own;
    own = DeferredCallQueue::ScheduleShared(DeferredCall::FromLambda([ownHandle] {
                                                DeferredCallQueue::Cancel(*ownHandle);
                                                SR::Raise<System::ArgumentException>("cancelled itself");
                                            }),
                                            0, 4, 0);
    DeferredCallQueue::ScheduleShared(Record(2), 0, 4, 0);
    DeferredCallQueue::Drain();
    EXPECT_EQ(m_Ran, std::vector<int32_t>{2});
    EXPECT_NE(TakeLog().find("cancelled itself"), std::string::npos);
}

TEST_F(DeferredCallQueueTest, AFailingCallIsLoggedAndTheUpdaterDrainsEachFrameAndComesBack)
{
    DeferredCallQueue::Schedule(DeferredCall::FromLambda([] { SR::Raise<System::ArgumentException>("call broke"); }), 0,
                                0, 0);
    DeferredCallQueue::Schedule(Record(1), 0, 1, 0);
    ASSERT_TRUE(DeferredCallQueue::IsInstalled());
    // No Drain here: the frame has to reach the queue through the installed updater.
    Frame();
    EXPECT_EQ(m_Ran, std::vector<int32_t>{1});
    EXPECT_NE(TakeLog().find("call broke"), std::string::npos);

    Ref<MirelEngine::GameObject> updater = DeferredCallQueue::updater;
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(updater.Get()), false);
    EXPECT_FALSE(DeferredCallQueue::IsInstalled());
    // Scheduling installs a new updater when the former one has been destroyed, and the next frame
    // proves that it drains too.
    DeferredCallQueue::Schedule(Record(2), 0, 0, 0);
    EXPECT_TRUE(DeferredCallQueue::IsInstalled());
    Frame();
    EXPECT_EQ(m_Ran, (std::vector<int32_t>{1, 2}));
}
} // namespace
