/*
 * Forwards a collider's body, bounds and ray queries to native bound members and converts what
 * they return to script types.
 */
#include "ScriptAPI/Physics/Collider.h"

#include "ScriptAPI/Physics/RaycastHit.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace MirelEngine
{

Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    return Ref<Rigidbody>::FromObject(s_GetAttachedRigidbody(this));
}

Bounds Collider::get_bounds()
{
    Bounds bounds;
    s_GetBounds(this, BindingOf<Mirel::ScriptRuntime::BindingBounds>(bounds));
    return bounds;
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hitInfo, float maxDistance)
{
    // The native call gets this copy's address, while hitInfo is bound directly so the result
    // lands in the caller's record.
    const Ray local = ray;
    return s_InternalRaycast(this, BindingOf<Mirel::ScriptRuntime::BindingRay>(local),
                             BindingOf<Mirel::ScriptRuntime::BindingRaycastHit>(hitInfo), maxDistance) != 0;
}

} // namespace MirelEngine
