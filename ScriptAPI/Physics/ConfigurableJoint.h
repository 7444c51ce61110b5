#pragma once

#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Joint.h"
#include "ScriptAPI/Physics/JointRecords.h"

// MirelEngine.ConfigurableJoint: the script side of the joint whose six axes are set one by one;
// scripts reach its target position and its drive along y. Main thread, like every script.
namespace MirelEngine
{

class ConfigurableJoint : public Joint
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ConfigurableJoint, Joint, "MirelEngine", "ConfigurableJoint")
    ConfigurableJoint() {}

    void set_targetPosition(const Vector3& value)
    {
        const Vector3 copy = value;
        s_SetTargetPosition(this, BindingOf<V3>(copy));
    }
    JointDrive get_yDrive()
    {
        JointDrive value{};
        s_GetYDrive(this, BindingOf<D>(value));
        return value;
    }
    void set_yDrive(const JointDrive& value)
    {
        const JointDrive copy = value;
        s_SetYDrive(this, BindingOf<D>(copy));
    }

private:
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using D = Mirel::ScriptRuntime::BindingJointDrive;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_SetTargetPosition, void(O*, const V3*),
                       "MirelEngine.ConfigurableJoint::INTERNAL_set_targetPosition(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetYDrive, void(O*, D*), "MirelEngine.ConfigurableJoint::INTERNAL_get_yDrive(MirelEngine.JointDrive&)");
    MIREL_BOUND_MEMBER(s_SetYDrive, void(O*, const D*),
                       "MirelEngine.ConfigurableJoint::INTERNAL_set_yDrive(MirelEngine.JointDrive&)");
};

} // namespace MirelEngine
