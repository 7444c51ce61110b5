// The engine's fixed step against plain Bullet on the same loaded deck: planks of Rigidbody and
// BoxCollider joined by breakable HingeJoints, loads dropped on part of it so that some hinges
// break. Ours is PhysicsManager::FixedUpdate: the kit's step, the pose write-back and the step's
// messages (broken hinges reported and destroyed); the reference steps the same scene in Bullet.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Platform/PhysicsKit/BulletDeck.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Runtime/Dynamics/EngineDeck.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int kStepsPerRound = 120;

void FixedUpdateVersusBullet(benchmark::State& state)
{
    StartEngineClasses();
    auto* manager = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerPhysicsManager, manager);
    manager->InitializeAfterLoad(0);
    // Without a time manager the fixed step is the default one; the reference steps as long.
    const float dt = TimeManager::kDefaultFixedTimestep;

    BenchmarkComparison comparison(state, {.ours = "fixed_update",
                                           .reference = "bullet",
                                           .unitsPerRound = kStepsPerRound,
                                           .unit = BenchmarkUnit::kMilliseconds});
    int hinges = 0;
    int bulletBroken = 0;
    for (auto _ : state)
    {
        // A fresh deck on each side; only the steps are timed.
        RecreateSceneIfEmpty();
        deck::EngineDeck engine;
        engine.Build();
        auto bullet = std::make_unique<deck::BulletDeck>();
        comparison.TimeOurs([&] {
            for (int i = 0; i < kStepsPerRound; ++i)
                manager->FixedUpdate();
        });
        comparison.TimeReference([&] {
            for (int i = 0; i < kStepsPerRound; ++i)
                bullet->Step(dt);
        });
        hinges = engine.Hinges();
        bulletBroken = bullet->Broken();
        bullet.reset();
        engine.Release();
    }
    comparison.Report();
    state.counters["hinges_broken"] = deck::kLanes * (deck::kPlanks + 1) - hinges;
    state.counters["bullet_broken"] = bulletBroken;
    SetGlobalManager(kManagerPhysicsManager, nullptr);
    DestroySingleObject(manager);
}

BENCHMARK(FixedUpdateVersusBullet)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
