// Temporary allocation as frame code uses it: a few small blocks taken and given back in reverse
// order. Our per-thread stack through the manager's TempAlloc label against the system heap in the
// same run ("ratio" = ours / malloc; the goal is at most 0.5, twice as fast), with the stack called
// directly as a further reference.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace temp_allocator_benchmarks
{
namespace
{
constexpr int kBlocksPerRound = 4;
constexpr int kRoundsPerStretch = 256;

template <class AllocateFn, class FreeFn>
void RunLifoRound(size_t size, AllocateFn&& allocate, FreeFn&& release)
{
    void* blocks[kBlocksPerRound];
    for (void*& p : blocks)
    {
        p = allocate(size);
        static_cast<char*>(p)[0] = 1;
        benchmark::DoNotOptimize(p);
    }
    for (int i = kBlocksPerRound - 1; i >= 0; --i)
        release(blocks[i]);
    benchmark::ClobberMemory();
}

void TempAlloc_ThroughManager(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    StackAllocator stack(64 * 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    BenchmarkComparison comparison(state, {.reference = "malloc",
                                           .unitsPerRound = kBlocksPerRound,
                                           .roundsPerIteration = kRoundsPerStretch});
    const int direct = comparison.AddReference("stack_direct");
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            RunLifoRound(
                size, [](size_t n) { return MallocWithLabel(n, kMemTempAlloc, 16, __FILE__, __LINE__); },
                [](void* p) { FreeWithLabel(p, kMemTempAlloc); });
        });
        comparison.TimeReference([&] {
            RunLifoRound(size, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
        });
        comparison.TimeReference(
            [&] {
                RunLifoRound(
                    size, [&](size_t n) { return stack.Allocate(n, 16); }, [&](void* p) { stack.Deallocate(p); });
            },
            direct);
    }
    comparison.Report();
}
}

BENCHMARK(TempAlloc_ThroughManager)->RangeMultiplier(2)->Range(16, 256);
} // namespace temp_allocator_benchmarks
