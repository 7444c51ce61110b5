#include "Runtime/Veltrin/ClipMotion.h"
#include "Runtime/Veltrin/Human/HumanClipMotion.h"
#include "Runtime/Veltrin/MuscleClipTransforms.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace veltrin;
using namespace veltrin::animation;

namespace
{
const float kHalfSqrt2 = 0.70710678f;

void ExpectNear(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

void ExpectIdentity(const xform& x)
{
    EXPECT_EQ(x.t, float4(0, 0, 0, 0));
    EXPECT_EQ(x.q, float4(0, 0, 0, 1));
    EXPECT_EQ(x.s, float4(1, 1, 1, 1));
}

float4 AboutY(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return float4(0.0f, std::sin(half), 0.0f, std::cos(half));
}

// A muscle clip whose bound slots each have one dense curve running linearly from its start value
// at the start time to its stop value at the stop time; the stored start and stop pairs agree.
struct MuscleClipFixture
{
    memory::ChainedAllocator allocator;
    std::vector<int32_t> slots;
    std::vector<float> starts, stops;
    ClipMuscleConstant* constant = nullptr;
    ClipSamplingState* state = nullptr;

    MuscleClipFixture& Bind(int32_t slot, float start, float stop)
    {
        slots.push_back(slot);
        starts.push_back(start);
        stops.push_back(stop);
        return *this;
    }
    // The seven slots of a transform from its start and stop (translation, rotation).
    MuscleClipFixture& BindTransform(int32_t first, const xform& start, const xform& stop)
    {
        const float a[7] = {start.t.x, start.t.y, start.t.z, start.q.x, start.q.y, start.q.z, start.q.w};
        const float b[7] = {stop.t.x, stop.t.y, stop.t.z, stop.q.x, stop.q.y, stop.q.z, stop.q.w};
        for (int32_t i = 0; i < 7; ++i)
            Bind(first + i, a[i], b[i]);
        return *this;
    }
    ClipMuscleConstant& Build(float startTime = 0.0f, float stopTime = 1.0f)
    {
        constant = memory::New<ClipMuscleConstant>(allocator);
        constant->m_StartTime = startTime;
        constant->m_StopTime = stopTime;
        std::vector<std::vector<float>> frames;
        if (!slots.empty())
            frames = {starts, stops};
        Clip* clip = animationbaker::BuildClip({}, frames, 1.0f / (stopTime - startTime), startTime, {}, allocator);
        constant->m_Clip = clip;
        bool ok = false;
        ValueDelta* deltas = memory::NewArray<ValueDelta>(allocator, slots.size(), ok);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            deltas[i] = ValueDelta{starts[i], stops[i]};
            constant->m_IndexArray[slots[i]] = int32_t(i);
        }
        constant->m_ValueArrayDeltaCount = uint32_t(slots.size());
        constant->m_ValueArrayDelta = deltas;
        state = CreateClipSamplingState(*clip, uint32_t(slots.size()), allocator);
        return *constant;
    }
};

xform Transform(const float4& t, const float4& q)
{
    xform x;
    x.t = t;
    x.q = q;
    return x;
}
} // namespace

TEST(VeltrinClipTime, CycleTimeWrapsClampsAndReverses)
{
    struct Case
    {
        bool loop, negative;
        float n, offset, speed;
        float u, cycles;
    };
    const Case cases[] = {
        {true, false, 2.25f, 0.0f, 1.0f, 0.25f, 2.0f},
        {true, false, 2.25f, 0.0f, -1.0f, 0.75f, 2.0f},
        {true, true, -0.25f, 0.0f, 1.0f, 0.75f, -0.0f},
        {true, false, 0.5f, 0.25f, 1.0f, 0.75f, 0.0f},  // the cycle offset shifts a looping clip
        {true, false, 0.2f, 0.0f, -0.0f, 0.8f, 0.0f},   // -0 reverses too
        {false, false, 1.5f, 0.0f, 1.0f, 1.0f, 1.0f},   // clamped to the stop, the cycles still counted
        {false, false, -0.5f, 0.0f, 1.0f, 0.0f, -0.0f},
        {false, false, 0.5f, 0.25f, 1.0f, 0.5f, 0.0f},  // no offset without looping
        {false, false, 0.2f, 0.0f, -2.0f, 0.8f, 0.0f},
    };
    for (const Case& c : cases)
    {
        float u = -1.0f, cycles = -1.0f;
        const float time = ClipCycleTime(c.loop, c.negative, c.n, 1.0f, 3.0f, c.offset, c.speed, u, cycles);
        EXPECT_FLOAT_EQ(u, c.u) << c.n << " " << c.speed;
        EXPECT_EQ(cycles, c.cycles) << c.n;
        EXPECT_FLOAT_EQ(time, 1.0f + 2.0f * c.u) << c.n;
    }
    // The negative shift of the previous time follows the current time of the record.
    MuscleClipFixture fixture;
    ClipMuscleConstant& constant = fixture.Build();
    constant.m_LoopTime = true;
    ClipMotionTime time;
    time.normalizedTime = -0.1f;
    float u, cycles;
    EXPECT_FLOAT_EQ(ClipTimeOfNormalizedTime(constant, time, 0.3f, u, cycles), 1.3f);
}

TEST(VeltrinClipTime, TransformsAssembleFromTheirSlots)
{
    MuscleClipFixture empty;
    ClipMuscleConstant& none = empty.Build();
    for (const xform& x : {SampleRootTransform(none, *empty.state, 0.5f), SampleMotionTransform(none, *empty.state, 0.5f),
                           SampleGoalTransform(none, *empty.state, 3, 0.5f), RootStartTransform(none), RootStopTransform(none),
                           MotionStartTransform(none), MotionStopTransform(none)})
        ExpectIdentity(x);

    // Only RootQ.w, of value 2: normalised to the identity rotation.
    MuscleClipFixture onlyW;
    ClipMuscleConstant& w = onlyW.Bind(kRootTransformSlot + 6, 2.0f, 2.0f).Build();
    ExpectIdentity(SampleRootTransform(w, *onlyW.state, 0.3f));
    ExpectIdentity(RootStopTransform(w));

    // Root T.x from 1 to 3 and Q.y from 0 to 1 with Q.w 1; goal 2's T.y from 0 to -4; motion T.z.
    MuscleClipFixture fixture;
    ClipMuscleConstant& constant = fixture.Bind(kRootTransformSlot + 0, 1.0f, 3.0f)
                                       .Bind(kRootTransformSlot + 4, 0.0f, 1.0f)
                                       .Bind(kRootTransformSlot + 6, 1.0f, 1.0f)
                                       .Bind(kFirstGoalTransformSlot + 14 + 1, 0.0f, -4.0f)
                                       .Bind(kMotionTransformSlot + 2, 5.0f, 6.0f)
                                       .Build(0.0f, 2.0f);
    const xform root = SampleRootTransform(constant, *fixture.state, 1.0f);
    ExpectNear(root.t, float4(2, 0, 0, 0));
    ExpectNear(root.q, normalize4(float4(0, 0.5f, 0, 1)));
    EXPECT_EQ(root.s, float4(1, 1, 1, 1));
    ExpectNear(RootStartTransform(constant).t, float4(1, 0, 0, 0));
    ExpectNear(RootStopTransform(constant).q, float4(0, kHalfSqrt2, 0, kHalfSqrt2));
    ExpectNear(SampleGoalTransform(constant, *fixture.state, 2, 1.5f).t, float4(0, -3, 0, 0));
    ExpectIdentity(SampleGoalTransform(constant, *fixture.state, 1, 1.5f));
    ExpectNear(SampleMotionTransform(constant, *fixture.state, 1.0f).t, float4(0, 0, 5.5f, 0));
    ExpectNear(MotionStopTransform(constant).t, float4(0, 0, 6, 0));
}

TEST(VeltrinClipTime, HumanPoseComesFromEverySlotKind)
{
    MuscleClipFixture fixture;
    ClipMuscleConstant& constant = fixture.Bind(kRootTransformSlot + 1, 0.9f, 1.1f)
                                       .Bind(kFirstGoalTransformSlot + 7 + 0, 0.25f, 0.5f)  // right foot T.x
                                       .Bind(kFirstGoalTransformSlot + 21 + 5, 1.0f, 1.0f)  // right hand Q.z
                                       .Bind(42 + 0, 0.1f, 0.2f)                            // first body muscle
                                       .Bind(42 + 51, -0.3f, 0.3f)                          // last body muscle
                                       .Bind(94 + 19, 0.4f, 0.6f)                           // last left finger muscle
                                       .Bind(114 + 0, -0.4f, -0.6f)                         // first right finger muscle
                                       .Bind(134 + 3 * 6 + 2, 0.05f, 0.07f)                 // last offset's z
                                       .Build();
    const float values[] = {1.0f, 0.3f, 1.0f, 0.15f, 0.2f, 0.5f, -0.5f, 0.06f};
    HumanPose pose;
    pose.m_GoalArray[1].m_WeightT = 0.75f;
    pose.m_GoalArray[1].m_X.s = float4(2, 2, 2, 1);
    pose.m_LookAtWeight = float4(1, 1, 1, 1);
    pose.m_DoFArray[7] = 9.0f;
    HumanPoseFromCurveValues(constant, values, pose);
    ExpectNear(pose.m_RootX.t, float4(0, 1, 0, 0));
    EXPECT_EQ(pose.m_RootX.q, float4(0, 0, 0, 1));
    EXPECT_EQ(pose.m_GoalArray[1].m_X.t, float4(0.3f, 0, 0, 0));
    ExpectNear(pose.m_GoalArray[3].m_X.q, float4(0, 0, kHalfSqrt2, kHalfSqrt2));
    // A goal's scale and weight and the look-at stay; a muscle without a slot becomes 0.
    EXPECT_EQ(pose.m_GoalArray[1].m_X.s, float4(2, 2, 2, 1));
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightT, 0.75f);
    EXPECT_EQ(pose.m_LookAtWeight, float4(1, 1, 1, 1));
    EXPECT_EQ(pose.m_DoFArray[7], 0.0f);
    EXPECT_EQ(pose.m_DoFArray[0], 0.15f);
    EXPECT_EQ(pose.m_DoFArray[51], 0.2f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[19], 0.5f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[0], -0.5f);
    EXPECT_EQ(pose.m_TDoFArray[6], float4(0, 0, 0.06f, 0));

    HumanPoseFromStartValues(constant, constant.m_ValueArrayDelta.Get(), pose);
    EXPECT_EQ(pose.m_RootX.t, float4(0, 0.9f, 0, 0));
    EXPECT_EQ(pose.m_DoFArray[51], -0.3f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[0], -0.4f);
}

TEST(VeltrinClipTime, TransformPowerAndLoopDeltas)
{
    const xform quarter = Transform(float4(0, 0, 1, 0), AboutY(90.0f));
    xform scaled = quarter;
    scaled.s = float4(2, 2, 2, 1);
    ExpectIdentity(TransformPower(scaled, 0));
    ExpectIdentity(TransformPower(scaled, -3));
    const xform once = TransformPower(scaled, 1);
    EXPECT_EQ(once.s, scaled.s);
    EXPECT_EQ(once.t, scaled.t);
    // Twice: the second step is carried by the first's rotation; the scale is not applied.
    const xform twice = TransformPower(scaled, 2);
    ExpectNear(twice.t, float4(1, 0, 1, 0));
    ExpectNear(twice.q, AboutY(180.0f));
    EXPECT_EQ(twice.s, float4(1, 1, 1, 1));
    ExpectNear(TransformPower(quarter, 4).t, float4(0, 0, 0, 0));

    // Translations along x: start 0, stop 1, previous 0.8, current 0.1.
    auto at = [](float x) { return Transform(float4(x, 0, 0, 0), float4(0, 0, 0, 1)); };
    const struct
    {
        int32_t wraps;
        float x;
    } straight[] = {{0, -0.7f}, {1, 0.3f}, {2, 1.3f}, {3, 2.3f}};
    for (const auto& c : straight)
        ExpectNear(LoopDeltaTransform(at(0.1f), at(0.8f), at(0.0f), at(1.0f), c.wraps).t, float4(c.x, 0, 0, 0));
    const xform still = LoopDeltaTransform(quarter, quarter, at(0.0f), at(1.0f), 0);
    ExpectNear(still.t, float4(0, 0, 0, 0));
    ExpectNear(still.q, float4(0, 0, 0, 1));

    // A cycle that turns a quarter and steps forward, from its stop to its start again: one wrap
    // is nothing, every further wrap adds one whole cycle.
    const xform identity;
    ExpectNear(LoopDeltaTransform(identity, quarter, identity, quarter, 1).t, float4(0, 0, 0, 0));
    const xform two = LoopDeltaTransform(identity, quarter, identity, quarter, 2);
    ExpectNear(two.t, float4(0, 0, 1, 0));
    ExpectNear(two.q, AboutY(90.0f));
    const xform three = LoopDeltaTransform(identity, quarter, identity, quarter, 3);
    ExpectNear(three.t, float4(1, 0, 1, 0));
    ExpectNear(three.q, AboutY(180.0f));
}

TEST(VeltrinClipTime, GenericRootMotionBetweenTwoTimes)
{
    // Root T.z runs from 0 to 2 over one second.
    struct Case
    {
        const char* name;
        bool loop;
        float previous, current, speed;
        float deltaTime, velocityZ;
    };
    const Case cases[] = {
        {"forward", false, 0.25f, 0.5f, 1.0f, 0.25f, 2.0f},
        {"twice the speed", false, 0.25f, 0.5f, 2.0f, 0.125f, 4.0f},
        {"backward", false, 0.25f, 0.5f, -1.0f, 0.25f, -2.0f},
        {"standing", false, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f},
        {"no speed", false, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f},
        {"past the stop", false, 1.2f, 1.4f, 1.0f, 0.2f, 0.0f},
        {"across the end", true, 0.9f, 1.1f, 1.0f, 0.2f, 2.0f},
        {"back across the end", true, 1.1f, 0.9f, 1.0f, -0.2f, 2.0f},
        {"reversed, back across the end", true, 1.1f, 0.9f, -1.0f, -0.2f, -2.0f},
        {"across the end twice", true, 0.9f, 2.1f, 1.0f, 1.2f, 2.0f},
    };
    for (const Case& c : cases)
    {
        MuscleClipFixture fixture;
        ClipMuscleConstant& constant = fixture.Bind(kRootTransformSlot + 2, 0.0f, 2.0f).Build();
        constant.m_LoopTime = c.loop;
        ClipMotionTime time;
        time.previousNormalizedTime = c.previous;
        time.normalizedTime = c.current;
        time.speed = c.speed;
        MotionOutput output;
        ComputeGenericRootMotion(constant, time, output, *fixture.state);
        EXPECT_NEAR(output.deltaTime, c.deltaTime, 1e-6f) << c.name;
        EXPECT_NEAR(output.velocity.z, c.velocityZ, 1e-4f) << c.name;
        EXPECT_EQ(output.velocity.x, 0.0f) << c.name;
        EXPECT_EQ(output.angularVelocity, float4(0, 0, 0, 0)) << c.name;
    }

    // Without motion or root curves nothing but the velocities and the motion transform change.
    MuscleClipFixture empty;
    ClipMuscleConstant& none = empty.Bind(42, 0.0f, 1.0f).Build();
    MotionOutput output;
    output.deltaTime = 7.0f;
    output.velocity = float4(1, 1, 1, 0);
    output.angularVelocity = float4(1, 1, 1, 0);
    output.motionX.t = float4(3, 3, 3, 0);
    output.motionStartX.t = float4(4, 4, 4, 0);
    ClipMotionTime time;
    time.previousNormalizedTime = 0.1f;
    time.normalizedTime = 0.2f;
    ComputeGenericRootMotion(none, time, output, *empty.state);
    EXPECT_EQ(output.deltaTime, 7.0f);
    EXPECT_EQ(output.velocity, float4(0, 0, 0, 0));
    EXPECT_EQ(output.angularVelocity, float4(0, 0, 0, 0));
    ExpectIdentity(output.motionX);
    EXPECT_EQ(output.motionStartX.t, float4(4, 4, 4, 0));
}

TEST(VeltrinClipTime, RootCurvesKeepOnlyTheTurnAboutY)
{
    // Rotation curves: x, y, z components from 0 to the given ends, w 1 throughout; from 0.25 to 0.5
    // of one second. A yaw of components (0, u, 0, 1) turns 2 atan(u).
    const float yawRate = 2.0f * (std::atan(0.5f) - std::atan(0.25f)) / 0.25f;
    struct Case
    {
        const char* name;
        float x, y, z;
        bool motionSlots, loopBlendOrientation;
        float4 angular;
    };
    const Case cases[] = {
        {"tilt only", 1.0f, 0.0f, 0.0f, false, false, float4(0, 0, 0, 0)},
        {"roll only", 0.0f, 0.0f, 1.0f, false, false, float4(0, 0, 0, 0)},
        {"yaw", 0.0f, 1.0f, 0.0f, false, false, float4(0, yawRate, 0, 0)},
        {"yaw held at the start", 0.0f, 1.0f, 0.0f, false, true, float4(0, 0, 0, 0)},
        {"tilt on the motion slots", 1.0f, 0.0f, 0.0f, true, false, float4(yawRate, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        MuscleClipFixture fixture;
        const int32_t first = c.motionSlots ? kMotionTransformSlot : kRootTransformSlot;
        fixture.Bind(first + 3, 0.0f, c.x).Bind(first + 4, 0.0f, c.y).Bind(first + 5, 0.0f, c.z).Bind(first + 6, 1.0f, 1.0f);
        ClipMuscleConstant& constant = fixture.Build();
        constant.m_LoopBlendOrientation = c.loopBlendOrientation;
        ClipMotionTime time;
        time.previousNormalizedTime = 0.25f;
        time.normalizedTime = 0.5f;
        MotionOutput output;
        ComputeGenericRootMotion(constant, time, output, *fixture.state);
        ExpectNear(output.angularVelocity, c.angular, 2e-2f);
        EXPECT_EQ(output.angularVelocity.w, 0.0f) << c.name;
    }

    // With root curves present the motion slots' tilt is taken out as well.
    MuscleClipFixture both;
    both.Bind(kMotionTransformSlot + 3, 0.0f, 1.0f).Bind(kMotionTransformSlot + 0, 0.0f, 1.0f).Bind(kRootTransformSlot + 1, 1.0f, 1.0f);
    ClipMuscleConstant& constant = both.Build();
    ClipMotionTime time;
    time.previousNormalizedTime = 0.25f;
    time.normalizedTime = 0.5f;
    MotionOutput output;
    ComputeGenericRootMotion(constant, time, output, *both.state);
    EXPECT_EQ(output.angularVelocity, float4(0, 0, 0, 0));
    EXPECT_GT(output.velocity.x, 0.0f);
    // The motion transform is the motion slots' own, untwisted.
    EXPECT_GT(output.motionX.q.x, 0.0f);
}

TEST(VeltrinClipTime, RootOffsetsAndBakeSettings)
{
    // The root moves from (1, 2, 0) to (1, 4, 2) over the clip, facing a quarter turn about Y.
    const float4 facing = AboutY(90.0f);
    struct Case
    {
        const char* name;
        void (*setup)(ClipMuscleConstant&);
        float4 velocity;
        float4 startT;
        float4 startQ;
    };
    const Case cases[] = {
        // The delta is seen from the previous root, which faces +x: forward z moves along its -x.
        {"as sampled", [](ClipMuscleConstant&) {}, float4(-2, 2, 0, 0), float4(1, 0, 0, 0), AboutY(90.0f)},
        {"level", [](ClipMuscleConstant& c) { c.m_Level = 0.5f; }, float4(-2, 2, 0, 0), float4(1, 0.5f, 0, 0), AboutY(90.0f)},
        {"height kept as stored",
         [](ClipMuscleConstant& c) {
             c.m_KeepOriginalPositionY = false;
             c.m_Level = 0.5f;
         },
         float4(-2, 2, 0, 0), float4(1, 2.5f, 0, 0), AboutY(90.0f)},
        {"horizontal start at the origin", [](ClipMuscleConstant& c) { c.m_KeepOriginalPositionXZ = true; }, float4(-2, 2, 0, 0),
         float4(0, 0, 0, 0), AboutY(90.0f)},
        {"orientation relative to the start", [](ClipMuscleConstant& c) { c.m_KeepOriginalOrientation = true; },
         float4(0, 2, 2, 0), float4(1, 0, 0, 0), float4(0, 0, 0, 1)},
        {"orientation offset", [](ClipMuscleConstant& c) { c.m_OrientationOffsetY = -90.0f; }, float4(0, 2, 2, 0),
         float4(1, 0, 0, 0), float4(0, 0, 0, 1)},
        {"height held", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionY = true; }, float4(-2, 0, 0, 0), float4(1, 0, 0, 0),
         AboutY(90.0f)},
        {"horizontal position held", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionXZ = true; }, float4(0, 2, 0, 0),
         float4(1, 0, 0, 0), AboutY(90.0f)},
    };
    for (const Case& c : cases)
    {
        MuscleClipFixture fixture;
        fixture.BindTransform(kRootTransformSlot, Transform(float4(1, 2, 0, 0), facing), Transform(float4(1, 4, 2, 0), facing));
        ClipMuscleConstant& constant = fixture.Build();
        c.setup(constant);
        ClipMotionTime time;
        time.previousNormalizedTime = 0.25f;
        time.normalizedTime = 0.75f;
        MotionOutput output;
        ComputeGenericRootMotion(constant, time, output, *fixture.state);
        ExpectNear(output.velocity, c.velocity, 1e-4f);
        ExpectNear(output.motionStartX.t, c.startT, 1e-4f);
        ExpectNear(output.motionStartX.q, c.startQ, 1e-3f);
        EXPECT_EQ(output.angularVelocity, float4(0, 0, 0, 0)) << c.name;
    }
}

TEST(VeltrinClipTime, PreviousHumanTransformsAtThePreviousTime)
{
    MuscleClipFixture fixture;
    ClipMuscleConstant& constant = fixture.Bind(kMotionTransformSlot + 0, 0.0f, 1.0f)
                                       .Bind(kRootTransformSlot + 1, 0.0f, 2.0f)
                                       .Bind(kFirstGoalTransformSlot + 2, 0.0f, 3.0f)
                                       .Bind(kFirstGoalTransformSlot + 7 + 0, 0.0f, 4.0f)
                                       .Build(0.0f, 2.0f);
    constant.m_CycleOffset = 0.25f;
    constant.m_LoopTime = true;
    ClipMotionTime time;
    time.previousNormalizedTime = 1.25f;
    time.normalizedTime = 1.5f;
    MotionOutput output;
    output.motionX.t = float4(9, 9, 9, 0);
    SamplePreviousHumanTransforms(constant, time, output, *fixture.state);
    // 1.25 + 0.25 cycles: half way.
    ExpectNear(output.previousMotionX.t, float4(0.5f, 0, 0, 0));
    ExpectNear(output.previousRootX.t, float4(0, 1, 0, 0));
    ExpectNear(output.previousLeftFootX.t, float4(0, 0, 1.5f, 0));
    ExpectNear(output.previousRightFootX.t, float4(2, 0, 0, 0));
    EXPECT_EQ(output.motionX.t, float4(9, 9, 9, 0));
}

namespace
{
constexpr int32_t kFirstMuscleSlot = 42;

int32_t GoalSlot(int32_t goal, int32_t component)
{
    return kFirstGoalTransformSlot + kTransformSlotCount * goal + component;
}

// One humanoid evaluation as the clip player runs it: the previous transforms, the curves at the
// current time, then the root motion.
struct HumanEvaluation
{
    MotionOutput output;
    HumanPose pose;
};

HumanEvaluation EvaluateHuman(MuscleClipFixture& fixture, const ClipMotionTime& time)
{
    HumanEvaluation result;
    const ClipMuscleConstant& constant = *fixture.constant;
    SamplePreviousHumanTransforms(constant, time, result.output, *fixture.state);
    float u, cycles;
    const float current = ClipTimeOfNormalizedTime(constant, time, time.normalizedTime, u, cycles);
    ClipCurveValues* values = CreateClipCurveValues(*constant.m_Clip, fixture.allocator);
    SampleClipCurves(*constant.m_Clip, current, *fixture.state, *values);
    ComputeHumanRootMotion(constant, time, *values, result.output, result.pose, *fixture.state);
    return result;
}

ClipMotionTime Times(float previous, float current)
{
    ClipMotionTime time;
    time.previousNormalizedTime = previous;
    time.normalizedTime = current;
    return time;
}
} // namespace

TEST(VeltrinHumanClipMotion, BodyMotionLeavesThePoseRelativeToIt)
{
    // The body walks from (1, 0.9, 0) to (1, 0.9, 2); the left foot is a step below and beside it.
    MuscleClipFixture fixture;
    fixture.BindTransform(kRootTransformSlot, Transform(float4(1, 0.9f, 0, 0), float4(0, 0, 0, 1)),
                          Transform(float4(1, 0.9f, 2, 0), float4(0, 0, 0, 1)))
        .Bind(GoalSlot(0, 0), 0.1f, 0.1f)
        .Bind(GoalSlot(0, 1), -0.9f, -0.9f)
        .Bind(kFirstMuscleSlot + 3, 0.5f, 0.5f);
    ClipMuscleConstant& constant = fixture.Build();
    constant.m_StartX.t = float4(1, 0.9f, 0, 0);
    constant.m_DeltaPose.m_RootX.t = float4(0, 0, -2, 0);
    const HumanEvaluation e = EvaluateHuman(fixture, Times(0.25f, 0.5f));
    // The height stays with the pose, the walk goes to the motion.
    ExpectNear(e.pose.m_RootX.t, float4(0, 0.9f, 0, 0));
    ExpectNear(e.pose.m_GoalArray[0].m_X.t, float4(0.1f, 0, 0, 0));
    EXPECT_EQ(e.pose.m_DoFArray[3], 0.5f);
    ExpectNear(e.output.motionX.t, float4(1, 0, 1, 0));
    EXPECT_FLOAT_EQ(e.output.deltaTime, 0.25f);
    ExpectNear(e.output.velocity, float4(0, 0, 2, 0), 1e-4f);
    EXPECT_EQ(e.output.horizontalMotionWeight, 1.0f);
    // The foot is carried by the body: its speed is the body's, it does not turn.
    ExpectNear(e.output.previousLeftFootX.t, float4(0.1f, 0, 0, 0));
    EXPECT_NEAR(e.output.leftFootSpeedT, 2.0f, 1e-4f);
    EXPECT_NEAR(e.output.leftFootSpeedQ, 0.0f, 1e-4f);
}

TEST(VeltrinHumanClipMotion, TargetAtOneIsTheStoredStop)
{
    // The stored stop body is at z 2; the root curve, were it sampled at the stop, would give 5.
    struct Case
    {
        float targetTime;
        int32_t targetIndex;
        float4 target;
    };
    const Case cases[] = {
        {1.0f, 0, float4(0, 0, -0.5f, 0)},
        {1.0f, 1, float4(0, 0, -0.5f, 0)},
        // Goal 0's T.x, sampled at the stop time, placed on the stop body.
        {1.0f, 2, float4(1, 0, -0.5f, 0)},
        // Any other time samples the curves: at 0.8 the root is at 4.
        {0.8f, 0, float4(0, 0, 1.5f, 0)},
        {0.8f, 2, float4(0.8f, 0, 1.5f, 0)},
    };
    for (const Case& c : cases)
    {
        MuscleClipFixture fixture;
        fixture.Bind(kRootTransformSlot + 2, 0.0f, 5.0f).Bind(GoalSlot(0, 0), 0.0f, 1.0f);
        ClipMuscleConstant& constant = fixture.Build();
        constant.m_DeltaPose.m_RootX.t = float4(0, 0, -2, 0);
        ClipMotionTime time = Times(0.25f, 0.5f);
        time.targetNormalizedTime = c.targetTime;
        time.targetIndex = c.targetIndex;
        const HumanEvaluation e = EvaluateHuman(fixture, time);
        ExpectNear(e.output.targetX.t, c.target, 1e-4f);
        EXPECT_EQ(e.output.targetX.s, float4(1, 1, 1, 1));
    }
}

TEST(VeltrinHumanClipMotion, MirrorFlagsCombineByExclusiveOr)
{
    // The body moves along +x, muscle 1 (left-right) is 0.3, the left foot is at x 0.2 and the
    // right foot at x -0.4; the target is the left foot's goal at the stop.
    struct Case
    {
        bool clip, player, mirrored;
    };
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}};
    for (const Case& c : cases)
    {
        MuscleClipFixture fixture;
        fixture.Bind(kRootTransformSlot + 0, 0.0f, 1.0f)
            .Bind(kFirstMuscleSlot + 1, 0.3f, 0.3f)
            .Bind(GoalSlot(0, 0), 0.2f, 0.2f)
            .Bind(GoalSlot(1, 0), -0.4f, -0.4f);
        ClipMuscleConstant& constant = fixture.Build();
        constant.m_Mirror = c.clip;
        constant.m_DeltaPose.m_RootX.t = float4(-1, 0, 0, 0);
        ClipMotionTime time = Times(0.25f, 0.5f);
        time.mirror = c.player;
        time.targetIndex = 2;
        const HumanEvaluation e = EvaluateHuman(fixture, time);
        const float sign = c.mirrored ? -1.0f : 1.0f;
        EXPECT_NEAR(e.output.velocity.x, sign, 1e-4f) << c.clip << c.player;
        EXPECT_FLOAT_EQ(e.pose.m_DoFArray[1], 0.3f * sign) << c.clip << c.player;
        // Mirrored, the right foot takes the left's place with x negated, and the left foot's
        // target reads the right foot's goal.
        EXPECT_NEAR(e.pose.m_GoalArray[0].m_X.t.x, c.mirrored ? 0.4f : 0.2f, 1e-5f);
        EXPECT_NEAR(e.output.previousLeftFootX.t.x, c.mirrored ? 0.4f : 0.2f, 1e-5f);
        EXPECT_NEAR(e.output.targetX.t.x, c.mirrored ? -0.5f + 0.4f : 0.5f + 0.2f, 1e-4f) << c.clip << c.player;
        if (c.mirrored)
            ExpectNear(e.output.previousLeftFootX.q, float4(0, 1, 0, 0));
    }
}

TEST(VeltrinHumanClipMotion, TurnsHeightsAndHeldMotion)
{
    const float tiltRate = 2.0f * (std::atan(0.5f) - std::atan(0.25f)) / 0.25f;
    // Root rotation (u, u, 0, 1) mixes a tilt and a turn; on the motion slots all of it stays.
    for (bool motionSlots : {false, true})
    {
        MuscleClipFixture fixture;
        const int32_t first = motionSlots ? kMotionTransformSlot : kRootTransformSlot;
        fixture.Bind(first + 3, 0.0f, 1.0f).Bind(first + 4, 0.0f, 1.0f).Bind(first + 6, 1.0f, 1.0f);
        fixture.Build();
        const HumanEvaluation e = EvaluateHuman(fixture, Times(0.25f, 0.5f));
        EXPECT_EQ(e.output.angularVelocity.x != 0.0f, motionSlots);
        if (!motionSlots)
        {
            EXPECT_EQ(e.output.angularVelocity.z, 0.0f);
        }
        EXPECT_GT(e.output.angularVelocity.y, 0.1f * tiltRate);
    }

    // Heights from the feet: the body at 1 with its feet at the given heights below it (relative).
    struct Case
    {
        bool heightFromFeet;
        float left, right;
        float height;
    };
    const Case cases[] = {
        {true, -0.6f, -0.8f, 0.2f},  // above both feet: down to the lower one
        {true, 0.5f, 0.7f, 1.0f},    // below both: kept
        {true, -0.6f, 0.7f, 0.4f},
        {false, -0.6f, -0.8f, 1.0f},
    };
    for (const Case& c : cases)
    {
        MuscleClipFixture fixture;
        fixture.Bind(kRootTransformSlot + 1, 1.0f, 1.0f).Bind(GoalSlot(0, 1), c.left, c.left).Bind(GoalSlot(1, 1), c.right, c.right);
        ClipMuscleConstant& constant = fixture.Build();
        constant.m_HeightFromFeet = c.heightFromFeet;
        constant.m_KeepOriginalPositionY = false;
        const HumanEvaluation e = EvaluateHuman(fixture, Times(0.25f, 0.5f));
        EXPECT_NEAR(e.output.motionX.t.y, c.height, 1e-5f) << c.left << " " << c.right;
        // The pose's body is what the motion leaves over.
        EXPECT_NEAR(e.pose.m_RootX.t.y, 1.0f - c.height, 1e-5f);
    }

    // The horizontal position held: no horizontal weight and no horizontal velocity.
    for (bool held : {false, true})
    {
        MuscleClipFixture fixture;
        fixture.Bind(kRootTransformSlot + 0, 0.0f, 1.0f).Bind(kRootTransformSlot + 1, 0.0f, 1.0f);
        ClipMuscleConstant& constant = fixture.Build();
        constant.m_LoopBlendPositionXZ = held;
        constant.m_KeepOriginalPositionY = false;
        const HumanEvaluation e = EvaluateHuman(fixture, Times(0.25f, 0.5f));
        EXPECT_EQ(e.output.horizontalMotionWeight, held ? 0.0f : 1.0f);
        EXPECT_NEAR(e.output.velocity.x, held ? 0.0f : 1.0f, 1e-4f);
        EXPECT_NEAR(e.output.velocity.y, 1.0f, 1e-4f);
    }
}

TEST(VeltrinHumanClipMotion, FeetSpeeds)
{
    // The left foot turns about x under a still body; the right foot stands.
    const float turnRate = 2.0f * (std::atan(0.5f) - std::atan(0.25f)) / 0.25f;
    struct Case
    {
        float previous, current, speed;
        float leftT, leftQ;
    };
    const Case cases[] = {
        {0.25f, 0.5f, 1.0f, 0.0f, turnRate},
        {0.5f, 0.5f, 1.0f, 0.0f, 0.0f},   // no time step
        {0.25f, 0.5f, 0.0f, 0.0f, 0.0f},  // no speed
    };
    for (const Case& c : cases)
    {
        MuscleClipFixture fixture;
        fixture.Bind(GoalSlot(0, 3), 0.0f, 1.0f).Bind(GoalSlot(0, 6), 1.0f, 1.0f).Bind(GoalSlot(0, 2), 0.3f, 0.3f);
        ClipMuscleConstant& constant = fixture.Build();
        constant.m_DeltaPose.m_RootX.t = float4(0, 0, 0, 0);
        ClipMotionTime time = Times(c.previous, c.current);
        time.speed = c.speed;
        HumanEvaluation e = EvaluateHuman(fixture, time);
        EXPECT_NEAR(e.output.leftFootSpeedT, c.leftT, 1e-4f);
        EXPECT_NEAR(e.output.leftFootSpeedQ, c.leftQ, 1e-3f);
        EXPECT_EQ(e.output.rightFootSpeedT, 0.0f);
        EXPECT_NEAR(e.output.rightFootSpeedQ, 0.0f, 1e-5f);
    }
}

TEST(VeltrinHumanClipMotion, LoopPoseCorrection)
{
    // A looping clip whose pose changes by muscle 5 +0.4 and the left foot 0.8 forward over a
    // loop, and whose body walks 2 forward per loop.
    for (bool loopBlend : {false, true})
    {
        MuscleClipFixture fixture;
        fixture.Bind(kRootTransformSlot + 2, 0.0f, 2.0f).Bind(kFirstMuscleSlot + 5, 0.1f, 0.1f).Bind(GoalSlot(0, 2), 0.0f, 0.0f);
        ClipMuscleConstant& constant = fixture.Build();
        constant.m_LoopTime = true;
        constant.m_LoopBlend = loopBlend;
        constant.m_DeltaPose.m_RootX.t = float4(0, 0, -2, 0);
        constant.m_DeltaPose.m_DoFArray[5] = 0.4f;
        constant.m_DeltaPose.m_GoalArray[0].m_X.t = float4(0, 0, 0.8f, 0);
        // The target half way through the next loop.
        ClipMotionTime time = Times(0.125f, 0.25f);
        time.targetNormalizedTime = 1.5f;
        const HumanEvaluation e = EvaluateHuman(fixture, time);
        // A quarter of the muscle change; the previous foot by an eighth of its change.
        EXPECT_NEAR(e.pose.m_DoFArray[5], loopBlend ? 0.2f : 0.1f, 1e-6f);
        EXPECT_NEAR(e.output.previousLeftFootX.t.z, loopBlend ? 0.1f : 0.0f, 1e-5f);
        // The target one loop ahead of the current time is carried by one loop's walk.
        EXPECT_NEAR(e.output.targetX.t.z, loopBlend ? 1.0f - 0.5f + 2.0f : 1.0f - 0.5f, 1e-4f);
        ExpectNear(e.output.velocity, float4(0, 0, 2, 0), 1e-4f);
    }
}

// The whole loops between two cycle counts, as the loop transform is composed by: a difference
// beyond what play passes in a step is bounded, and a count that is not a number passes none.
TEST(VeltrinClipTime, LoopCountsAreBoundedWholeCycles)
{
    const float nan = std::nanf("");
    const float infinity = INFINITY;
    struct Case
    {
        float from, to;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0f, 3.0f, 3},          {3.0f, 0.0f, -3},          {-2.0f, 1.0f, 3},
        {0.0f, 1e12f, kMaxLoopCount}, {1e12f, -1e12f, -kMaxLoopCount}, {1.0f, infinity, kMaxLoopCount},
        {nan, 2.0f, 0},           {infinity, infinity, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoopCountBetween(c.from, c.to), c.expected) << c.from << " to " << c.to;
}

// A stored cycle offset far from any play's puts the current cycle count where a float has no
// fraction left: the generic and the humanoid root motion of a looping clip still take a bounded
// number of loops, and the step's time stays the one play gives.
TEST(VeltrinHumanClipMotion, AStoredCycleOffsetFarFromPlayTakesBoundedLoops)
{
    for (float offset : {1e12f, -3e20f, std::nanf("")})
    {
        SCOPED_TRACE(offset);
        MuscleClipFixture fixture;
        fixture.Bind(kRootTransformSlot + 2, 0.0f, 2.0f).Bind(kMotionTransformSlot + 2, 0.0f, 2.0f);
        ClipMuscleConstant& constant = fixture.Build();
        constant.m_LoopTime = true;
        constant.m_LoopBlend = true;
        constant.m_CycleOffset = offset;
        constant.m_DeltaPose.m_RootX.t = float4(0, 0, -2, 0);
        ClipMotionTime time = Times(0.125f, 0.25f);
        const HumanEvaluation e = EvaluateHuman(fixture, time);
        EXPECT_FLOAT_EQ(e.output.deltaTime, 0.125f);
        MotionOutput generic;
        InitMotionOutput(generic);
        ComputeGenericRootMotion(constant, time, generic, *fixture.state);
        EXPECT_FLOAT_EQ(generic.deltaTime, 0.125f);
    }
}
