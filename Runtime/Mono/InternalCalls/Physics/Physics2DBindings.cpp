#include "Runtime/Mono/InternalCalls/Physics/Physics2DBindings.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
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
#include <vector>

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
} // namespace

void RegisterPhysics2DBindings()
{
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
