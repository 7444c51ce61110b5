/*
 * Turns two normalised times of a clip into clip times, samples the transforms there and derives
 * the root motion between them. For a generic clip the sampled transforms pass through offsets, a
 * delta and a constraint before they become velocities in the motion output. For a humanoid clip
 * the previous transforms are sampled and stored. Both paths read through the caller's sampling
 * state, whose streamed cache is cheap to move forward and costly to move back, so the previous
 * time is sampled before the current one.
 */
#include "Runtime/Veltrin/ClipMotion.h"

#include "Runtime/Veltrin/FastMath.h"
#include "Runtime/Veltrin/MuscleClipTransforms.h"

#include <cmath>
#include <utility>

namespace veltrin::animation
{
namespace
{
// A slot of -1 has no curve; one bound slot is enough, so a clip that animates a single component
// counts as having the transform.
bool AnySlotBound(const ClipMuscleConstant& constant, int32_t first)
{
    for (int32_t slot = first; slot < first + kTransformSlotCount; ++slot)
        if (constant.m_IndexArray[slot] != -1)
            return true;
    return false;
}

// The rotation about Y by the angle in degrees, through the half angle in turns.
float4 RotationAboutY(float degrees)
{
    // For 90 degrees this is 0.125 turns, which makes y and w both about 0.7071.
    const float turns = degrees * 0.017453292f * 0.5f * 0.15915494f;
    return float4(0.0f, fastmath::SinTurns(turns), 0.0f, fastmath::CosTurns(turns));
}
} // namespace

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnySlotBound(constant, kMotionTransformSlot);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnySlotBound(constant, kRootTransformSlot);
}

// Since the shift depends on the record's current time, both mappings of one evaluation share it
// and their cycle counts stay comparable. With previous -0.1 and current 0.05, neither is shifted.
float ClipTimeOfNormalizedTime(const ClipMuscleConstant& constant, const ClipMotionTime& time, float normalizedTime,
                               float& u, float& cycles)
{
    return ClipCycleTime(constant.m_LoopTime, time.normalizedTime < 0.0f, normalizedTime, constant.m_StartTime,
                         constant.m_StopTime, constant.m_CycleOffset + time.cycleOffset, time.speed, u, cycles);
}

float4 TwistAboutY(const float4& q)
{
    const float4 v = quatMulVec(q, float4(0.0f, 1.0f, 0.0f, 0.0f));
    const float length = std::sqrt(dot4(v, v));
    // Y x v and Y . v + |v|: the shortest arc from Y to v, unnormalised.
    const float4 arc = normalize4(float4(v.z, 0.0f, -v.x, v.y + length));
    // Undoing the tilt leaves the turn about Y. If q is already such a turn, v is Y, the arc is
    // the identity and q comes back normalised; a pure tilt gives the identity.
    return normalize4(qmul(qconj(arc), q));
}

// The offsets are worked out from the start before it is changed, then applied alike to every
// transform. The orientation turns rotations only; positions are shifted but not rotated.
void ApplyRootMotionOffsets(const ClipMuscleConstant& constant, xform& start, xform* const* others, int32_t otherCount)
{
    float4 offset(0.0f, constant.m_Level, 0.0f, 0.0f);
    // Puts the start at height m_Level: with a level of 0.2 and a start at 1.1 the offset is -0.9.
    if (constant.m_KeepOriginalPositionY)
        offset.y = constant.m_Level - start.t.y;
    if (constant.m_KeepOriginalPositionXZ)
    {
        offset.x = -start.t.x;
        offset.z = -start.t.z;
    }
    float4 orientation = RotationAboutY(constant.m_OrientationOffsetY);
    // Cancels the start's own rotation, so the start ends up facing exactly the orientation
    // offset.
    if (constant.m_KeepOriginalOrientation)
        orientation = normalize4(qmul(orientation, qconj(start.q)));

    auto offsetOne = [&](xform& x) {
        x.t = x.t + offset;
        x.q = normalize4(qmul(orientation, x.q));
    };
    // The start must be finished before the loop, because the loop-blend flags copy its final
    // values into the others.
    offsetOne(start);
    for (int32_t i = 0; i < otherCount; ++i)
    {
        if (others[i] == nullptr)
            continue;
        xform& x = *others[i];
        offsetOne(x);
        if (constant.m_LoopBlendOrientation)
            x.q = start.q;
        if (constant.m_LoopBlendPositionY)
            x.t.y = start.t.y;
        if (constant.m_LoopBlendPositionXZ)
        {
            x.t.x = start.t.x;
            x.t.z = start.t.z;
        }
    }
}

xform RootMotionDelta(const ClipMuscleConstant& constant, const ClipMotionTime& time, const xform& start, const xform& stop,
                      const xform& previous, const xform& current, float previousCycles, float currentCycles)
{
    if (constant.m_LoopTime)
    {
        const float passed = currentCycles - previousCycles;
        // With speed 1 and a cycle difference of -1 the ends are exchanged; with speed -1 and the
        // same difference they are not. A difference of 0 counts as not negative.
        const bool exchange = (passed < 0.0f) != (time.speed < 0.0f);
        // The sign is dropped because the order of start and stop carries the direction.
        const int32_t wraps = std::abs(LoopCountBetween(previousCycles, currentCycles));
        return exchange ? LoopDeltaTransform(current, previous, stop, start, wraps)
                        : LoopDeltaTransform(current, previous, start, stop, wraps);
    }
    if (time.normalizedTime == time.previousNormalizedTime)
        return xform();
    return RelativeRigid(previous, current);
}

void ConstrainRootMotionDelta(const ClipMuscleConstant& constant, xform& delta, bool bodyOnly)
{
    // A half turn has w 0 and would divide by zero; the tiny value keeps the result a half turn to
    // within rounding. Dividing by w also makes q and -q give the same result.
    const float w = delta.q.w == 0.0f ? 0.000001f : delta.q.w;
    float4 v(delta.q.x / w, delta.q.y / w, delta.q.z / w, 0.0f);
    if (bodyOnly)
    {
        // Leaves y / w, the tangent of half the turn about Y: 90 degrees gives 1, which normalises
        // back to y and w of about 0.7071.
        v.x = 0.0f;
        v.z = 0.0f;
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0f;
            delta.t.z = 0.0f;
        }
        // A zero vector becomes the identity rotation below.
        if (constant.m_LoopBlendOrientation)
            v = float4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    delta.q = normalize4(float4(v.x, v.y, v.z, 1.0f));
}

void WriteRootMotionVelocities(const ClipMuscleConstant& constant, const ClipMotionTime& time, const xform& delta,
                               MotionOutput& output)
{
    // Going from 0.50 to 0.55 in a 2 second clip at speed 2 gives 0.05 * 2 / 2 = 0.05 seconds. It
    // is stored before the two calls below, which take the time from the output.
    output.deltaTime = time.speed == 0.0f ? 0.0f
                                          : (time.normalizedTime - time.previousNormalizedTime) *
                                                (constant.m_StopTime - constant.m_StartTime) / std::fabs(time.speed);
    SetVelocityFromDelta(output, delta);
    SetAngularVelocityFromDelta(output, delta.q);
}

void ComputeGenericRootMotion(const ClipMuscleConstant& constant, const ClipMotionTime& time, MotionOutput& output,
                              ClipSamplingState& state)
{
    // Cleared before the early return, so a clip without these curves reports no movement. The
    // start and stop transforms and deltaTime are then left as they were.
    output.velocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    output.angularVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    output.motionX = xform();
    const bool motion = HasMotionCurves(constant);
    const bool root = HasRootCurves(constant);
    if (!motion && !root)
        return;

    float previousU, previousCycles, currentU, currentCycles;
    const float previousTime = ClipTimeOfNormalizedTime(constant, time, time.previousNormalizedTime, previousU, previousCycles);
    const float currentTime = ClipTimeOfNormalizedTime(constant, time, time.normalizedTime, currentU, currentCycles);

    // The previous transform is sampled first, so that forward playback moves a streamed clip's
    // cache forward only.
    xform start, stop, previous, current;
    // Motion curves win when a clip has both kinds, and they are used without the root offsets.
    if (motion)
    {
        start = MotionStartTransform(constant);
        stop = MotionStopTransform(constant);
        previous = SampleMotionTransform(constant, state, previousTime);
        current = SampleMotionTransform(constant, state, currentTime);
    }
    else
    {
        start = RootStartTransform(constant);
        stop = RootStopTransform(constant);
        previous = SampleRootTransform(constant, state, previousTime);
        current = SampleRootTransform(constant, state, currentTime);
        // The tilt has to go before the offsets, which expect pure turns about Y.
        for (xform* x : {&start, &stop, &previous, &current})
            x->q = TwistAboutY(x->q);
        xform* const others[] = {&stop, &previous, &current};
        ApplyRootMotionOffsets(constant, start, others, 3);
    }
    output.motionX = current;
    output.motionStartX = start;
    output.motionStopX = stop;

    xform delta = RootMotionDelta(constant, time, start, stop, previous, current, previousCycles, currentCycles);
    // The flag follows the presence of root curves, so it is also set for a clip that has both
    // kinds.
    ConstrainRootMotionDelta(constant, delta, root);
    WriteRootMotionVelocities(constant, time, delta, output);
}

// Call this before sampling at the current time; during forward playback the reverse order would
// make the streamed cache replay from its start. The u and cycles results are not needed here.
void SamplePreviousHumanTransforms(const ClipMuscleConstant& constant, const ClipMotionTime& time, MotionOutput& output,
                                   ClipSamplingState& state)
{
    float u, cycles;
    const float previousTime = ClipTimeOfNormalizedTime(constant, time, time.previousNormalizedTime, u, cycles);
    output.previousMotionX = SampleMotionTransform(constant, state, previousTime);
    output.previousRootX = SampleRootTransform(constant, state, previousTime);
    output.previousLeftFootX = SampleGoalTransform(constant, state, 0, previousTime);
    output.previousRightFootX = SampleGoalTransform(constant, state, 1, previousTime);
}
} // namespace veltrin::animation
