/*
 * Answers ray, circle and point queries by handing a small callback object to the world, which
 * reports fixtures to it. Accepted filters those fixtures by trigger setting, layer and depth
 * before they are collected in temporary arrays, sorted and copied to the caller. Raycast calls
 * OverlapPointColliders for the colliders that hold its origin, and GetRayIntersection in turn
 * uses Raycast to find candidates that it then tests in their own planes. CircleCast takes
 * candidates from a box query and computes a time of impact for each. The queries keep no state
 * between calls.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Replaces an infinite distance and also a finite one so long that its squared length overflows a
// float.
constexpr float kInfiniteDistance = 100000.0f;
// Compared with squared lengths, so the limit on the length itself is 2^-23, about 1.2e-7.
constexpr float kMinSquaredLength = 1.4210855e-14f; // 2^-46
constexpr float kLargest = 3.4028235e38f;

// The defaults let through every layer, the whole finite depth range and triggers.
struct QueryFilter
{
    int32_t layerMask = -1;
    float minDepth = -kLargest;
    float maxDepth = kLargest;
    bool hitTriggers = true;
};

// Puts a depth range into the form Accepted compares against, with the smaller end first.
void PrepareDepth(float& minDepth, float& maxDepth)
{
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -kLargest;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = kLargest;
    // Callers may pass the ends in either order: GetRayIntersection gives 10 and -90 for a ray
    // running down z, and the filter then holds -90 to 10. Swapping equal ends changes nothing.
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

// Built anew for each query, so a changed trigger setting counts from the next call on. Without
// settings, triggers are hit.
QueryFilter MakeFilter(int32_t layerMask, float minDepth, float maxDepth)
{
    QueryFilter filter;
    filter.layerMask = layerMask;
    PrepareDepth(minDepth, maxDepth);
    filter.minDepth = minDepth;
    filter.maxDepth = maxDepth;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    filter.hitTriggers = settings == nullptr || settings->GetQueriesHitTriggers();
    return filter;
}

// A forced request overrides the setting; GetRayIntersection relies on that, since a ray along z
// finds its colliders only through the start-inside path.
bool StartInsideAllowed(bool forced)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return forced || settings == nullptr || settings->GetQueriesStartInColliders();
}

float DepthOf(const Collider2D& collider)
{
    return collider.GetGameObject().GetTransform().GetPosition().z;
}

// The fixture's collider when the filter takes it, else null.
Collider2D* Accepted(const PhysicsKit2D::Fixture& fixture, const QueryFilter& filter)
{
    // Sensors are dropped first, before the collider and its transform are looked up.
    if (fixture.IsSensor() && !filter.hitTriggers)
        return nullptr;
    Collider2D* collider = static_cast<Collider2D*>(PhysicsKit2D::GetUserData(fixture));
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return nullptr;
    // The range check must come before the shift, because shifting a 32-bit value by 32 or more is
    // undefined. Layer 8 passes when the mask has bit 0x100.
    const uint32_t layer = collider->GetGameObject().GetLayer();
    if (layer > 31 || (uint32_t(filter.layerMask) & (1u << layer)) == 0)
        return nullptr;
    const float z = DepthOf(*collider);
    // Both ends are inclusive, so a collider lying exactly at minDepth or maxDepth is accepted.
    return z >= filter.minDepth && z <= filter.maxDepth ? collider : nullptr;
}

// No result set grows past the world's shapes: each collider has at least one.
size_t ResultCap(PhysicsKit2D::World& world)
{
    // The clamp comes before the conversion, as a negative count would turn into a huge size_t.
    return size_t(std::max(world.GetProxyCount(), 0));
}

Vector2f Add(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}

Vector2f Sub(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

Vector2f Scale(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}

// A zero vector stays zero instead of becoming NaN, so a cast without a direction has its end at
// its origin.
Vector2f Normalized(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0.0f, 0.0f);
}

float SquaredLength(const Vector2f& v)
{
    return v.x * v.x + v.y * v.y;
}

// Keeps one hit per collider, the one of the smallest fraction.
void AddOrReplace(dynamic_array<RaycastHit2D>& hits, const RaycastHit2D& hit, size_t cap)
{
    // A collider can own several fixtures, and each may report a hit. With fractions 0.6 and then
    // 0.4 the second replaces the first; on a tie the earlier one stays.
    for (RaycastHit2D& existing : hits)
    {
        if (existing.collider == hit.collider)
        {
            if (hit.fraction < existing.fraction)
                existing = hit;
            return;
        }
    }
    // The cap limits new colliders only; a nearer hit for a collider already listed still replaces
    // it when the array is full.
    if (hits.size() < cap)
        hits.push_back(hit);
}

// Stability matters: start-inside hits all have fraction 0 and were added in ascending z, and that
// order survives the sort.
void SortByFraction(dynamic_array<RaycastHit2D>& hits)
{
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

int32_t CopyOut(const dynamic_array<RaycastHit2D>& found, RaycastHit2D* hits, int32_t capacity, bool scale)
{
    const int32_t count = std::min<int32_t>(capacity, int32_t(found.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        hits[i] = found[size_t(i)];
        if (scale)
            hits[i].fraction *= kInfiniteDistance;
    }
    return count;
}

// Gathers hits along the whole ray in the order the world reports them, which is not by distance;
// Raycast sorts them afterwards.
struct RaycastQuery final : PhysicsKit2D::RayCastCallback
{
    QueryFilter filter;
    Vector2f origin;
    size_t cap = 0;
    dynamic_array<RaycastHit2D> hits{kMemTempAlloc};

    float ReportFixture(PhysicsKit2D::Fixture* fixture, const PhysicsKit2D::Vec2& point, const PhysicsKit2D::Vec2& normal,
                        float fraction) override
    {
        Collider2D* collider = Accepted(*fixture, filter);
        // -1 tells the library to ignore this fixture and go on with the ray unshortened.
        if (collider == nullptr)
            return -1.0f;
        RaycastHit2D hit;
        hit.point = Vector2f(point.x, point.y);
        hit.centroid = hit.point;
        hit.normal = Vector2f(normal.x, normal.y);
        hit.fraction = fraction;
        // Measured from the hit point, so it is a world length and needs no scaling when the
        // distance was infinite.
        hit.distance = fraction == 0.0f ? 0.0f : std::sqrt(SquaredLength(Sub(hit.point, origin)));
        hit.collider = collider;
        AddOrReplace(hits, hit, cap);
        // 1 keeps the ray at full length, so fixtures behind this one are reported too. Returning
        // the fraction would clip the ray here and lose them.
        return 1.0f;
    }
};

// Collects each collider once, whichever of its fixtures holds the point. Returning true keeps the
// world's query going.
struct OverlapPointQuery final : PhysicsKit2D::QueryCallback
{
    QueryFilter filter;
    PhysicsKit2D::Vec2 point;
    size_t cap = 0;
    dynamic_array<Collider2D*>* colliders = nullptr;

    bool ReportFixture(PhysicsKit2D::Fixture* fixture) override
    {
        Collider2D* collider = Accepted(*fixture, filter);
        if (collider == nullptr || colliders->size() >= cap)
            return true;
        // Comes before the shape test, so further fixtures of a collider already found cost no
        // TestPoint.
        if (std::find(colliders->begin(), colliders->end(), collider) != colliders->end())
            return true;
        // The world's query compares bounding boxes only; this test decides whether the shape
        // itself holds the point.
        if (fixture->TestPoint(point))
            colliders->push_back(collider);
        return true;
    }
};

// A fixture the circle's box meets, once however many of its children the box meets.
struct CircleCandidateQuery final : PhysicsKit2D::QueryCallback
{
    // Fixtures are kept rather than colliders, because each needs its own time of impact;
    // CircleCast merges them by collider at the end.
    QueryFilter filter;
    size_t cap = 0;
    dynamic_array<PhysicsKit2D::Fixture*> fixtures{kMemTempAlloc};

    bool ReportFixture(PhysicsKit2D::Fixture* fixture) override
    {
        if (Accepted(*fixture, filter) == nullptr || fixtures.size() >= cap)
            return true;
        if (std::find(fixtures.begin(), fixtures.end(), fixture) == fixtures.end())
            fixtures.push_back(fixture);
        return true;
    }
};

// The manifold of one child of a fixture's shape (A, under its body's transform) against the
// cast circle (B).
bool CircleManifold(const PhysicsKit2D::Fixture& fixture, int32_t child, const PhysicsKit2D::CircleShape& circle,
                    const PhysicsKit2D::Transform& circlePose, PhysicsKit2D::WorldManifold& world)
{
    const PhysicsKit2D::Shape* shape = fixture.GetShape();
    const PhysicsKit2D::Transform& pose = fixture.GetBody()->GetTransform();
    PhysicsKit2D::Manifold manifold;
    // Stays 0 for a shape type the switch does not handle, which then counts as no contact.
    manifold.pointCount = 0;
    float radius = shape->m_radius;
    switch (shape->GetType())
    {
        case PhysicsKit2D::Shape::e_circle:
            b2CollideCircles(&manifold, static_cast<const PhysicsKit2D::CircleShape*>(shape), pose, &circle, circlePose);
            break;
        case PhysicsKit2D::Shape::e_polygon:
            b2CollidePolygonAndCircle(&manifold, static_cast<const PhysicsKit2D::PolygonShape*>(shape), pose, &circle,
                                      circlePose);
            break;
        case PhysicsKit2D::Shape::e_edge:
            b2CollideEdgeAndCircle(&manifold, static_cast<const PhysicsKit2D::EdgeShape*>(shape), pose, &circle, circlePose);
            break;
        case PhysicsKit2D::Shape::e_chain:
        {
            // The library collides a circle with single edges, so the chain's child is copied into
            // a temporary edge. This is the one case that uses the child index, and the edge's
            // radius replaces the chain's.
            PhysicsKit2D::EdgeShape edge;
            static_cast<const PhysicsKit2D::ChainShape*>(shape)->GetChildEdge(&edge, child);
            radius = edge.m_radius;
            b2CollideEdgeAndCircle(&manifold, &edge, pose, &circle, circlePose);
            break;
        }
        default: break;
    }
    if (manifold.pointCount <= 0)
        return false;
    // The fixture is shape A and the circle B, so the normal points from the fixture's surface
    // towards the circle. Swapping the two would flip the normals CircleCast returns.
    world.Initialize(&manifold, pose, radius, circlePose, circle.m_radius);
    return true;
}
} // namespace

namespace Physics2DQueries
{

int32_t Raycast(const Vector2f& origin, const Vector2f& directionIn, float distance, int32_t layerMask, float minDepth,
                float maxDepth, bool forceStartInside, RaycastHit2D* hits, int32_t capacity)
{
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    if (capacity <= 0 || hits == nullptr || world == nullptr)
        return 0;
    const Vector2f direction = Normalized(directionIn);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    if (infinite)
        distance = kInfiniteDistance;
    Vector2f end = Add(origin, Scale(direction, distance));
    const float travelled = SquaredLength(Sub(end, origin));
    // A finite distance such as 1e20 overflows when squared, so the ray is cut to 100000 units to
    // keep the later length calculations finite.
    if (!std::isfinite(travelled))
        end = Add(origin, Scale(direction, kInfiniteDistance));

    RaycastQuery query;
    query.filter = MakeFilter(layerMask, minDepth, maxDepth);
    query.origin = origin;
    query.cap = ResultCap(*world);
    // Computed again because the end may just have moved.
    const float length2 = SquaredLength(Sub(end, origin));
    if (StartInsideAllowed(forceStartInside))
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        OverlapPointColliders(origin, layerMask, query.filter.minDepth, query.filter.maxDepth, inside);
        // No surface was crossed, so the normal points back against the ray; for a ray without
        // length it is zero.
        const Vector2f back = length2 > kMinSquaredLength ? Normalized(Sub(origin, end)) : Vector2f(0.0f, 0.0f);
        for (Collider2D* collider : inside)
        {
            // Distance and fraction keep their default 0. These hits go in before the cast, so a
            // hit the cast reports for the same collider cannot replace them.
            RaycastHit2D hit;
            hit.centroid = origin;
            hit.point = origin;
            hit.normal = back;
            hit.collider = collider;
            AddOrReplace(query.hits, hit, query.cap);
        }
    }
    // The library's ray cast needs a ray of nonzero length. Below the limit only the start-inside
    // hits are returned, still in ascending z.
    if (length2 > kMinSquaredLength)
    {
        world->RayCast(&query, PhysicsKit2D::Vec2(origin.x, origin.y), PhysicsKit2D::Vec2(end.x, end.y));
        SortByFraction(query.hits);
    }
    return CopyOut(query.hits, hits, capacity, infinite);
}

int32_t OverlapPointColliders(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                              dynamic_array<Collider2D*>& colliders)
{
    // Cleared before the world check, so the caller never sees colliders from an earlier call.
    colliders.clear();
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return 0;
    OverlapPointQuery query;
    query.filter = MakeFilter(layerMask, minDepth, maxDepth);
    query.point = PhysicsKit2D::Vec2(point.x, point.y);
    query.cap = ResultCap(*world);
    query.colliders = &colliders;
    PhysicsKit2D::AABB box;
    // A box of no size at the point picks out the fixtures whose bounding boxes hold it.
    box.lowerBound = query.point;
    box.upperBound = query.point;
    world->QueryAABB(&query, box);
    std::stable_sort(colliders.begin(), colliders.end(),
                     [](const Collider2D* a, const Collider2D* b) { return DepthOf(*a) < DepthOf(*b); });
    return int32_t(colliders.size());
}

int32_t GetRayIntersection(const Ray& ray, float distance, int32_t layerMask, dynamic_array<RaycastHit2D>& hits)
{
    hits.clear();
    const Vector3f& o = ray.origin;
    Vector3f d = ray.direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // With unit length, t further down is the distance travelled along the 3D ray.
    d = length > 0.0f ? Vector3f(d.x / length, d.y / length, d.z / length) : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float span = infinite ? kInfiniteDistance : distance;
    const float zStart = o.z;
    const float zEnd = o.z + span * d.z;
    // A ray that stays at one z crosses no collider plane. The negated comparison also turns away
    // NaN.
    if (!(std::fabs(zStart - zEnd) > 0.000001f))
        return 0;
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return 0;
    const size_t cap = ResultCap(*world);
    dynamic_array<RaycastHit2D> flat(kMemTempAlloc);
    // Raycast writes straight into this array, so it needs its full size first and is cut to the
    // count afterwards. The cap leaves room for every collider.
    flat.resize(cap);
    const Vector2f origin2(o.x, o.y);
    // Left unnormalized on purpose, since its length is the share of the ray lying in the plane:
    // direction (0.6, 0, 0.8) over a span of 10 gives a 2D cast of length 6. Passing zStart and
    // zEnd as depths limits the candidates to planes the ray reaches.
    const Vector2f along(d.x, d.y);
    // The 2D part of the ray over the same span; with a vertical ray a zero-length one, which
    // finds the colliders under the origin.
    const int32_t count = Raycast(origin2, along, span * std::sqrt(SquaredLength(along)), layerMask, zStart, zEnd, true,
                                  flat.data(), int32_t(cap));
    flat.resize(size_t(count));
    const bool forward = zEnd > zStart;
    // Orders candidates by when the ray reaches their planes, which means descending z for a ray
    // going down.
    std::stable_sort(flat.begin(), flat.end(), [forward](const RaycastHit2D& a, const RaycastHit2D& b) {
        return forward ? DepthOf(*a.collider) < DepthOf(*b.collider) : DepthOf(*a.collider) > DepthOf(*b.collider);
    });
    for (const RaycastHit2D& found : flat)
    {
        // The plane z = the collider's depth, facing along the ray's z.
        const float z = DepthOf(*found.collider);
        if (d.z == 0.0f)
            continue;
        // From z -10 with d.z 0.8, a collider at z 0 gives t = 12.5.
        const float t = (z - o.z) / d.z;
        if (!(t >= 0.0f))
            continue;
        const Vector2f p(o.x + t * d.x, o.y + t * d.y);
        // The flat cast only shows that the ray passes over the collider somewhere. The ray may be
        // beside the shape when it reaches that z, so the crossing point itself is tested.
        if (!found.collider->OverlapPoint(p))
            continue;
        // The normal and centroid stay those of the flat cast; point, distance and fraction are
        // replaced.
        RaycastHit2D hit = found;
        hit.point = p;
        hit.distance = infinite ? t : t / span;
        hit.fraction = hit.distance;
        hits.push_back(hit);
    }
    return int32_t(hits.size());
}

int32_t CircleCast(const Vector2f& origin, const Vector2f& directionIn, float distance, int32_t layerMask,
                   RaycastHit2D* hits, int32_t capacity, float radius, float minDepth, float maxDepth)
{
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    if (!(radius > 0.0001f) || capacity <= 0 || hits == nullptr || world == nullptr)
        return 0;
    const Vector2f direction = Normalized(directionIn);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    if (infinite)
        distance = kInfiniteDistance;
    const Vector2f end = Add(origin, Scale(direction, distance));

    PhysicsKit2D::CircleShape circle;
    circle.m_radius = radius;
    // The centre sits at the shape's origin, so a pose's position is the circle's centre.
    circle.m_p.SetZero();
    CircleCandidateQuery candidates;
    candidates.filter = MakeFilter(layerMask, minDepth, maxDepth);
    candidates.cap = ResultCap(*world);
    PhysicsKit2D::AABB box;
    // Encloses the circle at both ends and all between: from (0, 0) along x for 10 with radius
    // 0.5, the box runs from (-0.5, -0.5) to (10.5, 0.5).
    box.lowerBound = PhysicsKit2D::Vec2(std::min(origin.x, end.x) - radius, std::min(origin.y, end.y) - radius);
    box.upperBound = PhysicsKit2D::Vec2(std::max(origin.x, end.x) + radius, std::max(origin.y, end.y) + radius);
    world->QueryAABB(&candidates, box);
    const bool startInside = StartInsideAllowed(false);

    struct Candidate
    {
        PhysicsKit2D::Fixture* fixture;
        int32_t child;
        float fraction;
        float distance;
        Vector2f position;
    };
    dynamic_array<Candidate> accepted(kMemTempAlloc);
    PhysicsKit2D::DistanceProxy castProxy;
    castProxy.Set(&circle, 0);
    // Moves the circle from origin at t = 0 to end at t = 1 without rotation, so the time of
    // impact is directly the fraction of the cast.
    PhysicsKit2D::Sweep castSweep;
    castSweep.localCenter.SetZero();
    castSweep.c0 = PhysicsKit2D::Vec2(origin.x, origin.y);
    castSweep.c = PhysicsKit2D::Vec2(end.x, end.y);
    castSweep.a0 = castSweep.a = 0.0f;
    castSweep.alpha0 = 0.0f;
    for (PhysicsKit2D::Fixture* fixture : candidates.fixtures)
    {
        const PhysicsKit2D::Shape* shape = fixture->GetShape();
        const PhysicsKit2D::Transform& pose = fixture->GetBody()->GetTransform();
        // The fixture's body stands still during the cast, so start and end of its sweep are
        // equal. The zero local centre makes the sweep follow the body's origin rather than its
        // centre of mass.
        PhysicsKit2D::Sweep still;
        still.localCenter.SetZero();
        still.c0 = still.c = pose.p;
        still.a0 = still.a = pose.q.GetAngle();
        still.alpha0 = 0.0f;
        // Child -1 means that no child has been hit yet.
        Candidate best{fixture, -1, 1.0f, 0.0f, origin};
        for (int32_t child = 0; child < shape->GetChildCount(); ++child)
        {
            PhysicsKit2D::TOIInput input;
            input.proxyA.Set(shape, child);
            input.proxyB = castProxy;
            input.sweepA = still;
            input.sweepB = castSweep;
            // Once a child is hit, the remaining ones are searched only up to that fraction.
            input.tMax = best.fraction;
            PhysicsKit2D::TOIOutput output;
            b2TimeOfImpact(&output, &input);
            float t;
            if (output.state == PhysicsKit2D::TOIOutput::e_touching)
            {
                t = output.t;
                // A touch at the very start may be mere contact or a real overlap. With
                // start-inside hits off, only the overlap is skipped, so a circle resting against
                // a surface still reports it.
                if (t <= 1.1920929e-6f && !startInside &&
                    PhysicsKit2D::ShapesOverlap(*shape, pose, circle,
                                                PhysicsKit2D::Transform(castSweep.c0, PhysicsKit2D::Rot(0.0f))))
                    continue;
            }
            else if (output.state == PhysicsKit2D::TOIOutput::e_overlapped && startInside)
                t = 0.0f;
            else
                continue;
            // The first hit is taken even at fraction 1, the very end of the cast; later children
            // must be strictly nearer.
            if (best.child >= 0 && !(t < best.fraction))
                continue;
            best.child = child;
            best.fraction = t;
            best.position = Add(origin, Scale(Sub(end, origin), t));
            best.distance = std::sqrt(SquaredLength(Sub(best.position, origin)));
        }
        if (best.child >= 0)
            accepted.push_back(best);
    }
    // Sorting before the merge means the first hit kept for a collider is its nearest, so the
    // found array needs no sort of its own.
    std::stable_sort(accepted.begin(), accepted.end(),
                     [](const Candidate& a, const Candidate& b) { return a.fraction < b.fraction; });
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    for (const Candidate& candidate : accepted)
    {
        const PhysicsKit2D::Transform castPose(PhysicsKit2D::Vec2(candidate.position.x, candidate.position.y),
                                               PhysicsKit2D::Rot(0.0f));
        PhysicsKit2D::WorldManifold manifold;
        // A candidate that yields no contact point at its stopping position is dropped, as it
        // would have neither point nor normal.
        if (!CircleManifold(*candidate.fixture, candidate.child, circle, castPose, manifold))
            continue;
        RaycastHit2D hit;
        hit.point = Vector2f(manifold.points[0].x, manifold.points[0].y);
        hit.normal = Vector2f(manifold.normal.x, manifold.normal.y);
        hit.fraction = candidate.fraction;
        hit.distance = candidate.distance;
        hit.centroid = candidate.position;
        hit.collider = static_cast<Collider2D*>(PhysicsKit2D::GetUserData(*candidate.fixture));
        AddOrReplace(found, hit, candidates.cap);
    }
    return CopyOut(found, hits, capacity, infinite);
}

} // namespace Physics2DQueries
