/*
 * Answers raycasts against the physics scene. Single rays go to the query buffers owned by the
 * physics manager, while a batch of segments is solved here. The batch makes one overlap query
 * with a box around all segments, whose filter callback gathers candidate shapes, and then tests
 * each segment against those candidates directly, without going back to the scene. Bounding boxes
 * weed out far segments and shapes before the exact geometry test. The candidate lists last for
 * one call, so nothing is carried over between batches.
 */
#include "Runtime/Dynamics/PhysicsRaycast.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SceneQueries.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <algorithm>
#include <cmath>

namespace
{
// Padding added to each side of the boxes. A segment along an axis has no thickness in the other
// two directions, and a flat shape has none in one, so rounding could otherwise make touching
// boxes miss each other.
constexpr float kBoundsSlack = 1e-5f;
constexpr float kShortestSegment = 1e-6f;

// The pointers are borrowed from the scene and are good only for the batch that gathered them.
struct Candidate
{
    PhysicsKit::RigidActor* actor = nullptr;
    PhysicsKit::Shape* shape = nullptr;
    int32_t faceIndex = -1;
};

// A box by centre and half extents.
struct CentredBox
{
    Vector3f centre;
    Vector3f extent;
};

// Boxes overlap when, on every axis, their centres are no further apart than the two half extents
// together. Touching counts: centres 3 apart with half extents 1 and 2 give 3 <= 3.
bool Overlaps(const CentredBox& a, const CentredBox& b)
{
    return std::fabs(a.centre.x - b.centre.x) <= a.extent.x + b.extent.x &&
           std::fabs(a.centre.y - b.centre.y) <= a.extent.y + b.extent.y &&
           std::fabs(a.centre.z - b.centre.z) <= a.extent.z + b.extent.z;
}

CentredBox BoxOfSegment(const Vector3f& start, const Vector3f& end)
{
    // Half the segment serves as both the offset to the centre and, made positive, the extent.
    // From (0, 0, 0) to (4, -2, 0) it is (2, -1, 0), so the centre is (2, -1, 0) and the extent
    // (2, 1, 0) plus the slack.
    const Vector3f half = (end - start) * 0.5f;
    return {start + half, Vector3f(std::fabs(half.x) + kBoundsSlack, std::fabs(half.y) + kBoundsSlack,
                                   std::fabs(half.z) + kBoundsSlack)};
}

// Gathers the shapes that pass the query rules into two lists, height fields apart, and reports
// nothing to the kit: the overlap only walks the broad phase.
class CollectBroadphaseTerrain final : public PhysicsKit::QueryFilterCallback
{
public:
    CollectBroadphaseTerrain(int32_t layerMask, QueryTriggerInteraction triggers, Candidate* others, Candidate* fields,
                             size_t capacity)
        : m_Filter(PhysicsKit::kQueryHitTouch, layerMask, triggers), m_Others(others), m_Fields(fields), m_Capacity(capacity)
    {
    }

    // Does its work as a side effect: a shape that passes is noted in one of the lists, and the
    // answer is still "no hit". The kit therefore keeps offering shapes and the hit buffer stays
    // empty.
    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape* shape,
                                       const PhysicsKit::RigidActor* actor, uint32_t&) override
    {
        if (shape == nullptr || !m_Filter.Accepts(filterData, *shape, actor))
            return PhysicsKit::kQueryHitNone;
        const bool field = shape->getGeometryType() == PhysicsKit::kGeometryHeightField;
        Candidate* list = field ? m_Fields : m_Others;
        size_t& count = field ? fieldCount : otherCount;
        // Each list holds at most m_Capacity entries and its count stops there; shapes offered
        // after that are dropped, so which ones remain depends on the kit's visiting order.
        if (count < m_Capacity)
            list[count++] = {const_cast<PhysicsKit::RigidActor*>(actor), const_cast<PhysicsKit::Shape*>(shape), -1};
        return PhysicsKit::kQueryHitNone;
    }
    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData&, const PhysicsKit::QueryHit&) override
    {
        return PhysicsKit::kQueryHitNone;
    }

    size_t otherCount = 0;
    size_t fieldCount = 0;

private:
    CastFilter m_Filter;
    Candidate* m_Others;
    Candidate* m_Fields;
    size_t m_Capacity;
};

// The closest hit of one segment among the candidates whose bounds meet it.
bool SegmentRaycastClosest(const Vector3f& origin, const Vector3f& direction, float length, const Candidate* candidates,
                           const CentredBox* bounds, size_t count, bool acceptZeroDistance, BatchedRaycastHit& result)
{
    const CentredBox rayBox = BoxOfSegment(origin, origin + direction * length);
    const uint32_t hitFlags = acceptZeroDistance ? (PhysicsKit::kHitPosition | PhysicsKit::kHitNormal)
                                                 : (PhysicsKit::kHitPosition | PhysicsKit::kHitNormal | PhysicsKit::kHitDistance);
    // The test below is strictly greater, so a minimum of 0 drops a hit at distance 0, as when the
    // segment starts inside a shape, while -1 lets it through.
    const float minimum = acceptZeroDistance ? -1.0f : 0.0f;
    float best = std::numeric_limits<float>::infinity();
    bool found = false;
    for (size_t i = 0; i < count; ++i)
    {
        if (candidates[i].shape == nullptr || !Overlaps(bounds[i], rayBox))
            continue;
        const PhysicsKit::Shape& shape = *candidates[i].shape;
        PhysicsKit::RaycastHit hit;
        // Writing the comparison as a negated "greater than" also rejects a distance that is not a
        // number.
        if (PhysicsKit::RaycastGeometry(ToKit(origin), ToKit(direction), shape.getGeometry(),
                                        PhysicsKit::GetShapeGlobalPose(shape), length, hitFlags, 1, &hit) == 0 ||
            !(hit.distance > minimum))
            continue;
        const Vector3f point = FromKit(hit.position);
        const Vector3f offset = point - origin;
        // Candidates are ranked by the squared distance from the origin to the hit point, which
        // orders them as the real distance would and needs no square root.
        const float distance2 = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
        const Collider* collider = static_cast<const Collider*>(shape.userData);
        // On a tie the earlier candidate stays. Trigger colliders give no hit here, whatever the
        // trigger rule let into the candidate list.
        if (distance2 >= best || collider == nullptr || collider->GetIsTrigger())
            continue;
        best = distance2;
        found = true;
        // A nearer candidate later in the loop overwrites all of these fields, so result is
        // meaningful only when the function returns true.
        result.point = point;
        result.normal = FromKit(hit.normal);
        result.colliderInstanceID = collider->GetInstanceID();
        const Rigidbody* body = collider->GetAttachedRigidbody();
        // A collider without a body reports its own ID in the body field, so the field is filled
        // for every hit.
        result.bodyInstanceID = body != nullptr ? body->GetInstanceID() : collider->GetInstanceID();
    }
    return found;
}
} // namespace

// Writes at most one hit per segment, packed from the start of results in segment order, and
// returns how many. The caller must provide room for segments.size() entries. Segments that hit
// nothing leave no gap, so segmentIndex is the way back to the input: if only segments 1 and 4 of
// five hit, results[0] has index 1, results[1] has index 4 and the return value is 2. No scene, no
// segments or a candidate limit below 1 gives 0 and leaves results alone.
size_t PhysicsRaycast::BatchedRaycast(const dynamic_array<RaycastSegment>& segments, BatchedRaycastHit* results,
                                      int32_t layerMask, bool includeDynamic, int32_t maxCandidates,
                                      QueryTriggerInteraction triggers, bool acceptZeroDistance)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (maxCandidates < 1 || segments.empty() || scene == nullptr)
        return 0;
    // Grows one box over both ends of every segment. It starts from a real point, not from zero,
    // so the world origin is not pulled in.
    Vector3f low = segments[0].start;
    Vector3f high = segments[0].start;
    for (const RaycastSegment& segment : segments)
    {
        for (const Vector3f& p : {segment.start, segment.end})
        {
            low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    }
    // The slack also keeps the query box from having zero thickness when all segments lie in one
    // plane or on one line.
    low = low - Vector3f(kBoundsSlack, kBoundsSlack, kBoundsSlack);
    high = high + Vector3f(kBoundsSlack, kBoundsSlack, kBoundsSlack);

    const size_t capacity = size_t(maxCandidates);
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    dynamic_array<Candidate> fields(kMemTempAlloc);
    dynamic_array<CentredBox> bounds(kMemTempAlloc);
    // Both lists get full size up front, since the collector writes through raw pointers and
    // cannot grow them.
    candidates.resize(capacity);
    fields.resize(capacity);
    CollectBroadphaseTerrain collect(layerMask, triggers, candidates.data(), fields.data(), capacity);
    PhysicsKit::QueryFilterData filterData;
    // The prefilter flag is what makes the kit call preFilter; without it nothing would be
    // gathered. Static actors are always searched, dynamic ones only on request.
    filterData.flags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryPrefilter | (includeDynamic ? PhysicsKit::kQueryDynamic : 0u);
    PhysicsKit::HitBuffer<PhysicsKit::OverlapHit> none;
    const Vector3f centre = (low + high) * 0.5f;
    PhysicsKit::Overlap(*scene, PhysicsKit::Geometry::Box(ToKit((high - low) * 0.5f)), {{}, ToKit(centre)}, none, filterData,
                        &collect);

    // Height fields win the last places when there are more candidates than room.
    const size_t count = std::min(collect.otherCount + collect.fieldCount, capacity);
    // Fills from the back. With room for 4, three other shapes and two height fields, count is 4:
    // the fields take places 3 and 2, the third other shape is overwritten and the first two stay.
    // When everything fits, the fields simply land behind the others.
    for (size_t i = 0; i < collect.fieldCount && i < count; ++i)
        candidates[count - 1 - i] = fields[i];
    bounds.resize(count);
    bool anyBounds = false;
    for (size_t i = 0; i < count; ++i)
    {
        const PhysicsKit::Shape& shape = *candidates[i].shape;
        const PhysicsKit::Bounds3 box =
            PhysicsKit::getGeometryWorldBounds(shape.getGeometry(), PhysicsKit::GetShapeGlobalPose(shape), 1.0f);
        const Vector3f boxLow = FromKit(box.minimum);
        const Vector3f boxHigh = FromKit(box.maximum);
        const Vector3f half = (boxHigh - boxLow) * 0.5f;
        // bounds[i] belongs to candidates[i], so neither array may be reordered on its own from
        // here on.
        bounds[i] = {boxLow + half, half + Vector3f(kBoundsSlack, kBoundsSlack, kBoundsSlack)};
        anyBounds = true;
    }

    size_t written = 0;
    for (size_t s = 0; s < segments.size() && anyBounds; ++s)
    {
        const RaycastSegment& segment = segments[s];
        const CentredBox segmentBox = BoxOfSegment(segment.start, segment.end);
        // A cheap pass first: a segment whose box meets no candidate skips the square root and the
        // exact tests.
        bool near = false;
        for (size_t i = 0; i < count && !near; ++i)
            near = Overlaps(segmentBox, bounds[i]);
        if (!near)
            continue;
        const Vector3f delta = segment.end - segment.start;
        const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        // A segment this short has no usable direction, and dividing by its length could blow up.
        // The negated form skips a length that is not a number as well.
        if (!(length > kShortestSegment))
            continue;
        BatchedRaycastHit hit;
        if (SegmentRaycastClosest(segment.start, delta * (1.0f / length), length, candidates.data(), bounds.data(), count,
                                  acceptZeroDistance, hit))
        {
            hit.segmentIndex = int32_t(s);
            results[written++] = hit;
        }
    }
    return written;
}

bool PhysicsRaycast::Raycast(const Ray& ray, int32_t layerMask, QueryTriggerInteraction triggers, RaycastHit& hit,
                             float maxDistance)
{
    // The manager is taken by reference, so the global managers must be loaded before this or
    // RaycastAll is called.
    return GetPhysicsManager().GetSceneQueryBuffers().Raycast(ray, hit, layerMask, triggers, maxDistance);
}

dynamic_array<RaycastHit>& PhysicsRaycast::RaycastAll(const Ray& ray, int32_t layerMask, QueryTriggerInteraction triggers,
                                                      dynamic_array<RaycastHit>& hits, float maxDistance)
{
    const dynamic_array<RaycastHit>& found =
        GetPhysicsManager().GetSceneQueryBuffers().RaycastAll(ray, layerMask, triggers, maxDistance);
    // The found hits live in the buffers all queries share, so they are copied into the caller's
    // array. They are appended: hits already there stay in front, and a caller that wants only the
    // new ones clears the array first.
    hits.reserve(hits.size() + found.size());
    for (const RaycastHit& hit : found)
        hits.push_back(hit);
    return hits;
}

GameObject* PhysicsRaycast::GetHitOwner(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body comes first, so a hit on a child collider is credited to the object that carries
    // the Rigidbody. Only a collider without a body answers with its own object.
    if (Rigidbody* body = hit.collider->GetAttachedRigidbody())
        return &body->GetGameObject();
    return &hit.collider->GetGameObject();
}

void PhysicsRaycastCreate(RuntimeCallbackRegistry& registry)
{
    // The interface becomes reachable when the registry runs the first callback, not when this
    // function returns.
    registry.Register([](void*) { InstallModuleInterface<PhysicsRaycast, IRaycast>(&SetRaycastInterface, kMemPhysics); },
                      [](void*) {
                          UninstallModuleInterface<PhysicsRaycast, IRaycast>(&GetRaycastInterface, &SetRaycastInterface,
                                                                             kMemPhysics);
                      },
                      0, nullptr);
}
