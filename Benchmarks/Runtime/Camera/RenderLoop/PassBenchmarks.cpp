// The depth pass's sort: ParallelQuickSort of 100,000 depth items without sort jobs against
// std::sort on the same keys, and with four sort jobs on four workers against std::sort again.
// The items are restored to the same unsorted order, untimed, before each side.
//
// The draw batcher: 1,000 render nodes that may not batch, each through DrawBatcher::AddNode and
// one Flush at the end (one batcher for all rounds, as a pass keeps one), against setting each node's world matrix and
// calling its render callback directly through the current device, as a loop without the batcher would, on the
// recording device with recording paused.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Camera/RenderLoop/DepthPass.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/RenderLoop/ParallelQuickSort.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr size_t kItems = 100000;
constexpr uint32_t kNodes = 1000;

std::vector<DepthPassItem> MakeItems()
{
    std::mt19937 random(11);
    std::vector<DepthPassItem> items(kItems);
    for (size_t i = 0; i < kItems; ++i)
        items[i] = {uint32_t(random()), uint32_t(i), 0, nullptr, 0, 0.0f};
    return items;
}

void SortItems(std::vector<DepthPassItem>& items, int32_t jobLimit)
{
    ParallelSortContext<DepthPassItem, DepthPassItemLess> context(jobLimit);
    ParallelQuickSort(context, items.data(), items.data() + items.size(), ptrdiff_t(items.size()));
    WaitForSortJobs(context);
}

void CompareSort(benchmark::State& state, int32_t jobLimit, const char* ours)
{
    const std::vector<DepthPassItem> source = MakeItems();
    std::vector<DepthPassItem> work;
    BenchmarkComparison comparison(state, {.ours = ours, .reference = "std_sort", .unitsPerRound = double(kItems)});
    for (auto _ : state)
    {
        work = source;
        comparison.TimeOurs([&] { SortItems(work, jobLimit); });
        benchmark::DoNotOptimize(work.data());
        work = source;
        comparison.TimeReference([&] { std::sort(work.begin(), work.end(), DepthPassItemLess()); });
        benchmark::DoNotOptimize(work.data());
    }
    comparison.Report();
}

void DepthItemSortWithoutJobs(benchmark::State& state)
{
    CompareSort(state, 0, "parallel_quicksort");
}

void DepthItemSortWithFourJobs(benchmark::State& state)
{
    CreateJobSystemWithWorkerCount(4, "SortBenchmark", "SortBenchmarkWorker");
    CompareSort(state, 4, "parallel_quicksort_4_jobs");
    DestroyJobSystem();
}

uint32_t s_Drawn = 0;

void CountDraw(const RenderNodeQueue&, uint32_t nodeIndex, const ShaderChannelBindings&, int32_t subset)
{
    s_Drawn += nodeIndex + uint32_t(subset);
}

void UnbatchedNodesThroughTheBatcher(benchmark::State& state)
{
    RecordingGfxDevice device;
    device.recording = false;
    SetGfxDevice(&device);
    RenderNodeQueue queue;
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        RenderNode& node = *queue.AddNode();
        node = RenderNode{};
        node.worldMatrix.SetTranslate(Vector3f(float(i), 0, 0));
        node.nodeType = kRenderNodeMeshRenderer;
        node.renderCallback = &CountDraw;
    }
    const ShaderChannelBindings pass;
    DrawBatcher batcher;
    batcher.Init();
    batcher.SetRenderNodes(&queue);
    CompareWithReference(
        state,
        {.ours = "batcher", .reference = "direct_callbacks", .unitsPerRound = double(kNodes), .roundsPerIteration = 10},
        [&] {
            for (uint32_t i = 0; i < kNodes; ++i)
                batcher.AddNode(int32_t(i), 0, pass);
            batcher.Flush();
        },
        [&] {
            for (uint32_t i = 0; i < kNodes; ++i)
            {
                const RenderNode& node = queue.nodes[i];
                GetGfxDevice().SetWorldMatrixAndType(node.worldMatrix, node.transformType);
                node.renderCallback(queue, i, pass, 0);
            }
        });
    benchmark::DoNotOptimize(s_Drawn);
    SetGfxDevice(nullptr);
}
} // namespace

BENCHMARK(DepthItemSortWithoutJobs)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(DepthItemSortWithFourJobs)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(UnbatchedNodesThroughTheBatcher)->Unit(benchmark::kMicrosecond)->Iterations(2000);
