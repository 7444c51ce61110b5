/*
 * Answers ray, sweep and overlap queries from a Bullet collision world of its own, in which each
 * queryable shape has one collision object whose user pointer leads back to the shape. A scene
 * query first brings those objects up to date through Prepared, then lets Bullet walk them with a
 * gather object. The gather asks QueryRun::Admit before a shape is tested and passes results to
 * QueryRun::Add, which fills a candidate list that is kept with the scene. Deliver then picks the
 * closest block and hands out the touches through the caller's callback. RaycastGeometry stands
 * apart: it tests one geometry at a given pose and needs no scene.
 */
#include "Platform/PhysicsKit/SceneQuery.h"

#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/Scene.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <limits>

namespace PhysicsKit
{
using namespace detail;

namespace
{
// Query proxies never pair with each other: the query world only answers queries.
class NoPairs final : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return false; }
};

// Valid only for objects whose user pointer was set to a ShapeImpl, as SyncQueries does for each
// proxy it makes.
ShapeImpl* ShapeOfProxy(const btCollisionObject* object)
{
    return static_cast<ShapeImpl*>(object->getUserPointer());
}

// Applies b first and a second, so Compose(actor pose, local pose) takes a point from shape space
// to world space.
Transform Compose(const Transform& a, const Transform& b)
{
    return FromBullet(ToBullet(a) * ToBullet(b));
}

bool IsUnit(const Vec3& v)
{
    const float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
    return IsFinite(v) && std::fabs(length2 - 1.0f) < 1e-3f;
}

// Bullet's rays and sweeps need finite ends: a longer query is cut where it leaves the box of
// everything in the query world (nothing lies beyond it).
float UsableLength(const SceneImpl& scene, const Vec3& origin, float distance)
{
    btVector3 low;
    btVector3 high;
    scene.queryBroadphase->getBroadphaseAabb(low, high);
    const btVector3 centre = 0.5f * (low + high);
    // Distance to the box's centre plus the whole diagonal reaches past the farthest corner. For a
    // box from (0, 0, 0) to (6, 8, 0) and an origin 20 above its centre, the reach is 20 + 10 + 1
    // = 31, so an infinite distance becomes 31 and a distance of 12 stays 12.
    const float reach = (ToBullet(origin) - centre).length() + (high - low).length() + 1.0f;
    return std::min(distance, std::isfinite(reach) ? reach : 1e18f);
}

// One accepted candidate of a query before delivery.
template <class Hit>
struct Candidate
{
    Hit hit;
    QueryHitType type;
};

// The state every query shares: the caller's filter and flags, and the candidates found.
template <class Hit>
struct QueryRun
{
    // Filter data and candidate list are held by reference, so a run must not outlive the query
    // call that builds it.
    const QueryFilterData& filterData;
    QueryFilterCallback* filter;
    btAlignedObjectArray<Candidate<Hit>>& found;
    // Set by the first accepted candidate of an any-hit query; from then on Admit turns every
    // shape away.
    bool done = false;

    // The pre-filter's verdict on a shape (kQueryHitNone leaves it out).
    QueryHitType Admit(const ShapeImpl& shape) const
    {
        if (done)
            return kQueryHitNone;
        // The shape must belong to an actor here. A query with neither the static nor the dynamic
        // flag finds nothing.
        const uint32_t kinds = shape.actor->IsDynamic() ? kQueryDynamic : kQueryStatic;
        if ((filterData.flags & kinds) == 0)
            return kQueryHitNone;
        // Without a pre-filter each admitted shape blocks, so touches arise only from a filter's
        // answer or from kQueryNoBlock.
        QueryHitType type = kQueryHitBlock;
        if ((filterData.flags & kQueryPrefilter) != 0 && filter != nullptr)
        {
            // Handed to the filter as zero; its value is not read after the call.
            uint32_t hitFlags = 0;
            type = filter->preFilter(filterData.data, &shape, &shape.actor->facade, hitFlags);
        }
        return type;
    }

    // The order matters: the post-filter's answer replaces the pre-filter's, a rejected hit leaves
    // before it can end an any-hit query, and kQueryNoBlock turns blocks into touches after both
    // filters have spoken.
    void Add(const Hit& hit, QueryHitType type)
    {
        if ((filterData.flags & kQueryPostfilter) != 0 && filter != nullptr)
            type = filter->postFilter(filterData.data, hit);
        if (type == kQueryHitNone)
            return;
        if ((filterData.flags & kQueryNoBlock) != 0)
            type = kQueryHitTouch;
        found.push_back({hit, type});
        if ((filterData.flags & kQueryAnyHit) != 0)
            done = true;
    }
};

// Hits without a location, such as overlaps, all compare as distance 0: the first block found then
// wins, and no touch is dropped for lying behind it.
template <class Hit>
float DistanceOf(const Hit& hit)
{
    if constexpr (std::is_base_of_v<LocationHit, Hit>)
        return hit.distance;
    else
        return 0.0f;
}

// The closest block, then the touches no farther than it, in batches through the caller's buffer.
template <class Hit>
bool Deliver(btAlignedObjectArray<Candidate<Hit>>& found, HitCallback<Hit>& callback, uint32_t queryFlags)
{
    // Reset first, so that a callback object used for an earlier query does not keep its old
    // result.
    callback.hasBlock = false;
    callback.nbTouches = 0;
    if ((queryFlags & kQueryAnyHit) != 0)
    {
        if (found.size() > 0)
        {
            // An any-hit query reports its first candidate as the block even if its type is touch,
            // and delivers no touches.
            callback.block = found[0].hit;
            callback.hasBlock = true;
        }
        callback.finalizeQuery();
        return callback.hasAnyHits();
    }
    int block = -1;
    for (int i = 0; i < found.size(); ++i)
    {
        // The strict comparison keeps the earlier candidate when two blocks are equally far.
        if (found[i].type == kQueryHitBlock && (block < 0 || DistanceOf(found[i].hit) < DistanceOf(found[block].hit)))
            block = i;
    }
    if (block >= 0)
    {
        callback.block = found[block].hit;
        callback.hasBlock = true;
    }
    // With a block at 5 and touches at 2, 5 and 8, the touches at 2 and 5 go out and the one at 8
    // is dropped. Without a block the limit is infinite and all touches pass.
    const float limit = block >= 0 ? DistanceOf(found[block].hit) : std::numeric_limits<float>::infinity();
    uint32_t inBuffer = 0;
    // A caller without a touch buffer gets the block alone.
    bool going = callback.touches != nullptr && callback.maxNbTouches > 0;
    for (int i = 0; i < found.size() && going; ++i)
    {
        // Touches leave in the order they were found; they are not sorted by distance.
        if (found[i].type != kQueryHitTouch || DistanceOf(found[i].hit) > limit)
            continue;
        callback.touches[inBuffer++] = found[i].hit;
        if (inBuffer == callback.maxNbTouches)
        {
            // The count is set before the call so that the callback sees the batch it is given.
            // With room for 2 and five touches the batches are 2, 2 and 1. When the callback
            // returns false, delivery ends and the last batch stays in the buffer with its count.
            callback.nbTouches = inBuffer;
            going = callback.processTouches(callback.touches, inBuffer);
            inBuffer = going ? 0 : inBuffer;
        }
    }
    // The remainder that did not fill the buffer; skipped when the callback has already asked to
    // stop.
    if (going && inBuffer > 0)
    {
        callback.nbTouches = inBuffer;
        callback.processTouches(callback.touches, inBuffer);
    }
    callback.finalizeQuery();
    return callback.hasAnyHits();
}

// Whether a point lies inside a shape's convex primitive (sphere, capsule, box) at a pose.
bool PointInsidePrimitive(const Geometry& geometry, const btTransform& pose, const btVector3& point)
{
    // Works in the shape's local space, so the tests below need no rotation. The comparisons are
    // strict: a point exactly on the surface counts as outside and is left to the normal cast.
    const btVector3 local = pose.invXform(point);
    switch (geometry.type)
    {
    case kGeometrySphere:
        return local.length2() < geometry.radius * geometry.radius;
    case kGeometryCapsule:
    {
        // The capsule's axis is local x, and the nearest point on it is found by clamping. With
        // halfHeight 2 and radius 1, the point (2.5, 0.5, 0) clamps to x = 2, leaving a squared
        // distance of 0.5, which is inside.
        const float x = std::clamp(float(local.x()), -geometry.halfHeight, geometry.halfHeight);
        return (local - btVector3(x, 0.0f, 0.0f)).length2() < geometry.radius * geometry.radius;
    }
    case kGeometryBox:
        return std::fabs(local.x()) < geometry.halfExtents.x && std::fabs(local.y()) < geometry.halfExtents.y &&
               std::fabs(local.z()) < geometry.halfExtents.z;
    // Meshes, height fields and other types never count as containing the point.
    default:
        return false;
    }
}

// The barycentric coordinates of a point on a tree triangle of a mesh shape: the point is
// (1 - u - v) a + u b + v c.
void TriangleUV(const ShapeImpl& shape, int triangle, const btTransform& pose, const btVector3& point, float& u, float& v)
{
    // Both stay 0 for a triangle index outside the mesh and for a triangle without area.
    u = 0.0f;
    v = 0.0f;
    const TriangleMeshImpl& mesh = *static_cast<const TriangleMeshImpl*>(shape.geometry.triangleMesh);
    // Tests the triangle's last index: with 12 indices, triangle 3 reads 9 to 11 and passes, while
    // triangle 4 would need 14 and is refused.
    if (triangle < 0 || 3 * triangle + 2 >= mesh.triangles.size())
        return;
    // The stored vertices are unscaled, so the scale is applied per axis here; the pose is dealt
    // with by taking the point into local space instead.
    const btVector3 scale = ToBullet(shape.geometry.meshScale.scale);
    const btVector3 a = ToBullet(mesh.vertices[mesh.triangles[3 * triangle]]) * scale;
    const btVector3 b = ToBullet(mesh.vertices[mesh.triangles[3 * triangle + 1]]) * scale;
    const btVector3 c = ToBullet(mesh.vertices[mesh.triangles[3 * triangle + 2]]) * scale;
    const btVector3 p = pose.invXform(point);
    const btVector3 e1 = b - a;
    const btVector3 e2 = c - a;
    const btVector3 d = p - a;
    const float d11 = e1.dot(e1);
    const float d12 = e1.dot(e2);
    const float d22 = e2.dot(e2);
    // Solves d = u e1 + v e2 through dot products. For a = (0, 0, 0), b = (2, 0, 0), c = (0, 4, 0)
    // and the point (1, 1, 0): d11 = 4, d12 = 0, d22 = 16, the denominator is 64, u = 16 * 2 / 64
    // = 0.5 and v = 4 * 4 / 64 = 0.25.
    const float denominator = d11 * d22 - d12 * d12;
    if (denominator == 0.0f)
        return;
    u = (d22 * d.dot(e1) - d12 * d.dot(e2)) / denominator;
    v = (d11 * d.dot(e2) - d12 * d.dot(e1)) / denominator;
}

// A ray hit from Bullet's result on one shape.
RaycastHit MakeRayHit(const btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace, ShapeImpl* shape,
                      const btTransform& pose, const btVector3& from, const btVector3& to, float length)
{
    RaycastHit hit;
    hit.shape = shape;
    // The temporary shape that RaycastGeometry passes has no actor, hence the check.
    hit.actor = shape != nullptr && shape->actor != nullptr ? &shape->actor->facade : nullptr;
    hit.flags = kHitPosition | kHitNormal | kHitDistance;
    // Bullet gives the hit as a fraction of the segment from-to. The length passed in must be that
    // segment's length: a fraction of 0.25 on a length of 8 gives a distance of 2.
    const btVector3 point = from.lerp(to, result.m_hitFraction);
    // Bullet says per result which space its normal is in; a local one needs only the rotation,
    // not the translation.
    btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : pose.getBasis() * result.m_hitNormalLocal;
    // A zero normal is passed on as it is, since normalizing it would divide by zero.
    if (normal.length2() > 0.0f)
        normal.normalize();
    hit.position = FromBullet(point);
    hit.normal = FromBullet(normal);
    hit.distance = result.m_hitFraction * length;
    const Geometry* geometry = shape != nullptr ? &shape->geometry : nullptr;
    // Face index and u, v are filled for triangle meshes only; Bullet gives no shape info for a
    // convex shape.
    if (geometry != nullptr && geometry->type == kGeometryTriangleMesh && result.m_localShapeInfo != nullptr)
    {
        hit.faceIndex = uint32_t(result.m_localShapeInfo->m_triangleIndex);
        TriangleUV(*shape, result.m_localShapeInfo->m_triangleIndex, pose, point, hit.u, hit.v);
        hit.flags |= kHitUV;
    }
    return hit;
}

// The hit of a ray that starts inside a shape.
template <class Hit>
Hit InitialOverlapHit(ShapeImpl* shape, const Vec3& origin, const Vec3& unitDir)
{
    Hit hit;
    hit.shape = shape;
    hit.actor = &shape->actor->facade;
    hit.flags = kHitPosition | kHitNormal | kHitDistance;
    hit.position = origin;
    // No surface was crossed, so the normal simply points back against the query direction. The
    // distance of 0 places this hit before any that is farther along.
    hit.normal = {-unitDir.x, -unitDir.y, -unitDir.z};
    hit.distance = 0.0f;
    return hit;
}

// Bullet's ray path turns the cells of a field split along the other diagonal face down, so a ray
// against such a field looks at both sides.
bool IsFlippedHeightField(const Geometry& geometry)
{
    if (geometry.type != kGeometryHeightField)
        return false;
    const HeightFieldImpl& field = *static_cast<const HeightFieldImpl*>(geometry.heightField);
    // The first sample's bit decides for the whole field; an empty field counts as not flipped.
    return field.samples.size() > 0 && (field.samples[0].materialIndex0 & 0x80) != 0;
}

// Collects one hit per shape. For each shape RayWalk calls needsCollision, FilterFacesFor,
// Bullet's ray test and Flush in that order; m_Type and m_Pending always refer to the shape in
// hand, so the steps of two shapes must not interleave.
class RayGather final : public btCollisionWorld::RayResultCallback
{
public:
    RayGather(QueryRun<RaycastHit>& run, const Vec3& origin, const Vec3& unitDir, const btVector3& from,
              const btVector3& to, float length, bool bothSides)
        : m_Run(run), m_Origin(origin), m_Dir(unitDir), m_From(from), m_To(to), m_Length(length), m_BothSides(bothSides)
    {
    }

    // Before each shape's test: back faces are left out unless asked for or the shape is a
    // flipped height field.
    void FilterFacesFor(const ShapeImpl& shape)
    {
        // The flag outlasts a shape's test, so it has to be set or cleared anew each time;
        // otherwise a flipped field would leave back faces switched on for the next mesh.
        if (m_BothSides || IsFlippedHeightField(shape.geometry))
            m_flags &= ~uint32_t(btTriangleRaycastCallback::kF_FilterBackfaces);
        else
            m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    // Besides answering Bullet, this records the filter's verdict in m_Type for the later Flush,
    // which is why that member is mutable.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        ShapeImpl* shape = ShapeOfProxy(object);
        m_Type = m_Run.Admit(*shape);
        if (m_Type == kQueryHitNone)
            return false;
        // A ray that starts inside gets its hit at distance 0 here, and returning false skips the
        // cast so that the shape does not report a second one.
        if (PointInsidePrimitive(shape->geometry, object->getWorldTransform(), m_From))
        {
            m_Run.Add(InitialOverlapHit<RaycastHit>(shape, m_Origin, m_Dir), m_Type);
            return false;
        }
        return true;
    }

    // Called per convex shape, or per triangle of a mesh: a shape reports its closest hit only.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_collisionObject;
        ShapeImpl* shape = ShapeOfProxy(object);
        const RaycastHit hit =
            MakeRayHit(result, normalInWorldSpace, shape, object->getWorldTransform(), m_From, m_To, m_Length);
        // Within a mesh, Bullet goes on with the fraction returned here and reports only nearer
        // triangles, so overwriting leaves the closest. m_closestHitFraction is deliberately not
        // updated: shapes behind this one must still be tested, as they may be touches.
        m_Pending = hit;
        m_PendingObject = object;
        return result.m_hitFraction;
    }

    // Bullet reports a mesh triangle by triangle; the shape's hit is added once it is done.
    void Flush()
    {
        // Nothing is pending when the ray missed the shape. Adding here, not per triangle, also
        // means the post-filter sees a mesh once, with its final hit.
        if (m_PendingObject != nullptr)
            m_Run.Add(m_Pending, m_Type);
        m_PendingObject = nullptr;
    }

    QueryRun<RaycastHit>& m_Run;
    Vec3 m_Origin;
    Vec3 m_Dir;
    btVector3 m_From;
    btVector3 m_To;
    float m_Length;
    mutable QueryHitType m_Type = kQueryHitNone;
    RaycastHit m_Pending;
    const btCollisionObject* m_PendingObject = nullptr;
    bool m_BothSides;
};

// Bullet's broadphase walk, one shape at a time, so that a shape's closest hit is complete before
// the next one starts.
class RayWalk final : public btBroadphaseRayCallback
{
public:
    // The two ends must differ, since the direction is normalized; Raycast builds a walk only for
    // a length above 0.
    RayWalk(RayGather& gather, const btVector3& from, const btVector3& to) : m_Gather(gather), m_From(from), m_To(to)
    {
        const btVector3 dir = (to - from).normalized();
        // Sets up the slab test that Bullet's tree runs on its boxes. From (0, 0, 5) to (0, 0, 1)
        // the direction is (0, 0, -1), the inverses are (large, large, -1), only the z sign is set
        // and m_lambda_max is 4, the segment's length. The large value stands in for a division by
        // zero.
        m_rayDirectionInverse[0] = dir[0] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[2];
        m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        // After an any-hit query is done, boxes still to come are passed over without a test.
        if (m_Gather.m_Run.done)
            return false;
        btCollisionObject* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!m_Gather.needsCollision(object->getBroadphaseHandle()))
            return true;
        m_Gather.FilterFacesFor(*ShapeOfProxy(object));
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), m_From),
                                        btTransform(btQuaternion::getIdentity(), m_To), object,
                                        object->getCollisionShape(), object->getWorldTransform(), m_Gather);
        // Must come before the next shape's needsCollision, which overwrites the verdict that
        // Flush uses.
        m_Gather.Flush();
        return true;
    }

private:
    RayGather& m_Gather;
    btVector3 m_From;
    btVector3 m_To;
};

// Collects sweep hits. Unlike a ray, a sweep runs through Bullet's own world test, so
// needsCollision tells by m_Current when a new shape begins and asks the filter just then.
class SweepGather final : public btCollisionWorld::ConvexResultCallback
{
public:
    SweepGather(QueryRun<SweepHit>& run, btCollisionWorld& world, btCollisionObject& start, float length, const Vec3& origin,
                const Vec3& unitDir)
        : m_Run(run), m_World(world), m_Start(start), m_Length(length), m_Origin(origin), m_Dir(unitDir)
    {
        // The start volume's box is the same for every shape, so it is computed once and reused by
        // StartsInside.
        m_Start.getCollisionShape()->getAabb(m_Start.getWorldTransform(), m_StartLow, m_StartHigh);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        btCollisionObject* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        ShapeImpl* shape = ShapeOfProxy(object);
        // A repeated question about the same object gets the stored verdict, without calling the
        // filter again or adding a second starting hit.
        if (m_Current == object)
            return m_Type != kQueryHitNone;
        m_Current = object;
        m_Type = m_Run.Admit(*shape);
        if (m_Type == kQueryHitNone)
            return false;
        if (StartsInside(*object))
        {
            m_Run.Add(InitialOverlapHit<SweepHit>(shape, m_Origin, m_Dir), m_Type);
            // The shape already has its hit at distance 0; clearing the verdict makes a repeated
            // question answer false as well.
            m_Type = kQueryHitNone;
            return false;
        }
        return true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_hitCollisionObject;
        ShapeImpl* shape = ShapeOfProxy(object);
        SweepHit hit;
        hit.shape = shape;
        hit.actor = &shape->actor->facade;
        hit.flags = kHitPosition | kHitNormal | kHitDistance;
        btVector3 normal =
            normalInWorldSpace ? result.m_hitNormalLocal : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.length2() > 0.0f)
            normal.normalize();
        hit.position = FromBullet(result.m_hitPointLocal);
        hit.normal = FromBullet(normal);
        hit.distance = result.m_hitFraction * m_Length;
        if (shape->geometry.type == kGeometryTriangleMesh && result.m_localShapeInfo != nullptr)
            hit.faceIndex = uint32_t(result.m_localShapeInfo->m_triangleIndex);
        m_Run.Add(hit, m_Type);
        // One hit per shape: a mesh reports its first triangle only.
        m_Type = kQueryHitNone;
        // This fraction is never lowered here, so a hit does not shorten the sweep and shapes
        // farther along are still found.
        return m_closestHitFraction;
    }

private:
    bool StartsInside(btCollisionObject& object) const
    {
        // The broad phase's box of the object: only one that meets the start can hold it.
        const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
        if (!TestAabbAgainstAabb2(m_StartLow, m_StartHigh, proxy->m_aabbMin, proxy->m_aabbMax))
            return false;
        struct Touch final : btCollisionWorld::ContactResultCallback
        {
            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override
            {
                // Any penetrating point is enough. Mere contact at distance 0 does not count as
                // starting inside and is left to the sweep itself.
                touching = touching || point.getDistance() < 0.0f;
                return 0.0f;
            }
            bool touching = false;
        } touch;
        m_World.contactPairTest(&m_Start, &object, touch);
        return touch.touching;
    }

    QueryRun<SweepHit>& m_Run;
    btCollisionWorld& m_World;
    // Belongs to Sweep's stack frame, as does the shape it carries; it is not part of the query
    // world.
    btCollisionObject& m_Start;
    btVector3 m_StartLow;
    btVector3 m_StartHigh;
    float m_Length;
    Vec3 m_Origin;
    Vec3 m_Dir;
    // The object that the verdict in m_Type belongs to.
    mutable const btCollisionObject* m_Current = nullptr;
    mutable QueryHitType m_Type = kQueryHitNone;
};

class OverlapGather final : public btCollisionWorld::ContactResultCallback
{
public:
    explicit OverlapGather(QueryRun<OverlapHit>& run) : m_Run(run) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        btCollisionObject* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        m_Current = object;
        m_Type = m_Run.Admit(*ShapeOfProxy(object));
        return m_Type != kQueryHitNone;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper* wrap1, int, int) override
    {
        // Bullet may also report points that are close but apart; those have a positive distance.
        // Exact contact at 0 counts as an overlap, whereas SweepGather::StartsInside asks for
        // penetration.
        if (m_Type == kQueryHitNone || point.getDistance() > 0.0f)
            return 0.0f;
        // The query volume can be on either side of the pair, so the shape is whichever object is
        // not m_Query.
        const btCollisionObject* object = wrap1->getCollisionObject() == m_Query ? wrap0->getCollisionObject()
                                                                                  : wrap1->getCollisionObject();
        if (object != m_Current)
            return 0.0f;
        ShapeImpl* shape = ShapeOfProxy(object);
        OverlapHit hit;
        hit.shape = shape;
        hit.actor = &shape->actor->facade;
        m_Run.Add(hit, m_Type);
        // A shape counts once, however many points it touches with.
        m_Type = kQueryHitNone;
        return 0.0f;
    }

    // Must be set before contactTest runs, because addSingleResult uses it to tell the volume from
    // the shape it meets.
    const btCollisionObject* m_Query = nullptr;

private:
    QueryRun<OverlapHit>& m_Run;
    mutable const btCollisionObject* m_Current = nullptr;
    mutable QueryHitType m_Type = kQueryHitNone;
};

// A query volume on the stack: no allocation per query.
struct QueryVolume
{
    // All three primitives are built whatever the type, and shape then points at the one that
    // applies. Bullet's capsule height leaves out the round ends: halfHeight 0.5 and radius 0.3
    // give a height of 1.0 and a total length of 1.6. The capsule lies along x, as in
    // PointInsidePrimitive.
    explicit QueryVolume(const Geometry& geometry)
        : sphere(geometry.radius), capsule(geometry.radius, 2.0f * geometry.halfHeight), box(ToBullet(geometry.halfExtents))
    {
        switch (geometry.type)
        {
        case kGeometrySphere:
            shape = &sphere;
            break;
        case kGeometryCapsule:
            shape = &capsule;
            break;
        case kGeometryBox:
            shape = &box;
            break;
        default:
            break;
        }
    }
    btSphereShape sphere;
    btCapsuleShapeX capsule;
    btBoxShape box;
    // Points into this same object, so a volume must not be copied or moved. It stays null for
    // other geometry types, which is why callers check UsableVolume first.
    btConvexShape* shape = nullptr;
};

// Sweeps and overlaps accept only these three types as the moving or testing volume; shapes in the
// scene may be of other types.
bool UsableVolume(const Geometry& geometry, const Transform& pose)
{
    return (geometry.type == kGeometrySphere || geometry.type == kGeometryCapsule || geometry.type == kGeometryBox) &&
           geometry.isValid() && IsValidPose(pose);
}

} // namespace

namespace detail
{

// Candidate lists of each query kind, kept with the scene so that queries reuse them.
struct QueryScratch
{
    // Each query empties its list with resize(0), which keeps the memory. As there is one list per
    // kind, a filter or touch callback must not start a query of the same kind on the same scene:
    // it would clear the list still in use.
    btAlignedObjectArray<Candidate<RaycastHit>> rays;
    btAlignedObjectArray<Candidate<SweepHit>> sweeps;
    btAlignedObjectArray<Candidate<OverlapHit>> overlaps;
};

void SceneImpl::CreateQueryWorld()
{
    // The simulation's collision configuration is shared and must exist already; dispatcher and
    // broadphase are separate and must be made before the world that takes them.
    queryDispatcher = new btCollisionDispatcher(configuration);
    queryBroadphase = new btDbvtBroadphase();
    // Proxies are never paired: neither on insertion nor when they move.
    queryBroadphase->m_deferedcollide = true;
    queryPairFilter = new NoPairs();
    queryBroadphase->getOverlappingPairCache()->setOverlapFilterCallback(queryPairFilter);
    queryWorld = new btCollisionWorld(queryDispatcher, queryBroadphase, configuration);
    queryScratch = new QueryScratch();
}

void SceneImpl::DestroyQueryWorld()
{
    // The world goes before the filter, broadphase and dispatcher that it refers to. The proxies
    // are not deleted here: they belong to the shapes, whose ReleaseQueryProxy reaches through
    // queryWorld and so has to run while the world still exists.
    delete queryScratch;
    delete queryWorld;
    delete queryPairFilter;
    delete queryBroadphase;
    delete queryDispatcher;
}

// Can be called repeatedly; without a proxy it does nothing. The object leaves the world before it
// is deleted, as the world would otherwise keep a dangling pointer.
void ShapeImpl::ReleaseQueryProxy()
{
    if (queryProxy == nullptr)
        return;
    if (queryScene != nullptr)
        queryScene->queryWorld->removeCollisionObject(queryProxy);
    delete queryProxy;
    queryProxy = nullptr;
    queryScene = nullptr;
}

void SceneImpl::SyncQueries()
{
    // Changes to actors, shapes or poses reach the queries only once queriesStale has been set;
    // while it is clear, a query pays nothing for this call.
    if (!queriesStale)
        return;
    queriesStale = false;
    for (int a = 0; a < actors.size(); ++a)
    {
        ActorCore& actor = *actors[a];
        const btTransform actorPose = ToBullet(actor.GetGlobalPose());
        for (int s = 0; s < actor.shapes.size(); ++s)
        {
            ShapeImpl& shape = *actor.shapes[s];
            // A shape that stopped being queryable, or has no collision shape, loses the proxy it
            // may have had.
            if ((shape.flags & kShapeSceneQuery) == 0 || shape.collisionShape == nullptr)
            {
                shape.ReleaseQueryProxy();
                continue;
            }
            const btTransform pose = actorPose * ToBullet(shape.localPose);
            // The collision shape was replaced, so the proxy is dropped and the branch below makes
            // a new one around the current shape.
            if (shape.queryProxy != nullptr && shape.queryProxy->getCollisionShape() != shape.collisionShape)
                shape.ReleaseQueryProxy();
            if (shape.queryProxy == nullptr)
            {
                shape.queryProxy = new btCollisionObject();
                shape.queryProxy->setCollisionShape(shape.collisionShape);
                shape.queryProxy->setUserPointer(&shape);
                // The pose must be set before the object is added, because adding computes its
                // broadphase box from it. That is also why this branch can skip updateSingleAabb.
                shape.queryProxy->setWorldTransform(pose);
                shape.queryScene = this;
                queryWorld->addCollisionObject(shape.queryProxy);
                continue;
            }
            const btTransform& old = shape.queryProxy->getWorldTransform();
            // An exact comparison is enough: it only spares unmoved shapes, such as static ones,
            // the box update.
            if (old.getOrigin() == pose.getOrigin() && old.getBasis() == pose.getBasis())
                continue;
            shape.queryProxy->setWorldTransform(pose);
            // Setting the transform does not move the box in the broadphase; without this call
            // queries would look for the shape at its old place.
            queryWorld->updateSingleAabb(shape.queryProxy);
        }
    }
}

} // namespace detail

namespace
{
// Scene queries get their scene through here, so none can run on stale proxies. The cast relies on
// every Scene being a SceneImpl.
SceneImpl& Prepared(Scene& scene)
{
    SceneImpl& self = static_cast<SceneImpl&>(scene);
    self.SyncQueries();
    return self;
}
} // namespace

bool Raycast(Scene& scene, const Vec3& origin, const Vec3& unitDir, float distance, RaycastCallbackBase& hits,
             uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter)
{
    // Cleared before the checks, so that refused input leaves no old hit behind. In that case
    // finalizeQuery is not called.
    hits.hasBlock = false;
    hits.nbTouches = 0;
    // NaN needs its own test because it passes the comparison with 0. An infinite distance is
    // allowed and is cut by UsableLength.
    if (!IsFinite(origin) || !IsUnit(unitDir) || std::isnan(distance) || distance < 0.0f)
        return false;
    SceneImpl& self = Prepared(scene);
    btAlignedObjectArray<Candidate<RaycastHit>>& found = self.queryScratch->rays;
    found.resize(0);
    QueryRun<RaycastHit> run{filterData, filter, found};
    const float length = UsableLength(self, origin, distance);
    const btVector3 from = ToBullet(origin);
    const btVector3 to = from + ToBullet(unitDir) * length;
    RayGather gather(run, origin, unitDir, from, to, length, (hitFlags & kHitMeshBothSides) != 0);
    if (length > 0.0f)
    {
        RayWalk walk(gather, from, to);
        self.queryBroadphase->rayTest(from, to, walk);
    }
    else
    {
        // A ray of length 0 can only start inside something.
        btVector3 low = from;
        btVector3 high = from;
        struct Point final : btBroadphaseAabbCallback
        {
            explicit Point(RayGather& g) : gather(g) {}
            bool process(const btBroadphaseProxy* proxy) override
            {
                // Called for its side effect: it adds the hit at distance 0 if the point lies
                // inside. Its answer is not needed, as no cast follows.
                gather.needsCollision(const_cast<btBroadphaseProxy*>(proxy));
                return true;
            }
            RayGather& gather;
        } point(gather);
        self.queryBroadphase->aabbTest(low, high, point);
    }
    return Deliver(found, hits, filterData.flags);
}

bool Sweep(Scene& scene, const Geometry& geometry, const Transform& pose, const Vec3& unitDir, float distance,
           SweepCallbackBase& hits, uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter)
{
    (void)hitFlags;
    hits.hasBlock = false;
    hits.nbTouches = 0;
    if (!UsableVolume(geometry, pose) || !IsUnit(unitDir) || std::isnan(distance) || distance < 0.0f)
        return false;
    SceneImpl& self = Prepared(scene);
    btAlignedObjectArray<Candidate<SweepHit>>& found = self.queryScratch->sweeps;
    found.resize(0);
    QueryRun<SweepHit> run{filterData, filter, found};
    QueryVolume volume(geometry);
    const btTransform start = ToBullet(pose);
    // Never added to the query world, so the sweep cannot find its own volume.
    btCollisionObject startObject;
    startObject.setCollisionShape(volume.shape);
    startObject.setWorldTransform(start);
    // A sweep too short for Bullet still finds what it starts in.
    const float length = std::max(UsableLength(self, pose.p, distance), 1e-6f);
    // Only the origin moves; start and end share one rotation.
    btTransform end = start;
    end.setOrigin(start.getOrigin() + ToBullet(unitDir) * length);
    SweepGather gather(run, *self.queryWorld, startObject, length, pose.p, unitDir);
    self.queryWorld->convexSweepTest(volume.shape, start, end, gather, 0.0f);
    // True only when the minimum raised the length, since UsableLength never returns more than
    // distance. With distance 0 the sweep runs 1e-6: a hit at 0 stays and one at 5e-7 is removed.
    // The list is compacted in place and keeps its order.
    if (distance < length)
    {
        // Hits beyond the asked distance (the sweep's minimum length) do not count.
        int kept = 0;
        for (int i = 0; i < found.size(); ++i)
        {
            if (found[i].hit.distance <= distance)
                found[kept++] = found[i];
        }
        found.resize(kept);
    }
    return Deliver(found, hits, filterData.flags);
}

bool Overlap(Scene& scene, const Geometry& geometry, const Transform& pose, OverlapCallbackBase& hits,
             const QueryFilterData& filterData, QueryFilterCallback* filter)
{
    hits.hasBlock = false;
    hits.nbTouches = 0;
    if (!UsableVolume(geometry, pose))
        return false;
    SceneImpl& self = Prepared(scene);
    btAlignedObjectArray<Candidate<OverlapHit>>& found = self.queryScratch->overlaps;
    found.resize(0);
    QueryRun<OverlapHit> run{filterData, filter, found};
    QueryVolume volume(geometry);
    // Passed to contactTest as an argument and never added to the world, so the volume does not
    // meet itself.
    btCollisionObject object;
    object.setCollisionShape(volume.shape);
    object.setWorldTransform(ToBullet(pose));
    OverlapGather gather(run);
    gather.m_Query = &object;
    self.queryWorld->contactTest(&object, gather);
    return Deliver(found, hits, filterData.flags);
}

// Returns 0 or 1, even when maxHits allows more. dir need not be of unit length, and both
// maxDistance and the reported distance are multiples of it.
uint32_t RaycastGeometry(const Vec3& origin, const Vec3& dir, const Geometry& geometry, const Transform& pose,
                         float maxDistance, uint32_t hitFlags, uint32_t maxHits, RaycastHit* hits)
{
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // Written as a negated comparison so that a NaN maxDistance is refused along with negative
    // ones.
    if (maxHits == 0 || hits == nullptr || !IsFinite(origin) || !std::isfinite(length) || length == 0.0f ||
        !(maxDistance >= 0.0f) || !geometry.isValid() || !IsValidPose(pose))
        return 0;
    // The ray's parameter runs along dir as given: distance d lies at origin + dir * d.
    const float reach = std::min(maxDistance, 1e9f / length);
    ShapeImpl shape;
    shape.geometry = geometry;
    shape.RebuildCollisionShape();
    btCollisionObject object;
    object.setCollisionShape(shape.collisionShape);
    const btTransform world = ToBullet(pose);
    object.setWorldTransform(world);
    object.setUserPointer(&shape);
    const btVector3 from = ToBullet(origin);
    // A start inside a primitive is settled before the cast, as in RayGather::needsCollision.
    if (PointInsidePrimitive(geometry, world, from))
    {
        RaycastHit& hit = hits[0];
        hit = RaycastHit();
        hit.flags = kHitPosition | kHitNormal | kHitDistance;
        hit.position = origin;
        hit.normal = {-dir.x / length, -dir.y / length, -dir.z / length};
        return 1;
    }
    // The shape's convex casts lose their precision over a long segment (far misses then report
    // hits millions of units out), so the segment is first cut to the part inside the shape's
    // bounds, widened well beyond the shape's collision margin (a cast that starts within it misses
    // what it starts next to); a ray that misses the bounds misses the shape.
    btVector3 boundsMin;
    btVector3 boundsMax;
    shape.collisionShape->getAabb(world, boundsMin, boundsMax);
    // A shape whose bounds have a diagonal of 10 is widened by 1.2 on each side.
    const float widening = 1.0f + 0.02f * (boundsMax - boundsMin).length();
    boundsMin -= btVector3(widening, widening, widening);
    boundsMax += btVector3(widening, widening, widening);
    // Both are parameters along dir, narrowed axis by axis to the part inside the bounds. With
    // bounds from -2 to 2 on x, a start at -10 and a step of 2, the ray is inside from 4 to 6.
    // Starting enter at 0 leaves out what lies behind the origin.
    float enter = 0.0f;
    float leave = reach;
    const float steps[3] = {dir.x, dir.y, dir.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const float start = from[axis];
        const float step = steps[axis];
        // The ray runs parallel to this pair of faces: it is between them all along or misses, and
        // dividing by the step is not possible.
        if (step == 0.0f)
        {
            if (start < boundsMin[axis] || start > boundsMax[axis])
                return 0;
            continue;
        }
        float first = (boundsMin[axis] - start) / step;
        float last = (boundsMax[axis] - start) / step;
        // For a negative step the upper face is reached first.
        if (first > last)
            std::swap(first, last);
        enter = std::max(enter, first);
        leave = std::min(leave, last);
        if (enter > leave)
            return 0;
    }
    const btVector3 clippedFrom = from + ToBullet(dir) * enter;
    const btVector3 to = from + ToBullet(dir) * leave;
    // Keeps the nearest result only. It lowers m_closestHitFraction, which RayGather leaves alone,
    // because there is no other shape behind this one to find.
    struct Closest final : btCollisionWorld::RayResultCallback
    {
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
        {
            m_closestHitFraction = result.m_hitFraction;
            best = result;
            // Bullet's shape info is only sure to exist during the callback, so it is copied by
            // value; best's own pointer to it is replaced after the cast.
            bestShapeInfo = result.m_localShapeInfo != nullptr ? *result.m_localShapeInfo : btCollisionWorld::LocalShapeInfo{};
            hasShapeInfo = result.m_localShapeInfo != nullptr;
            inWorld = normalInWorldSpace;
            // hasHit() tests this pointer, so without the assignment a hit would pass for a miss.
            m_collisionObject = result.m_collisionObject;
            return result.m_hitFraction;
        }
        btCollisionWorld::LocalRayResult best{nullptr, nullptr, btVector3(0.0f, 0.0f, 0.0f), 1.0f};
        btCollisionWorld::LocalShapeInfo bestShapeInfo{};
        bool hasShapeInfo = false;
        bool inWorld = true;
    } closest;
    if ((hitFlags & kHitMeshBothSides) == 0 && !IsFlippedHeightField(geometry))
        closest.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), clippedFrom),
                                    btTransform(btQuaternion::getIdentity(), to), &object, shape.collisionShape, world,
                                    closest);
    if (!closest.hasHit())
        return 0;
    closest.best.m_localShapeInfo = closest.hasShapeInfo ? &closest.bestShapeInfo : nullptr;
    // The cast ran on the clipped segment, so its world length is (leave - enter) * length.
    hits[0] = MakeRayHit(closest.best, closest.inWorld, &shape, world, clippedFrom, to, (leave - enter) * length);
    // Back to multiples of dir, counted from the original origin: with enter 4, a dir of length 2
    // and a hit 3 units into the clipped segment, the distance is 4 + 3 / 2 = 5.5.
    hits[0].distance = enter + hits[0].distance / length;
    // The shape is local to this call, so its pointer must not reach the caller.
    hits[0].shape = nullptr;
    hits[0].actor = nullptr;
    return 1;
}

// Reads the actor's pose directly, not the query proxy's, so it needs no SyncQueries. The shape
// must be attached to an actor.
Transform GetShapeGlobalPose(const Shape& shape)
{
    const ShapeImpl& self = static_cast<const ShapeImpl&>(shape);
    return Compose(self.actor->GetGlobalPose(), self.localPose);
}

} // namespace PhysicsKit
