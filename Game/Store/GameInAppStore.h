#pragma once

#include "Game/Store/InAppStore.h"

// The game's store component: the store front with the game's choice of back end (the null back
// end when UseNullBackend is set, else the back-end component on its own game object), its start
// (a tax table of 19 per cent, then initialization), its stop, and a product refresh when the
// game comes back from a long absence. Main thread.
namespace Game::Store
{

class GameInAppStore final : public InAppStore
{
    MIREL_CLASS(GameInAppStore, InAppStore, "Game.Store", "GameInAppStore")

    static constexpr float kTaxRate = 19.0f;
    static constexpr float kRefreshAfterSeconds = 180.0f;
    static constexpr const char* kNoBackend = "The store has no back-end component to start.";
    static constexpr const char* kRefreshPrefix = "Back after ";

    // Real time since start-up of the last pause; none yet.
    MIREL_FIELD_F(float, pausedAt, Mirel::ScriptRuntime::kFieldPrivate) = -1.0f;

    void CreateBackend() override;
    MIREL_METHOD(CreateBackend)

    // The tax table handed to the store front, then the front asked to start.
    static void SetUp();
    static void ShutDown() { InAppStore::Shutdown(); }
    // The scene's store starts itself; a second start of a running store does nothing.
    void Start() { SetUp(); }
    MIREL_METHOD(SetUp)
    MIREL_METHOD(Start)
    MIREL_METHOD(ShutDown)

    // Pauses and resumes at the real time since start-up.
    void OnApplicationPause(bool paused);
    void OnPauseAt(bool paused, float now);
    MIREL_METHOD(OnApplicationPause)
    MIREL_METHOD(OnPauseAt)
};

} // namespace Game::Store
