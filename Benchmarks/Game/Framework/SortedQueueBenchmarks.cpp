// One round: 10,000 entries at random keys go into the queue, 30 % of them are removed again by
// their handles and the rest are dequeued, smallest first. The reference does the same with
// std::priority_queue, marking removed entries and skipping them as they come up. A warmed-up queue
// reuses its nodes: the run fails when a round of ours grows the managed heap.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Framework/Routines/SortedQueue.h"
#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Tarnwell::SortedQueue;
using Tarnwell::SortedQueueHandle;

constexpr int kEntries = 10000;
constexpr int kRemoved = kEntries * 3 / 10;

// Shaped as the deferred calls' key: generation, then order.
struct Key
{
    MIREL_VALUE_TYPE(Key, "SortedQueueBenchmarks", "Key")
    MIREL_FIELD(int32_t, Generation);
    MIREL_FIELD(int32_t, Order);

    int32_t CompareTo(const Key& other) const
    {
        if (Generation != other.Generation)
            return Generation < other.Generation ? -1 : 1;
        return Order < other.Order ? -1 : (Order > other.Order ? 1 : 0);
    }
};

void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<Key>(image);
}

struct Workload
{
    std::vector<Key> keys;
    std::vector<int> removed; // indices into keys, in removal order
};

Workload& GetWorkload()
{
    static Workload workload = [] {
        StartScriptAPIBenchmarkProcess("Framework Benchmarks", "SortedQueueBenchmarks.dll", &RegisterBenchmarkAssembly);
        Game::RegisterGameAssembly();
        SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName);
        Workload w;
        std::mt19937 random(44);
        std::uniform_int_distribution<int32_t> generation(0, 7);
        std::uniform_int_distribution<int32_t> order(-1000000, 1000000);
        for (int i = 0; i < kEntries; ++i)
        {
            Key key;
            key.Generation = generation(random);
            key.Order = order(random);
            w.keys.push_back(key);
        }
        std::vector<int> indices(kEntries);
        std::iota(indices.begin(), indices.end(), 0);
        std::shuffle(indices.begin(), indices.end(), random);
        w.removed.assign(indices.begin(), indices.begin() + kRemoved);
        return w;
    }();
    return workload;
}

struct ReferenceEntry
{
    int32_t generation;
    int32_t order;
    int32_t id;
    // The queue's top is its largest element: this puts the smallest key on top.
    bool operator<(const ReferenceEntry& other) const
    {
        if (generation != other.generation)
            return generation > other.generation;
        return order > other.order;
    }
};

void BM_SortedQueueAddRemoveDequeue(benchmark::State& state)
{
    Workload& workload = GetWorkload();
    // Held in static storage, which the collector scans, for as long as the run lasts.
    static Ref<SortedQueue<Key>> queue;
    queue = SR::New<SortedQueue<Key>>();
    std::vector<SortedQueueHandle> handles(kEntries);
    int64_t checksum = 0;

    auto ours = [&] {
        for (int i = 0; i < kEntries; ++i)
            handles[size_t(i)] = queue->Add(workload.keys[size_t(i)]);
        for (int index : workload.removed)
            queue->Remove(handles[size_t(index)]);
        while (!queue->IsEmpty())
            checksum += queue->Dequeue().Order;
    };

    std::priority_queue<ReferenceEntry> reference;
    std::vector<uint8_t> removedFlags(kEntries);
    int64_t referenceChecksum = 0;
    auto lazy = [&] {
        std::fill(removedFlags.begin(), removedFlags.end(), uint8_t(0));
        for (int i = 0; i < kEntries; ++i)
            reference.push({workload.keys[size_t(i)].Generation, workload.keys[size_t(i)].Order, i});
        for (int index : workload.removed)
            removedFlags[size_t(index)] = 1;
        while (!reference.empty())
        {
            const ReferenceEntry top = reference.top();
            reference.pop();
            if (!removedFlags[size_t(top.id)])
                referenceChecksum += top.order;
        }
    };

    // Warm-up: the node pool and the buffers reach their size.
    ours();
    lazy();
    int64_t managedGrowth = 0;
    int64_t nativeAllocations = 0;
    BenchmarkComparison comparison(
        state, {.ours = "sorted_queue", .reference = "priority_queue_lazy", .unitsPerRound = kEntries});
    for (auto _ : state)
    {
        const int64_t heapBefore = SR::RuntimeApiGetUsedHeapSize();
        const int64_t allocationsBefore = int64_t(GetThreadAllocationCount());
        comparison.TimeOurs(ours);
        nativeAllocations += int64_t(GetThreadAllocationCount()) - allocationsBefore;
        managedGrowth += SR::RuntimeApiGetUsedHeapSize() - heapBefore > 0 ? 1 : 0;
        comparison.TimeReference(lazy);
    }
    comparison.Report();
    benchmark::DoNotOptimize(checksum);
    state.counters["native_allocations_per_round"] = double(nativeAllocations) / double(state.iterations());
    state.counters["managed_growth_rounds"] = double(managedGrowth);
    if (checksum != referenceChecksum)
        state.SkipWithError("the two queues handed out different entries");
    else if (managedGrowth != 0)
    {
        const std::string error = "a warmed-up round grew the managed heap in " + std::to_string(managedGrowth) +
                                  " of " + std::to_string(state.iterations()) + " rounds";
        state.SkipWithError(error.c_str());
    }
    queue = nullptr;
}
BENCHMARK(BM_SortedQueueAddRemoveDequeue)->Unit(benchmark::kMicrosecond);
} // namespace
