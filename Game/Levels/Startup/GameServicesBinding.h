#pragma once

#include "Game/Online/GameServices/Ludovane.h"

// The start scene's subclass of the achievements and leaderboards service: the back-end component
// on the same object becomes the service's back end. Main thread.
namespace Game::Levels
{

class GameServicesBinding final : public Online::Ludovane
{
    MIREL_CLASS(GameServicesBinding, Online::Ludovane, "Game.Levels", "GameServicesBinding")

    // Sets the sibling back end and answers kStatusAccepted; without one, an error line and
    // kStatusNotNow. In the editor, or with Simulate set, the simulated back end is looked up as
    // well, but the back end set is always the sibling's.
    int32_t CreateBackend() override;
    MIREL_METHOD(CreateBackend)

    // Gives a service whose scene names no entries the game's own: its ten achievements and its
    // two leaderboards (the stars total and the best scores), each under its own id on every
    // platform; then the service's awake.
    void Awake();
    MIREL_METHOD(Awake)
};

} // namespace Game::Levels
