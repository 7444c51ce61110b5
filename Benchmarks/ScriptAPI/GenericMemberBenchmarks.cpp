// The typed get-component (template, the shared body, the type object, the bound member, the
// native fast path with its type cache) on a game object of eight components, against a naive
// scan of the same component list that tests each component's managed class: the typed form must
// cost little more than the scan it replaces. Searched: a script type that is the last component,
// and one the game object lacks (both walk the whole list).
// Also the typed array form of GetComponentsInChildren on a hierarchy of 20 game objects against
// the list form of the same search, which fills a list kept from round to round.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <benchmark/benchmark.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

constexpr int kLookupsPerRound = 10000;
constexpr int kQueriesPerRound = 1000;

class Seat : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Seat, MirelEngine::MonoBehaviour, "Game", "Seat")
};
class Engine : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Engine, MirelEngine::MonoBehaviour, "Game", "Engine")
};
class Horn : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Horn, MirelEngine::MonoBehaviour, "Game", "Horn")
};

void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<Seat>(image);
    SR::RegisterClass<Engine>(image);
    SR::RegisterClass<Horn>(image);
}

// A transform, six seats and the engine last: eight components.
struct Car
{
    ::GameObject* native = nullptr;
    Ref<MirelEngine::GameObject> twin;
};

Car& GetCar()
{
    static Car car = [] {
        StartScriptAPIBenchmarkProcess("Generic Member Benchmarks", "GenericMemberBenchmarks.dll", &RegisterBenchmarkAssembly);
        Car c;
        c.native = &CreateGameObjectFromScript("Car");
        c.twin = Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(c.native));
        for (int i = 0; i < 6; ++i)
            c.twin->AddComponent<Seat>();
        c.twin->AddComponent<Engine>();
        return c;
    }();
    return car;
}

// What a script would write without the engine's help: every component's twin, tested by class.
ManagedObject* ScanForClass(const ::GameObject& gameObject, RuntimeClass* klass)
{
    for (const ::GameObject::ComponentPair& pair : gameObject.GetComponentContainer())
    {
        auto* twin = static_cast<ManagedObject*>(pair.component->GetCachedScriptingObject());
        if (twin != nullptr && SR::RuntimeApiClassIsSubclassOf(twin->GetRuntimeClass(), klass, true))
            return twin;
    }
    return nullptr;
}

template <class T>
void TypedGetComponentAgainstScan(benchmark::State& state)
{
    Car& car = GetCar();
    if (car.native->GetComponentCount() != 8)
    {
        state.SkipWithError("the game object does not have eight components");
        return;
    }
    if (car.twin->GetComponent<T>().GetObject() != ScanForClass(*car.native, T::StaticClass()))
    {
        state.SkipWithError("the typed form and the scan disagree");
        return;
    }
    CompareWithReference(
        state, {.ours = "typed_get_component", .reference = "naive_scan", .unitsPerRound = kLookupsPerRound},
        [&car] {
            for (int i = 0; i < kLookupsPerRound; ++i)
                benchmark::DoNotOptimize(car.twin->GetComponent<T>().GetObject());
        },
        [&car] {
            RuntimeClass* klass = T::StaticClass();
            for (int i = 0; i < kLookupsPerRound; ++i)
                benchmark::DoNotOptimize(ScanForClass(*car.native, klass));
        });
}

void BM_TypedGetComponentLastOfEight(benchmark::State& state)
{
    TypedGetComponentAgainstScan<Engine>(state);
}
BENCHMARK(BM_TypedGetComponentLastOfEight);

void BM_TypedGetComponentMissingFromEight(benchmark::State& state)
{
    TypedGetComponentAgainstScan<Horn>(state);
}
BENCHMARK(BM_TypedGetComponentMissingFromEight);
// A root, four children and fifteen grandchildren; the root and the children carry a seat.
struct Hierarchy
{
    Ref<MirelEngine::GameObject> root;
};

Ref<MirelEngine::GameObject> MakeChild(const char* name, const Ref<MirelEngine::GameObject>& parent)
{
    Ref<MirelEngine::GameObject> made =
        Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(&CreateGameObjectFromScript(name)));
    if (parent)
        made->get_transform()->SetParent(parent->get_transform(), false);
    return made;
}

Hierarchy& GetHierarchy()
{
    static Hierarchy hierarchy = [] {
        GetCar();
        RememberScriptingClassLookups();
        Hierarchy h;
        h.root = MakeChild("Deck", nullptr);
        h.root->AddComponent<Seat>();
        for (int c = 0; c < 4; ++c)
        {
            Ref<MirelEngine::GameObject> child = MakeChild("Beam", h.root);
            child->AddComponent<Seat>();
            for (int g = 0; g < (c < 3 ? 4 : 3); ++g)
                MakeChild("Bolt", child);
        }
        return h;
    }();
    return hierarchy;
}

template <class T>
void TypedArrayAgainstList(benchmark::State& state, int expected)
{
    Hierarchy& h = GetHierarchy();
    using List = System::Collections::Generic::List<Ref<T>>;
    Ref<List> list = List::New();
    h.root->GetComponentsInChildren<T>(true, list);
    Ref<System::TypeArrayOf<T>> array = h.root->GetComponentsInChildren<T>(true);
    if (list->Count() != expected || array.IsNull() || array->GetLength() != expected)
    {
        state.SkipWithError("the array and the list do not hold the expected components");
        return;
    }
    for (int32_t i = 0; i < expected; ++i)
    {
        if ((*array)[i].GetObject() != (*list)[i].GetObject())
        {
            state.SkipWithError("the array and the list disagree");
            return;
        }
    }
    CompareWithReference(
        state, {.ours = "typed_array", .reference = "list", .unitsPerRound = kQueriesPerRound},
        [&h] {
            for (int i = 0; i < kQueriesPerRound; ++i)
                benchmark::DoNotOptimize(h.root->GetComponentsInChildren<T>(true).GetObject());
        },
        [&h, &list] {
            for (int i = 0; i < kQueriesPerRound; ++i)
                h.root->GetComponentsInChildren<T>(true, list);
        });
}

void BM_ComponentsInChildrenTransformsOfTwenty(benchmark::State& state)
{
    TypedArrayAgainstList<MirelEngine::Transform>(state, 20);
}
BENCHMARK(BM_ComponentsInChildrenTransformsOfTwenty);

void BM_ComponentsInChildrenScriptsOfTwenty(benchmark::State& state)
{
    TypedArrayAgainstList<Seat>(state, 5);
}
BENCHMARK(BM_ComponentsInChildrenScriptsOfTwenty);
} // namespace
