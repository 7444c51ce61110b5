// Reading GC handles' targets, as the engine reads its objects' script twins many times a frame:
// strong and weak handles, against a plain load of the same pointers and against the read under
// one global mutex (with the collector's lock for a weak one) that every handle read once took.
#include "Benchmarks/BenchmarkCompare.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"

#define GC_THREADS
#include <gc/gc.h>

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

using namespace Mirel::ScriptRuntime;

namespace
{
constexpr int kHandles = 1024;

struct HeldObjects
{
    std::vector<GCHandle> handles;
    // The weak handles' targets stay alive through a strong handle each.
    std::vector<GCHandle> keepers;
    std::vector<System::Object*> targets;
    // The targets as a weak slot holds them.
    std::vector<GC_hidden_pointer> hidden;
};

HeldObjects MakeHeldObjects(bool weak)
{
    RuntimeApiInitialize("Bench Root Domain");
    HeldObjects held;
    for (int i = 0; i < kHandles; ++i)
    {
        System::Object* target = New<System::Object>();
        held.targets.push_back(target);
        held.hidden.push_back(GC_HIDE_POINTER(target));
        held.handles.push_back(weak ? RuntimeApiGCHandleNewWeak(target, false) : RuntimeApiGCHandleNew(target, false));
        if (weak)
            held.keepers.push_back(RuntimeApiGCHandleNew(target, false));
    }
    return held;
}

void* RevealHidden(void* hidden)
{
    return GC_REVEAL_POINTER(*static_cast<GC_hidden_pointer*>(hidden));
}

void ReadHandles(benchmark::State& state, bool weak)
{
    HeldObjects held = MakeHeldObjects(weak);
    std::mutex mutex;
    BenchmarkComparison comparison(
        state, {.ours = "handle", .reference = "pointer", .unitsPerRound = kHandles, .roundsPerIteration = 16});
    const int locked = comparison.AddReference("locked");
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            for (GCHandle handle : held.handles)
                benchmark::DoNotOptimize(RuntimeApiGCHandleGetTarget(handle));
        });
        comparison.TimeReference([&] {
            for (System::Object* target : held.targets)
                benchmark::DoNotOptimize(target);
        });
        comparison.TimeReference(
            [&] {
                for (int i = 0; i < kHandles; ++i)
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (weak)
                        benchmark::DoNotOptimize(GC_call_with_alloc_lock(&RevealHidden, &held.hidden[size_t(i)]));
                    else
                        benchmark::DoNotOptimize(held.targets[size_t(i)]);
                }
            },
            locked);
    }
    comparison.Report();
    for (GCHandle handle : held.handles)
        RuntimeApiGCHandleFree(handle);
    for (GCHandle handle : held.keepers)
        RuntimeApiGCHandleFree(handle);
}

void GCHandleReadStrong(benchmark::State& state)
{
    ReadHandles(state, false);
}
BENCHMARK(GCHandleReadStrong);

void GCHandleReadWeak(benchmark::State& state)
{
    ReadHandles(state, true);
}
BENCHMARK(GCHandleReadWeak);
} // namespace
