// The engine's all-hits ray, capsule cast and sphere overlap among 1,000 box colliders against
// Bullet's own rayTest, convexSweepTest and contactTest on a collision world of the same boxes.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Transform/Transform.h"

#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Every Bullet allocation, the kit's own containers included, goes through here.
std::atomic<uint64_t> s_BulletAllocations{0};
// Relaxed order is enough because the counter is a plain tally that guards no other data.
void* CountedAlloc(size_t size)
{
    s_BulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
// Must stay the counterpart of the malloc in CountedAlloc, since Bullet hands back here the
// pointers it got there.
void CountedFree(void* pointer)
{
    std::free(pointer);
}

constexpr int kSide = 10;
constexpr float kSpacing = 2.0f;
constexpr float kHalf = 0.5f;
constexpr int kQueriesPerRound = 1000;

// Reads i as three decimal digits, x fastest: i = 234 gives (8, 6, 4). Centres run from 0 to 18 on
// each axis, and unit boxes 2 apart leave gaps of 1. Both sides place their boxes through this
// function, so their scenes agree.
PhysicsKit::Vec3 BoxCentre(int i)
{
    return {kSpacing * float(i % kSide), kSpacing * float((i / kSide) % kSide), kSpacing * float(i / (kSide * kSide))};
}

struct BulletBoxes
{
    BulletBoxes() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration), box(btVector3(kHalf, kHalf, kHalf))
    {
        objects.resize(kSide * kSide * kSide);
        for (int i = 0; i < int(objects.size()); ++i)
        {
            const PhysicsKit::Vec3 c = BoxCentre(i);
            objects[i] = std::make_unique<btCollisionObject>();
            // One shape serves all 1,000 objects; Bullet stores the pointer and does not take
            // ownership.
            objects[i]->setCollisionShape(&box);
            objects[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            world.addCollisionObject(objects[i].get());
        }
        world.updateAabbs();
    }
    // Members are built in the order declared, and the dispatcher's constructor already calls into
    // the configuration, so the configuration has to come first.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    btBoxShape box;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

// Counts contact points, not boxes: a pair that yields several points adds several to the total.
struct CountContacts final : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                             int) override
    {
        ++total;
        return 0.0f;
    }
    uint64_t total = 0;
};

// Counts every box a sweep meets. The hit fraction is returned unchanged and never lowered, so a
// near hit does not shorten the sweep and hide the boxes behind it.
struct CountSweeps final : btCollisionWorld::ConvexResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult&, bool) override
    {
        ++total;
        return m_closestHitFraction;
    }
    uint64_t total = 0;
};

// The values are the benchmark's arguments and also the indices into names and references below,
// so all three must keep the same order.
enum Query
{
    kRay,
    kCapsule,
    kSphere,
};

// Google Benchmark may call this several times per argument while it settles on an iteration
// count, so each call builds the whole scene and must undo every global change before it returns.
void SceneQueriesVersusBullet(benchmark::State& state)
{
    const Query query = Query(state.range(0));
    btAlignedAllocSetCustom(&CountedAlloc, &CountedFree);
    StartEngineClasses();
    auto* manager = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerPhysicsManager, manager);
    manager->InitializeAfterLoad(0);
    std::vector<GameObject*> boxes;
    for (int i = 0; i < kSide * kSide * kSide; ++i)
    {
        GameObject& gameObject = CreateGameObject("box", "Transform", nullptr);
        const PhysicsKit::Vec3 c = BoxCentre(i);
        // Placed before the collider is added, so the collider comes into being where it will
        // stay.
        gameObject.GetTransform().SetPosition(Vector3f(c.x, c.y, c.z));
        AddComponent(gameObject, BoxCollider::kClassID);
        boxes.push_back(&gameObject);
    }
    SceneQueryBuffers& queries = manager->GetSceneQueryBuffers();
    BulletBoxes bullet;
    // 2 * 11 = 22: a query starting at x = -2 ends at x = 20, beyond the last box's far face at
    // 18.5, and so crosses a full row of ten boxes.
    const float length = kSpacing * float(kSide + 1);
    // Bullet's height is the distance between the two cap centres, so 0.6 along x matches the
    // engine's end points at from - 0.3 and from + 0.3 with radius 0.3.
    btCapsuleShapeX capsule(0.3f, 0.6f);
    btSphereShape sphere(2.5f);
    btCollisionObject sphereObject;
    sphereObject.setCollisionShape(&sphere);

    // The queries of a round: rows of the grid at each height, varied so that no two repeat.
    auto origin = [](int q) { return PhysicsKit::Vec3{-2.0f, kSpacing * float(q % kSide), kSpacing * float((q / kSide) % kSide)}; };
    uint64_t ours = 0;
    uint64_t reference = 0;
    const char* names[] = {"raycast_all", "capsule_cast_all", "overlap_sphere"};
    const char* references[] = {"rayTest", "convexSweepTest", "contactTest"};
    BenchmarkComparison comparison(state, {.ours = names[query], .reference = references[query], .unitsPerRound = kQueriesPerRound,
                                           .unit = BenchmarkUnit::kMicroseconds});
    uint64_t steadyAllocations = 0;
    bool warm = false;
    for (auto _ : state)
    {
        // Cleared each round, so the reported hits are those of one round and do not grow with the
        // iteration count.
        ours = 0;
        reference = 0;
        const uint64_t before = s_BulletAllocations.load();
        comparison.TimeOurs([&] {
            for (int q = 0; q < kQueriesPerRound; ++q)
            {
                const PhysicsKit::Vec3 o = origin(q);
                const Vector3f from(o.x, o.y, o.z);
                if (query == kRay)
                    ours += queries.RaycastAll({from, Vector3f(1.0f, 0.0f, 0.0f)}, -1, kQueryTriggerUseGlobal, length).size();
                else if (query == kCapsule)
                    ours += queries
                                .CapsuleCastAll(from - Vector3f(0.3f, 0.0f, 0.0f), from + Vector3f(0.3f, 0.0f, 0.0f),
                                                Vector3f(1.0f, 0.0f, 0.0f), -1, kQueryTriggerUseGlobal, length, 0.3f)
                                .size();
                else
                    ours += queries.OverlapSphere(Vector3f(o.x + 2.0f + float(q % 7), o.y, o.z), 2.5f, -1, kQueryTriggerUseGlobal)
                                .size();
            }
        });
        // Read before the reference runs, because both sides allocate through the same counter.
        // The first round is left out since buffers may still be growing in it.
        if (warm)
            steadyAllocations += s_BulletAllocations.load() - before;
        warm = true;
        comparison.TimeReference([&] {
            for (int q = 0; q < kQueriesPerRound; ++q)
            {
                const PhysicsKit::Vec3 o = origin(q);
                const btVector3 from(o.x, o.y, o.z);
                if (query == kRay)
                {
                    // A fresh callback per query, so its arrays start empty and their size is this
                    // ray's hit count; they grow through Bullet's allocator, outside the window
                    // counted for our side.
                    btCollisionWorld::AllHitsRayResultCallback hits(from, from + btVector3(length, 0, 0));
                    bullet.world.rayTest(from, from + btVector3(length, 0, 0), hits);
                    reference += uint64_t(hits.m_collisionObjects.size());
                }
                else if (query == kCapsule)
                {
                    CountSweeps hits;
                    // Both transforms have the same rotation, so the capsule only slides along x.
                    bullet.world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), from),
                                                 btTransform(btQuaternion::getIdentity(), from + btVector3(length, 0, 0)), hits);
                    reference += hits.total;
                }
                else
                {
                    CountContacts hits;
                    // The sphere is never added to the world; contactTest takes it from outside,
                    // so moving it needs nothing more than a new transform.
                    sphereObject.setWorldTransform(
                        btTransform(btQuaternion::getIdentity(), btVector3(o.x + 2.0f + float(q % 7), o.y, o.z)));
                    bullet.world.contactTest(&sphereObject, hits);
                    reference += hits.total;
                }
            }
        });
    }
    comparison.Report();
    state.counters["ours_hits"] = double(ours);
    state.counters["reference_hits"] = double(reference);
    // Allocations of our side after its first round: none once the query scratch has grown.
    state.counters["ours_steady_allocations"] = double(steadyAllocations);
    // Teardown order: the boxes go while the manager is still registered, then its table slot is
    // cleared, and only then is it destroyed, so the table never points at a dead manager.
    for (GameObject* gameObject : boxes)
        DestroyObjectHighLevel(gameObject);
    SetGlobalManager(kManagerPhysicsManager, nullptr);
    DestroySingleObject(manager);
    // Null restores Bullet's default allocator. Locals such as bullet are destroyed after this
    // line, which works because the default also releases with plain free.
    btAlignedAllocSetCustom(nullptr, nullptr);
}

BENCHMARK(SceneQueriesVersusBullet)->Arg(kRay)->Arg(kCapsule)->Arg(kSphere)->Unit(benchmark::kMicrosecond);
} // namespace
