#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Levels/Flow/GamePauseState.h"
#include "Game/Levels/Flow/LevelStateMachine.h"
#include "Game/Levels/Run/DriveStartSignal.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Replay/IVideoRecorder.h"

// Records a video of a run for viewing and sharing afterwards, through the device's recorder: a
// run is recorded from one frame after the player's first drive input (Begin) to its end (Stop,
// which the result summary calls at the end of its count-up), paused while the game is paused, and only while the
// player's recording option is on. A recording that the recorder reports as failed leaves the flow
// stopped with no video. Leaving driving or the result (back to building, a restart, a pause)
// drops a start still waiting, so the next run begins afresh. The recorder, the option and the
// pause state and the drive start are optional: without a recorder or with the option off nothing is recorded. Main
// thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VideoRecordingFlow : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VideoRecordingFlow, Tarnwell::InjectableBehaviour, "Game", "VideoRecordingFlow")
    VideoRecordingFlow();

    static constexpr const char* kRecordingFailed = "VideoRecordingFlow: the recording failed: ";
    // Before the listeners of order 0.
    static constexpr int32_t kTransitionPriority = -10;

    MIREL_FIELD(Ref<LevelStateMachine>, levelFlow);
    // The holder of the player's recording option.
    MIREL_FIELD(Ref<Persistence::GameOptions>, options);
    // The game's pause: the recording pauses with it.
    MIREL_FIELD(Ref<GamePauseState>, pause);
    // A run's recording begins with the player's first drive input.
    MIREL_FIELD(Ref<DriveStartSignal>, driveSignal);
    MIREL_FIELD(Ref<IVideoRecorder>, recorder);
    // The pending start of the recorder, else null.
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, beginRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    // A live recording is meant to run.
    MIREL_FIELD(bool, active) = false;
    // A video of the last run exists; change-notified.
    MIREL_FIELD(bool, videoAvailable) = false;
    // Game time at which recording began, and the recorded seconds: not-a-number until a first run.
    MIREL_FIELD(float, startTime) = 0.0f;
    MIREL_FIELD(float, duration) = 0.0f;
    MIREL_FIELD_F(Ref<RecordingFailedHandler>, failedHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, leaveCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DriveStartedHandler>, driveHandler, Mirel::ScriptRuntime::kFieldPrivate);

    // Starts the live recording one frame later; nothing while one is meant to run or while the
    // recording option is off. A video of an earlier run is no longer offered.
    void Begin();
    MIREL_METHOD(Begin)
    void Stop();
    MIREL_METHOD(Stop)
    // Pauses a running recording or resumes a paused one.
    void PauseOrResume(bool paused);
    MIREL_METHOD(PauseOrResume)
    // A start still waiting is dropped and no live recording is meant to run.
    void CancelPendingStart();
    MIREL_METHOD(CancelPendingStart)
    void SetVideoAvailable(bool value);
    MIREL_METHOD(SetVideoAvailable)
    // The recorder's failure report.
    void OnRecordingFailed(Ref<System::String> reason);
    MIREL_METHOD(OnRecordingFailed)
    // The pending start's last step.
    void StartRecorder();
    MIREL_METHOD(StartRecorder)
    bool RecordingEnabled() { return !options.IsNull() && options->get_OptionEnabled(); }
    MIREL_METHOD(RecordingEnabled)

    bool get_Active() const { return active; }
    bool get_VideoAvailable() const { return videoAvailable; }
    MIREL_METHOD(get_Active)
    MIREL_METHOD(get_VideoAvailable)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // The pause state's changes drive the recording's pause.
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnDependenciesChanged)
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnDestroyEx() override;
};

} // namespace Game
