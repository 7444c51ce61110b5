// A frame's Update of 10,000 script components through the behaviour manager and the method
// table, against calling the same C++ methods directly through their virtual table.
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Runtime/Mono/ScriptComponentTestScripts.h"

#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using ScriptComponentTests::Spinner;

constexpr int kComponents = 10000;

struct Scene
{
    std::vector<Spinner*> scripts;
    std::vector<MonoBehaviour*> components;
};

Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        ScriptComponentTests::StartScriptComponentTestEngine();
        // A script manager's record map, so that the components share their class's record as
        // they do in the player.
        SetGlobalManager(kManagerMonoManager,
                         ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        for (int i = 0; i < kComponents; ++i)
        {
            GameObject& gameObject = CreateGameObjectFromScript("Spinner");
            auto* behaviour =
                static_cast<MonoBehaviour*>(AddComponent(gameObject, MonoBehaviour::kClassID, Spinner::StaticClass()));
            behaviour->EnsureStarted();
            s.scripts.push_back(static_cast<Spinner*>(behaviour->GetInstance()));
            s.components.push_back(behaviour);
        }
        // The first pass integrates the joins.
        GetBehaviourManager().Update();
        return s;
    }();
    return scene;
}

// A further reference, the components' own Update called from an array, separates the cost of
// walking the update lists from that of the method table and the invocation.
void BM_ScriptUpdate(benchmark::State& state)
{
    Scene& scene = GetScene();
    const int64_t managedBefore = Mirel::ScriptRuntime::RuntimeApiGetUsedHeapSize();
    BenchmarkComparison comparison(
        state, {.ours = "behaviour_manager", .reference = "virtual_calls", .unitsPerRound = kComponents});
    const int components = comparison.AddReference("component_calls");
    for (auto _ : state)
    {
        comparison.TimeOurs([] { GetBehaviourManager().Update(); });
        comparison.TimeReference([&scene] {
            for (Spinner* script : scene.scripts)
                script->Update();
            benchmark::ClobberMemory();
        });
        comparison.TimeReference(
            [&scene] {
                for (MonoBehaviour* component : scene.components)
                    component->Update();
            },
            components);
    }
    comparison.Report();
    const int64_t managedAfter = Mirel::ScriptRuntime::RuntimeApiGetUsedHeapSize();
    if (managedAfter > managedBefore)
        state.SkipWithError("a frame of updates allocated managed memory");
}
BENCHMARK(BM_ScriptUpdate);
} // namespace
