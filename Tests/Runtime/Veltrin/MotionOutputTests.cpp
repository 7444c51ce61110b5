/*
 * Checks the operations on a MotionOutput: clearing, copying by selector, weighted adding and
 * finishing, blending by a factor, and turning velocities into per-step deltas and back. Sample
 * fills an output whose values scale with one number, so a test can name its expected result as a
 * Sample of another scale. A weighted sum takes three calls in order: ClearMotionOutputForAdd,
 * AddMotionOutput for each input, then FinishMotionOutput with the total weight.
 */
#include "Runtime/Veltrin/MotionOutput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace motion_output_tests
{
namespace
{
using namespace veltrin;

// Compares component by component, so a quaternion and its negation count as different although
// they are the same rotation.
void ExpectNear(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// Velocities, translations, weights and foot speeds are linear in the scale, while deltaTime and
// the rotation are not scaled. Halfway between Sample(1) and Sample(2) is therefore Sample(1.5),
// with a gravityWeight of 0.75.
MotionOutput Sample(float scale)
{
    MotionOutput output;
    output.deltaTime = 0.5f;
    output.velocity = float4(1, 2, 3, 0) * scale;
    output.angularVelocity = float4(0, 1, 0, 0) * scale;
    const float4 q = normalize4(float4(0.2f, 0.4f, -0.1f, 0.9f));
    for (xform* x : {&output.previousMotionX, &output.motionX, &output.motionStartX, &output.motionStopX, &output.previousRootX,
                     &output.previousLeftFootX, &output.previousRightFootX, &output.targetX})
    {
        x->t = float4(1, 0, -1, 0) * scale;
        x->q = q;
    }
    output.gravityWeight = 0.5f * scale;
    output.horizontalMotionWeight = 1.0f * scale;
    output.leftFootSpeedT = 2.0f * scale;
    output.rightFootSpeedQ = 3.0f * scale;
    return output;
}

TEST(MotionOutput, ClearingKeepsWhatItMust)
{
    MotionOutput output = Sample(1.0f);
    ClearMotionOutput(output);
    EXPECT_EQ(output.deltaTime, 0.0f);
    EXPECT_EQ(output.motionX.q, float4(0, 0, 0, 1));
    EXPECT_EQ(output.targetX.t, float4(0, 0, 0, 0));
    EXPECT_EQ(output.previousMotionX.t, Sample(1.0f).previousMotionX.t);
    EXPECT_EQ(output.leftFootSpeedT, 2.0f);

    output = Sample(1.0f);
    ClearMotionOutputForAdd(output);
    EXPECT_EQ(output.deltaTime, 0.5f);
    // A sum has to start from the zero quaternion; an identity start would pull each weighted
    // rotation towards no turn.
    EXPECT_EQ(output.motionStopX.q, float4(0, 0, 0, 0));
    EXPECT_EQ(output.motionStopX.s, float4(1, 1, 1, 1));
    EXPECT_EQ(output.leftFootSpeedT, 0.0f);
    EXPECT_EQ(output.previousMotionX.q, Sample(1.0f).previousMotionX.q);
}

TEST(MotionOutput, SelectorsPickTheFields)
{
    const MotionOutput source = Sample(1.0f);
    HumanPoseMask rootOnly;
    human::SetMaskBit(rootOnly, human::kMaskRootBit, true);
    HumanPoseMask leftFoot;
    human::SetMaskBit(leftFoot, human::kMaskLeftFootGoalBit, true);
    struct Case
    {
        bool rootMotion;
        bool human;
        HumanPoseMask mask;
        bool velocity, motion, root, left, right, feet;
    };
    // The mask counts only with the human flag: the first row has the full mask and copies
    // nothing. Velocities and gravityWeight come with root motion or with a human's root bit, and
    // leftFootSpeedT comes with each human row, even the one masked to the root.
    const Case cases[] = {
        {false, false, human::FullHumanPoseMask(), false, false, false, false, false, false},
        {true, false, human::FullHumanPoseMask(), true, true, false, false, false, false},
        {false, true, rootOnly, true, false, true, false, false, true},
        {false, true, leftFoot, false, false, false, true, false, true},
        {true, true, human::FullHumanPoseMask(), true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        MotionOutput destination;
        CopyMotionOutput(destination, source, c.rootMotion, c.human, c.mask);
        // This tells copied from untouched only because Sample's values differ from those of a
        // fresh output.
        EXPECT_EQ(destination.velocity == source.velocity, c.velocity);
        EXPECT_EQ(destination.gravityWeight == source.gravityWeight, c.velocity);
        EXPECT_EQ(destination.motionStartX.t == source.motionStartX.t, c.motion);
        EXPECT_EQ(destination.targetX.t == source.targetX.t, c.root);
        EXPECT_EQ(destination.previousLeftFootX.t == source.previousLeftFootX.t, c.left);
        EXPECT_EQ(destination.previousRightFootX.t == source.previousRightFootX.t, c.right);
        EXPECT_EQ(destination.leftFootSpeedT == source.leftFootSpeedT, c.feet);
        EXPECT_EQ(destination.previousMotionX.t, float4(0, 0, 0, 0));
    }
}

TEST(MotionOutput, AddingAlignsSignsAndFinishingFillsIdentity)
{
    const HumanPoseMask full = human::FullHumanPoseMask();
    MotionOutput a = Sample(1.0f);
    MotionOutput b = Sample(1.0f);
    // The same rotation with the opposite sign. Added blindly, 0.25q - 0.75q gives -0.5q, which
    // normalises to -q; aligning b first gives q.
    b.motionX.q = -a.motionX.q;
    MotionOutput sum;
    ClearMotionOutputForAdd(sum);
    AddMotionOutput(sum, a, true, true, full, 0.25f);
    AddMotionOutput(sum, b, true, true, full, 0.75f);
    FinishMotionOutput(sum, true, true, full, 1.0f);
    ExpectNear(sum.motionX.q, a.motionX.q);
    ExpectNear(sum.velocity, a.velocity);
    EXPECT_FLOAT_EQ(sum.gravityWeight, 0.5f);
    // Foot speeds take the larger, unweighted.
    EXPECT_EQ(sum.leftFootSpeedT, 2.0f);

    MotionOutput half;
    ClearMotionOutputForAdd(half);
    AddMotionOutput(half, a, true, false, full, 0.5f);
    // Only half of the weight arrived, so identity fills the missing 0.5 of the rotation before
    // normalising, while gravityWeight comes back as the input's own 0.5.
    FinishMotionOutput(half, true, false, full, 0.5f);
    ExpectNear(half.motionX.q, normalize4(a.motionX.q * 0.5f + float4(0, 0, 0, 0.5f)));
    EXPECT_FLOAT_EQ(half.gravityWeight, 0.5f);
    EXPECT_EQ(half.leftFootSpeedT, 0.0f);

    // A transform no input reached finishes as the identity, not NaN.
    MotionOutput none;
    ClearMotionOutputForAdd(none);
    FinishMotionOutput(none, true, true, full, 1.0f);
    EXPECT_EQ(none.motionX.q, float4(0, 0, 0, 1));
    EXPECT_EQ(none.previousRightFootX.q, float4(0, 0, 0, 1));
}

TEST(MotionOutput, BlendingByFactor)
{
    const HumanPoseMask full = human::FullHumanPoseMask();
    const MotionOutput source = Sample(2.0f);
    MotionOutput copied = Sample(1.0f);
    BlendMotionOutput(copied, source, true, true, full, 1.0f);
    EXPECT_EQ(copied.velocity, source.velocity);
    EXPECT_EQ(copied.rightFootSpeedQ, source.rightFootSpeedQ);
    MotionOutput nan = Sample(1.0f);
    BlendMotionOutput(nan, source, true, true, full, std::nanf(""));
    EXPECT_EQ(nan.velocity, source.velocity);

    MotionOutput kept = Sample(1.0f);
    // Foot speeds take the larger value even at factor 0: 10 stays against the source's 4, while
    // rightFootSpeedQ rises from 3 to 6.
    kept.leftFootSpeedT = 10.0f;
    BlendMotionOutput(kept, source, true, true, full, 0.0f);
    EXPECT_EQ(kept.velocity, Sample(1.0f).velocity);
    EXPECT_EQ(kept.horizontalMotionWeight, 1.0f);
    ExpectNear(kept.motionX.q, Sample(1.0f).motionX.q);
    EXPECT_EQ(kept.leftFootSpeedT, 10.0f);
    EXPECT_EQ(kept.rightFootSpeedQ, 6.0f);

    MotionOutput between = Sample(1.0f);
    BlendMotionOutput(between, source, true, false, full, 0.5f);
    ExpectNear(between.velocity, Sample(1.5f).velocity);
    EXPECT_FLOAT_EQ(between.gravityWeight, 0.75f);
    // Without the human flag this weight is not blended; halfway would have been 1.5.
    EXPECT_EQ(between.horizontalMotionWeight, 1.0f);
}

TEST(MotionOutput, DeltasAndVelocities)
{
    MotionOutput output;
    output.deltaTime = 1.0f;
    output.angularVelocity = float4(0.0f, 3.14159265f, 0.0f, 0.0f);
    // Pi radians per second for one second is half a turn: the half angle is pi/2, so y is 1 and w
    // is 0.
    ExpectNear(MotionDeltaRotation(output), float4(0, 1, 0, 0));
    output.angularVelocity = float4(0.5f, 0.0f, 0.0f, 0.0f);
    ExpectNear(MotionDeltaRotation(output), float4(std::sin(0.25f), 0, 0, std::cos(0.25f)), 1e-3f);
    output.angularVelocity = float4(0, 0, 0, 0);
    EXPECT_EQ(MotionDeltaRotation(output), float4(0, 0, 0, 1));

    output.velocity = float4(2, 0, -4, 0);
    output.deltaTime = 0.5f;
    EXPECT_EQ(MotionDeltaPosition(output), float4(1, 0, -2, 0));
    const xform delta = MotionDeltaTransform(output);
    EXPECT_EQ(delta.s, float4(1, 1, 1, 1));

    // Back from a delta: the velocities, and q and -q alike.
    xform turn;
    turn.t = float4(1, 0, 0, 0);
    // A turn of 0.5 radians about y; over the 0.5 s set above it makes 1 radian per second.
    turn.q = float4(0, std::sin(0.25f), 0, std::cos(0.25f));
    SetVelocitiesFromDeltaTransform(output, turn);
    EXPECT_EQ(output.velocity, float4(2, 0, 0, 0));
    // The fast arc sine is good to about 1e-3 of the half angle.
    ExpectNear(output.angularVelocity, float4(0, 1.0f, 0, 0), 5e-3f);
    const float4 forward = output.angularVelocity;
    // Read literally, -q is the long way round, 2 pi - 0.5 radians, so the sign has to be settled
    // before the angle is taken.
    SetAngularVelocityFromDelta(output, -turn.q);
    ExpectNear(output.angularVelocity, forward, 1e-6f);
    SetAngularVelocityFromDelta(output, float4(0, 0, 0, 1));
    EXPECT_EQ(output.angularVelocity, float4(0, 0, 0, 0));

    // No time has passed. Dividing the delta by it would give infinities, so both velocities are
    // expected to be zero.
    output.deltaTime = 0.0f;
    SetVelocitiesFromDeltaTransform(output, turn);
    EXPECT_EQ(output.velocity, float4(0, 0, 0, 0));
    EXPECT_EQ(output.angularVelocity, float4(0, 0, 0, 0));
    EXPECT_EQ(MotionDeltaPosition(output), float4(0, 0, 0, 0));
}
} // namespace
} // namespace motion_output_tests
