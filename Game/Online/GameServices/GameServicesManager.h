#pragma once

#include "Game/Framework/Injection/Singleton.h"

#include <cstdint>

// The online services manager: the one component, found game-wide, that says how far the online
// services have come (its state) and whether they can serve this player. What stands here so far is
// the two answers, which the services' set-up writes; views read them. Main thread.
namespace Game::Online
{

class GameServicesManager : public Tarnwell::SingletonComponent<GameServicesManager>
{
    MIREL_CLASS(GameServicesManager, Tarnwell::SingletonComponent<GameServicesManager>, "Game.Online",
                "GameServicesManager")

    MIREL_FIELD(int32_t, state) = 0;
    MIREL_FIELD(bool, available) = false;

    int32_t get_State() { return state; }
    bool get_IsAvailable() { return available; }
    MIREL_METHOD(get_State)
    MIREL_METHOD(get_IsAvailable)
};

} // namespace Game::Online
