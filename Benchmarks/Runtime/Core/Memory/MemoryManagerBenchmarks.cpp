// Labelled heap allocation against the system heap, small blocks of random sizes (16 to 256
// bytes) through the default label. Each benchmark runs our path and plain malloc/free on the same
// sizes, interleaved in one run, and reports both per-operation times and their ratio
// ("ratio" = ours / malloc; the goal is at most 1.3).
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
constexpr size_t kSizeCount = 4096;

// The same pseudo-random sizes for both sides.
const std::vector<size_t>& RandomSizes()
{
    static const std::vector<size_t> sizes = [] {
        std::vector<size_t> result(kSizeCount);
        uint32_t state = 12345;
        for (size_t& size : result)
        {
            state = state * 1664525u + 1013904223u;
            size = 16 + (state >> 8) % 241;
        }
        return result;
    }();
    return sizes;
}

struct LabelledHeap
{
    static void* Allocate(size_t size) { return MallocWithLabel(size, kMemDefault, 16, __FILE__, __LINE__); }
    static void Free(void* p) { FreeWithLabel(p, kMemDefault); }
};

struct SystemHeap
{
    static void* Allocate(size_t size) { return std::malloc(size); }
    static void Free(void* p) { std::free(p); }
};

// One alloc/free pair at a time: the block never outlives the next request.
template <class Heap>
void RunPairs(size_t count)
{
    const std::vector<size_t>& sizes = RandomSizes();
    for (size_t i = 0; i < count; ++i)
    {
        void* p = Heap::Allocate(sizes[i % kSizeCount]);
        benchmark::DoNotOptimize(p);
        Heap::Free(p);
    }
}

// A batch of live blocks, then all of them freed in allocation order.
template <class Heap>
void RunBatch(std::vector<void*>& blocks)
{
    const std::vector<size_t>& sizes = RandomSizes();
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        blocks[i] = Heap::Allocate(sizes[i % kSizeCount]);
        benchmark::DoNotOptimize(blocks[i]);
    }
    for (void* p : blocks)
        Heap::Free(p);
}

// Each side runs a stretch of rounds per iteration: long enough that the switch between them (the
// system heap's free lists filled by the other side's sizes) does not dominate either.
constexpr int kRoundsPerStretch = 32;

void DefaultLabel_AllocFreePair(benchmark::State& state)
{
    constexpr size_t kPairs = 1024;
    CompareWithReference(
        state, {.reference = "malloc", .unitsPerRound = kPairs, .roundsPerIteration = kRoundsPerStretch},
        [] { RunPairs<LabelledHeap>(kPairs); }, [] { RunPairs<SystemHeap>(kPairs); });
}

void DefaultLabel_LiveBatch(benchmark::State& state)
{
    std::vector<void*> blocks(size_t(state.range(0)));
    CompareWithReference(
        state, {.reference = "malloc", .unitsPerRound = double(blocks.size()), .roundsPerIteration = kRoundsPerStretch},
        [&] { RunBatch<LabelledHeap>(blocks); }, [&] { RunBatch<SystemHeap>(blocks); });
}
}

BENCHMARK(DefaultLabel_AllocFreePair);
BENCHMARK(DefaultLabel_LiveBatch)->Arg(64)->Arg(1024)->Arg(16384);
