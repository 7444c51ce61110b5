#include "Game/Levels/Replay/VideoRecordingFlow.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Progress/LevelRecord.h"
#include "Game/Progress/WorldRecord.h"
#include "Game/Replay/Recording/ReplayRecorder.h"

#include <limits>
#include <string>

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Leaving driving or the result.
constexpr LevelState kLeaveTransitions[][2] = {
    {LevelState::Driving, LevelState::Building}, {LevelState::Driving, LevelState::Driving},
    {LevelState::Driving, LevelState::Paused},   {LevelState::Result, LevelState::Driving},
    {LevelState::Result, LevelState::Building},  {LevelState::Result, LevelState::ResultPaused},
};

// Leaving a pause: the one of a run, or the result's.
constexpr LevelState kLeavePauseTransitions[][2] = {
    {LevelState::Paused, LevelState::Driving},
    {LevelState::Paused, LevelState::Building},
    {LevelState::ResultPaused, LevelState::Result},
};

Ref<System::Collections::IEnumerator> StartAfterAFrame(Ref<VideoRecordingFlow> flow)
{
    co_yield nullptr;
    flow->StartRecorder();
}

Ref<System::Collections::IEnumerator> FinishAfterTheTail(Ref<VideoRecordingFlow> flow)
{
    co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(VideoRecordingFlow::kReplayTail));
    flow->FinishReplayVideo();
}
} // namespace

VideoRecordingFlow::VideoRecordingFlow() : InjectableBehaviour()
{
    startTime = std::numeric_limits<float>::quiet_NaN();
    duration = std::numeric_limits<float>::quiet_NaN();
    Ref<VideoRecordingFlow> self(this);
    failedHandler = RecordingFailedHandler::Bind<&VideoRecordingFlow::OnRecordingFailed>(self);
    shareHandler = VideoRecorderHandler::Bind<&VideoRecordingFlow::Report>(self);
    leaveCallback = StateTransitionCallback::Bind<&VideoRecordingFlow::CancelPendingStart>(self);
    leavePauseCallback = StateTransitionCallback::Bind<&VideoRecordingFlow::OnLeavePause>(self);
    driveHandler = DriveStartedHandler::Bind<&VideoRecordingFlow::Begin>(self);
    replayStartedHandler = SavedReplayPlayer::StartedHandler::Bind<&VideoRecordingFlow::SetReplayData>(self);
    replayFinishedHandler = ReplayPlayer::PlaybackHandler::Bind<&VideoRecordingFlow::OnReplayFinished>(self);
}

Ref<Tarnwell::DependencySet> VideoRecordingFlow::DeclareDependencies()
{
    Ref<VideoRecordingFlow> self(this);
    // Each optional: the result summary and the state views find the flow in scenes without them.
    return Combine2(Combine6(InjectWithFallback<LevelStateMachine>(self, levelFlow, nullptr, false),
                             InjectWithFallback<Persistence::GameOptions>(self, options, nullptr, false),
                             InjectWithFallback<LevelItemContext>(self, levelInfo, nullptr, false),
                             InjectWithFallback<SavedReplayPlayer>(self, savedReplays, nullptr, false),
                             InjectWithFallback<ScoreEvaluator>(self, scoring, nullptr, false),
                             InjectWithFallback<DriveStartSignal>(self, driveSignal, nullptr, false)),
                    Combine5(InjectWithFallback<Online::AnalyticsEventReporter>(self, analytics, nullptr, false),
                             Inject<GamePauseState>(self, pause, nullptr, false, false),
                             InjectWithFallback<ReplayPlayer>(self, replay, nullptr, false),
                             InjectWithFallback<ReplayRecorder>(self, replayRecorder, nullptr, false),
                             InjectWithFallback<IVideoRecorder>(self, recorder, nullptr, false)));
}

void VideoRecordingFlow::OnEnableEx()
{
    if (IsAlive(levelFlow.Get()))
    {
        for (const auto& transition : kLeaveTransitions)
            levelFlow->AddTransitionListener(
                SR::New<StateTransitionListener>(transition[0], transition[1], leaveCallback, kTransitionPriority));
        for (const auto& transition : kLeavePauseTransitions)
            levelFlow->AddTransitionListener(SR::New<StateTransitionListener>(transition[0], transition[1],
                                                                              leavePauseCallback, kTransitionPriority));
    }
    if (!recorder.IsNull())
    {
        recorder->add_RecordingFailed(failedHandler);
        recorder->add_UploadCompleted(shareHandler);
    }
    if (IsAlive(driveSignal.Get()))
        driveSignal->add_DriveStarted(driveHandler);
    if (IsAlive(savedReplays.Get()))
        savedReplays->add_ReplayStarted(replayStartedHandler);
}

void VideoRecordingFlow::OnDisableEx()
{
    if (IsAlive(levelFlow.Get()))
    {
        levelFlow->RemoveTransitionListener(leaveCallback);
        levelFlow->RemoveTransitionListener(leavePauseCallback);
    }
    if (!recorder.IsNull())
    {
        recorder->remove_RecordingFailed(failedHandler);
        recorder->remove_UploadCompleted(shareHandler);
    }
    if (IsAlive(driveSignal.Get()))
        driveSignal->remove_DriveStarted(driveHandler);
    if (IsAlive(savedReplays.Get()))
        savedReplays->remove_ReplayStarted(replayStartedHandler);
}

void VideoRecordingFlow::OnDestroyEx()
{
    if (!beginRoutine.IsNull())
    {
        beginRoutine->Stop();
        beginRoutine = nullptr;
    }
    StopReplayRoutine();
    UnsubscribeReplayFinished();
}

void VideoRecordingFlow::OnDependenciesChanged()
{
    if (IsAlive(pause.Get()))
        PauseOrResume(pause->get_IsPaused());
}

void VideoRecordingFlow::Begin()
{
    if (active)
        return;
    SetVideoAvailable(false);
    // A live run: its video carries its own score and date, not those of a saved replay watched
    // before it.
    ClearReplayData();
    if (!RecordingEnabled())
        return;
    if (beginRoutine.IsNull())
        beginRoutine = StartOwnedRoutine(StartAfterAFrame(Ref<VideoRecordingFlow>(this)));
    MarkStartTime();
    active = true;
}

void VideoRecordingFlow::StartRecorder()
{
    beginRoutine = nullptr;
    if (recorder.IsNull())
        return;
    recorder->StartRecording();
    // A recorder that refuses reports the failure during the start, which stopped the flow.
    if (active)
        SetVideoAvailable(true);
}

void VideoRecordingFlow::Stop()
{
    CancelPendingStart();
    if (RecordingEnabled() && !recorder.IsNull())
        recorder->StopRecording();
    MeasureDuration();
}

void VideoRecordingFlow::PauseOrResume(bool paused)
{
    if (recorder.IsNull())
        return;
    if (paused)
    {
        if (recorder->IsRecording())
            recorder->PauseRecording();
    }
    else if (recorder->IsPaused())
        recorder->StartRecording();
}

void VideoRecordingFlow::CancelReplayToVideo()
{
    CancelPendingStart();
    if (!replayToVideo)
        return;
    StopReplayRoutine();
    if (!recorder.IsNull())
        recorder->StopRecording();
    UnsubscribeReplayFinished();
    SetVideoAvailable(false);
    replayToVideo = false;
    NotifyChanged();
}

void VideoRecordingFlow::Share()
{
    // A second press while the replay is being recorded would start its video over and take it
    // for not running: the video comes from the first.
    if (replayToVideo)
        return;
    CancelPendingStart();
    if (recorder.IsNull() || !recorder->IsRecordingSupported() || !recorder->IsAvailable())
        return;
    if (!videoAvailable)
    {
        RecordReplayAsVideo();
        return;
    }
    if (recorder->HasRecording())
    {
        recorder->StopRecording();
        AttachMetadata();
        recorder->ShowSharing();
    }
}

void VideoRecordingFlow::RecordReplayAsVideo()
{
    // Nothing to play, or one already being recorded: its video comes from that one.
    if (!IsAlive(replay.Get()) || recorder.IsNull() || replayToVideo)
        return;
    active = true;
    MarkStartTime();
    replayToVideo = true;
    SetVideoAvailable(false);
    const bool recordingReplay = IsAlive(replayRecorder.Get()) && replayRecorder->IsRecording();
    if (recordingReplay)
        replayRecorder->Stop();
    if (replay->get_IsPlaying())
        replay->Stop();
    recorder->StopRecording();
    recorder->StartRecording();
    // A refused start has already ended this replay's recording.
    if (!replayToVideo)
        return;
    // The live run's replay is the recorder's last recording; a saved replay is what the player
    // holds already.
    if (replayData.IsNull() && IsAlive(replayRecorder.Get()) && replayRecorder->HasData())
        replay->SetClip(Ref<System::Object>(replayRecorder->GetClip().Get()));
    replay->add_PlaybackFinished(replayFinishedHandler);
    replay->Play();
    NotifyChanged();
}

void VideoRecordingFlow::OnReplayFinished()
{
    UnsubscribeReplayFinished();
    StopReplayRoutine();
    replayRoutine = StartOwnedRoutine(FinishAfterTheTail(Ref<VideoRecordingFlow>(this)));
}

void VideoRecordingFlow::FinishReplayVideo()
{
    if (!recorder.IsNull())
        recorder->StopRecording();
    SetVideoAvailable(true);
    replayToVideo = false;
    replayRoutine = nullptr;
    MeasureDuration();
    NotifyChanged();
    if (!recorder.IsNull() && recorder->HasRecording())
    {
        AttachMetadata();
        showPending = true;
    }
    active = false;
}

Ref<VideoMetadata> VideoRecordingFlow::BuildMetadata()
{
    std::string level;
    Ref<LevelRecord> record = levelInfo.IsNull() ? Ref<LevelRecord>() : levelInfo->get_Level();
    if (!record.IsNull())
    {
        Ref<WorldRecord> world = record->get_World();
        level = std::to_string(world.IsNull() ? 0 : world->get_Number()) + kLevelSeparator +
                std::to_string(record->get_Number());
    }
    int32_t score = 0;
    if (!replayData.IsNull())
        score = replayData->get_Score();
    else if (IsAlive(scoring.Get()))
        score = scoring->GetScore();
    const System::DateTime date = replayData.IsNull() ? System::DateTime::get_Now() : replayData->get_Time();

    Ref<VideoMetadata> metadata(VideoMetadata::New());
    metadata->set_Item(Text(kLevelKey), Ref<System::Object>(System::String::New(level.c_str())));
    metadata->set_Item(Text(kScoreKey), SR::Box(score));
    metadata->set_Item(Text(kDurationKey), SR::Box(duration));
    metadata->set_Item(Text(kDateKey), Ref<System::Object>(date.ToString().Get()));
    return metadata;
}

void VideoRecordingFlow::AttachMetadata()
{
    if (!recorder.IsNull())
        recorder->SetMetadata(BuildMetadata());
}

void VideoRecordingFlow::ShowPending()
{
    if (!showPending)
        return;
    showPending = false;
    if (!recorder.IsNull())
        recorder->ShowSharing();
}

// A live run's start still waiting is not this handler's: leaving a pause back into a run keeps it.
void VideoRecordingFlow::OnLeavePause()
{
    if (replayToVideo)
        CancelReplayToVideo();
    ShowPending();
}

void VideoRecordingFlow::Report()
{
    if (!IsAlive(analytics.Get()) || levelInfo.IsNull())
        return;
    Ref<LevelRecord> record = levelInfo->get_Level();
    if (!record.IsNull())
        analytics->ReportVideoShared(record);
}

void VideoRecordingFlow::CancelPendingStart()
{
    active = false;
    if (!beginRoutine.IsNull())
    {
        beginRoutine->Stop();
        beginRoutine = nullptr;
    }
}

void VideoRecordingFlow::SetVideoAvailable(bool value)
{
    if (videoAvailable == value)
        return;
    videoAvailable = value;
    NotifyChanged();
}

void VideoRecordingFlow::MeasureDuration()
{
    duration = ME::Time::get_time() - startTime;
}

void VideoRecordingFlow::MarkStartTime()
{
    startTime = ME::Time::get_time();
}

// Nothing is recording any more: the flow stops, so that the next run begins a new recording
// instead of taking the failed one for running, and no video is offered; a replay being recorded
// as a video is abandoned, or its end would offer the video that never was.
void VideoRecordingFlow::OnRecordingFailed(Ref<System::String> reason)
{
    ME::Debug::DebugLogWarningMessage(
        Ref<System::Object>(System::String::Concat(System::String::New(kRecordingFailed), reason).GetObject()));
    if (replayToVideo)
    {
        StopReplayRoutine();
        UnsubscribeReplayFinished();
        replayToVideo = false;
        NotifyChanged();
    }
    CancelPendingStart();
    SetVideoAvailable(false);
}

void VideoRecordingFlow::StopReplayRoutine()
{
    if (replayRoutine.IsNull())
        return;
    replayRoutine->Stop();
    replayRoutine = nullptr;
}

void VideoRecordingFlow::UnsubscribeReplayFinished()
{
    if (IsAlive(replay.Get()))
        replay->remove_PlaybackFinished(replayFinishedHandler);
}

} // namespace Game
