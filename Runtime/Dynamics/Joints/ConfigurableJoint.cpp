/*
 * Stores the settings of a joint with six separately controlled axes and writes them to the kit's
 * D6 joint. Transfer loads the fields, converting older limits, and CheckConsistency brings them
 * into range. Create makes the kit joint, pushes the settings through ApplySettings and lets
 * FinishCreate compute the frames. Frames are computed with the own body on actor 0, so with
 * swapped bodies Create and FramesChanged exchange the two local poses around that work. Setters
 * store their value first and touch the kit joint only when it exists.
 */
#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Joints/JointTransfer.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

namespace Mirel
{

namespace
{
constexpr float kHalfPi = 1.5707964f;

float ClampSigned(float value)
{
    // A NaN component becomes the upper bound.
    if (!(value <= kJointHuge))
        return kJointHuge;
    return value < -kJointHuge ? -kJointHuge : value;
}

Vector3f ClampSigned(const Vector3f& v)
{
    return Vector3f(ClampSigned(v.x), ClampSigned(v.y), ClampSigned(v.z));
}

float ClampRange(float value, float lower, float upper)
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands on the
    // lower bound.
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}

// Passed on unchanged: the kit refuses a value outside the three kinds with a report.
PhysicsKit::D6Motion ToMotion(int32_t motion)
{
    return static_cast<PhysicsKit::D6Motion>(motion);
}

// An older limit: its spring goes to the shared limit spring, the larger of the two for a pair.
void SplitLegacyLimit(const LegacySoftJointLimit& legacy, SoftJointLimit& limit, SoftJointLimitSpring& spring)
{
    limit.limit = legacy.limit;
    limit.bounciness = legacy.bounciness;
    // The older limit has no contact distance to take over.
    limit.contactDistance = 0.0f;
    // Called once per limit with the same spring for a pair: low and high limits with springs 100
    // and 250 leave 250, provided the starting value is no larger. Spring and damper are compared
    // separately, so they can come from different limits.
    spring.spring = legacy.spring > spring.spring ? legacy.spring : spring.spring;
    spring.damper = legacy.damper > spring.damper ? legacy.damper : spring.damper;
}
} // namespace

ConfigurableJoint::ConfigurableJoint(MemoryLabel label) : Joint(label)
{
}

ConfigurableJoint::~ConfigurableJoint() = default;

template <class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferFirstRun(transfer, true, true);
    StoredVector3f<> secondary{&m_SecondaryAxis};
    transfer.Transfer(secondary, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    // Set once the limits were read in the older layout, so that the current layout is not read on
    // top of them.
    bool limitsDone = false;
    if constexpr (TransferFunction::IsConvertingRead())
    {
        if (transfer.IsVersionAtMost(1))
        {
            // Each limit carried its own spring then.
            struct Legacy
            {
                const char* name;
                SoftJointLimit* limit;
                SoftJointLimitSpring* spring;
            };
            const Legacy legacy[] = {
                {"m_LinearLimit", &m_LinearLimit, &m_LinearLimitSpring},
                {"m_LowAngularXLimit", &m_LowAngularXLimit, &m_AngularXLimitSpring},
                {"m_HighAngularXLimit", &m_HighAngularXLimit, &m_AngularXLimitSpring},
                {"m_AngularYLimit", &m_AngularYLimit, &m_AngularYZLimitSpring},
                {"m_AngularZLimit", &m_AngularZLimit, &m_AngularYZLimitSpring},
            };
            // The larger-of-two rule starts from these default springs and not from the joint's
            // present ones, which would otherwise win over smaller stored values.
            SoftJointLimitSpring fresh[3];
            SoftJointLimitSpring* springs[3] = {&m_LinearLimitSpring, &m_AngularXLimitSpring, &m_AngularYZLimitSpring};
            bool any[3] = {false, false, false};
            for (const Legacy& entry : legacy)
            {
                LegacySoftJointLimit stored;
                transfer.Transfer(stored, entry.name);
                // A field missing from the data leaves its limit as it was and does not count for
                // its spring group.
                if (!transfer.DidReadLastField())
                    continue;
                // The group follows from which spring the entry points to: 0 linear, 1 angular X,
                // 2 angular Y and Z. Both X limits therefore collect into fresh[1].
                const int group = entry.spring == springs[0] ? 0 : (entry.spring == springs[1] ? 1 : 2);
                any[group] = true;
                SplitLegacyLimit(stored, *entry.limit, fresh[group]);
            }
            for (int group = 0; group < 3; ++group)
            {
                // A shared spring is replaced only when at least one of its limits was read.
                if (any[group])
                    *springs[group] = fresh[group];
            }
            // Reached for older data even when none of its limits was found; those limits then
            // keep their present values.
            limitsDone = true;
        }
    }
    if (!limitsDone)
    {
        transfer.Transfer(m_LinearLimitSpring, "m_LinearLimitSpring");
        transfer.Transfer(m_LinearLimit, "m_LinearLimit");
        transfer.Transfer(m_AngularXLimitSpring, "m_AngularXLimitSpring");
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
        transfer.Transfer(m_AngularYZLimitSpring, "m_AngularYZLimitSpring");
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    }
    StoredVector3f<> targetPosition{&m_TargetPosition};
    transfer.Transfer(targetPosition, "m_TargetPosition");
    StoredVector3f<> targetVelocity{&m_TargetVelocity};
    transfer.Transfer(targetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    StoredQuaternionf<> targetRotation{&m_TargetRotation};
    transfer.Transfer(targetRotation, "m_TargetRotation");
    StoredVector3f<> targetAngularVelocity{&m_TargetAngularVelocity};
    transfer.Transfer(targetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    transfer.Align();
    TransferSecondRun(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ConfigurableJoint)

void ConfigurableJoint::CheckConsistency()
{
    // The base class checks its own fields first; the rest brings loaded values into ranges that
    // ApplySettings can pass to the kit.
    Super::CheckConsistency();
    ClampLinearLimit(m_LinearLimit);
    ClampAngularXLimits(m_LowAngularXLimit, m_HighAngularXLimit);
    ClampAngularYZLimit(m_AngularYLimit);
    ClampAngularYZLimit(m_AngularZLimit);
    ClampSoftJointLimitSpring(m_LinearLimitSpring);
    ClampSoftJointLimitSpring(m_AngularXLimitSpring);
    ClampSoftJointLimitSpring(m_AngularYZLimitSpring);
    for (JointDrive* drive : {&m_XDrive, &m_YDrive, &m_ZDrive, &m_AngularYZDrive, &m_AngularXDrive, &m_SlerpDrive})
        ClampJointDrive(*drive);
    m_ProjectionDistance = ClampRange(m_ProjectionDistance, 0.0f, kJointHuge);
    m_ProjectionAngle = ClampRange(m_ProjectionAngle, 0.0f, 180.0f);
    m_TargetPosition = ClampSigned(m_TargetPosition);
    m_TargetVelocity = ClampSigned(m_TargetVelocity);
    m_TargetAngularVelocity = ClampSigned(m_TargetAngularVelocity);
    // One NaN or infinite component resets the whole rotation to identity, since the remaining
    // components alone describe no rotation. Finite values are kept as they are, without
    // normalizing.
    const Quaternionf& q = m_TargetRotation;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void ConfigurableJoint::ResetToDefaults()
{
    // The base defaults come first, so the values set below win. The assignments here change
    // stored fields only; ApplySettings is what carries them to a kit joint.
    Super::ResetToDefaults();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimitSpring = SoftJointLimitSpring();
    m_LinearLimit = SoftJointLimit();
    m_AngularXLimitSpring = SoftJointLimitSpring();
    m_LowAngularXLimit = SoftJointLimit();
    m_HighAngularXLimit = SoftJointLimit();
    m_AngularYZLimitSpring = SoftJointLimitSpring();
    m_AngularYLimit = SoftJointLimit();
    m_AngularZLimit = SoftJointLimit();
    for (JointDrive* drive : {&m_XDrive, &m_YDrive, &m_ZDrive, &m_AngularYZDrive, &m_AngularXDrive, &m_SlerpDrive})
        *drive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_TargetVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

void ConfigurableJoint::SetMotion(int axis, int32_t motion)
{
    // Axes 0 to 2 are linear X, Y, Z and 3 to 5 are angular X, Y, Z. GetMotion uses the same order
    // and the two must stay in step. Another index is ignored.
    int32_t* motions[6] = {&m_XMotion, &m_YMotion, &m_ZMotion, &m_AngularXMotion, &m_AngularYMotion, &m_AngularZMotion};
    if (axis >= 0 && axis < 6)
        *motions[axis] = motion;
}

int32_t ConfigurableJoint::GetMotion(int axis) const
{
    const int32_t motions[6] = {m_XMotion, m_YMotion, m_ZMotion, m_AngularXMotion, m_AngularYMotion, m_AngularZMotion};
    // An index outside 0 to 5 returns 0, which a caller cannot tell from a stored 0.
    return axis >= 0 && axis < 6 ? motions[axis] : 0;
}

void ConfigurableJoint::GetWorldAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    // An axis shorter than about 0.003 (squared length below 0.00001) has no usable direction, so
    // X stands in for it.
    axis = SqrMagnitude(m_Axis) < 0.00001f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = m_SecondaryAxis;
    // Done before the rotation below, which keeps lengths and right angles, so the results are
    // orthonormal in either space.
    Orthonormalize(axis, normal);
    const Transform& transform = GetGameObject().GetTransform();
    // The anchor is always local to the object and gets the full transform;
    // m_ConfiguredInWorldSpace concerns the axes alone.
    anchor = transform.TransformPoint(m_Anchor);
    if (m_ConfiguredInWorldSpace)
        return;
    // Only the rotation is applied to the axes, so the object's scale can neither stretch nor skew
    // them.
    const Quaternionf rotation = transform.GetRotation();
    axis = RotateVectorByQuat(rotation, axis);
    normal = RotateVectorByQuat(rotation, normal);
}

void ConfigurableJoint::SwapLocalPoses()
{
    // Both poses are read before either is written, or the first write would destroy one of them.
    // Calling this twice restores the start, which FramesChanged relies on. Needs an existing
    // m_Joint.
    const PhysicsKit::Transform pose0 = m_Joint->getLocalPose(PhysicsKit::kJointActor0);
    const PhysicsKit::Transform pose1 = m_Joint->getLocalPose(PhysicsKit::kJointActor1);
    m_Joint->setLocalPose(PhysicsKit::kJointActor0, pose1);
    m_Joint->setLocalPose(PhysicsKit::kJointActor1, pose0);
}

void ConfigurableJoint::FramesChanged(int kinds)
{
    // Without an active object and a kit joint there are no frames to update; the changed fields
    // stay stored.
    if (!IsActiveInHierarchy() || m_Joint == nullptr)
        return;
    // The frames are computed with the own body's frame on actor 0; with swapped bodies it lives
    // on actor 1, so the poses are exchanged around the update to keep each on its body.
    if (m_SwapBodies)
        SwapLocalPoses();
    UpdateFrames(kinds);
    if (m_SwapBodies)
        SwapLocalPoses();
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    // Stored before the update, and only the orientation kind is requested because the anchor does
    // not depend on this axis.
    m_SecondaryAxis = axis;
    FramesChanged(kFrameOrientation);
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = ClampSigned(position);
    if (m_Joint == nullptr)
        return;
    // The cast holds because Create makes m_Joint with CreateD6Joint.
    PhysicsKit::D6Joint& d6 = static_cast<PhysicsKit::D6Joint&>(*m_Joint);
    // The kit takes position and rotation as one pose, so the current one is read back and only
    // its position replaced; the target rotation survives.
    PhysicsKit::Transform pose = d6.getDrivePosition();
    pose.p = ToKit(m_TargetPosition);
    d6.setDrivePosition(pose);
}

void ConfigurableJoint::SetYDrive(const JointDrive& drive)
{
    m_YDrive = drive;
    // Clamps the stored copy, so the field and the kit get the same values.
    ClampJointDrive(m_YDrive);
    if (m_Joint != nullptr)
        ApplySettings();
}

void ConfigurableJoint::Create()
{
    // An existing kit joint is kept, so a repeated Create applies the settings again and goes
    // through FinishCreate without making a second joint.
    if (m_Joint == nullptr)
        m_Joint = MakeKitJoint(&PhysicsKit::CreateD6Joint);
    if (m_Joint == nullptr)
        return;
    ApplySettings();
    // The argument is the actor index of the own body: 1 when the bodies are swapped, else 0.
    const bool rebuilt = FinishCreate(m_SwapBodies ? 1 : 0);
    // The frames were just computed with the own body's frame on actor 0: move each onto the body
    // it was computed for. Frames that were not rebuilt already sit on their bodies, and exchanging
    // them again would flip them with every Create.
    if (m_SwapBodies && rebuilt)
        SwapLocalPoses();
}

void ConfigurableJoint::ApplySettings()
{
    // Needs a non-null m_Joint, which the callers check. The motions are written first because the
    // zero-limit cases further down overwrite some of them with locked; in the other order the
    // locks would be lost.
    PhysicsKit::D6Joint& d6 = static_cast<PhysicsKit::D6Joint&>(*m_Joint);
    d6.setMotion(PhysicsKit::kD6X, ToMotion(m_XMotion));
    d6.setMotion(PhysicsKit::kD6Y, ToMotion(m_YMotion));
    d6.setMotion(PhysicsKit::kD6Z, ToMotion(m_ZMotion));
    // Angular Y and Z drive the two swings and angular X the twist, so the limits and drives below
    // must follow the same mapping.
    d6.setMotion(PhysicsKit::kD6Swing1, ToMotion(m_AngularYMotion));
    d6.setMotion(PhysicsKit::kD6Swing2, ToMotion(m_AngularZMotion));
    d6.setMotion(PhysicsKit::kD6Twist, ToMotion(m_AngularXMotion));

    // The test is for exactly 0. In that case no linear limit is passed on at all, and an axis
    // whose motion is not 1 keeps the motion set above.
    if (m_LinearLimit.limit == 0.0f)
    {
        // A zero limit locks the limited linear axes.
        const PhysicsKit::D6Axis axes[3] = {PhysicsKit::kD6X, PhysicsKit::kD6Y, PhysicsKit::kD6Z};
        const int32_t motions[3] = {m_XMotion, m_YMotion, m_ZMotion};
        for (int i = 0; i < 3; ++i)
        {
            if (motions[i] == 1)
                d6.setMotion(axes[i], PhysicsKit::kD6Locked);
        }
    }
    else
    {
        PhysicsKit::JointLinearLimit linear(m_LinearLimit.limit);
        linear.restitution = m_LinearLimit.bounciness;
        linear.bounceThreshold = 0.0f;
        linear.stiffness = m_LinearLimitSpring.spring;
        linear.damping = m_LinearLimitSpring.damper;
        linear.contactDistance =
            LimitContactDistance(m_LinearLimit.bounciness, m_LinearLimit.contactDistance, m_LinearLimit.contactDistance, -1.0f);
        d6.setLinearLimit(linear);
    }

    // The cone gets 90 degrees in place of a zero angle, and the zero is expressed by locking the
    // swing below. With Y at 0 and Z at 30 degrees, both limited, the cone is about (1.571, 0.524)
    // and only swing 1 is locked.
    const float yAngle = m_AngularYLimit.limit == 0.0f ? kHalfPi : JointRadians(m_AngularYLimit.limit);
    const float zAngle = m_AngularZLimit.limit == 0.0f ? kHalfPi : JointRadians(m_AngularZLimit.limit);
    PhysicsKit::JointLimitCone cone(yAngle, zAngle);
    // The cone has one restitution and one contact distance for both angles; they come from the Y
    // limit, while the spring is shared by Y and Z.
    cone.restitution = m_AngularYLimit.bounciness;
    cone.bounceThreshold = 0.5f;
    cone.stiffness = m_AngularYZLimitSpring.spring;
    cone.damping = m_AngularYZLimitSpring.damper;
    cone.contactDistance = LimitContactDistance(m_AngularYLimit.bounciness, m_AngularYLimit.contactDistance,
                                                JointRadians(m_AngularYLimit.contactDistance), -1.0f);
    d6.setSwingLimit(cone);
    // Comes after the motions were set, so it replaces the limited motion. A swing that is not
    // limited stays as it was, even with a zero limit.
    if (m_AngularYLimit.limit == 0.0f && m_AngularYMotion == 1)
        d6.setMotion(PhysicsKit::kD6Swing1, PhysicsKit::kD6Locked);
    if (m_AngularZLimit.limit == 0.0f && m_AngularZMotion == 1)
        d6.setMotion(PhysicsKit::kD6Swing2, PhysicsKit::kD6Locked);

    const float upper = JointRadians(m_HighAngularXLimit.limit);
    const float lower = JointRadians(m_LowAngularXLimit.limit);
    PhysicsKit::JointAngularLimitPair twist(lower, upper);
    // As with the cone, one set of values serves both ends, taken here from the low limit.
    twist.restitution = m_LowAngularXLimit.bounciness;
    twist.bounceThreshold = 0.5f;
    twist.stiffness = m_AngularXLimitSpring.spring;
    twist.damping = m_AngularXLimitSpring.damper;
    // The width of the range goes in as the last argument: limits of -30 and 45 degrees give 75
    // degrees, about 1.309 radians. The linear limit and the cone pass -1 there instead.
    twist.contactDistance = LimitContactDistance(m_LowAngularXLimit.bounciness, m_LowAngularXLimit.contactDistance,
                                                 JointRadians(m_LowAngularXLimit.contactDistance), upper - lower);
    d6.setTwistLimit(twist);
    // Equal limits leave no range to turn in, so a limited twist is locked.
    if (m_LowAngularXLimit.limit == m_HighAngularXLimit.limit && m_AngularXMotion == 1)
        d6.setMotion(PhysicsKit::kD6Twist, PhysicsKit::kD6Locked);

    d6.setDrive(PhysicsKit::kD6DriveX, ToKitDrive(m_XDrive));
    d6.setDrive(PhysicsKit::kD6DriveY, ToKitDrive(m_YDrive));
    d6.setDrive(PhysicsKit::kD6DriveZ, ToKitDrive(m_ZDrive));
    // The mode selects which rotation drives are written: any non-zero value uses the single slerp
    // drive, 0 uses separate drives for twist (X) and swing (Y and Z).
    if (m_RotationDriveMode != 0)
    {
        d6.setDrive(PhysicsKit::kD6DriveSlerp, ToKitDrive(m_SlerpDrive));
    }
    else
    {
        d6.setDrive(PhysicsKit::kD6DriveTwist, ToKitDrive(m_AngularXDrive));
        d6.setDrive(PhysicsKit::kD6DriveSwing, ToKitDrive(m_AngularYZDrive));
    }
    // Position and rotation are both written here from the stored fields, unlike in
    // SetTargetPosition, which keeps the rotation the kit has.
    PhysicsKit::Transform target;
    target.p = ToKit(m_TargetPosition);
    target.q = ToKit(m_TargetRotation);
    d6.setDrivePosition(target);
    d6.setDriveVelocity(ToKit(m_TargetVelocity), ToKit(m_TargetAngularVelocity));
    d6.setProjectionLinearTolerance(m_ProjectionDistance);
    d6.setProjectionAngularTolerance(JointRadians(m_ProjectionAngle));
    // Only mode 1 turns projection on; the tolerances above are written in either case.
    m_Joint->setConstraintFlag(PhysicsKit::kConstraintProjection, m_ProjectionMode == 1);
}

} // namespace Mirel
