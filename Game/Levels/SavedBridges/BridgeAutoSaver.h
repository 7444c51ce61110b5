#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/LevelState/LevelStateMachine.h"

// Writes the building area's bridge into the current level's slot file, then saves the profile:
// when the application quits, when it goes to the background (a return to the foreground saves
// nothing), and on the way from building into driving when the scene has a level flow. A file
// that cannot be written is logged by the store and the profile is still saved; so is a slot file
// that did not load, which the store does not write over. Nothing is written before the area holds
// the level's bridge (the level still in a start state, or its loaded bridge still waiting for the
// controller): the empty area would replace the player's bridge. While a live cloud sync is busy (not
// Ready) a pause saves nothing: its transfer may be replacing the local files; quitting saves in
// every state. Main thread.

namespace Game
{
class BridgeEntryStore;
class BuildingController;
class LevelRegistry;
} // namespace Game

namespace Game::Persistence
{

class BridgeAutoSaver : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeAutoSaver, Tarnwell::InjectableBehaviour, "Game.Persistence",
                                    "BridgeAutoSaver")
    BridgeAutoSaver();

    // Logged when a save finds the area without the level's bridge yet.
    static constexpr const char* kNotLoadedYet =
        "The level's bridge is not in the building area yet; the bridge file is not written";

    MIREL_FIELD(Ref<Levels::GameStartup>, startup);
    MIREL_FIELD(Ref<BridgeEntryStore>, store);
    MIREL_FIELD(Ref<LevelRegistry>, levels);
    MIREL_FIELD(Ref<BuildingController>, controller);
    // Optional: the cloud sync, whose busy states hold back the pause save.
    MIREL_FIELD(Ref<CloudSync>, cloudSync);
    // Optional: the level's state machine, whose 2 -> 4 saves too.
    MIREL_FIELD(Ref<LevelStateMachine>, levelFlow);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, saveCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup::StartHandler>, quitHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup::PauseHandler>, pauseHandler, Mirel::ScriptRuntime::kFieldPrivate);
    // The subscriptions held, so that a second enable step adds none twice.
    MIREL_FIELD_F(Ref<Levels::GameStartup>, subscribedTo, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, registeredWith, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // Subscribes to the start-up's quit and pause and registers 2 -> 4; the disable step undoes both.
    void OnEnableEx() override;
    void OnDisableEx() override;

    // Encode, then write into the slot (made when the level has none) and save the profile. A
    // bridge that does not encode, and an area without the level's bridge yet, write nothing (the
    // latter with a line); without a current level raises InvalidOperationException.
    virtual void SaveCurrentBridge();
    // Whether the area holds the level's bridge, so that a save keeps the player's work.
    bool HoldsLevelsBridge();
    MIREL_METHOD(HoldsLevelsBridge)
    void OnPause(bool paused);
    // The current level's saved bridge read back and loaded into the building area; nothing when
    // the level has no saved file or its bytes do not load (the store then holds the file or keeps
    // it aside, as for the level's own load). Without a current level raises
    // InvalidOperationException.
    virtual void LoadBridge();
    MIREL_METHOD(LoadBridge)
    MIREL_METHOD(SaveCurrentBridge)
    MIREL_METHOD(OnPause)
};

} // namespace Game::Persistence
