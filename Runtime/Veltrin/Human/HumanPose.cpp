/*
 * Holds the arithmetic that pose blending is built from: copying, masking, adding, subtracting,
 * weighting, accumulating, layering and mirroring. Two helpers carry much of it, one visiting the
 * root and goal transforms, the other pairing the muscles and offsets of two poses. Goal weights,
 * hints and look-at data lie outside both: InitHumanPose sets them and the pose operations leave
 * them as they are. A weighted average needs a fixed order: ZeroHumanPose, AccumulateHumanPose for
 * each input, then FinishHumanPoseAccumulation.
 */
#include "Runtime/Veltrin/Human/HumanPose.h"

#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Veltrin/Human/HumanNames.h"

namespace veltrin
{
template <class TransferFunction>
void HumanGoal::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_X);
    TRANSFER(m_WeightT);
    TRANSFER(m_WeightR);
    TRANSFER(m_HintT);
    TRANSFER(m_HintWeightT);
}

template <class TransferFunction>
void HandPose::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_GrabX);
    TRANSFER(m_DoFArray);
    TRANSFER(m_Override);
    TRANSFER(m_CloseOpen);
    TRANSFER(m_InOut);
    TRANSFER(m_Grab);
}

template <class TransferFunction>
void HumanPose::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_RootX);
    TRANSFER(m_LookAtPosition);
    TRANSFER(m_LookAtWeight);
    TRANSFER(m_GoalArray);
    TRANSFER(m_LeftHandPose);
    TRANSFER(m_RightHandPose);
    TRANSFER(m_DoFArray);
    TRANSFER(m_TDoFArray);
}

// The Transfer templates are defined in this source file, so the concrete versions that other
// files link to have to be instantiated here.
MIREL_INSTANTIATE_TRANSFERS(HumanGoal)
MIREL_INSTANTIATE_TRANSFERS(HandPose)
MIREL_INSTANTIATE_TRANSFERS(HumanPose)

namespace human
{
namespace
{
const float4 kZero(0.0f, 0.0f, 0.0f, 0.0f);
const float4 kIdentityQ(0.0f, 0.0f, 0.0f, 1.0f);
const float4 kUnitScale(1.0f, 1.0f, 1.0f, 1.0f);

// Each row is a bone and the bone its offset is relative to; row 3 is the left upper leg under the
// hips. Rows 3 and 4, and rows 5 and 6, are left and right partners, which MirrorHumanPose relies
// on.
constexpr int32_t kTDoFBones[kHumanTDoFCount][2] = {{7, 0}, {8, 7}, {9, 8}, {1, 0}, {2, 0}, {11, 8}, {12, 8}};
// Per human bone, the muscle on its x (twist), y and z axis.
constexpr int32_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {20, 19, 18}, {28, 27, 26}, {22, -1, 21}, {30, -1, 29}, {-1, 24, 23}, {-1, 32, 31}, {2, 1, 0},
    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {-1, 35, 34}, {-1, 44, 43}, {38, 37, 36}, {47, 46, 45}, {40, -1, 39},
    {49, -1, 48}, {-1, 42, 41}, {-1, 51, 50}, {-1, -1, 25}, {-1, -1, 33}, {-1, 13, 12}, {-1, 15, 14}, {-1, 17, 16},
};
// Each row is the upper, middle and end bone of a limb: left leg, right leg, left arm, right arm.
// Code elsewhere tests goal < 2 or goal >= 2 to tell legs from arms.
constexpr int32_t kGoalBones[kHumanGoalCount][3] = {{1, 3, 5}, {2, 4, 6}, {13, 15, 17}, {14, 16, 18}};

template <class Visit>
void ForEachTransform(HumanPose& pose, Visit visit)
{
    visit(pose.m_RootX);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        visit(pose.m_GoalArray[g].m_X);
}

// Every muscle (body, then both hands) and every offset of out, with the matching ones of a and b.
template <class Scalar, class Vector>
void ForEachValue(HumanPose& out, const HumanPose& a, const HumanPose& b, Scalar scalar, Vector vector)
{
    // Each output element depends only on the elements of a and b at the same index, so out may be
    // the same pose as a or b. The in-place operations below depend on this.
    for (uint32_t i = 0; i < kHumanDoFCount; ++i)
        out.m_DoFArray[i] = scalar(a.m_DoFArray[i], b.m_DoFArray[i]);
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
    {
        out.m_LeftHandPose.m_DoFArray[i] = scalar(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
        out.m_RightHandPose.m_DoFArray[i] = scalar(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
    }
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        out.m_TDoFArray[i] = vector(a.m_TDoFArray[i], b.m_TDoFArray[i]);
}

void SetIdentity(xform& x)
{
    x.t = kZero;
    x.q = kIdentityQ;
    x.s = kUnitScale;
}

float4 Lerp(const float4& a, const float4& b, float w)
{
    return a + (b - a) * w;
}

// q and -q are the same rotation, so b is first given the sign that matches a; without that the
// blend could go the long way round. The result is normalized because a straight blend of unit
// quaternions is shorter than one.
float4 NLerp(const float4& a, const float4& b, float w)
{
    return NormalizeRotation(a + (quatAligned(a, b) - a) * w);
}

// Weight 0 gives the identity and 1 the whole rotation. Between them the tangent of the half angle
// is scaled, so 0.5 on a 90 degree turn gives about 53 degrees, not 45.
float4 WeightRotation(const float4& q, float w)
{
    return NormalizeRotation(float4(q.x * w, q.y * w, q.z * w, q.w));
}

// Places b in the frame of a: b's position is scaled and rotated by a before a's position is
// added. Swapping the arguments gives a different result.
xform Compose(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + quatMulVec(a.q, a.s * b.t);
    r.q = NormalizeRotation(qmul(a.q, b.q));
    r.s = a.s * b.s;
    return r;
}

template <class T>
void Exchange(T& a, T& b)
{
    T kept = a;
    a = b;
    b = kept;
}
} // namespace

// A zero quaternion becomes the identity instead of going through rsqrt(0). Weighting a half turn
// by 0 and finishing an empty accumulation both end up here with such a value or close to it.
float4 NormalizeRotation(const float4& q)
{
    const float length = dot4(q, q);
    return length == 0.0f ? kIdentityQ : q * rsqrt(length);
}

// Sets 32 + 32 + 2 = 66 bits: the root, 52 muscles, 4 goals, 2 hands and 7 offsets. The unused
// bits of the last word stay clear, which matters because CopyHumanPoseMasked compares whole
// masks.
HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    mask.word2 = 0x00000003u;
    return mask;
}

// An index out of range gives -1, as in GetTDoFParentBone. GetBoneMuscle and GetGoalBone do not
// check their indices.
int32_t GetTDoFBone(int32_t tdof)
{
    return tdof >= 0 && tdof < int32_t(kHumanTDoFCount) ? kTDoFBones[tdof][0] : -1;
}

int32_t GetTDoFParentBone(int32_t tdof)
{
    return tdof >= 0 && tdof < int32_t(kHumanTDoFCount) ? kTDoFBones[tdof][1] : -1;
}

// Returns -1 when the bone has no muscle on that axis, so test the result before indexing with it.
// Bone 15 on axis 0 gives 40, the left forearm twist.
int32_t GetBoneMuscle(int32_t bone, int32_t axis)
{
    return kBoneMuscles[bone][axis];
}

// joint is 0 for the upper, 1 for the middle and 2 for the end bone; goal 0 with joint 1 gives
// bone 3, the left lower leg.
int32_t GetGoalBone(int32_t goal, int32_t joint)
{
    return kGoalBones[goal][joint];
}

void InitHandPose(HandPose& pose)
{
    SetIdentity(pose.m_GrabX);
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
        pose.m_DoFArray[i] = 0.0f;
    pose.m_Override = 0.0f;
    pose.m_CloseOpen = 0.0f;
    pose.m_InOut = 0.0f;
    pose.m_Grab = 0.0f;
}

// Copies finger muscles only; the destination keeps its own grab transform, override and other
// hand settings.
void CopyHandPoseMuscles(const HandPose& source, HandPose& destination)
{
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

void InitHumanPose(HumanPose& pose)
{
    SetIdentity(pose.m_RootX);
    pose.m_LookAtPosition = kZero;
    pose.m_LookAtWeight = kZero;
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        HumanGoal& goal = pose.m_GoalArray[g];
        SetIdentity(goal.m_X);
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintT = kZero;
        goal.m_HintWeightT = 0.0f;
    }
    InitHandPose(pose.m_LeftHandPose);
    InitHandPose(pose.m_RightHandPose);
    for (uint32_t i = 0; i < kHumanDoFCount; ++i)
        pose.m_DoFArray[i] = 0.0f;
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        pose.m_TDoFArray[i] = kZero;
}

// Gives the neutral pose for transforms, muscles and offsets. Unlike InitHumanPose it keeps goal
// weights, hints, look-at data and the hands' other settings.
void ResetHumanPose(HumanPose& pose)
{
    ForEachTransform(pose, SetIdentity);
    ForEachValue(
        pose, pose, pose, [](float, float) { return 0.0f; }, [](const float4&, const float4&) { return kZero; });
}

// Rotations become all zero, not the identity, so that a sum can start from nothing. Such a pose
// is no valid rotation until FinishHumanPoseAccumulation has normalized it.
void ZeroHumanPose(HumanPose& pose)
{
    ForEachTransform(pose, [](xform& x) {
        x.t = kZero;
        x.q = kZero;
        x.s = kUnitScale;
    });
    ForEachValue(
        pose, pose, pose, [](float, float) { return 0.0f; }, [](const float4&, const float4&) { return kZero; });
}

// With musclesOnly the root and goal transforms stay as they are, but the bone offsets are still
// copied along with the muscles.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    if (!musclesOnly)
    {
        destination.m_RootX = source.m_RootX;
        for (uint32_t g = 0; g < kHumanGoalCount; ++g)
            destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
    }
    ForEachValue(
        destination, source, source, [](float a, float) { return a; }, [](const float4& a, const float4&) { return a; });
}

namespace
{
// Every part of the destination from the source where the mask is set, else neutral.
void SelectParts(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // No part reads another part, so source and destination may be the same pose;
    // ApplyHumanPoseMask calls it that way.
    if (MaskBit(mask, kMaskRootBit))
        destination.m_RootX = source.m_RootX;
    else
        SetIdentity(destination.m_RootX);
    for (uint32_t i = 0; i < kHumanDoFCount; ++i)
        destination.m_DoFArray[i] = MaskBit(mask, kMaskFirstMuscleBit + i) ? source.m_DoFArray[i] : 0.0f;
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        if (MaskBit(mask, kMaskFirstGoalBit + g))
            destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
        else
            SetIdentity(destination.m_GoalArray[g].m_X);
    }
    // One bit covers a whole hand, so single fingers cannot be masked.
    const bool left = MaskBit(mask, kMaskLeftHandBit);
    const bool right = MaskBit(mask, kMaskRightHandBit);
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = left ? source.m_LeftHandPose.m_DoFArray[i] : 0.0f;
        destination.m_RightHandPose.m_DoFArray[i] = right ? source.m_RightHandPose.m_DoFArray[i] : 0.0f;
    }
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        destination.m_TDoFArray[i] = MaskBit(mask, kMaskFirstTDoFBit + i) ? source.m_TDoFArray[i] : kZero;
}
} // namespace

void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // A full mask selects every part, so the plain copy gives the same result without testing
    // bits.
    if (mask == FullHumanPoseMask())
        CopyHumanPose(destination, source, false);
    else
        SelectParts(destination, source, mask);
}

void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask)
{
    SelectParts(pose, pose, mask);
}

// Muscles and offsets add up in either order, but transforms compose with b in the frame of a, so
// the argument order matters.
void AddHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    out.m_RootX = Compose(a.m_RootX, b.m_RootX);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        out.m_GoalArray[g].m_X = Compose(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    ForEachValue(
        out, a, b, [](float x, float y) { return x + y; }, [](const float4& x, const float4& y) { return x + y; });
}

namespace
{
// Expresses a in the frame of b, so that Compose(b, result) gives back a's position and rotation
// when b has unit scale. The conjugate is the inverse only for a unit quaternion. Scale is not
// carried over.
xform Relative(const xform& a, const xform& b)
{
    const float4 inverse = qconj(b.q);
    xform r;
    r.t = quatMulVec(inverse, a.t - b.t);
    r.q = NormalizeRotation(qmul(inverse, a.q));
    r.s = kUnitScale;
    return r;
}

xform Scaled(const xform& a, float w)
{
    xform r;
    r.t = a.t * w;
    r.q = WeightRotation(a.q, w);
    r.s = kUnitScale;
    return r;
}
} // namespace

// Makes the difference that AddHumanPose or AddHumanPoseLayer can put back on top of b: a muscle
// at 0.7 against 0.5 yields 0.2.
void SubtractHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    out.m_RootX = Relative(a.m_RootX, b.m_RootX);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        out.m_GoalArray[g].m_X = Relative(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    ForEachValue(
        out, a, b, [](float x, float y) { return x - y; }, [](const float4& x, const float4& y) { return x - y; });
}

// Weight 0 gives the neutral pose, since Scaled turns each rotation toward the identity and sets
// unit scale.
void WeightHumanPose(HumanPose& out, const HumanPose& a, float w)
{
    out.m_RootX = Scaled(a.m_RootX, w);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        out.m_GoalArray[g].m_X = Scaled(a.m_GoalArray[g].m_X, w);
    ForEachValue(
        out, a, a, [w](float x, float) { return x * w; }, [w](const float4& x, const float4&) { return x * w; });
}

void AccumulateHumanPose(HumanPose& sum, const HumanPose& a, float w)
{
    // Rotations are summed without normalizing so that each keeps its weight; aligning signs stops
    // q and -q from cancelling. Scale is not summed and keeps the value sum started with.
    auto accumulate = [w](xform& s, const xform& x) {
        s.t = s.t + x.t * w;
        s.q = s.q + quatAligned(s.q, x.q) * w;
    };
    accumulate(sum.m_RootX, a.m_RootX);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        accumulate(sum.m_GoalArray[g].m_X, a.m_GoalArray[g].m_X);
    ForEachValue(
        sum, sum, a, [w](float s, float x) { return s + x * w; }, [w](const float4& s, const float4& x) { return s + x * w; });
}

void FinishHumanPoseAccumulation(HumanPose& sum, float totalWeight)
{
    // A total below 1 is filled up with the identity: 0.75 adds 0.25 to w before normalizing.
    // Positions and muscles need no such step, as the missing share counts as zero. A total of 1
    // or more adds nothing.
    float rest = 1.0f - totalWeight;
    rest = rest < 0.0f ? 0.0f : rest > 1.0f ? 1.0f : rest;
    const float4 fill(0.0f, 0.0f, 0.0f, rest);
    ForEachTransform(sum, [&fill](xform& x) { x.q = NormalizeRotation(x.q + fill); });
}

void BlendHumanPoseLayer(HumanPose& out, const HumanPose& layer, const HumanPoseMask& mask, float w)
{
    // Written as a negation so that NaN leaves the pose unchanged too, as zero and negative
    // weights do.
    if (!(w > 0.0f))
        return;
    // From weight 1 up the layer's value is taken as it is, which avoids rounding and overshoot:
    // muscles at 0.2 and 0.6 give 0.3 at weight 0.25 and exactly 0.6 at weight 1 or 2.
    const bool full = w >= 1.0f;
    auto blend = [full, w](float a, float b) { return full ? b : (1.0f - w) * a + w * b; };
    auto blendTransform = [full, w](xform& a, const xform& b) {
        if (full)
        {
            a = b;
            return;
        }
        a.t = Lerp(a.t, b.t, w);
        a.q = NLerp(a.q, b.q, w);
        a.s = Lerp(a.s, b.s, w);
    };
    for (uint32_t i = 0; i < kHumanDoFCount; ++i)
        if (MaskBit(mask, kMaskFirstMuscleBit + i))
            out.m_DoFArray[i] = blend(out.m_DoFArray[i], layer.m_DoFArray[i]);
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
    {
        if (MaskBit(mask, kMaskLeftHandBit))
            out.m_LeftHandPose.m_DoFArray[i] = blend(out.m_LeftHandPose.m_DoFArray[i], layer.m_LeftHandPose.m_DoFArray[i]);
        if (MaskBit(mask, kMaskRightHandBit))
            out.m_RightHandPose.m_DoFArray[i] = blend(out.m_RightHandPose.m_DoFArray[i], layer.m_RightHandPose.m_DoFArray[i]);
    }
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        if (MaskBit(mask, kMaskFirstGoalBit + g))
            blendTransform(out.m_GoalArray[g].m_X, layer.m_GoalArray[g].m_X);
    if (MaskBit(mask, kMaskRootBit))
        blendTransform(out.m_RootX, layer.m_RootX);
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        if (MaskBit(mask, kMaskFirstTDoFBit + i))
            out.m_TDoFArray[i] = full ? layer.m_TDoFArray[i] : out.m_TDoFArray[i] * (1.0f - w) + layer.m_TDoFArray[i] * w;
}

// Puts a difference pose on top of out, part by part under the mask. The weight has no upper limit
// here, so 2 applies the difference twice over for muscles.
void AddHumanPoseLayer(HumanPose& out, const HumanPose& layer, const HumanPoseMask& mask, float w)
{
    if (!(w > 0.0f))
        return;
    auto addTransform = [w](xform& a, const xform& b) {
        // The position goes first because it needs the rotation from before the layer; turning a.q
        // first would send the offset in another direction. a's scale stretches the offset but
        // does not change itself.
        a.t = a.t + quatMulVec(a.q, a.s * (b.t * w));
        a.q = NormalizeRotation(qmul(a.q, WeightRotation(b.q, w)));
    };
    for (uint32_t i = 0; i < kHumanDoFCount; ++i)
        if (MaskBit(mask, kMaskFirstMuscleBit + i))
            out.m_DoFArray[i] += w * layer.m_DoFArray[i];
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
    {
        if (MaskBit(mask, kMaskLeftHandBit))
            out.m_LeftHandPose.m_DoFArray[i] += w * layer.m_LeftHandPose.m_DoFArray[i];
        if (MaskBit(mask, kMaskRightHandBit))
            out.m_RightHandPose.m_DoFArray[i] += w * layer.m_RightHandPose.m_DoFArray[i];
    }
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        if (MaskBit(mask, kMaskFirstGoalBit + g))
            addTransform(out.m_GoalArray[g].m_X, layer.m_GoalArray[g].m_X);
    if (MaskBit(mask, kMaskRootBit))
        addTransform(out.m_RootX, layer.m_RootX);
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        if (MaskBit(mask, kMaskFirstTDoFBit + i))
            out.m_TDoFArray[i] = out.m_TDoFArray[i] + layer.m_TDoFArray[i] * w;
}

// Reflects the pose across the plane x = 0, in place. Mirroring twice restores the pose apart from
// rounding, as each swap, sign change and half turn undoes itself.
void MirrorHumanPose(HumanPose& pose)
{
    // Left-right, twist, tilt, turn, the eyes' in-out and the jaw's left-right change sign.
    static const float kSpineSigns[6] = {1, -1, -1, 1, -1, -1};
    static const float kHeadSigns[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (uint32_t i = 0; i < 6; ++i)
        pose.m_DoFArray[i] *= kSpineSigns[i];
    for (uint32_t i = 0; i < 12; ++i)
        pose.m_DoFArray[6 + i] *= kHeadSigns[i];
    // Muscles 34 to 42 are the left arm and 43 to 51 the right; the leg blocks start at 18 and 26.
    // The values swap without a sign change.
    for (uint32_t i = 0; i < 9; ++i)
        Exchange(pose.m_DoFArray[34 + i], pose.m_DoFArray[43 + i]);
    for (uint32_t i = 0; i < 8; ++i)
        Exchange(pose.m_DoFArray[18 + i], pose.m_DoFArray[26 + i]);

    // Only the goal transforms change sides; weights and hints stay with their goal index.
    Exchange(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    Exchange(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    // A reflection in x keeps the x part of a rotation axis and reverses y and z, so a 90 degree
    // turn about y becomes one of -90 degrees. Scale is unchanged.
    auto mirrorTransform = [](xform& x) {
        x.t.x = -x.t.x;
        x.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
    };
    // A half turn on the right about y for the feet, about z for the hands.
    const float4 footTurn(0.0f, 1.0f, 0.0f, 0.0f);
    const float4 handTurn(0.0f, 0.0f, 1.0f, 0.0f);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        mirrorTransform(x);
        // Multiplying on the right applies the half turn in the goal's own frame. A second mirror
        // reverses the sign of the first half turn, so the two cancel.
        x.q = NormalizeRotation(qmul(x.q, g < 2 ? footTurn : handTurn));
    }
    mirrorTransform(pose.m_RootX);

    // Only the finger muscles change hands; grab transforms and the other hand settings stay on
    // their side.
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
        Exchange(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        pose.m_TDoFArray[i].x = -pose.m_TDoFArray[i].x;
    // Pairs 3 and 4 are the upper legs, 5 and 6 the shoulders. Offsets 0 to 2 belong to spine,
    // chest and neck, which have no partner and only flip x.
    Exchange(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
    Exchange(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}
} // namespace human
} // namespace veltrin
