/*
 * Turns script physics queries into calls on native bound members. The public overloads unpack
 * rays, fill in default range, layers and trigger handling, and lead to a few shared calls.
 * Single-hit queries return a bool and let the native side write into the caller's RaycastHit,
 * while queries that return arrays pass through TypedResult, which checks the array's type. Sphere
 * casts have no native call of their own here: they run as capsule casts whose two end points
 * coincide.
 */
#include "ScriptAPI/Physics/Physics.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::BindingRaycastHit;
using Mirel::ScriptRuntime::BindingVector3;

// The native result as the member's array type. The typed class is named before the native call,
// so that the array the native side makes is constructed as that C++ type.
template <class TypedArray, class Query>
Ref<TypedArray> TypedResult(Query&& query)
{
    TypedArray::StaticClass();
    System::Object* found = query();
    // A null result is passed on as null, so callers must be ready for it. Testing it before the
    // cast also means that a null after the cast can only stand for an array of the wrong type,
    // which raises InvalidCastException.
    if (found == nullptr)
        return nullptr;
    Ref<TypedArray> typed = Mirel::ScriptRuntime::RefCast<TypedArray>(Ref<System::Object>(found));
    if (typed.IsNull())
        Mirel::ScriptRuntime::Raise<System::InvalidCastException>("Specified cast is not valid.");
    return typed;
}

int32_t TriggerValue(QueryTriggerInteraction interaction)
{
    // The bound members take the trigger setting as an int32_t, so the enum's numeric values are
    // part of the contract with the native side.
    return static_cast<int32_t>(interaction);
}
} // namespace

void Physics::set_gravity(const Vector3& value)
{
    s_SetGravity(BindingOf<BindingVector3>(value));
}

bool Physics::InternalRaycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float maxDistance,
                              int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    // The native result is an int32_t, and any nonzero value counts as a hit. Nothing here resets
    // hitInfo before the call or after a miss, so read it only when the result is true. The
    // direction is passed as given, without being normalised here.
    return s_InternalRaycast(BindingOf<BindingVector3>(origin), BindingOf<BindingVector3>(direction),
                             BindingOf<BindingRaycastHit>(hitInfo), maxDistance, layerMask,
                             TriggerValue(queryTriggerInteraction)) != 0;
}

bool Physics::InternalCapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                                  RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                  QueryTriggerInteraction queryTriggerInteraction)
{
    // Both the capsule and the sphere casts that report a single hit end here, so a change to this
    // call affects both families. Equal end points are a normal input, not an error to filter out.
    return s_InternalCapsuleCast(BindingOf<BindingVector3>(point1), BindingOf<BindingVector3>(point2), radius,
                                 BindingOf<BindingVector3>(direction), BindingOf<BindingRaycastHit>(hitInfo), maxDistance,
                                 layerMask, TriggerValue(queryTriggerInteraction)) != 0;
}

Ref<RaycastHitArray> Physics::InternalCapsuleCastAll(const Vector3& point1, const Vector3& point2, float radius,
                                                     const Vector3& direction, float maxDistance, int32_t layerMask,
                                                     QueryTriggerInteraction queryTriggerInteraction)
{
    // The lambda captures the arguments by reference, which works because TypedResult runs it
    // before returning. It must run inside TypedResult, not earlier, so that the array class is
    // named before the native side makes the array.
    return TypedResult<RaycastHitArray>([&] {
        return s_CapsuleCastAll(BindingOf<BindingVector3>(point1), BindingOf<BindingVector3>(point2), radius,
                                BindingOf<BindingVector3>(direction), maxDistance, layerMask,
                                TriggerValue(queryTriggerInteraction));
    });
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float maxDistance,
                      int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return InternalRaycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hitInfo)
{
    // The short form has no range limit and uses the default raycast layers and the global trigger
    // setting, not every layer.
    return InternalRaycast(ray.m_Origin, ray.m_Direction, hitInfo, kInfinity, kDefaultRaycastLayers, kUseGlobal);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return InternalRaycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

Ref<RaycastHitArray> Physics::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask,
                                         QueryTriggerInteraction queryTriggerInteraction)
{
    // Resolves to the origin and direction overload below, so both forms share one native call.
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}

Ref<RaycastHitArray> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                         int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return TypedResult<RaycastHitArray>([&] {
        return s_RaycastAll(BindingOf<BindingVector3>(origin), BindingOf<BindingVector3>(direction), maxDistance, layerMask,
                            TriggerValue(queryTriggerInteraction));
    });
}

bool Physics::CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                          RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                          QueryTriggerInteraction queryTriggerInteraction)
{
    return InternalCapsuleCast(point1, point2, radius, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hitInfo,
                         float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    // A capsule whose ends coincide is a sphere. With origin (0, 1, 0) and radius 0.5, both end
    // points are (0, 1, 0), and the swept shape is a ball of radius 0.5 around that point.
    return InternalCapsuleCast(origin, origin, radius, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                         QueryTriggerInteraction queryTriggerInteraction)
{
    return InternalCapsuleCast(ray.m_Origin, ray.m_Origin, radius, ray.m_Direction, hitInfo, maxDistance, layerMask,
                               queryTriggerInteraction);
}

Ref<RaycastHitArray> Physics::CapsuleCastAll(const Vector3& point1, const Vector3& point2, float radius,
                                             const Vector3& direction, float maxDistance, int32_t layerMask,
                                             QueryTriggerInteraction queryTriggerInteraction)
{
    return InternalCapsuleCastAll(point1, point2, radius, direction, maxDistance, layerMask, queryTriggerInteraction);
}

Ref<RaycastHitArray> Physics::SphereCastAll(const Ray& ray, float radius)
{
    // Same coinciding end points as in SphereCast, with the defaults of the short Raycast:
    // unlimited range, default raycast layers and the global trigger setting.
    return InternalCapsuleCastAll(ray.m_Origin, ray.m_Origin, radius, ray.m_Direction, kInfinity, kDefaultRaycastLayers,
                                  kUseGlobal);
}

Ref<RaycastHitArray> Physics::SphereCastAll(const Ray& ray, float radius, float maxDistance, int32_t layerMask,
                                            QueryTriggerInteraction queryTriggerInteraction)
{
    return InternalCapsuleCastAll(ray.m_Origin, ray.m_Origin, radius, ray.m_Direction, maxDistance, layerMask,
                                  queryTriggerInteraction);
}

Ref<Physics::ColliderArray> Physics::OverlapSphere(const Vector3& position, float radius)
{
    // Uses kAllLayers where the short casts use kDefaultRaycastLayers, so the overlap is not
    // narrowed to the default raycast layers. Callers that need a layer filter must apply it to
    // the returned colliders.
    return TypedResult<ColliderArray>(
        [&] { return s_OverlapSphere(BindingOf<BindingVector3>(position), radius, kAllLayers, TriggerValue(kUseGlobal)); });
}

bool Physics::CheckSphere(const Vector3& position, float radius, int32_t layerMask)
{
    // Answers only whether something overlaps, so no array is made and TypedResult is not needed.
    // The layer mask comes from the caller, but the trigger setting is fixed to the global one.
    return s_CheckSphere(BindingOf<BindingVector3>(position), radius, layerMask, TriggerValue(kUseGlobal)) != 0;
}

} // namespace MirelEngine
