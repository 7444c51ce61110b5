/*
 * Judges from a part record and the joints at its two ends whether a new link continues the deck.
 * QualifiesAsDeck makes the slope test first, then gathers one list of DeckSegment pieces per end,
 * from built deck links and from the sides of a fixed joint, and puts both lists through the bend,
 * count and direction tests. The lists are made anew for each call and the gathering methods only
 * append, so nothing carries over between calls.
 */
#include "Game/Bridge/Parts/DeckLinkRules.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "ScriptAPI/Math/Mathf.h"

namespace Game
{
namespace ME = MirelEngine;
using Persistence::BridgePartRecord;

namespace
{
// The deck segments and anchor deck sides met at the joint, if there is one.
void SegmentsAt(const Ref<BridgeJoint>& joint, const Ref<BridgePartRecord>& record,
                const Ref<DeckLinkRules::GridConversion>& toGrid, const Ref<DeckLinkRules::SegmentList>& segments)
{
    // A point without a joint leaves its list empty. An empty list passes the bend and direction
    // tests and counts as zero deck ends.
    if (joint.IsNull())
        return;
    DeckLinkRules::DeckSegmentsAt(joint, record, segments);
    if (joint->isFixed)
        DeckLinkRules::AnchorSegments(joint, toGrid, segments);
}
} // namespace

bool DeckLinkRules::QualifiesAsDeck(Ref<BridgePartRecord> record, Ref<JointLookup> jointAt, Ref<GridConversion> toGrid,
                                    float maxAngle, float maxBend)
{
    const ME::Vector2 s = StartOf(record);
    const ME::Vector2 e = EndOf(record);
    const ME::Vector2 direction = e - s;
    if (!IsSlopeWithin(direction, maxAngle))
        return false;
    Ref<BridgeJoint> atStart = jointAt->Invoke(s);
    Ref<BridgeJoint> atEnd = jointAt->Invoke(e);
    Ref<SegmentList> startSegments = SegmentList::New();
    Ref<SegmentList> endSegments = SegmentList::New();
    SegmentsAt(atStart, record, toGrid, startSegments);
    SegmentsAt(atEnd, record, toGrid, endSegments);
    if (!AllWithinBend(startSegments, direction, maxBend) || !AllWithinBend(endSegments, direction, maxBend))
        return false;
    // One deck end extended, or a gap between two closed: never a free-standing deck, and never a
    // third deck end at a joint.
    const int32_t m = startSegments->Count();
    // Counts of 1 and 0 extend a deck and 1 and 1 close a gap, while 0 and 0 or 2 and 0 are
    // refused. A fixed joint of anchorKind 0 already gives 2 by itself.
    const int32_t o = endSegments->Count();
    if (m > 1 || o > 1 || m + o == 0)
        return false;
    // The second comparison is swapped because the link is seen from its other end. With s = (0,
    // 0) and e = (2, 0), a neighbour from s to (-2, 0) passes and one from s to (1, 0) fails; at
    // e, a neighbour reaching (4, 0) passes.
    return NoDoublingBack(startSegments, e.x > s.x, s) && NoDoublingBack(endSegments, s.x > e.x, e);
}

bool DeckLinkRules::IsAngleWithin(ME::Vector2 u, ME::Vector2 v, float maxAngle)
{
    // Which end of a link is end 0 must not matter, so 170 degrees folds to 10 and passes a limit
    // of 15. An angle equal to the limit passes too.
    const float angle = ME::Vector2Angle(u, v);
    const float folded = angle > 90.0f ? 180.0f - angle : angle;
    return maxAngle >= folded;
}

void DeckLinkRules::DeckSegmentsAt(Ref<BridgeJoint> joint, Ref<BridgePartRecord> newRecord, Ref<SegmentList> segments)
{
    Ref<BridgeJoint::LinkList> links = joint->GetLinks();
    for (int32_t i = 0; i < links->Count(); ++i)
    {
        Ref<BridgeLink> link = (*links)[i];
        // A link already at the joint for this same record would otherwise count as its own
        // neighbour and raise the number of deck ends.
        if (!link->isDeck || link->MatchesRecord(newRecord))
            continue;
        segments->Add(DeckSegment{link->GetEndGridPosition(0), link->GetEndGridPosition(1)});
    }
}

void DeckLinkRules::AnchorSegments(Ref<BridgeJoint> anchor, Ref<GridConversion> toGrid, Ref<SegmentList> segments)
{
    // The bend test uses only the direction of d, and NoDoublingBack only the sign of its x, so
    // the length of these segments carries no meaning.
    const ME::Vector2 d = toGrid->Invoke(ME::Vector3{-1.0f, 0.0f, 0.0f});
    const ME::Vector2 p = anchor->GetGridPosition();
    switch (anchor->anchorKind)
    {
    case 0:
        segments->Add(DeckSegment{p, p + d});
        segments->Add(DeckSegment{p, p - d});
        break;
    case 1:
        segments->Add(DeckSegment{p, p + d});
        break;
    case 2:
        segments->Add(DeckSegment{p, p - d});
        break;
    default:
        break;
    }
}

bool DeckLinkRules::AllWithinBend(Ref<SegmentList> segments, ME::Vector2 direction, float maxBend)
{
    for (int32_t i = 0; i < segments->Count(); ++i)
        if (!IsAngleWithin((*segments)[i].Direction(), direction, maxBend))
            return false;
    return true;
}

bool DeckLinkRules::NoDoublingBack(Ref<SegmentList> segments, bool goesPositive, ME::Vector2 jointPoint)
{
    for (int32_t i = 0; i < segments->Count(); ++i)
    {
        const DeckSegment segment = (*segments)[i];
        // If a is not at the joint, b is taken to be there without a check, so callers must pass
        // only segments that meet at jointPoint.
        const bool startsAtJoint = GridMath::PointsCoincide(segment.a, jointPoint);
        const ME::Vector2 jointEnd = startsAtJoint ? segment.a : segment.b;
        const ME::Vector2 farEnd = startsAtJoint ? segment.b : segment.a;
        // Equal x passes, so a vertical neighbour does not count as doubling back.
        if (goesPositive ? farEnd.x > jointEnd.x : farEnd.x < jointEnd.x)
            return false;
    }
    return true;
}

} // namespace Game
