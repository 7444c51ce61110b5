// 1,000 injected behaviours that each observe two sources, disabled and enabled 100 times a round
// (with a change pending at each disable), against the same components written with a fresh list
// of sources made at every enable. Ours must allocate no managed memory once warm: the run counts
// the managed heap's growth and fails on any.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Framework/FrameworkClasses.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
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
using Tarnwell::DependencySet;
using Tarnwell::InjectableBehaviour;

// Two groups of 1,000 components watch the same two sources, and each group is driven through the
// same cycle: notify, disable all, enable all. Observer leaves subscribing to the framework, while
// ListPerDeclaration does it by hand in OnEnable and OnDisable. GetFixture builds both groups
// once; the benchmark then checks the injection, runs one untimed warm-up and reads the managed
// heap around our side alone. Because the sources are shared, a notification sent in either
// group's cycle also goes to the other group.
constexpr int kBehaviours = 1000;
constexpr int kCycles = 100;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class Source final : public InjectableBehaviour
{
    MIREL_CLASS(Source, InjectableBehaviour, "InjectionBenchmarks", "Source")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
};

class Observer final : public InjectableBehaviour
{
    MIREL_CLASS(Observer, InjectableBehaviour, "InjectionBenchmarks", "Observer")
    Ref<DependencySet> DeclareDependencies() override
    {
        // The names tell the two sources apart, since both are Source components on one object and
        // the type alone would not. They must match the injectName values set in GetFixture.
        return Combine3(Empty(), Inject<Source>(this, a, Text("a")), Inject<Source>(this, b, Text("b")));
    }
    void OnDependenciesChanged() override
    {
        // One increment is all the work done here, so the timing is mainly that of the framework
        // around it.
        if (DidChange(a, b))
            ++refreshes;
    }

    MIREL_FIELD(Ref<Source>, a);
    MIREL_FIELD(Ref<Source>, b);
    MIREL_FIELD(int32_t, refreshes) = 0;
};

// The same observer without the framework's pools: every enable declares its sources again into a
// new list, subscribes to each, and every disable unsubscribes and drops the list.
class ListPerDeclaration final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ListPerDeclaration, MirelEngine::MonoBehaviour, "InjectionBenchmarks", "ListPerDeclaration")
    using Sources = System::Collections::Generic::List<Ref<Tarnwell::IObservableSource>>;

    void OnEnable()
    {
        // AddComponent enables the component before the fixture has set a and b, so the first call
        // finds nothing to watch and leaves sources null.
        if (a.IsNull())
            return;
        // Made on the first useful enable and then kept, because OnDisable has to pass the same
        // handler that was subscribed.
        if (handler.IsNull())
            handler = Tarnwell::SourceChangedHandler::Bind<&ListPerDeclaration::OnSourceChanged>(
                Ref<ListPerDeclaration>(this));
        sources = Sources::New();
        sources->Add(Ref<Tarnwell::IObservableSource>::FromObject(a.Get()));
        sources->Add(Ref<Tarnwell::IObservableSource>::FromObject(b.Get()));
        for (int32_t i = 0; i < sources->Count(); ++i)
            (*sources)[i]->Subscribe(handler);
        ++refreshes;
    }
    void OnDisable()
    {
        // Matches the early return in OnEnable: a component disabled before its sources were set
        // has no list and nothing to unsubscribe.
        if (sources.IsNull())
            return;
        for (int32_t i = 0; i < sources->Count(); ++i)
            (*sources)[i]->Unsubscribe(handler);
        // Null also records that nothing is subscribed any more, so a further call would do
        // nothing; the next enable makes a new list.
        sources = nullptr;
    }
    // Only counts the notification; unlike Observer, this component queues no refresh.
    void OnSourceChanged(Ref<Tarnwell::IObservableSource>) { ++changes; }

    MIREL_FIELD(Ref<Source>, a);
    MIREL_FIELD(Ref<Source>, b);
    MIREL_FIELD(Ref<Sources>, sources);
    MIREL_FIELD(Ref<Tarnwell::SourceChangedHandler>, handler);
    MIREL_FIELD(int32_t, refreshes) = 0;
    MIREL_FIELD(int32_t, changes) = 0;
};

// The three component types used here are registered along with the framework's, as the fixture
// adds them through their type objects.
void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);
    SR::RegisterClass<Source>(image);
    SR::RegisterClass<Observer>(image);
    SR::RegisterClass<ListPerDeclaration>(image);
}

struct Fixture
{
    Ref<Source> a;
    Ref<Source> b;
    Ref<SR::ManagedArray<Ref<Observer>>> observers;
    Ref<SR::ManagedArray<Ref<ListPerDeclaration>>> plain;
};

Ref<MirelEngine::GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<MirelEngine::GameObject>(static_cast<MirelEngine::GameObject*>(ObjectToScriptingObject(&gameObject)));
}

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        StartScriptAPIBenchmarkProcess("Injection Benchmarks", "InjectionBenchmarks.dll", &RegisterBenchmarkAssembly);
        Ref<MirelEngine::GameObject> root = MakeObject("Root");
        f.a = SR::RefCast<Source>(root->AddComponent(SR::TypeOf<Source>()));
        f.b = SR::RefCast<Source>(root->AddComponent(SR::TypeOf<Source>()));
        // Both sources are named before the loop makes the first observer, which asks for them by
        // these names.
        f.a->injectName = Text("a");
        f.b->injectName = Text("b");
        f.observers = SR::ManagedArray<Ref<Observer>>::New(kBehaviours);
        f.plain = SR::ManagedArray<Ref<ListPerDeclaration>>::New(kBehaviours);
        for (int32_t i = 0; i < kBehaviours; ++i)
        {
            Ref<MirelEngine::GameObject> child = MakeObject("Observer");
            // The child goes under the root, which carries both sources, before the Observer is
            // added, so the component wakes with its parent already in place.
            child->get_transform()->set_parent(root->get_transform());
            (*f.observers)[i] = SR::RefCast<Observer>(child->AddComponent(SR::TypeOf<Observer>()));
            Ref<MirelEngine::GameObject> other = MakeObject("Plain");
            Ref<ListPerDeclaration> plain =
                SR::RefCast<ListPerDeclaration>(other->AddComponent(SR::TypeOf<ListPerDeclaration>()));
            // Switched off, given its sources and switched on again, so that OnEnable runs a
            // second time and now subscribes. Without this the component would be enabled yet
            // watch nothing when the first cycle notifies.
            plain->set_enabled(false);
            plain->a = f.a;
            plain->b = f.b;
            plain->set_enabled(true);
            (*f.plain)[i] = plain;
        }
        return f;
    }();
    return fixture;
}

// One cycle: a change reaches every observer (a refresh pending), then all are disabled (the
// refresh cancelled, its change set released) and enabled again (a full refresh).
void CycleObservers(Fixture& f)
{
    for (int32_t cycle = 0; cycle < kCycles; ++cycle)
    {
        // Only a is notified. DidChange(a, b) asks about either source, so one notification is
        // enough to leave each observer with a change to handle.
        f.a->NotifyChanged();
        // Two loops rather than a toggle per observer: all 1,000 are off at once before the first
        // comes back on.
        for (int32_t i = 0; i < kBehaviours; ++i)
            (*f.observers)[i]->set_enabled(false);
        for (int32_t i = 0; i < kBehaviours; ++i)
            (*f.observers)[i]->set_enabled(true);
    }
}

// Takes the same steps in the same order as CycleObservers, so that the two timings differ by the
// components and not by the driving loop.
void CyclePlain(Fixture& f)
{
    for (int32_t cycle = 0; cycle < kCycles; ++cycle)
    {
        f.a->NotifyChanged();
        for (int32_t i = 0; i < kBehaviours; ++i)
            (*f.plain)[i]->set_enabled(false);
        for (int32_t i = 0; i < kBehaviours; ++i)
            (*f.plain)[i]->set_enabled(true);
    }
}

void BM_InjectedDisableEnableCycles(benchmark::State& state)
{
    Fixture& f = GetFixture();
    bool injected = true;
    // Without this check, observers that never received their sources would have little to do and
    // would look fast.
    for (int32_t i = 0; i < kBehaviours; ++i)
        injected = injected && (*f.observers)[i]->get_State() == Tarnwell::OperationState::Completed &&
                   (*f.observers)[i]->GetObservedSources()->Count() == 2;
    if (!injected)
    {
        state.SkipWithError("the observers were not injected with both sources");
        return;
    }
    // Warm-up: the pools and the queue's nodes reach their working size.
    CycleObservers(f);
    // Runs the calls the warm-up left queued, so that they do not fall into the first timed round.
    Tarnwell::DeferredCallQueue::Drain();

    int64_t managedGrowth = 0;
    // A unit is one component taken through one cycle, so a round counts 1,000 * 100 = 100,000 of
    // them.
    BenchmarkComparison comparison(state, {.ours = "injected",
                                           .reference = "list_per_declaration",
                                           .unitsPerRound = double(kBehaviours) * kCycles});
    for (auto _ : state)
    {
        const int64_t heapBefore = SR::RuntimeApiGetUsedHeapSize();
        comparison.TimeOurs([&f] { CycleObservers(f); });
        // Read before the reference runs, whose new lists would otherwise be counted. A fall in
        // the heap counts as zero: growth of 64 bytes in one round and a drop of 4,096 in the next
        // still leave 64.
        managedGrowth += std::max<int64_t>(0, SR::RuntimeApiGetUsedHeapSize() - heapBefore);
        comparison.TimeReference([&f] { CyclePlain(f); });
    }
    comparison.Report();
    // Divided by cycles, not by components: ten iterations make 1,000 cycles, so 8,000 bytes of
    // growth would show as 8.
    state.counters["managed_bytes_per_cycle"] = double(managedGrowth) / (double(state.iterations()) * kCycles);
    if (managedGrowth > 0)
    {
        const std::string error =
            "the disable and enable cycles allocated " + std::to_string(managedGrowth) + " managed bytes";
        state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_InjectedDisableEnableCycles)->Iterations(10);
} // namespace
