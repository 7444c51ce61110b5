// The job system against oneTBB and against a plain pool of std::threads behind one mutex-guarded
// queue, on the same work and the same thread count: the argument is the number of workers, and
// the calling thread helps in all three (TBB's arena gets workers + 1 slots). Compare rows with the
// same argument: EmptyJobs runs 100,000 empty jobs and waits; ForEach runs a 1,000,000-element
// for-each cut into the same block ranges for ours and the pool, TBB partitioning on its own.
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define MIREL_JOBS_CALLGRIND 1
#endif
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kEmptyJobs = 100000;
constexpr uint64_t kElements = 1000000;
constexpr uint64_t kMinElementsPerJob = 1024;

std::vector<float> g_Data(kElements, 1.0f);

// For instruction counts: run one benchmark under callgrind with --collect-atstart=no, and only
// iterations 2 to 11 of the process are counted (the first one warms the pools), so the total
// divided by 10 is the cost of one iteration. Outside valgrind the toggles cost a few instructions.
constexpr int kCountedIterations = 10;
int g_IterationsSeen = 0;

struct CountedIteration
{
    bool counted;
    CountedIteration() : counted(g_IterationsSeen >= 1 && g_IterationsSeen <= kCountedIterations)
    {
        ++g_IterationsSeen;
#ifdef MIREL_JOBS_CALLGRIND
        if (counted)
            CALLGRIND_TOGGLE_COLLECT;
#endif
    }
    ~CountedIteration()
    {
#ifdef MIREL_JOBS_CALLGRIND
        if (counted)
            CALLGRIND_TOGGLE_COLLECT;
#endif
    }
};

// One job system per worker count, kept from one repetition to the next so that every
// repetition measures warm job-record pools. It is replaced when a benchmark asks for another
// count, and released before the references run, so that they never share the processors with
// our idle workers; the last one goes at exit.
class BenchmarkJobSystem
{
public:
    static void Use(uint32_t workerCount)
    {
        if (GetJobSystem() != nullptr && workerCount == s_WorkerCount)
            return;
        Release();
        CreateJobSystemWithWorkerCount(workerCount, "Mirel Job System", "Worker Thread");
        s_WorkerCount = workerCount;
        static const bool releaseAtExit = [] {
            std::atexit(&Release);
            return true;
        }();
        (void)releaseAtExit;
    }

    static void Release()
    {
        if (GetJobSystem() != nullptr)
            DestroyJobSystem();
    }

private:
    static inline uint32_t s_WorkerCount = 0;
};

void Empty(void*)
{
    benchmark::ClobberMemory();
}

void ProcessRange(uint64_t start, uint64_t count)
{
    float* data = g_Data.data();
    for (uint64_t i = start; i < start + count; ++i)
        data[i] = data[i] * 0.999f + 1.0f;
}

// --- The reference pool: a deque of tasks behind one mutex, and a condition variable ---

class MutexThreadPool
{
public:
    using Task = void (*)(void* userData, uint64_t index);

    explicit MutexThreadPool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { WorkerLoop(); });
    }
    ~MutexThreadPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_WorkAvailable.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }

    void Submit(Task task, void* userData, uint64_t index)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Tasks.push_back(Item{task, userData, index});
            ++m_Unfinished;
        }
        m_WorkAvailable.notify_one();
    }

    // The caller runs tasks too until all are finished.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            if (!m_Tasks.empty())
            {
                RunOne(lock);
                continue;
            }
            if (m_Unfinished == 0)
                return;
            m_AllDone.wait(lock);
        }
    }

private:
    struct Item
    {
        Task task;
        void* userData;
        uint64_t index;
    };

    void RunOne(std::unique_lock<std::mutex>& lock)
    {
        const Item item = m_Tasks.front();
        m_Tasks.pop_front();
        lock.unlock();
        item.task(item.userData, item.index);
        lock.lock();
        if (--m_Unfinished == 0)
            m_AllDone.notify_all();
    }

    void WorkerLoop()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_WorkAvailable.wait(lock, [this] { return m_Quit || !m_Tasks.empty(); });
            if (m_Quit)
                return;
            RunOne(lock);
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_WorkAvailable;
    std::condition_variable m_AllDone;
    std::deque<Item> m_Tasks;
    uint64_t m_Unfinished = 0;
    bool m_Quit = false;
    std::vector<std::thread> m_Threads;
};

// The same block ranges for our for-each and the pool's.
struct ForEachRanges
{
    BlockRange ranges[16];
    uint64_t count = 0;
};

void ProcessBlock(void* userData, uint32_t index)
{
    const BlockRange& range = static_cast<ForEachRanges*>(userData)->ranges[index];
    ProcessRange(range.startIndex, range.itemCount);
}

// --- Empty jobs ---

void BM_JobSystem_EmptyJobs(benchmark::State& state)
{
    BenchmarkJobSystem::Use(uint32_t(state.range(0)));
    std::vector<JobFunctionAndData> jobs(kEmptyJobs, JobFunctionAndData{&Empty, nullptr});
    for (auto _ : state)
    {
        const CountedIteration counted;
        JobGroupHandle handle;
        ScheduleDifferentJobs(handle, jobs.data(), kEmptyJobs, kJobScheduleImmediate);
        SyncJobGroup(handle);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void BM_TBB_EmptyJobs(benchmark::State& state)
{
    BenchmarkJobSystem::Release();
    tbb::task_arena arena(int(state.range(0)) + 1);
    for (auto _ : state)
    {
        const CountedIteration counted;
        arena.execute([] {
            tbb::task_group group;
            for (uint32_t i = 0; i < kEmptyJobs; ++i)
                group.run([] { Empty(nullptr); });
            group.wait();
        });
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void BM_MutexPool_EmptyJobs(benchmark::State& state)
{
    BenchmarkJobSystem::Release();
    MutexThreadPool pool(int(state.range(0)));
    for (auto _ : state)
    {
        const CountedIteration counted;
        for (uint32_t i = 0; i < kEmptyJobs; ++i)
            pool.Submit([](void* userData, uint64_t) { Empty(userData); }, nullptr, i);
        pool.Wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

// --- For-each over a million elements ---

void BM_JobSystem_ForEach(benchmark::State& state)
{
    BenchmarkJobSystem::Use(uint32_t(state.range(0)));
    ForEachRanges ranges;
    for (auto _ : state)
    {
        const CountedIteration counted;
        ranges.count = ConfigureBlockRangesWithMinIndicesPerJob(ranges.ranges, kElements, kMinElementsPerJob);
        JobGroupHandle handle;
        ScheduleJobForEach(handle, &ProcessBlock, &ranges, uint32_t(ranges.count), nullptr, kJobScheduleImmediate);
        SyncJobGroup(handle);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kElements));
}

void BM_TBB_ForEach(benchmark::State& state)
{
    BenchmarkJobSystem::Release();
    tbb::task_arena arena(int(state.range(0)) + 1);
    for (auto _ : state)
    {
        const CountedIteration counted;
        arena.execute([] {
            tbb::parallel_for(tbb::blocked_range<uint64_t>(0, kElements, kMinElementsPerJob),
                              [](const tbb::blocked_range<uint64_t>& range) {
                                  ProcessRange(range.begin(), range.end() - range.begin());
                              });
        });
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kElements));
}

void BM_MutexPool_ForEach(benchmark::State& state)
{
    // The split ours makes for that many workers.
    const uint64_t workers = uint64_t(state.range(0));
    const uint64_t jobs = workers == 0 ? 1 : std::min<uint64_t>({(kElements + kMinElementsPerJob - 1) / kMinElementsPerJob,
                                                                  2 * workers + 2, 16});
    BenchmarkJobSystem::Release();
    MutexThreadPool pool{int(workers)};
    ForEachRanges ranges;
    for (auto _ : state)
    {
        const CountedIteration counted;
        ranges.count = ConfigureBlockRanges(ranges.ranges, kElements, jobs);
        for (uint64_t i = 0; i < ranges.count; ++i)
            pool.Submit([](void* userData, uint64_t index) { ProcessBlock(userData, uint32_t(index)); }, &ranges, i);
        pool.Wait();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kElements));
}
}

#define MIREL_WORKER_COUNTS Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime()

BENCHMARK(BM_JobSystem_EmptyJobs)->MIREL_WORKER_COUNTS;
BENCHMARK(BM_TBB_EmptyJobs)->MIREL_WORKER_COUNTS;
BENCHMARK(BM_MutexPool_EmptyJobs)->MIREL_WORKER_COUNTS;
BENCHMARK(BM_JobSystem_ForEach)->MIREL_WORKER_COUNTS;
BENCHMARK(BM_TBB_ForEach)->MIREL_WORKER_COUNTS;
BENCHMARK(BM_MutexPool_ForEach)->MIREL_WORKER_COUNTS;
