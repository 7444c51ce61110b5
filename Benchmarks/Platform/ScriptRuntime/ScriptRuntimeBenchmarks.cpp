// The cost of calling script messages through their invokers, against direct virtual calls, the
// pause of a full collection of a 30 MB heap of small objects, against a 60 Hz frame, and the class
// lookup and cast of a closed generic instance, against a plain class's.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace Mirel::ScriptRuntime;

namespace BenchScripts
{

class Behaviour : public EngineObjectWrapper
{
    MIREL_CLASS(Behaviour, EngineObjectWrapper, "Bench", "Behaviour")
    virtual void Update() {}
};

class Mover final : public Behaviour
{
    MIREL_CLASS(Mover, Behaviour, "Bench", "Mover")
    MIREL_FIELD(int32_t, m_Frames);
    void Update() override { ++m_Frames; }
};

// About 150 bytes with one reference, the shape of a small script object.
class Node final : public System::Object
{
    MIREL_CLASS(Node, System::Object, "Bench", "Node")
    MIREL_FIELD(Ref<Node>, m_Next);
    float m_Payload[30];
};

template <class T, class TKey>
class Keyed final : public Behaviour
{
    MIREL_GENERIC_CLASS(Keyed, Behaviour, "Bench", "Keyed", T, TKey)
    MIREL_FIELD(T, m_Value);
    MIREL_FIELD(TKey, m_Key);
};

void RegisterBenchAssembly(AssemblyImage* image)
{
    RegisterClass<Behaviour>(image);
    RegisterClass<Mover>(image);
    RegisterClass<Node>(image);
    RegisterGenericClass<Keyed>(image);
}

void Open()
{
    RuntimeApiInitialize("Bench Root Domain");
    RuntimeApiRegisterAssembly("Bench.dll", &RegisterBenchAssembly);
    RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "Bench.dll");
}

} // namespace BenchScripts

namespace
{
constexpr int kScriptObjects = 10000;

using MoverArray = ManagedArray<Ref<BenchScripts::Behaviour>>;

MoverArray* MakeMovers(GCHandle& handle)
{
    BenchScripts::Open();
    MoverArray* movers = MoverArray::New(kScriptObjects);
    for (int i = 0; i < kScriptObjects; ++i)
        (*movers)[i] = New<BenchScripts::Mover>();
    handle = RuntimeApiGCHandleNew(movers, false);
    return movers;
}

void BM_UpdateThroughInvoker(benchmark::State& state)
{
    GCHandle handle;
    MoverArray* movers = MakeMovers(handle);
    MethodRecord* update = RuntimeApiClassGetMethodFromName(BenchScripts::Mover::StaticClass(), "Update", 0);
    for (auto _ : state)
    {
        for (Ref<BenchScripts::Behaviour>& mover : *movers)
        {
            System::Object* exception;
            benchmark::DoNotOptimize(RuntimeApiInvokeMethod(update, mover.GetObject(), nullptr, &exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kScriptObjects);
    RuntimeApiGCHandleFree(handle);
}
BENCHMARK(BM_UpdateThroughInvoker);

void BM_UpdateDirectVirtual(benchmark::State& state)
{
    GCHandle handle;
    MoverArray* movers = MakeMovers(handle);
    for (auto _ : state)
    {
        for (Ref<BenchScripts::Behaviour>& mover : *movers)
        {
            BenchScripts::Behaviour* behaviour = mover.Get();
            benchmark::DoNotOptimize(behaviour);
            behaviour->Update();
        }
    }
    state.SetItemsProcessed(state.iterations() * kScriptObjects);
    RuntimeApiGCHandleFree(handle);
}
BENCHMARK(BM_UpdateDirectVirtual);

// What script code does for "x is Keyed<int, Mover>" and a typed cast, once the instance exists:
// the class lookup and the parent walk, against the same for a plain class.
void BM_GenericInstanceLookupAndCast(benchmark::State& state)
{
    using Instance = BenchScripts::Keyed<int32_t, Ref<BenchScripts::Mover>>;
    BenchScripts::Open();
    constexpr int kLookups = 1000;
    Ref<System::Object> keyed(New<Instance>());
    Ref<System::Object> mover(New<BenchScripts::Mover>());
    CompareWithReference(
        state, {.ours = "generic", .reference = "plain", .unitsPerRound = kLookups},
        [&] {
            for (int i = 0; i < kLookups; ++i)
                benchmark::DoNotOptimize(RefCast<Instance>(keyed).GetObject());
        },
        [&] {
            for (int i = 0; i < kLookups; ++i)
                benchmark::DoNotOptimize(RefCast<BenchScripts::Mover>(mover).GetObject());
        });
}
BENCHMARK(BM_GenericInstanceLookupAndCast);

// The worst pause of a full collection with 200,000 live objects of about 150 bytes (30 MB),
// reported with its share of a 16.7 ms frame.
void BM_FullCollectionPause30MB(benchmark::State& state)
{
    BenchScripts::Open();
    constexpr int kNodes = 200000;
    using NodeArray = ManagedArray<Ref<BenchScripts::Node>>;
    NodeArray* nodes = NodeArray::New(kNodes);
    GCHandle handle = RuntimeApiGCHandleNew(nodes, false);
    for (int i = 0; i < kNodes; ++i)
    {
        (*nodes)[i] = New<BenchScripts::Node>();
        if (i > 0)
            (*nodes)[i - 1]->m_Next = (*nodes)[i];
    }
    RuntimeApiCollect();
    double worstMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        RuntimeApiCollect();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["heap_MB"] = static_cast<double>(RuntimeApiGetUsedHeapSize()) / (1024.0 * 1024.0);
    state.counters["worst_pause_ms"] = worstMs;
    state.counters["worst_pause_per_frame"] = worstMs / 16.7;
    RuntimeApiGCHandleFree(handle);
}
BENCHMARK(BM_FullCollectionPause30MB)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
