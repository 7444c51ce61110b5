#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"
#include "Platform/PhysicsKit/Shape.h"

#include <cstdint>

// Scene and geometry queries: rays, sweeps of a convex volume and overlaps, filtered shape by
// shape through the caller's callback, with one blocking hit and any number of touches.
namespace PhysicsKit
{

class RigidActor;
class Scene;

// What a hit carries; a query fills only what its hit flags ask for.
enum HitFlag : uint32_t
{
    kHitPosition = 1,
    kHitNormal = 2,
    kHitDistance = 4,
    kHitUV = 8,
    kHitMeshBothSides = 128,
};

// Which shapes a query visits and how it treats them.
enum QueryFlag : uint32_t
{
    kQueryStatic = 1,
    kQueryDynamic = 2,
    kQueryPrefilter = 4,
    kQueryPostfilter = 8,
    // Stops at the first accepted hit and reports it as the block.
    kQueryAnyHit = 16,
    // Every accepted hit is a touch.
    kQueryNoBlock = 32,
};

enum QueryHitType : uint32_t
{
    kQueryHitNone = 0,
    kQueryHitTouch = 1,
    kQueryHitBlock = 2,
};

struct QueryHit
{
    RigidActor* actor = nullptr;
    Shape* shape = nullptr;
    // The tree's triangle for a triangle mesh, else 0xffffffff.
    uint32_t faceIndex = 0xffffffffu;
};

struct LocationHit : QueryHit
{
    uint32_t flags = 0;
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f;
};

struct RaycastHit : LocationHit
{
    float u = 0.0f;
    float v = 0.0f;
};

struct SweepHit : LocationHit
{
};

struct OverlapHit : QueryHit
{
};

struct QueryFilterData
{
    FilterData data;
    uint32_t flags = kQueryStatic | kQueryDynamic;
};

// Decides, shape by shape, what a candidate is. The post-filter sees the finished hit (a
// LocationHit for rays and sweeps).
class QueryFilterCallback
{
public:
    virtual QueryHitType preFilter(const FilterData& filterData, const Shape* shape, const RigidActor* actor,
                                   uint32_t& hitFlags) = 0;
    virtual QueryHitType postFilter(const FilterData& filterData, const QueryHit& hit) = 0;
    virtual ~QueryFilterCallback() = default;
};

// Receives a query's results: the closest blocking hit, and the touches no farther than it in
// batches of at most maxNbTouches (processTouches returns false to stop).
template <class Hit>
class HitCallback
{
public:
    HitCallback(Hit* touchBuffer, uint32_t touchCapacity) : touches(touchBuffer), maxNbTouches(touchCapacity) {}
    virtual ~HitCallback() = default;
    virtual bool processTouches(const Hit* buffer, uint32_t count) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    Hit block;
    bool hasBlock = false;
    Hit* touches;
    uint32_t maxNbTouches;
    // The touches of the last batch, left in the buffer when the query ends.
    uint32_t nbTouches = 0;
};

// A callback that keeps what fits in its buffer and drops the rest.
template <class Hit>
class HitBuffer : public HitCallback<Hit>
{
public:
    explicit HitBuffer(Hit* touchBuffer = nullptr, uint32_t touchCapacity = 0) : HitCallback<Hit>(touchBuffer, touchCapacity) {}
    bool processTouches(const Hit*, uint32_t) override { return false; }
};

using RaycastCallbackBase = HitCallback<RaycastHit>;
using SweepCallbackBase = HitCallback<SweepHit>;
using OverlapCallbackBase = HitCallback<OverlapHit>;

// Queries of a scene. The direction is a unit vector; shapes that leave the scene-query flag off
// are never seen. A ray or sweep that starts inside a shape hits it at distance 0 with the normal
// against the direction. Only sphere, capsule and box volumes sweep and overlap. Main thread, not
// while the scene simulates. False when nothing was reported (or the input is not usable).
bool Raycast(Scene& scene, const Vec3& origin, const Vec3& unitDir, float distance, RaycastCallbackBase& hits,
             uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter);
bool Sweep(Scene& scene, const Geometry& geometry, const Transform& pose, const Vec3& unitDir, float distance,
           SweepCallbackBase& hits, uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter);
bool Overlap(Scene& scene, const Geometry& geometry, const Transform& pose, OverlapCallbackBase& hits,
             const QueryFilterData& filterData, QueryFilterCallback* filter);

// A ray against one geometry at a pose; the direction is used as given. Writes at most one hit
// (shape and actor left null) and returns the count.
uint32_t RaycastGeometry(const Vec3& origin, const Vec3& dir, const Geometry& geometry, const Transform& pose,
                         float maxDistance, uint32_t hitFlags, uint32_t maxHits, RaycastHit* hits);

// The world pose of a shape: its actor's pose times its local pose.
Transform GetShapeGlobalPose(const Shape& shape);

} // namespace PhysicsKit
