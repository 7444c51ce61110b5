/*
 * Turns a wheel's slips and load into tire forces. WheelTireForce looks up both curves through
 * EvaluateWheelFrictionCurve, gives each force its sign, shrinks the pair when it leaves the
 * friction ellipse and applies stiffness last. Nothing is kept between calls.
 */
#include "Runtime/Dynamics/Colliders/WheelTireForce.h"

#include <cmath>

float EvaluateWheelFrictionCurve(const WheelFrictionCurve& curve, float slip)
{
    const float x = std::fabs(slip);
    const float a = curve.extremumSlip;
    const float b = curve.extremumValue;
    const float c = curve.asymptoteSlip;
    const float e = curve.asymptoteValue;
    // Each branch is reached only with a positive divisor: x < a needs a > 0, a <= x < c needs c > a.
    if (x < a)
    {
        const float t = x / a;
        // The cubic runs from 0 to 1 and is flat at t = 1, so it joins the next branch without a
        // kink; t = 0.5 gives 0.625 of the extremum.
        return b * (t + t * t - t * t * t);
    }
    if (x < c)
    {
        const float t = (x - a) / (c - a);
        return b + (e - b) * (3.0f * t * t - 2.0f * t * t * t);
    }
    return e;
}

namespace
{
// The share of a force in the friction ellipse; a zero extremum value contributes nothing.
float EllipseTerm(float force, float extremumValue)
{
    if (extremumValue == 0.0f)
        return 0.0f;
    const float share = force / extremumValue;
    return share * share;
}
} // namespace

TireForces WheelTireForce(const WheelFrictionCurve* curves, float, float longitudinalSlip, float lateralSlip,
                          float wheelRadius, float tireLoad)
{
    const WheelFrictionCurve& forward = curves[0];
    const WheelFrictionCurve& sideways = curves[1];
    const float fx = (longitudinalSlip >= 0.0f ? 1.0f : -1.0f) * EvaluateWheelFrictionCurve(forward, longitudinalSlip);
    const float fy = -(lateralSlip >= 0.0f ? 1.0f : -1.0f) * EvaluateWheelFrictionCurve(sideways, lateralSlip);
    const float q = EllipseTerm(fx, forward.extremumValue) + EllipseTerm(fy, sideways.extremumValue);
    TireForces forces;
    forces.longitudinalForce = fx * tireLoad;
    forces.lateralForce = fy * tireLoad;
    if (q > 1.0f)
    {
        // With both curves at their extremum q is 2, so both forces shrink to about 0.707 of their
        // size and keep their ratio.
        const float scale = 1.0f / std::sqrt(q);
        forces.longitudinalForce *= scale;
        forces.lateralForce *= scale;
    }
    // Stiffness comes after the ellipse, so it scales the result without changing when the limit
    // applies.
    forces.longitudinalForce *= forward.stiffness;
    forces.lateralForce *= sideways.stiffness;
    forces.wheelTorque = -forces.longitudinalForce * wheelRadius;
    forces.aligningMoment = 0.0f;
    return forces;
}
