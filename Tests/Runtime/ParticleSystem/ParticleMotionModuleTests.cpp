// Force over lifetime, wind, the velocity limit and inherited emitter velocity, each run through
// the system's module step on hand-made particles.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/WindZone.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// The engine's classes and messages, for the game objects of wind sources and sub-emitters.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

// Half of pi, as the Euler angles here are in radians. A quarter turn takes one axis onto another,
// so a missed or doubled change of space puts the value on the wrong axis instead of changing it
// slightly.
constexpr float kQuarterTurn = 1.5707964f;

Keyframe Sloped(float time, float value, float slope)
{
    Keyframe key(time, value);
    // With equal slopes on both sides, two keys joined by a line of that slope give a straight
    // segment. Keys (0, 1) and (1, 0) with slope -1 give 1 - t, which is 0.5 halfway.
    key.inSlope = key.outSlope = slope;
    return key;
}

AnimationCurve Flat(float value)
{
    AnimationCurve curve;
    // Keys at 0 and 1 cover the whole normalized life with the same value.
    curve.AddKey(Keyframe(0.0f, value));
    curve.AddKey(Keyframe(1.0f, value));
    return curve;
}

void ExpectNear(const Vector3f& got, const Vector3f& want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A system in world space (or local, when asked) with count particles at rest at the origin.
class ParticleMotion : public testing::Test
{
protected:
    // One particle by default. Tests that need more call Fill again.
    void SetUp() override { Fill(1); }

    void Fill(size_t count, Vector3f velocity = Vector3f(0, 0, 0))
    {
        ParticleStore& store = system.GetStore();
        // A failed assertion returns from Fill alone; the calling test carries on.
        ASSERT_TRUE(store.Resize(count));
        for (size_t i = 0; i < count; ++i)
        {
            store.position[i] = Vector3f(0, 0, 0);
            store.velocity[i] = velocity;
            store.animatedVelocity[i] = Vector3f(0, 0, 0);
            store.size[i] = 1.0f;
            // Seeds 1000, 1077, 1154 and so on differ from one another, so per-particle random
            // values differ while staying the same from run to run.
            store.randomSeed[i] = uint32_t(1000 + 77 * i);
            store.agePercent[i] = 0.0f;
            store.invStartLifetime[i] = 1.0f;
        }
    }
    // The flag has the opposite sense: a system that moves with its transform simulates in local
    // space.
    void SetWorldSpace(bool world) { system.GetMainParameters().moveWithTransform = !world; }
    // The emitter turned by q: both matrices of the play state.
    void TurnEmitter(const Quaternionf& q)
    {
        // Modules read both matrices, so they have to be set together. With unit scale and no
        // translation, the conjugate of a unit quaternion gives the exact inverse.
        ParticleSystemPlayState& state = system.GetPlayState();
        state.localToWorld.SetTRS(Vector3f(0, 0, 0), q, Vector3f(1, 1, 1));
        state.worldToLocal.SetTRS(Vector3f(0, 0, 0), Conjugate(q), Vector3f(1, 1, 1));
    }
    // Runs the system's module step over the whole store, so modules must be enabled on the system
    // itself to take part.
    void Step(float dt) { system.UpdateModules(0, system.GetStore().GetParticleCount(), dt); }
    // Refers straight into the store. Fetch it again after Fill, which resizes the arrays.
    Vector3f& Velocity(size_t i = 0) { return system.GetStore().velocity[i]; }

    ParticleSystem system{kMemParticles};
};

// ---- velocity limit ----------------------------------------------------------------------------

TEST_F(ParticleMotion, SpeedLimitRemovesTheDampenedShareOfTheExcess)
{
    struct Case
    {
        float dampen, dt, limit;
        Vector3f velocity, animated, expect;
    };
    // In the first row 8 is 3 over the limit of 5, half of that goes, and 6.5 is left. In the last
    // row the limit applies to the sum 2 + 1 = 3, which is cut to 1. The animated part of 1 stays,
    // so the particle's own velocity ends at 0.
    const Case cases[] = {
        {0.5f, 1.0f / 30.0f, 5, {8, 0, 0}, {0, 0, 0}, {6.5f, 0, 0}}, // half the excess in 1/30 s
        {1.0f, 0.001f, 5, {0, -8, 0}, {0, 0, 0}, {0, -5, 0}},        // cut to the limit at once
        {0.0f, 0.1f, 5, {8, 0, 0}, {0, 0, 0}, {8, 0, 0}},            // no damping, no change
        {1.0f, 0.0f, 5, {8, 0, 0}, {0, 0, 0}, {8, 0, 0}},            // no time, no change
        {1.0f, 0.1f, 5, {3, 0, 0}, {0, 0, 0}, {3, 0, 0}},            // under the limit
        {1.0f, 0.1f, 1, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}},            // total 3 cut to 1, animated kept
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dampen " << c.dampen << " dt " << c.dt << " v " << c.velocity.x);
        ClampVelocityModule limit;
        limit.enabled = true;
        limit.dampen = c.dampen;
        limit.magnitude.SetScalar(c.limit);
        system.GetStore().velocity[0] = c.velocity;
        system.GetStore().animatedVelocity[0] = c.animated;
        // Calls the module directly because the full step starts the animated velocity afresh, and
        // the value set by hand for the last row would be lost.
        limit.Update(system.GetMainParameters(), system.GetPlayState(), system.GetStore(), 0, 1, c.dt);
        ExpectNear(Velocity(), c.expect);
    }
}

TEST_F(ParticleMotion, SpeedLimitPerAxisAndInTheModulesOwnAxes)
{
    ClampVelocityModule& limit = system.GetClampVelocityModule();
    limit.enabled = true;
    limit.separateAxis = true;
    for (MinMaxCurve* axis : {&limit.x, &limit.y, &limit.z})
        axis->SetScalar(5.0f);
    // The x speed is over the limit in the negative direction and must come out as -5, sign kept.
    // The y speed of 2 is under its own limit and stays, which a limit on the total speed would
    // not allow.
    Velocity() = Vector3f(-8, 2, 0);
    Step(0.02f);
    ExpectNear(Velocity(), Vector3f(-5, 2, 0));

    // Local axes on a world-space system turned a quarter about y: the local x limit holds the
    // world z speed, and the result is back in world space.
    SetWorldSpace(true);
    TurnEmitter(EulerToQuaternion(Vector3f(0, kQuarterTurn, 0)));
    // A reference into the play state, valid for both conversions below.
    const Matrix4x4f& toWorld = system.GetPlayState().localToWorld;
    limit.x.SetScalar(1.0f);
    limit.y.SetScalar(100.0f);
    limit.z.SetScalar(100.0f);
    // The velocity is chosen in local axes as (8, 0, 3) and then turned into world space, where
    // the store keeps it.
    Velocity() = toWorld.MultiplyVector3(Vector3f(8, 0, 3));
    // Makes sure that the turn really put the fast component onto world z. Limits applied in world
    // axes would let 8 pass there, under the 100 set for z, and the test would notice.
    ASSERT_NEAR(std::fabs(Velocity().z), 8.0f, 1e-4f);
    Step(0.02f);
    // Local x goes from 8 to 1 and local z keeps its 3.
    ExpectNear(Velocity(), toWorld.MultiplyVector3(Vector3f(1, 0, 3)));
}

TEST(ClampVelocityModule, ConsistencyKeepsDampenAndLimitsInRange)
{
    struct Case
    {
        float dampen, scalar, expectDampen, expectScalar;
    };
    // Ordered comparisons with NaN are false, so a careless clamp can let it through. The expected
    // result is 0, and since NaN equals nothing, one left in place would fail the check.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Dampen is held between 0 and 1. Limits are held at 0 or above with no upper bound here, so 4
    // stays.
    const Case cases[] = {{-1, -3, 0, 0}, {2, 4, 1, 4}, {0.25f, 0, 0.25f, 0}, {nan, nan, 0, 0}};
    for (const Case& c : cases)
    {
        ClampVelocityModule limit;
        limit.dampen = c.dampen;
        // The axis limits and the magnitude are repaired alike, whether or not separateAxis is
        // set.
        for (MinMaxCurve* curve : {&limit.x, &limit.y, &limit.z, &limit.magnitude})
            curve->scalar = c.scalar;
        limit.CheckConsistency();
        EXPECT_EQ(limit.dampen, c.expectDampen);
        for (MinMaxCurve* curve : {&limit.x, &limit.y, &limit.z, &limit.magnitude})
            EXPECT_EQ(curve->scalar, c.expectScalar);
    }
}

// ---- inherited velocity ------------------------------------------------------------------------

TEST_F(ParticleMotion, CurrentEmitterVelocityIsSharedEveryStepInWorldSpaceOnly)
{
    InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    inherit.enabled = true;
    inherit.m_Mode = 1;
    // Half of the emitter's velocity: 4 × 0.5 = 2 along x.
    inherit.m_Curve.SetScalar(0.5f);
    system.GetPlayState().emitterVelocity = Vector3f(4, 0, 0);
    Fill(3);
    SetWorldSpace(true);
    // The second step must give 2 again and not 4: the share is set anew per step and doesn't pile
    // up.
    for (int step = 0; step < 2; ++step)
    {
        Step(0.02f);
        for (size_t i = 0; i < 3; ++i)
            ExpectNear(system.GetStore().animatedVelocity[i], Vector3f(2, 0, 0));
    }
    // In local space the module adds nothing, and the 2 left by the previous step has to be
    // cleared.
    SetWorldSpace(false);
    Step(0.02f);
    ExpectNear(system.GetStore().animatedVelocity[0], Vector3f(0, 0, 0));
}

TEST_F(ParticleMotion, BirthVelocityFollowsTheShareCurveOverTheParticlesLife)
{
    InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    inherit.enabled = true;
    inherit.m_Mode = 0;
    AnimationCurve falling;
    // The share falls in a straight line from 1 at birth to 0 at death.
    falling.AddKey(Sloped(0.0f, 1.0f, -1.0f));
    falling.AddKey(Sloped(1.0f, 0.0f, -1.0f));
    inherit.m_Curve.maxCurve = falling;
    inherit.m_Curve.minCurve = falling;
    // Comes after the keys are in place. They are assigned as plain members, so this call is what
    // brings the curve's evaluated form into line with them.
    inherit.m_Curve.SetState(kMinMaxStateCurve);
    SetWorldSpace(true);
    // The birth velocity array is in use only when a module asks for it, so the module has to be
    // configured before this call. The assertion below guards the write to initialVelocity[0].
    system.EnsureStoreAttributes(0);
    ParticleStore& store = system.GetStore();
    ASSERT_TRUE(store.usesInitialVelocity);
    store.initialVelocity[0] = Vector3f(0, 10, 0);
    // Halfway through life the curve gives 0.5, so 10 becomes 5.
    store.agePercent[0] = 50.0f;
    system.GetPlayState().emitterVelocity = Vector3f(7, 7, 7); // later motion of the emitter is not used
    Step(0.02f);
    ExpectNear(store.animatedVelocity[0], Vector3f(0, 5, 0));

    // A constant share of the birth velocity was given at birth; the step adds nothing.
    inherit.m_Curve.SetState(kMinMaxStateScalar);
    Step(0.02f);
    ExpectNear(store.animatedVelocity[0], Vector3f(0, 0, 0));
}

// ---- force over lifetime -----------------------------------------------------------------------

TEST_F(ParticleMotion, ConstantForceInLocalAxesTurnsWithTheEmitterOfAWorldSystem)
{
    ForceModule& force = system.GetForceModule();
    force.enabled = true;
    force.x.SetScalar(0.0f);
    // Over the step of 0.5 s this adds -9.8 × 0.5 = -4.9 to the velocity.
    force.y.SetScalar(-9.8f);
    force.z.SetScalar(0.0f);
    SetWorldSpace(true);
    TurnEmitter(EulerToQuaternion(Vector3f(0, 0, kQuarterTurn)));
    Step(0.5f);
    ExpectNear(Velocity(), system.GetPlayState().localToWorld.MultiplyVector3(Vector3f(0, -4.9f, 0)));
    // The quarter turn about z takes local y onto world x. This makes sure the expected vector
    // above was really turned. The absolute value leaves the direction of rotation open.
    EXPECT_NEAR(std::fabs(Velocity().x), 4.9f, 1e-4f);
    // World axes on the same world-space system: no turn.
    force.inWorldSpace = true;
    Velocity() = Vector3f(0, 0, 0);
    Step(0.5f);
    ExpectNear(Velocity(), Vector3f(0, -4.9f, 0));
}

TEST_F(ParticleMotion, RandomForcesAreFixedPerParticleUnlessDrawnPerStep)
{
    ForceModule& force = system.GetForceModule();
    force.enabled = true;
    // Blends of the constants 1 and 3 on every axis.
    for (MinMaxCurve* axis : {&force.x, &force.y, &force.z})
    {
        axis->minCurve = Flat(1.0f);
        axis->maxCurve = Flat(3.0f);
        axis->SetState(kMinMaxStateTwoScalars);
        // Makes sure the test runs on the optimized curve form and not on the general evaluation.
        ASSERT_TRUE(axis->isOptimized);
    }
    Fill(4);
    Step(1.0f);
    // A copy is needed, as the next step changes the store. With a step of one second the velocity
    // gained equals the force.
    std::vector<Vector3f> first(system.GetStore().velocity.begin(), system.GetStore().velocity.end());
    Step(1.0f);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // The same force again doubles the velocity. A fresh draw in the second step would break
        // this.
        ExpectNear(Velocity(i), first[i] * 2.0f);
        for (float component : {first[i].x, first[i].y, first[i].z})
        {
            EXPECT_GE(component, 1.0f);
            EXPECT_LE(component, 3.0f);
        }
    }
    // Particles 0 and 1 have different seeds and must get different forces.
    EXPECT_NE(first[0].x, first[1].x);

    // Drawn per step: three outputs of the module's generator per particle and step.
    force.randomizePerFrame = true;
    // Copied before the step, so that the test can replay the module's draws from the same
    // starting point.
    XorshiftRandom expected = force.generator;
    Fill(4);
    Step(1.0f);
    for (size_t i = 0; i < 4; ++i)
    {
        // The order of draws is part of what is checked: x, y, z for one particle, then the next
        // particle.
        const float r1 = expected.NextFloat();
        const float r2 = expected.NextFloat();
        const float r3 = expected.NextFloat();
        // Blends from 1 to 3, so a draw of 0.25 gives 1 + 2 × 0.25 = 1.5.
        ExpectNear(Velocity(i), Vector3f(1 + 2 * r1, 1 + 2 * r2, 1 + 2 * r3));
    }
    // Four particles with three draws make twelve. One more draw in the module would part the two
    // generators even with all velocities right.
    EXPECT_EQ(force.generator.w, expected.w);
}

TEST_F(ParticleMotion, MixedForceFormsTakeTheMaxCurveAlone)
{
    ForceModule& force = system.GetForceModule();
    force.enabled = true;
    // The lower curve is far from the upper one, so any blending on x would pull the result well
    // away from 2.
    force.x.minCurve = Flat(-10.0f);
    force.x.maxCurve = Flat(2.0f);
    force.x.SetState(kMinMaxStateTwoCurves);
    force.y.maxCurve = Flat(3.0f);
    force.y.SetState(kMinMaxStateCurve);
    force.z.maxCurve = Flat(4.0f);
    force.z.SetState(kMinMaxStateCurve);
    // The axes are in different states yet all optimized, which is the combination this test is
    // about.
    ASSERT_TRUE(force.x.isOptimized && force.y.isOptimized && force.z.isOptimized);
    Step(1.0f);
    ExpectNear(Velocity(), Vector3f(2, 3, 4));
}

TEST(ForceModule, CatchUpAndBoundsFollowTheIntegralsOfTheForce)
{
    ParticleSystem system(kMemParticles);
    ForceModule& force = system.GetForceModule();
    force.x.SetScalar(2.0f);
    force.y.SetScalar(0.0f);
    force.z.SetScalar(-4.0f);
    ParticleStore& store = system.GetStore();
    ASSERT_TRUE(store.Resize(1));
    store.position[0] = Vector3f(0, 0, 0);
    store.velocity[0] = Vector3f(0, 0, 0);
    store.randomSeed[0] = 3;
    // Half of a two-second life means that one second has already passed, and that second is what
    // gets caught up.
    store.agePercent[0] = 50.0f;
    store.invStartLifetime[0] = 0.5f; // two seconds
    force.ApplyToNewParticles(system.GetMainParameters(), system.GetPlayState(), store);
    ExpectNear(store.velocity[0], Vector3f(2, 0, -4));  // f × 1 s
    ExpectNear(store.position[0], Vector3f(1, 0, -2));  // f × 1 s² / 2

    Vector3f lo, hi;
    force.x.SetScalar(0.0f);
    force.y.SetScalar(2.0f);
    force.z.SetScalar(0.0f);
    // From rest, a force of 2 over 3 s reaches 2 × 9 / 2 = 9. The lower bound stays 0 because the
    // box includes the starting point.
    force.GetBounds(lo, hi, Matrix4x4f::Identity(), 3.0f);
    EXPECT_NEAR(lo.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hi.y, 9.0f, 0.1f);
    // World axes: the box is turned into the matrix's space, a quarter about z taking y to -x.
    force.inWorldSpace = true;
    Matrix4x4f turn;
    // The large translation must not show in the result, as a displacement turns with the matrix
    // but doesn't move with it.
    turn.SetTRS(Vector3f(50, 50, 50), EulerToQuaternion(Vector3f(0, 0, kQuarterTurn)), Vector3f(1, 1, 1));
    force.GetBounds(lo, hi, turn, 3.0f);
    const float reach = turn.MultiplyVector3(Vector3f(0, 9, 0)).x; // ±9, the translation left out
    EXPECT_NEAR(std::fabs(reach), 9.0f, 0.1f);
    // The turned axis may point either way, so the bounds are ordered by its sign, with 0 as the
    // other end.
    EXPECT_NEAR(lo.x, std::min(reach, 0.0f), 1e-3f);
    EXPECT_NEAR(hi.x, std::max(reach, 0.0f), 1e-3f);
    EXPECT_NEAR(hi.y - lo.y, 0.0f, 1e-3f);
}

// ---- wind ---------------------------------------------------------------------------------------

class ParticleWind : public ParticleMotion
{
protected:
    void SetUp() override
    {
        ParticleMotion::SetUp();
        SetWorldSpace(true);
        system.GetExternalForcesModule().enabled = true;
        // Set by hand and not taken from the particles. A spherical zone has to meet this box to
        // be used, wherever the test puts its particle.
        system.GetPlayState().boundsMin = Vector3f(-1, -1, -1);
        system.GetPlayState().boundsMax = Vector3f(1, 1, 1);
    }
    void TearDown() override
    {
        // Goes first, for tests that stop before freeing the table. The zones go next, and the
        // game objects they were built on go last.
        ExternalForcesModule::FreeWindTable(system.GetPlayState());
        zones.clear();
        for (GameObject* gameObject : objects)
            DestroyObjectHighLevel(gameObject);
    }
    WindZone& AddZone(int32_t mode, const Vector3f& position, const Quaternionf& rotation, float strength)
    {
        GameObject& gameObject = CreateGameObject("Wind", "Transform", nullptr);
        objects.push_back(&gameObject);
        gameObject.GetTransform().SetPositionAndRotation(position, rotation);
        // The fixture owns the zone through a pointer, so the returned reference stays good when
        // the vector grows.
        zones.push_back(std::make_unique<WindZone>(&gameObject));
        WindZone& zone = *zones.back();
        zone.mode = mode;
        zone.windMain = strength;
        // Enabling is what gets a zone into later snapshots; a disabled one is left out.
        zone.SetEnabled(true);
        return zone;
    }
    void StepWithWind(float dt)
    {
        // The snapshot is taken right before the step, so zones and bounds must have their final
        // values by the time this is called.
        ExternalForcesModule::AllocateWindTable(system.GetMainParameters(), system.GetPlayState(), 0.0);
        Step(dt);
        ExternalForcesModule::FreeWindTable(system.GetPlayState());
    }

    std::vector<std::unique_ptr<WindZone>> zones;
    std::vector<GameObject*> objects;
};

TEST_F(ParticleWind, DirectionalWindPushesAlongTheSourcesForwardAxis)
{
    system.GetExternalForcesModule().multiplier = 0.5f;
    AddZone(WindZone::kDirectional, Vector3f(30, 0, 0), EulerToQuaternion(Vector3f(0, kQuarterTurn, 0)), 2.0f);
    StepWithWind(0.1f);
    // The forward axis turned onto x: 2 × 0.5 × dt along it.
    const Vector3f pushed = Velocity();
    // The direction along x depends on the sense of rotation, so its size is checked here and the
    // signed vector is reused below.
    ExpectNear(Vector3f(std::fabs(pushed.x), pushed.y, pushed.z), Vector3f(0.1f, 0, 0));
    // A local-space system sees the forward axis in its own frame.
    SetWorldSpace(false);
    TurnEmitter(EulerToQuaternion(Vector3f(0, -kQuarterTurn, 0)));
    Velocity() = Vector3f(0, 0, 0);
    StepWithWind(0.1f);
    ExpectNear(Velocity(), system.GetPlayState().worldToLocal.MultiplyVector3(pushed));
    // The emitter's own quarter turn takes world x onto local z, so the push has to change axis
    // between the two runs.
    EXPECT_NEAR(std::fabs(Velocity().z), 0.1f, 1e-5f);
}

TEST_F(ParticleWind, SphericalWindFadesToNothingAtItsRadius)
{
    struct Case
    {
        float distance, share;
    };
    // The share is 1 - (distance / radius)²: at 5 of 10 it is 1 - 0.25 = 0.75, where a linear fade
    // would give 0.5. Past the radius it must stay 0, although the formula alone would go negative
    // at 12. The first distance is just off the centre, where a direction still exists.
    const Case cases[] = {{0.001f, 1.0f}, {5.0f, 0.75f}, {10.0f, 0.0f}, {12.0f, 0.0f}};
    WindZone& zone = AddZone(WindZone::kSpherical, Vector3f(0, 0, 0), Quaternionf::identity(), 2.0f);
    zone.radius = 10.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        system.GetStore().position[0] = Vector3f(c.distance, 0, 0);
        Velocity() = Vector3f(0, 0, 0);
        StepWithWind(0.5f);
        // At distance 5 this is -2 × 0.75 × 0.5 = -0.75.
        ExpectNear(Velocity(), Vector3f(-2.0f * c.share * 0.5f, 0, 0)); // toward the centre
    }
    // A sphere that misses the system's bounds is skipped, and radius 0 never meets them.
    system.GetStore().position[0] = Vector3f(5, 0, 0);
    for (float radius : {0.0f, 10.0f})
    {
        zone.radius = radius;
        // The nearest corner of this box is about 34.6 from the zone's centre, beyond the radius
        // of 10. The particle itself sits well inside that radius, so a velocity of zero shows
        // that the whole zone was skipped.
        system.GetPlayState().boundsMin = Vector3f(20, 20, 20);
        system.GetPlayState().boundsMax = Vector3f(21, 21, 21);
        Velocity() = Vector3f(0, 0, 0);
        StepWithWind(0.5f);
        ExpectNear(Velocity(), Vector3f(0, 0, 0));
    }
}

TEST_F(ParticleWind, TheUpdateReadsOnlyTheSnapshotTakenBeforeIt)
{
    AddZone(WindZone::kDirectional, Vector3f(0, 0, 0), Quaternionf::identity(), 1.0f);
    ParticleSystemPlayState& state = system.GetPlayState();
    // Uses the separate calls instead of StepWithWind, so that a zone can be added between the
    // snapshot and the step.
    ExternalForcesModule::AllocateWindTable(system.GetMainParameters(), state, 0.0);
    ASSERT_EQ(state.windSourceCount, 1);
    // A script adds a source while the update runs: the snapshot does not grow.
    AddZone(WindZone::kDirectional, Vector3f(0, 0, 0), Quaternionf::identity(), 100.0f);
    Step(1.0f);
    // The first zone alone gives 1 along z. Reading the live zones would give 101.
    ExpectNear(Velocity(), Vector3f(0, 0, 1));
    ExternalForcesModule::FreeWindTable(state);
    EXPECT_EQ(state.windSources, nullptr);
    EXPECT_EQ(state.windSourceCount, 0);
    ExternalForcesModule::FreeWindTable(state); // nothing held: nothing done
    // The next snapshot has both; a source that left is gone, one without a game object is
    // nowhere and left out.
    zones.front()->SetEnabled(false);
    // Lives on the stack and is gone before TearDown runs. Its strength of 1000 would be plain to
    // see if it were counted.
    WindZone placeless(nullptr);
    placeless.windMain = 1000.0f;
    placeless.SetEnabled(true);
    StepWithWind(1.0f);
    // The velocity was not reset: 1 is left from the first step, and the second zone adds 100 × 1
    // s. The disabled zone would have made it 102.
    ExpectNear(Velocity(), Vector3f(0, 0, 101));
}

TEST(ExternalForcesModule, PulseFollowsThreeCosinesOfSceneTime)
{
    struct Case
    {
        float magnitude, frequency, time, expect;
    };
    // The cosines run at pi, 3/8 pi and 1/20 pi per second at frequency 1. At time 2 they are 1,
    // about -0.707 and about 0.951, with a sum near 1.244, and half the magnitude gives 2 × (1 +
    // 0.5 × 1.244 × 0.333), about 2.414. With all three at 1 the result is 3.998, just short of
    // twice the strength.
    const Case cases[] = {
        {0.0f, 1.0f, 3.0f, 2.0f},                  // no pulse
        {1.0f, 1.0f, 0.0f, 2.0f * (1 + 3 * 0.333f)}, // all cosines at 1
        {0.5f, 1.0f, 2.0f, 2.0f * (1 + 0.5f * (std::cos(6.2831854f) + std::cos(2.3561945f) + std::cos(0.31415927f)) * 0.333f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ExternalForcesModule::GetPulsedStrength(2.0f, c.magnitude, c.frequency, c.time), c.expect, 1e-5f);
}
} // namespace
