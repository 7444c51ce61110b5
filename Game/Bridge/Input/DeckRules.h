#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The thresholds of the deck test that the building input hands to the building controller: the
// steepest link that may still be a deck, and the sharpest bend between a new deck and the deck
// ends it continues, both in degrees. Main thread only.
namespace Game
{

class DeckRules final : public System::Object
{
    MIREL_CLASS(DeckRules, System::Object, "Game", "DeckRules")

    MIREL_FIELD(float, maxDeckAngle) = 45.0f;
    MIREL_FIELD(float, deckRule2) = 20.0f;
};

} // namespace Game
