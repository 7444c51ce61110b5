// The GI solver's worker threads: named workers started once per call, tasks run on the workers
// only and each exactly once per ExecuteTasks, the stop query, stopping, the worker count, and the
// runtime replacing its update manager without leaving the old workers running.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace Kit = GIKit::Enlighten;

// The threads of this process whose name is "EnlightenWorker".
int CountWorkerThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        count += name == "EnlightenWorker" ? 1 : 0;
    }
    closedir(tasks);
    return count;
}

// Waits (at most five seconds) until count workers have started their loop, which they enter
// named: each says so in the log.
void WaitForStartedWorkers(const LogCapture& log, size_t count)
{
    for (int i = 0; i < 5000 && CountOf(log.Text(), "  Thread -> id: ") < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// What the test step does for one task: how often it ran, on which thread, and how many times it
// still reports more work.
struct TestWork
{
    std::atomic<int> steps{0};
    pthread_t thread{};
    int moreWork = 0;
};

bool TestStep(void* worker, uint32_t)
{
    TestWork* work = static_cast<TestWork*>(worker);
    work->thread = pthread_self();
    work->steps.fetch_add(1);
    return work->moreWork-- > 0;
}

struct StopAfter : Kit::ITaskStopQuery
{
    bool ShouldStop() const override { return true; }
};

TEST(GIWorkerThreads, StartingSetsUpNamedWorkersOncePerCall)
{
    HLRTThreadGroup* group = CreateHLRTThreadGroup(3);
    ASSERT_NE(group, nullptr);
    {
        LogCapture log;
        group->StopThreads();
        EXPECT_TRUE(group->GetThreads().empty()) << "never started: nothing to stop";
        EXPECT_EQ(log.Text(), "");
    }
    {
        LogCapture log;
        group->StartThreads();
        group->StartThreads();
        EXPECT_EQ(CountOf(log.Text(), "Setting up 3 worker threads for Enlighten.\n"), 2u) << log.Text();
        WaitForStartedWorkers(log, 6);
        ASSERT_EQ(group->GetThreads().size(), 3u);
        for (Thread* thread : group->GetThreads())
            EXPECT_STREQ(thread->GetName(), "EnlightenWorker");
        EXPECT_EQ(CountWorkerThreads(), 3) << "the first set was joined before the second started";
        // Every worker lowers its own priority and says so.
        group->StopThreads();
        EXPECT_EQ(CountOf(log.Text(), "  Thread -> id: "), 6u) << log.Text();
        EXPECT_EQ(CountOf(log.Text(), " -> priority: 1 \n"), 6u) << log.Text();
    }
    EXPECT_EQ(CountWorkerThreads(), 0);
    EXPECT_EQ(group->GetThreads().size(), 3u) << "the arrays keep their length";
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(group->GetThreads()[i], nullptr);
        EXPECT_EQ(group->GetWorkers()[i], nullptr);
    }
    group->Release();
}

TEST(GIWorkerThreads, EveryTaskRunsOnItsWorkerOncePerCall)
{
    for (const int32_t count : {1, 4})
    {
        SCOPED_TRACE(count);
        HLRTThreadGroup* group = MIREL_NEW(HLRTThreadGroup, kMemGI, count, &TestStep);
        group->StartThreads();
        std::vector<TestWork> work(static_cast<size_t>(count));
        std::vector<Kit::ThreadGroupTask> tasks(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            tasks[size_t(i)] = Kit::ThreadGroupTask{&work[size_t(i)], nullptr, uint32_t(i)};
        // Back to back: each call works on fresh semaphores, and none allocates, on any thread.
        constexpr int kCalls = 50;
        group->ExecuteTasks(tasks.data());
        const uint64_t allocations = GetAllocationCount();
        for (int call = 1; call < kCalls; ++call)
            group->ExecuteTasks(tasks.data());
        EXPECT_EQ(GetAllocationCount(), allocations);
        for (int32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(work[size_t(i)].steps.load(), kCalls);
            EXPECT_FALSE(pthread_equal(work[size_t(i)].thread, pthread_self())) << "never on the caller";
        }
        group->Release();
    }
}

TEST(GIWorkerThreads, ATaskStepsWhileWorkRemainsUntilItsStopQueryAsks)
{
    HLRTThreadGroup* group = MIREL_NEW(HLRTThreadGroup, kMemGI, 2, &TestStep);
    group->StartThreads();
    StopAfter stop;
    TestWork unbounded;
    unbounded.moreWork = 3;
    TestWork stopped;
    stopped.moreWork = 100;
    Kit::ThreadGroupTask tasks[2] = {{&unbounded, nullptr, 0}, {&stopped, &stop, 1}};
    group->ExecuteTasks(tasks);
    EXPECT_EQ(unbounded.steps.load(), 4) << "three more after the first";
    EXPECT_EQ(stopped.steps.load(), 1) << "the first step always runs";
    group->Release();
}

TEST(GIWorkerThreads, TheWorkerCountFollowsTheProcessorShare)
{
    struct Case
    {
        int32_t cores;
        int32_t usage;
        int32_t expected;
    };
    const Case cases[] = {
        {2, 100, 2}, {2, 49, 1}, {8, 25, 2}, {8, 0, 1}, {4, 150, 4}, {4, -10, 1}, {16, 75, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnlightenRuntimeManager::ComputeWorkerThreadCount(c.cores, c.usage), c.expected)
            << c.cores << " cores at " << c.usage;
    // Without lightmap settings a quarter of the processors.
    EXPECT_EQ(EnlightenRuntimeManager::ComputeWorkerThreadCount(8), 2);
}

TEST(GIWorkerThreads, ReplacingTheUpdateManagerStopsAndReleasesItsGroup)
{
    {
        LogCapture log;
        EnlightenRuntimeManager runtime(8);
        for (int round = 0; round < 3; ++round)
        {
            ASSERT_TRUE(runtime.RecreateUpdateManager());
            WaitForStartedWorkers(log, size_t(2 * (round + 1)));
            ASSERT_NE(runtime.GetThreadGroup(), nullptr);
            EXPECT_EQ(runtime.GetWorkerThreadCount(), 2);
            EXPECT_EQ(CountWorkerThreads(), 2) << "round " << round;
            runtime.GetUpdateManager()->Update();
        }
        runtime.ReleaseUpdateManager();
        EXPECT_EQ(CountWorkerThreads(), 0);
        EXPECT_EQ(runtime.GetThreadGroup(), nullptr);
        ASSERT_TRUE(runtime.RecreateUpdateManager());
    }
    EXPECT_EQ(CountWorkerThreads(), 0) << "the runtime's end takes its workers with it";
}

} // namespace
