// A million floats to half floats and back through the bulk conversions, ours against the
// processor's F16C conversions of the same values, eight at a time (the instructions round to
// nearest even where ours rounds half away from zero, so only the speed is compared). Needs no
// runtime: the conversions are plain functions.
#include "Benchmarks/BenchmarkCompare.h"
#include "Game/Framework/Utilities/Math/HalfFloat.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
constexpr size_t kValues = 1 << 20;

const std::vector<float>& Floats()
{
    // Across the half's whole range, subnormals and saturation included, both signs.
    static const std::vector<float> values = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> exponent(-26.0f, 17.0f);
        std::vector<float> made(kValues);
        for (float& value : made)
            value = ((random() & 1) != 0 ? -1.0f : 1.0f) * std::exp2(exponent(random));
        return made;
    }();
    return values;
}

const std::vector<uint16_t>& Halves()
{
    static const std::vector<uint16_t> values = [] {
        std::vector<uint16_t> made(kValues);
        for (size_t i = 0; i < kValues; ++i)
            made[i] = Tarnwell::HalfFloat::FromFloat(Floats()[i]);
        return made;
    }();
    return values;
}

__attribute__((target("f16c"))) void ToHalvesF16C(const float* in, uint16_t* out, size_t count)
{
    for (size_t i = 0; i + 8 <= count; i += 8)
    {
        const __m128i packed = _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
}

__attribute__((target("f16c"))) void ToFloatsF16C(const uint16_t* in, float* out, size_t count)
{
    for (size_t i = 0; i + 8 <= count; i += 8)
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
}

void HalfFloatFromFloat(benchmark::State& state)
{
    if (!__builtin_cpu_supports("f16c"))
    {
        state.SkipWithError("the processor has no F16C conversions");
        return;
    }
    const std::vector<float>& in = Floats();
    std::vector<uint16_t> out(kValues);
    CompareWithReference(
        state, {.ours = "ours", .reference = "f16c", .unitsPerRound = double(kValues)},
        [&] {
            Tarnwell::HalfFloat::FromFloats(in, out);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            ToHalvesF16C(in.data(), out.data(), kValues);
            benchmark::DoNotOptimize(out.data());
        });
}
BENCHMARK(HalfFloatFromFloat)->Unit(benchmark::kMillisecond);

void HalfFloatToFloat(benchmark::State& state)
{
    if (!__builtin_cpu_supports("f16c"))
    {
        state.SkipWithError("the processor has no F16C conversions");
        return;
    }
    const std::vector<uint16_t>& in = Halves();
    std::vector<float> out(kValues);
    CompareWithReference(
        state, {.ours = "ours", .reference = "f16c", .unitsPerRound = double(kValues)},
        [&] {
            Tarnwell::HalfFloat::ToFloats(in, out);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            ToFloatsF16C(in.data(), out.data(), kValues);
            benchmark::DoNotOptimize(out.data());
        });
}
BENCHMARK(HalfFloatToFloat)->Unit(benchmark::kMillisecond);
} // namespace
