#pragma once

#include "Game/Online/Ludovane.h"

// The start scene's binding of the achievements and leaderboards service to its back end: the
// back-end component on the same object becomes the service's implementation. Main thread.
namespace Game::Levels
{

class GameServicesBinding final : public Online::Ludovane
{
    MIREL_CLASS(GameServicesBinding, Online::Ludovane, "Game.Levels", "GameServicesBinding")

    // False once the sibling back end is handed over; without one, an error line and true.
    bool InitializeImplementation() override;
    MIREL_METHOD(InitializeImplementation)
};

} // namespace Game::Levels
