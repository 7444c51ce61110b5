#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Ray.h"

// MirelEngine.Collider: the script side of the colliders, the base of the shape classes. It adds
// no managed field: all state is native, and every member is a bound member or a wrapper that
// copies struct values through a local. Main thread, like every script.
namespace MirelEngine
{
class Rigidbody;
struct RaycastHit;

class Collider : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Collider, Component, "MirelEngine", "Collider")
    Collider() {}

    bool get_enabled() { return s_GetEnabled(this) != 0; }
    void set_enabled(bool value) { s_SetEnabled(this, value ? 1 : 0); }
    // The body whose actor carries the collider's shape; null on a static collider.
    Ref<Rigidbody> get_attachedRigidbody();
    bool get_isTrigger() { return s_GetIsTrigger(this) != 0; }
    void set_isTrigger(bool value) { s_SetIsTrigger(this, value ? 1 : 0); }
    // The collider's world bounds.
    Bounds get_bounds();
    // The ray against this collider alone, whatever its layer or trigger state; the ray's
    // direction is used as it is. On a hit the hit's collider is this one.
    bool Raycast(const Ray& ray, RaycastHit& hitInfo, float maxDistance);

    MIREL_BOUND_MEMBER(s_GetEnabled, int32_t(System::Object*), "MirelEngine.Collider::get_enabled()");
    MIREL_BOUND_MEMBER(s_SetEnabled, void(System::Object*, int32_t), "MirelEngine.Collider::set_enabled(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetAttachedRigidbody, System::Object*(System::Object*),
                       "MirelEngine.Collider::get_attachedRigidbody()");
    MIREL_BOUND_MEMBER(s_GetIsTrigger, int32_t(System::Object*), "MirelEngine.Collider::get_isTrigger()");
    MIREL_BOUND_MEMBER(s_SetIsTrigger, void(System::Object*, int32_t), "MirelEngine.Collider::set_isTrigger(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetBounds, void(System::Object*, Mirel::ScriptRuntime::BindingBounds*),
                       "MirelEngine.Collider::INTERNAL_get_bounds(MirelEngine.Bounds&)");
    MIREL_BOUND_MEMBER(s_InternalRaycast,
                       int32_t(System::Object*, const Mirel::ScriptRuntime::BindingRay*,
                               Mirel::ScriptRuntime::BindingRaycastHit*, float),
                       "MirelEngine.Collider::INTERNAL_CALL_Internal_Raycast(MirelEngine.Collider,MirelEngine.Ray&,"
                       "MirelEngine.RaycastHit&,System.Single)");
};

} // namespace MirelEngine
