#pragma once

#include "Game/Framework/Injection/Singleton.h"

// The release configuration's marker: the one component that the start scene of a real build
// carries. Its presence says the game was started from its entry scene: only then does the
// start-up go on to the profile and the menu. Main thread.
namespace Game
{

class ReleaseConfiguration final : public Tarnwell::SingletonComponent<ReleaseConfiguration>
{
    MIREL_CLASS(ReleaseConfiguration, Tarnwell::SingletonComponent<ReleaseConfiguration>, "Game",
                "ReleaseConfiguration")

    // The marker's instance exists and is alive; silent, and makes none.
    static bool Exists()
    {
        return MirelEngine::EngineObjectIsAlive(Mirel::ScriptRuntime::Ref<MirelEngine::Object>(get_InstanceIfExists().Get()));
    }
    MIREL_METHOD(Exists)
};

} // namespace Game
