// The typed get-component (template, the shared body, the type object, the bound member, the
// native fast path with its type cache) on a game object of eight components, against a naive
// scan of the same component list that tests each component's managed class: the typed form must
// cost little more than the scan it replaces. Searched: a script type that is the last component,
// and one the game object lacks (both walk the whole list).
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <benchmark/benchmark.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

constexpr int kLookupsPerRound = 10000;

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
} // namespace
