/*
 * Checks that a BackgroundJobQueue starts its workers once, can be stopped and restarted, and runs
 * main-thread callbacks in the order they were added. The first test has a queue of its own; the
 * second uses the singleton, because one of its callbacks adds another through
 * GetBackgroundJobQueue. The callbacks append their user data, an integer carried in the pointer,
 * to the vector behind s_Calls, which must therefore be set before a pass runs them.
 */
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{
std::vector<int>* s_Calls = nullptr;

void Record(void* userData)
{
    s_Calls->push_back(int(reinterpret_cast<intptr_t>(userData)));
}

void RecordAndAddAnother(void* userData)
{
    Record(userData);
    // Called in the middle of a pass; 99 tells this entry apart from those the test adds itself.
    GetBackgroundJobQueue().AddMainThreadCallback(&Record, reinterpret_cast<void*>(intptr_t(99)));
}
}

TEST(BackgroundJobQueue, StartsOneLowPriorityWorkerPerProcessorOnce)
{
    BackgroundJobQueue queue;
    ASSERT_TRUE(queue.IsRunning());
    JobQueue* jobs = queue.GetJobQueue();
    EXPECT_EQ(jobs->GetThreadCount(), GetProcessorCount());
    EXPECT_STREQ(jobs->GetGroupName(), "Background Workers");
    EXPECT_STREQ(jobs->GetThreadName(), "BackgroundWorker");
    for (uint32_t i = 0; i < jobs->GetThreadCount(); ++i)
        EXPECT_EQ(jobs->GetThread(i)->GetPriority(), kThreadPriorityLow);

    // The constructor has already started the queue, so a second Start returns false and leaves
    // the job queue as it was.
    EXPECT_FALSE(queue.Start());
    EXPECT_EQ(queue.GetJobQueue(), jobs);

    std::atomic<int> ran{0};
    JobGroupHandle handle = queue.ScheduleJob([](void* userData) { static_cast<std::atomic<int>*>(userData)->fetch_add(1); }, &ran);
    // Waits for the job, which writes to the local ran, before the value is read.
    queue.SyncJob(handle);
    EXPECT_EQ(ran.load(), 1);

    queue.Stop();
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_EQ(queue.GetJobQueue(), nullptr);
    EXPECT_TRUE(queue.Start());
    EXPECT_TRUE(queue.IsRunning());
}

TEST(BackgroundJobQueue, MainThreadCallbacksRunInOrderOnce)
{
    std::vector<int> calls;
    s_Calls = &calls;
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    ASSERT_TRUE(queue.IsRunning());
    queue.AddMainThreadCallback(&Record, reinterpret_cast<void*>(intptr_t(1)));
    queue.AddMainThreadCallback(&RecordAndAddAnother, reinterpret_cast<void*>(intptr_t(2)));
    queue.AddMainThreadCallback(&Record, reinterpret_cast<void*>(intptr_t(3)));

    queue.RunMainThreadCallbacks();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    // The one added during the pass runs on the next.
    queue.RunMainThreadCallbacks();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 99}));
    queue.RunMainThreadCallbacks();
    EXPECT_EQ(calls.size(), 4u);

    // Stopped: pending callbacks stay where they are until the queue runs again.
    queue.AddMainThreadCallback(&Record, reinterpret_cast<void*>(intptr_t(4)));
    queue.Stop();
    queue.RunMainThreadCallbacks();
    EXPECT_EQ(calls.size(), 4u);
    queue.Start();
    queue.RunMainThreadCallbacks();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 99, 4}));
    // Leave the singleton stopped: later tests own the record pools.
    queue.Stop();
    // The vector is a local of this test, so the pointer must not outlive it.
    s_Calls = nullptr;
}
