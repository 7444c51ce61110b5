#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Math/Vector2.h"

// MirelEngine.Rigidbody2D: the script side of a 2D body, its pose and velocities read from the
// native body (angles in degrees). No managed field; the native side raises NullReferenceException
// for a null or destroyed receiver. Main thread, like every script.
namespace MirelEngine
{

class Rigidbody2D : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Rigidbody2D, Component, "MirelEngine", "Rigidbody2D")
    Rigidbody2D() {}

    Vector2 get_position();
    float get_rotation() { return s_GetRotation(this); }
    Vector2 get_velocity();
    float get_angularVelocity() { return s_GetAngularVelocity(this); }

private:
    using V2 = Mirel::ScriptRuntime::BindingVector2;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetPosition, void(O*, V2*), "MirelEngine.Rigidbody2D::INTERNAL_get_position(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_GetRotation, float(O*), "MirelEngine.Rigidbody2D::get_rotation()");
    MIREL_BOUND_MEMBER(s_GetVelocity, void(O*, V2*), "MirelEngine.Rigidbody2D::INTERNAL_get_velocity(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_GetAngularVelocity, float(O*), "MirelEngine.Rigidbody2D::get_angularVelocity()");
};

} // namespace MirelEngine
