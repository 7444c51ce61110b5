#include "Runtime/Core/Jobs/JobSystem.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <ctime>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Each test owns the job system for its duration.
class JobSystemTest : public testing::Test
{
protected:
    void TearDown() override { DestroyJobSystem(); }
    void Create(uint32_t workers) { CreateJobSystemWithWorkerCount(workers, "Mirel Job System", "Worker Thread"); }
};

int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        if (line == name)
            ++count;
    }
    closedir(tasks);
    return count;
}

// Three jobs and a combine that records what it saw.
struct CombineProbe
{
    std::atomic<int> jobsDone{0};
    std::atomic<int> combines{0};
    int jobsSeenByCombine = -1;
    bool groupDoneSeenByCombine = true;
    ThreadId jobThreads[3]{};
    ThreadId combineThread{};
    // Published before the jobs may go on, so that the combine can look at its own group.
    JobGroupHandle handle;
    std::atomic<bool> go{false};
};

void ProbeJob(void* userData, uint32_t index)
{
    CombineProbe* probe = static_cast<CombineProbe*>(userData);
    while (!probe->go.load())
        CpuYield();
    // Spread the jobs over the workers.
    for (int i = 0; i < 1000; ++i)
        CpuYield();
    probe->jobThreads[index] = GetCurrentThreadId();
    probe->jobsDone.fetch_add(1);
}

void ProbeCombine(void* userData)
{
    CombineProbe* probe = static_cast<CombineProbe*>(userData);
    probe->jobsSeenByCombine = probe->jobsDone.load();
    probe->groupDoneSeenByCombine = IsJobGroupDone(probe->handle);
    probe->combineThread = GetCurrentThreadId();
    probe->combines.fetch_add(1);
}
}

TEST_F(JobSystemTest, CreateJobSystemStartsOneWorkerPerProcessorButOne)
{
    CreateJobSystem("Mirel Job System", "Worker Thread");
    const uint32_t expected = std::min<uint32_t>(GetProcessorCount() - 1, 128);
    EXPECT_EQ(GetJobQueueWorkerCount(), expected);
    EXPECT_STREQ(GetJobSystem()->GetGroupName(), "Mirel Job System");

    std::atomic<int> ran{0};
    JobGroupHandle handle;
    ScheduleJobForEach(handle, [](void* userData, uint32_t) { Increment(userData); }, &ran, 64, nullptr);
    SyncJobGroup(handle);
    EXPECT_EQ(ran.load(), 64);

    // A worker names itself when it starts running; give the last ones a moment to get there.
    int named = CountThreadsNamed("Worker Thread");
    for (int attempt = 0; attempt < 2000 && named != int(expected); ++attempt)
    {
        Thread::Sleep(0.001);
        named = CountThreadsNamed("Worker Thread");
    }
    EXPECT_EQ(named, int(expected));

    DestroyJobSystem();
    EXPECT_EQ(GetJobSystem(), nullptr);
    EXPECT_EQ(CountThreadsNamed("Worker Thread"), 0);
}

namespace
{
// Processor time the job system's workers have used, in seconds.
double WorkerCpuSeconds()
{
    double seconds = 0.0;
    for (uint32_t i = 0; i < GetJobQueueWorkerCount(); ++i)
    {
        clockid_t clock;
        timespec used{};
        if (pthread_getcpuclockid(GetJobSystem()->GetThread(i)->GetPlatformThread().GetHandle(), &clock) == 0 &&
            clock_gettime(clock, &used) == 0)
            seconds += double(used.tv_sec) + double(used.tv_nsec) * 1e-9;
    }
    return seconds;
}
}

// Frames that schedule one small job per worker and then leave the workers idle: a worker that
// finds no more work sleeps after a few microseconds, so such a frame costs the workers little
// more than the jobs and their wake-ups.
TEST_F(JobSystemTest, IdleWorkersSleepSoonAfterTheLastJob)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the instrumented wake-ups alone cost more than the bound";
#endif
    constexpr uint32_t kWorkers = 3;
    constexpr int kFrames = 100;
    Create(kWorkers);
    std::atomic<int> ran{0};
    auto frame = [&ran] {
        JobGroupHandle handle;
        ScheduleJobForEach(handle, [](void* userData, uint32_t) { Increment(userData); }, &ran, kWorkers, nullptr);
        SyncJobGroup(handle);
        Thread::Sleep(0.002);
    };
    frame();
    const double before = WorkerCpuSeconds();
    for (int i = 0; i < kFrames; ++i)
        frame();
    const double perFrame = (WorkerCpuSeconds() - before) / kFrames;
    EXPECT_EQ(ran.load(), int(kWorkers) * (kFrames + 1));
    // A wake-up and a sleep take some tens of microseconds of a worker's time on a busy machine; a
    // worker that kept polling for a hundred microseconds after its job would take twice the bound.
    EXPECT_LT(perFrame, 50e-6 * kWorkers) << "worker processor time per frame: " << perFrame * 1e6 << " us";
}

namespace
{
constexpr double kLongJobSeconds = 0.03;

// One job that runs for the given seconds and short jobs parked behind it, each counting itself in
// ran; the calling thread waits for both groups.
void LongJobThenParkedShortJobs(std::atomic<int>& ran, const double& seconds, uint32_t shortJobs)
{
    JobGroupHandle first;
    ScheduleJob(first, [](void* userData) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(*static_cast<const double*>(userData));
        while (std::chrono::steady_clock::now() < until)
            CpuYield();
    }, const_cast<double*>(&seconds), kJobScheduleImmediate);
    JobGroupHandle second;
    ScheduleJobForEachDepends(second, [](void* userData, uint32_t) { Increment(userData); }, &ran, shortJobs, first,
                              nullptr, kJobScheduleImmediate);
    SyncJobGroup(second);
    SyncJobGroup(first);
}
}

// One long job with jobs parked behind it and the main thread waiting for them: the parked jobs
// are no work for the other workers until the long one ends, so they sleep meanwhile instead of
// polling for them (or for the waiter's next group) the whole time.
TEST_F(JobSystemTest, WorkersSleepWhileTheJobsLeftAreParkedBehindALongOne)
{
    constexpr uint32_t kWorkers = 4;
    Create(kWorkers);
    std::atomic<int> ran{0};
    auto round = [&ran] { LongJobThenParkedShortJobs(ran, kLongJobSeconds, 8); };
    round();
    const double before = WorkerCpuSeconds();
    for (int i = 0; i < 3; ++i)
        round();
    const double idle = (WorkerCpuSeconds() - before) / 3 - kLongJobSeconds;
    EXPECT_EQ(ran.load(), 8 * 4);
    // Sleeping ones take a few wake-ups' worth (a fraction of a millisecond); three that keep
    // yielding and looking take milliseconds.
    EXPECT_LT(idle, kLongJobSeconds / 20) << "idle workers' processor time per round: " << idle * 1e3 << " ms";
}

namespace
{
// Each worker's processor time, in nanoseconds.
std::vector<int64_t> WorkerCpuNanoseconds()
{
    std::vector<int64_t> used(GetJobQueueWorkerCount(), -1);
    for (uint32_t i = 0; i < used.size(); ++i)
    {
        clockid_t clock;
        timespec t{};
        if (pthread_getcpuclockid(GetJobSystem()->GetThread(i)->GetPlatformThread().GetHandle(), &clock) == 0 &&
            clock_gettime(clock, &t) == 0)
            used[i] = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    return used;
}
} // namespace

// Sleeping workers and one job, then short jobs released behind it: a worker runs only when the
// ready work needs it, not every worker at each release. The woken ones are those whose processor
// time moved during the round; the fewest of three rounds is taken, as a busy machine may delay the
// first worker long enough for a second to find work.
TEST_F(JobSystemTest, ReleasedJobsWakeWorkersOneAfterAnotherOnlyWhileWorkIsLeft)
{
    constexpr uint32_t kWorkers = 8;
    Create(kWorkers);
    std::atomic<int> ran{0};
    static constexpr double kLongSeconds = 0.002;
    auto round = [&ran] { LongJobThenParkedShortJobs(ran, kLongSeconds, kWorkers); };
    round();
    int fewest = int(kWorkers);
    for (int i = 0; i < 3; ++i)
    {
        // Long enough for every worker's look for work to end in sleep.
        Thread::Sleep(0.02);
        const std::vector<int64_t> before = WorkerCpuNanoseconds();
        round();
        const std::vector<int64_t> after = WorkerCpuNanoseconds();
        int woken = 0;
        for (uint32_t w = 0; w < kWorkers; ++w)
            woken += after[w] != before[w] ? 1 : 0;
        fewest = std::min(fewest, woken);
    }
    EXPECT_EQ(ran.load(), int(kWorkers) * 4);
    // The long job's worker and the one its first short job wakes.
    EXPECT_LE(fewest, 3);
}

namespace
{
// A worker that ends its look (or a slice of its longer one) while two jobs are scheduled that
// woke nobody, as it still counted as looking: the hook at the look's end schedules them, where a
// preemption would have let another thread do so. The first of the two to start waits for the
// other to start on another thread, which only a worker woken meanwhile can do. One record for
// every round, so that a hook call racing the round's end never sees it go.
struct LookEndRound
{
    std::atomic<bool> longLook{false};
    // 0 not armed, 1 armed, 2 the hook took the round and schedules the pair.
    std::atomic<int> phase{0};
    std::atomic<bool> scheduled{false};
    JobGroupHandle pair;
    std::atomic<int> pairStarted{0};
    std::atomic<int> pairDone{0};
    std::atomic<bool> overlapped{false};
    // With one worker there is no other for the wake to reach: the pair only has to run.
    std::atomic<bool> awaitsOverlap{true};

    void Reset(bool longer, bool overlapExpected)
    {
        phase = 0;
        longLook = longer;
        awaitsOverlap = overlapExpected;
        scheduled = false;
        pair.Clear();
        pairStarted = 0;
        pairDone = 0;
        overlapped = false;
    }
};
LookEndRound s_LookEnd;

constexpr double kOverlapWaitSeconds = 3.0;

template <class Condition>
bool WaitUntil(Condition condition, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition() && std::chrono::steady_clock::now() < until)
        CpuYield();
    return condition();
}

void LookEndPairJob(void*, uint32_t)
{
    if (s_LookEnd.pairStarted.fetch_add(1) == 0 && s_LookEnd.awaitsOverlap.load())
        s_LookEnd.overlapped = WaitUntil([] { return s_LookEnd.pairStarted.load() == 2; }, kOverlapWaitSeconds);
    s_LookEnd.pairDone.fetch_add(1);
}

void LookEndHook(bool goesOnSpinning)
{
    int armed = 1;
    if (goesOnSpinning != s_LookEnd.longLook.load() || !s_LookEnd.phase.compare_exchange_strong(armed, 2))
        return;
    ScheduleJobForEach(s_LookEnd.pair, &LookEndPairJob, nullptr, 2, nullptr, kJobScheduleImmediate);
    s_LookEnd.scheduled = true;
}

bool PairDone()
{
    return s_LookEnd.pairDone.load() == 2;
}

// Keeps the main thread counted as a waiter, and off the ready stack, until the pair has run. It
// arms the round only when the main thread runs it: a worker may take it first, and then there is
// no round.
void LookEndBlocker(void*)
{
    if (!CurrentThreadIsMainThread())
        return;
    s_LookEnd.phase = 1;
    // The woken worker's longer look reaches the hook within a slice or two.
    WaitUntil([] { return s_LookEnd.phase.load() != 1; }, 1.0);
    int armed = 1;
    if (!s_LookEnd.phase.compare_exchange_strong(armed, 0))
        WaitUntil(&PairDone, 2 * kOverlapWaitSeconds);
}

struct LookEndHookScope
{
    LookEndHookScope() { SetJobLookEndHookForTesting(&LookEndHook); }
    ~LookEndHookScope() { SetJobLookEndHookForTesting(nullptr); }
};
} // namespace

// Jobs scheduled while a worker counts as looking wake nobody; a worker that then stops looking,
// at the end of its look or of a slice of the longer look while a thread waits, takes them as one
// woken for them: its first job wakes the next worker, and they run side by side. At every pool
// size, from a lone worker (the pair runs, with nobody to wake) to more workers than cores here.
class JobLookEndTest : public JobSystemTest, public testing::WithParamInterface<uint32_t>
{
};

TEST_P(JobLookEndTest, AWorkerThatStopsLookingPassesTheWakeOnForWorkMadeReadyMeanwhile)
{
    const uint32_t workers = GetParam();
    Create(workers);
    LookEndHookScope hook;
    for (const bool longLook : {false, true})
    {
        SCOPED_TRACE(longLook ? "a slice of the longer look" : "the look's end");
        bool ranRound = false;
        for (int attempt = 0; attempt < 50 && !ranRound; ++attempt)
        {
            // Every worker asleep, so that only a wake brings a second one.
            Thread::Sleep(0.02);
            s_LookEnd.Reset(longLook, workers > 1);
            JobGroupHandle start;
            std::atomic<int> ran{0};
            if (longLook)
            {
                ScheduleJob(start, &LookEndBlocker, nullptr, kJobScheduleImmediate);
                SyncJobGroup(start);
            }
            else
            {
                // The job's worker looks for more once it is done, with no thread waiting. The
                // main thread stays off the ready stack until the pair has run.
                s_LookEnd.phase = 1;
                ScheduleJob(start, &Increment, &ran, kJobScheduleImmediate);
                WaitUntil([] { return s_LookEnd.phase.load() != 1; }, 1.0);
                int armed = 1;
                if (!s_LookEnd.phase.compare_exchange_strong(armed, 0))
                    WaitUntil(&PairDone, 2 * kOverlapWaitSeconds);
                SyncJobGroup(start);
            }
            ranRound = s_LookEnd.phase.load() == 2;
            if (ranRound)
            {
                WaitUntil([] { return s_LookEnd.scheduled.load(); }, 10.0);
                SyncJobGroup(s_LookEnd.pair);
                EXPECT_TRUE(PairDone());
                if (workers > 1)
                {
                    EXPECT_TRUE(s_LookEnd.overlapped.load()) << "the second job waited for the first one's worker";
                }
            }
        }
        EXPECT_TRUE(ranRound) << "no worker's look ended while the round was armed";
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, JobLookEndTest, testing::Values(1u, 2u, 8u, 14u),
                         [](const testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); });

TEST_F(JobSystemTest, CombineRunsOnceAfterTheJobsOnAJobsThread)
{
    struct Case { uint32_t workers; uint32_t flags; };
    const Case cases[] = {{0, kJobScheduleDeferred}, {0, kJobScheduleImmediate}, {1, kJobScheduleDeferred},
                          {3, kJobScheduleDeferred}, {3, kJobScheduleImmediate | 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "workers " << c.workers << " flags " << c.flags);
        Create(c.workers);
        for (int round = 0; round < 20; ++round)
        {
            CombineProbe probe;
            JobGroupHandle handle;
            ScheduleJobForEach(handle, &ProbeJob, &probe, 3, &ProbeCombine, c.flags);
            probe.handle = handle;
            probe.go = true;
            const JobGroupHandle watched = handle;
            SyncJobGroup(handle);
            EXPECT_EQ(handle.group, nullptr);
            EXPECT_TRUE(IsJobGroupDone(watched));
            EXPECT_EQ(probe.combines.load(), 1);
            EXPECT_EQ(probe.jobsSeenByCombine, 3);
            EXPECT_FALSE(probe.groupDoneSeenByCombine);
            // Whichever thread finished the last job runs the combine.
            EXPECT_TRUE(probe.combineThread == probe.jobThreads[0] || probe.combineThread == probe.jobThreads[1] ||
                        probe.combineThread == probe.jobThreads[2]);
        }
        DestroyJobSystem();
    }
}

TEST_F(JobSystemTest, SyncFinishesEveryKindWithoutWorkers)
{
    Create(0);
    std::atomic<int> ran{0};
    const uint32_t flags[] = {kJobScheduleDeferred, kJobScheduleImmediate};
    for (uint32_t flag : flags)
    {
        ran = 0;
        JobGroupHandle single, forEach, different;
        ScheduleJob(single, &Increment, &ran, flag);
        ScheduleJobForEach(forEach, [](void* userData, uint32_t) { Increment(userData); }, &ran, 5, nullptr, flag);
        const JobFunctionAndData pairs[] = {{&Increment, &ran}, {&Increment, &ran}};
        ScheduleDifferentJobsDepends(different, pairs, 2, forEach, flag);
        EXPECT_EQ(ran.load(), 0);
        SyncJobGroup(different);
        SyncJobGroup(single);
        SyncJobGroup(forEach);
        EXPECT_EQ(ran.load(), 8);
    }
}

namespace
{
struct OrderProbe
{
    std::atomic<int> dependencyJobsDone{0};
    std::atomic<int> violations{0};
    std::atomic<int> dependentJobsDone{0};
};

void DependencyJob(void* userData, uint32_t)
{
    for (int i = 0; i < 2000; ++i)
        CpuYield();
    static_cast<OrderProbe*>(userData)->dependencyJobsDone.fetch_add(1);
}

void DependentJob(void* userData)
{
    OrderProbe* probe = static_cast<OrderProbe*>(userData);
    if (probe->dependencyJobsDone.load() != 8)
        probe->violations.fetch_add(1);
    probe->dependentJobsDone.fetch_add(1);
}
}

TEST_F(JobSystemTest, DependentJobsRunOnlyAfterTheDependencyFinished)
{
    struct Case { uint32_t workers; uint32_t dependencyFlags; uint32_t flags; };
    const Case cases[] = {{0, kJobScheduleDeferred, kJobScheduleDeferred}, {2, kJobScheduleDeferred, kJobScheduleImmediate},
                          {2, kJobScheduleImmediate, kJobScheduleDeferred}, {3, kJobScheduleDeferred, kJobScheduleDeferred}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "workers " << c.workers);
        Create(c.workers);
        for (int round = 0; round < 20; ++round)
        {
            OrderProbe probe;
            JobGroupHandle dependency, dependent;
            ScheduleJobForEach(dependency, &DependencyJob, &probe, 8, nullptr, c.dependencyFlags);
            ScheduleJobDepends(dependent, &DependentJob, &probe, dependency, c.flags);
            // Syncing the dependent group starts the dependency first when nobody has.
            SyncJobGroup(dependent);
            EXPECT_EQ(probe.dependentJobsDone.load(), 1);
            EXPECT_EQ(probe.violations.load(), 0);
            EXPECT_TRUE(IsJobGroupDone(dependency));
        }
        DestroyJobSystem();
    }
}

TEST_F(JobSystemTest, SchedulingIntoAHandleSyncsItsGroupFirst)
{
    Create(0);
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    JobGroupHandle handle;
    ScheduleJob(handle, &Increment, &first, kJobScheduleDeferred);
    const JobGroupHandle previous = handle;
    EXPECT_FALSE(IsJobGroupDone(previous));
    ScheduleJob(handle, &Increment, &second, kJobScheduleDeferred);
    EXPECT_TRUE(IsJobGroupDone(previous));
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 0);
    SyncJobGroup(handle);
    EXPECT_EQ(second.load(), 1);
}

TEST_F(JobSystemTest, EmptySchedulesLeaveHandlesAlone)
{
    Create(1);
    std::atomic<int> ran{0};
    JobGroupHandle handle;
    ScheduleJob(handle, &Increment, &ran);
    const JobGroupHandle before = handle;
    ScheduleDifferentJobs(handle, nullptr, 0);
    EXPECT_EQ(handle.group, before.group);
    EXPECT_EQ(handle.generation, before.generation);

    std::atomic<int> combines{0};
    ScheduleJobForEach(handle, [](void*, uint32_t) {}, &combines, 0, &Increment);
    EXPECT_EQ(handle.group, nullptr);
    EXPECT_TRUE(IsJobGroupDone(handle));
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(combines.load(), 0);
}

TEST_F(JobSystemTest, AHandleOfAReusedGroupRecordIsDone)
{
    Create(0);
    std::atomic<int> ran{0};
    JobGroupHandle handle;
    ScheduleJob(handle, &Increment, &ran);
    const JobGroupHandle stale = handle;
    SyncJobGroup(handle);
    // The pool hands the same record back, one use (a tag step of 2) later.
    ScheduleJob(handle, &Increment, &ran, kJobScheduleDeferred);
    ASSERT_EQ(handle.group, stale.group);
    EXPECT_EQ(handle.generation, stale.generation + 2);
    EXPECT_TRUE(IsJobGroupDone(stale));
    EXPECT_FALSE(IsJobGroupDone(handle));
    JobGroupHandle staleCopy = stale;
    SyncJobGroup(staleCopy);
    EXPECT_FALSE(IsJobGroupDone(handle));
    SyncJobGroup(handle);
    EXPECT_EQ(ran.load(), 2);
}

TEST_F(JobSystemTest, MainThreadGroupsRunOnlyOnTheMainThread)
{
    Create(2);
    std::atomic<int> ran{0};
    static std::atomic<bool> onMainThread;
    onMainThread = false;
    JobGroupHandle handle;
    ScheduleJob(handle, [](void* userData) {
        onMainThread = CurrentThreadIsMainThread();
        Increment(userData);
    }, &ran, kJobScheduleMainThread);
    EXPECT_FALSE(IsJobGroupDone(handle));
    EXPECT_TRUE(ExecuteOneMainThreadJob());
    EXPECT_FALSE(ExecuteOneMainThreadJob());
    EXPECT_TRUE(IsJobGroupDone(handle));
    EXPECT_TRUE(onMainThread.load());
    SyncJobGroup(handle);
    EXPECT_EQ(ran.load(), 1);
}

namespace
{
// Three plain jobs and a for-each of four with its combine, each as one main-thread group; every
// step notes what it saw and where it ran.
struct MainThreadChainProbe
{
    std::vector<int> plainOrder;
    std::atomic<int> forEachRuns[4]{};
    int forEachDoneSeenByCombine = -1;
    std::atomic<int> combines{0};
    std::atomic<int> offMainThread{0};
};
MainThreadChainProbe* s_ChainProbe = nullptr;

void NoteMainThread()
{
    if (!CurrentThreadIsMainThread())
        s_ChainProbe->offMainThread.fetch_add(1);
}
}

TEST_F(JobSystemTest, AMainThreadGroupRunsEveryJobAndItsCombineOnTheMainThread)
{
    Create(2);
    MainThreadChainProbe probe;
    s_ChainProbe = &probe;
    auto plain = [](void* userData) {
        NoteMainThread();
        s_ChainProbe->plainOrder.push_back(int(reinterpret_cast<intptr_t>(userData)));
    };
    const JobFunctionAndData plainJobs[] = {{plain, reinterpret_cast<void*>(intptr_t(0))},
                                            {plain, reinterpret_cast<void*>(intptr_t(1))},
                                            {plain, reinterpret_cast<void*>(intptr_t(2))}};
    JobGroupHandle plainGroup, forEachGroup;
    ScheduleDifferentJobs(plainGroup, plainJobs, 3, kJobScheduleMainThread);
    ScheduleJobForEach(forEachGroup, [](void*, uint32_t index) {
        NoteMainThread();
        s_ChainProbe->forEachRuns[index].fetch_add(1);
    }, nullptr, 4, [](void*) {
        NoteMainThread();
        int done = 0;
        for (const std::atomic<int>& runs : s_ChainProbe->forEachRuns)
            done += runs.load();
        s_ChainProbe->forEachDoneSeenByCombine = done;
        s_ChainProbe->combines.fetch_add(1);
    }, kJobScheduleMainThread);

    EXPECT_TRUE(ExecuteOneMainThreadJob());
    EXPECT_TRUE(ExecuteOneMainThreadJob());
    EXPECT_FALSE(ExecuteOneMainThreadJob());
    EXPECT_EQ(probe.plainOrder, (std::vector<int>{0, 1, 2}));
    for (const std::atomic<int>& runs : probe.forEachRuns)
        EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(probe.combines.load(), 1);
    EXPECT_EQ(probe.forEachDoneSeenByCombine, 4);
    EXPECT_EQ(probe.offMainThread.load(), 0);
    // A group that never finished would keep a sync waiting for good.
    for (JobGroupHandle* handle : {&plainGroup, &forEachGroup})
    {
        EXPECT_TRUE(IsJobGroupDone(*handle));
        if (IsJobGroupDone(*handle))
            SyncJobGroup(*handle);
    }
    s_ChainProbe = nullptr;
}

namespace
{
// Runs the steps in a child process that must end within the limit: a wait that never returns
// fails the case instead of hanging the suite, and a stack that overflows fails it instead of
// ending the suite.
constexpr unsigned kChildTimeLimitSeconds = 20;

void ExpectFinishesInAChild(void (*steps)(uint32_t), uint32_t argument)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(kChildTimeLimitSeconds);
            steps(argument);
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

std::atomic<int> s_BehindRan;
std::atomic<int> s_BehindRanBeforeMainThreadGroup;

void NoteMainThreadGroup(void*)
{
    s_BehindRanBeforeMainThreadGroup = s_BehindRan.load();
}

// The main thread takes work while a job waits behind a main-thread group that only it can run:
// had the job been handed out, the main thread would hold it and wait inside it for good.
constexpr uint32_t kBehindDeferred = 1;
constexpr uint32_t kWaitWithoutHelping = 2;

void MainThreadTakesWorkBesideAJobBehindAMainThreadGroup(uint32_t how)
{
    CreateJobSystemWithWorkerCount(0, "Mirel Job System", "Worker Thread");
    s_BehindRan = 0;
    s_BehindRanBeforeMainThreadGroup = -1;
    JobGroupHandle other, mainThreadGroup, behind;
    ScheduleJob(other, &Increment, &s_BehindRan, kJobScheduleImmediate);
    ScheduleJob(mainThreadGroup, &NoteMainThreadGroup, nullptr, kJobScheduleMainThread);
    ScheduleJobDepends(behind, &Increment, &s_BehindRan, mainThreadGroup,
                       (how & kBehindDeferred) != 0 ? kJobScheduleDeferred : kJobScheduleImmediate);
    if ((how & kWaitWithoutHelping) != 0)
    {
        // As the waits of background jobs and fence lists do: the main-thread queue is left alone.
        GetJobSystem()->WaitForGroup(other.group, other.generation, false);
    }
    else
    {
        while (HelpExecuteOneJob())
        {
        }
    }
    EXPECT_FALSE(IsJobGroupDone(behind));
    EXPECT_TRUE(ExecuteOneMainThreadJob());
    SyncJobGroup(behind);
    SyncJobGroup(other);
    EXPECT_EQ(s_BehindRanBeforeMainThreadGroup, 1);
    EXPECT_EQ(s_BehindRan.load(), 2);
    DestroyJobSystem();
}

// More jobs behind a main-thread group than a worker's stack could hold waits inside one another.
constexpr uint32_t kJobsBehindTheMainThreadGroup = 200000;

void ManyJobsWaitBehindAMainThreadGroup(uint32_t workers)
{
    CreateJobSystemWithWorkerCount(workers, "Mirel Job System", "Worker Thread");
    s_BehindRan = 0;
    s_BehindRanBeforeMainThreadGroup = -1;
    JobGroupHandle mainThreadGroup, behind;
    ScheduleJob(mainThreadGroup, &NoteMainThreadGroup, nullptr, kJobScheduleMainThread);
    ScheduleJobForEachDepends(behind, [](void*, uint32_t) { s_BehindRan.fetch_add(1); }, nullptr,
                              kJobsBehindTheMainThreadGroup, mainThreadGroup, nullptr, kJobScheduleImmediate);
    // Time for the workers to take the jobs, were they handed out before the group finished.
    Thread::Sleep(0.1);
    EXPECT_FALSE(IsJobGroupDone(behind));
    // Runs the main-thread group first, then helps with the jobs it released.
    SyncJobGroup(behind);
    EXPECT_EQ(s_BehindRanBeforeMainThreadGroup, 0);
    EXPECT_EQ(s_BehindRan.load(), int(kJobsBehindTheMainThreadGroup));
    EXPECT_TRUE(IsJobGroupDone(mainThreadGroup));
    DestroyJobSystem();
}
}

TEST(JobSystemDeathTest, JobsBehindAMainThreadGroupWaitParkedOnIt)
{
    const uint32_t cases[] = {0, kBehindDeferred, kWaitWithoutHelping};
    for (uint32_t how : cases)
    {
        SCOPED_TRACE(testing::Message() << ((how & kBehindDeferred) != 0 ? "deferred" : "immediate")
                                        << ((how & kWaitWithoutHelping) != 0 ? ", a wait without helping"
                                                                             : ", helping"));
        ExpectFinishesInAChild(&MainThreadTakesWorkBesideAJobBehindAMainThreadGroup, how);
    }
    ExpectFinishesInAChild(&ManyJobsWaitBehindAMainThreadGroup, 3);
}

namespace
{
// As a player started under taskset: the process may run on two processors of many.
void PinnedToTwoProcessorsStartsOneWorker(uint32_t)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
    {
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &two);
            ++kept;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
    EXPECT_EQ(GetProcessorCount(), 2u);
    CreateJobSystem("Mirel Job System", "Worker Thread");
    EXPECT_EQ(GetJobQueueWorkerCount(), 1u);
    DestroyJobSystem();
}
}

TEST(JobSystemDeathTest, TheWorkerCountFollowsTheProcessorsTheProcessMayRunOn)
{
    if (GetProcessorCount() < 3)
        GTEST_SKIP() << "needs three processors or more to pin the process to two";
    ExpectFinishesInAChild(&PinnedToTwoProcessorsStartsOneWorker, 0);
}

namespace
{
// A worker job that waits for a main-thread group which another thread schedules only once the
// main thread is asleep in its own wait.
std::atomic<JobGroup*> s_MainGroup;
std::atomic<uint32_t> s_MainGeneration;
std::atomic<bool> s_MainGroupReady;
std::atomic<bool> s_WaiterRunning;

void WaitForMainThreadGroup(void*)
{
    s_WaiterRunning = true;
    while (!s_MainGroupReady.load())
        CpuYield();
    JobGroupHandle handle{s_MainGroup.load(), s_MainGeneration.load()};
    SyncJobGroup(handle);
}
}

TEST_F(JobSystemTest, AWorkerWaitingForAMainThreadGroupIsNotLeftSpinning)
{
    Create(1);
    for (int round = 0; round < 10; ++round)
    {
        s_MainGroupReady = false;
        s_WaiterRunning = false;
        std::atomic<int> ran{0};
        JobGroupHandle worker;
        ScheduleJob(worker, &WaitForMainThreadGroup, nullptr, kJobScheduleImmediate);
        while (!s_WaiterRunning.load())
            CpuYield();
        std::thread scheduler([&ran] {
            Thread::Sleep(0.002);
            JobGroupHandle handle;
            ScheduleJob(handle, &Increment, &ran, kJobScheduleMainThread);
            s_MainGroup = handle.group;
            s_MainGeneration = handle.generation;
            s_MainGroupReady = true;
        });
        SyncJobGroup(worker);
        scheduler.join();
        EXPECT_EQ(ran.load(), 1);
    }
}

namespace
{
// The nested-wait trap: the only worker runs a job of X that waits for G; a job of another group
// that itself waits for X lies on the ready stack above G's work. Running it there would suspend
// X's job beneath a wait for X.
struct NestedTrap
{
    JobGroupHandle x;
    JobGroupHandle g;
    JobGroupHandle h;
    std::atomic<bool> xRunning{false};
    std::atomic<bool> gScheduled{false};
    std::atomic<bool> kRan{false};
    std::atomic<bool> kRanInsideX{false};
};
NestedTrap* s_Trap = nullptr;

void TrapK(void*)
{
    s_Trap->kRanInsideX = !IsJobGroupDone(s_Trap->x) && !CurrentThreadIsMainThread();
    // Waiting for X from inside X's own job would never return.
    if (s_Trap->kRanInsideX)
        return;
    JobGroupHandle x = s_Trap->x;
    SyncJobGroup(x);
    s_Trap->kRan = true;
}

void TrapG(void*)
{
    // Runs on the main thread: put k on top of the ready stack, then let X's job wait for G.
    ScheduleJob(s_Trap->h, &TrapK, nullptr, kJobScheduleImmediate);
    s_Trap->gScheduled = true;
    for (int i = 0; i < 200 && !s_Trap->kRan.load(); ++i)
        Thread::Sleep(0.0005);
}

void TrapX(void*)
{
    s_Trap->xRunning = true;
    while (!s_Trap->gScheduled.load())
        CpuYield();
    JobGroupHandle g = s_Trap->g;
    SyncJobGroup(g);
}
}

TEST_F(JobSystemTest, ANestedWaitDoesNotRunJobsThatMayWaitForItsOwnGroup)
{
    Create(1);
    NestedTrap trap;
    s_Trap = &trap;
    ScheduleJob(trap.x, &TrapX, nullptr, kJobScheduleImmediate);
    while (!trap.xRunning.load())
        CpuYield();
    ScheduleJob(trap.g, &TrapG, nullptr, kJobScheduleImmediate);
    // The worker is busy in X's job, so the main thread takes G's job.
    ASSERT_TRUE(HelpExecuteOneJob());
    SyncJobGroup(trap.h);
    SyncJobGroup(trap.x);
    EXPECT_TRUE(trap.kRan.load());
    EXPECT_FALSE(trap.kRanInsideX.load());
    s_Trap = nullptr;
}

namespace
{
void ScheduleAndSyncAMix(std::atomic<int>& ran)
{
    JobGroupHandle forEach, single, dependent, deferred;
    ScheduleJobForEach(forEach, [](void* userData, uint32_t) { Increment(userData); }, &ran, 32, &Increment,
                       kJobScheduleImmediate);
    ScheduleJob(single, &Increment, &ran, kJobScheduleDeferred);
    ScheduleJobDepends(dependent, &Increment, &ran, forEach, kJobScheduleDeferred);
    const JobFunctionAndData pairs[] = {{&Increment, &ran}, {&Increment, &ran}, {&Increment, &ran}};
    ScheduleDifferentJobsDepends(deferred, pairs, 3, single, kJobScheduleImmediate);
    SyncJobGroup(dependent);
    SyncJobGroup(deferred);
    SyncJobGroup(forEach);
    SyncJobGroup(single);
}
}

TEST_F(JobSystemTest, ASteadyScheduleAllocatesNoRecords)
{
    // Without workers the peak number of live records is the same every round.
    Create(0);
    std::atomic<int> ran{0};
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    ScheduleAndSyncAMix(ran);
    ScheduleAndSyncAMix(ran);
    const uint32_t warm = allocator->GetAllocationCount();
    for (int round = 0; round < 50; ++round)
        ScheduleAndSyncAMix(ran);
    EXPECT_EQ(allocator->GetAllocationCount(), warm);
    EXPECT_EQ(ran.load(), 52 * 38);
}

namespace
{
// A for-each job that schedules and syncs a small for-each of its own, so that workers take job
// records as well as hand them back.
void ScheduleNestedForEach(void* userData, uint32_t)
{
    JobGroupHandle inner;
    ScheduleJobForEach(inner, [](void* ran, uint32_t) { Increment(ran); }, userData, 8, nullptr,
                       kJobScheduleImmediate);
    SyncJobGroup(inner);
}

// The main thread helps instead of syncing, so that it never blocks: its first block makes the
// thread's waiter record, which lives on by design and would show up in the byte count.
void RunNestedRounds(std::atomic<int>& ran, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        JobGroupHandle outer;
        ScheduleJobForEach(outer, &ScheduleNestedForEach, &ran, 64, nullptr,
                           round % 2 == 0 ? kJobScheduleImmediate : kJobScheduleDeferred);
        while (!IsJobGroupDone(outer))
            HelpExecuteOneJob();
        SyncJobGroup(outer);
    }
}
}

namespace
{
// A job that schedules its successor and then stays in its function until released, as a physics
// step on a worker does while it hands over to the step's completion task.
struct HandOver
{
    std::atomic<int>* ran = nullptr;
    JobGroupHandle next;
    std::atomic<bool> handedOver{false};
    std::atomic<bool> release{true};
};

void HandOverAndLinger(void* userData)
{
    HandOver& handOver = *static_cast<HandOver*>(userData);
    ScheduleJob(handOver.next, &Increment, handOver.ran, kJobScheduleImmediate);
    handOver.handedOver.store(true);
    while (!handOver.release.load())
        CpuYield();
    Increment(handOver.ran);
}

// A hand-over on the worker, then one on the main thread. lingering: the worker's job is still in
// its function meanwhile, so more records are in use at once than when it has finished.
void RunHandOvers(std::atomic<int>& ran, bool lingering)
{
    HandOver onWorker;
    onWorker.ran = &ran;
    onWorker.release.store(!lingering);
    JobGroupHandle worker;
    ScheduleJob(worker, &HandOverAndLinger, &onWorker, kJobScheduleImmediate);
    // Not helped: only the worker may take that job.
    while (!onWorker.handedOver.load())
        CpuYield();
    if (!lingering)
        SyncJobGroup(worker);
    SyncJobGroup(onWorker.next);

    HandOver onMain;
    onMain.ran = &ran;
    JobGroupHandle main;
    ScheduleJob(main, &HandOverAndLinger, &onMain, kJobScheduleImmediate);
    SyncJobGroup(main);
    SyncJobGroup(onMain.next);
    onWorker.release.store(true);
    SyncJobGroup(worker);
}
}

// How many records are in use at once depends on how the threads interleave: rounds that warmed
// the pools with the worker's job always finished first do not leave a round where it finishes
// last short of records.
TEST_F(JobSystemTest, AWorkerStillInItsJobMakesNoRecords)
{
    Create(1);
    std::atomic<int> ran{0};
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    for (int round = 0; round < 3; ++round)
        RunHandOvers(ran, false);
    const uint32_t warm = allocator->GetAllocationCount();
    RunHandOvers(ran, true);
    EXPECT_EQ(allocator->GetAllocationCount(), warm);
    EXPECT_EQ(ran.load(), 4 * 4);
}

TEST_F(JobSystemTest, DestroyFreesEveryRecordWorkersHeld)
{
    // Workers keep the records they free for a while before handing them back; shutting down must
    // still free all of them, however the work was spread.
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    std::atomic<int> ran{0};
    Create(3);
    RunNestedRounds(ran, 2);
    DestroyJobSystem();
    const uint64_t before = allocator->GetUsedBytes();

    for (uint32_t workers : {1u, 3u})
    {
        Create(workers);
        RunNestedRounds(ran, 20);
        DestroyJobSystem();
        EXPECT_EQ(allocator->GetUsedBytes(), before) << workers << " workers";
    }
    EXPECT_EQ(ran.load(), 42 * 64 * 8);
}

TEST(JobQueue, ShutdownTwiceDoesTheWorkOnce)
{
    JobQueue queue(2, -1, 0, "Test Jobs", "Test Worker");
    std::atomic<int> ran{0};
    JobGroup* group = JobQueue::CreateGroup(1, nullptr, 0);
    group->lastJob->function.plain = &Increment;
    group->lastJob->userData = &ran;
    group->lastJob->index = 0;
    const JobGroupHandle handle = queue.ScheduleGroup(group, kJobScheduleDeferred);
    queue.WaitForGroup(handle.group, handle.generation, false);
    EXPECT_EQ(ran.load(), 1);
    queue.Shutdown();
    EXPECT_EQ(queue.GetSentinel(), nullptr);
    queue.Shutdown();
}

namespace
{
// One job on the queue, waited for; its record is back in the pools when this returns.
JobGroupHandle RunOneJob(JobQueue& queue, std::atomic<int>& ran)
{
    JobGroup* group = JobQueue::CreateGroup(1, nullptr, 0);
    group->lastJob->function.plain = &Increment;
    group->lastJob->userData = &ran;
    group->lastJob->index = 0;
    const JobGroupHandle handle = queue.ScheduleGroup(group, kJobScheduleDeferred);
    queue.WaitForGroup(handle.group, handle.generation, false);
    return handle;
}
}

TEST(JobQueue, ShuttingDownOneQueueLeavesTheRecordsOfAnotherAlone)
{
    // The job system and the background queue share the record pools: a record that one queue's
    // finished handle still names must outlive the other queue's shut-down, and the last queue
    // to go frees them all. The first round warms the main thread's waiter record.
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    uint64_t usedBefore = 0;
    for (int round = 0; round < 2; ++round)
    {
        std::atomic<int> ran{0};
        JobQueue* background = MIREL_NEW(JobQueue, kMemThread, 2, -1, 0u, "Test Background", "Test Background");
        JobQueue* frame = MIREL_NEW(JobQueue, kMemThread, 2, -1, 0u, "Test Jobs", "Test Worker");
        const JobGroupHandle finished = RunOneJob(*background, ran);
        RunOneJob(*frame, ran);
        MIREL_DELETE(frame, kMemThread);

        background->WaitForGroup(finished.group, finished.generation, false);
        EXPECT_TRUE(IsJobGroupDone(finished));
        const JobGroupHandle next = RunOneJob(*background, ran);
        EXPECT_TRUE(IsJobGroupDone(next));
        MIREL_DELETE(background, kMemThread);
        EXPECT_EQ(ran.load(), 3);
        if (round == 0)
            usedBefore = allocator->GetUsedBytes();
        else
            EXPECT_EQ(allocator->GetUsedBytes(), usedBefore);
    }
}

TEST(JobWorkerSemaphore, ReleaseNeverCountsAboveTheMaximum)
{
    JobWorkerSemaphore semaphore;
    semaphore.Create(3);
    semaphore.Release(2);
    EXPECT_EQ(semaphore.GetCount(), 2);
    semaphore.Release(5);
    EXPECT_EQ(semaphore.GetCount(), 3);
    semaphore.Wait();
    semaphore.Wait();
    EXPECT_EQ(semaphore.GetCount(), 1);

    // Two blocked waiters and a release of 1: both wake, the count goes to the maximum.
    semaphore.Wait();
    std::thread a([&] { semaphore.Wait(); });
    std::thread b([&] { semaphore.Wait(); });
    while (semaphore.GetCount() != -2)
        CpuYield();
    semaphore.Release(1);
    a.join();
    b.join();
    EXPECT_EQ(semaphore.GetCount(), 3);
    semaphore.Destroy();
}

TEST(JobWorkerSemaphore, ReleaseOneWakesOneBlockedWaiterAndStopsAtTheMaximum)
{
    JobWorkerSemaphore semaphore;
    semaphore.Create(2);
    std::atomic<int> woken{0};
    std::thread a([&] { semaphore.Wait(); ++woken; });
    std::thread b([&] { semaphore.Wait(); ++woken; });
    while (semaphore.GetCount() != -2)
        CpuYield();
    semaphore.ReleaseOne();
    while (woken.load() != 1)
        CpuYield();
    Thread::Sleep(0.01);
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(semaphore.GetCount(), -1);
    semaphore.ReleaseOne();
    a.join();
    b.join();
    EXPECT_EQ(semaphore.GetCount(), 0);
    for (int i = 0; i < 3; ++i)
        semaphore.ReleaseOne();
    EXPECT_EQ(semaphore.GetCount(), 2);
    semaphore.Destroy();
}
