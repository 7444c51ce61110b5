// Clip sampling played forward: 500 streamed curves sampled at 60 steps per second over 10 s
// against a plain per-curve Hermite evaluation with a binary search of the keys, and 500 dense
// curves against a memcpy of the same frame.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Veltrin/Clip.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace veltrin;
using namespace veltrin::animation;

namespace
{
// Two benchmarks each build a clip in memory, one from Hermite curves alone and one from dense
// frames alone, and read it through SampleClipCurves. The sampling state and the value buffer are
// made once per benchmark and reused for every step. Each benchmark gives CompareWithReference two
// lambdas that both walk kSteps steps, so the two sides are compared per step. The input comes
// from a seeded generator, so every run samples the same data.
constexpr int kCurves = 500;
constexpr int kSteps = 600;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kKeysPerSecond = 30;

// A 32-bit xorshift generator. The state must not be zero, because zero would stay zero for ever.
// The remainder runs from 0 to 19999, so the result runs from -1 to 0.9999.
float Noise(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state % 20000u) / 10000.0f - 1.0f;
}

std::vector<animationbaker::HermiteCurve> MakeCurves()
{
    uint32_t state = 2463534242u;
    std::vector<animationbaker::HermiteCurve> curves(kCurves);
    // Keys 0 to 300 cover 0 to 10 s inclusive, so the last step, 599 / 60 = 9.98 s, still falls
    // between two keys.
    for (animationbaker::HermiteCurve& curve : curves)
        for (int k = 0; k <= 10 * kKeysPerSecond; ++k)
        {
            // Drawn once and stored in both slope fields of the key, so the two always match.
            const float slope = Noise(state);
            curve.push_back({float(k) / kKeysPerSecond, Noise(state), slope, slope});
        }
    return curves;
}

void StreamedClipForward_VersusHermiteSearch(benchmark::State& state)
{
    const std::vector<animationbaker::HermiteCurve> curves = MakeCurves();
    memory::ChainedAllocator allocator;
    Clip* clip = animationbaker::BuildClip(curves, {}, 0.0f, 0.0f, {}, allocator);
    ClipSamplingState* sampling = CreateClipSamplingState(*clip, kCurves, allocator);
    ClipCurveValues* values = CreateClipCurveValues(kCurves, allocator);
    std::vector<float> reference(kCurves);
    CompareWithReference(
        state, {.ours = "streamed", .reference = "hermite_search", .unitsPerRound = kSteps},
        [&] {
            // The first step after the last jumps back to the start.
            for (int step = 0; step < kSteps; ++step)
            {
                SampleClipCurves(*clip, step * kStep, *sampling, *values);
                benchmark::DoNotOptimize(values->values[kCurves - 1]);
            }
        },
        [&] {
            for (int step = 0; step < kSteps; ++step)
            {
                for (int c = 0; c < kCurves; ++c)
                    reference[size_t(c)] = animationbaker::EvaluateHermite(curves[size_t(c)], step * kStep);
                benchmark::DoNotOptimize(reference[kCurves - 1]);
            }
        });
}
BENCHMARK(StreamedClipForward_VersusHermiteSearch)->Unit(benchmark::kMicrosecond);

void DenseClipForward_VersusFrameMemcpy(benchmark::State& state)
{
    uint32_t noise = 88172645u;
    // One frame more than there are steps: the last sample, at step 599.5, lies between frames 599
    // and 600.
    std::vector<std::vector<float>> frames(kSteps + 1, std::vector<float>(kCurves));
    for (std::vector<float>& frame : frames)
        for (float& value : frame)
            value = Noise(noise);
    memory::ChainedAllocator allocator;
    Clip* clip = animationbaker::BuildClip({}, frames, 60.0f, 0.0f, {}, allocator);
    ClipSamplingState* sampling = CreateClipSamplingState(*clip, kCurves, allocator);
    ClipCurveValues* values = CreateClipCurveValues(kCurves, allocator);
    const float* samples = clip->m_DenseClip.m_SampleArray.Get();
    std::vector<float> copy(kCurves);
    // Sampled between frames, so that the interpolation does its work.
    CompareWithReference(
        state, {.ours = "dense", .reference = "memcpy", .unitsPerRound = kSteps},
        [&] {
            for (int step = 0; step < kSteps; ++step)
            {
                SampleClipCurves(*clip, (step + 0.5f) * kStep, *sampling, *values);
                benchmark::DoNotOptimize(values->values[kCurves - 1]);
            }
        },
        [&] {
            for (int step = 0; step < kSteps; ++step)
            {
                // Reads the clip's own sample array, where a frame is kCurves consecutive floats:
                // step 2 copies floats 1000 to 1499.
                std::memcpy(copy.data(), samples + size_t(step) * kCurves, kCurves * sizeof(float));
                benchmark::DoNotOptimize(copy.data());
                // Makes the compiler treat the copied floats as read, so it cannot drop the
                // memcpy.
                benchmark::ClobberMemory();
            }
        });
}
BENCHMARK(DenseClipForward_VersusFrameMemcpy)->Unit(benchmark::kMicrosecond);
} // namespace
