// A diamond of 1,000 computed values in ten layers of 100, each the sum of two values of the layer
// above, under one settable value at the top; one change at the top, then one drain. Ours computes
// every value exactly once per change and must allocate no managed memory once warm (the run fails
// on either fault); the reference is the same diamond of values that recompute and pass the change
// on at every notification they hear.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Framework/FrameworkClasses.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Values/SettableValues.h"
#include "Game/Framework/Values/SourceValues.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

// Values lie in flat arrays at layer * kWidth + index: value 7 of layer 3 is at 307.
constexpr int kLayers = 10;
constexpr int kWidth = 100;
constexpr int kValues = kLayers * kWidth;
// Changes per round; every per-change figure below is divided by it.
constexpr int kChanges = 10;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

class Top final : public Tarnwell::SettableValue<int32_t>
{
    MIREL_CLASS(Top, Tarnwell::SettableValue<int32_t>, "ComputedValueBenchmarks", "Top")
};

// Combine receives the current values of the two named sources. The counter is shared by all
// instances and also counts setup and warm-up, so the benchmark resets it before measuring.
class Sum final : public Tarnwell::CombinedValue<int32_t, int32_t, int32_t>
{
    using CombinedBase = Tarnwell::CombinedValue<int32_t, int32_t, int32_t>;
    MIREL_CLASS(Sum, CombinedBase, "ComputedValueBenchmarks", "Sum")
    int32_t Combine(int32_t a, int32_t b) override
    {
        ++s_Computes;
        return a + b;
    }
    MIREL_STATIC_FIELD(int64_t, s_Computes);
};

// The naive form: recomputes at every notification from an input and tells its own listeners.
class NaiveSum final : public System::Object
{
    MIREL_CLASS(NaiveSum, System::Object, "ComputedValueBenchmarks", "NaiveSum")
    using Listeners = System::Collections::Generic::List<Ref<NaiveSum>>;

    // Both stay null in the top value, which is changed through Set alone; OnInputChanged
    // dereferences them unchecked.
    MIREL_FIELD(Ref<NaiveSum>, a);
    MIREL_FIELD(Ref<NaiveSum>, b);
    MIREL_FIELD(int32_t, value) = 0;
    // Null until the first Listen. The bottom layer never gets a listener, which is where the
    // recursion in Tell ends.
    MIREL_FIELD(Ref<Listeners>, listeners);
    MIREL_STATIC_FIELD(int64_t, s_Computes);

    // Duplicates are kept: a first-layer value has the top as both inputs, registers twice and is
    // notified twice per change.
    void Listen(Ref<NaiveSum> listener)
    {
        if (listeners.IsNull())
            listeners = Listeners::New();
        listeners->Add(listener);
    }
    void Set(int32_t next)
    {
        value = next;
        Tell();
    }
    // Runs depth first, so b may still hold its old value on the first call; the last notification
    // comes after both inputs are final and leaves the right sum. The work doubles per layer: 2
    // computes for each value in layer 0, 1,024 in layer 9, and 100 * (2 + 4 + ... + 1,024) =
    // 204,600 per change.
    void OnInputChanged()
    {
        ++s_Computes;
        value = a->value + b->value;
        Tell();
    }
    void Tell()
    {
        if (listeners.IsNull())
            return;
        for (int32_t i = 0; i < listeners->Count(); ++i)
            (*listeners)[i]->OnInputChanged();
    }
};

// Handed to the process start as its registration callback. The framework classes come first
// because Top and Sum derive from them.
void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);
    SR::RegisterClass<Top>(image);
    SR::RegisterClass<Sum>(image);
    SR::RegisterClass<NaiveSum>(image);
}

Ref<MirelEngine::GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<MirelEngine::GameObject>(static_cast<MirelEngine::GameObject*>(ObjectToScriptingObject(&gameObject)));
}

// Gives "top" for any negative layer and, for example, "v3_7" for layer 3, index 7. Sources are
// found by these names, so injectName and the source names must both come from here.
std::string NameOf(int layer, int index)
{
    return layer < 0 ? "top" : "v" + std::to_string(layer) + "_" + std::to_string(index);
}

struct Fixture
{
    Ref<Top> top;
    Ref<SR::ManagedArray<Ref<Sum>>> values;
    Ref<NaiveSum> naiveTop;
    Ref<SR::ManagedArray<Ref<NaiveSum>>> naive;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        StartScriptAPIBenchmarkProcess("Computed Value Benchmarks", "ComputedValueBenchmarks.dll",
                                       &RegisterBenchmarkAssembly);
        // Each layer on a child of the layer above, so the lookups find the sources up the hierarchy
        // and the refreshes run layer by layer.
        Ref<MirelEngine::GameObject> layerObject = MakeObject("Top");
        f.top = SR::RefCast<Top>(layerObject->AddComponent(SR::TypeOf<Top>()));
        f.top->injectName = Text(NameOf(-1, 0));
        f.values = SR::ManagedArray<Ref<Sum>>::New(kValues);
        f.naiveTop = SR::New<NaiveSum>();
        f.naive = SR::ManagedArray<Ref<NaiveSum>>::New(kValues);
        for (int layer = 0; layer < kLayers; ++layer)
        {
            Ref<MirelEngine::GameObject> next = MakeObject("Layer");
            next->get_transform()->set_parent(layerObject->get_transform());
            // Inactive while its values are added and named, so no lookup runs with a missing
            // source name.
            next->SetActive(false);
            for (int i = 0; i < kWidth; ++i)
            {
                Ref<Sum> sum = SR::RefCast<Sum>(next->AddComponent(SR::TypeOf<Sum>()));
                sum->injectName = Text(NameOf(layer, i));
                sum->sourceNameA = Text(NameOf(layer - 1, i));
                // Wraps at the edge: v3_99 reads v2_99 and v2_0. In layer 0 both names are "top".
                sum->sourceNameB = Text(NameOf(layer - 1, (i + 1) % kWidth));
                (*f.values)[layer * kWidth + i] = sum;

                Ref<NaiveSum> naive = SR::New<NaiveSum>();
                // Same wiring as above, but by direct reference, so both diamonds must reach equal
                // values.
                naive->a = layer == 0 ? f.naiveTop : (*f.naive)[(layer - 1) * kWidth + i];
                naive->b = layer == 0 ? f.naiveTop : (*f.naive)[(layer - 1) * kWidth + (i + 1) % kWidth];
                naive->a->Listen(naive);
                naive->b->Listen(naive);
                (*f.naive)[layer * kWidth + i] = naive;
            }
            next->SetActive(true);
            layerObject = next;
        }
        // Runs the calls queued during setup, so they don't spill into the first change.
        Tarnwell::DeferredCallQueue::Drain();
        return f;
    }();
    return fixture;
}

// The counter is carried across calls, so each change sets a new value. Draining after every
// change keeps the changes apart; the final check expects a full set of computes for each one.
void ChangeOurs(Fixture& f, int32_t& counter)
{
    for (int change = 0; change < kChanges; ++change)
    {
        f.top->SetNow(++counter);
        Tarnwell::DeferredCallQueue::Drain();
    }
}

// Needs no drain: Set returns after the whole recursion has finished.
void ChangeNaive(Fixture& f, int32_t& counter)
{
    for (int change = 0; change < kChanges; ++change)
        f.naiveTop->Set(++counter);
}

void BM_DiamondOfComputedValues(benchmark::State& state)
{
    Fixture& f = GetFixture();
    int32_t ours = 0;
    int32_t naive = 0;
    // Warm-up: the queue's nodes and the change sets reach their working size.
    ChangeOurs(f, ours);
    ChangeNaive(f, naive);
    // Top + 1 at the first layer, doubled at each further one.
    const int32_t expected = ours * (1 << kLayers);
    // Warm-up leaves the top at 10. Layer 0 holds 10 + 10 = 20 and each further layer doubles it,
    // so layer 9 holds 10 * 1,024 = 10,240. Both counters have advanced equally, so one number
    // checks both diamonds.
    if ((*f.values)[kValues - 1]->get_Value() != expected || (*f.naive)[kValues - 1]->value != expected)
    {
        const std::string error = "the bottom value is " + std::to_string((*f.values)[kValues - 1]->get_Value()) +
                                  ", not " + std::to_string(expected);
        state.SkipWithError(error.c_str());
        return;
    }

    int64_t managedGrowth = 0;
    Sum::s_Computes = 0;
    NaiveSum::s_Computes = 0;
    BenchmarkComparison comparison(state, {.ours = "computed_values",
                                           .reference = "recompute_per_notification",
                                           .unitsPerRound = double(kChanges),
                                           .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        const int64_t heapBefore = SR::RuntimeApiGetUsedHeapSize();
        comparison.TimeOurs([&] { ChangeOurs(f, ours); });
        // Read before the naive changes run, so only our side is counted. A heap that shrank
        // during the block counts as zero, so it can't cancel growth seen in another iteration.
        managedGrowth += std::max<int64_t>(0, SR::RuntimeApiGetUsedHeapSize() - heapBefore);
        comparison.TimeReference([&] { ChangeNaive(f, naive); });
    }
    comparison.Report();
    // 10 iterations of 10 changes give 100, the divisor for all three counters.
    const double changes = double(state.iterations()) * kChanges;
    state.counters["computes_per_change"] = double(Sum::s_Computes) / changes;
    state.counters["naive_computes_per_change"] = double(NaiveSum::s_Computes) / changes;
    state.counters["managed_bytes_per_change"] = double(managedGrowth) / changes;
    // An exact match, so a skipped compute fails as well as a repeated one: 10 * 10 * 1,000 =
    // 100,000. Allocation is reported only if this holds.
    if (Sum::s_Computes != int64_t(state.iterations()) * kChanges * kValues)
        state.SkipWithError("a computed value computed other than once per change");
    else if (managedGrowth > 0)
    {
        const std::string error = "the changes allocated " + std::to_string(managedGrowth) + " managed bytes";
        state.SkipWithError(error.c_str());
    }
}
// The fixed count also bounds the values: the top reaches 110 and the bottom 112,640, well within
// int32_t.
BENCHMARK(BM_DiamondOfComputedValues)->Iterations(10);
} // namespace
