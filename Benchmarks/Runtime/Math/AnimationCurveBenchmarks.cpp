// A 16-key float curve sampled in order, 4,096 times across its range, the way a particle module
// or audio source samples one frame after frame: cached Evaluate against EvaluateWithoutCache,
// both timed in the same run; "speedup" = uncached time / cached time.
#include "Runtime/Math/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
constexpr int kKeyCount = 16;
constexpr int kSampleCount = 4096;

AnimationCurve MakeCurve()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_real_distribution<float> gap(0.05f, 0.2f);
    AnimationCurve curve;
    float time = 0.0f;
    for (int i = 0; i < kKeyCount; ++i)
    {
        Keyframe key(time, value(random));
        key.inSlope = value(random);
        key.outSlope = value(random);
        curve.AddKey(key);
        time += gap(random);
    }
    return curve;
}

void CachedAgainstUncached(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    AnimationCurve curve = MakeCurve();
    const std::pair<float, float> range = curve.GetRange();
    std::vector<float> times(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i)
        times[size_t(i)] = range.first + (range.second - range.first) * float(i) / float(kSampleCount);

    double cachedSeconds = 0;
    double uncachedSeconds = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        float cachedSum = 0.0f;
        for (float t : times)
            cachedSum += curve.Evaluate(t);
        benchmark::DoNotOptimize(cachedSum);
        const Clock::time_point middle = Clock::now();
        float uncachedSum = 0.0f;
        for (float t : times)
            uncachedSum += curve.EvaluateWithoutCache(t);
        benchmark::DoNotOptimize(uncachedSum);
        const Clock::time_point end = Clock::now();
        cachedSeconds += std::chrono::duration<double>(middle - start).count();
        uncachedSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double total = double(state.iterations()) * double(kSampleCount);
    state.counters["cached_ns"] = cachedSeconds * 1e9 / total;
    state.counters["uncached_ns"] = uncachedSeconds * 1e9 / total;
    state.counters["speedup"] = cachedSeconds > 0 ? uncachedSeconds / cachedSeconds : 0;
}
} // namespace

BENCHMARK(CachedAgainstUncached);
