// Birth: start values and gravity of the initial module, batches spread over the step, emitters
// that move, particles dead at birth, the sub-emission queue, and a fixed-seed system stepped by
// hand against values worked out beforehand.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// A system that emits by hand: shape off, start speed 0, unless a test says otherwise.
struct BirthFixture : testing::Test
{
    BirthFixture()
    {
        system.GetShapeModule().enabled = false;
        system.GetInitialModule().startSpeed.SetScalar(0.0f);
    }
    ParticleStore& Store() { return system.GetStore(); }
    float Lived(size_t i) { return Store().agePercent[i] * 0.01f / Store().invStartLifetime[i]; }

    ParticleSystem system{kMemParticles};
};

TEST_F(BirthFixture, RateParticlesShareTheStepAndBurstsAreBornAtItsEnd)
{
    system.GetPlayState().emissionSpacing = {0.1f, 0.0f};
    system.EmitParticles(Store(), 10, 15, 0.5f, 0.03f, 0.0f);
    ASSERT_EQ(system.GetParticleCount(), 15u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(Lived(i), 0.003f * float(i), 1e-6f) << i;
    for (size_t i = 10; i < 15; ++i)
        EXPECT_EQ(Lived(i), 0.0f) << i;
}

TEST_F(BirthFixture, AMovingWorldSpaceEmitterLeavesAnEvenTrail)
{
    ParticleSystemPlayState& state = system.GetPlayState();
    state.emissionSpacing = {0.1f, 0.0f};
    state.emitterVelocity = Vector3f(10, 0, 0);
    state.localToWorld.SetTranslate(Vector3f(5, 1, 0));
    system.GetMainParameters().moveWithTransform = false;
    system.EmitParticles(Store(), 10, 10, 0.5f, 0.03f, 0.0f);
    // Born where the emitter was: 0.03 s at 10 units a second over ten particles.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(Store().position[i].x, 5.0f - 0.03f * float(i), 1e-5f) << i;
    EXPECT_EQ(Store().position[9].y, 1.0f);

    // Steps of the frame still to come put them further back, bursts included.
    system.EmitParticles(Store(), 0, 1, 0.5f, 0.03f, 2.0f);
    EXPECT_NEAR(Store().position[10].x, 5.0f - 0.6f, 1e-5f);

    // In local space they are born at the emitter's origin.
    ParticleSystem local(kMemParticles);
    local.GetShapeModule().enabled = false;
    local.GetPlayState().localToWorld.SetTranslate(Vector3f(5, 1, 0));
    local.EmitParticles(local.GetStore(), 0, 1, 0.5f, 0.03f, 0.0f);
    EXPECT_EQ(local.GetStore().position[0], Vector3f(0, 0, 0));
}

TEST_F(BirthFixture, EmittingAtTheLimitMakesOnlyWhatFits)
{
    system.GetInitialModule().maxNumParticles = 3;
    system.EmitParticles(Store(), 0, 10, 0.5f, 0.03f, 0.0f);
    EXPECT_EQ(system.GetParticleCount(), 3u);
    system.EmitParticles(Store(), 0, 10, 0.5f, 0.03f, 0.0f);
    EXPECT_EQ(system.GetParticleCount(), 3u);
}

// A parent whose particles die at birth, with a death sub-emitter of three per event.
struct DeathAtBirthFixture : BirthFixture
{
    DeathAtBirthFixture()
    {
        sub.GetShapeModule().enabled = false;
        EmissionModule& emission = sub.GetEmissionModule();
        emission.rate.SetScalar(0.0f);
        emission.m_BurstCount = 1;
        emission.burstMinCount[0] = emission.burstMaxCount[0] = 3;
        system.GetSubModule().enabled = true;
        // Shorter than all but the first particle's share of the step (0.003 s apart).
        system.GetInitialModule().startLifetime.SetScalar(0.001f);
        subSystems.systems[kSubEmitterDeath][0] = &sub;
        subSystems.counts[kSubEmitterDeath] = 1;
        system.GetPlayState().emissionSpacing = {0.1f, 0.0f};
    }
    ~DeathAtBirthFixture() override { system.FreeSubEmitterTables(); }

    ParticleSystem sub{kMemParticles};
    SubEmitterSystems subSystems;
};

TEST_F(DeathAtBirthFixture, AParticleShorterThanItsShareDiesAtBirthAndFiresItsDeathSubEmitters)
{
    system.PrepareSubEmissions(subSystems, false, 0.03f);
    ASSERT_EQ(system.GetPlayState().deathSubEmitterCount, 1);
    EXPECT_TRUE(sub.GetPlayState().isSubEmitter && sub.GetPlayState().stopEmitting);
    system.EmitParticles(Store(), 10, 10, 0.5f, 0.03f, 0.0f);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    EXPECT_EQ(Lived(0), 0.0f);
    // Outside an update job the nine deaths emit at once, into the sub-system's staging store.
    EXPECT_EQ(sub.GetStagingStore().GetParticleCount(), 27u);
    EXPECT_EQ(sub.GetParticleCount(), 0u);
}

TEST_F(DeathAtBirthFixture, AFullQueueDropsAndCountsWhatItCannotHold)
{
    system.GetPlayState().deferSubEmissions = true;
    system.PrepareSubEmissions(subSystems, false, 0.03f);
    ParticleSystemPlayState& state = system.GetPlayState();
    ASSERT_GT(state.pendingSubEmissionCapacity, 0);
    // A queue of two for the nine deaths of this batch.
    state.pendingSubEmissionCapacity = 2;
    system.EmitParticles(Store(), 10, 10, 0.5f, 0.03f, 0.0f);
    EXPECT_EQ(state.pendingSubEmissionCount, 2);
    EXPECT_EQ(state.droppedSubEmissionCount, 7);
    EXPECT_EQ(sub.GetStagingStore().GetParticleCount(), 0u);
    system.ProcessPendingSubEmissions(subSystems);
    EXPECT_EQ(state.pendingSubEmissionCount, 0);
    EXPECT_EQ(sub.GetParticleCount(), 6u);

    // A record of a kind or index with no sub-system is passed over.
    SubEmitterSystems none;
    state.pendingSubEmissionCount = 2;
    state.pendingSubEmissions[1].subEmitterType = 7;
    system.ProcessPendingSubEmissions(none);
    EXPECT_EQ(sub.GetParticleCount(), 6u);
}

TEST_F(DeathAtBirthFixture, TheQueueIsSizedFromTheEstimateUpTo1024)
{
    system.GetPlayState().deferSubEmissions = true;
    system.GetEmissionModule().rate.SetScalar(0.0f);
    system.PrepareSubEmissions(subSystems, false, 0.02f);
    // No particles and nothing emitted: 0 + 0 + 5 per entry.
    EXPECT_EQ(system.GetPlayState().pendingSubEmissionCapacity, 5);
    ASSERT_TRUE(Store().Resize(2000));
    system.PrepareSubEmissions(subSystems, false, 0.02f);
    EXPECT_EQ(system.GetPlayState().pendingSubEmissionCapacity, 1024);
    SubEmitterSystems none;
    system.PrepareSubEmissions(none, false, 0.02f);
    EXPECT_EQ(system.GetPlayState().pendingSubEmissionCapacity, 0);
    EXPECT_EQ(system.GetPlayState().pendingSubEmissions, nullptr);
}

TEST_F(BirthFixture, NewParticlesRunTheBirthSubEmittersOverTheirShareOfTheStep)
{
    // A birth sub-emitter of 1000 a second: ten particles born 0.003 s apart over a 0.03 s step
    // have lived 0, 0.003, ..., 0.027 s, and each emits through it for that time.
    for (const bool enabled : {false, true})
    {
        ParticleSystem parent(kMemParticles);
        parent.GetShapeModule().enabled = false;
        parent.GetInitialModule().startSpeed.SetScalar(0.0f);
        parent.GetPlayState().emissionSpacing = {0.1f, 0.0f};
        parent.GetSubModule().enabled = true;
        ParticleSystem sub(kMemParticles);
        sub.GetShapeModule().enabled = false;
        sub.GetEmissionModule().rate.SetScalar(1000.0f);
        SubEmitterSystems systems;
        systems.systems[kSubEmitterBirth][0] = &sub;
        systems.counts[kSubEmitterBirth] = 1;
        parent.PrepareSubEmissions(systems, false, 0.03f);
        ASSERT_EQ(parent.GetPlayState().birthSubEmitterCount, 1);
        parent.GetSubModule().enabled = enabled;
        parent.EmitParticles(parent.GetStore(), 10, 10, 0.5f, 0.03f, 0.0f);
        ASSERT_EQ(parent.GetParticleCount(), 10u);
        const size_t born = sub.GetStagingStore().GetParticleCount();
        if (enabled)
            EXPECT_NEAR(float(born), 1000.0f * 0.003f * 45.0f, 10.0f);
        else
            EXPECT_EQ(born, 0u);
        parent.FreeSubEmitterTables();
    }
}

TEST(SubEmitterBatch, BornAtTheParentLookingAlongItsMotion)
{
    struct Case
    {
        bool local;
        Vector3f velocity, expectPosition, expectVelocity;
    };
    const Case cases[] = {
        {false, {3, 0, 0}, {1, 2, 3}, {1, 0, 0}},
        {false, {0, 0, -2}, {1, 2, 3}, {0, 0, -1}},
        {false, {0, 0, 0}, {1, 2, 3}, {0, 0, 1}}, // no motion: the identity
        {true, {0, 5, 0}, {0, 2, 3}, {0, 1, 0}},  // into the sub-system's space (moved by -1 in x)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.velocity.x << ", " << c.velocity.y << ", " << c.velocity.z);
        ParticleSystem sub(kMemParticles);
        sub.GetShapeModule().enabled = false;
        sub.GetMainParameters().moveWithTransform = c.local;
        sub.GetPlayState().worldToLocal.SetTranslate(Vector3f(-1, 0, 0));
        SubEmissionRecord record{1.0f, 0.0f, Vector3f(1, 2, 3), c.velocity, kSubEmitterDeath, 0, 2, 0, 0.0001f,
                                 0.0001f, 0.0f};
        sub.EmitSubEmitterBatch(record, true);
        ASSERT_EQ(sub.GetStagingStore().GetParticleCount(), 2u);
        const ParticleStore& store = sub.GetStagingStore();
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(Magnitude(store.position[i] - c.expectPosition), 0.0f, 1e-5f);
            EXPECT_NEAR(Magnitude(store.velocity[i] - c.expectVelocity), 0.0f, 1e-5f);
        }
        record.totalCount = 0;
        sub.EmitSubEmitterBatch(record, false);
        EXPECT_EQ(sub.GetParticleCount(), 0u);
    }
}

TEST(SubEmitterBatch, QueuedTimeIsCaughtUpInWholeFixedSteps)
{
    const bool ownTime = GetTimeManager() == nullptr;
    TimeManager* time = GetTimeManager();
    if (ownTime)
    {
        time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(time, nullptr);
        time->ResetToDefaults();
        time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, time);
    }
    ASSERT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
    ParticleSystem sub(kMemParticles);
    sub.GetShapeModule().enabled = false;
    sub.GetMainParameters().moveWithTransform = false;
    const SubEmissionRecord record{1.0f, 0.0f, Vector3f(0, 0, 0), Vector3f(1, 0, 0), kSubEmitterDeath, 0, 1, 0,
                                   0.0001f, 0.0001f, 0.05f};
    sub.EmitSubEmitterBatch(record, true);
    // Two steps of 0.02 s; the last 0.01 s is dropped.
    ASSERT_EQ(sub.GetStagingStore().GetParticleCount(), 1u);
    EXPECT_NEAR(sub.GetStagingStore().position[0].x, 0.04f, 1e-6f);
    EXPECT_NEAR(sub.GetStagingStore().agePercent[0], 4.0f, 1e-4f);
    if (ownTime)
    {
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(time);
    }
}

TEST_F(BirthFixture, StartSpeedScalesTheShapesDirection)
{
    system.GetShapeModule().enabled = true;
    system.GetShapeModule().type = ShapeModule::kSingleSidedEdge;
    system.GetInitialModule().startSpeed.SetScalar(4.0f);
    system.EmitParticles(Store(), 0, 3, 0.5f, 0.03f, 0.0f);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Store().velocity[i], Vector3f(0, 4, 0)) << i;
}

// Installs no physics module for the test's lifetime.
struct NoPhysics
{
    NoPhysics() : previous(GetPhysicsModule()) { SetPhysicsModule(nullptr); }
    ~NoPhysics() { SetPhysicsModule(previous); }
    IPhysics* previous;
};

TEST(InitialModuleGravity, WithoutPhysicsTheDefaultIsScaledAndWarnedAboutOnce)
{
    NoPhysics none;
    LogCapture log;
    ParticleSystemMainParameters main;
    main.moveWithTransform = false;
    ParticleSystemPlayState state;
    InitialModule still;
    EXPECT_EQ(still.GetGravity(main, state), Vector3f(0, 0, 0));
    EXPECT_TRUE(log.Text().empty()); // no modifier: nobody is asked
    std::vector<std::unique_ptr<InitialModule>> modules;
    for (int i = 0; i < 3; ++i)
    {
        modules.push_back(std::make_unique<InitialModule>());
        modules.back()->gravityModifier = 0.5f;
        const Vector3f g = modules.back()->GetGravity(main, state);
        EXPECT_NEAR(g.y, -4.905f, 1e-6f);
        EXPECT_EQ(g.x, 0.0f);
        EXPECT_EQ(g.z, 0.0f);
    }
    const std::string text = log.Text();
    const std::string warning = "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so "
                                "using a default value for gravity. Disable stripping in Player Settings to fix this.";
    ASSERT_NE(text.find(warning), std::string::npos) << text;
    EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos) << text;
}

TEST(InitialModuleStart, ALifetimeOfNothingEndsInTheFirstStepLongerThanIt)
{
    for (float dt : {0.000009f, 0.00002f})
    {
        ParticleSystem system(kMemParticles);
        system.GetInitialModule().startLifetime.SetScalar(0.0f);
        system.EmitParticles(system.GetStore(), 0, 1, 0.0f, 0.02f, 0.0f);
        ASSERT_EQ(system.GetStore().invStartLifetime[0], 100000.0f);
        system.UpdateParticles(0, dt);
        EXPECT_EQ(system.GetParticleCount(), dt > 0.00001f ? 0u : 1u) << dt;
    }
}

TEST(InitialModuleStart, ReadSettingsAreClamped)
{
    struct Case
    {
        float lifetime, size, share;
        int32_t limit;
        float expectLifetime, expectSize, expectShare;
        int32_t expectLimit;
    };
    const Case cases[] = {
        {0, 1, 0.5f, 10, 0.05f, 1, 0.5f, 10},
        {200000, -2, -1, -5, 100000, 0, 0, 0},
        {3, 2, 4, 1000, 3, 2, 1, 1000},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
         std::numeric_limits<float>::quiet_NaN(), 10, 0.05f, 0, 0, 10},
    };
    for (const Case& c : cases)
    {
        InitialModule module;
        module.startLifetime.SetScalar(c.lifetime);
        module.startSize.SetScalar(c.size);
        module.randomizeRotationDirection = c.share;
        module.maxNumParticles = c.limit;
        module.CheckConsistency();
        EXPECT_EQ(module.startLifetime.scalar, c.expectLifetime);
        EXPECT_EQ(module.startSize.scalar, c.expectSize);
        EXPECT_EQ(module.randomizeRotationDirection, c.expectShare);
        EXPECT_EQ(module.maxNumParticles, c.expectLimit);
    }
}

TEST(InitialModuleStart, RotationDirectionFollowsTheShareOfReversedParticles)
{
    for (float share : {0.0f, 1.0f})
    {
        ParticleSystem system(kMemParticles);
        system.GetInitialModule().randomizeRotationDirection = share;
        system.GetInitialModule().startRotation.SetScalar(2.0f);
        system.EmitParticles(system.GetStore(), 0, 50, 0.0f, 0.02f, 0.0f);
        for (size_t i = 0; i < 50; ++i)
            EXPECT_EQ(system.GetStore().rotation[2][i], share == 1.0f ? -2.0f : 2.0f) << i;
    }
}

TEST(InitialModuleStart, ProceduralBatchesLeaveOutTheDeadButStillDraw)
{
    ParticleSystemMainParameters main;
    ParticleSystemPlayState state;
    ParticleStore store;
    InitialModule module;
    module.startLifetime.SetScalar(2.0f);
    ProceduralEmissionBatch batch;
    batch.time = 1.0f;
    batch.count = 4;
    batch.age = 1.0f;
    batch.spacing = 0.4f;
    batch.spacedCount = 4;
    module.StartProcedural(main, state, store, batch);
    // Ages 1, 1.4, 1.8 and 2.2: the last is over.
    ASSERT_EQ(store.GetParticleCount(), 3u);
    EXPECT_NEAR(store.agePercent[2], 90.0f, 1e-4f);
    EXPECT_EQ(store.invStartLifetime[0], 0.5f);

    batch.age = 5.0f;
    const XorshiftRandom before = module.generator;
    module.StartProcedural(main, state, store, batch);
    EXPECT_EQ(store.GetParticleCount(), 3u);
    XorshiftRandom expected = before;
    for (int i = 0; i < 16; ++i)
        expected.Next();
    EXPECT_EQ(module.generator.w, expected.w); // four draws each, no seed
}

// Seed 11, a sphere volume of radius 1, rate 20, start speed, size and lifetime 1, local space,
// stepped for one second in steps of 0.02 s. Every value below was worked out once, apart from this
// code, by following the formulas in single precision:
//
// - Emission: one draw per step; c = (t1 - t0) x 20 = 0.4 (0.39999998 or 0.40000010 as the time
//   sums round); the carry reaches 1 first in step 3, where s = 1.2, one particle, carry 0.2 and
//   interval 2.5, so its share is f = (0 + 0.2) x 2.5 = 0.5 (0.4999999) and it has lived 0.01 s.
//   Over the 50 steps the rounding leaves the sum just under 20: 19 particles, born in steps 3, 6,
//   8, 11, 13, ... with shares 0.5, 1, 0.5, 1, 0.5 (the carries 0.2, 0.0, 0.2, 0.0, 0.2 before).
// - Start values: five draws each from the initial module's generator seeded 11 (the first
//   particle's are 118661711, 877260242, 3417340023, 1541779189 and its seed 3380051740).
// - Shape: three draws each from the shape's generator seeded 11, r = (draw & 0x7FFFFF) x 2^-23:
//   z = (1 - r1) - r1, phi = 2 pi (1 - r2), rho = r3^(1/3), p = rho (sqrt(1 - z^2) cos phi,
//   sqrt(1 - z^2) sin phi, z); the direction is p / |p| at speed 1. The first particle has
//   r = (0.14557828, 0.57757026, 0.37867636), p = (-0.45089215, 0.23899001, 0.51282960).
// - Each then moves along its direction for its share of its birth step and 0.02 s for every
//   later step: the first by 0.01 + 47 x 0.02 = 0.95 s, age 95 percent.
TEST(ParticleBirthFixedSeed, OneSecondOfASphereEmitterMatchesTheWorkedValues)
{
    ParticleSystem system(kMemParticles);
    ParticleSystemMainParameters& main = system.GetMainParameters();
    main.randomSeed = 11;
    ShapeModule& shape = system.GetShapeModule();
    shape.type = ShapeModule::kSphere;
    shape.radius = 1.0f;
    system.GetEmissionModule().rate.SetScalar(20.0f);
    system.GetInitialModule().ResetSeed(main);
    system.GetEmissionModule().ResetSeed(main);
    shape.ResetSeed(main);
    system.GetPlayState().playing = true;
    for (int step = 0; step < 50; ++step)
        system.UpdateParticles(0, 0.02f);

    ASSERT_EQ(system.GetParticleCount(), 19u);
    const struct
    {
        Vector3f position;
        float agePercent;
        uint32_t seed;
    } expected[5] = {
        {{-1.04296267f, 0.552809834f, 1.18622983f}, 95.0f, 3380051740u},
        {{1.17957056f, 0.523107827f, -0.939988017f}, 90.0f, 355276619u},
        {{0.70781678f, 0.469252199f, 0.936101973f}, 85.0f, 2798927339u},
        {{1.4246279f, -0.6053195f, 0.478700727f}, 80.0f, 2771910080u},
        {{0.992081225f, -0.809145868f, -0.992441177f}, 75.0f, 2644183008u},
    };
    const ParticleStore& store = system.GetStore();
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(store.position[i].x, expected[i].position.x, 2e-5f);
        EXPECT_NEAR(store.position[i].y, expected[i].position.y, 2e-5f);
        EXPECT_NEAR(store.position[i].z, expected[i].position.z, 2e-5f);
        EXPECT_NEAR(store.agePercent[i], expected[i].agePercent, 1e-3f);
        EXPECT_EQ(store.randomSeed[i], expected[i].seed);
    }
}
} // namespace
