/*
 * Decides whether a proposed part record keeps clear of the decks already built, by plain 2D
 * segment arithmetic on end points. IsClearOfDecks turns each built deck link into a record and
 * stops at the first conflict; only when no deck objects does it look up the joints at the new
 * link's own ends. Crosses leaves out pairs that share an end point, and RisesFromDeck handles
 * those by comparing heights.
 */
#include "Game/Bridge/Parts/BridgeLinkOverlapCheck.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"

namespace Game
{
namespace ME = MirelEngine;
using Persistence::BridgePartRecord;

namespace
{
// Segment A (the built deck) against segment B, touching included. With q = B.a - A.a, the
// crossing lies at A.a + (c(q, r) / c(u, r)) u = B.a + (c(q, u) / c(u, r)) r, c the 2D cross
// product; both fractions must lie in 0..1.
bool SegmentsCross(ME::Vector2 aStart, ME::Vector2 aEnd, ME::Vector2 bStart, ME::Vector2 bEnd)
{
    const ME::Vector2 r = bEnd - bStart;
    const ME::Vector2 u = aEnd - aStart;
    const ME::Vector2 q = bStart - aStart;
    // l is c(u, r), m is c(q, u) and o is c(q, r), so m / l is the fraction along B and o / l the
    // one along A. For A (0,0)-(4,0) and B (1,-1)-(1,1), l = 8, m = 4 and o = 2: halfway along B,
    // a quarter along A, at (1,0).
    const float l = u.x * r.y - r.x * u.y;
    const float m = u.y * q.x - u.x * q.y;
    const float o = r.y * q.x - r.x * q.y;
    // Testing against l instead of dividing by it needs one branch per sign, since a negative l
    // reverses the inequalities. Zero means parallel or without length, and falls through to
    // false.
    if (l > 0.0f)
        return 0.0f <= m && m <= l && 0.0f <= o && o <= l;
    if (l < 0.0f)
        return l <= m && m <= 0.0f && l <= o && o <= 0.0f;
    return false;
}

bool IsDeckAnchor(const Ref<BridgeJoint>& joint)
{
    return !joint.IsNull() && joint->isFixed && joint->anchorKind != 0;
}
} // namespace

bool BridgeLinkOverlapCheck::IsClearOfDecks(Ref<BridgePartRecord> newRecord, Ref<LinkList> builtLinks,
                                            Ref<JointLookup> jointAt)
{
    for (int32_t i = 0; i < builtLinks->Count(); ++i)
    {
        Ref<BridgeLink> link = (*builtLinks)[i];
        if (!link->isDeck)
            continue;
        Ref<BridgePartRecord> deck = link->ToRecord();
        if (Crosses(deck, newRecord) || RisesFromDeck(deck, newRecord))
            return false;
    }
    return !RisesAboveDeckAnchor(newRecord, jointAt);
}

bool BridgeLinkOverlapCheck::Crosses(Ref<BridgePartRecord> record, Ref<BridgePartRecord> other)
{
    return SegmentsCross(DeckLinkRules::StartOf(record), DeckLinkRules::EndOf(record), DeckLinkRules::StartOf(other),
                         DeckLinkRules::EndOf(other)) &&
           !SharesEndpoint(record, other);
}

bool BridgeLinkOverlapCheck::SharesEndpoint(Ref<BridgePartRecord> record, Ref<BridgePartRecord> other)
{
    const ME::Vector2 a = DeckLinkRules::StartOf(record);
    const ME::Vector2 b = DeckLinkRules::EndOf(record);
    const ME::Vector2 c = DeckLinkRules::StartOf(other);
    const ME::Vector2 d = DeckLinkRules::EndOf(other);
    return GridMath::PointsCoincide(a, c) || GridMath::PointsCoincide(a, d) || GridMath::PointsCoincide(b, c) ||
           GridMath::PointsCoincide(b, d);
}

bool BridgeLinkOverlapCheck::RisesFromDeck(Ref<BridgePartRecord> deck, Ref<BridgePartRecord> other)
{
    const ME::Vector2 a = DeckLinkRules::StartOf(deck);
    const ME::Vector2 b = DeckLinkRules::EndOf(deck);
    const ME::Vector2 c = DeckLinkRules::StartOf(other);
    const ME::Vector2 d = DeckLinkRules::EndOf(other);
    // Height is measured from the deck's lower end, not the shared one: on a deck (0,2)-(4,0), a
    // link from (0,2) down to (2,1) still rises, as 1 > 0. On a level deck, a level link passes
    // because the comparison is strict.
    const float lower = a.y < b.y ? a.y : b.y;
    const auto atDeckEnd = [&](ME::Vector2 point) {
        return GridMath::PointsCoincide(point, a) || GridMath::PointsCoincide(point, b);
    };
    return (atDeckEnd(c) && d.y > lower) || (atDeckEnd(d) && c.y > lower);
}

bool BridgeLinkOverlapCheck::RisesAboveDeckAnchor(Ref<BridgePartRecord> record, Ref<JointLookup> jointAt)
{
    const ME::Vector2 start = DeckLinkRules::StartOf(record);
    const ME::Vector2 end = DeckLinkRules::EndOf(record);
    // A deck anchor at the start settles the answer alone; the joint at the end is looked up only
    // when there is none.
    if (Ref<BridgeJoint> atStart = jointAt->Invoke(start); IsDeckAnchor(atStart))
        return end.y > atStart->GetGridPosition().y;
    if (Ref<BridgeJoint> atEnd = jointAt->Invoke(end); IsDeckAnchor(atEnd))
        return start.y > atEnd->GetGridPosition().y;
    return false;
}

} // namespace Game
