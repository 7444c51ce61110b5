#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <cstdint>
#include <limits>

// MirelEngine.Physics: the scene queries of the 3D physics and two of its settings. The overloads
// fill in what their callers leave out (an infinite distance, every layer but layer 2 for rays and
// casts, every layer for the sphere overlap, the physics setting for triggers) and forward to one
// bound core per query kind; there is no managed check of any argument. A direction of length
// 1e-5 or less gives no hit and an empty array; any other is normalised by the native side. The
// "All" queries return a new array, empty but never null when nothing is hit. Main thread.
namespace MirelEngine
{

class Physics : public System::Object
{
    MIREL_CLASS(Physics, System::Object, "MirelEngine", "Physics")

public:
    using ColliderArray = System::TypeArrayOf<Collider>;

    // Every layer but layer 2 ("Ignore Raycast").
    static constexpr int32_t kDefaultRaycastLayers = -5;
    static constexpr int32_t kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr QueryTriggerInteraction kUseGlobal = QueryTriggerInteraction::UseGlobal;

    static void set_gravity(const Vector3& value);
    static float get_defaultContactOffset() { return s_GetDefaultContactOffset(); }
    // Not above zero is refused with a logged error.
    static void set_defaultContactOffset(float value) { s_SetDefaultContactOffset(value); }

    // The closest hit; hitInfo is filled on true.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float maxDistance = kInfinity,
                        int32_t layerMask = kDefaultRaycastLayers, QueryTriggerInteraction queryTriggerInteraction = kUseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hitInfo);
    static bool Raycast(const Ray& ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction = kUseGlobal);

    // Every hit, in the order the physics reports them (not sorted by distance).
    static Ref<RaycastHitArray> RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask = kDefaultRaycastLayers,
                                           QueryTriggerInteraction queryTriggerInteraction = kUseGlobal);
    static Ref<RaycastHitArray> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);

    // A capsule between the two points swept along the direction.
    static bool CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                            RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                            QueryTriggerInteraction queryTriggerInteraction = kUseGlobal);
    // A sphere cast is a capsule cast of zero length.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hitInfo,
                           float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction = kUseGlobal);
    static bool SphereCast(const Ray& ray, float radius, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                           QueryTriggerInteraction queryTriggerInteraction = kUseGlobal);

    static Ref<RaycastHitArray> CapsuleCastAll(const Vector3& point1, const Vector3& point2, float radius,
                                               const Vector3& direction, float maxDistance, int32_t layerMask,
                                               QueryTriggerInteraction queryTriggerInteraction = kUseGlobal);
    static Ref<RaycastHitArray> SphereCastAll(const Ray& ray, float radius);
    static Ref<RaycastHitArray> SphereCastAll(const Ray& ray, float radius, float maxDistance, int32_t layerMask,
                                              QueryTriggerInteraction queryTriggerInteraction = kUseGlobal);

    // The colliders touching the sphere, on every layer, in the order the physics reports them.
    static Ref<ColliderArray> OverlapSphere(const Vector3& position, float radius);
    static bool CheckSphere(const Vector3& position, float radius, int32_t layerMask);

    using BindingVector3 = Mirel::ScriptRuntime::BindingVector3;
    using BindingRaycastHit = Mirel::ScriptRuntime::BindingRaycastHit;
    MIREL_BOUND_MEMBER(s_SetGravity, void(const BindingVector3*), "MirelEngine.Physics::INTERNAL_set_gravity(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetDefaultContactOffset, float(), "MirelEngine.Physics::get_defaultContactOffset()");
    MIREL_BOUND_MEMBER(s_SetDefaultContactOffset, void(float), "MirelEngine.Physics::set_defaultContactOffset(System.Single)");
    MIREL_BOUND_MEMBER(s_InternalRaycast,
                       int32_t(const BindingVector3*, const BindingVector3*, BindingRaycastHit*, float, int32_t, int32_t),
                       "MirelEngine.Physics::INTERNAL_CALL_Internal_Raycast(MirelEngine.Vector3&,MirelEngine.Vector3&,"
                       "MirelEngine.RaycastHit&,System.Single,System.Int32,MirelEngine.QueryTriggerInteraction)");
    MIREL_BOUND_MEMBER(s_RaycastAll, System::Array*(const BindingVector3*, const BindingVector3*, float, int32_t, int32_t),
                       "MirelEngine.Physics::INTERNAL_CALL_RaycastAll(MirelEngine.Vector3&,MirelEngine.Vector3&,"
                       "System.Single,System.Int32,MirelEngine.QueryTriggerInteraction)");
    MIREL_BOUND_MEMBER(s_InternalCapsuleCast,
                       int32_t(const BindingVector3*, const BindingVector3*, float, const BindingVector3*, BindingRaycastHit*,
                               float, int32_t, int32_t),
                       "MirelEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast(MirelEngine.Vector3&,MirelEngine.Vector3&,"
                       "System.Single,MirelEngine.Vector3&,MirelEngine.RaycastHit&,System.Single,System.Int32,"
                       "MirelEngine.QueryTriggerInteraction)");
    MIREL_BOUND_MEMBER(s_CapsuleCastAll,
                       System::Array*(const BindingVector3*, const BindingVector3*, float, const BindingVector3*, float,
                                      int32_t, int32_t),
                       "MirelEngine.Physics::INTERNAL_CALL_CapsuleCastAll(MirelEngine.Vector3&,MirelEngine.Vector3&,"
                       "System.Single,MirelEngine.Vector3&,System.Single,System.Int32,MirelEngine.QueryTriggerInteraction)");
    MIREL_BOUND_MEMBER(s_OverlapSphere, System::Array*(const BindingVector3*, float, int32_t, int32_t),
                       "MirelEngine.Physics::INTERNAL_CALL_OverlapSphere(MirelEngine.Vector3&,System.Single,System.Int32,"
                       "MirelEngine.QueryTriggerInteraction)");
    MIREL_BOUND_MEMBER(s_CheckSphere, int32_t(const BindingVector3*, float, int32_t, int32_t),
                       "MirelEngine.Physics::INTERNAL_CALL_CheckSphere(MirelEngine.Vector3&,System.Single,System.Int32,"
                       "MirelEngine.QueryTriggerInteraction)");

private:
    static bool InternalRaycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float maxDistance,
                                int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static bool InternalCapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                                    RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                    QueryTriggerInteraction queryTriggerInteraction);
    static Ref<RaycastHitArray> InternalCapsuleCastAll(const Vector3& point1, const Vector3& point2, float radius,
                                                       const Vector3& direction, float maxDistance, int32_t layerMask,
                                                       QueryTriggerInteraction queryTriggerInteraction);
};

} // namespace MirelEngine
