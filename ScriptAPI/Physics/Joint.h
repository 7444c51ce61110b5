#pragma once

#include "ScriptAPI/Core/Component.h"

// MirelEngine.Joint: the script side of a joint between a body and its connected body or the
// world, the base of the joint kinds. No managed field; the native side raises
// NullReferenceException for a null or destroyed receiver. Main thread, like every script.
namespace MirelEngine
{

class Joint : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Joint, Component, "MirelEngine", "Joint")
    Joint() {}

    // The force that breaks the joint; infinity for never.
    void set_breakForce(float value) { s_SetBreakForce(this, value); }

    MIREL_BOUND_MEMBER(s_SetBreakForce, void(System::Object*, float), "MirelEngine.Joint::set_breakForce(System.Single)");
};

} // namespace MirelEngine
