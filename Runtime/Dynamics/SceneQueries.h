#pragma once

#include "Platform/PhysicsKit/SceneQuery.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// The physics scene's queries: which colliders they may report, hit records and the query buffers.

class Collider;

// Decides which colliders a query may report: not the excluded actor, no trigger unless the
// query hits triggers, no body that does not detect collisions, no pair that ignores each other,
// and only layers the mask selects. Accepted shapes report the filter's hit type; the post-filter
// drops hits at distance 0 (a query that starts inside a collider).
class CastFilter : public PhysicsKit::QueryFilterCallback
{
public:
    // Trigger interaction 0 reads the physics settings when the filter is built.
    CastFilter(PhysicsKit::QueryHitType hitType, int32_t layerMask, QueryTriggerInteraction triggers);

    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape* shape,
                                       const PhysicsKit::RigidActor* actor, uint32_t& hitFlags) override;
    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::QueryHit& hit) override;

    // The pre-filter's rules without the hit type: whether a shape may be reported at all.
    bool Accepts(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape& shape,
                 const PhysicsKit::RigidActor* actor) const;

    PhysicsKit::QueryHitType m_HitType;
    const PhysicsKit::RigidActor* m_ExcludedActor = nullptr;
    int32_t m_LayerMask;
    bool m_HitsTriggers;
};

// A kit ray or sweep hit as the engine's record; (u, v) only for ray hits.
void ConvertLocationHit(const PhysicsKit::LocationHit& hit, RaycastHit& out);
void ConvertRaycastHit(const PhysicsKit::RaycastHit& hit, RaycastHit& out);

// The capsule of a capsule cast between two points: half its length along the axis from point 1
// to point 2, centred between them.
void CapsuleFromSegment(const Vector3f& point1, const Vector3f& point2, float radius, PhysicsKit::Geometry& geometry,
                        PhysicsKit::Transform& pose);

// The touch buffers and result lists of the physics' queries, made once with room for 128 and
// reused: no query allocates once they have grown to what it needs. The result lists hold until
// the next query that fills them. Main thread only, outside the physics step.
class SceneQueryBuffers
{
public:
    static constexpr uint32_t kTouchCapacity = 128;

    SceneQueryBuffers();

    // Directions are unit vectors. A max distance of +infinity stands for the largest float.
    bool Raycast(const Ray& ray, RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction triggers, float maxDistance);
    const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, int32_t layerMask, QueryTriggerInteraction triggers,
                                                float maxDistance);
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, const Vector3f& direction, RaycastHit& hit,
                     int32_t layerMask, QueryTriggerInteraction triggers, float maxDistance, float radius);
    // A touch of a collider the capsule starts in has distance 0 and point (0, 0, 0).
    const dynamic_array<RaycastHit>& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2,
                                                    const Vector3f& direction, int32_t layerMask,
                                                    QueryTriggerInteraction triggers, float maxDistance, float radius);
    const dynamic_array<Collider*>& OverlapSphere(const Vector3f& centre, float radius, int32_t layerMask,
                                                  QueryTriggerInteraction triggers);
    bool CheckSphere(const Vector3f& centre, float radius, int32_t layerMask, QueryTriggerInteraction triggers);

private:
    dynamic_array<PhysicsKit::SweepHit> m_SweepTouches;
    dynamic_array<PhysicsKit::RaycastHit> m_RaycastTouches;
    dynamic_array<PhysicsKit::OverlapHit> m_OverlapTouches;
    dynamic_array<Collider*> m_Colliders;
    dynamic_array<RaycastHit> m_Hits;
};

// A ray against one collider alone (its shape at its pose), whatever its layer, trigger state or
// body; the direction is used as given. True for a hit beyond distance 0.
bool RaycastCollider(const Collider& collider, const Ray& ray, RaycastHit& hit, float maxDistance);
