#pragma once

#include "Game/Persistence/SaveModel.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// Whether a new Basic or Reinforced link becomes a deck, the part vehicles drive on: it must be
// flat enough, continue the deck at its ends without a sharp bend or doubling back, and extend
// exactly one deck end, so that no joint carries a third deck end. It reads the link's part record
// and the joints at its ends, in grid coordinates. Static and without state; main thread only, as
// the joints it reads.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BridgeJoint;
class BridgeLink;

// A piece of deck met at a joint, from a to b in grid units.
struct DeckSegment
{
    MIREL_VALUE_TYPE(DeckSegment, "Game", "DeckSegment")
    MIREL_FIELD(MirelEngine::Vector2, a);
    MIREL_FIELD(MirelEngine::Vector2, b);

    MirelEngine::Vector2 Direction() const { return b - a; }
};

class DeckLinkRules final : public System::Object
{
    MIREL_CLASS(DeckLinkRules, System::Object, "Game", "DeckLinkRules")

    // The built joint at a grid point, or null.
    using JointLookup = Mirel::ScriptRuntime::Delegate<Ref<BridgeJoint>(MirelEngine::Vector2)>;
    // A world point or direction as a grid one.
    using GridConversion = Mirel::ScriptRuntime::Delegate<MirelEngine::Vector2(MirelEngine::Vector3)>;
    using SegmentList = System::Collections::Generic::List<DeckSegment>;

    // Whether the record, a link without role, may be a deck: its slope within maxAngle, every deck
    // segment and anchor deck side at its ends within maxBend of it, one deck end extended (at one
    // end or both), and no far end of a segment lying back over the new link.
    static bool QualifiesAsDeck(Ref<Persistence::BridgePartRecord> record, Ref<JointLookup> jointAt,
                                Ref<GridConversion> toGrid, float maxAngle, float maxBend);
    // The unsigned angle between u and v, folded onto 0..90 so that direction does not count, is at
    // most maxAngle.
    static bool IsAngleWithin(MirelEngine::Vector2 u, MirelEngine::Vector2 v, float maxAngle);
    // The same against the horizontal.
    static bool IsSlopeWithin(MirelEngine::Vector2 direction, float maxAngle)
    {
        return IsAngleWithin(direction, MirelEngine::Vector2{1.0f, 0.0f}, maxAngle);
    }
    // Appends the joint's deck links, except the one the record describes, as segments from end 0
    // to end 1, in the joint's link order.
    static void DeckSegmentsAt(Ref<BridgeJoint> joint, Ref<Persistence::BridgePartRecord> newRecord,
                               Ref<SegmentList> segments);
    // Appends the deck sides of an anchor as segments from its point: anchorKind 0 both sides, 1
    // the side of toGrid((-1, 0, 0)), 2 the opposite side, any other value none.
    static void AnchorSegments(Ref<BridgeJoint> anchor, Ref<GridConversion> toGrid, Ref<SegmentList> segments);
    static bool AllWithinBend(Ref<SegmentList> segments, MirelEngine::Vector2 direction, float maxBend);
    // False at the first segment whose far end (the end away from the joint point) lies on the side
    // the new link goes from that joint: greater x than the joint end when it goes positive, smaller
    // when not.
    static bool NoDoublingBack(Ref<SegmentList> segments, bool goesPositive, MirelEngine::Vector2 jointPoint);
    MIREL_METHOD(QualifiesAsDeck)
    MIREL_METHOD(IsAngleWithin)
    MIREL_METHOD(IsSlopeWithin)
    MIREL_METHOD(DeckSegmentsAt)
    MIREL_METHOD(AnchorSegments)
    MIREL_METHOD(AllWithinBend)
    MIREL_METHOD(NoDoublingBack)

    // The record's points; a missing one raises NullReferenceException.
    static MirelEngine::Vector2 StartOf(const Ref<Persistence::BridgePartRecord>& record)
    {
        return record->start->ToVector2();
    }
    static MirelEngine::Vector2 EndOf(const Ref<Persistence::BridgePartRecord>& record)
    {
        return record->end->ToVector2();
    }
};

} // namespace Game
