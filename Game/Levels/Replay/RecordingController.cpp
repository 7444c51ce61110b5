/*
 * Drives a ReplayRecorder from three event sources: the run's activity, the level's state
 * transitions and the start-up's pause notification. Enabling subscribes three stored delegates
 * and remembers each source; disabling takes them off those same sources. A start goes through
 * StartRecording, a one-frame routine and BeginRecording. The started flag and the routine
 * reference are the shared state, and ResetRecording clears both for stops and disabling alike.
 */
#include "Game/Levels/Replay/RecordingController.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Replay/Recording/ReplayRecorder.h"

namespace Game
{
namespace
{
// The Ref parameter is copied into the coroutine frame, so the controller stays referenced while
// the routine waits.
Ref<System::Collections::IEnumerator> StartAfterAFrame(Ref<RecordingController> controller)
{
    co_yield Ref<System::Object>();
    controller->BeginRecording();
}
// Leaving driving or the result for building, a new run or a pause ends the run's recording.
constexpr LevelState kStopTransitions[][2] = {{LevelState::Driving, LevelState::Building},
                                              {LevelState::Driving, LevelState::Driving},
                                              {LevelState::Driving, LevelState::Paused},
                                              {LevelState::Result, LevelState::Driving},
                                              {LevelState::Result, LevelState::Building},
                                              {LevelState::Result, LevelState::ResultPaused}};
// Before the playback that the pause starts.
constexpr int32_t kStopPriority = -10;
} // namespace

RecordingController::RecordingController()
{
    // The delegates are made once and kept, because OnDisableEx has to hand the same callbacks
    // back to the sources that OnEnableEx gave them to.
    Ref<RecordingController> self(this);
    startCallback = StartedHandler::Bind<&RecordingController::StartRecording>(self);
    stopCallback = StateTransitionCallback::Bind<&RecordingController::StopRecording>(self);
    advertisementHandler = Levels::GameStartup::PauseHandler::Bind<&RecordingController::OnAdvertisement>(self);
}

Ref<Tarnwell::DependencySet> RecordingController::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine4(Inject<ReplayRecorder>(self, recorder, nullptr, false, false),
                    InjectWithFallback<LevelStateMachine>(self, levelFlow, nullptr, false),
                    InjectWithFallback<IRunActivitySource>(self, runFlow, nullptr, false),
                    InjectWithFallback<Levels::GameStartup>(self, startup, nullptr, false));
}

void RecordingController::OnEnableEx()
{
    // Each source has its own guard, so one that is missing at this enable can still be subscribed
    // at a later one without doubling the others.
    if (registeredWith.IsNull() && !levelFlow.IsNull())
    {
        // The six transitions get a listener each but share one callback, which is what
        // OnDisableEx passes for removal.
        for (const auto& pair : kStopTransitions)
            levelFlow->AddTransitionListener(
                Mirel::ScriptRuntime::New<StateTransitionListener>(pair[0], pair[1], stopCallback, kStopPriority));
        registeredWith = levelFlow;
    }
    if (listeningTo.IsNull() && !runFlow.IsNull())
    {
        runFlow->add_ActivityStarted(startCallback);
        listeningTo = runFlow;
    }
    if (subscribedTo.IsNull() && !startup.IsNull())
    {
        startup->add_PauseNotification(advertisementHandler);
        subscribedTo = startup;
    }
}

void RecordingController::OnDisableEx()
{
    // The machine may have been destroyed before this component, so it is called only while alive;
    // the reference is cleared either way, which lets the next enable register again.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(registeredWith.Get())))
        registeredWith->RemoveTransitionListener(stopCallback);
    registeredWith = nullptr;
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(subscribedTo.Get())))
        subscribedTo->remove_PauseNotification(advertisementHandler);
    subscribedTo = nullptr;
    if (!listeningTo.IsNull())
    {
        // A run flow that is an engine object may be gone; a plain one always hears the removal.
        Ref<MirelEngine::Object> engineObject = Mirel::ScriptRuntime::RefCast<MirelEngine::Object>(
            Ref<System::Object>::FromObject(listeningTo.GetObject()));
        if (engineObject.IsNull() || MirelEngine::EngineObjectIsAlive(engineObject))
            listeningTo->remove_ActivityStarted(startCallback);
    }
    listeningTo = nullptr;
    ResetRecording();
}

void RecordingController::StartRecording()
{
    // Further activity in the same run ends here; only ResetRecording opens the way for another
    // start.
    if (started)
        return;
    started = true;
    if (routine.IsNull())
        routine = StartOwnedRoutine(StartAfterAFrame(Ref<RecordingController>(this)));
}

void RecordingController::BeginRecording()
{
    // Listeners are told before the recorder starts, and they are told even in a level that has no
    // recorder.
    RecordingStarted.Raise();
    if (!recorder.IsNull())
        recorder->Record();
    routine = nullptr;
}

void RecordingController::StopRecording()
{
    // Resetting first cancels a start still waiting for its frame, which would otherwise begin
    // recording after the stop.
    ResetRecording();
    if (!recorder.IsNull() && (recorder->IsRecording() || recorder->IsPaused()))
        recorder->Stop();
}

void RecordingController::ResetRecording()
{
    started = false;
    if (!routine.IsNull())
    {
        routine->Stop();
        routine = nullptr;
    }
}

void RecordingController::OnAdvertisement(bool showing)
{
    if (recorder.IsNull())
        return;
    if (showing)
    {
        // Both directions look at the recorder's state first, so an advertisement with no
        // recording under way starts nothing.
        if (recorder->IsRecording())
            recorder->Pause();
    }
    else if (recorder->IsPaused())
        recorder->Record();
}

} // namespace Game
