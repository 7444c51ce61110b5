// What idle workers cost while one long job runs: a 500 µs job and 8 short jobs behind it (parked
// on it until it finishes), the calling thread waiting for them, at 8 workers against the same
// frame at 1 worker. The counters are the process's processor time per round on each side and
// "ratio" = 8 workers / 1 worker: the extra workers have nothing to do for most of the round, so
// a ratio near 1 means they slept instead of polling.
#include "Runtime/Core/Jobs/JobSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace
{
constexpr auto kLongJob = std::chrono::microseconds(500);
constexpr uint32_t kShortJobs = 8;

void LongJob(void*)
{
    const auto until = std::chrono::steady_clock::now() + kLongJob;
    while (std::chrono::steady_clock::now() < until)
    {
    }
}

void ShortJob(void* userData, uint32_t)
{
    benchmark::DoNotOptimize(userData);
}

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Process time of one round: the long job, the short ones behind it, the wait.
double Round()
{
    const double start = ProcessSeconds();
    JobGroupHandle first;
    ScheduleJob(first, &LongJob, nullptr, kJobScheduleImmediate);
    JobGroupHandle second;
    ScheduleJobForEachDepends(second, &ShortJob, nullptr, kShortJobs, first, nullptr, kJobScheduleImmediate);
    SyncJobGroup(second);
    SyncJobGroup(first);
    return ProcessSeconds() - start;
}

void IdleWorkersWhileOneJobRuns_EightVersusOneWorker(benchmark::State& state)
{
    double eight = 0.0;
    double one = 0.0;
    for (auto _ : state)
    {
        CreateJobSystemWithWorkerCount(8, "Mirel Job System", "Worker Thread");
        Round();
        for (int i = 0; i < 20; ++i)
            eight += Round();
        DestroyJobSystem();
        CreateJobSystemWithWorkerCount(1, "Mirel Job System", "Worker Thread");
        Round();
        for (int i = 0; i < 20; ++i)
            one += Round();
        DestroyJobSystem();
    }
    const double rounds = double(state.iterations()) * 20.0;
    state.counters["workers8_cpu_us"] = eight / rounds * 1e6;
    state.counters["workers1_cpu_us"] = one / rounds * 1e6;
    state.counters["ratio"] = one > 0.0 ? eight / one : 0.0;
}
BENCHMARK(IdleWorkersWhileOneJobRuns_EightVersusOneWorker)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace
