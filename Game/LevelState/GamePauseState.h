#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// Game.GamePauseState: the game's paused flag, one per level scene, which components that must hold
// still while the game is paused inject (the replay's playback among them); a different value tells
// the change listeners (the recording's pause follows it). Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class GamePauseState final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GamePauseState, Tarnwell::InjectableBehaviour, "Game", "GamePauseState")
    GamePauseState() : InjectableBehaviour() {}

    MIREL_FIELD(bool, paused) = false;

    bool get_IsPaused() { return paused; }
    void set_IsPaused(bool value)
    {
        if (paused == value)
            return;
        paused = value;
        NotifyChanged();
    }
    MIREL_METHOD(get_IsPaused)
    MIREL_METHOD(set_IsPaused)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
