// The particle system component: its store operations, one step of its particles, particle death
// with its death records, the render jobs' hold on the live store and the main block's clamps.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Builds one caller-side record for SetParticles. The value initialisation keeps every field not
// assigned here at its default. The axis of (0, 1, 0) matters to a test below, which expects
// records like this to switch on the stores' axis of rotation.
Particle MakeRecord(const Vector3f& position, const Vector3f& velocity, float lifetime, float startLifetime)
{
    Particle p{};
    p.position = position;
    p.velocity = velocity;
    p.axisOfRotation = Vector3f(0, 1, 0);
    p.size = 1.0f;
    p.color = ColorRGBA32(255, 255, 255, 255);
    p.lifetime = lifetime;
    p.startLifetime = startLifetime;
    return p;
}

// Particles whose x holds their index, for following them through kills.
void FillNumbered(ParticleStore& store, size_t count)
{
    // A fatal assertion in a helper returns from the helper alone. If the resize failed, the
    // calling test would go on with an unfilled store, and its own checks would report that.
    ASSERT_TRUE(store.Resize(count));
    for (size_t i = 0; i < count; ++i)
    {
        store.position[i] = Vector3f(float(i), 0, 0);
        store.velocity[i] = Vector3f(0, 0, 0);
        store.animatedVelocity[i] = Vector3f(0, 0, 0);
        // The optional arrays, such as angularVelocity, are not written here. A test that needs
        // them first has them switched on through EnsureStoreAttributes.
        store.rotation[2][i] = 0.0f;
        store.size[i] = 1.0f;
        store.color[i] = ColorRGBA32(0, 0, 0, 255);
        store.randomSeed[i] = uint32_t(i);
        // Ages run from 0 to 100 percent. With an inverse start lifetime of 1 a particle ages 100
        // points per second, so a step of 0.1 adds 10.
        store.agePercent[i] = 0.0f;
        store.invStartLifetime[i] = 1.0f;
    }
}

// MakeRoomForParticles returns the index of the first new particle, which is also the count that
// was there before it once any cut to the limit is done. The caller has to compare it with the new
// count to learn how many particles it really got: 998 + 5 under 1000 returns 998 and leaves room
// for two.
TEST(ParticleSystemStore, MakeRoomForParticlesKeepsToTheLimit)
{
    struct Case
    {
        size_t before, request;
        int32_t limit;
        size_t first, after;
    };
    const Case cases[] = {
        {10, 5, 1000, 10, 15},    // room made, first new particle at 10
        {1000, 5, 1000, 1000, 1000}, // at the limit nothing is made
        {998, 5, 1000, 998, 1000},   // fewer than asked near the limit
        {20, 5, 8, 8, 8},            // above a lowered limit: cut, none made
        {0, 3, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.request << " under " << c.limit);
        ParticleStore store;
        FillNumbered(store, c.before);
        // A full store is told by the return value being equal to the count afterwards, as with
        // 1000 and 1000; there is no separate failure result.
        EXPECT_EQ(ParticleSystem::MakeRoomForParticles(store, c.request, c.limit), c.first);
        EXPECT_EQ(store.GetParticleCount(), c.after);
        EXPECT_GE(store.position.capacity(), c.after);
        // Growing may move the arrays and cutting shortens them, but the particles that remain
        // must keep both their order and their values.
        for (size_t i = 0; i < std::min(c.before, c.after); ++i)
            EXPECT_EQ(store.position[i].x, float(i));
    }
    ParticleStore fresh;
    FillNumbered(fresh, 10);
    ParticleSystem::MakeRoomForParticles(fresh, 5, 1000);
    // Growth reserves more than was asked for: going from 10 to 15 particles leaves room for
    // exactly 64, so small emissions that follow need no new allocation.
    EXPECT_EQ(fresh.position.capacity(), 64u);
}

// The arguments are the records, how many of them to take and how many the array holds. A refused
// call must leave the particles of the last accepted call in place, which is why three are set
// first and counted again after each bad value.
TEST(ParticleSystemStore, SetParticlesRefusesCountsTheArrayCannotHold)
{
    ParticleSystem system(kMemParticles);
    std::vector<Particle> records(3, MakeRecord(Vector3f(1, 2, 3), Vector3f(0, 0, 0), 1, 1));
    ASSERT_TRUE(system.SetParticles(records.data(), 3, 3));
    // The low 32 bits of 1 << 40 are all zero. A count narrowed before the check would therefore
    // look like a valid request for no particles and empty the store.
    for (int64_t bad : {int64_t(-1), int64_t(4), int64_t(1) << 40})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(system.SetParticles(records.data(), bad, 3));
        EXPECT_EQ(system.GetParticleCount(), 3u);
    }
    EXPECT_FALSE(system.SetParticles(nullptr, 1, 1));
    // Zero is a valid count and clears the store, unlike the refused counts above, which change
    // nothing.
    EXPECT_TRUE(system.SetParticles(records.data(), 0, 3));
    EXPECT_EQ(system.GetParticleCount(), 0u);
}

// Follows four records through one call. The first is clamped from 5 to its start lifetime of 2,
// the second is dropped, the third has no start lifetime to divide by, and the fourth has lived 3
// of its 4 seconds. The drop reorders the store, so the checks below go by slot and not by record
// index.
TEST(ParticleSystemStore, SetParticlesClampsLifetimesAndKillsTheExpired)
{
    ParticleSystem system(kMemParticles);
    std::vector<Particle> records = {
        MakeRecord(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 5.0f, 2.0f),  // lifetime above start: fresh
        MakeRecord(Vector3f(1, 0, 0), Vector3f(0, 0, 0), -1.0f, 2.0f), // already dead
        MakeRecord(Vector3f(2, 0, 0), Vector3f(0, 0, 0), 3.0f, 0.0f),  // no start lifetime
        MakeRecord(Vector3f(3, 0, 0), Vector3f(0, 0, 0), 1.0f, 4.0f),
    };
    records[3].size = 7.0f;
    ASSERT_TRUE(system.SetParticles(records.data(), 4, 4));
    // SetParticles changes its input, so the caller's array has to be writable and may hold
    // different lifetimes after the call.
    EXPECT_EQ(records[0].lifetime, 2.0f); // written back into the caller's record
    EXPECT_TRUE(system.GetPlayState().proceduralBlocked);
    // The largest size among the records reaches the play state; the others are 1.
    EXPECT_EQ(system.GetPlayState().maxSize, 7.0f);
    ParticleStore& store = system.GetStore();
    ASSERT_EQ(store.GetParticleCount(), 3u);
    EXPECT_EQ(store.position[1].x, 3.0f); // the last moved into the dead one's slot
    EXPECT_EQ(store.agePercent[0], 0.0f);
    // Slot 2 holds the record with a start lifetime of 0. Its inverse is infinite, and zero times
    // infinity is NaN, so the age is checked by itself to be a plain 0.
    EXPECT_EQ(store.agePercent[2], 0.0f);
    EXPECT_TRUE(std::isinf(store.invStartLifetime[2]));
    // The record in slot 1 has 1 of 4 seconds left: 100 x (1 - 1 / 4) = 75.
    EXPECT_FLOAT_EQ(store.agePercent[1], 75.0f);
    // The staging store gets the flag too, although the records went into the live one. Particles
    // staged later then carry the same attributes when they are flushed across.
    EXPECT_TRUE(store.usesAxisOfRotation && system.GetStagingStore().usesAxisOfRotation);
    EXPECT_EQ(system.GetStagingStore().emitAccumulatorCount, 2);

    // The array is larger than the particle count, so the return value has to be the number
    // written, 3, and not the capacity passed in.
    std::vector<Particle> out(5);
    // A marker value that shows whether GetParticles writes this field for a store without
    // rotational speed.
    out[0].angularVelocity = Vector3f(9, 9, 9);
    EXPECT_EQ(system.GetParticles(out.data(), 5), 3);
    EXPECT_EQ(out[0].angularVelocity, Vector3f(9, 9, 9)); // no rotational speed: left as passed
    // The store keeps no remaining lifetime. It is worked out from the age and the inverse start
    // lifetime: 25 percent left of 4 seconds is 1.
    EXPECT_FLOAT_EQ(out[1].lifetime, 1.0f);
    // A negative capacity must yield nothing. Taken as an unsigned size it would be huge and let
    // the copy run past the array.
    EXPECT_EQ(system.GetParticles(out.data(), -2), 0);
}

TEST(ParticleSystemStore, FlushMovesStagedParticlesBehindTheLiveOnes)
{
    ParticleSystem system(kMemParticles);
    FillNumbered(system.GetStore(), 2);
    FillNumbered(system.GetStagingStore(), 3);
    system.FlushStagingParticles();
    ASSERT_EQ(system.GetParticleCount(), 5u);
    // The staging store has to end up empty, or the next flush would add the same particles a
    // second time.
    EXPECT_EQ(system.GetStagingStore().GetParticleCount(), 0u);
    // The two live particles keep slots 0 and 1, and the three staged ones follow in their own
    // order, starting again from x = 0.
    const float expected[] = {0, 1, 0, 1, 2};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(system.GetStore().position[i].x, expected[i]);
}

// EnsureStoreAttributes derives the optional arrays from the modules' settings. With default
// modules and an argument of 0 nothing is switched on; with the settings below all four flags are
// expected on both stores.
TEST(ParticleSystemStore, EnsureStoreAttributesSwitchesOnBothStores)
{
    ParticleSystem system(kMemParticles);
    FillNumbered(system.GetStore(), 4);
    system.EnsureStoreAttributes(0);
    EXPECT_FALSE(system.GetStore().usesAxisOfRotation || system.GetStore().uses3DRotation ||
                 system.GetStore().usesRotationalSpeed || system.GetStore().usesInitialVelocity);

    system.GetRotationModule().enabled = true;
    system.GetRotationModule().separateAxes = true;
    system.GetInheritVelocityModule().enabled = true;
    // The inherited velocity is set to the curve state before the call, as the module's state is
    // part of what the second call is to act on.
    system.GetInheritVelocityModule().m_Curve.SetState(kMinMaxStateCurve);
    system.EnsureStoreAttributes(4);
    for (ParticleStore* store : {&system.GetStore(), &system.GetStagingStore()})
    {
        EXPECT_TRUE(store->usesAxisOfRotation);
        EXPECT_TRUE(store->uses3DRotation);
        EXPECT_TRUE(store->usesRotationalSpeed);
        EXPECT_TRUE(store->usesInitialVelocity);
        // A newly switched on array must match its store's own count, 4 in the live store and 0 in
        // the staging store, since the arrays are indexed in parallel.
        EXPECT_EQ(store->angularVelocity[0].size(), store->GetParticleCount());
    }
    // Already on: the particles' values are not cleared again.
    system.GetStore().angularVelocity[2][1] = 3.0f;
    // Calling it again has to be harmless to running particles. Clearing the arrays on a repeated
    // call would stop their rotation, which the value 3 set above would reveal.
    system.EnsureStoreAttributes(4);
    EXPECT_EQ(system.GetStore().angularVelocity[2][1], 3.0f);
}

TEST(ParticleSystemStep, HandSteppedSystemMovesEveryParticleAsComputed)
{
    ParticleSystem system(kMemParticles);
    system.GetMainParameters().randomSeed = 7;
    system.GetInitialModule().startSpeed.SetScalar(2.0f);
    // The generator is seeded from the main block, so the seed has to be in place before this
    // call.
    system.GetInitialModule().ResetSeed(system.GetMainParameters());
    std::vector<Particle> records;
    for (int i = 0; i < 5; ++i)
        records.push_back(MakeRecord(Vector3f(float(i), 0, -float(i)), Vector3f(0, 2, 0), 10.0f, 10.0f));
    ASSERT_TRUE(system.SetParticles(records.data(), 5, 5));
    // Something left over from the previous step is cleared before the particles move.
    system.GetStore().animatedVelocity[2] = Vector3f(5, 5, 5);

    std::vector<Vector3f> expected;
    for (const Particle& p : records)
        expected.push_back(p.position);
    const float dt = 0.02f;
    for (int step = 0; step < 10; ++step)
    {
        system.UpdateParticles(0, dt);
        // The expected position is summed step by step, just as the store does it, because it is
        // compared exactly below. A single 10 x 0.04 could round differently.
        for (Vector3f& p : expected)
            p.y += 2.0f * dt;
    }
    ASSERT_EQ(system.GetParticleCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(system.GetStore().position[i], expected[i]) << i;
        // Ten steps of 0.02 are 0.2 seconds of a 10 second lifetime, which is 2 percent.
        EXPECT_NEAR(system.GetStore().agePercent[i], 2.0f, 1e-4f);
    }
}

// Ages are advanced before positions, and a death puts the last particle into the freed slot. The
// step must then handle that same slot again: if it went straight on to the next index, the
// replacement would miss its ageing and its movement for this step.
TEST(ParticleSystemStep, ADyingParticleLeavesBeforeItMovesAndItsReplacementAges)
{
    ParticleSystemMainParameters main;
    ParticleSystemPlayState playState;
    ParticleStore store;
    FillNumbered(store, 4);
    for (size_t i = 0; i < 4; ++i)
        store.velocity[i] = Vector3f(0, 1, 0);
    // 99 + 10 passes 100, so this particle dies in the step.
    store.agePercent[1] = 99.0f; // passes 100 within the step
    store.agePercent[3] = 50.0f; // moves into slot 1
    ParticleSystem::IntegrateParticles(main, playState, store, 0, 0.1f);
    // IntegrateParticles shrinks the store itself once the step is done, so the caller sees the
    // reduced count directly.
    ASSERT_EQ(store.GetParticleCount(), 3u);
    // x = 3 shows that the last particle came here, and y = 0.1 that it still moved in this step.
    EXPECT_EQ(store.position[1], Vector3f(3, 0.1f, 0));
    EXPECT_FLOAT_EQ(store.agePercent[1], 60.0f);
    EXPECT_FLOAT_EQ(store.agePercent[0], 10.0f);
}

TEST(ParticleSystemStep, RotationKeepsTurningAfterItsModuleIsOff)
{
    ParticleSystem system(kMemParticles);
    FillNumbered(system.GetStore(), 2);
    // The module is enabled just long enough for the next call to create the angular velocity
    // arrays. They remain after it is switched off, and so does the motion stored in them.
    system.GetRotationModule().enabled = true;
    system.EnsureStoreAttributes(0);
    system.GetRotationModule().enabled = false;
    system.GetStore().angularVelocity[2][0] = 2.0f;
    system.UpdateParticles(0, 0.5f);
    // The stored speed of 2 over half a second turns the particle by 1.
    EXPECT_FLOAT_EQ(system.GetStore().rotation[2][0], 1.0f);
    // While on, the step clears it first and the module's default constant 1 takes its place.
    system.GetRotationModule().enabled = true;
    system.UpdateParticles(0, 0.5f);
    // The module's 1 adds 0.5 to the earlier 1. Had the old speed of 2 been kept and added to, the
    // result would be 2.5.
    EXPECT_FLOAT_EQ(system.GetStore().rotation[2][0], 1.5f);
}

TEST(ParticleSystemStep, RenderAttributesCopyStartValuesAndFrameZero)
{
    ParticleSystem system(kMemParticles);
    FillNumbered(system.GetStore(), 3);
    system.GetStore().size[1] = 4.0f;
    // Each acquired reference has to be released, as at the end of this test; until then it holds
    // a count on the live store.
    ParticleRenderReference reference = system.AcquireRenderReference();
    std::vector<ColorRGBA32> colors(3);
    // The frames start at 9 so that an untouched entry can be told from a written 0.
    std::vector<float> sizes(3), frames(3, 9.0f);
    RenderAttributeArrays out{colors.data(), sizes.data(), frames.data()};
    // The range 1 to 3 excludes its end, and the output is indexed by the particle's index and not
    // from the start of the range. Entry 0 therefore keeps its 9, and the size of particle 1 lands
    // in sizes[1].
    ParticleSystem::EvaluateRenderAttributes(reference.modules, *reference.store, out, 1, 3);
    EXPECT_EQ(sizes[1], 4.0f);
    EXPECT_EQ(frames[0], 9.0f);
    EXPECT_EQ(frames[1], 0.0f);
    EXPECT_EQ(frames[2], 0.0f);
    ParticleSystem::ReleaseRenderReference(reference);
}

// Removal swaps instead of shifting: the last of ten particles fills slot 3, so the cost does not
// depend on the slot but the order is lost. Code that keeps particle indices across a kill would
// point at the wrong particle.
TEST(ParticleSystemDeath, KillMovesTheLastParticleIntoTheSlot)
{
    ParticleSystemMainParameters main;
    ParticleSystemPlayState playState;
    ParticleStore store;
    FillNumbered(store, 10);
    // The count is passed by reference and lowered by the kill, which lets a loop over the
    // particles use it as its shrinking end.
    size_t count = 10;
    ParticleSystem::KillParticle(main, playState, store, 3, count);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(store.position[3].x, 9.0f);
    // The seed has to move along with the position, or the replacement would take on the dead
    // particle's random values.
    EXPECT_EQ(store.randomSeed[3], 9u);
}

// One particle in local space with a death sub-emitter whose emissions go to a queue. The play
// state holds pointers to sibling members of the fixture, so they must live as long as it is used;
// gtest builds a new fixture for each test, which also resets the queue.
struct DeathFixture : testing::Test
{
    DeathFixture()
    {
        FillNumbered(store, 1);
        // Local space, emitter turned 90 degrees about y at (0, 0, 5).
        main.moveWithTransform = true;
        // A quarter turn about y takes +x to -z. The particle at (1, 0, 0) is therefore at (0, 0,
        // -1) + (0, 0, 5) = (0, 0, 4) in the world.
        playState.localToWorld.SetTRS(Vector3f(0, 0, 5), EulerToQuaternion(Vector3f(0, 1.5707964f, 0)),
                                      Vector3f(1, 1, 1));
        store.position[0] = Vector3f(1, 0, 0);
        store.velocity[0] = Vector3f(2, 0, 0);
        // Both velocities count towards the inherited one: 2 + 1 = 3 along local x.
        store.animatedVelocity[0] = Vector3f(1, 0, 0);
        subEmission.rate.SetScalar(10.0f);
        subEmission.m_BurstCount = 1;
        // Equal bounds make the burst exactly 5, whatever the generator holds.
        subEmission.burstMinCount[0] = subEmission.burstMaxCount[0] = 5;
        entry.emission = &subEmission;
        entry.generator = &subGenerator;
        playState.deathSubEmitters = &entry;
        playState.deathSubEmitterCount = 1;
        playState.pendingSubEmissions = queue;
        // This has to match the length of the queue array below, as the play state has just a bare
        // pointer and this number to go by.
        playState.pendingSubEmissionCapacity = 2;
        playState.deferSubEmissions = true;
    }
    // Kills particle 0 and returns how many are left. The count is a local copy, so the store
    // keeps its length and the dead particle's values can still be read afterwards.
    size_t Kill()
    {
        size_t count = store.GetParticleCount();
        ParticleSystem::KillParticle(main, playState, store, 0, count);
        return count;
    }

    ParticleSystemMainParameters main;
    ParticleSystemPlayState playState;
    ParticleStore store;
    EmissionModule subEmission;
    XorshiftRandom subGenerator;
    SubEmitterEntry entry;
    SubEmissionRecord queue[2];
};

TEST_F(DeathFixture, LocalSpaceDeathRecordsWorldPositionAndVelocity)
{
    Vector3f position, velocity;
    ParticleSystem::GetParticleWorldState(main, playState, store, 0, position, velocity);
    // The position is taken through the whole transform, the velocity through the variant for
    // vectors, which leaves the translation out. With the offset of 5 added, the velocity's z
    // would be 2 instead of -3.
    const Vector3f expectedPosition = playState.localToWorld.MultiplyPoint3(Vector3f(1, 0, 0));
    const Vector3f expectedVelocity = playState.localToWorld.MultiplyVector3(Vector3f(3, 0, 0));
    // The expected values are first checked against numbers worked out by hand, so the exact
    // comparisons with the record below do not rest on the matrix code alone.
    EXPECT_NEAR(expectedPosition.x, 0.0f, 1e-5f);
    EXPECT_NEAR(expectedPosition.z, 4.0f, 1e-5f);
    EXPECT_NEAR(expectedVelocity.z, -3.0f, 1e-5f);

    EXPECT_EQ(Kill(), 0u);
    ASSERT_EQ(playState.pendingSubEmissionCount, 1);
    const SubEmissionRecord& record = queue[0];
    // The record carries world values, so it does not depend on the emitter's transform staying as
    // it was at the time of death.
    EXPECT_EQ(record.position, expectedPosition);
    EXPECT_EQ(record.velocity, expectedVelocity);
    EXPECT_EQ(record.subEmitterType, kSubEmitterDeath);
    EXPECT_EQ(record.subEmitterIndex, 0);
    EXPECT_EQ(record.totalCount, 5); // the burst at 0; 10 x 0.0001 of rate is lost
    EXPECT_EQ(record.rateCount, 0);
    EXPECT_EQ(record.catchUpTime, 0.0f);

    main.moveWithTransform = false; // world space: stored values as they are
    ParticleSystem::GetParticleWorldState(main, playState, store, 0, position, velocity);
    EXPECT_EQ(position, Vector3f(1, 0, 0));
    EXPECT_EQ(velocity, Vector3f(3, 0, 0));
}

TEST_F(DeathFixture, LateBurstEmitsNothingAndAFullQueueDropsQuietly)
{
    // A death covers a stretch of just 0.0001 from time 0. A burst at 0.5 lies outside it, and a
    // total of zero leaves no record.
    subEmission.burstTime[0] = 0.5f;
    Kill();
    EXPECT_EQ(playState.pendingSubEmissionCount, 0);

    subEmission.burstTime[0] = 0.0f;
    playState.pendingSubEmissionCapacity = 0;
    EmissionAccumulator fresh;
    FillNumbered(store, 1);
    // The call goes straight to the trigger with a new accumulator, so no fraction from the kill
    // above takes part. It still returns 5 with no room in the queue: the result is the number to
    // emit and does not tell whether a record was stored.
    EXPECT_EQ(ParticleSystem::TriggerSubEmitter(fresh, entry, main, playState, store, kSubEmitterDeath, 0, 0, 0.0001f,
                                                0.0001f, 1.0f),
              5);
    EXPECT_EQ(playState.pendingSubEmissionCount, 0);
}

// Type 0 emits rate x time and type 1 rate x distance, where distance is speed x time. The whole
// part is emitted and the rest carried over: 3 x 0.5 = 1.5 gives one particle and a carry of 0.5.
// The interval is the reciprocal of the unrounded amount, 1 / 1.5, and stays at 1 when nothing is
// due, as for a standing emitter or a negative rate.
TEST(ParticleEmission, EmitCountsOverTimeAndDistance)
{
    struct Case
    {
        int32_t type;
        float rate, t0, t1, step, speed;
        int32_t total;
        float carry, interval;
    };
    const Case cases[] = {
        {0, 10, 0, 0.5f, 0.5f, 0, 5, 0, 0.2f},
        {0, 3, 0, 0.5f, 0.5f, 0, 1, 0.5f, 1 / 1.5f},
        {1, 4, 0, 0.5f, 0.5f, 2, 4, 0, 0.25f},
        {1, 4, 0, 0.5f, 0.5f, 0, 0, 0, 1},
        {0, -5, 0, 1, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " rate " << c.rate);
        EmissionModule settings;
        settings.m_Type = c.type;
        settings.rate.SetScalar(c.rate);
        XorshiftRandom random;
        EmissionAccumulator accumulator;
        // Starting at -1 shows that both results are written even when nothing is emitted.
        int32_t total = -1, rateCount = -1;
        EmissionModule::GetEmitCount(accumulator, total, rateCount, random, settings, Vector3f(c.speed, 0, 0), c.t0,
                                     c.t1, c.step, 1.0f);
        EXPECT_EQ(total, c.total);
        // No burst is set up here, so the whole total must come from the rate.
        EXPECT_EQ(rateCount, c.total);
        EXPECT_NEAR(accumulator.carry, c.carry, 1e-5f);
        EXPECT_NEAR(accumulator.interval, c.interval, 1e-5f);
    }
}

// A burst counts when its time lies in the given stretch, and its size is drawn between its bounds
// with the upper one excluded. In the loop just the burst at time 0 is inside 0 to 0.5.
TEST(ParticleEmission, BurstCountsStayWithinTheirBounds)
{
    EmissionModule settings;
    settings.m_BurstCount = 2;
    settings.burstMinCount[0] = 10;
    settings.burstMaxCount[0] = 20;
    settings.burstTime[1] = 1.0f; // at the cycle's end: only the wrapping stretch holds it
    XorshiftRandom random;
    for (int i = 0; i < 50; ++i)
    {
        const int32_t n = EmissionModule::GetBurstCount(settings, random, 0.0f, 0.5f);
        EXPECT_GE(n, 10);
        EXPECT_LT(n, 20);
    }
    // A copy of the generator's state, taken to show below that fixed burst sizes do not advance
    // it. An extra draw would shift the random values that come after it.
    const XorshiftRandom before = random;
    settings.burstMaxCount[0] = 10;
    // The stretch now reaches past 1 and takes in both bursts: 10 from the first and 30 from the
    // second, whose bounds are still the defaults.
    EXPECT_EQ(EmissionModule::GetBurstCount(settings, random, 0.0f, 1.0001f), 40);
    EXPECT_EQ(random.w, before.w); // equal bounds draw nothing
}

// The live store is shared by reference count between the component and render jobs. The component
// is created with new so that it can be destroyed while the reference is still held.
TEST(ParticleSystemLifetime, RenderReferenceOutlivesTheComponent)
{
    auto* system = new ParticleSystem(kMemParticles);
    FillNumbered(system->GetStore(), 3);
    ParticleRenderReference reference = system->AcquireRenderReference();
    // One count belongs to the component and one to the reference.
    EXPECT_EQ(reference.store->refCount.load(), 2);
    delete system;
    // The job still reads what it holds; freeing it is the job's, once (leak and double-free
    // checks of the address-sanitised run).
    EXPECT_EQ(reference.store->refCount.load(), 1);
    EXPECT_EQ(reference.store->GetParticleCount(), 3u);
    // The module data reached through the reference has to stay readable as well, not just the
    // particles.
    EXPECT_FALSE(reference.modules.uv->enabled);
    EXPECT_TRUE(reference.modules.initial->enabled);
    // This drops the last count, so the release is what frees the store; the reference must not be
    // used after it.
    ParticleSystem::ReleaseRenderReference(reference);

    auto* alone = new ParticleSystem(kMemParticles);
    delete alone; // no job: the component frees everything itself
}

// The length is kept within 0.1 and 100000, and speed and delay at 0 or above. NaN ends at the
// lower bound in all three, which needs care because each ordered comparison with NaN is false and
// a simple range test can let it through.
TEST(ParticleSystemMain, ConsistencyClampsTheMainBlock)
{
    struct Case
    {
        float length, speed, delay;
        float expectLength, expectSpeed, expectDelay;
    };
    const Case cases[] = {
        {0, 1, 0, 0.1f, 1, 0},
        {200000, -3, -2, 100000, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 2, 0.1f, 0, 2},
        {5, 2, 1, 5, 2, 1},
        {5, 1, std::numeric_limits<float>::quiet_NaN(), 5, 1, 0},
    };
    for (const Case& c : cases)
    {
        ParticleSystemMainParameters main;
        main.lengthInSec = c.length;
        main.speed = c.speed;
        main.startDelay.SetScalar(c.delay);
        main.CheckConsistency();
        // The comparison is exact, and a NaN left in the field would fail it too, since NaN is not
        // equal to anything.
        EXPECT_EQ(main.lengthInSec, c.expectLength);
        EXPECT_EQ(main.speed, c.expectSpeed);
        EXPECT_EQ(main.startDelay.scalar, c.expectDelay);
    }
    const ParticleSystemMainParameters fresh;
    EXPECT_EQ(fresh.startDelay.Evaluate(0.5f, 0.5f), 0.0f);
    EXPECT_EQ(fresh.scalingMode, 1);
    EXPECT_TRUE(fresh.looping && fresh.playOnAwake && fresh.moveWithTransform && !fresh.prewarm);
}
} // namespace

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"

namespace
{
// The module lives in a process-wide slot that other tests may rely on. The pointer found there is
// kept and put back at the end, and in between the slot has to be filled by create and emptied by
// destroy.
TEST(ParticlesModuleSlot, StartUpPublishesAndShutDownClears)
{
    // The start-up list of the engine holds the module's entries once, however often it registers.
    RuntimeCallbackRegistry registry;
    RegisterParticlesModule(registry);
    const int count = registry.GetCount();
    RegisterParticlesModule(registry);
    EXPECT_EQ(registry.GetCount(), count);

    IParticleSystem* before = GetParticleSystemModule();
    CreateParticlesModule();
    ASSERT_NE(GetParticleSystemModule(), nullptr);
    // Syncing right after creation, before any particle system has run, must simply return.
    GetParticleSystemModule()->SyncJobs();
    DestroyParticlesModule();
    EXPECT_EQ(GetParticleSystemModule(), nullptr);
    SetParticleSystemModule(before);
}
} // namespace
