/*
 * Answers ray casts, capsule sweeps and sphere overlaps against the dynamics scene and turns the
 * kit's hits into engine records. A scene query builds a CastFilter from its layer mask and
 * trigger choice, then reads either a blocking hit from a local buffer or touches that a callback
 * appends to a member list. The pre-filter picks the shapes, and the query flags decide whether
 * the post-filter, which drops hits at distance 0, runs as well. RaycastAll and CapsuleCastAll
 * fill the same list, so the result of one is gone once the other runs. RaycastCollider uses
 * neither scene nor filter and tests one shape directly.
 */
#include "Runtime/Dynamics/SceneQueries.h"

#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float kLargestFloat = std::numeric_limits<float>::max();
constexpr uint32_t kHitFlags = PhysicsKit::kHitPosition | PhysicsKit::kHitNormal | PhysicsKit::kHitDistance | PhysicsKit::kHitUV;
constexpr uint32_t kAllQueryFlags =
    PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPrefilter | PhysicsKit::kQueryPostfilter;
// Without the post-filter, hits at distance 0 survive, which CapsuleCastAll relies on to report
// colliders the capsule starts in. Overlap queries must use this set too: postFilter casts its hit
// to a LocationHit to read a distance.
constexpr uint32_t kPrefilteredQueryFlags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPrefilter;

PhysicsKit::QueryFilterData QueryFlags(uint32_t flags)
{
    PhysicsKit::QueryFilterData data;
    data.flags = flags;
    return data;
}

// Only exactly +infinity is replaced; every other value, negative ones included, passes through
// unchanged.
float RayDistance(float maxDistance)
{
    return maxDistance == std::numeric_limits<float>::infinity() ? kLargestFloat : maxDistance;
}

// Streams the kit's touches of one kind into a result list, batch by batch.
class RaycastCallback final : public PhysicsKit::HitCallback<PhysicsKit::RaycastHit>
{
public:
    RaycastCallback(PhysicsKit::RaycastHit* buffer, dynamic_array<RaycastHit>& hits)
        : PhysicsKit::HitCallback<PhysicsKit::RaycastHit>(buffer, SceneQueryBuffers::kTouchCapacity), m_Hits(hits)
    {
    }
    bool processTouches(const PhysicsKit::RaycastHit* buffer, uint32_t count) override
    {
        // Earlier batches stay in the list: with 128 hits already stored and a batch of 10, first
        // is 128 and the new records take slots 128 to 137.
        const size_t first = m_Hits.size();
        m_Hits.resize(first + count);
        for (uint32_t i = 0; i < count; ++i)
            ConvertRaycastHit(buffer[i], m_Hits[first + i]);
        return true;
    }

private:
    dynamic_array<RaycastHit>& m_Hits;
};

class SweepCallback final : public PhysicsKit::HitCallback<PhysicsKit::SweepHit>
{
public:
    SweepCallback(PhysicsKit::SweepHit* buffer, dynamic_array<RaycastHit>& hits)
        : PhysicsKit::HitCallback<PhysicsKit::SweepHit>(buffer, SceneQueryBuffers::kTouchCapacity), m_Hits(hits)
    {
    }
    bool processTouches(const PhysicsKit::SweepHit* buffer, uint32_t count) override
    {
        const size_t first = m_Hits.size();
        m_Hits.resize(first + count);
        for (uint32_t i = 0; i < count; ++i)
        {
            RaycastHit& hit = m_Hits[first + i];
            // The conversion has to come first, since it writes the kit's position into the point
            // that the test below may then clear. Normal and distance keep their converted values.
            ConvertLocationHit(buffer[i], hit);
            // A capsule that starts inside a collider has no meaningful point of contact.
            if (buffer[i].distance <= 0.0f)
                hit.point = Vector3f(0.0f, 0.0f, 0.0f);
        }
        return true;
    }

private:
    dynamic_array<RaycastHit>& m_Hits;
};

class OverlapCallback final : public PhysicsKit::HitCallback<PhysicsKit::OverlapHit>
{
public:
    OverlapCallback(PhysicsKit::OverlapHit* buffer, dynamic_array<Collider*>& colliders)
        : PhysicsKit::HitCallback<PhysicsKit::OverlapHit>(buffer, SceneQueryBuffers::kTouchCapacity), m_Colliders(colliders)
    {
    }
    bool processTouches(const PhysicsKit::OverlapHit* buffer, uint32_t count) override
    {
        m_Colliders.reserve(m_Colliders.size() + count);
        // Adds one entry per touched shape without looking for repeats. The cast relies on each
        // shape's user data holding a Collider pointer.
        for (uint32_t i = 0; i < count; ++i)
            m_Colliders.push_back(static_cast<Collider*>(buffer[i].shape->userData));
        return true;
    }

private:
    dynamic_array<Collider*>& m_Colliders;
};
} // namespace

// CastFilter --------------------------------------------------------------------------------------

namespace
{
// A trigger shape, or the shape of a trigger collider that serves the queries alone (see
// Collider::ApplyTriggerRule), which carries no trigger flag.
bool IsTriggerShape(const PhysicsKit::Shape& shape)
{
    if ((shape.getFlags() & PhysicsKit::kShapeTrigger) != 0)
        return true;
    // The flag test above settles ordinary trigger shapes; for the rest the collider is found
    // through the shape's query filter data, and a shape with no collider there counts as solid.
    const Collider* collider = Collider::FromFilterData(shape.getQueryFilterData());
    return collider != nullptr && collider->SupportsIsTrigger() && collider->GetIsTrigger();
}
} // namespace

CastFilter::CastFilter(PhysicsKit::QueryHitType hitType, int32_t layerMask, QueryTriggerInteraction triggers)
    : m_HitType(hitType), m_LayerMask(layerMask)
{
    // The choice is fixed here for the filter's lifetime. Any value other than collide or ignore
    // falls back to the physics settings.
    if (triggers == kQueryTriggerCollide)
        m_HitsTriggers = true;
    else if (triggers == kQueryTriggerIgnore)
        m_HitsTriggers = false;
    else
        m_HitsTriggers = GetPhysicsManager().GetQueriesHitTriggers();
}

bool CastFilter::Accepts(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape& shape,
                         const PhysicsKit::RigidActor* actor) const
{
    // The null test matters because m_ExcludedActor is null by default: without it, a shape passed
    // with no actor would match the unset exclusion and be rejected.
    if (actor != nullptr && actor == m_ExcludedActor)
        return false;
    if (!m_HitsTriggers && IsTriggerShape(shape))
        return false;
    // User data is read as a Rigidbody only after the actor type is known to be dynamic. The
    // pointer stored there must have been a Rigidbody pointer, not one to its IPhysicsBody base,
    // because a cast from void does not adjust the address.
    if (actor != nullptr && actor->getType() == PhysicsKit::kActorRigidDynamic && actor->userData != nullptr &&
        !static_cast<const Rigidbody*>(actor->userData)->GetDetectCollisions())
        return false;
    const PhysicsKit::FilterData shapeData = shape.getQueryFilterData();
    if (GetPhysicsManager().GetIgnoreCollision(filterData, shapeData))
        return false;
    // The layer sits in the low byte of word0, and the remainder keeps the shift below 32, where
    // it is defined. For example, word0 0x0105 gives byte 5, layer 5 and mask bit 32; a mask of -1
    // has every bit set and accepts all layers.
    const uint32_t layer = (shapeData.word0 & 0xffu) % 32u;
    return (uint32_t(m_LayerMask) & (1u << layer)) != 0;
}

PhysicsKit::QueryHitType CastFilter::preFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape* shape,
                                               const PhysicsKit::RigidActor* actor, uint32_t&)
{
    // A null shape is rejected before Accepts dereferences it. The hit flags argument is left as
    // it came.
    return shape != nullptr && Accepts(filterData, *shape, actor) ? m_HitType : PhysicsKit::kQueryHitNone;
}

PhysicsKit::QueryHitType CastFilter::postFilter(const PhysicsKit::FilterData&, const PhysicsKit::QueryHit& hit)
{
    return static_cast<const PhysicsKit::LocationHit&>(hit).distance > 0.0f ? m_HitType : PhysicsKit::kQueryHitNone;
}

// Hit records ------------------------------------------------------------------------------------

void ConvertLocationHit(const PhysicsKit::LocationHit& hit, RaycastHit& out)
{
    out.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
    out.point = FromKit(hit.position);
    out.normal = FromKit(hit.normal);
    out.distance = hit.distance;
    out.faceIndex = -1;
    // The kit's face number is translated through the mesh's remap table. Other geometry, a mesh
    // without a table and a face number past the triangle count all keep -1.
    if (hit.shape != nullptr && hit.shape->getGeometryType() == PhysicsKit::kGeometryTriangleMesh)
    {
        const PhysicsKit::TriangleMesh* mesh = hit.shape->getGeometry().triangleMesh;
        const uint32_t* remap = mesh != nullptr ? mesh->getTrianglesRemap() : nullptr;
        if (remap != nullptr && hit.faceIndex < mesh->getNbTriangles())
            out.faceIndex = int32_t(remap[hit.faceIndex]);
    }
    out.barycentric = Vector2f(0.0f, 0.0f);
}

void ConvertRaycastHit(const PhysicsKit::RaycastHit& hit, RaycastHit& out)
{
    ConvertLocationHit(hit, out);
    // Must follow ConvertLocationHit, which resets the barycentric coordinates to zero.
    out.barycentric = Vector2f(hit.u, hit.v);
}

// The kit's capsule lies along its local X axis, so the pose must turn +X onto the segment. Equal
// points give half height 0, which leaves a sphere of the given radius.
void CapsuleFromSegment(const Vector3f& point1, const Vector3f& point2, float radius, PhysicsKit::Geometry& geometry,
                        PhysicsKit::Transform& pose)
{
    const Vector3f d = point2 - point1;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    geometry = PhysicsKit::Geometry::Capsule(radius, 0.5f * length);
    pose.p = ToKit((point1 + point2) * 0.5f);
    // The shortest arc from +X onto d; along -X (or for no length at all) half a turn about Z.
    const float w = length + d.x;
    // w nears 0 when d points along -X or has almost no length, and dividing by the norm would
    // then be unstable or 0 / 0. A half turn serves both cases, since a capsule looks the same end
    // for end.
    if (w < 1e-4f)
    {
        pose.q = {-0.0f, 0.0f, 1.0f, 0.0f};
        return;
    }
    // The vector part is the cross product of +X and d, (0, -d.z, d.y), and w is length plus their
    // dot product; normalising gives the half-angle rotation. For d = (0, 2, 0), w is 2, the norm
    // is about 2.828 and q is (0, 0, 0.707, 0.707), a quarter turn about Z that takes +X to +Y.
    const float norm = std::sqrt(d.z * d.z + d.y * d.y + w * w);
    pose.q = {0.0f, -d.z / norm, d.y / norm, w / norm};
}

// SceneQueryBuffers -------------------------------------------------------------------------------

SceneQueryBuffers::SceneQueryBuffers()
    : m_SweepTouches(kMemPhysics), m_RaycastTouches(kMemPhysics), m_OverlapTouches(kMemPhysics), m_Colliders(kMemPhysics),
      m_Hits(kMemPhysics)
{
    // The touch arrays are resized, not just reserved, because the kit writes into their elements
    // through data() and is told they hold kTouchCapacity. The result lists start empty and only
    // reserve room.
    m_SweepTouches.resize(kTouchCapacity);
    m_RaycastTouches.resize(kTouchCapacity);
    m_OverlapTouches.resize(kTouchCapacity);
    m_Colliders.reserve(kTouchCapacity);
    m_Hits.reserve(kTouchCapacity);
}

bool SceneQueryBuffers::Raycast(const Ray& ray, RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction triggers,
                                float maxDistance)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    CastFilter filter(PhysicsKit::kQueryHitBlock, layerMask, triggers);
    PhysicsKit::HitBuffer<PhysicsKit::RaycastHit> buffer;
    PhysicsKit::Raycast(*scene, ToKit(ray.origin), ToKit(ray.direction), RayDistance(maxDistance), buffer, kHitFlags,
                        QueryFlags(kAllQueryFlags), &filter);
    // On a miss the caller's hit is left untouched.
    if (!buffer.hasBlock)
        return false;
    ConvertRaycastHit(buffer.block, hit);
    return true;
}

const dynamic_array<RaycastHit>& SceneQueryBuffers::RaycastAll(const Ray& ray, int32_t layerMask,
                                                               QueryTriggerInteraction triggers, float maxDistance)
{
    // Cleared before the scene check, so that a missing scene yields an empty list and not the
    // previous query's hits.
    m_Hits.clear();
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return m_Hits;
    // Accepted shapes count as touches, so each is passed to the callback instead of one blocking
    // hit being kept. The records stay in the order the kit delivers them; nothing here sorts by
    // distance.
    CastFilter filter(PhysicsKit::kQueryHitTouch, layerMask, triggers);
    RaycastCallback callback(m_RaycastTouches.data(), m_Hits);
    PhysicsKit::Raycast(*scene, ToKit(ray.origin), ToKit(ray.direction), RayDistance(maxDistance), callback, kHitFlags,
                        QueryFlags(kAllQueryFlags), &filter);
    return m_Hits;
}

bool SceneQueryBuffers::CapsuleCast(const Vector3f& point1, const Vector3f& point2, const Vector3f& direction,
                                    RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction triggers,
                                    float maxDistance, float radius)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    PhysicsKit::Geometry capsule;
    PhysicsKit::Transform pose;
    CapsuleFromSegment(point1, point2, radius, capsule, pose);
    CastFilter filter(PhysicsKit::kQueryHitBlock, layerMask, triggers);
    PhysicsKit::HitBuffer<PhysicsKit::SweepHit> buffer;
    PhysicsKit::Sweep(*scene, capsule, pose, ToKit(direction), maxDistance, buffer, kHitFlags, QueryFlags(kAllQueryFlags),
                      &filter);
    if (!buffer.hasBlock)
        return false;
    ConvertLocationHit(buffer.block, hit);
    return true;
}

const dynamic_array<RaycastHit>& SceneQueryBuffers::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2,
                                                                   const Vector3f& direction, int32_t layerMask,
                                                                   QueryTriggerInteraction triggers, float maxDistance,
                                                                   float radius)
{
    m_Hits.clear();
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return m_Hits;
    PhysicsKit::Geometry capsule;
    PhysicsKit::Transform pose;
    CapsuleFromSegment(point1, point2, radius, capsule, pose);
    CastFilter filter(PhysicsKit::kQueryHitTouch, layerMask, triggers);
    SweepCallback callback(m_SweepTouches.data(), m_Hits);
    PhysicsKit::Sweep(*scene, capsule, pose, ToKit(direction), maxDistance, callback,
                      kHitFlags | PhysicsKit::kHitMeshBothSides, QueryFlags(kPrefilteredQueryFlags), &filter);
    return m_Hits;
}

const dynamic_array<Collider*>& SceneQueryBuffers::OverlapSphere(const Vector3f& centre, float radius, int32_t layerMask,
                                                                 QueryTriggerInteraction triggers)
{
    m_Colliders.clear();
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return m_Colliders;
    CastFilter filter(PhysicsKit::kQueryHitTouch, layerMask, triggers);
    OverlapCallback callback(m_OverlapTouches.data(), m_Colliders);
    PhysicsKit::Overlap(*scene, PhysicsKit::Geometry::Sphere(radius), {{}, ToKit(centre)}, callback,
                        QueryFlags(kPrefilteredQueryFlags), &filter);
    return m_Colliders;
}

bool SceneQueryBuffers::CheckSphere(const Vector3f& centre, float radius, int32_t layerMask, QueryTriggerInteraction triggers)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    CastFilter filter(PhysicsKit::kQueryHitBlock, layerMask, triggers);
    PhysicsKit::HitBuffer<PhysicsKit::OverlapHit> buffer;
    // Only the existence of a hit matters, so the query asks for any hit rather than the best one,
    // and no record is converted.
    PhysicsKit::Overlap(*scene, PhysicsKit::Geometry::Sphere(radius), {{}, ToKit(centre)}, buffer,
                        QueryFlags(kPrefilteredQueryFlags | PhysicsKit::kQueryAnyHit | PhysicsKit::kQueryNoBlock), &filter);
    return buffer.hasAnyHits();
}

bool RaycastCollider(const Collider& collider, const Ray& ray, RaycastHit& hit, float maxDistance)
{
    PhysicsKit::Shape* shape = collider.GetShape();
    if (shape == nullptr)
        return false;
    PhysicsKit::RaycastHit kitHit;
    const uint32_t count = PhysicsKit::RaycastGeometry(ToKit(ray.origin), ToKit(ray.direction), shape->getGeometry(),
                                                       PhysicsKit::GetShapeGlobalPose(*shape), RayDistance(maxDistance),
                                                       kHitFlags, 1, &kitHit);
    // No filter runs here, so the rule against hits at distance 0 is applied by hand. Written as a
    // negation, the test also rejects a NaN distance.
    if (count == 0 || !(kitHit.distance > 0.0f))
        return false;
    // The cast saw only geometry and a pose, so shape and actor are filled in here.
    // ConvertRaycastHit needs the shape to find the collider and the face index.
    kitHit.shape = shape;
    kitHit.actor = shape->getActor();
    ConvertRaycastHit(kitHit, hit);
    return true;
}
