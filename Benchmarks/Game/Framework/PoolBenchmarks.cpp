// A prefab of 20 objects (a root, four children, fifteen grandchildren; five carry a script with
// Awake and OnDestroy) spawned and despawned 1,000 times a round through each pool: the Poolable
// pool (Poolable.Instantiate, Poolable.Destroy) and the ObjectSpawner pool (Spawn, Despawn),
// each against plain instantiation and immediate destruction of the same prefab. Ratio = the
// pool's time / the plain copies' time.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Framework/FrameworkClasses.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <benchmark/benchmark.h>


namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using SR::Ref;

constexpr int kSpawns = 1000;
constexpr int kChildren = 4;
constexpr int kGrandchildren[kChildren] = {4, 4, 4, 3};

// What a typical pooled part carries: a script that does a little on waking and ending.
class PartScript final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PartScript, MirelEngine::MonoBehaviour, "PoolBenchmarks", "PartScript")
    void Awake() { ++wakes; }
    void OnDestroy() { ++ends; }
    MIREL_FIELD(int32_t, wakes) = 0;
    MIREL_FIELD(int32_t, ends) = 0;
};

void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);
    SR::RegisterClass<PartScript>(image);
}

Ref<GameObject> MakeObject(const char* name, const Ref<GameObject>& parent)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    Ref<GameObject> made(static_cast<GameObject*>(ObjectToScriptingObject(&gameObject)));
    if (parent)
        made->get_transform()->SetParent(parent->get_transform(), false);
    return made;
}

// 20 objects; the root and the four children carry the script.
template <class PoolComponent>
Ref<GameObject> MakePrefab(const char* name)
{
    Ref<GameObject> root = MakeObject(name, nullptr);
    root->AddComponent(SR::TypeOf<PoolComponent>());
    root->AddComponent(SR::TypeOf<PartScript>());
    for (int c = 0; c < kChildren; ++c)
    {
        Ref<GameObject> child = MakeObject("Beam", root);
        child->AddComponent(SR::TypeOf<PartScript>());
        for (int g = 0; g < kGrandchildren[c]; ++g)
            MakeObject("Bolt", child);
    }
    return root;
}

struct Fixture
{
    Ref<GameObject> poolablePrefab;
    Ref<GameObject> spawnerPrefab;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        StartScriptAPIBenchmarkProcess("Pool Benchmarks", "PoolBenchmarks.dll", &RegisterBenchmarkAssembly);
        RememberScriptingClassLookups();
        // Copies bind their scripts through the scripts' assets, which the script manager keeps.
        auto* manager =
            static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerMonoManager, manager);
        for (SR::RuntimeClass* klass :
             {PartScript::StaticClass(), Tarnwell::Poolable::StaticClass(), Tarnwell::PoolableObject::StaticClass()})
            CreateMonoScriptForClass(klass)->Rebuild(klass);
        Fixture f;
        f.poolablePrefab = MakePrefab<Tarnwell::Poolable>("PoolablePart");
        f.spawnerPrefab = MakePrefab<Tarnwell::PoolableObject>("SpawnerPart");
        SR::RefCast<Tarnwell::PoolableObject>(f.spawnerPrefab->GetComponent(SR::TypeOf<Tarnwell::PoolableObject>()))
            ->capacity = 4;
        return f;
    }();
    return fixture;
}

// Whether a pool's copy is the whole prefab: its 20 objects and their scripts.
bool IsWholeCopy(benchmark::State& state, const Ref<GameObject>& copy)
{
    if (copy->GetComponentsInChildren<MirelEngine::Transform>(true)->GetLength() == 20 &&
        copy->GetComponent<PartScript>())
        return true;
    state.SkipWithError("the copy is not the prefab's 20 objects with their scripts");
    return false;
}

void PlainCopies(const Ref<GameObject>& prefab)
{
    for (int i = 0; i < kSpawns; ++i)
    {
        Ref<GameObject> copy = MirelEngine::Object::Instantiate(prefab);
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(copy.Get()), false);
    }
}

// What any pool of parked, inactive children must at least do per spawn and return: take the
// object out from under its parking parent and activate it, deactivate it and put it back. Reported
// as a further reference ("engine_floor"), so that the ratio can be read against it.
void EngineFloor(const Ref<GameObject>& instance, const Ref<MirelEngine::Transform>& parking)
{
    Ref<MirelEngine::Transform> transform = instance->get_transform();
    for (int i = 0; i < kSpawns; ++i)
    {
        transform->SetParent(nullptr, true);
        instance->SetActive(true);
        instance->SetActive(false);
        transform->SetParent(parking, true);
    }
}

void BM_PoolableSpawnAndDestroy(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // Warm: the pool object exists and holds one parked copy.
    Ref<GameObject> first = Tarnwell::Poolable::Instantiate(f.poolablePrefab);
    if (!IsWholeCopy(state, first))
        return;
    Tarnwell::Poolable::Destroy(first);
    Ref<MirelEngine::Transform> parking = first->get_transform()->get_parent();
    BenchmarkComparison comparison(state,
                                   {.ours = "poolable", .reference = "instantiate_destroy", .unitsPerRound = kSpawns});
    const int floor = comparison.AddReference("engine_floor");
    for (auto _ : state)
    {
        comparison.TimeOurs([&f] {
            for (int i = 0; i < kSpawns; ++i)
                Tarnwell::Poolable::Destroy(Tarnwell::Poolable::Instantiate(f.poolablePrefab));
        });
        comparison.TimeReference([&f] { PlainCopies(f.poolablePrefab); });
        comparison.TimeReference([&] { EngineFloor(first, parking); }, floor);
    }
    comparison.Report();
}
BENCHMARK(BM_PoolableSpawnAndDestroy)->Iterations(20);

void BM_ObjectSpawnerSpawnAndDespawn(benchmark::State& state)
{
    Fixture& f = GetFixture();
    Ref<GameObject> first = Tarnwell::ObjectSpawner::Spawn(f.spawnerPrefab);
    if (!IsWholeCopy(state, first))
        return;
    Tarnwell::ObjectSpawner::Despawn(first);
    CompareWithReference(
        state, {.ours = "object_spawner", .reference = "instantiate_destroy", .unitsPerRound = kSpawns},
        [&f] {
            for (int i = 0; i < kSpawns; ++i)
                Tarnwell::ObjectSpawner::Despawn(Tarnwell::ObjectSpawner::Spawn(f.spawnerPrefab));
        },
        [&f] { PlainCopies(f.spawnerPrefab); });
}
BENCHMARK(BM_ObjectSpawnerSpawnAndDespawn)->Iterations(20);
} // namespace
