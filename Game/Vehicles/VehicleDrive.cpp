#include "Game/Vehicles/VehicleBody.h"

#include "Game/Vehicles/VehicleWheel.h"

#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The vehicle's answer to each wheel's drive request: the throttle through the pedal ramp and the
// drive multiplier, the speed limit, and the braking branch that never pushes a stopped vehicle
// backwards.
namespace Game
{
namespace ME = MirelEngine;

namespace
{
float Lerp(float a, float b, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * t;
}

// The axle's share of a balance: 0 ... 2, 1 for both axles at balance 0.
float AxleWeight(bool isFront, float balance)
{
    const float k = isFront ? balance + 1.0f : 1.0f - balance;
    return Lerp(0.0f, 2.0f, k * 0.5f);
}
} // namespace

float VehicleBody::ComputeDriveForce(Ref<VehicleWheel> wheel)
{
    if (ME::Time::get_time() - startTime <= driveStartDelay)
    {
        driveState = 0;
        return 0.0f;
    }
    const float t = input.IsNull() ? 0.0f : input->get_Throttle();
    isBraking = t < 0.0f;
    driveState = isBraking ? -1 : 1;
    float d;
    if (t < 0.0f)
        d = t * brakeInputMultiplier;
    else
    {
        if (pedalRampPoint >= 0.0f)
        {
            const float f = maxHorizontalAcceleration / acceleration;
            const float e = pedalRampPoint;
            d = t < e ? Lerp(0.0f, f, t / e) : Lerp(f, 1.0f, (t - e) / (1.0f - e));
        }
        else
            d = t;
        d = Lerp(accelerationMultiplierIdle, accelerationMultiplierFull, d);
    }

    ME::Vector3 v = body.IsNull() ? ME::Vector3{0.0f, 0.0f, 0.0f} : body->get_velocity();
    if (!wheel->lastCollision.IsNull())
        v = -wheel->lastCollision->get_relativeVelocity();
    if (v.Vector3Magnitude() * 0.5f < maxDriveSpeed || isBraking)
        return d > 0.0f ? AccelerationForce(wheel->isFront, d) : BrakeForce(wheel->isFront, std::fabs(d), v);
    return 0.0f;
}

float VehicleBody::AccelerationForce(bool isFront, float d)
{
    return acceleration * d * AxleWeight(isFront, driveBalance);
}

float VehicleBody::BrakeForce(bool isFront, float d, ME::Vector3 v)
{
    const float s = v.Vector3Magnitude();
    // One wheel's share of the mass; none without wheels.
    const int32_t count = WheelCount();
    const float m = count > 0 ? totalMass / static_cast<float>(count) : 0.0f;
    const float stopSpeed =
        m > 0.0f ? ME::Time::get_fixedDeltaTime() * d / m : std::numeric_limits<float>::infinity();
    const float scale = std::max(s, stopSpeed);
    // Neither motion nor brake: nothing to fade.
    if (!(scale > 0.0f))
        return 0.0f;
    const ME::Vector3 u = v / scale;
    const ME::Vector3 g = -get_transform()->TransformGetRight().Vector3Normalized();
    const float b = (u.x * g.x + u.y * g.y) * d * brakeForce;
    return -(b * AxleWeight(isFront, brakeBalance));
}

} // namespace Game
