#pragma once

#include "Game/Framework/Utilities/ApplicationBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// The game's start-up component, the one instance in the first scene. What stands here so far:
// the start notification that the profile listens to, and the flag the advertisement providers
// are handed, which the profile's first load reads for its start-up marker, and the static batching
// switch of the level scenes. Main thread.
namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

class GameStartup final : public Tarnwell::ApplicationBehaviour<GameStartup>
{
    MIREL_CLASS(GameStartup, Tarnwell::ApplicationBehaviour<GameStartup>, "Game.Levels", "GameStartup")

    using StartHandler = Mirel::ScriptRuntime::Delegate<void()>;

    // The setting handed to the advertisement providers.
    MIREL_FIELD(bool, advertisementFlag) = false;
    // Whether a level scene combines its lightmapped static objects for batching when it starts.
    MIREL_FIELD(bool, staticBatching) = true;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, StartNotification, Mirel::ScriptRuntime::kFieldPrivate);

    // True when the setting is off.
    bool IsFlagClear() { return !advertisementFlag; }
    void add_StartNotification(Ref<StartHandler> handler) { StartNotification += handler.Get(); }
    void remove_StartNotification(Ref<StartHandler> handler) { StartNotification -= handler.Get(); }
    // Raised at the start of the start-up routine.
    void RaiseStartNotification() { StartNotification.Raise(); }
    MIREL_METHOD(IsFlagClear)
    MIREL_METHOD(add_StartNotification)
    MIREL_METHOD(remove_StartNotification)
    MIREL_METHOD(RaiseStartNotification)

    void BeforeQuit() override {}
    void AfterQuit() override {}
    void BeforeStateChange() override {}
    void AfterStateChange() override {}
};

} // namespace Game::Levels
