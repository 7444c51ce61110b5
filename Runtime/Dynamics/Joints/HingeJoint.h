#pragma once

#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/Dynamics/Joints/JointSettings.h"

// The hinge joint: two bodies turning about one axis, with limits, a spring and a motor.

namespace Mirel
{

// A joint that lets the bodies turn about its axis (frame x), with optional angle limits, a spring
// towards a target angle and a motor towards a target speed, each behind its own switch. It stands
// on a kit revolute joint, or on a six-axis joint with every axis but the twist locked when the
// spring is on and the motor off (the twist drive carries the spring). The hinge's angles run
// opposite to the kit's twist, so angles and speeds are negated on the way. Every Create makes a
// new kit joint, keeping the frames of the old one unless the actors changed; the switches take
// effect only there. Main thread only.
class HingeJoint : public Joint
{
    MIREL_DECLARE_OBJECT_CLASS(HingeJoint, Joint, 59)

public:
    explicit HingeJoint(MemoryLabel label);
    ~HingeJoint() override;

    void CheckConsistency() override;
    void Create() override;

    JointMotor GetMotor() const { return m_Motor; }
    // Clamped and stored; a live revolute joint takes it at once (the drive switch stays as it is).
    void SetMotor(const JointMotor& motor);
    // These are applied by the next Create.
    void SetLimits(const JointLimits& limits) { m_Limits = limits; }
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetSpring(const JointSpring& spring) { m_Spring = spring; }
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetUseLimits(bool use) { m_UseLimits = use; }
    void SetUseMotor(bool use) { m_UseMotor = use; }
    void SetUseSpring(bool use) { m_UseSpring = use; }
    bool UsesD6() const { return m_UsesD6; }

private:
    void ApplyMotor();
    PhysicsKit::JointAngularLimitPair LimitPair() const;

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
    bool m_UsesD6 = false;
};

} // namespace Mirel
