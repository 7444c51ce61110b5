#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/DriveStartSignal.h"
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Video/IVideoRecorder.h"

// Records a video of a run for viewing and sharing afterwards, through the device's recorder: a
// run is recorded from one frame after the player's first drive input (Begin) to its end (Stop,
// which the result summary calls at the end of its count-up), paused while the game is paused, and
// only while the player's recording option is on. The share button shows that video, with the run's
// level, score, duration and date attached; without one it records the run's replay as a video
// instead (whatever the option says): the replay player plays the run again while the recorder
// records, and a second after the replay's end the video is there and is shown at the next
// occasion, which is leaving the pause. Leaving the pause before that abandons it. A saved replay
// that starts lends the metadata its score and date until the next live run begins.
//
// A recording that the recorder reports as failed leaves the flow stopped with no video. Leaving
// driving or the result (back to building, a restart, a pause) drops a start still waiting, so the
// next run begins afresh; the end of a share is reported to the analytics. Every collaborator is
// optional: without a recorder or with the option off no live run is recorded, without a replay
// player no replay becomes a video. Main thread.

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game
{
class LevelItemContext;
class ReplayEntry;
class ReplayRecorder;
class ScoreEvaluator;
} // namespace Game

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
    // Scaled seconds from the replay's end to the end of its video.
    static constexpr float kReplayTail = 1.0f;
    // The metadata's keys, and the separator between the pack's and the level's number.
    static constexpr const char* kLevelKey = "level";
    static constexpr const char* kScoreKey = "score";
    static constexpr const char* kDurationKey = "duration";
    static constexpr const char* kDateKey = "date";
    static constexpr const char* kLevelSeparator = "-";

    MIREL_FIELD(Ref<LevelStateMachine>, levelFlow);
    // The holder of the player's recording option.
    MIREL_FIELD(Ref<Persistence::GameOptions>, options);
    // The running level, for the metadata and the analytics.
    MIREL_FIELD(Ref<LevelItemContext>, levelInfo);
    // A saved replay that starts becomes the metadata's source.
    MIREL_FIELD(Ref<SavedReplayPlayer>, savedReplays);
    MIREL_FIELD(Ref<ScoreEvaluator>, scoring);
    // A run's recording begins with the player's first drive input.
    MIREL_FIELD(Ref<DriveStartSignal>, driveSignal);
    MIREL_FIELD(Ref<Online::AnalyticsEventReporter>, analytics);
    // The game's pause: the recording pauses with it.
    MIREL_FIELD(Ref<GamePauseState>, pause);
    // The run's replay: its recorder and the player that plays it again as a video is recorded.
    MIREL_FIELD(Ref<ReplayPlayer>, replay);
    MIREL_FIELD(Ref<ReplayRecorder>, replayRecorder);
    MIREL_FIELD(Ref<IVideoRecorder>, recorder);
    // The pending start of the recorder, else null.
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, beginRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    // The wait from the replay's end to the end of its video, else null.
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, replayRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    // A recording is meant to run.
    MIREL_FIELD(bool, active) = false;
    // A video of the last run exists; change-notified.
    MIREL_FIELD(bool, videoAvailable) = false;
    // The saved replay whose score and date the metadata takes, else null.
    MIREL_FIELD(Ref<ReplayEntry>, replayData);
    // Game time at which recording began, and the recorded seconds: not-a-number until a first run.
    MIREL_FIELD(float, startTime) = 0.0f;
    // The video is to be shown at the next occasion.
    MIREL_FIELD(bool, showPending) = false;
    MIREL_FIELD(float, duration) = 0.0f;
    // The replay is being recorded as a video.
    MIREL_FIELD(bool, replayToVideo) = false;
    MIREL_FIELD_F(Ref<RecordingFailedHandler>, failedHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VideoRecorderHandler>, shareHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, leaveCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, leavePauseCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DriveStartedHandler>, driveHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SavedReplayPlayer::StartedHandler>, replayStartedHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer::PlaybackHandler>, replayFinishedHandler, Mirel::ScriptRuntime::kFieldPrivate);

    // Starts the live recording one frame later; nothing while one is meant to run or while the
    // recording option is off. A video of an earlier run is no longer offered.
    void Begin();
    MIREL_METHOD(Begin)
    void Stop();
    MIREL_METHOD(Stop)
    // Pauses a running recording or resumes a paused one.
    void PauseOrResume(bool paused);
    MIREL_METHOD(PauseOrResume)
    // Ends a replay still being recorded as a video, with no video; a start still waiting is
    // dropped in any case.
    void CancelReplayToVideo();
    MIREL_METHOD(CancelReplayToVideo)
    // The share button: shows the video, or without one records the replay as a video. Nothing
    // but the drop of a waiting start while the recorder is not initialized or not supported, and
    // nothing at all while the replay is being recorded.
    void Share();
    MIREL_METHOD(Share)
    void RecordReplayAsVideo();
    MIREL_METHOD(RecordReplayAsVideo)
    // The replay's end: a second later its video is done.
    void OnReplayFinished();
    MIREL_METHOD(OnReplayFinished)
    void FinishReplayVideo();
    MIREL_METHOD(FinishReplayVideo)
    // The level, score, duration and date, to the recorder.
    void AttachMetadata();
    MIREL_METHOD(AttachMetadata)
    Ref<VideoMetadata> BuildMetadata();
    MIREL_METHOD(BuildMetadata)
    void ShowPending();
    MIREL_METHOD(ShowPending)
    // Leaving a pause: a replay still being recorded is abandoned, a finished one shown.
    void OnLeavePause();
    MIREL_METHOD(OnLeavePause)
    // The running level's video event.
    void Report();
    MIREL_METHOD(Report)

    // A start still waiting is dropped and no live recording is meant to run.
    void CancelPendingStart();
    MIREL_METHOD(CancelPendingStart)
    void SetVideoAvailable(bool value);
    MIREL_METHOD(SetVideoAvailable)
    void SetReplayData(Ref<ReplayEntry> entry) { replayData = entry; }
    void ClearReplayData() { replayData = nullptr; }
    void MeasureDuration();
    void MarkStartTime();
    MIREL_METHOD(SetReplayData)
    MIREL_METHOD(ClearReplayData)
    MIREL_METHOD(MeasureDuration)
    MIREL_METHOD(MarkStartTime)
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
    bool get_ReplayToVideo() const { return replayToVideo; }
    MIREL_METHOD(get_Active)
    MIREL_METHOD(get_VideoAvailable)
    MIREL_METHOD(get_ReplayToVideo)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // The pause state's changes drive the recording's pause.
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnDependenciesChanged)
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnDestroyEx() override;

private:
    void StopReplayRoutine();
    void UnsubscribeReplayFinished();
};

} // namespace Game
