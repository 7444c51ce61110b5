// 1,000 particles through the world-collision step (rays from the particles, one batched cast, the
// planes of the hits and the response) against the same 1,000 segments handed to the physics'
// batched cast directly, among 100 box colliders.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"

#include <vector>

namespace
{
constexpr size_t kParticles = 1000;
constexpr float kStep = 1.0f / 30.0f;

// Builds the physics scene and the particles once, then times both sides in each iteration on the
// same data, and finally takes the scene down again.
void ParticleWorldCollisionAgainstBatchedRaycast(benchmark::State& state)
{
    StartEngineClasses();
    auto* manager = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerPhysicsManager, manager);
    manager->InitializeAfterLoad(0);
    // Remembers whether this function installs the raycast interface, so that the teardown removes
    // only what was added here.
    const bool installed = GetRaycastInterface() == nullptr;
    if (installed)
        InstallModuleInterface<PhysicsRaycast, IRaycast>(&SetRaycastInterface, kMemPhysics);
    // A floor of 10 × 10 boxes whose tops lie at y = 0.
    std::vector<GameObject*> boxes;
    // Boxes 4 wide at a spacing of 4 touch without gaps. Box 37 has its centre at x = 28, z = 12;
    // a centre at y = -0.5 and a height of 1 put the top at 0.
    for (int i = 0; i < 100; ++i)
    {
        GameObject& gameObject = CreateGameObject("box", "Transform", nullptr);
        gameObject.GetTransform().SetPosition(Vector3f(float(i % 10) * 4.0f, -0.5f, float(i / 10) * 4.0f));
        static_cast<BoxCollider&>(*AddComponent(gameObject, BoxCollider::kClassID)).SetSize(Vector3f(4, 1, 4));
        boxes.push_back(&gameObject);
    }

    // Particles over the floor, half of them crossing its top in the step.
    ParticleSystem system(kMemParticles);
    system.GetMainParameters().moveWithTransform = false;
    CollisionModule& collision = system.GetCollisionModule();
    collision.enabled = true;
    collision.type = 1;
    collision.quality = 0;
    ParticleStore& store = system.GetStore();
    store.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        // Rows of 40 particles, with odd ones just below the floor's top and even ones above it.
        // Particle 41 is at about (0.7, -0.05, 1.7).
        store.position[i] = Vector3f(float(i % 40) - 0.3f, (i % 2) ? -0.05f : 0.5f, float(i / 40) * 1.5f + 0.2f);
        // A fall of 3 per second covers 0.1 in one step of 1/30 s. Odd particles therefore came
        // from y = 0.05 down to -0.05, while even ones went from 0.6 to 0.5 and stayed above the
        // floor.
        store.velocity[i] = Vector3f(0.5f, -3.0f, 0.25f);
        store.animatedVelocity[i] = Vector3f(0, 0, 0);
        store.size[i] = 0.5f;
        store.agePercent[i] = 0.0f;
        store.invStartLifetime[i] = 1e-9f;
        store.randomSeed[i] = uint32_t(i);
    }
    // Copies taken before the first update. They restore the store in every round and also give
    // the reference its segments, so both sides work from the same particles.
    const dynamic_array<Vector3f> positions = store.position;
    const dynamic_array<Vector3f> velocities = store.velocity;

    dynamic_array<RaycastSegment> segments(kMemTempAlloc);
    // Each segment ends at the particle and starts where it was one step earlier. For particle 1,
    // x runs from about 0.683 to 0.7 and y from 0.05 to -0.05.
    for (size_t i = 0; i < kParticles; ++i)
        segments.push_back({positions[i] - velocities[i] * kStep, positions[i]});
    std::vector<BatchedRaycastHit> hits(kParticles);
    IRaycast& raycast = *GetRaycastInterface();

    BenchmarkComparison comparison(state, {.ours = "particles", .reference = "batched", .unitsPerRound = double(kParticles),
                                           .unit = BenchmarkUnit::kNanoseconds});
    size_t found = 0;
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            // Every round starts from the same particles: the response moved them last time.
            std::copy(positions.begin(), positions.end(), store.position.begin());
            // Both copies lie inside the timed part, so their cost counts towards the particles'
            // side.
            std::copy(velocities.begin(), velocities.end(), store.velocity.begin());
            collision.Update(system.GetMainParameters(), system.GetPlayState(), store, 0, kStep);
        });
        comparison.TimeReference([&] {
            found = raycast.BatchedRaycast(segments, hits.data(), -1, true, 256, kQueryTriggerUseGlobal, true);
            benchmark::DoNotOptimize(found);
        });
    }
    comparison.Report();
    // The hit count of the last reference round. A count of zero would show that the rays missed
    // the boxes and that the comparison says little.
    state.counters["hits"] = double(found);

    for (GameObject* gameObject : boxes)
        DestroyObjectHighLevel(gameObject);
    if (installed)
        UninstallModuleInterface<PhysicsRaycast, IRaycast>(&GetRaycastInterface, &SetRaycastInterface, kMemPhysics);
    // The global slot is cleared before the manager is destroyed, so it never points to a dead
    // object.
    SetGlobalManager(kManagerPhysicsManager, nullptr);
    DestroySingleObject(manager);
}
BENCHMARK(ParticleWorldCollisionAgainstBatchedRaycast)->Unit(benchmark::kMicrosecond);
} // namespace
