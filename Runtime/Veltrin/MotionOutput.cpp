/*
 * Combines motion records field by field: ForEachSelected picks the fields from the flags and the
 * mask, and the operation object it is given copies, adds or blends each one. A weighted mix takes
 * ClearMotionOutputForAdd, then AddMotionOutput for each input, then FinishMotionOutput with the
 * same selectors and the sum of the weights. BlendMotionOutput needs neither clearing nor
 * finishing. The last functions turn velocities into a delta over deltaTime and back, so deltaTime
 * has to be set before they are called.
 */
#include "Runtime/Veltrin/MotionOutput.h"

#include <cmath>

namespace veltrin
{
namespace
{
const float4 kZero(0.0f, 0.0f, 0.0f, 0.0f);

void SetIdentity(xform& x)
{
    x = xform();
}

// The seven transforms the clearing operations reset (all but previousMotionX).
template <class Visit>
void ForEachClearedTransform(MotionOutput& output, Visit visit)
{
    for (xform* x : {&output.motionX, &output.motionStartX, &output.motionStopX, &output.previousRootX,
                     &output.previousLeftFootX, &output.previousRightFootX, &output.targetX})
        visit(*x);
}

float Max(float a, float b)
{
    return a > b ? a : b;
}

// r negated when the sign bit of its dot product with q is set (so -0 negates too).
float4 SignAligned(const float4& q, const float4& r)
{
    // Both signs stand for one rotation, but summing opposite signs would cancel them, so the
    // second is brought to the side of the first.
    return std::signbit(dot4(q, r)) ? -r : r;
}

// What one operation does with each kind of field the selectors pick.
template <class Operation>
void ForEachSelected(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool human,
                     const HumanPoseMask& mask, Operation& operation)
{
    const bool body = human && human::MaskBit(mask, human::kMaskRootBit);
    // One shared condition visits these fields once when both selectors hold; a visit per selector
    // would make AddOperation count them twice.
    if (rootMotion || body)
    {
        operation.Vector(destination.velocity, source.velocity);
        operation.Vector(destination.angularVelocity, source.angularVelocity);
        operation.Weight(destination.gravityWeight, source.gravityWeight);
    }
    if (rootMotion)
    {
        operation.Transform(destination.motionX, source.motionX);
        operation.Transform(destination.motionStartX, source.motionStartX);
        operation.Transform(destination.motionStopX, source.motionStopX);
    }
    // Without a human pose the mask is not consulted at all, so its foot bits have no effect.
    if (!human)
        return;
    if (body)
    {
        operation.Transform(destination.previousRootX, source.previousRootX);
        operation.Transform(destination.targetX, source.targetX);
    }
    if (human::MaskHasLeftFootGoal(mask))
        operation.Transform(destination.previousLeftFootX, source.previousLeftFootX);
    if (human::MaskHasRightFootGoal(mask))
        operation.Transform(destination.previousRightFootX, source.previousRightFootX);
    operation.Weight(destination.horizontalMotionWeight, source.horizontalMotionWeight);
    operation.Speed(destination.leftFootSpeedT, source.leftFootSpeedT);
    operation.Speed(destination.leftFootSpeedQ, source.leftFootSpeedQ);
    operation.Speed(destination.rightFootSpeedT, source.rightFootSpeedT);
    operation.Speed(destination.rightFootSpeedQ, source.rightFootSpeedQ);
}

struct CopyOperation
{
    void Vector(float4& a, const float4& b) { a = b; }
    void Weight(float& a, float b) { a = b; }
    void Transform(xform& a, const xform& b) { a = b; }
    void Speed(float& a, float b) { a = b; }
};

// Sums weighted inputs, leaving rotations unnormalised and weights undivided until
// FinishMotionOutput. Scale is not touched and keeps the 1 that ClearMotionOutputForAdd stored.
// Foot speeds take the largest input whatever its weight, so they must start from 0.
struct AddOperation
{
    float w;
    void Vector(float4& a, const float4& b) { a = a + b * w; }
    void Weight(float& a, float b) { a += w * b; }
    void Transform(xform& a, const xform& b)
    {
        a.t = a.t + b.t * w;
        a.q = a.q + SignAligned(a.q, b.q) * w;
    }
    void Speed(float& a, float b) { a = Max(a, b); }
};

// Moves each field the fraction x towards the source: 2 towards 6 with x = 0.25 gives 3. Rotations
// are mixed linearly after sign alignment and then normalised, because the mix of two unit
// quaternions is shorter than 1. Foot speeds ignore x and take the larger value.
struct BlendOperation
{
    float x;
    float4 Lerp(const float4& a, const float4& b) const { return a + (b - a) * x; }
    void Vector(float4& a, const float4& b) { a = Lerp(a, b); }
    void Weight(float& a, float b) { a = a + x * (b - a); }
    void Transform(xform& a, const xform& b)
    {
        a.t = Lerp(a.t, b.t);
        a.q = human::NormalizeRotation(a.q + (SignAligned(a.q, b.q) - a.q) * x);
        a.s = Lerp(a.s, b.s);
    }
    void Speed(float& a, float b) { a = Max(a, b); }
};

// The fast approximations the runtime uses instead of library calls: the sine of a quarter-turn
// offset in turns, and the arc sine.
float NearestInteger(float a)
{
    // At 2^23 a float has no fraction bits left, so the addition itself rounds: 1.3 becomes
    // 8388609 and returns as 1. Giving the shift the sign of a makes negative values round alike.
    // The two steps must not be folded together by relaxed floating-point settings, or a would
    // come back unrounded.
    const float shift = std::copysign(8388608.0f, a);
    return (a + shift) - shift;
}
float TurnWave(float a)
{
    // A triangle wave of period 1, 0.25 at whole turns and -0.25 at half turns. Fed to
    // TurnPolynomial it gives the cosine of a turns while keeping the polynomial's argument within
    // a quarter turn of 0.
    return 0.25f - std::fabs(a - NearestInteger(a));
}
float TurnPolynomial(float r)
{
    const float r2 = r * r;
    return r * (6.2831855f + r2 * -41.283184f + r2 * r2 * 76.03546f);
}
float FastAsin(float x)
{
    // Meant for 0 to 1: at 0 the terms cancel to 0, at 1 the root vanishes and 1.57046 is left.
    // Above 1 the root would be NaN.
    return 1.57046f - std::sqrt(1.0f - x) * (1.57046f - 0.202755f * x + 0.0472596f * x * x);
}
float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

void InitMotionOutput(MotionOutput& output)
{
    output = MotionOutput();
}

void ClearMotionOutput(MotionOutput& output)
{
    // The time step is reset here, unlike in ClearMotionOutputForAdd, while the foot speeds keep
    // their values.
    output.deltaTime = 0.0f;
    output.velocity = kZero;
    output.angularVelocity = kZero;
    ForEachClearedTransform(output, SetIdentity);
    output.gravityWeight = 0.0f;
    output.horizontalMotionWeight = 0.0f;
}

void ClearMotionOutputForAdd(MotionOutput& output)
{
    output.velocity = kZero;
    output.angularVelocity = kZero;
    ForEachClearedTransform(output, [](xform& x) {
        x.t = kZero;
        x.q = kZero;
        x.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    });
    output.gravityWeight = 0.0f;
    output.horizontalMotionWeight = 0.0f;
    // AddOperation keeps the maximum, so a speed left from an earlier evaluation would survive the
    // whole sum.
    output.leftFootSpeedT = 0.0f;
    output.leftFootSpeedQ = 0.0f;
    output.rightFootSpeedT = 0.0f;
    output.rightFootSpeedQ = 0.0f;
}

void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool human,
                      const HumanPoseMask& mask)
{
    CopyOperation operation;
    ForEachSelected(destination, source, rootMotion, human, mask, operation);
}

void AddMotionOutput(MotionOutput& accumulator, const MotionOutput& source, bool rootMotion, bool human,
                     const HumanPoseMask& mask, float weight)
{
    AddOperation operation{weight};
    ForEachSelected(accumulator, source, rootMotion, human, mask, operation);
}

void FinishMotionOutput(MotionOutput& accumulator, bool rootMotion, bool human, const HumanPoseMask& mask, float totalWeight)
{
    const bool body = human && human::MaskBit(mask, human::kMaskRootBit);
    // Turns the weighted sum into an average: inputs 1 and 0 with weights 0.5 and 0.25 sum to 0.5,
    // and 0.5 / 0.75 gives about 0.67. Velocities and translations are not divided, so missing
    // weight counts as no motion.
    if ((rootMotion || body) && totalWeight > 0.0f)
        accumulator.gravityWeight /= totalWeight;
    // The weight missing from 1 is filled with the identity rotation: a total of 0.75 adds 0.25 to
    // w. Totals above 1 add nothing.
    float rest = 1.0f - totalWeight;
    rest = rest < 0.0f ? 0.0f : rest > 1.0f ? 1.0f : rest;
    const float4 fill(0.0f, 0.0f, 0.0f, rest);
    // A transform no input reached is still the zero rotation of the clearing: it finishes as the
    // identity instead of NaN.
    auto finish = [&fill](xform& x) { x.q = human::NormalizeRotation(x.q + fill); };
    if (rootMotion)
    {
        finish(accumulator.motionX);
        finish(accumulator.motionStartX);
        finish(accumulator.motionStopX);
    }
    if (!human)
        return;
    if (body)
    {
        finish(accumulator.previousRootX);
        finish(accumulator.targetX);
    }
    if (human::MaskHasLeftFootGoal(mask))
        finish(accumulator.previousLeftFootX);
    if (human::MaskHasRightFootGoal(mask))
        finish(accumulator.previousRightFootX);
    if (totalWeight > 0.0f)
        accumulator.horizontalMotionWeight /= totalWeight;
}

void BlendMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool human,
                       const HumanPoseMask& mask, float factor)
{
    // Written as a negated comparison so that a NaN factor also takes the copy. The copy replaces
    // the foot speeds too, where a blend would keep the larger ones.
    if (!(factor < 1.0f))
    {
        CopyMotionOutput(destination, source, rootMotion, human, mask);
        return;
    }
    BlendOperation operation{factor};
    ForEachSelected(destination, source, rootMotion, human, mask, operation);
}

float4 MotionDeltaPosition(const MotionOutput& output)
{
    return output.velocity * output.deltaTime;
}

float4 MotionDeltaRotation(const MotionOutput& output)
{
    const float4 v = output.angularVelocity * output.deltaTime;
    const float theta = std::sqrt(dot4(v, v));
    // No rotation means no axis, and s / theta below would divide by zero.
    if (theta == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    // Half the angle, in turns. For theta = pi, u is 0.25, the cosine wave gives c = 0 and the
    // wave a quarter turn earlier gives s = 1, which is the quaternion of a half turn.
    const float u = theta * 0.5f * 0.15915494f;
    const float c = TurnPolynomial(TurnWave(u));
    const float s = TurnPolynomial(TurnWave(u - 0.25f));
    const float k = s / theta;
    return float4(v.x * k, v.y * k, v.z * k, c);
}

xform MotionDeltaTransform(const MotionOutput& output)
{
    xform delta;
    delta.t = MotionDeltaPosition(output);
    delta.q = MotionDeltaRotation(output);
    delta.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    return delta;
}

void SetVelocityFromDelta(MotionOutput& output, const xform& delta)
{
    // A zero time step gives zero velocity instead of an infinite one; the delta is then lost.
    output.velocity = output.deltaTime != 0.0f ? delta.t / float4::splat(output.deltaTime) : kZero;
}

void SetAngularVelocityFromDelta(MotionOutput& output, const float4& rotation)
{
    // q and -q are one rotation: the half with w >= 0 gives the rotation vector of the shorter way,
    // for either sign.
    float4 q = human::NormalizeRotation(rotation);
    if (q.w < 0.0f)
        q = -q;
    const float length = Length3(q);
    float4 vector = kZero;
    if (length != 0.0f)
    {
        // Rounding can leave the length a little above 1, where the arc sine is undefined.
        const float clamped = length < 1.0f ? length : 1.0f;
        const float angle = 2.0f * FastAsin(clamped);
        vector = float4(q.x, q.y, q.z, 0.0f) * (angle / length);
    }
    output.angularVelocity = output.deltaTime != 0.0f ? vector / float4::splat(output.deltaTime) : kZero;
    // MotionDeltaRotation takes the length over all four components, so w has to be 0 for the
    // angle to come from x, y and z alone.
    output.angularVelocity.w = 0.0f;
}

void SetVelocitiesFromDeltaTransform(MotionOutput& output, const xform& delta)
{
    SetVelocityFromDelta(output, delta);
    SetAngularVelocityFromDelta(output, delta.q);
}
} // namespace veltrin
