#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Progress/ReplayEntry.h"

// Playing a saved replay of the level: the level goes to its paused state (or to the result's, when
// it last paused from a result), the entry's file is read and played, and ReplayStarted tells the
// entry. ReplayTargetStateSync keeps that target state with the level's pauses. Main thread.

namespace Game
{
class LevelItemContext;
class ReplayPlayer;
} // namespace Game

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SavedReplayPlayer : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SavedReplayPlayer, Tarnwell::InjectableBehaviour, "Game", "SavedReplayPlayer")
    using StartedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<ReplayEntry>)>;
    SavedReplayPlayer() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<ISavedReplayBytes>, files, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, levelFlow, Mirel::ScriptRuntime::kFieldPrivate);
    // Optional: not every scene reports or names its level.
    MIREL_FIELD_F(Ref<Online::AnalyticsEventReporter>, analytics, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(int32_t, targetState) = int32_t(LevelState::Paused);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<ReplayEntry>)>, ReplayStarted,
                  Mirel::ScriptRuntime::kFieldPrivate);

    void add_ReplayStarted(Ref<StartedHandler> handler) { ReplayStarted += handler.Get(); }
    void remove_ReplayStarted(Ref<StartedHandler> handler) { ReplayStarted -= handler.Get(); }
    int32_t get_TargetState() { return targetState; }
    void set_TargetState(int32_t value) { targetState = value; }
    MIREL_METHOD(add_ReplayStarted)
    MIREL_METHOD(remove_ReplayStarted)
    MIREL_METHOD(get_TargetState)
    MIREL_METHOD(set_TargetState)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // The entry must be a ReplayEntry: anything else raises InvalidCastException before any file is
    // read (the level has already gone to the target state then).
    void PlayEntry(Ref<System::Object> entry);
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(PlayEntry)
};

// A saved replay started from a result's pause pauses into the result's paused state; from any
// other pause (or a new level start) into the plain one.
class ReplayTargetStateSync : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayTargetStateSync, Tarnwell::InjectableBehaviour, "Game",
                                    "ReplayTargetStateSync")
    ReplayTargetStateSync();

    MIREL_FIELD_F(Ref<SavedReplayPlayer>, savedPlayer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, levelFlow, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, resultCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, defaultCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, registeredWith, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    void SetResultTarget();
    void SetDefaultTarget();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(SetResultTarget)
    MIREL_METHOD(SetDefaultTarget)
};

} // namespace Game
