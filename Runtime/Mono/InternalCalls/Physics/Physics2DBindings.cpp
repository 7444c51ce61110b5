#include "Runtime/Mono/InternalCalls/Physics/Physics2DBindings.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Mono/InternalCalls/Physics/Physics2DScripting.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Transform/Transform.h"

#include <cstdint>
#include <cstring>
#include <vector>

using Mirel::ScriptRuntime::BindingRay;
using Mirel::ScriptRuntime::BindingRaycastHit2D;

// The engine's hit is the script's hit with the native collider in the last field.
MIREL_BINDING_SAME_SIZE(RaycastHit2D, BindingRaycastHit2D);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, centroid, BindingRaycastHit2D, centroid);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, point, BindingRaycastHit2D, point);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, normal, BindingRaycastHit2D, normal);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, distance, BindingRaycastHit2D, distance);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, fraction, BindingRaycastHit2D, fraction);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, collider, BindingRaycastHit2D, collider);

namespace
{
std::vector<Physics2DRayHit>& LastHits()
{
    static std::vector<Physics2DRayHit> hits;
    return hits;
}

// The hit at the index of the last query, or null outside it.
const Physics2DRayHit* HitAt(int32_t index)
{
    const std::vector<Physics2DRayHit>& hits = LastHits();
    return index >= 0 && size_t(index) < hits.size() ? &hits[size_t(index)] : nullptr;
}

int32_t Physics2D_INTERNAL_CALL_GetRayIntersectionCount(const Vector3f* origin, const Vector3f* direction,
                                                        float distance, int32_t layerMask)
{
    std::vector<Physics2DRayHit>& hits = LastHits();
    hits.clear();
    IPhysics2D* physics = GetPhysics2DModule();
    if (physics == nullptr)
        return 0;
    const float from[3] = {origin->x, origin->y, origin->z};
    const float along[3] = {direction->x, direction->y, direction->z};
    const int32_t total = physics->GetRayIntersectionAll(from, along, distance, layerMask, nullptr, 0);
    if (total <= 0)
        return 0;
    hits.resize(size_t(total));
    const int32_t written = physics->GetRayIntersectionAll(from, along, distance, layerMask, hits.data(), total);
    // A module that answers fewer the second time keeps only what it wrote.
    hits.resize(size_t(written < 0 ? 0 : (written < total ? written : total)));
    return int32_t(hits.size());
}

ManagedObject* Physics2D_INTERNAL_GetRayIntersectionGameObject(int32_t index)
{
    const Physics2DRayHit* hit = HitAt(index);
    return hit != nullptr && hit->gameObject != nullptr ? ObjectToScriptingObject(hit->gameObject) : nullptr;
}

ManagedObject* Physics2D_INTERNAL_GetRayIntersectionTransform(int32_t index)
{
    const Physics2DRayHit* hit = HitAt(index);
    return hit != nullptr && hit->transform != nullptr ? ObjectToScriptingObject(hit->transform) : nullptr;
}

void Physics2D_INTERNAL_GetRayIntersectionPoint(int32_t index, Vector2f* point, Vector2f* normal)
{
    const Physics2DRayHit* hit = HitAt(index);
    *point = hit != nullptr ? Vector2f(hit->point[0], hit->point[1]) : Vector2f(0.0f, 0.0f);
    *normal = hit != nullptr ? Vector2f(hit->normal[0], hit->normal[1]) : Vector2f(0.0f, 0.0f);
}
// The caller's hit is written only when something is hit.
void Physics2D_INTERNAL_CALL_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance,
                                              int32_t layerMask, float minDepth, float maxDepth, BindingRaycastHit2D* hit)
{
    RaycastHit2D found;
    if (Physics2DQueries::Raycast(*origin, *direction, distance, layerMask, minDepth, maxDepth, false, &found, 1) == 0)
        return;
    std::memcpy(static_cast<void*>(hit), &found, sizeof(found));
    hit->collider = ObjectToScriptingObject(found.collider);
}

ScriptingArray* Physics2D_INTERNAL_CALL_GetRayIntersectionAll(const BindingRay* ray, float distance, int32_t layerMask)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    Ray native{Vector3f(ray->origin.x, ray->origin.y, ray->origin.z),
               Vector3f(ray->direction.x, ray->direction.y, ray->direction.z)};
    Physics2DQueries::GetRayIntersection(native, distance, layerMask, hits);
    return CreateScriptingHit2DArray(hits.data(), hits.size());
}

Rigidbody2D* SelfBody(ManagedObject* self)
{
    return ScriptingObjectToNative<Rigidbody2D>(&self);
}

void Rigidbody2D_INTERNAL_get_position(ManagedObject* self, Vector2f* position)
{
    *position = SelfBody(self)->GetPosition();
}

float Rigidbody2D_get_rotation(ManagedObject* self)
{
    return SelfBody(self)->GetRotation();
}

void Rigidbody2D_INTERNAL_get_velocity(ManagedObject* self, Vector2f* velocity)
{
    *velocity = SelfBody(self)->GetVelocity();
}

float Rigidbody2D_get_angularVelocity(ManagedObject* self)
{
    return SelfBody(self)->GetAngularVelocity();
}

ManagedObject* Collider2D_get_attachedRigidbody(ManagedObject* self)
{
    Collider2D* collider = ScriptingObjectToNative<Collider2D>(&self);
    return ObjectToScriptingObject(collider->GetAttachedRigidbody(true));
}

void* Collision2DScriptObject(const ContactRecord2D& record)
{
    return CreateScriptingCollision2D(record);
}
} // namespace

void RegisterPhysics2DBindings()
{
    RegisterInternalCall("MirelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast",
                         ScriptingNative<&Physics2D_INTERNAL_CALL_Internal_Raycast>);
    RegisterInternalCall("MirelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll",
                         ScriptingNative<&Physics2D_INTERNAL_CALL_GetRayIntersectionAll>);
    RegisterInternalCall("MirelEngine.Rigidbody2D::INTERNAL_get_position", ScriptingNative<&Rigidbody2D_INTERNAL_get_position>);
    RegisterInternalCall("MirelEngine.Rigidbody2D::get_rotation", &Rigidbody2D_get_rotation);
    RegisterInternalCall("MirelEngine.Rigidbody2D::INTERNAL_get_velocity", ScriptingNative<&Rigidbody2D_INTERNAL_get_velocity>);
    RegisterInternalCall("MirelEngine.Rigidbody2D::get_angularVelocity", &Rigidbody2D_get_angularVelocity);
    RegisterInternalCall("MirelEngine.Collider2D::get_attachedRigidbody", &Collider2D_get_attachedRigidbody);
    // The 2D collision messages reach scripts with their records through the module.
    SetCollision2DScriptObjectConverter(&Collision2DScriptObject);

    RegisterInternalCall("MirelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionCount(MirelEngine.Vector3&,MirelEngine."
                         "Vector3&,System.Single,System.Int32)",
                         ScriptingNative<&Physics2D_INTERNAL_CALL_GetRayIntersectionCount>);
    RegisterInternalCall("MirelEngine.Physics2D::INTERNAL_GetRayIntersectionGameObject(System.Int32)",
                         &Physics2D_INTERNAL_GetRayIntersectionGameObject);
    RegisterInternalCall("MirelEngine.Physics2D::INTERNAL_GetRayIntersectionTransform(System.Int32)",
                         &Physics2D_INTERNAL_GetRayIntersectionTransform);
    RegisterInternalCall("MirelEngine.Physics2D::INTERNAL_GetRayIntersectionPoint(System.Int32,MirelEngine.Vector2&,"
                         "MirelEngine.Vector2&)",
                         ScriptingNative<&Physics2D_INTERNAL_GetRayIntersectionPoint>);
}
