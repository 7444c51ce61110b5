/*
 * Brings joint settings into ranges the kit can take and converts them to its units and records.
 * Each public clamp edits its record in place, field by field, through one shared range check. The
 * functions keep no state, so they can run in any order and repeatedly.
 */
#include "Runtime/Dynamics/Joints/JointSettings.h"

#include <cmath>

namespace
{
// NaN fails both comparisons and takes the lower bound, so a stored NaN never reaches the kit.
float Clamp(float value, float lower, float upper)
{
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}

// Infinity comes down to kJointHuge, so results are finite.
float ClampNonNegative(float value)
{
    return Clamp(value, 0.0f, kJointHuge);
}

void ClampBounceAndDistance(SoftJointLimit& limit)
{
    limit.bounciness = Clamp(limit.bounciness, 0.0f, 1.0f);
    limit.contactDistance = ClampNonNegative(limit.contactDistance);
}
} // namespace

void ClampJointMotor(JointMotor& motor)
{
    motor.targetVelocity = Clamp(motor.targetVelocity, -kJointHuge, kJointHuge);
    motor.force = ClampNonNegative(motor.force);
}

void ClampJointSpring(JointSpring& spring)
{
    spring.spring = ClampNonNegative(spring.spring);
    spring.damper = ClampNonNegative(spring.damper);
    spring.targetPosition = Clamp(spring.targetPosition, -180.0f, 180.0f);
}

void ClampJointLimits(JointLimits& limits)
{
    // Both ends are clamped before they are compared, so a NaN cannot upset the ordering. A
    // crossed pair is swapped: min 30, max -10 becomes -10 and 30.
    limits.min = Clamp(limits.min, -kJointHuge, kJointHuge);
    limits.max = Clamp(limits.max, -kJointHuge, kJointHuge);
    if (limits.max < limits.min)
    {
        const float min = limits.min;
        limits.min = limits.max;
        limits.max = min;
    }
    limits.bounciness = ClampNonNegative(limits.bounciness);
    limits.bounceMinVelocity = ClampNonNegative(limits.bounceMinVelocity);
    limits.contactDistance = ClampNonNegative(limits.contactDistance);
}

void ClampSoftJointLimitSpring(SoftJointLimitSpring& spring)
{
    spring.spring = ClampNonNegative(spring.spring);
    spring.damper = ClampNonNegative(spring.damper);
}

void ClampLinearLimit(SoftJointLimit& limit)
{
    // Exactly 0 means "locked" to the configurable joint and stays.
    if (limit.limit != 0.0f)
        limit.limit = Clamp(limit.limit, 0.001f, kJointHuge);
    ClampBounceAndDistance(limit);
}

// A crossed pair collapses onto the high limit instead of being swapped: low 50, high 20 gives 20
// for both.
void ClampAngularXLimits(SoftJointLimit& low, SoftJointLimit& high)
{
    low.limit = Clamp(low.limit, -177.0f, 177.0f);
    high.limit = Clamp(high.limit, -177.0f, 177.0f);
    low.limit = low.limit < high.limit ? low.limit : high.limit;
    high.limit = low.limit > high.limit ? low.limit : high.limit;
    ClampBounceAndDistance(low);
    ClampBounceAndDistance(high);
}

void ClampAngularYZLimit(SoftJointLimit& limit)
{
    // Exactly 0 stays 0; other values below 3, negative ones included, become 3.
    if (limit.limit != 0.0f)
        limit.limit = Clamp(limit.limit, 3.0f, 177.0f);
    ClampBounceAndDistance(limit);
}

// The default maximumForce, kJointLargestFloat, also comes down to kJointHuge here.
void ClampJointDrive(JointDrive& drive)
{
    drive.positionSpring = ClampNonNegative(drive.positionSpring);
    drive.positionDamper = ClampNonNegative(drive.positionDamper);
    drive.maximumForce = ClampNonNegative(drive.maximumForce);
}

float JointRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}

// A bouncy limit ignores the other arguments. The 0.2 floor is applied after the range, so it
// wins: converted 0.5 with range 0.1 is cut to 0.1, then returned as 0.2.
float LimitContactDistance(float bounciness, float storedDistance, float converted, float range)
{
    if (bounciness > 0.0f)
        return 0.00001f;
    if (!(storedDistance > 0.0f))
        return 0.2f;
    if (range >= 0.0f)
        converted = Clamp(converted, 0.0f, range);
    return converted > 0.2f ? converted : 0.2f;
}

PhysicsKit::D6JointDrive ToKitDrive(const JointDrive& drive)
{
    return PhysicsKit::D6JointDrive(drive.positionSpring, drive.positionDamper, drive.maximumForce, false);
}
