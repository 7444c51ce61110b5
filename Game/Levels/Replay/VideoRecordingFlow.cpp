#include "Game/Levels/Replay/VideoRecordingFlow.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"

#include <limits>

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
bool IsAlive(System::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(static_cast<ME::Object*>(object)));
}

// Leaving driving or the result.
constexpr LevelState kLeaveTransitions[][2] = {
    {LevelState::Driving, LevelState::Building}, {LevelState::Driving, LevelState::Driving},
    {LevelState::Driving, LevelState::Paused},   {LevelState::Result, LevelState::Driving},
    {LevelState::Result, LevelState::Building},  {LevelState::Result, LevelState::ResultPaused},
};

Ref<System::Collections::IEnumerator> StartAfterAFrame(Ref<VideoRecordingFlow> flow)
{
    co_yield nullptr;
    flow->StartRecorder();
}
} // namespace

VideoRecordingFlow::VideoRecordingFlow() : InjectableBehaviour()
{
    startTime = std::numeric_limits<float>::quiet_NaN();
    duration = std::numeric_limits<float>::quiet_NaN();
    Ref<VideoRecordingFlow> self(this);
    failedHandler = RecordingFailedHandler::Bind<&VideoRecordingFlow::OnRecordingFailed>(self);
    leaveCallback = StateTransitionCallback::Bind<&VideoRecordingFlow::CancelPendingStart>(self);
    driveHandler = DriveStartedHandler::Bind<&VideoRecordingFlow::Begin>(self);
}

Ref<Tarnwell::DependencySet> VideoRecordingFlow::DeclareDependencies()
{
    Ref<VideoRecordingFlow> self(this);
    // Each optional: the result summary and the state views find the flow in scenes without them.
    return Combine5(InjectWithFallback<LevelStateMachine>(self, levelFlow, nullptr, false),
                    InjectWithFallback<Persistence::GameOptions>(self, options, nullptr, false),
                    Inject<GamePauseState>(self, pause, nullptr, false, false),
                    InjectWithFallback<DriveStartSignal>(self, driveSignal, nullptr, false),
                    InjectWithFallback<IVideoRecorder>(self, recorder, nullptr, false));
}

void VideoRecordingFlow::OnEnableEx()
{
    if (IsAlive(levelFlow.Get()))
        for (const auto& transition : kLeaveTransitions)
            levelFlow->AddTransitionListener(SR::New<StateTransitionListener>(transition[0], transition[1],
                                                                              leaveCallback, kTransitionPriority));
    if (!recorder.IsNull())
        recorder->add_RecordingFailed(failedHandler);
    if (IsAlive(driveSignal.Get()))
        driveSignal->add_DriveStarted(driveHandler);
}

void VideoRecordingFlow::OnDisableEx()
{
    if (IsAlive(levelFlow.Get()))
        levelFlow->RemoveTransitionListener(leaveCallback);
    if (!recorder.IsNull())
        recorder->remove_RecordingFailed(failedHandler);
    if (IsAlive(driveSignal.Get()))
        driveSignal->remove_DriveStarted(driveHandler);
}

void VideoRecordingFlow::OnDestroyEx()
{
    if (!beginRoutine.IsNull())
    {
        beginRoutine->Stop();
        beginRoutine = nullptr;
    }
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
    if (!RecordingEnabled())
        return;
    if (beginRoutine.IsNull())
        beginRoutine = StartOwnedRoutine(StartAfterAFrame(Ref<VideoRecordingFlow>(this)));
    startTime = ME::Time::get_time();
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
    duration = ME::Time::get_time() - startTime;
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
        recorder->ResumeRecording();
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

// Nothing is recording any more: the flow stops, so that the next run begins a new recording
// instead of taking the failed one for running, and no video is offered.
void VideoRecordingFlow::OnRecordingFailed(Ref<System::String> reason)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(
        System::String::Concat(System::String::New(kRecordingFailed), reason).GetObject()));
    CancelPendingStart();
    SetVideoAvailable(false);
}

} // namespace Game
