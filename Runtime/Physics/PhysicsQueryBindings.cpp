/*
 * Serves the script calls for scene queries, colliders and the texture coordinates of a hit, and
 * supplies the converter for collision messages. A cast normalizes its direction, fetches the
 * query buffers from the physics manager, runs the native query and turns the native colliders in
 * the result into managed objects. Hit records share one layout on both sides, so the same memory
 * holds first a native and then a managed collider pointer; that exchange must happen exactly once
 * per hit. Without a physics manager, queries report no hit or an empty array instead of raising.
 */
#include "Runtime/Physics/PhysicsBindingUnits.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SceneQueries.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Physics/PhysicsCollisionScripting.h"
#include "Runtime/Physics/PhysicsQueryScripting.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"

#include <cmath>
#include <cstddef>
#include <cstring>

using Mirel::ScriptRuntime::BindingRaycastHit;
using Mirel::ScriptRuntime::BindingRay;

// The engine's hit record is the script's hit record with a native collider in the last field, so
// a caller's hit is filled in place and a result list is copied into a managed array whole.
MIREL_BINDING_SAME_SIZE(RaycastHit, BindingRaycastHit);
// NativeHit and CreateScriptingHitArray reinterpret memory on the strength of these pairs. A field
// added to either record needs a line here, or the two could drift apart unnoticed.
MIREL_BINDING_SAME_FIELD(RaycastHit, point, BindingRaycastHit, point);
MIREL_BINDING_SAME_FIELD(RaycastHit, normal, BindingRaycastHit, normal);
MIREL_BINDING_SAME_FIELD(RaycastHit, faceIndex, BindingRaycastHit, faceIndex);
MIREL_BINDING_SAME_FIELD(RaycastHit, distance, BindingRaycastHit, distance);
MIREL_BINDING_SAME_FIELD(RaycastHit, barycentric, BindingRaycastHit, barycentric);
MIREL_BINDING_SAME_FIELD(RaycastHit, collider, BindingRaycastHit, collider);
MIREL_BINDING_SAME_SIZE(Ray, BindingRay);
MIREL_BINDING_SAME_FIELD(Ray, origin, BindingRay, origin);
MIREL_BINDING_SAME_FIELD(Ray, direction, BindingRay, direction);

// Writes unit only on success; after false it still holds what it held before, so callers must not
// use it. For (3, 0, 4) the length is 5 and unit becomes (0.6, 0, 0.8).
bool NormalizeQueryDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written so that a NaN length is refused as well.
    if (!(length > kMinQueryDirectionLength))
        return false;
    unit = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    return true;
}

// Scripts can cast any integer to the enum, so only the two explicit choices are let through and
// every other number falls back to the global setting.
QueryTriggerInteraction ScriptingTriggerInteraction(int32_t value)
{
    if (value == kQueryTriggerIgnore || value == kQueryTriggerCollide)
        return static_cast<QueryTriggerInteraction>(value);
    return kQueryTriggerUseGlobal;
}

// Returns null when the script assembly has no hit class. hits may be null when count is 0, which
// is how EmptyHitArray calls it.
ScriptingArray* CreateScriptingHitArray(const RaycastHit* hits, size_t count)
{
    RuntimeClass* elementClass = GetPhysicsScriptingClasses().raycastHit;
    if (elementClass == nullptr)
        return nullptr;
    ScriptingArray* array = ScriptingArrayNew(elementClass, sizeof(RaycastHit), int32_t(count));
    // Leaves before the element access and the copy, as an empty array has no element 0 and hits
    // may be null.
    if (count == 0)
        return array;
    auto* elements = static_cast<RaycastHit*>(ScriptingArrayElementPtr(array, 0, sizeof(RaycastHit)));
    std::memcpy(static_cast<void*>(elements), hits, count * sizeof(RaycastHit));
    // Until this pass the collider fields hold native pointers, which the collector ignores as
    // pointers outside its heap; a twin made here may collect, but only the array is reachable.
    for (size_t i = 0; i < count; ++i)
    {
        // Reads the native pointer out of the element, then overwrites the same bytes with the
        // twin. The memcpy is needed because the field is declared as a native Collider pointer
        // while it now holds a managed one.
        ManagedObject* twin = ObjectToScriptingObject(elements[i].collider);
        std::memcpy(static_cast<void*>(&elements[i].collider), &twin, sizeof(twin));
    }
    return array;
}

namespace
{
// Valid only because of the layout checks at the top; nothing is copied, so the native query
// writes straight into the caller's record.
RaycastHit& NativeHit(BindingRaycastHit* hit)
{
    return *reinterpret_cast<RaycastHit*>(hit);
}

// The managed twin in place of the native collider of a filled hit.
void ReplaceColliderByTwin(BindingRaycastHit* hit)
{
    // The native pointer is read before the assignment replaces it in the same field. A second
    // call on the same hit would take the managed pointer for a native collider.
    hit->collider = ObjectToScriptingObject(NativeHit(hit).collider);
}

// Null when there is no physics manager; each caller has to test for that before running a query.
SceneQueryBuffers* Queries()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? &manager->GetSceneQueryBuffers() : nullptr;
}

ScriptingArray* EmptyHitArray()
{
    return CreateScriptingHitArray(nullptr, 0);
}

// Resolves to the base class Collider, so the calls below work for every collider shape.
Collider* SelfCollider(ManagedObject* self)
{
    return ScriptingObjectToNative<Collider>(&self);
}

// --- Physics ---

void Physics_INTERNAL_set_gravity(const Vector3f* gravity)
{
    // Without a manager the new gravity is dropped silently and not kept for later.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SetGravity(*gravity);
}

// Reports 0 when there is no manager, so a script cannot tell that case from an offset that really
// is 0.
float Physics_get_defaultContactOffset()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? manager->GetDefaultContactOffset() : 0.0f;
}

void Physics_set_defaultContactOffset(float offset)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SetDefaultContactOffset(offset);
}

int32_t Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, BindingRaycastHit* hit,
                                               float maxDistance, int32_t layerMask, int32_t triggers)
{
    // Cleared before anything can fail, so a refused direction or an absent manager leaves no
    // stale collider in the caller's record. The other fields are not reset.
    hit->collider = nullptr;
    Vector3f unit;
    SceneQueryBuffers* queries = Queries();
    if (!NormalizeQueryDirection(*direction, unit) || queries == nullptr)
        return 0;
    // The ray gets the unit vector, so the length of the script's direction does not stretch the
    // cast: (0, 0, 10) is sent as (0, 0, 1) and maxDistance is passed on unscaled.
    if (!queries->Raycast(Ray{*origin, unit}, NativeHit(hit), layerMask, ScriptingTriggerInteraction(triggers), maxDistance))
        return 0;
    ReplaceColliderByTwin(hit);
    return 1;
}

ScriptingArray* Physics_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                                 int32_t layerMask, int32_t triggers)
{
    Vector3f unit;
    SceneQueryBuffers* queries = Queries();
    // A direction too short to normalize gives an empty array, not an error, so scripts can loop
    // over the result without a special case.
    if (!NormalizeQueryDirection(*direction, unit) || queries == nullptr)
        return EmptyHitArray();
    const dynamic_array<RaycastHit>& hits =
        queries->RaycastAll(Ray{*origin, unit}, layerMask, ScriptingTriggerInteraction(triggers), maxDistance);
    // The hits are still native here; the copy and the exchange of colliders for twins both happen
    // in CreateScriptingHitArray.
    return CreateScriptingHitArray(hits.data(), hits.size());
}

int32_t Physics_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius,
                                                   const Vector3f* direction, BindingRaycastHit* hit, float maxDistance,
                                                   int32_t layerMask, int32_t triggers)
{
    hit->collider = nullptr;
    Vector3f unit;
    SceneQueryBuffers* queries = Queries();
    if (!NormalizeQueryDirection(*direction, unit) || queries == nullptr)
        return 0;
    // The native call orders its arguments differently from the script call: layer mask and
    // triggers come before the distance, and the radius goes last. Distance and radius are both
    // floats, so swapping them would compile.
    if (!queries->CapsuleCast(*point1, *point2, unit, NativeHit(hit), layerMask, ScriptingTriggerInteraction(triggers),
                              maxDistance, radius))
        return 0;
    ReplaceColliderByTwin(hit);
    return 1;
}

ScriptingArray* Physics_INTERNAL_CALL_CapsuleCastAll(const Vector3f* point1, const Vector3f* point2, float radius,
                                                     const Vector3f* direction, float maxDistance, int32_t layerMask,
                                                     int32_t triggers)
{
    Vector3f unit;
    SceneQueryBuffers* queries = Queries();
    if (!NormalizeQueryDirection(*direction, unit) || queries == nullptr)
        return EmptyHitArray();
    // Same reordering as in the single cast, with no hit argument because the results come back as
    // a list.
    const dynamic_array<RaycastHit>& hits = queries->CapsuleCastAll(
        *point1, *point2, unit, layerMask, ScriptingTriggerInteraction(triggers), maxDistance, radius);
    return CreateScriptingHitArray(hits.data(), hits.size());
}

ScriptingArray* Physics_INTERNAL_CALL_OverlapSphere(const Vector3f* centre, float radius, int32_t layerMask, int32_t triggers)
{
    // The element class comes first because even an empty result needs it; without it the answer
    // is null.
    RuntimeClass* elementClass = GetScriptingClassForClassID(Collider::kClassID);
    if (elementClass == nullptr)
        return nullptr;
    SceneQueryBuffers* queries = Queries();
    if (queries == nullptr)
        return ScriptingArrayNew(elementClass, sizeof(void*), 0);
    const dynamic_array<Collider*>& colliders =
        queries->OverlapSphere(*centre, radius, layerMask, ScriptingTriggerInteraction(triggers));
    // The elements are object references, not records, so this uses the object array helper
    // instead of the hit copy.
    return CreateScriptingArrayOfObjects(elementClass, colliders.data(), int32_t(colliders.size()));
}

// Has no direction to normalize, so an absent manager is the only case handled before the query;
// it counts as nothing touched.
int32_t Physics_INTERNAL_CALL_CheckSphere(const Vector3f* centre, float radius, int32_t layerMask, int32_t triggers)
{
    SceneQueryBuffers* queries = Queries();
    if (queries == nullptr)
        return 0;
    return BoolToScriptingBool(queries->CheckSphere(*centre, radius, layerMask, ScriptingTriggerInteraction(triggers)));
}

// --- Collider ---

int32_t Collider_get_enabled(ManagedObject* self)
{
    return BoolToScriptingBool(SelfCollider(self)->GetEnabled());
}

void Collider_set_enabled(ManagedObject* self, int32_t value)
{
    // Goes through SetActiveState, the collider's own operation for switching it on or off,
    // instead of writing a flag.
    SelfCollider(self)->SetActiveState(ScriptingBoolToBool(value));
}

ManagedObject* Collider_get_attachedRigidbody(ManagedObject* self)
{
    return ObjectToScriptingObject(SelfCollider(self)->GetAttachedRigidbody());
}

int32_t Collider_get_isTrigger(ManagedObject* self)
{
    return BoolToScriptingBool(SelfCollider(self)->GetIsTrigger());
}

void Collider_set_isTrigger(ManagedObject* self, int32_t value)
{
    SelfCollider(self)->SetIsTrigger(ScriptingBoolToBool(value));
}

// GetBounds fills centre and extent directly in the caller's box.
void Collider_INTERNAL_get_bounds(ManagedObject* self, AABB* bounds)
{
    SelfCollider(self)->GetBounds(bounds->m_Center, bounds->m_Extent);
}

// Tests this one collider, so no physics manager is involved. Unlike the Physics casts, the ray's
// direction is passed on as it came, without being normalized here.
int32_t Collider_INTERNAL_CALL_Internal_Raycast(ManagedObject* self, const BindingRay* ray, BindingRaycastHit* hit,
                                                float maxDistance)
{
    hit->collider = nullptr;
    Collider* collider = SelfCollider(self);
    if (!RaycastCollider(*collider, *reinterpret_cast<const Ray*>(ray), NativeHit(hit), maxDistance))
    {
        // Cleared a second time because the native test works on the same record and may have
        // written to this field; managed code must not find a native pointer there.
        hit->collider = nullptr;
        return 0;
    }
    // The collider hit can only be the receiver, so its managed object is stored directly without
    // a twin lookup.
    hit->collider = self;
    return 1;
}

// --- RaycastHit ---

void RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f* result, ManagedObject* collider,
                                                       const Vector2f* barycentric, const Vector3f*, int32_t faceIndex,
                                                       int32_t textureChannel)
{
    *result = CalculateHitTextureCoord(ScriptingObjectToNativeOrNull<Collider>(collider), *barycentric, faceIndex,
                                       textureChannel);
}

// Adapts CreateScriptingCollision to the converter signature, which returns an untyped pointer.
// Registered at the end of RegisterPhysicsQueryBindings.
void* CollisionScriptObject(const CollisionRecord& record)
{
    return CreateScriptingCollision(record);
}
} // namespace

// Looks up the hit triangle's three vertices and blends their texture coordinates by the
// barycentric weights. Each case without an answer (no collider, not a mesh collider, no mesh, a
// bad face index, no texture coordinates) gives (0, 0), which a script cannot tell from a real
// coordinate of (0, 0).
Vector2f CalculateHitTextureCoord(Collider* collider, const Vector2f& barycentric, int32_t faceIndex, int32_t textureChannel)
{
    const Vector2f none(0.0f, 0.0f);
    // The class test is what makes the static_cast to MeshCollider below valid.
    if (collider == nullptr || !IsDerivedFrom(*collider, MeshCollider::kClassID))
        return none;
    Mesh* mesh = static_cast<MeshCollider*>(collider)->GetSharedMesh();
    uint32_t indices[3];
    // The sign is tested before the cast to unsigned, since -1 would otherwise become a huge
    // index.
    if (mesh == nullptr || faceIndex < 0 || !mesh->GetTriangle(uint32_t(faceIndex), indices))
        return none;
    const uint32_t channels = mesh->GetAvailableChannels();
    int set;
    // Channel 1 is used only when asked for and present. A request for 1 on a mesh with only the
    // first set falls back to set 0, as does any other channel number.
    if (textureChannel == 1 && (channels & kShaderChannelTexCoord1Mask) != 0)
        set = 1;
    else if ((channels & kShaderChannelTexCoord0Mask) != 0)
        set = 0;
    else
        return none;
    // The check below also rules out an empty mesh, since any index is at or past a count of 0; so
    // uvs[0] exists when its address is taken.
    const uint32_t vertexCount = mesh->GetVertexCount();
    // An index past the vertices (a mesh whose triangles and vertices disagree) gives no coordinate.
    if (indices[0] >= vertexCount || indices[1] >= vertexCount || indices[2] >= vertexCount)
        return none;
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    uvs.resize(vertexCount);
    mesh->GetUV(set, &uvs[0].x, 2);
    const float u = barycentric.x;
    const float v = barycentric.y;
    // The first weight belongs to the triangle's second vertex, the second to its third, and the
    // remainder to its first. With barycentric (0.25, 0.25), w is 0.5; corners (0, 0), (1, 0) and
    // (0, 1) then give (0.25, 0.25).
    const float w = 1.0f - u - v;
    const Vector2f& t0 = uvs[indices[0]];
    const Vector2f& t1 = uvs[indices[1]];
    const Vector2f& t2 = uvs[indices[2]];
    return Vector2f(u * t1.x + v * t2.x + w * t0.x, u * t1.y + v * t2.y + w * t0.y);
}

// Calls that take engine types such as Vector3f or AABB by pointer go through ScriptingNative, the
// rest by plain address.
void RegisterPhysicsQueryBindings()
{
    RegisterInternalCall("MirelEngine.Physics::INTERNAL_set_gravity", ScriptingNative<&Physics_INTERNAL_set_gravity>);
    RegisterInternalCall("MirelEngine.Physics::get_defaultContactOffset", &Physics_get_defaultContactOffset);
    RegisterInternalCall("MirelEngine.Physics::set_defaultContactOffset", &Physics_set_defaultContactOffset);
    RegisterInternalCall("MirelEngine.Physics::INTERNAL_CALL_Internal_Raycast",
                         ScriptingNative<&Physics_INTERNAL_CALL_Internal_Raycast>);
    RegisterInternalCall("MirelEngine.Physics::INTERNAL_CALL_RaycastAll", ScriptingNative<&Physics_INTERNAL_CALL_RaycastAll>);
    RegisterInternalCall("MirelEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast",
                         ScriptingNative<&Physics_INTERNAL_CALL_Internal_CapsuleCast>);
    RegisterInternalCall("MirelEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
                         ScriptingNative<&Physics_INTERNAL_CALL_CapsuleCastAll>);
    RegisterInternalCall("MirelEngine.Physics::INTERNAL_CALL_OverlapSphere", ScriptingNative<&Physics_INTERNAL_CALL_OverlapSphere>);
    RegisterInternalCall("MirelEngine.Physics::INTERNAL_CALL_CheckSphere", ScriptingNative<&Physics_INTERNAL_CALL_CheckSphere>);

    RegisterInternalCall("MirelEngine.Collider::get_enabled", &Collider_get_enabled);
    RegisterInternalCall("MirelEngine.Collider::set_enabled", &Collider_set_enabled);
    RegisterInternalCall("MirelEngine.Collider::get_attachedRigidbody", &Collider_get_attachedRigidbody);
    RegisterInternalCall("MirelEngine.Collider::get_isTrigger", &Collider_get_isTrigger);
    RegisterInternalCall("MirelEngine.Collider::set_isTrigger", &Collider_set_isTrigger);
    RegisterInternalCall("MirelEngine.Collider::INTERNAL_get_bounds", ScriptingNative<&Collider_INTERNAL_get_bounds>);
    // Entered by plain address because the ray and the hit are already binding records, unlike the
    // Physics casts with their Vector3f arguments.
    RegisterInternalCall("MirelEngine.Collider::INTERNAL_CALL_Internal_Raycast", &Collider_INTERNAL_CALL_Internal_Raycast);

    RegisterInternalCall("MirelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord",
                         ScriptingNative<&RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord>);

    // Collision messages reach scripts with their records through the module below.
    SetCollisionScriptObjectConverter(&CollisionScriptObject);
}
