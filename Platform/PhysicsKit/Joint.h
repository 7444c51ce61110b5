#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"

#include <cstdint>
#include <limits>

// Joints between two actors, or an actor and the world (a null actor), each with a frame per side
// in that actor's frame (in world space for the world side). Created by the Create functions below,
// released by their owner. A joint takes part in the simulation while both of its actors are in
// the same scene; releasing an actor disables every joint that names it until setActors is called
// again. Main thread only, never while the scene simulates.
namespace PhysicsKit
{

class Physics;
class RigidActor;

namespace detail
{
struct JointCore;
}

enum ConstraintFlag : uint32_t
{
    kConstraintBroken = 1,
    kConstraintProjectToActor0 = 2,
    kConstraintProjectToActor1 = 4,
    kConstraintProjection = 6,
    kConstraintCollisionEnabled = 8,
    kConstraintReporting = 16,
    kConstraintVisualization = 32,
    kConstraintDriveLimitsAreForces = 64,
    kConstraintImprovedSlerp = 128,
    kConstraintDisablePreprocessing = 512,
};

enum JointActorIndex : int32_t
{
    kJointActor0 = 0,
    kJointActor1 = 1,
};

struct JointLimitParameters
{
    float restitution = 0.0f;
    float bounceThreshold = 0.0f;
    // A stiffness above 0 makes the limit soft: a spring with this damping.
    float stiffness = 0.0f;
    float damping = 0.0f;
    float contactDistance = 0.0f;
};

// Radians; lower < upper.
struct JointAngularLimitPair : JointLimitParameters
{
    JointAngularLimitPair() = default;
    JointAngularLimitPair(float lowerLimit, float upperLimit, float distance = -1.0f) : upper(upperLimit), lower(lowerLimit)
    {
        contactDistance = distance;
    }
    float upper = 0.5f * 3.14159265f;
    float lower = -0.5f * 3.14159265f;
};

// Radians about the frame's y and z axes.
struct JointLimitCone : JointLimitParameters
{
    JointLimitCone() = default;
    JointLimitCone(float y, float z, float distance = -1.0f) : yAngle(y), zAngle(z) { contactDistance = distance; }
    float yAngle = 0.5f * 3.14159265f;
    float zAngle = 0.5f * 3.14159265f;
};

struct JointLinearLimit : JointLimitParameters
{
    JointLinearLimit() = default;
    explicit JointLinearLimit(float extent, float distance = -1.0f) : value(extent) { contactDistance = distance; }
    float value = std::numeric_limits<float>::max();
};

class Joint
{
public:
    // Null for the world. Both null is refused.
    void setActors(RigidActor* actor0, RigidActor* actor1);
    void getActors(RigidActor*& actor0, RigidActor*& actor1) const;
    void setLocalPose(JointActorIndex actor, const Transform& pose);
    Transform getLocalPose(JointActorIndex actor) const;
    // The joint breaks when its force or its torque in a step exceeds these; the largest float
    // means never.
    void setBreakForce(float force, float torque);
    void getBreakForce(float& force, float& torque) const;
    void setConstraintFlag(ConstraintFlag flag, bool value);
    uint32_t getConstraintFlags() const;
    void setMinResponseThreshold(float threshold);
    float getMinResponseThreshold() const;
    // The force and torque (about the joint's frame) the joint applied on actor 0 in the last step,
    // in world space.
    void getForce(Vec3& linear, Vec3& angular) const;
    void release();

    void* userData = nullptr;

protected:
    explicit Joint(detail::JointCore& core) : m_Core(&core) {}
    ~Joint() = default;
    detail::JointCore* m_Core;
    friend struct detail::JointCore;
};

enum RevoluteJointFlag : uint32_t
{
    kRevoluteLimitEnabled = 1,
    kRevoluteDriveEnabled = 2,
    kRevoluteDriveFreespin = 4,
};

// Rotation about the x axis of the frames.
class RevoluteJoint : public Joint
{
public:
    void setLimit(const JointAngularLimitPair& limit);
    JointAngularLimitPair getLimit() const;
    void setDriveVelocity(float velocity);
    float getDriveVelocity() const;
    void setDriveForceLimit(float limit);
    float getDriveForceLimit() const;
    void setRevoluteJointFlag(RevoluteJointFlag flag, bool value);
    uint32_t getRevoluteJointFlags() const;
    // The angle of frame 1 about frame 0's x axis, radians.
    float getAngle() const;

protected:
    using Joint::Joint;
};

enum D6Axis : int32_t
{
    kD6X = 0,
    kD6Y = 1,
    kD6Z = 2,
    kD6Twist = 3,
    kD6Swing1 = 4,
    kD6Swing2 = 5,
};

enum D6Motion : int32_t
{
    kD6Locked = 0,
    kD6Limited = 1,
    kD6Free = 2,
};

enum D6Drive : int32_t
{
    kD6DriveX = 0,
    kD6DriveY = 1,
    kD6DriveZ = 2,
    kD6DriveSwing = 3,
    kD6DriveTwist = 4,
    kD6DriveSlerp = 5,
};

enum D6JointDriveFlag : uint32_t
{
    kD6DriveAcceleration = 1,
};

struct D6JointDrive
{
    D6JointDrive() = default;
    D6JointDrive(float driveStiffness, float driveDamping, float driveForceLimit, bool isAcceleration = false)
        : stiffness(driveStiffness), damping(driveDamping), forceLimit(driveForceLimit),
          flags(isAcceleration ? kD6DriveAcceleration : 0u)
    {
    }
    float stiffness = 0.0f;
    float damping = 0.0f;
    float forceLimit = std::numeric_limits<float>::max();
    uint32_t flags = 0;
};

// Six axes (x, y, z, twist about x, swing about y and z), each locked, limited or free; drives
// pull frame 1 towards the drive pose at the drive velocity.
class D6Joint : public Joint
{
public:
    void setMotion(D6Axis axis, D6Motion motion);
    D6Motion getMotion(D6Axis axis) const;
    void setLinearLimit(const JointLinearLimit& limit);
    JointLinearLimit getLinearLimit() const;
    void setTwistLimit(const JointAngularLimitPair& limit);
    JointAngularLimitPair getTwistLimit() const;
    void setSwingLimit(const JointLimitCone& limit);
    JointLimitCone getSwingLimit() const;
    void setDrive(D6Drive index, const D6JointDrive& drive);
    D6JointDrive getDrive(D6Drive index) const;
    void setDrivePosition(const Transform& pose);
    Transform getDrivePosition() const;
    void setDriveVelocity(const Vec3& linear, const Vec3& angular);
    void getDriveVelocity(Vec3& linear, Vec3& angular) const;
    // With projection on, errors past these are corrected by moving the projected actor.
    void setProjectionLinearTolerance(float tolerance);
    float getProjectionLinearTolerance() const;
    void setProjectionAngularTolerance(float tolerance);
    float getProjectionAngularTolerance() const;

protected:
    using Joint::Joint;
};

// Every axis locked.
class FixedJoint : public Joint
{
public:
    void setProjectionLinearTolerance(float tolerance);
    float getProjectionLinearTolerance() const;
    void setProjectionAngularTolerance(float tolerance);
    float getProjectionAngularTolerance() const;

protected:
    using Joint::Joint;
};

enum DistanceJointFlag : uint32_t
{
    kDistanceMaxEnabled = 2,
    kDistanceMinEnabled = 4,
    kDistanceSpringEnabled = 8,
};

// Keeps the distance between the frames' origins within a range, hard or through a spring.
class DistanceJoint : public Joint
{
public:
    float getDistance() const;
    void setMinDistance(float distance);
    float getMinDistance() const;
    void setMaxDistance(float distance);
    float getMaxDistance() const;
    // How far past the range the joint lets the distance go before it acts.
    void setTolerance(float tolerance);
    float getTolerance() const;
    void setStiffness(float stiffness);
    float getStiffness() const;
    void setDamping(float damping);
    float getDamping() const;
    void setDistanceJointFlags(uint32_t flags);
    void setDistanceJointFlag(DistanceJointFlag flag, bool value);
    uint32_t getDistanceJointFlags() const;

protected:
    using Joint::Joint;
};

// Null (with an invalid-parameter report) when both actors are null, an actor is not the kit's or
// a frame is not a valid pose.
RevoluteJoint* CreateRevoluteJoint(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                   const Transform& frame1);
D6Joint* CreateD6Joint(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                       const Transform& frame1);
FixedJoint* CreateFixedJoint(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                             const Transform& frame1);
DistanceJoint* CreateDistanceJoint(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                   const Transform& frame1);

} // namespace PhysicsKit
