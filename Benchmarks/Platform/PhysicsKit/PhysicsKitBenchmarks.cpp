// The kit's step against plain Bullet on the same loaded deck: planks joined by breakable hinges,
// loads dropped on part of it so that some hinges break.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Benchmarks/Platform/PhysicsKit/BulletDeck.h"
#include "Tests/Platform/PhysicsKit/DeckScene.h"
#include "Tests/Platform/PhysicsKit/KitTestHost.h"

#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Both timed loops run this many steps and it is also passed as unitsPerRound, so the three must
// change together for the figures to stay per step.
constexpr int kStepsPerRound = 120;

void PhysicsKitStepVersusBullet(benchmark::State& state)
{
    // The kit is handed these three objects by reference or pointer, so they are declared first
    // and outlive the foundation and physics released at the end.
    kittest::CountingAllocator allocator;
    kittest::RecordingErrors errors;
    kittest::InlineDispatcher dispatcher;
    PhysicsKit::Foundation* foundation = PhysicsKit::CreateFoundation(PhysicsKit::kVersion, allocator, errors);
    PhysicsKit::Physics* physics = PhysicsKit::CreatePhysics(PhysicsKit::kVersion, *foundation, {});
    PhysicsKit::Material* material = physics->createMaterial(deck::kFriction, deck::kFriction, 0.0f);
    PhysicsKit::SceneDesc desc(physics->getTolerancesScale());
    // The same gravity as BulletDeck sets; a difference would change the loads on the hinges and
    // so the work compared.
    desc.gravity = {0.0f, -9.81f, 0.0f};
    desc.filterShader = &PhysicsManager::SimulationFilterShader;
    desc.cpuDispatcher = &dispatcher;
    desc.flags = PhysicsKit::kSceneEnableCCD;

    BenchmarkComparison comparison(
        state, {.ours = "kit", .reference = "bullet", .unitsPerRound = kStepsPerRound, .unit = BenchmarkUnit::kMilliseconds});
    int kitBroken = 0;
    int bulletBroken = 0;
    for (auto _ : state)
    {
        // A fresh deck on each side; only the steps are timed.
        PhysicsKit::Scene* scene = physics->createScene(desc);
        deck::KitDeck kit;
        kit.Build(*physics, *scene, material);
        auto bullet = std::make_unique<deck::BulletDeck>();
        comparison.TimeOurs([&] {
            for (int i = 0; i < kStepsPerRound; ++i)
            {
                // Each step is finished by fetchResults, which is told to wait, before the next
                // simulate begins.
                scene->simulate(deck::kStep);
                scene->fetchResults(true);
            }
        });
        comparison.TimeReference([&] {
            for (int i = 0; i < kStepsPerRound; ++i)
                bullet->Step();
        });
        // The counts are read before either deck is torn down. They are overwritten in each
        // iteration, so the counters show the last pair of decks.
        kitBroken = kit.Broken();
        bulletBroken = bullet->Broken();
        bullet.reset();
        // The kit's deck is released before the scene it was built in, and the scene before the
        // physics object that created it.
        kit.Release();
        scene->release();
    }
    comparison.Report();
    // The two counts show whether both sides broke a similar number of hinges, without which the
    // step times would not compare like with like.
    state.counters["kit_broken"] = kitBroken;
    state.counters["bullet_broken"] = bulletBroken;
    physics->release();
    foundation->release();
}

BENCHMARK(PhysicsKitStepVersusBullet)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
