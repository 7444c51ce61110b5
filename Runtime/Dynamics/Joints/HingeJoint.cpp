/*
 * Builds a hinge on one of two kit joints and maps the stored limits, spring and motor onto it.
 * Create picks the kind, carries the old local poses across the rebuild, sends the settings and
 * leaves the final actor and frame work to FinishCreate. m_UsesD6 records the choice and tells
 * SetMotor whether the live joint can be treated as a revolute one. Limit angles, the spring
 * target and the motor speed are stored in degrees and change both unit and sign on the way to the
 * kit.
 */
#include "Runtime/Dynamics/Joints/HingeJoint.h"

#include "Runtime/Dynamics/Joints/JointTransfer.h"
#include "Runtime/Dynamics/PhysicsManager.h"

#include <cmath>

namespace Mirel
{

namespace
{
// Holds an angle within 177 degrees either way, so 200 becomes 177. A NaN fails both comparisons
// and comes back unchanged.
float ClampAngle(float degrees)
{
    return degrees < -177.0f ? -177.0f : (degrees > 177.0f ? 177.0f : degrees);
}
} // namespace

HingeJoint::HingeJoint(MemoryLabel label) : Joint(label)
{
    m_Limits.bounceMinVelocity = 0.2f;
}

HingeJoint::~HingeJoint() = default;

// The hinge's own fields sit between the two base runs, so moving them changes the stored order.
template <class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    TransferFirstRun(transfer, true, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferSecondRun(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(HingeJoint)

void HingeJoint::CheckConsistency()
{
    Super::CheckConsistency();
    ClampJointMotor(m_Motor);
    ClampJointLimits(m_Limits);
    ClampJointSpring(m_Spring);
}

// Negating the angles also swaps the ends: min 0 and max 90 give lower -1.571 and upper 0 radians.
// Taking lower from max keeps the pair in ascending order whenever min does not exceed max.
PhysicsKit::JointAngularLimitPair HingeJoint::LimitPair() const
{
    const float lower = JointRadians(-ClampAngle(m_Limits.max));
    const float upper = JointRadians(-ClampAngle(m_Limits.min));
    PhysicsKit::JointAngularLimitPair pair(lower, upper);
    pair.restitution = m_Limits.bounciness;
    pair.bounceThreshold = m_Limits.bounceMinVelocity;
    pair.stiffness = 0.0f;
    pair.damping = 0.0f;
    pair.contactDistance = LimitContactDistance(m_Limits.bounciness, m_Limits.contactDistance,
                                                JointRadians(m_Limits.contactDistance), upper - lower);
    return pair;
}

void HingeJoint::ApplyMotor()
{
    PhysicsKit::RevoluteJoint& revolute = static_cast<PhysicsKit::RevoluteJoint&>(*m_Joint);
    revolute.setDriveVelocity(-JointRadians(m_Motor.targetVelocity));
    revolute.setDriveForceLimit(m_Motor.force);
    revolute.setRevoluteJointFlag(PhysicsKit::kRevoluteDriveFreespin, m_Motor.freeSpin != 0);
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    ClampJointMotor(m_Motor);
    // ApplyMotor casts to the revolute type, so a six-axis joint must not reach it; there the
    // motor is only stored until a later Create.
    if (m_Joint == nullptr || m_UsesD6)
        return;
    ApplyMotor();
    WakeJointActors();
}

void HingeJoint::Create()
{
    if (GetPhysics() == nullptr)
        return;
    // The motor wins when both switches are on: the joint is then revolute and the spring is not
    // applied.
    m_UsesD6 = !m_UseMotor && m_UseSpring;

    PhysicsKit::Transform saved[2];
    PhysicsKit::RigidActor* before[2] = {nullptr, nullptr};
    if (m_Joint != nullptr)
    {
        // The poses and actors must be read before the release, since they go with the kit joint.
        saved[0] = m_Joint->getLocalPose(PhysicsKit::kJointActor0);
        saved[1] = m_Joint->getLocalPose(PhysicsKit::kJointActor1);
        m_Joint->getActors(before[0], before[1]);
        // Released directly because ReleaseJoint would mark the frames dirty, and FinishCreate
        // would then overwrite the saved poses.
        m_Joint->release();
        m_Joint = nullptr;
    }
    PhysicsKit::D6Joint* d6 = nullptr;
    if (m_UsesD6)
    {
        d6 = MakeKitJoint(&PhysicsKit::CreateD6Joint);
        m_Joint = d6;
        if (d6 != nullptr)
        {
            d6->setMotion(PhysicsKit::kD6X, PhysicsKit::kD6Locked);
            d6->setMotion(PhysicsKit::kD6Y, PhysicsKit::kD6Locked);
            d6->setMotion(PhysicsKit::kD6Z, PhysicsKit::kD6Locked);
            d6->setMotion(PhysicsKit::kD6Twist, m_UseLimits ? PhysicsKit::kD6Limited : PhysicsKit::kD6Free);
            d6->setMotion(PhysicsKit::kD6Swing1, PhysicsKit::kD6Locked);
            d6->setMotion(PhysicsKit::kD6Swing2, PhysicsKit::kD6Locked);
        }
    }
    else
    {
        m_Joint = MakeKitJoint(&PhysicsKit::CreateRevoluteJoint);
    }
    if (m_Joint == nullptr)
        return;
    PhysicsKit::RigidActor* after[2] = {nullptr, nullptr};
    m_Joint->getActors(after[0], after[1]);
    // Saved poses are relative to the old actors, so a different actor on either side forces new
    // frames.
    if (after[0] != before[0] || after[1] != before[1])
        m_FramesDirty = true;
    WakeJointActors();

    const PhysicsKit::JointAngularLimitPair pair = LimitPair();
    // Equal ends lock the twist instead of limiting it. Limits of 180 and 200 also end up here, as
    // both clamp to 177.
    const PhysicsKit::D6Motion limitedTwist = pair.lower != pair.upper ? PhysicsKit::kD6Limited : PhysicsKit::kD6Locked;
    PhysicsKit::RevoluteJoint* revolute = m_UsesD6 ? nullptr : static_cast<PhysicsKit::RevoluteJoint*>(m_Joint);
    if (d6 != nullptr)
        d6->setMotion(PhysicsKit::kD6Twist, m_UseLimits ? limitedTwist : PhysicsKit::kD6Free);
    else
        revolute->setRevoluteJointFlag(PhysicsKit::kRevoluteLimitEnabled, m_UseLimits);
    WakeJointActors();
    if (m_UseLimits)
    {
        if (d6 != nullptr)
        {
            d6->setMotion(PhysicsKit::kD6Twist, limitedTwist);
            d6->setTwistLimit(pair);
        }
        else
        {
            revolute->setLimit(pair);
        }
        WakeJointActors();
    }
    if (d6 != nullptr)
    {
        d6->setDrive(PhysicsKit::kD6DriveTwist,
                     PhysicsKit::D6JointDrive(m_Spring.spring, m_Spring.damper, kJointLargestFloat, false));
        // A quaternion holds the sine and cosine of half the angle. A target of 90 degrees gives
        // half -0.785 and a rotation of about (-0.707, 0, 0, 0.707) around x.
        const float half = -JointRadians(m_Spring.targetPosition) * 0.5f;
        PhysicsKit::Transform target;
        target.q = {std::sin(half), 0.0f, 0.0f, std::cos(half)};
        d6->setDrivePosition(target);
        WakeJointActors();
    }
    if (m_UseMotor && revolute != nullptr)
    {
        revolute->setRevoluteJointFlag(PhysicsKit::kRevoluteDriveEnabled, true);
        WakeJointActors();
    }
    if (revolute != nullptr)
    {
        ApplyMotor();
        WakeJointActors();
    }
    // Restored before FinishCreate, which recomputes them only if the frames are dirty or an actor
    // changed. Fresh frames would make the bodies' present pose the new zero angle, so flipping a
    // switch would shift the limits.
    m_Joint->setLocalPose(PhysicsKit::kJointActor0, saved[0]);
    m_Joint->setLocalPose(PhysicsKit::kJointActor1, saved[1]);
    FinishCreate(0);
}

} // namespace Mirel
