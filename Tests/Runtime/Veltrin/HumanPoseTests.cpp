/*
 * Checks the operations on a human pose: resetting, masked copying, weighted accumulation, adding
 * and subtracting, layering and mirroring. Nearly all start from SamplePose, whose parts differ
 * from the defaults, so a part wrongly skipped or cleared becomes visible. Exact comparison is
 * used where values are only copied, negated or scaled, and ExpectNear where rotations are
 * multiplied or normalised. Accumulation has a fixed order: zero the pose, accumulate each input
 * with its weight, then finish with the total weight.
 */
#include "Runtime/Veltrin/Human/HumanNames.h"
#include "Runtime/Veltrin/Human/HumanPose.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace veltrin;
using namespace veltrin::human;

// Compares component by component, so q and -q count as different although they describe the same
// rotation. Tests of sign handling depend on this.
void ExpectNear(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// Exact on purpose, including the fourth components: 0 for the translation and 1 for the scale.
bool IsIdentity(const xform& x)
{
    return x.t == float4(0, 0, 0, 0) && x.q == float4(0, 0, 0, 1) && x.s == float4(1, 1, 1, 1);
}

// A pose with every part distinct; rotations of exact unit length.
HumanPose SamplePose()
{
    HumanPose pose;
    pose.m_RootX.t = float4(0.5f, 1.0f, -0.25f, 0.0f);
    pose.m_RootX.q = float4(0.5f, 0.5f, 0.5f, 0.5f);
    // The scale of 2 on y tells operations that carry scale, such as a masked copy, from those
    // that leave it at 1, such as accumulation.
    pose.m_RootX.s = float4(1.0f, 2.0f, 1.0f, 1.0f);
    pose.m_LookAtPosition = float4(1, 2, 3, 0);
    pose.m_LookAtWeight = float4(0.5f, 0.25f, 0.125f, 1.0f);
    // Four halves square to 0.25 each and sum to exactly 1, so normalising need not introduce
    // rounding. The last rotation has a negative w.
    const float4 rotations[4] = {float4(0, 0, 0, 1), float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0, 1, 0, 0),
                                 float4(-0.5f, 0.5f, 0.5f, -0.5f)};
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        HumanGoal& goal = pose.m_GoalArray[g];
        goal.m_X.t = float4(0.1f * float(g + 1), -0.2f, 0.3f, 0.0f);
        goal.m_X.q = rotations[g];
        goal.m_WeightT = 0.1f * float(g + 1);
        goal.m_WeightR = 0.2f * float(g + 1);
        goal.m_HintT = float4(float(g), 1, 0, 0);
        goal.m_HintWeightT = 0.5f;
    }
    // Counting from i + 1 keeps every muscle nonzero, so a cleared one is recognisable; muscle 5
    // holds 0.06. The hands use other factors, and the right one a negative sign, so the sides
    // cannot be confused.
    for (uint32_t i = 0; i < kHumanDoFCount; ++i)
        pose.m_DoFArray[i] = 0.01f * float(i + 1);
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.02f * float(i + 1);
        pose.m_RightHandPose.m_DoFArray[i] = -0.03f * float(i + 1);
    }
    // Set on the left hand alone, to show whether an operation touches hand fields other than the
    // fingers.
    pose.m_LeftHandPose.m_Grab = 0.75f;
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        pose.m_TDoFArray[i] = float4(0.1f * float(i + 1), 0.2f, -0.1f * float(i), 0.0f);
    return pose;
}

bool Same(const xform& a, const xform& b)
{
    return a.t == b.t && a.q == b.q && a.s == b.s;
}

// Every comparison is exact, so a NaN anywhere makes even a hand compared with itself differ.
bool Same(const HandPose& a, const HandPose& b)
{
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
        if (a.m_DoFArray[i] != b.m_DoFArray[i])
            return false;
    return Same(a.m_GrabX, b.m_GrabX) && a.m_Override == b.m_Override && a.m_CloseOpen == b.m_CloseOpen &&
           a.m_InOut == b.m_InOut && a.m_Grab == b.m_Grab;
}

// Field by field, exactly (padding bytes are no part of a pose).
bool Same(const HumanPose& a, const HumanPose& b)
{
    if (!Same(a.m_RootX, b.m_RootX) || !(a.m_LookAtPosition == b.m_LookAtPosition) || !(a.m_LookAtWeight == b.m_LookAtWeight) ||
        !Same(a.m_LeftHandPose, b.m_LeftHandPose) || !Same(a.m_RightHandPose, b.m_RightHandPose))
        return false;
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& x = a.m_GoalArray[g];
        const HumanGoal& y = b.m_GoalArray[g];
        if (!Same(x.m_X, y.m_X) || x.m_WeightT != y.m_WeightT || x.m_WeightR != y.m_WeightR || !(x.m_HintT == y.m_HintT) ||
            x.m_HintWeightT != y.m_HintWeightT)
            return false;
    }
    for (uint32_t i = 0; i < kHumanDoFCount; ++i)
        if (a.m_DoFArray[i] != b.m_DoFArray[i])
            return false;
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        if (!(a.m_TDoFArray[i] == b.m_TDoFArray[i]))
            return false;
    return true;
}

// Pins the bone and muscle tables and the layout of the 66-bit pose mask, on which the masked
// operations below rely.
TEST(HumanPoseCatalogue, TablesAndMasks)
{
    EXPECT_EQ(GetTDoFBone(0), 7);
    EXPECT_EQ(GetTDoFBone(6), 12);
    // Valid indices are 0 to 6; the first one past the end and a negative one both give -1 instead
    // of reading outside the table.
    EXPECT_EQ(GetTDoFBone(7), -1);
    EXPECT_EQ(GetTDoFBone(-1), -1);
    EXPECT_EQ(GetTDoFParentBone(1), 7);
    // The hips turn under no muscle; the upper leg under all three; the toes only about z.
    for (int32_t axis = 0; axis < 3; ++axis)
        EXPECT_EQ(GetBoneMuscle(0, axis), -1);
    EXPECT_EQ(GetBoneMuscle(1, 0), 20);
    EXPECT_EQ(GetBoneMuscle(19, 1), -1);
    EXPECT_EQ(GetBoneMuscle(19, 2), 25);
    EXPECT_EQ(GetGoalBone(3, 2), 18);
    // The axis sets of the table match their bit-set forms.
    uint32_t xBones = 0, yBones = 0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // Sets one bit per bone that has a muscle about the axis. The expected x set 0x1E79E is
        // bones 1 to 4, 7 to 10 and 13 to 16; bit 19 is clear in the y set, matching the toes
        // above.
        xBones |= GetBoneMuscle(bone, 0) >= 0 ? 1u << bone : 0u;
        yBones |= GetBoneMuscle(bone, 1) >= 0 ? 1u << bone : 0u;
        EXPECT_EQ(GetBoneMuscle(bone, 2) >= 0, bone != 0) << bone;
    }
    EXPECT_EQ(xBones, 0x1E79Eu);
    EXPECT_EQ(yBones, 0xE67FE6u);

    const HumanPoseMask full = FullHumanPoseMask();
    EXPECT_EQ(full.word0, 0xFFFFFFFFu);
    EXPECT_EQ(full.word1, 0xFFFFFFFFu);
    // The third word uses just its two lowest bits: 32 + 32 + 2 = 66, so the last valid mask bit
    // is 65.
    EXPECT_EQ(full.word2, 0x3u);
    HumanPoseMask mask;
    // The right foot goal is bit 54, which falls in the second word at 54 - 32 = 22. Bit 65 falls
    // in the third word at 65 - 64 = 1, hence the value 2.
    SetMaskBit(mask, kMaskRightFootGoalBit, true);
    SetMaskBit(mask, 65, true);
    EXPECT_FALSE(MaskHasLeftFootGoal(mask));
    EXPECT_TRUE(MaskHasRightFootGoal(mask));
    EXPECT_EQ(mask.word1, 1u << (54 - 32));
    EXPECT_EQ(mask.word2, 2u);
}

// Three ways to clear a pose, which must not be exchanged: reset gives neutral transforms and
// muscles but keeps weights and look-at, zero prepares an accumulation, and init restores every
// field to its default.
TEST(HumanPoseOperations, InitResetAndZero)
{
    HumanPose pose = SamplePose();
    ResetHumanPose(pose);
    EXPECT_TRUE(IsIdentity(pose.m_RootX));
    EXPECT_TRUE(IsIdentity(pose.m_GoalArray[2].m_X));
    EXPECT_EQ(pose.m_DoFArray[51], 0.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.0f);
    EXPECT_EQ(pose.m_TDoFArray[6], float4(0, 0, 0, 0));
    // What reset does not touch keeps its value.
    EXPECT_EQ(pose.m_GoalArray[2].m_WeightR, SamplePose().m_GoalArray[2].m_WeightR);
    EXPECT_EQ(pose.m_LookAtWeight, SamplePose().m_LookAtWeight);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.75f);

    // Rotations become all zero, not identity, because they are the start of a sum; an identity
    // here would be counted as an extra input. Scales go to 1, since they are not summed.
    ZeroHumanPose(pose);
    EXPECT_EQ(pose.m_RootX.q, float4(0, 0, 0, 0));
    EXPECT_EQ(pose.m_GoalArray[3].m_X.q, float4(0, 0, 0, 0));
    EXPECT_EQ(pose.m_GoalArray[3].m_X.s, float4(1, 1, 1, 1));

    InitHumanPose(pose);
    HumanPose fresh;
    EXPECT_TRUE(Same(pose, fresh));
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightT, 0.0f);
    EXPECT_TRUE(IsIdentity(pose.m_LeftHandPose.m_GrabX));
}

TEST(HumanPoseOperations, CopiesAndMasks)
{
    const HumanPose source = SamplePose();
    HumanPose destination;
    // The full mask copies goal transforms but not goal weights, hints or the look-at.
    CopyHumanPoseMasked(destination, source, FullHumanPoseMask());
    EXPECT_EQ(destination.m_GoalArray[1].m_X.q, source.m_GoalArray[1].m_X.q);
    EXPECT_EQ(destination.m_GoalArray[1].m_WeightT, 0.0f);
    EXPECT_EQ(destination.m_GoalArray[1].m_HintT, float4(0, 0, 0, 0));
    EXPECT_EQ(destination.m_LookAtPosition, float4(0, 0, 0, 0));
    EXPECT_EQ(destination.m_RightHandPose.m_DoFArray[7], source.m_RightHandPose.m_DoFArray[7]);

    // Only bit 0 clear: the body transform becomes the identity, everything else is copied.
    HumanPoseMask noBody = FullHumanPoseMask();
    SetMaskBit(noBody, kMaskRootBit, false);
    // Starts from a filled pose, so the identity seen below must have been written; merely
    // skipping the body would leave the sample's transform.
    HumanPose masked = SamplePose();
    CopyHumanPoseMasked(masked, source, noBody);
    EXPECT_TRUE(IsIdentity(masked.m_RootX));
    EXPECT_EQ(masked.m_DoFArray[0], source.m_DoFArray[0]);
    EXPECT_EQ(masked.m_GoalArray[3].m_X.t, source.m_GoalArray[3].m_X.t);

    // Clear bits give neutral values part by part.
    HumanPoseMask some;
    // One muscle, one hand and one translation bone are kept, and each is checked next to a
    // cleared neighbour, which would expose a bit offset that is wrong by one.
    SetMaskBit(some, kMaskFirstMuscleBit + 5, true);
    SetMaskBit(some, kMaskRightHandBit, true);
    SetMaskBit(some, kMaskFirstTDoFBit + 2, true);
    HumanPose applied = SamplePose();
    ApplyHumanPoseMask(applied, some);
    EXPECT_EQ(applied.m_DoFArray[5], source.m_DoFArray[5]);
    EXPECT_EQ(applied.m_DoFArray[4], 0.0f);
    EXPECT_EQ(applied.m_LeftHandPose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(applied.m_RightHandPose.m_DoFArray[0], source.m_RightHandPose.m_DoFArray[0]);
    EXPECT_EQ(applied.m_TDoFArray[2], source.m_TDoFArray[2]);
    EXPECT_EQ(applied.m_TDoFArray[3], float4(0, 0, 0, 0));
    EXPECT_TRUE(IsIdentity(applied.m_GoalArray[0].m_X));
    EXPECT_TRUE(IsIdentity(applied.m_RootX));
    // No mask bit covers goal weights, so they survive even though the goal's transform was
    // cleared.
    EXPECT_EQ(applied.m_GoalArray[0].m_WeightT, source.m_GoalArray[0].m_WeightT);

    HumanPose musclesOnly;
    // With true as last argument the source's body transform is not taken over, while muscles and
    // translation values are.
    CopyHumanPose(musclesOnly, source, true);
    EXPECT_TRUE(IsIdentity(musclesOnly.m_RootX));
    EXPECT_EQ(musclesOnly.m_DoFArray[30], source.m_DoFArray[30]);
    EXPECT_EQ(musclesOnly.m_TDoFArray[4], source.m_TDoFArray[4]);
}

TEST(HumanPoseBlending, AccumulationFinishesToNormalisedSums)
{
    const HumanPose input = SamplePose();
    HumanPose sum;
    ZeroHumanPose(sum);
    AccumulateHumanPose(sum, input, 1.0f);
    // A total of 1 leaves no share for the identity, so the result is the input itself.
    FinishHumanPoseAccumulation(sum, 1.0f);
    EXPECT_EQ(sum.m_RootX.t, input.m_RootX.t);
    ExpectNear(sum.m_RootX.q, input.m_RootX.q);
    ExpectNear(sum.m_GoalArray[3].m_X.q, input.m_GoalArray[3].m_X.q);
    // Scales are never accumulated.
    EXPECT_EQ(sum.m_RootX.s, float4(1, 1, 1, 1));
    EXPECT_EQ(sum.m_DoFArray[10], input.m_DoFArray[10]);

    // Nothing accumulated with a total of 0 gives identity rotations.
    HumanPose empty;
    ZeroHumanPose(empty);
    // Finishing fills the weight missing from 1 with identity. Here that is the whole rotation, so
    // the zero sum becomes (0, 0, 0, 1).
    FinishHumanPoseAccumulation(empty, 0.0f);
    EXPECT_EQ(empty.m_RootX.q, float4(0, 0, 0, 1));

    // A rotation and its negation at weights summing to 1 stay that rotation.
    HumanPose negated = input;
    negated.m_RootX.q = -input.m_RootX.q;
    HumanPose pair;
    ZeroHumanPose(pair);
    AccumulateHumanPose(pair, input, 0.25f);
    // Opposite signs must be aligned before summing. A plain sum gives 0.25q - 0.75q = -0.5q,
    // which normalises to -q and fails; with the second input flipped it is 0.25q + 0.75q = q.
    AccumulateHumanPose(pair, negated, 0.75f);
    FinishHumanPoseAccumulation(pair, 1.0f);
    ExpectNear(pair.m_RootX.q, input.m_RootX.q);

    // Half the weight: translations stay scaled down, the missing half of the rotation is identity.
    HumanPose half;
    ZeroHumanPose(half);
    AccumulateHumanPose(half, input, 0.5f);
    FinishHumanPoseAccumulation(half, 0.5f);
    EXPECT_EQ(half.m_RootX.t, input.m_RootX.t * 0.5f);
    // The weighted rotation is 0.25 in each component and the missing half adds 0.5 to w, giving
    // (0.25, 0.25, 0.25, 0.75). Its length is about 0.866, so the result is about (0.289, 0.289,
    // 0.289, 0.866), a 60 degree turn where the input turns 120.
    ExpectNear(half.m_RootX.q, normalize4(input.m_RootX.q * 0.5f + float4(0, 0, 0, 0.5f)));
}

// A total of 1 adds no identity share, so the sum stays at length zero and a plain normalisation
// would divide 0 by 0. One NaN would spread to everything later blended with the pose.
TEST(HumanPoseBlending, ZeroLengthRotationsFinishAsIdentityNotNaN)
{
    // Inputs whose rotations cancel or are zero leave a zero-length sum with a full total.
    HumanPose zero;
    ZeroHumanPose(zero);
    HumanPose sum;
    ZeroHumanPose(sum);
    AccumulateHumanPose(sum, zero, 1.0f);
    FinishHumanPoseAccumulation(sum, 1.0f);
    EXPECT_EQ(sum.m_RootX.q, float4(0, 0, 0, 1));
    EXPECT_EQ(sum.m_GoalArray[0].m_X.q, float4(0, 0, 0, 1));

    HumanPose weighted;
    WeightHumanPose(weighted, zero, 0.0f);
    EXPECT_FALSE(std::isnan(weighted.m_RootX.q.x));
    HumanPose layered;
    BlendHumanPoseLayer(layered, zero, FullHumanPoseMask(), 0.5f);
    EXPECT_FALSE(std::isnan(layered.m_RootX.q.w));
}

// Subtracting yields a pose relative to the second input, and adding applies it on top of a base
// again. Weighting scales such a difference towards neutral.
TEST(HumanPoseBlending, AddSubtractAndWeight)
{
    const HumanPose a = SamplePose();
    HumanPose same;
    SubtractHumanPose(same, a, a);
    // The body and two goals with different rotations, since a rotation error could cancel out for
    // one of them. The body's scale is left out of the check.
    for (const xform* x : {&same.m_RootX, &same.m_GoalArray[1].m_X, &same.m_GoalArray[3].m_X})
    {
        ExpectNear(x->t, float4(0, 0, 0, 0));
        ExpectNear(x->q, float4(0, 0, 0, 1));
    }
    EXPECT_EQ(same.m_DoFArray[12], 0.0f);
    EXPECT_EQ(same.m_TDoFArray[3], float4(0, 0, 0, 0));

    // For unit scales, Subtract then Add restores a; the output may be an input.
    HumanPose b = SamplePose();
    b.m_RootX.s = float4(1, 1, 1, 1);
    // 0.36 + 0.64 = 1, so this is a unit rotation about z, different from that of a, which makes
    // the order of multiplication matter.
    b.m_RootX.q = float4(0, 0, 0.6f, 0.8f);
    HumanPose unit = a;
    unit.m_RootX.s = float4(1, 1, 1, 1);
    HumanPose difference;
    SubtractHumanPose(difference, unit, b);
    // The base comes first and the difference second. The output is also the second input, so a
    // part must be fully read before it is overwritten.
    AddHumanPose(difference, b, difference);
    ExpectNear(difference.m_RootX.t, unit.m_RootX.t);
    ExpectNear(difference.m_RootX.q, unit.m_RootX.q);
    EXPECT_NEAR(difference.m_DoFArray[40], unit.m_DoFArray[40], 1e-6f);

    HumanPose scaled;
    // Weight 0 must give a usable neutral pose: identity rotations, not zero-length ones.
    WeightHumanPose(scaled, a, 0.0f);
    ExpectNear(scaled.m_RootX.q, float4(0, 0, 0, 1));
    EXPECT_EQ(scaled.m_DoFArray[3], 0.0f);
    WeightHumanPose(scaled, a, 1.0f);
    ExpectNear(scaled.m_GoalArray[1].m_X.q, a.m_GoalArray[1].m_X.q);
    // Even at weight 1 the scale of 2 in the input is not taken over.
    EXPECT_EQ(scaled.m_RootX.s, float4(1, 1, 1, 1));
}

TEST(HumanPoseBlending, LayersByWeightAndMask)
{
    const HumanPose layer = SamplePose();
    struct Case
    {
        float w;
        bool emptyMask;
        bool changes;
    };
    // A weight that is zero, negative or NaN, or a mask without bits, must leave the pose alone.
    // NaN compares false with everything, so a test for w <= 0 alone would let it through.
    const Case unchanged[] = {{0.0f, false, false}, {-1.0f, false, false}, {std::nanf(""), false, false}, {1.0f, true, false}};
    for (const Case& c : unchanged)
    {
        HumanPose out;
        HumanPose before = out;
        HumanPoseMask mask = c.emptyMask ? HumanPoseMask{} : FullHumanPoseMask();
        BlendHumanPoseLayer(out, layer, mask, c.w);
        // Both layer functions run on the same pose, so a change by either one shows in the
        // comparison.
        AddHumanPoseLayer(out, layer, mask, c.w);
        EXPECT_TRUE(Same(out, before)) << c.w;
    }

    // Weight 1 copies the masked parts exactly.
    HumanPose out;
    BlendHumanPoseLayer(out, layer, FullHumanPoseMask(), 1.0f);
    // At full weight the scale is copied too, unlike in accumulation, which leaves it at 1.
    EXPECT_EQ(out.m_RootX.s, layer.m_RootX.s);
    EXPECT_EQ(out.m_GoalArray[1].m_X.q, layer.m_GoalArray[1].m_X.q);
    EXPECT_EQ(out.m_DoFArray[20], layer.m_DoFArray[20]);
    EXPECT_EQ(out.m_TDoFArray[5], layer.m_TDoFArray[5]);
    EXPECT_EQ(out.m_GoalArray[1].m_WeightT, 0.0f);

    // Half weight over the neutral pose, masked to one muscle and the left hand.
    HumanPose partial;
    HumanPoseMask mask;
    SetMaskBit(mask, kMaskFirstMuscleBit + 7, true);
    SetMaskBit(mask, kMaskLeftHandBit, true);
    BlendHumanPoseLayer(partial, layer, mask, 0.5f);
    // The pose underneath holds 0, so the blend is half the layer: 0.5 * 0.08 = 0.04. The unmasked
    // muscle 6 must stay 0.
    EXPECT_FLOAT_EQ(partial.m_DoFArray[7], 0.5f * layer.m_DoFArray[7]);
    EXPECT_EQ(partial.m_DoFArray[6], 0.0f);
    EXPECT_FLOAT_EQ(partial.m_LeftHandPose.m_DoFArray[3], 0.5f * layer.m_LeftHandPose.m_DoFArray[3]);
    EXPECT_EQ(partial.m_RightHandPose.m_DoFArray[3], 0.0f);
    EXPECT_TRUE(IsIdentity(partial.m_RootX));

    // An identity layer adds nothing for any weight.
    HumanPose base = SamplePose();
    // A weight above 1 is included because an additive layer may be exaggerated; scaling a neutral
    // difference still has to give a neutral one.
    for (float w : {0.3f, 1.0f, 2.0f})
    {
        HumanPose added = base;
        AddHumanPoseLayer(added, HumanPose(), FullHumanPoseMask(), w);
        ExpectNear(added.m_RootX.t, base.m_RootX.t);
        ExpectNear(added.m_RootX.q, base.m_RootX.q);
        ExpectNear(added.m_GoalArray[2].m_X.q, base.m_GoalArray[2].m_X.q);
        EXPECT_EQ(added.m_DoFArray[9], base.m_DoFArray[9]);
    }
    HumanPose additive;
    AddHumanPoseLayer(additive, layer, FullHumanPoseMask(), 0.5f);
    // Adding onto the neutral pose shows the scaled layer itself: muscle 9 is 0.5 * 0.1 = 0.05,
    // and the body moves by half the layer's translation.
    EXPECT_FLOAT_EQ(additive.m_DoFArray[9], 0.5f * layer.m_DoFArray[9]);
    ExpectNear(additive.m_RootX.t, layer.m_RootX.t * 0.5f);
}

// Mirroring reflects across x and works in place, so paired parts must be exchanged, not copied
// one after the other, or one side would be lost.
TEST(HumanPoseBlending, MirrorSwapsSidesAndTwiceRestores)
{
    const HumanPose original = SamplePose();
    HumanPose mirrored = original;
    MirrorHumanPose(mirrored);
    // Signs of the unpaired muscles; limb muscles change sides keeping their sign.
    EXPECT_EQ(mirrored.m_DoFArray[0], original.m_DoFArray[0]);
    EXPECT_EQ(mirrored.m_DoFArray[1], -original.m_DoFArray[1]);
    EXPECT_EQ(mirrored.m_DoFArray[13], -original.m_DoFArray[13]);
    EXPECT_EQ(mirrored.m_DoFArray[16], original.m_DoFArray[16]);
    EXPECT_EQ(mirrored.m_DoFArray[17], -original.m_DoFArray[17]);
    // The partner lies a fixed distance away: 8 places for a leg muscle, 18 and 26, and 9 for an
    // arm muscle, 42 and 51.
    EXPECT_EQ(mirrored.m_DoFArray[18], original.m_DoFArray[26]);
    EXPECT_EQ(mirrored.m_DoFArray[51], original.m_DoFArray[42]);
    EXPECT_EQ(mirrored.m_LeftHandPose.m_DoFArray[4], original.m_RightHandPose.m_DoFArray[4]);
    // Goal transforms change sides; weights and hints stay with their index.
    EXPECT_EQ(mirrored.m_GoalArray[0].m_X.t.x, -original.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(mirrored.m_GoalArray[0].m_WeightT, original.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(mirrored.m_GoalArray[2].m_HintT, original.m_GoalArray[2].m_HintT);
    EXPECT_EQ(mirrored.m_RootX.t.x, -original.m_RootX.t.x);
    // A reflection across x keeps x and w of a rotation and negates y and z.
    EXPECT_EQ(mirrored.m_RootX.q, float4(0.5f, -0.5f, -0.5f, 0.5f));
    // Translation bones 3 and 4 are a left and right pair, so 3 receives -0.5 from 4. Bone 0 has
    // no partner and only changes its sign.
    EXPECT_EQ(mirrored.m_TDoFArray[3].x, -original.m_TDoFArray[4].x);
    EXPECT_EQ(mirrored.m_TDoFArray[0].x, -original.m_TDoFArray[0].x);

    MirrorHumanPose(mirrored);
    // Exact equality is possible because exchanges and sign changes lose nothing and the sample's
    // rotations have exact unit length.
    EXPECT_TRUE(Same(mirrored, original));

    // A goal rotation of inexact length comes back within rounding.
    HumanPose general = original;
    // The squares sum to 0.75, so normalising divides by a root that floats cannot hold exactly,
    // and comparison needs a tolerance.
    general.m_GoalArray[2].m_X.q = normalize4(float4(0.1f, 0.7f, -0.3f, 0.4f));
    HumanPose twice = general;
    MirrorHumanPose(twice);
    MirrorHumanPose(twice);
    ExpectNear(twice.m_GoalArray[2].m_X.q, general.m_GoalArray[2].m_X.q, 1e-6f);
}
} // namespace
