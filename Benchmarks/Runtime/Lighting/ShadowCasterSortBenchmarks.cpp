// Sorting 100,000 shadow-caster records by their 64-bit keys (random keys over a few materials,
// priorities and depths) with the casters' introspective sort and its extra sort jobs (four for
// this count), against std::sort of the same records by key, with the job system at 0 workers
// (the extra jobs run on this thread when it waits for them); both timed on the thread's CPU
// clock, each from the same unsorted copy.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Camera/Lights/ShadowMapRendering.h"

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr size_t kRecords = 100000;

void SortAtZeroWorkers(benchmark::State& state)
{
    CreateJobSystemWithWorkerCount(0, "Shadows", "Shadow worker");
    std::mt19937 random(135);
    std::uniform_int_distribution<uint32_t> material(0, 40);
    std::uniform_int_distribution<uint32_t> priority(0, 3);
    std::uniform_real_distribution<float> depth(0.0f, 1.0f);
    std::vector<ShadowCasterSortRecord> source(kRecords);
    for (size_t i = 0; i < kRecords; ++i)
        source[i] = {ComputeShadowCasterSortKey(i % 16 == 0, material(random), priority(random), depth(random)),
                     uint32_t(i), uint64_t(i)};
    std::vector<ShadowCasterSortRecord> ours(kRecords);
    std::vector<ShadowCasterSortRecord> reference(kRecords);
    const int32_t jobs = GetShadowCasterSortJobLimit(kRecords);

    BenchmarkComparison comparison(state, {.ours = "caster_sort",
                                           .reference = "std_sort",
                                           .unitsPerRound = double(kRecords),
                                           .threadCpuTime = true});
    for (auto _ : state)
    {
        ours = source;
        reference = source;
        comparison.TimeOurs([&] { SortShadowCasterRecords(ours.data(), ours.size(), jobs); });
        comparison.TimeReference([&] {
            std::sort(reference.begin(), reference.end(),
                      [](const ShadowCasterSortRecord& a, const ShadowCasterSortRecord& b) { return a.key < b.key; });
        });
        if (ours.front().key != reference.front().key || ours.back().key != reference.back().key)
        {
            state.SkipWithError("the two sorts disagree");
            break;
        }
    }
    comparison.Report();
    state.counters["extra_jobs"] = double(jobs);
    DestroyJobSystem();
}
} // namespace

BENCHMARK(SortAtZeroWorkers)->Unit(benchmark::kMicrosecond)->Iterations(100);
