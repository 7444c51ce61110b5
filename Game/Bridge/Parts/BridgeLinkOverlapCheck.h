#pragma once

#include "Game/Bridge/Parts/DeckLinkRules.h"

// Whether a new link is clear of the built decks: it neither crosses a deck, nor rises above a deck
// it shares a joint with, nor rises above an anchor that carries a deck side. A link that is not
// clear is drawn with its material's crossing look. Works on part records in grid coordinates.
// Static and without state; main thread only.
namespace Game
{

class BridgeLinkOverlapCheck final : public System::Object
{
    MIREL_CLASS(BridgeLinkOverlapCheck, System::Object, "Game", "BridgeLinkOverlapCheck")

    using JointLookup = DeckLinkRules::JointLookup;
    using LinkList = System::Collections::Generic::List<Ref<BridgeLink>>;

    // Against the records of the built links that are decks, in list order.
    static bool IsClearOfDecks(Ref<Persistence::BridgePartRecord> newRecord, Ref<LinkList> builtLinks,
                               Ref<JointLookup> jointAt);
    // The segments cross or touch, and share no end point. Parallel segments, collinear ones
    // included, never cross.
    static bool Crosses(Ref<Persistence::BridgePartRecord> record, Ref<Persistence::BridgePartRecord> other);
    // An end of one lies within 0.01 of an end of the other.
    static bool SharesEndpoint(Ref<Persistence::BridgePartRecord> record, Ref<Persistence::BridgePartRecord> other);
    // One end of the other link lies at an end of the deck and its far end above the deck's lower
    // end.
    static bool RisesFromDeck(Ref<Persistence::BridgePartRecord> deck, Ref<Persistence::BridgePartRecord> other);
    // An end of the record lies at an anchor whose anchorKind is other than 0 and its far end above
    // that anchor; the anchor at the start point is asked first.
    static bool RisesAboveDeckAnchor(Ref<Persistence::BridgePartRecord> record, Ref<JointLookup> jointAt);
    MIREL_METHOD(IsClearOfDecks)
    MIREL_METHOD(Crosses)
    MIREL_METHOD(SharesEndpoint)
    MIREL_METHOD(RisesFromDeck)
    MIREL_METHOD(RisesAboveDeckAnchor)
};

} // namespace Game
