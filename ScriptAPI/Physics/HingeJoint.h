#pragma once

#include "ScriptAPI/Physics/Joint.h"
#include "ScriptAPI/Physics/JointRecords.h"

// MirelEngine.HingeJoint: the script side of a joint that turns about one axis, with its motor.
// Setting the motor does not switch it on; the native side clamps it and applies it to a live
// joint at once. Main thread, like every script.
namespace MirelEngine
{

class HingeJoint : public Joint
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(HingeJoint, Joint, "MirelEngine", "HingeJoint")
    HingeJoint() {}

    JointMotor get_motor()
    {
        JointMotor value{};
        s_GetMotor(this, BindingOf<M>(value));
        return value;
    }
    void set_motor(const JointMotor& value)
    {
        const JointMotor copy = value;
        s_SetMotor(this, BindingOf<M>(copy));
    }

private:
    using M = Mirel::ScriptRuntime::BindingJointMotor;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetMotor, void(O*, M*), "MirelEngine.HingeJoint::INTERNAL_get_motor(MirelEngine.JointMotor&)");
    MIREL_BOUND_MEMBER(s_SetMotor, void(O*, const M*), "MirelEngine.HingeJoint::INTERNAL_set_motor(MirelEngine.JointMotor&)");
};

} // namespace MirelEngine
