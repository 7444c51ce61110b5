// A 16-key float curve sampled in order, 4,096 times across its range, the way a particle module
// or audio source samples one frame after frame: cached Evaluate against EvaluateWithoutCache,
// both timed in the same run; "ratio" = cached time / uncached time.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Math/AnimationCurve.h"

#include <benchmark/benchmark.h>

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
    AnimationCurve curve = MakeCurve();
    const std::pair<float, float> range = curve.GetRange();
    std::vector<float> times(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i)
        times[size_t(i)] = range.first + (range.second - range.first) * float(i) / float(kSampleCount);

    CompareWithReference(
        state, {.ours = "cached", .reference = "uncached", .unitsPerRound = kSampleCount},
        [&] {
            float cachedSum = 0.0f;
            for (float t : times)
                cachedSum += curve.Evaluate(t);
            benchmark::DoNotOptimize(cachedSum);
        },
        [&] {
            float uncachedSum = 0.0f;
            for (float t : times)
                uncachedSum += curve.EvaluateWithoutCache(t);
            benchmark::DoNotOptimize(uncachedSum);
        });
}
} // namespace

BENCHMARK(CachedAgainstUncached);
