#pragma once

#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/Dynamics/Joints/JointSettings.h"
#include "Runtime/Math/Quaternion.h"

// The configurable joint: a six-axis joint whose every axis is locked, limited or free.

namespace Mirel
{

// The six-axis joint: each linear and angular axis of the joint frame (x the axis, y the secondary
// axis) locked (0), limited (1) or free (2), with soft limits, position and velocity drives towards
// a target, projection, axes optionally fixed in world space and the choice of which body is the
// kit's actor 0. Always a kit six-axis joint, made once; every Create and every SetYDrive re-sends
// all settings. Main thread only.
class ConfigurableJoint : public Joint
{
    MIREL_DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint, 153)

public:
    explicit ConfigurableJoint(MemoryLabel label);
    ~ConfigurableJoint() override;

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void GetWorldAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    void Create() override;
    void FramesChanged(int kinds) override;

    void SetSecondaryAxis(const Vector3f& axis);
    // Clamped and stored; a live joint moves only its drive position (the bodies are not woken).
    void SetTargetPosition(const Vector3f& position);
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const JointDrive& GetYDrive() const { return m_YDrive; }
    // Clamped and stored; a live joint takes every setting again.
    void SetYDrive(const JointDrive& drive);

    // These are applied by the next Create. Motion axes: 0 x, 1 y, 2 z, 3 angular x, 4 angular y,
    // 5 angular z.
    void SetMotion(int axis, int32_t motion);
    int32_t GetMotion(int axis) const;
    void SetLinearLimit(const SoftJointLimit& limit) { m_LinearLimit = limit; }
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    void SetAngularXLimits(const SoftJointLimit& low, const SoftJointLimit& high)
    {
        m_LowAngularXLimit = low;
        m_HighAngularXLimit = high;
    }
    void SetAngularYZLimits(const SoftJointLimit& y, const SoftJointLimit& z)
    {
        m_AngularYLimit = y;
        m_AngularZLimit = z;
    }
    const SoftJointLimitSpring& GetAngularXLimitSpring() const { return m_AngularXLimitSpring; }
    const SoftJointLimitSpring& GetAngularYZLimitSpring() const { return m_AngularYZLimitSpring; }
    const SoftJointLimitSpring& GetLinearLimitSpring() const { return m_LinearLimitSpring; }
    void SetRotationDriveMode(int32_t mode) { m_RotationDriveMode = mode; }
    void SetSwapBodies(bool swap) { m_SwapBodies = swap; }
    void SetConfiguredInWorldSpace(bool world) { m_ConfiguredInWorldSpace = world; }

private:
    void ApplySettings();
    // Exchanges the two local poses of the kit joint.
    void SwapLocalPoses();

    int32_t m_XMotion = 2;
    int32_t m_YMotion = 2;
    int32_t m_ZMotion = 2;
    int32_t m_AngularXMotion = 2;
    int32_t m_AngularYMotion = 2;
    int32_t m_AngularZMotion = 2;
    SoftJointLimitSpring m_LinearLimitSpring;
    SoftJointLimit m_LinearLimit;
    SoftJointLimitSpring m_AngularXLimitSpring;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive;
    JointDrive m_YDrive;
    JointDrive m_ZDrive;
    JointDrive m_AngularYZDrive;
    JointDrive m_AngularXDrive;
    JointDrive m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 180.0f;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_TargetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_TargetVelocity{0.0f, 0.0f, 0.0f};
    Vector3f m_TargetAngularVelocity{0.0f, 0.0f, 0.0f};
    Vector3f m_SecondaryAxis{0.0f, 1.0f, 0.0f};
};

} // namespace Mirel
