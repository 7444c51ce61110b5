#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Physics/Physics2DRecords.h"

#include <cstdint>
#include <limits>

// MirelEngine.Physics2D: the 2D ray query, all the 2D colliders a 3D ray meets, and the colliders
// along a ray as the UI's 2D raycaster asks them, in the 2D physics module's order. Argument
// handling (direction, infinite distance, depth range) is native; the managed side passes the
// values unchanged. Without a 2D physics module a ray meets nothing. Main thread.
namespace MirelEngine
{

// One collider the ray meets: its game object, the transform that stands for the hit (its body's,
// else its own), the point and normal in the plane.
struct RayIntersection2D
{
    Ref<GameObject> gameObject;
    Ref<Transform> transform;
    Vector2 point{0.0f, 0.0f};
    Vector2 normal{0.0f, 0.0f};
};

class Physics2D final : public System::Object
{
    MIREL_CLASS(Physics2D, System::Object, "MirelEngine", "Physics2D")

public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The closest collider of the mask within the distance and the depth range (the world z of the
    // colliders), or a zero hit whose collider is null.
    static RaycastHit2D Raycast(const Vector2& origin, const Vector2& direction, float distance, int32_t layerMask)
    {
        return Raycast(origin, direction, distance, layerMask, -kInfinity, kInfinity);
    }
    static RaycastHit2D Raycast(const Vector2& origin, const Vector2& direction, float distance, int32_t layerMask,
                                float minDepth, float maxDepth);
    // Every collider of the mask the 3D ray meets within the distance, in the order of their z
    // along the ray; a new array, empty but never null when nothing is hit.
    static Ref<RaycastHit2DArray> GetRayIntersectionAll(const Ray& ray, float distance, int32_t layerMask);

    // How many colliders the ray meets within the distance on the mask; the hits are read with
    // GetRayIntersection until the next query.
    static int32_t QueryRayIntersections(const Ray& ray, float distance, int32_t layerMask)
    {
        const Vector3 origin = ray.RayGetOrigin();
        const Vector3 direction = ray.RayGetDirection();
        return s_GetRayIntersectionCount(BindingOf<V3>(origin), BindingOf<V3>(direction), distance, layerMask);
    }
    // The hit at the index of the last query; an index outside it reads as none.
    static RayIntersection2D GetRayIntersection(int32_t index)
    {
        RayIntersection2D hit;
        hit.gameObject = Ref<GameObject>::FromObject(s_GetRayIntersectionGameObject(index));
        hit.transform = Ref<Transform>::FromObject(s_GetRayIntersectionTransform(index));
        s_GetRayIntersectionPoint(index, BindingOf<V2>(hit.point), BindingOf<V2>(hit.normal));
        return hit;
    }

private:
    using V2 = Mirel::ScriptRuntime::BindingVector2;
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_InternalRaycast,
                       void(const V2*, const V2*, float, int32_t, float, float, Mirel::ScriptRuntime::BindingRaycastHit2D*),
                       "MirelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(MirelEngine.Vector2&,MirelEngine.Vector2&,"
                       "System.Single,System.Int32,System.Single,System.Single,MirelEngine.RaycastHit2D&)");
    MIREL_BOUND_MEMBER(s_GetRayIntersectionAll, System::Array*(const Mirel::ScriptRuntime::BindingRay*, float, int32_t),
                       "MirelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(MirelEngine.Ray&,System.Single,"
                       "System.Int32)");
    MIREL_BOUND_MEMBER(s_GetRayIntersectionCount, int32_t(const V3*, const V3*, float, int32_t),
                       "MirelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionCount(MirelEngine.Vector3&,MirelEngine."
                       "Vector3&,System.Single,System.Int32)");
    MIREL_BOUND_MEMBER(s_GetRayIntersectionGameObject, O*(int32_t),
                       "MirelEngine.Physics2D::INTERNAL_GetRayIntersectionGameObject(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetRayIntersectionTransform, O*(int32_t),
                       "MirelEngine.Physics2D::INTERNAL_GetRayIntersectionTransform(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetRayIntersectionPoint, void(int32_t, V2*, V2*),
                       "MirelEngine.Physics2D::INTERNAL_GetRayIntersectionPoint(System.Int32,MirelEngine.Vector2&,"
                       "MirelEngine.Vector2&)");
};

} // namespace MirelEngine
