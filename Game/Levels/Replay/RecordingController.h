#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Replay/RunActivitySource.h"
#include "Game/Levels/Startup/GameStartup.h"

// Starts and stops the recording of a run for its replay on the scene's replay recorder: the run's
// first activity starts it, and a start waits one frame, then tells RecordingStarted and records; a stop also ends the
// recorder's recording; an advertisement pauses a running recording and resumes it once it is gone. The result summary
// calls the stop at the end of its count-up, and the level's state machine whenever the level leaves driving or its
// result. A level without a recorder keeps only the flags. Main thread.

namespace Game
{
class ReplayRecorder;
} // namespace Game

namespace Tarnwell
{
class RoutineRunner;
} // namespace Tarnwell

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RecordingController : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingController, Tarnwell::InjectableBehaviour, "Game", "RecordingController")
    using StartedHandler = Mirel::ScriptRuntime::Delegate<void()>;
    RecordingController();

    // Not in every level.
    MIREL_FIELD_F(Ref<ReplayRecorder>, recorder, Mirel::ScriptRuntime::kFieldPrivate);
    // The start routine while it waits, else null.
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, routine, Mirel::ScriptRuntime::kFieldPrivate);
    // A recording was asked for this run.
    MIREL_FIELD(bool, started) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, RecordingStarted, Mirel::ScriptRuntime::kFieldPrivate);
    // Optional: the level's state machine, its run flow (whose first activity starts the
    // recording) and the game's start-up with its advertisement event.
    MIREL_FIELD_F(Ref<IRunActivitySource>, runFlow, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StartedHandler>, startCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IRunActivitySource>, listeningTo, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, levelFlow, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, stopCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup::PauseHandler>, advertisementHandler, Mirel::ScriptRuntime::kFieldPrivate);
    // Where the subscriptions went, so that a second enable adds none twice.
    MIREL_FIELD_F(Ref<LevelStateMachine>, registeredWith, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup>, subscribedTo, Mirel::ScriptRuntime::kFieldPrivate);

    void add_RecordingStarted(Ref<StartedHandler> handler) { RecordingStarted += handler.Get(); }
    void remove_RecordingStarted(Ref<StartedHandler> handler) { RecordingStarted -= handler.Get(); }
    MIREL_METHOD(add_RecordingStarted)
    MIREL_METHOD(remove_RecordingStarted)

    // Once a run: the recording starts a frame later.
    void StartRecording();
    // The start routine's second step.
    void BeginRecording();
    // The flag and a waiting start dropped, and the recorder's recording stopped if one runs or is
    // paused.
    void StopRecording();
    // The flag and a waiting start dropped; the recorder is left as it is.
    void ResetRecording();
    // Showing: a running recording pauses; gone: a paused one resumes.
    void OnAdvertisement(bool showing);
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(BeginRecording)
    MIREL_METHOD(StopRecording)
    MIREL_METHOD(ResetRecording)
    MIREL_METHOD(OnAdvertisement)
    bool get_Started() const { return started; }
    MIREL_METHOD(get_Started)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // Registers the stop on every way out of driving and the result, and hears the advertisements;
    // the disable step undoes both and drops a waiting start.
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
