#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

#include <cstdint>

// The game-wide state flags that components inject: the launch state (1 asks for sign-in at
// launch), whether the game is busy, and the gate the banner waits for. Plain data; main thread.
namespace Tarnwell
{

class GameStateFlags final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameStateFlags, InjectableBehaviour, "Tarnwell", "GameStateFlags")
    GameStateFlags() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, launchState) = 0;
    MIREL_FIELD(bool, busy) = false;
    // Open once the game lets the banner show.
    MIREL_FIELD(bool, gateOpen) = false;

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
