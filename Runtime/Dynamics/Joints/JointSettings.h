#pragma once

#include "Platform/PhysicsKit/Joint.h"

#include <cstdint>

// The small value records that describe the springs, motors, limits and drives of the joint
// components: stored inside them, passed to scripts by value, clamped by the owner's consistency
// check and turned into the kit's limit and drive records when a joint is configured. Angles are
// degrees here and radians in the kit.

// The largest value a clamp lets through: one step below the largest finite float.
constexpr float kJointHuge = 3.4028233e38f;
// What an infinite threshold or force limit reaches the kit as.
constexpr float kJointLargestFloat = 3.4028235e38f;

struct JointSpring
{
    static const char* GetTypeString() { return "JointSpring"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float spring = 0.0f;
    float damper = 0.0f;
    // Degrees.
    float targetPosition = 0.0f;
};

struct JointMotor
{
    static const char* GetTypeString() { return "JointMotor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Degrees per second.
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int32_t freeSpin = 0;
};

struct JointLimits
{
    static const char* GetTypeString() { return "JointLimits"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Degrees.
    float min = 0.0f;
    float max = 0.0f;
    float bounciness = 0.0f;
    float bounceMinVelocity = 0.0f;
    // Degrees.
    float contactDistance = 0.0f;
};

struct SoftJointLimit
{
    static const char* GetTypeString() { return "SoftJointLimit"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;
};

struct SoftJointLimitSpring
{
    static const char* GetTypeString() { return "SoftJointLimitSpring"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float spring = 0.0f;
    float damper = 0.0f;
};

struct JointDrive
{
    static const char* GetTypeString() { return "JointDrive"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = kJointLargestFloat;
};

// The form older configurable joints stored each limit in: limit and spring together.
struct LegacySoftJointLimit
{
    static const char* GetTypeString() { return "SoftJointLimit_Mirel4"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;
};

// The clamps each owner applies.
void ClampJointMotor(JointMotor& motor);
void ClampJointSpring(JointSpring& spring);
void ClampJointLimits(JointLimits& limits);
void ClampSoftJointLimitSpring(SoftJointLimitSpring& spring);
void ClampLinearLimit(SoftJointLimit& limit);
// Both angular X limits at once: the low one never ends above the high one.
void ClampAngularXLimits(SoftJointLimit& low, SoftJointLimit& high);
void ClampAngularYZLimit(SoftJointLimit& limit);
void ClampJointDrive(JointDrive& drive);

// value / 360 * 2 * pi, in single precision as the stored angles are.
float JointRadians(float degrees);
// The kit's contact distance of a limit: 1e-5 for a bouncy one, else the converted distance with a
// floor of 0.2 (0.2 for none). `range` bounds the converted value of an angular pair (negative: no
// bound).
float LimitContactDistance(float bounciness, float storedDistance, float converted, float range);
// The kit's drive of a stored drive: stiffness, damping and force limit, a force drive.
PhysicsKit::D6JointDrive ToKitDrive(const JointDrive& drive);

// The records' stored forms: their fields as "float" children in order (freeSpin as "int").

template <class TransferFunction>
void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring");
    transfer.Transfer(damper, "damper");
    transfer.Transfer(targetPosition, "targetPosition");
}

template <class TransferFunction>
void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity");
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin");
}

template <class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min");
    transfer.Transfer(max, "max");
    transfer.Transfer(bounciness, "bounciness");
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Older limits kept a bounce per end; the livelier one stands for both.
        if (!transfer.DidReadLastField())
        {
            float minBounce = 0.0f;
            float maxBounce = 0.0f;
            transfer.Transfer(minBounce, "minBounce");
            transfer.Transfer(maxBounce, "maxBounce");
            bounciness = minBounce > maxBounce ? minBounce : maxBounce;
        }
    }
    transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
    transfer.Transfer(contactDistance, "contactDistance");
}

template <class TransferFunction>
void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit");
    transfer.Transfer(bounciness, "bounciness");
    transfer.Transfer(contactDistance, "contactDistance");
}

template <class TransferFunction>
void SoftJointLimitSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring");
    transfer.Transfer(damper, "damper");
}

template <class TransferFunction>
void JointDrive::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    bool first = false;
    if constexpr (TransferFunction::IsConvertingRead())
        first = transfer.IsVersionAtMost(1);
    transfer.Transfer(positionSpring, "positionSpring");
    transfer.Transfer(positionDamper, "positionDamper");
    transfer.Transfer(maximumForce, "maximumForce");
    // The first drives had no force limit.
    if (first)
        maximumForce = kJointLargestFloat;
}

template <class TransferFunction>
void LegacySoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit");
    transfer.Transfer(bounciness, "bounciness");
    transfer.Transfer(spring, "spring");
    transfer.Transfer(damper, "damper");
}
