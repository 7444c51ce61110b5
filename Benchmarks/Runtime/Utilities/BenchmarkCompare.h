#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Runs a stretch of ours, then the same stretch of the reference, in every iteration, and reports
// both per-byte times and their ratio ("ratio" = ours / reference; below 1 is faster).
template <class Ours, class Reference>
void CompareWithReference(benchmark::State& state, double bytesPerRound, Ours ours, Reference reference)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kRoundsPerStretch = 16;
    double oursSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int round = 0; round < kRoundsPerStretch; ++round)
            ours();
        const Clock::time_point middle = Clock::now();
        for (int round = 0; round < kRoundsPerStretch; ++round)
            reference();
        const Clock::time_point end = Clock::now();
        oursSeconds += std::chrono::duration<double>(middle - start).count();
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double bytes = double(state.iterations()) * kRoundsPerStretch * bytesPerRound;
    state.counters["ours_GBps"] = oursSeconds > 0 ? bytes / oursSeconds * 1e-9 : 0;
    state.counters["ref_GBps"] = referenceSeconds > 0 ? bytes / referenceSeconds * 1e-9 : 0;
    state.counters["ratio"] = referenceSeconds > 0 ? oursSeconds / referenceSeconds : 0;
}
