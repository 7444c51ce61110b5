// An internal call through its resolved call-site slot against a direct call of the same native
// function, both timed over the same arguments in one run; "ratio" = slot / direct.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Mono/InternalCallRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr int kCallsPerIteration = 100000;

// A small native side, kept out of line so that both roads pay for a real call.
[[gnu::noinline]] int32_t NativeAddScaled(int32_t value, int32_t scale)
{
    benchmark::ClobberMemory();
    return value + scale * 3;
}

using AddScaled = int32_t(int32_t, int32_t);

void InternalCallThroughSlot(benchmark::State& state)
{
    RegisterInternalCall("MirelEngine.Bench::AddScaled", &NativeAddScaled);
    static InternalCallSlot<AddScaled> s_Site("MirelEngine.Bench::AddScaled(System.Int32,System.Int32)");
    s_Site.Resolve();
    // The pointer a direct caller holds, laundered so the call is not folded into the loop.
    AddScaled* direct = &NativeAddScaled;
    benchmark::DoNotOptimize(direct);

    CompareWithReference(
        state, {.ours = "slot", .reference = "direct", .unitsPerRound = kCallsPerIteration},
        [&] {
            int32_t sum = 0;
            for (int i = 0; i < kCallsPerIteration; ++i)
                sum = s_Site(sum, i);
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            int32_t referenceSum = 0;
            for (int i = 0; i < kCallsPerIteration; ++i)
                referenceSum = direct(referenceSum, i);
            benchmark::DoNotOptimize(referenceSum);
        });
}
} // namespace

BENCHMARK(InternalCallThroughSlot);
