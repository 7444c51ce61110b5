/*
 * Builds transforms and poses from a muscle clip's slots and works out motion across loop ends.
 * Two assemblers hold the slot layout and take a callable that says where a slot's value comes
 * from: a sampled curve, a stored start or stop value, or an array with one value per curve. The
 * rigid helpers at the end combine such transforms, with LoopCountBetween giving the wrap count
 * that LoopDeltaTransform takes. A bound slot's index is used unchecked, so the constant must have
 * passed ValidateClipMuscleConstant.
 */
#include "Runtime/Veltrin/MuscleClipTransforms.h"

#include <cmath>

namespace veltrin::animation
{
namespace
{
// Motion takes slots 0 to 6, the root 7 to 13 and four goals 14 to 41. These starts then leave 52
// slots for muscles, 20 for each hand and, up to kClipIndexCount, 21 for translation offsets, so a
// changed count moves every start after it.
constexpr int32_t kFirstMuscleSlot = 42;
constexpr int32_t kFirstLeftFingerSlot = 94;
constexpr int32_t kFirstRightFingerSlot = 114;
constexpr int32_t kFirstTranslationSlot = 134;

const float4 kUnitScale(1.0f, 1.0f, 1.0f, 1.0f);

// Seven slot values into a transform; value(slot, fallback) gives a slot's value or the fallback.
template <class Value>
xform AssembleTransform(int32_t first, Value&& value)
{
    xform x;
    // Read into locals one by one because the evaluation order of function arguments is
    // unspecified, and sampling moves the caller's state.
    const float tx = value(first + 0, 0.0f);
    const float ty = value(first + 1, 0.0f);
    const float tz = value(first + 2, 0.0f);
    const float qx = value(first + 3, 0.0f);
    const float qy = value(first + 4, 0.0f);
    const float qz = value(first + 5, 0.0f);
    const float qw = value(first + 6, 1.0f);
    x.t = float4(tx, ty, tz, 0.0f);
    x.q = normalize4(float4(qx, qy, qz, qw));
    x.s = kUnitScale;
    return x;
}

// A transform sampled at a time; the slots are read in order, missing ones skipped.
xform SampleTransform(const ClipMuscleConstant& constant, ClipSamplingState& state, int32_t first, float time)
{
    // The clip pointer is followed for bound slots only, so a constant without a clip works as
    // long as its slots are all -1.
    return AssembleTransform(first, [&](int32_t slot, float fallback) {
        const int32_t index = constant.m_IndexArray[slot];
        return index == -1 ? fallback : SampleClipCurve(*constant.m_Clip, time, state, uint32_t(index));
    });
}

xform StoredTransform(const ClipMuscleConstant& constant, int32_t first, bool stop)
{
    return AssembleTransform(first, [&](int32_t slot, float fallback) {
        const int32_t index = constant.m_IndexArray[slot];
        if (index == -1)
            return fallback;
        const ValueDelta& pair = constant.m_ValueArrayDelta[size_t(index)];
        return stop ? pair.m_Stop : pair.m_Start;
    });
}

template <class Value>
void AssemblePose(HumanPose& pose, Value&& value)
{
    pose.m_RootX = AssembleTransform(kRootTransformSlot, value);
    for (int32_t g = 0; g < int32_t(kHumanGoalCount); ++g)
    {
        // Goal 2 starts at slot 14 + 7 * 2 = 28.
        const xform goal = AssembleTransform(kFirstGoalTransformSlot + kTransformSlotCount * g, value);
        pose.m_GoalArray[g].m_X.t = goal.t;
        pose.m_GoalArray[g].m_X.q = goal.q;
    }
    for (int32_t j = 0; j < int32_t(kHumanDoFCount); ++j)
        pose.m_DoFArray[j] = value(kFirstMuscleSlot + j, 0.0f);
    for (int32_t m = 0; m < int32_t(kHandDoFCount); ++m)
    {
        pose.m_LeftHandPose.m_DoFArray[m] = value(kFirstLeftFingerSlot + m, 0.0f);
        pose.m_RightHandPose.m_DoFArray[m] = value(kFirstRightFingerSlot + m, 0.0f);
    }
    for (int32_t d = 0; d < int32_t(kHumanTDoFCount); ++d)
    {
        const int32_t first = kFirstTranslationSlot + 3 * d;
        // These three reads may run in any order. That is harmless for callables that index an
        // array, but one that moves a sampling state would lose its fixed order.
        pose.m_TDoFArray[d] = float4(value(first, 0.0f), value(first + 1, 0.0f), value(first + 2, 0.0f), 0.0f);
    }
}
} // namespace

float ClipCycleTime(bool loop, bool negative, float normalizedTime, float startTime, float stopTime, float cycleOffset,
                    float speed, float& u, float& cycles)
{
    float whole = 0.0f;
    // Both parts keep the sign of the sum: 2.75 splits into 2 and 0.75, -0.25 into -0 and -0.25,
    // which the added cycle turns into 0.75. Without looping the offset still counts in cycles but
    // does not move the position.
    const float fraction = std::modf(normalizedTime + cycleOffset, &whole);
    cycles = whole;
    float position;
    if (loop)
        position = negative ? fraction + 1.0f : fraction;
    else
        position = normalizedTime < 0.0f ? 0.0f : normalizedTime > 1.0f ? 1.0f : normalizedTime;
    // Mirrors the position after wrapping or clamping, so 0.75 becomes 0.25 and u reports the
    // mirrored value.
    if (std::signbit(speed))
        position = 1.0f - position;
    u = position;
    return startTime + (stopTime - startTime) * position;
}

xform SampleMotionTransform(const ClipMuscleConstant& constant, ClipSamplingState& state, float time)
{
    return SampleTransform(constant, state, kMotionTransformSlot, time);
}

xform SampleRootTransform(const ClipMuscleConstant& constant, ClipSamplingState& state, float time)
{
    return SampleTransform(constant, state, kRootTransformSlot, time);
}

xform SampleGoalTransform(const ClipMuscleConstant& constant, ClipSamplingState& state, int32_t goal, float time)
{
    // The goal is not range-checked: 4 would read from slot 42, where the muscles begin.
    return SampleTransform(constant, state, kFirstGoalTransformSlot + kTransformSlotCount * goal, time);
}

xform MotionStartTransform(const ClipMuscleConstant& constant)
{
    return StoredTransform(constant, kMotionTransformSlot, false);
}

xform MotionStopTransform(const ClipMuscleConstant& constant)
{
    return StoredTransform(constant, kMotionTransformSlot, true);
}

xform RootStartTransform(const ClipMuscleConstant& constant)
{
    return StoredTransform(constant, kRootTransformSlot, false);
}

xform RootStopTransform(const ClipMuscleConstant& constant)
{
    return StoredTransform(constant, kRootTransformSlot, true);
}

void HumanPoseFromCurveValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    AssemblePose(pose, [&](int32_t slot, float fallback) {
        const int32_t index = constant.m_IndexArray[slot];
        // The values are indexed by curve, not by slot, and must reach the highest bound index.
        return index == -1 ? fallback : values[index];
    });
}

void HumanPoseFromStartValues(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose)
{
    AssemblePose(pose, [&](int32_t slot, float fallback) {
        const int32_t index = constant.m_IndexArray[slot];
        return index == -1 ? fallback : deltas[index].m_Start;
    });
}

xform ComposeRigid(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + quatMulVec(a.q, b.t);
    // Normalising at each step keeps rounding from building up over the long chains of
    // TransformPower.
    r.q = normalize4(qmul(a.q, b.q));
    r.s = kUnitScale;
    return r;
}

xform RelativeRigid(const xform& a, const xform& b)
{
    // The conjugate is the inverse only for a unit rotation, so a.q must be normalised.
    const float4 inverse = qconj(a.q);
    xform r;
    r.t = quatMulVec(inverse, b.t - a.t);
    r.q = normalize4(qmul(inverse, b.q));
    r.s = kUnitScale;
    return r;
}

xform TransformPower(const xform& x, int32_t count)
{
    if (count < 1)
        return xform();
    // One composition per extra count, so the cost grows with count; a count of 1 returns x with
    // its own scale.
    xform r = x;
    for (int32_t i = 1; i < count; ++i)
        r = ComposeRigid(r, x);
    return r;
}

int32_t LoopCountBetween(float fromCycles, float toCycles)
{
    const float passed = std::trunc(toCycles - fromCycles);
    // NaN is the one value unequal to itself; it would slip through both comparisons of the clamp
    // into the integer conversion.
    if (!(passed == passed))
        return 0;
    const float bound = float(kMaxLoopCount);
    return int32_t(passed < -bound ? -bound : passed > bound ? bound : passed);
}

xform LoopDeltaTransform(const xform& current, const xform& previous, const xform& start, const xform& stop, int32_t wraps)
{
    // Without a forward wrap, negative counts included, the plain difference is the answer.
    if (wraps <= 0)
        return RelativeRigid(previous, current);
    // From the start to the current transform, then the whole cycles passed between the first and the
    // last wrap, then all of it placed at the stop, seen from the previous transform.
    xform sinceStart = RelativeRigid(start, current);
    // The whole cycles go on the left, because the motion since the start continues from where
    // they ended. Along one axis with start 0, stop 10, previous 8 and current 3, one wrap gives
    // 10 + 3 - 8 = 5, and two wraps add a full cycle for 15.
    if (wraps >= 2)
        sinceStart = ComposeRigid(TransformPower(RelativeRigid(start, stop), wraps - 1), sinceStart);
    return RelativeRigid(previous, ComposeRigid(stop, sinceStart));
}
} // namespace veltrin::animation
