#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/LevelState/LevelStateMachine.h"

// Puts the player's bridge of the current level into the building area when the level is shown
// (0 -> 2 and 1 -> 5): the bridge of the level's slot when its file is there, else the level's
// built-in default bridge. A slot whose file is missing (a profile from another device names files
// that have not arrived) shows the default bridge as a level without a slot does, and so does a
// slot whose file cannot be read or does not decode (the store keeps that file from being saved
// over, or moves it aside). An empty file leaves the building area as it is, and so does a default
// bridge that does not decode. Nothing is loaded once the tutorial
// has put its own bridge there. The level's first transition can come before the controller has
// started (and so before new parts can find it): the decoded bridge then waits for that, a frame at
// a time. Main thread.

namespace Game
{
class BridgeEntryStore;
class BuildingController;
class BuiltInBridges;
class TutorialFlow;
} // namespace Game

namespace Game::Persistence
{

class BridgeAutoLoader : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeAutoLoader, Tarnwell::InjectableBehaviour, "Game.Persistence",
                                    "BridgeAutoLoader")
    BridgeAutoLoader();

    static constexpr const char* kMissingFilePrefix =
        "The bridge file of the level's slot is missing; the default bridge is shown: ";

    MIREL_FIELD(Ref<BuildingController>, controller);
    MIREL_FIELD(Ref<LevelRegistry>, levels);
    MIREL_FIELD(Ref<BridgeEntryStore>, store);
    MIREL_FIELD(Ref<LevelStateMachine>, levelFlow);
    // Optional: levels without a tutorial have none.
    MIREL_FIELD(Ref<TutorialFlow>, tutorial);
    // Found by type once the others are there; null when the scene lists no built-in bridges.
    MIREL_FIELD_F(Ref<BuiltInBridges>, builtInBridges, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, loadCallback, Mirel::ScriptRuntime::kFieldPrivate);
    // The decoded bridge waiting for the controller to start; the latest load wins.
    MIREL_FIELD_F(Ref<BridgeRecord>, pendingBridge, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, waiting, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The five collaborators, then the built-in list found and the two transitions registered.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void RegisterLoad();
    MIREL_METHOD(RegisterLoad)
    void OnDisableEx() override;

    // Without a current level raises InvalidOperationException.
    void LoadBridge();
    MIREL_METHOD(LoadBridge)
    // Whether a part made now would find the controller.
    bool IsControllerReachable();
    void LoadPending();
    // A decoded bridge still waits for the controller.
    bool get_IsLoadPending() const { return waiting; }
    MIREL_METHOD(get_IsLoadPending)
    MIREL_METHOD(IsControllerReachable)
    MIREL_METHOD(LoadPending)
};

} // namespace Game::Persistence
