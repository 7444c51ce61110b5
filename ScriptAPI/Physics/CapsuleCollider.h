#pragma once

#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"

#include <cstdint>

// MirelEngine.CapsuleCollider: the script side of a capsule shape: centre in the collider's own
// space, radius, height (end to end) and the axis it lies along (0 x, 1 y, 2 z). No managed
// field; the native side raises NullReferenceException for a null or destroyed receiver. Main
// thread, like every script.
namespace MirelEngine
{

class CapsuleCollider : public Collider
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CapsuleCollider, Collider, "MirelEngine", "CapsuleCollider")
    CapsuleCollider() {}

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
    float get_height() { return s_GetHeight(this); }
    void set_height(float value) { s_SetHeight(this, value); }
    int32_t get_direction() { return s_GetDirection(this); }

private:
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetCenter, void(O*, V3*), "MirelEngine.CapsuleCollider::INTERNAL_get_center(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetCenter, void(O*, const V3*),
                       "MirelEngine.CapsuleCollider::INTERNAL_set_center(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetRadius, float(O*), "MirelEngine.CapsuleCollider::get_radius()");
    MIREL_BOUND_MEMBER(s_SetRadius, void(O*, float), "MirelEngine.CapsuleCollider::set_radius(System.Single)");
    MIREL_BOUND_MEMBER(s_GetHeight, float(O*), "MirelEngine.CapsuleCollider::get_height()");
    MIREL_BOUND_MEMBER(s_SetHeight, void(O*, float), "MirelEngine.CapsuleCollider::set_height(System.Single)");
    MIREL_BOUND_MEMBER(s_GetDirection, int32_t(O*), "MirelEngine.CapsuleCollider::get_direction()");
};

} // namespace MirelEngine
