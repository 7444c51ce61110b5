#pragma once

// The one way a benchmark measures our code against a reference: both run in every iteration, one
// right after the other and each timed on its own, so that both see the same machine load; and the
// result is reported the same way everywhere. The counters are "<ours>_<unit>" and
// "<reference>_<unit>" (the time per unit of work, or the throughput in GB/s), and "ratio" = our
// time / the reference's time: below 1 ours is faster. A further reference timed in the same
// iterations adds "<name>_<unit>" and "ratio_<name>".
//
//   void FixedSizeReads(benchmark::State& state)
//   {
//       ...
//       CompareWithReference(
//           state, {.ours = "ours", .reference = "memcpy", .unitsPerRound = kValues},
//           [&] { ...our reads... },
//           [&] { ...the same reads with memcpy... });
//   }
//
// A benchmark whose iteration does more than run the two sides (untimed steps between them, a
// further reference, a check that stops the run) drives a BenchmarkComparison in its own loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

enum class BenchmarkUnit
{
    kNanoseconds,
    kMicroseconds,
    kMilliseconds,
    kGigabytesPerSecond, // units are bytes
};

// What is compared, and in which terms it is reported.
struct ComparedSides
{
    const char* ours = "ours";
    const char* reference = "reference";
    // The work one round of either side does, in the counters' units: calls, items or bytes.
    double unitsPerRound = 1;
    BenchmarkUnit unit = BenchmarkUnit::kNanoseconds;
    // Rounds each side runs in a row per iteration: a stretch long enough that switching between the
    // sides (caches and free lists left in the other side's state) does not dominate either.
    int roundsPerIteration = 1;
    // Time on the calling thread's CPU clock instead of the wall clock: what the sides cost the
    // thread that runs them, leaving out waits for work on other threads (a software GPU's).
    bool threadCpuTime = false;
    // Time on the process's CPU clock: what the sides cost every thread, including the work they
    // hand to other threads (a reader's, the job workers').
    bool processCpuTime = false;
};

// Accumulates the time of each side over the benchmark's iterations. One per benchmark run, on the
// benchmark's thread.
class BenchmarkComparison
{
public:
    BenchmarkComparison(benchmark::State& state, const ComparedSides& sides);

    // A further reference, timed with TimeReference(index) in the same iterations.
    int AddReference(const char* name);

    template <class Ours>
    void TimeOurs(Ours&& ours)
    {
        m_OursSeconds += Time(ours);
    }

    template <class Reference>
    void TimeReference(Reference&& reference, int index = 0)
    {
        m_References[size_t(index)].seconds += Time(reference);
    }

    // Writes the counters; once, after the timed loop.
    void Report();

private:
    struct Reference
    {
        std::string name;
        double seconds = 0;
    };

    template <class Side>
    double Time(Side& side) const
    {
        if (m_Sides.processCpuTime)
        {
            const double start = ProcessCpuSeconds();
            for (int round = 0; round < m_Sides.roundsPerIteration; ++round)
                side();
            return ProcessCpuSeconds() - start;
        }
        if (m_Sides.threadCpuTime)
        {
            const double start = ThreadCpuSeconds();
            for (int round = 0; round < m_Sides.roundsPerIteration; ++round)
                side();
            return ThreadCpuSeconds() - start;
        }
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        for (int round = 0; round < m_Sides.roundsPerIteration; ++round)
            side();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    double Rate(double seconds) const;
    static double ThreadCpuSeconds();
    static double ProcessCpuSeconds();

    benchmark::State& m_State;
    ComparedSides m_Sides;
    double m_OursSeconds = 0;
    std::vector<Reference> m_References;
};

// Runs ours, then the reference, in every iteration, and reports both and their ratio.
template <class Ours, class Reference>
void CompareWithReference(benchmark::State& state, const ComparedSides& sides, Ours&& ours, Reference&& reference)
{
    BenchmarkComparison comparison(state, sides);
    for (auto _ : state)
    {
        comparison.TimeOurs(ours);
        comparison.TimeReference(reference);
    }
    comparison.Report();
}
