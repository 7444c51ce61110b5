/*
 * Turns a link's two ends into geometry: frames that carry points into link coordinates, tests of
 * a point or another segment against the link, the transform of the drawn part, and a part record.
 * The frames share one layout, with x running from end 0 towards end 1 and y square to it, and
 * points are tested by passing them through an inverted frame. Overlaps and ToRecord read the
 * ends' gridCell, UpdateVisual reads their body positions, and the frames and MatchesRecord go
 * through GetEndGridPosition.
 */
#include "Game/Bridge/Parts/BridgeLink.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>

// The link's frames, hit test, overlap test, visual placement and part record.
namespace Game
{
namespace ME = MirelEngine;

namespace
{
constexpr float kDegreesPerRadian = 57.29578f;

// Columns 0, 1 and 3 as given, column 2 +z, and 1 in the corner.
ME::Matrix4x4 Frame(ME::Vector3 along, ME::Vector3 across, ME::Vector3 origin)
{
    ME::Matrix4x4 frame = ME::Matrix4x4Zero();
    frame.Matrix4x4SetColumn(0, ME::Vector4{along.x, along.y, along.z, 0.0f});
    frame.Matrix4x4SetColumn(1, ME::Vector4{across.x, across.y, across.z, 0.0f});
    frame.Matrix4x4SetColumn(2, ME::Vector4{0.0f, 0.0f, 1.0f, 0.0f});
    frame.Matrix4x4SetColumn(3, ME::Vector4{origin.x, origin.y, origin.z, 1.0f});
    return frame;
}

ME::Vector3 Flat(ME::Vector2 v)
{
    return ME::Vector3{v.x, v.y, 0.0f};
}

bool SameEnd(ME::Vector2 a, ME::Vector2 b)
{
    return (a - b).Vector2SqrMagnitude() < BridgeLink::kSameEndSquared;
}

// An absent point of a record reads as the message's default, the origin.
ME::Vector2 PointOf(const Ref<Persistence::Vector2Record>& point)
{
    return point.IsNull() ? ME::Vector2{0.0f, 0.0f} : ME::Vector2{point->x, point->y};
}
} // namespace

// --- Frames ---

ME::Matrix4x4 BridgeLink::GetWorldFrame()
{
    const ME::Vector3 along = GridMath::GridToWorld(GetVector()).Vector3Normalized();
    // For a direction in the xy plane the cross product is (along.y, -along.x, 0), the same side
    // GetGridFrame picks: a link along +x has its across axis along -y.
    const ME::Vector3 across = ME::Vector3Cross(along, ME::Vector3{0.0f, 0.0f, 1.0f});
    return Frame(along, across, GridMath::GridToWorld(GetEndGridPosition(0)));
}

ME::Matrix4x4 BridgeLink::GetGridFrame()
{
    ME::Vector2 u = GetVector();
    u.Vector2NormalizeInPlace();
    return Frame(Flat(u), ME::Vector3{u.y, -u.x, 0.0f}, Flat(GetEndGridPosition(0)));
}

ME::Vector2 BridgeLink::ToLinkCoordinates(ME::Vector2 point)
{
    // The grid frame's axes have unit length, so x comes out as the distance from end 0 along the
    // link and y as the signed distance from its line, both in grid units.
    const ME::Vector3 local = GetGridFrame().Matrix4x4Inverse().Matrix4x4MultiplyPoint3x4(Flat(point));
    return ME::Vector2{local.x, local.y};
}

bool BridgeLink::HitTest(ME::Vector2 point, float tolerance)
{
    const ME::Vector2 local = ToLinkCoordinates(point);
    const float length = GetCurrentLength();
    // The accepted area is a rectangle: tolerance widens it sideways only, and past the ends just
    // kGeometryTolerance is allowed.
    return local.x >= -kGeometryTolerance && local.x < length + kGeometryTolerance &&
           std::fabs(local.y) <= tolerance + kGeometryTolerance;
}

// --- Overlap ---

bool BridgeLink::Overlaps(ME::Vector2 start, ME::Vector2 end)
{
    if (controller.IsNull())
        return false;
    const ME::Vector2 c = GetEnd(0)->gridCell;
    const ME::Vector2 d = GetEnd(1)->gridCell;
    const float angle = controller->overlapAngle;
    const float distance = controller->overlapDistance;
    // SegmentCovers tests only the ends of its first segment, so both orders are needed. With
    // (0,0)-(4,0) against a link (1,0)-(2,0), the long segment's ends fall outside the short one,
    // but the short one's ends lie on the long one.
    return SegmentCovers(start, end, c, d, angle, distance) || SegmentCovers(c, d, start, end, angle, distance);
}

bool BridgeLink::SegmentCovers(ME::Vector2 a, ME::Vector2 b, ME::Vector2 c, ME::Vector2 d, float maxAngle,
                               float maxDistance)
{
    const bool sharedStart = SameEnd(a, c) || SameEnd(a, d);
    const bool sharedEnd = SameEnd(b, c) || SameEnd(b, d);
    if (sharedStart && sharedEnd)
        return true;
    const float angle = ME::Vector2Angle(b - a, d - c);
    // Folding the angle at 90 degrees makes the direction of drawing irrelevant: 170 degrees
    // counts as 10.
    if (!(std::fmin(angle, 180.0f - angle) < maxAngle))
        return false;
    // A shared end lies on the other segment by definition, so only an end that is not shared can
    // show that the two run over each other.
    if (!sharedStart && PointNearSegment(a, c, d, maxDistance))
        return true;
    return !sharedEnd && PointNearSegment(b, c, d, maxDistance);
}

bool BridgeLink::PointNearSegment(ME::Vector2 p, ME::Vector2 c, ME::Vector2 d, float maxDistance)
{
    const ME::Vector2 v = d - c;
    // The axes keep the segment's length, so local x is a fraction from 0 at c to 1 at d, and
    // local y must be multiplied by the length to become a distance. With c (0,0), d (4,0) and p
    // (1,0.5), local is (0.25,-0.125) and the distance is 4 * 0.125 = 0.5.
    const ME::Matrix4x4 frame = Frame(Flat(v), ME::Vector3{v.y, -v.x, 0.0f}, Flat(c));
    const ME::Vector3 local = frame.Matrix4x4Inverse().Matrix4x4MultiplyPoint3x4(Flat(p));
    if (local.x < 0.0f || local.x > 1.0f)
        return false;
    return v.Vector2Magnitude() * std::fabs(local.y) < maxDistance;
}

// --- Visual ---

void BridgeLink::UpdateVisual()
{
    const ME::Vector2 start = GetEnd(0)->GetBodyGridPosition();
    const ME::Vector2 end = GetEnd(1)->GetBodyGridPosition();
    // The comparison is with the positions last drawn, not those of the last call, so slow drift
    // adds up until it passes the tolerance and is drawn.
    if (ME::Vector2Distance(start, visualStart) < kGeometryTolerance &&
        ME::Vector2Distance(end, visualEnd) < kGeometryTolerance)
        return;
    visualStart = start;
    visualEnd = end;

    const ME::Vector2 v = end - start;
    const float length = v.Vector2Magnitude();
    // Rounding gives a whole number of segments: a length of 3.2 with a segmentLength of 0.5 gives
    // 6.4, so 6, and with texturesPerSegment at 2 the tiling is 3.
    const float segments = ME::MathfRound(length / segmentLength);
    SetTextureTiling(segments / static_cast<float>(texturesPerSegment));

    Ref<ME::Transform> visual = get_transform();
    const ME::Vector3 world = GridMath::GridToWorld(start);
    visual->set_localPosition(ME::Vector3{world.x, world.y, visual->get_localPosition().z});
    const ME::Vector3 scale = visual->get_localScale();
    visual->set_localScale(ME::Vector3{2.0f * length, scale.y, scale.z});
    // The angle is negated, so a grid vector (1,1) turns the visual by -45 degrees about +z.
    const float degrees = -std::atan2(v.y, v.x) * kDegreesPerRadian;
    visual->set_localRotation(ME::Quaternion::AngleAxis(degrees, ME::Vector3{0.0f, 0.0f, 1.0f}));
    visualLength = visual->get_localScale().x;
}

void BridgeLink::RefreshPickShape()
{
    // The collider is looked up once and kept; the search runs again only while no live one is
    // held.
    if (!IsAlive(pickShape.Get()))
    {
        Ref<ME::Transform> child = get_transform()->Find(Ref<System::String>(System::String::New(kPickChild)));
        if (!IsAlive(child.Get()))
            return;
        pickShape = child->GetComponent<ME::Collider>();
        if (!IsAlive(pickShape.Get()))
            return;
    }
    const bool pickable = isActive && !isBroken && !isPreview && !controller.IsNull() && !controller->isSimulating;
    if (pickShape->get_enabled() != pickable)
        pickShape->set_enabled(pickable);
}

void BridgeLink::SetTextureTiling(float tiling)
{
    // Stored before the early return, so the value is kept even when no material receives it.
    textureTiling = tiling;
    if (usesVertexColours || !IsAlive(partRenderer.Get()))
        return;
    Ref<MaterialArray> materials = partRenderer->get_materials();
    for (int32_t i = 0; i < materials->GetLength(); ++i)
        if (Ref<ME::Material> material = (*materials)[i]; IsAlive(material.Get()))
            material->set_primaryTextureScale(ME::Vector2{tiling, material->get_primaryTextureScale().y});
}

void BridgeLink::ApplyMaterialKeepingScale(Ref<ME::GameObject> target)
{
    if (!IsAlive(target.Get()) || !IsAlive(partRenderer.Get()))
        return;
    Ref<ME::Renderer> renderer = target->GetComponent<ME::Renderer>();
    if (!IsAlive(renderer.Get()))
        return;
    Ref<ME::Material> current = renderer->get_material();
    // The scale has to be read before set_material below replaces the material that carries it;
    // without a live material it falls back to 1 by 1.
    const ME::Vector2 scale = IsAlive(current.Get()) ? current->get_primaryTextureScale() : ME::Vector2{1.0f, 1.0f};
    Ref<MaterialArray> own = partRenderer->get_sharedMaterials();
    renderer->set_material(own->GetLength() == 0 ? nullptr : (*own)[0]);
    if (Ref<ME::Material> applied = renderer->get_material(); IsAlive(applied.Get()))
        applied->set_primaryTextureScale(scale);
}

// --- Part record ---

Ref<Persistence::BridgePartRecord> BridgeLink::ToRecord()
{
    const ME::Vector2 start = GetEnd(0)->gridCell;
    const ME::Vector2 end = GetEnd(1)->gridCell;
    // The kind is cast by number, so PartMaterial and BridgePartKind must keep matching values.
    return Mirel::ScriptRuntime::New<Persistence::BridgePartRecord>(
        static_cast<Persistence::BridgePartKind>(material),
        isDeck ? Persistence::BridgePartFlag::Set : Persistence::BridgePartFlag::Cleared, start.x, start.y, end.x,
        end.y);
}

bool BridgeLink::MatchesRecord(Ref<Persistence::BridgePartRecord> record)
{
    const ME::Vector2 a = GetEndGridPosition(0);
    const ME::Vector2 b = GetEndGridPosition(1);
    const ME::Vector2 s = PointOf(record->start);
    const ME::Vector2 e = PointOf(record->end);
    // Either direction matches, and only the points are compared, not the material or the deck
    // flag.
    return (GridMath::PointsCoincide(a, s) && GridMath::PointsCoincide(b, e)) ||
           (GridMath::PointsCoincide(a, e) && GridMath::PointsCoincide(b, s));
}

} // namespace Game
