/*
 * Compares a link with other segments and with saved records, and writes it out as a record.
 * Overlaps and ToRecord use the joints' stored grid cells, while MatchesRecord measures their
 * transforms. Both ends must be set before any of these is called.
 */
#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Persistence::BridgePartFlag;
using Persistence::BridgePartKind;
using Persistence::BridgePartRecord;

namespace
{
// Compared with a squared length, so points closer than 0.00001 grid units are the same.
constexpr float kSamePointSquared = 1e-10f;

bool Same(ME::Vector2 a, ME::Vector2 b)
{
    return ME::Vector2SqrMagnitudeStatic(a - b) < kSamePointSquared;
}

// p lies beside the segment c-d, within its length, closer than distance to its line.
bool PointNearSegment(ME::Vector2 p, ME::Vector2 c, ME::Vector2 d, float distance)
{
    const ME::Vector2 along = d - c;
    const float lengthSquared = ME::Vector2SqrMagnitudeStatic(along);
    // A segment without length has no direction and would divide by zero below.
    if (lengthSquared <= 0.0f)
        return false;
    const ME::Vector2 offset = p - c;
    const float s = ME::Vector2Dot(offset, along) / lengthSquared;
    if (s < 0.0f || s > 1.0f)
        return false;
    // The cross product over the squared length, times the length, is the distance to the line.
    // For c = (0, 0), d = (4, 0) and p = (1, 0.2), t is -0.05 and the distance 0.2.
    const float t = (offset.x * along.y - offset.y * along.x) / lengthSquared;
    return std::sqrt(lengthSquared) * std::fabs(t) < distance;
}

// The first segment a-b lies on the second c-d.
bool SegmentCovers(ME::Vector2 a, ME::Vector2 b, ME::Vector2 c, ME::Vector2 d, float maxAngle, float distance)
{
    const bool sharedStart = Same(a, c) || Same(a, d);
    const bool sharedEnd = Same(b, c) || Same(b, d);
    if (sharedStart && sharedEnd)
        return true;
    const float angle = ME::Vector2Angle(b - a, d - c);
    // Direction does not matter: 175 degrees counts as 5.
    if (std::min(angle, 180.0f - angle) >= maxAngle)
        return false;
    // A shared end lies on the other segment anyway, so only an end that is not shared can prove
    // an overlap.
    return (!sharedStart && PointNearSegment(a, c, d, distance)) || (!sharedEnd && PointNearSegment(b, c, d, distance));
}
} // namespace

bool BridgeLink::Overlaps(ME::Vector2 start, ME::Vector2 end)
{
    const ME::Vector2 c = GetEnd(0)->gridCell;
    const ME::Vector2 d = GetEnd(1)->gridCell;
    const float maxAngle = controller.IsNull() ? 10.0f : controller->overlapAngle;
    const float distance = controller.IsNull() ? 0.35f : controller->overlapDistance;
    // Asked both ways, since a short segment can lie on a long one whose own ends are far from it.
    return SegmentCovers(start, end, c, d, maxAngle, distance) || SegmentCovers(c, d, start, end, maxAngle, distance);
}

Ref<BridgePartRecord> BridgeLink::ToRecord()
{
    const ME::Vector2 a = GetEnd(0)->gridCell;
    const ME::Vector2 b = GetEnd(1)->gridCell;
    // The cast relies on PartMaterial and BridgePartKind using the same numbers.
    return SR::New<BridgePartRecord>(static_cast<BridgePartKind>(material),
                                     isDeck ? BridgePartFlag::Set : BridgePartFlag::Cleared, a.x, a.y, b.x, b.y);
}

bool BridgeLink::MatchesRecord(Ref<BridgePartRecord> record)
{
    const ME::Vector2 a = GetEndGridPosition(0);
    const ME::Vector2 b = GetEndGridPosition(1);
    const ME::Vector2 s = record->start->ToVector2();
    const ME::Vector2 e = record->end->ToVector2();
    // A record drawn from the other end is the same link.
    return (GridMath::PointsCoincide(a, s) && GridMath::PointsCoincide(b, e)) ||
           (GridMath::PointsCoincide(a, e) && GridMath::PointsCoincide(b, s));
}

} // namespace Game
