#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingJointRecords.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstddef>
#include <cstdint>

// MirelEngine.JointMotor and MirelEngine.JointDrive: the settings records a joint hands to scripts
// by value and takes back whole; the layouts of "MirelEngine.JointMotor&" and
// "MirelEngine.JointDrive&". Only the first field of each has an accessor: scripts change the
// others by assigning a record read from a joint. Any thread.
namespace MirelEngine
{

struct JointMotor
{
    MIREL_VALUE_TYPE(JointMotor, "MirelEngine", "JointMotor")
    // Degrees per second.
    MIREL_FIELD_F(float, m_TargetVelocity, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Force, Mirel::ScriptRuntime::kFieldPrivate);
    // Nonzero: on.
    MIREL_FIELD_F(int32_t, m_FreeSpin, Mirel::ScriptRuntime::kFieldPrivate);

    void set_targetVelocity(float value) { m_TargetVelocity = value; }
};
MIREL_BINDING_SAME_SIZE(JointMotor, Mirel::ScriptRuntime::BindingJointMotor);
MIREL_BINDING_SAME_FIELD(JointMotor, m_TargetVelocity, Mirel::ScriptRuntime::BindingJointMotor, targetVelocity);
MIREL_BINDING_SAME_FIELD(JointMotor, m_Force, Mirel::ScriptRuntime::BindingJointMotor, force);
MIREL_BINDING_SAME_FIELD(JointMotor, m_FreeSpin, Mirel::ScriptRuntime::BindingJointMotor, freeSpin);

struct JointDrive
{
    MIREL_VALUE_TYPE(JointDrive, "MirelEngine", "JointDrive")
    MIREL_FIELD_F(float, m_PositionSpring, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_PositionDamper, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_MaximumForce, Mirel::ScriptRuntime::kFieldPrivate);

    float get_positionSpring() const { return m_PositionSpring; }
    void set_positionSpring(float value) { m_PositionSpring = value; }
};
MIREL_BINDING_SAME_SIZE(JointDrive, Mirel::ScriptRuntime::BindingJointDrive);
MIREL_BINDING_SAME_FIELD(JointDrive, m_PositionSpring, Mirel::ScriptRuntime::BindingJointDrive, positionSpring);
MIREL_BINDING_SAME_FIELD(JointDrive, m_PositionDamper, Mirel::ScriptRuntime::BindingJointDrive, positionDamper);
MIREL_BINDING_SAME_FIELD(JointDrive, m_MaximumForce, Mirel::ScriptRuntime::BindingJointDrive, maximumForce);

} // namespace MirelEngine
