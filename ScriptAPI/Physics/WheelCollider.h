#pragma once

#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"

// MirelEngine.WheelCollider: the script side of a wheel of the vehicle under its body: the
// wheel's centre in the collider's own space and its radius. No managed field; the native side
// raises NullReferenceException for a null or destroyed receiver. Main thread, like every script.
namespace MirelEngine
{

class WheelCollider : public Collider
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WheelCollider, Collider, "MirelEngine", "WheelCollider")
    WheelCollider() {}

    Vector3 get_center()
    {
        Vector3 value{};
        s_GetCenter(this, BindingOf<V3>(value));
        return value;
    }
    void set_center(const Vector3& value)
    {
        const Vector3 copy = value;
        s_SetCenter(this, BindingOf<V3>(copy));
    }
    float get_radius() { return s_GetRadius(this); }
    void set_radius(float value) { s_SetRadius(this, value); }

private:
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetCenter, void(O*, V3*), "MirelEngine.WheelCollider::INTERNAL_get_center(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetCenter, void(O*, const V3*),
                       "MirelEngine.WheelCollider::INTERNAL_set_center(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetRadius, float(O*), "MirelEngine.WheelCollider::get_radius()");
    MIREL_BOUND_MEMBER(s_SetRadius, void(O*, float), "MirelEngine.WheelCollider::set_radius(System.Single)");
};

} // namespace MirelEngine
