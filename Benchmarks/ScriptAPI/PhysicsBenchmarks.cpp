// Physics queries from script against the same queries asked of the physics directly, on the same
// scene: the closest-hit ray (the bound call, the direction check, the query and the collider's
// twin, against SceneQueryBuffers::Raycast) and the all-hits ray (the same plus the managed array,
// against SceneQueryBuffers::RaycastAll), with what the script side allocates per call.
// "ratio" = script / direct.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Physics/Physics.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include <cmath>
#include <limits>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

constexpr int kSide = 10;
constexpr float kSpacing = 2.0f;
constexpr int kQueriesPerRound = 1000;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The engine and the script API once per process, and a grid of 1,000 unit boxes every 2 m.
PhysicsManager& Scene()
{
    static PhysicsManager* manager = [] {
        StartScriptAPIBenchmarkProcess("Physics Benchmarks");
        auto* made = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerPhysicsManager, made);
        made->InitializeAfterLoad(0);
        for (int i = 0; i < kSide * kSide * kSide; ++i)
        {
            GameObject& gameObject = CreateGameObject("box", "Transform", nullptr);
            gameObject.GetTransform().SetPosition(Vector3f(kSpacing * float(i % kSide), kSpacing * float((i / kSide) % kSide),
                                                           kSpacing * float(i / (kSide * kSide))));
            AddComponent(gameObject, BoxCollider::kClassID);
        }
        return made;
    }();
    return *manager;
}

// Query i of a round: rays along +z through the grid's columns, starting in front of it.
Vector3f Origin(int i)
{
    return Vector3f(kSpacing * float(i % kSide), kSpacing * float((i / kSide) % kSide), -5.0f);
}

void ClosestRayFromScript(benchmark::State& state)
{
    SceneQueryBuffers& queries = Scene().GetSceneQueryBuffers();
    // Not a unit vector: the script side normalises it on every call, as scripts pass directions.
    const ME::Vector3 direction{0.0f, 0.0f, 3.0f};
    int hits = 0;
    CompareWithReference(
        state, {.ours = "script_raycast", .reference = "scene_query_raycast", .unitsPerRound = kQueriesPerRound},
        [&] {
            for (int i = 0; i < kQueriesPerRound; ++i)
            {
                const Vector3f o = Origin(i);
                ME::RaycastHit hit{};
                hits += ME::Physics::Raycast(ME::Vector3{o.x, o.y, o.z}, direction, hit) ? 1 : 0;
                benchmark::DoNotOptimize(hit.m_Collider.GetObject());
            }
        },
        [&] {
            for (int i = 0; i < kQueriesPerRound; ++i)
            {
                RaycastHit hit;
                hits += queries.Raycast(Ray{Origin(i), Vector3f(0.0f, 0.0f, 1.0f)}, hit, -5, kQueryTriggerUseGlobal, kInfinity)
                            ? 1
                            : 0;
                benchmark::DoNotOptimize(hit.collider);
            }
        });
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(ClosestRayFromScript)->Unit(benchmark::kMicrosecond);

void AllHitsRayFromScript(benchmark::State& state)
{
    SceneQueryBuffers& queries = Scene().GetSceneQueryBuffers();
    const ME::Vector3 direction{0.0f, 0.0f, 1.0f};
    size_t hits = 0;
    size_t arrayBytes = 0;
    uint64_t nativeAllocations = 0;
    size_t managedBytes = 0;
    BenchmarkComparison comparison(
        state, {.ours = "script_raycast_all", .reference = "scene_query_raycast_all", .unitsPerRound = kQueriesPerRound});
    for (auto _ : state)
    {
        const uint64_t allocationsBefore = GetThreadAllocationCount();
        const size_t bytesBefore = GC_get_total_bytes();
        comparison.TimeOurs([&] {
            for (int i = 0; i < kQueriesPerRound; ++i)
            {
                const Vector3f o = Origin(i);
                Ref<ME::RaycastHitArray> all =
                    ME::Physics::RaycastAll(ME::Vector3{o.x, o.y, o.z}, direction, kInfinity, -5, ME::QueryTriggerInteraction::UseGlobal);
                hits += size_t(all->GetLength());
                arrayBytes += GC_size(all.Get());
            }
        });
        managedBytes += GC_get_total_bytes() - bytesBefore;
        nativeAllocations += GetThreadAllocationCount() - allocationsBefore;
        comparison.TimeReference([&] {
            for (int i = 0; i < kQueriesPerRound; ++i)
                hits += queries.RaycastAll(Ray{Origin(i), Vector3f(0.0f, 0.0f, 1.0f)}, -5, kQueryTriggerUseGlobal, kInfinity).size();
        });
    }
    comparison.Report();
    benchmark::DoNotOptimize(hits);
    const double calls = double(state.iterations()) * kQueriesPerRound;
    state.counters["native_allocations_per_call"] = double(nativeAllocations) / calls;
    // The managed bytes each call allocated beyond its result array (0 when the array is all).
    state.counters["managed_bytes_beyond_array_per_call"] = (double(managedBytes) - double(arrayBytes)) / calls;
}
BENCHMARK(AllHitsRayFromScript)->Unit(benchmark::kMicrosecond);

} // namespace
