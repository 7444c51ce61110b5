// Temporary allocation as frame code uses it: a few small blocks taken and given back in reverse
// order. Our per-thread stack (through the manager's TempAlloc label, and called directly) against
// the system heap; compare each against TempAlloc_SystemMalloc at the same size.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int kBlocksPerRound = 4;

template <class AllocateFn, class FreeFn>
void RunLifoRounds(benchmark::State& state, AllocateFn allocate, FreeFn release)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kBlocksPerRound];
    for (auto _ : state)
    {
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
    state.SetItemsProcessed(state.iterations() * kBlocksPerRound);
}

void TempAlloc_ThroughManager(benchmark::State& state)
{
    RunLifoRounds(
        state, [](size_t size) { return MallocWithLabel(size, kMemTempAlloc, 16, __FILE__, __LINE__); },
        [](void* p) { FreeWithLabel(p, kMemTempAlloc); });
}

void TempAlloc_StackAllocatorDirect(benchmark::State& state)
{
    StackAllocator stack(64 * 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    RunLifoRounds(
        state, [&](size_t size) { return stack.Allocate(size, 16); }, [&](void* p) { stack.Deallocate(p); });
}

void TempAlloc_SystemMalloc(benchmark::State& state)
{
    RunLifoRounds(state, [](size_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}
}

BENCHMARK(TempAlloc_ThroughManager)->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(TempAlloc_StackAllocatorDirect)->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(TempAlloc_SystemMalloc)->RangeMultiplier(2)->Range(16, 256);
