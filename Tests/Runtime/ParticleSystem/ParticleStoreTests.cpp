// The particle store: optional attributes switched on and cleared, particles moved, appended and
// converted to and from the scripts' records.
#include "Runtime/ParticleSystem/ParticleStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
Particle Record(float x, float lifetime, float startLifetime)
{
    Particle p{};
    p.position = Vector3f(x, 2 * x, 3 * x);
    p.velocity = Vector3f(0, x, 0);
    p.axisOfRotation = Vector3f(1, 0, 0);
    p.rotation = Vector3f(0.1f, 0.2f, 0.3f);
    p.angularVelocity = Vector3f(1, 2, 3);
    p.initialVelocity = Vector3f(4, 5, 6);
    p.size = x;
    p.color = ColorRGBA32(1, 2, 3, 4);
    p.randomSeed = uint32_t(x) + 100;
    p.lifetime = lifetime;
    p.startLifetime = startLifetime;
    p.emitAccumulator[0] = 0.25f;
    p.emitAccumulator[1] = 0.5f;
    return p;
}

void Fill(ParticleStore& store, const std::vector<Particle>& records)
{
    ASSERT_TRUE(store.Resize(records.size()));
    store.WriteParticles(records.data(), records.size());
}

TEST(ParticleStore, OptionalAttributesAreMadeClearedAndDroppedOnTheWayIn)
{
    ParticleStore store;
    store.EnableAxisOfRotation();
    store.SetEmitAccumulatorCount(2);
    Fill(store, {Record(1, 2, 4), Record(2, 1, 2)});

    // A 2D store without rotational speed or initial velocity.
    Particle out[2];
    out[0].angularVelocity = Vector3f(7, 8, 9);
    store.ReadParticles(out, 2);
    EXPECT_EQ(out[0].rotation.x, 0.0f);
    EXPECT_EQ(out[0].rotation.y, 0.0f);
    EXPECT_FLOAT_EQ(out[0].rotation.z, 0.3f);
    EXPECT_EQ(out[0].angularVelocity.x, 7.0f);
    EXPECT_EQ(out[0].angularVelocity.z, 9.0f);
    EXPECT_EQ(out[0].initialVelocity.x, 0.0f);
    EXPECT_EQ(out[1].axisOfRotation.x, 1.0f);
    EXPECT_FLOAT_EQ(out[0].lifetime, 2.0f);
    EXPECT_FLOAT_EQ(out[0].startLifetime, 4.0f);
    EXPECT_FLOAT_EQ(store.agePercent[0], 50.0f);
    EXPECT_EQ(out[1].emitAccumulator[1], 0.5f);
    EXPECT_EQ(out[1].randomSeed, 102u);

    // Rotational speed, then 3D rotation: all three angular velocities come back zeroed.
    store.EnableRotationalSpeed();
    store.angularVelocity[2][0] = 5.0f;
    store.Enable3DRotation();
    ASSERT_EQ(store.angularVelocity[0].size(), 2u);
    EXPECT_EQ(store.angularVelocity[2][0], 0.0f);
    EXPECT_EQ(store.rotation[0][1], 0.0f);
    store.EnableInitialVelocity();
    store.WriteParticles(std::vector<Particle>{Record(1, 2, 4), Record(2, 1, 2)}.data(), 2);
    store.ReadParticles(out, 2);
    EXPECT_EQ(out[0].angularVelocity.y, 2.0f);
    EXPECT_FLOAT_EQ(out[0].rotation.y, 0.2f);
    EXPECT_EQ(out[1].initialVelocity.z, 6.0f);

    // A start lifetime of 0 is age 0 with an infinite inverse.
    store.WriteParticles(std::vector<Particle>{Record(1, 5, 0)}.data(), 1);
    EXPECT_EQ(store.agePercent[0], 0.0f);
    EXPECT_TRUE(std::isinf(store.invStartLifetime[0]));
}

TEST(ParticleStore, ParticlesMoveAndAppendWithTheArraysTheStoreKeeps)
{
    ParticleStore live;
    live.EnableAxisOfRotation();
    Fill(live, {Record(1, 1, 1), Record(2, 1, 1), Record(3, 1, 1)});
    live.Swap(0, 2);
    EXPECT_EQ(live.position[0].x, 3.0f);
    live.CopyParticle(1, 0);
    EXPECT_EQ(live.randomSeed[1], 103u);

    ParticleStore staging;
    staging.EnableAxisOfRotation();
    Fill(staging, {Record(10, 1, 1), Record(20, 1, 1)});
    const size_t before = live.GetParticleCount();
    ASSERT_TRUE(live.Resize(before + staging.GetParticleCount()));
    EXPECT_EQ(live.axisOfRotation.size(), before + 2);
    live.AppendFrom(staging, before, true, false);
    EXPECT_EQ(live.position[4].x, 20.0f);
    EXPECT_EQ(live.axisOfRotation[3].x, 1.0f);

    // Switched on later, the axis starts at (0, 1, 0) for every particle.
    ParticleStore later;
    Fill(later, {Record(1, 1, 1)});
    later.EnableAxisOfRotation();
    EXPECT_EQ(later.axisOfRotation[0].y, 1.0f);
    EXPECT_EQ(later.refCount.load(), 1);
}

TEST(ParticleStore, CollisionEventsAreFreedWhenSwitchedOff)
{
    ParticleStore store;
    store.SetCollisionEventsEnabled(1);
    store.collisionEvents[0].push_back(
        ParticleStore::MakeCollisionEventRecord(Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(0, -1, 0), 7, 8));
    EXPECT_EQ(store.collisionEvents[0][0].bodyId, 8);
    store.SetCollisionEventsEnabled(3);
    EXPECT_EQ(store.collisionEvents[0].size(), 1u);
    store.SetCollisionEventsEnabled(2);
    EXPECT_EQ(store.collisionEvents[0].size(), 0u);
    EXPECT_EQ(store.collisionEvents[0].capacity(), 0u);
}
} // namespace
