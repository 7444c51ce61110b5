// Labelled heap allocation against the system heap, small blocks of random sizes (16 to 256
// bytes) through the default label. Each benchmark runs our path and plain malloc/free on the same
// sizes, interleaved in one run, and reports both per-operation times and their ratio
// ("ratio" = ours / malloc; the goals: at most 2.5 for single pairs, 1.3 with 16,384 live blocks).
// mimalloc runs in the same iterations as a further reference ("ratio_mimalloc").
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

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

// mimalloc's library replaces malloc for the whole process when linked, which would change both
// our system layer and the reference: it is loaded privately and called by its own names.
struct Mimalloc
{
    using MallocFunction = void* (*)(size_t);
    using FreeFunction = void (*)(void*);
    static inline MallocFunction s_Malloc = nullptr;
    static inline FreeFunction s_Free = nullptr;

    static bool Load()
    {
        if (s_Malloc != nullptr)
            return true;
        void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false;
        s_Malloc = reinterpret_cast<MallocFunction>(dlsym(library, "mi_malloc"));
        s_Free = reinterpret_cast<FreeFunction>(dlsym(library, "mi_free"));
        return s_Malloc != nullptr && s_Free != nullptr;
    }
    static void* Allocate(size_t size) { return s_Malloc(size); }
    static void Free(void* p) { s_Free(p); }
};

// Ours, then malloc, then mimalloc, each for a stretch of rounds, in every iteration.
template <class Ours, class Malloc, class Mi>
void CompareHeaps(benchmark::State& state, const ComparedSides& sides, Ours&& ours, Malloc&& malloc, Mi&& mi)
{
    if (!Mimalloc::Load())
    {
        state.SkipWithError("libmimalloc.so.2 (libmimalloc-dev) is not installed");
        return;
    }
    BenchmarkComparison comparison(state, sides);
    const int mimalloc = comparison.AddReference("mimalloc");
    for (auto _ : state)
    {
        comparison.TimeOurs(ours);
        comparison.TimeReference(malloc);
        comparison.TimeReference(mi, mimalloc);
    }
    comparison.Report();
}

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
    CompareHeaps(
        state, {.reference = "malloc", .unitsPerRound = kPairs, .roundsPerIteration = kRoundsPerStretch},
        [] { RunPairs<LabelledHeap>(kPairs); }, [] { RunPairs<SystemHeap>(kPairs); },
        [] { RunPairs<Mimalloc>(kPairs); });
}

void DefaultLabel_LiveBatch(benchmark::State& state)
{
    std::vector<void*> blocks(size_t(state.range(0)));
    CompareHeaps(
        state, {.reference = "malloc", .unitsPerRound = double(blocks.size()), .roundsPerIteration = kRoundsPerStretch},
        [&] { RunBatch<LabelledHeap>(blocks); }, [&] { RunBatch<SystemHeap>(blocks); },
        [&] { RunBatch<Mimalloc>(blocks); });
}
}

BENCHMARK(DefaultLabel_AllocFreePair);
BENCHMARK(DefaultLabel_LiveBatch)->Arg(64)->Arg(1024)->Arg(16384);
