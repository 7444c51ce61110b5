/*
 * Two sets of event handlers with different lifetimes drive the object. The recording handler is
 * held at most from enable to disable, while the playback handlers last from set-up to
 * destruction. The difference matters because hiding disables the object: the stop handler has to
 * outlive that disable to bring the object back. The registered and hidden flags make repeated
 * calls harmless.
 */
#include "Game/Levels/Replay/RecordedObject.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Screen.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Recording/ReplayRecorder.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{

// Yields the injections first, so that the set-up, which reads player, comes only after them. The
// self reference is held by the coroutine while it is suspended.
Ref<System::Collections::IEnumerator> RecordedSetUp(Ref<RecordedObject> self, Ref<System::Object> dependencies)
{
    co_yield dependencies;
    self->SetUpPlayback();
}
} // namespace

Ref<Tarnwell::DependencySet> RecordedObject::DeclareDependencies()
{
    Ref<RecordedObject> self(this);
    Ref<Tarnwell::DependencySet> dependencies =
        Combine3(Inject<RecordingController>(self, recordingController), Inject<ReplayPlayer>(self, player),
                 Inject<ReplayRecorder>(self, recorder));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&RecordedSetUp>(self, dependencies).GetObject());
}

void RecordedObject::SetUpPlayback()
{
    Ref<RecordedObject> self(this);
    // Looked up once; null when the object has no such component. One added later is not noticed.
    blocker = Ref<ME::Component>(get_gameObject()->GetComponent<ReplayToggleBehaviour>().Get());
    if (onPlaybackStarted.IsNull())
    {
        // Kept in fields so that OnDestroyEx can pass the same delegates to the remove calls.
        onPlaybackStarted = Handler::Bind<&RecordedObject::HideForPlayback>(self);
        onPlaybackStopped = Handler::Bind<&RecordedObject::RestoreAfterPlayback>(self);
    }
    if (IsAlive(player.Get()))
    {
        player->add_PlaybackStarted(onPlaybackStarted);
        player->add_PlaybackStopped(onPlaybackStopped);
    }
}

void RecordedObject::OnEnableEx()
{
    // Without a live controller the object neither waits nor joins, even if a recording is
    // running.
    if (!IsAlive(recordingController.Get()))
        return;
    if (IsAlive(recorder.Get()) && (recorder->IsRecording() || recorder->IsPaused()))
    {
        JoinRecording();
        return;
    }
    if (onRecordingStarted.IsNull())
        onRecordingStarted = Handler::Bind<&RecordedObject::JoinRecording>(Ref<RecordedObject>(this));
    // Never twice, should an enable come without the disable before it.
    recordingController->remove_RecordingStarted(onRecordingStarted);
    recordingController->add_RecordingStarted(onRecordingStarted);
}

void RecordedObject::JoinRecording()
{
    // With no live recorder the flag stays false, so a later call can still register.
    if (registered || !IsAlive(recorder.Get()))
        return;
    registered = true;
    recorder->Register(Ref<IReplayTarget>(this));
}

void RecordedObject::OnDisableEx()
{
    // The handler is null if every enable so far joined a recording directly or found no
    // controller.
    if (IsAlive(recordingController.Get()) && !onRecordingStarted.IsNull())
        recordingController->remove_RecordingStarted(onRecordingStarted);
    if (registered)
    {
        if (IsAlive(recorder.Get()))
            recorder->Unregister(Ref<IReplayTarget>(this));
        // Cleared even when the recorder is gone; otherwise JoinRecording would refuse after the
        // next enable.
        registered = false;
    }
    InjectableBehaviour::OnDisableEx();
}

void RecordedObject::OnDestroyEx()
{
    if (IsAlive(player.Get()) && !onPlaybackStarted.IsNull())
    {
        player->remove_PlaybackStarted(onPlaybackStarted);
        player->remove_PlaybackStopped(onPlaybackStopped);
    }
    InjectableBehaviour::OnDestroyEx();
}

void RecordedObject::HideForPlayback()
{
    // A second hide would read the flag as already false and lose the state to restore.
    if (hidden)
        return;
    wasActive = get_gameObject()->get_activeSelf();
    get_gameObject()->SetActive(false);
    hidden = true;
}

void RecordedObject::RestoreAfterPlayback()
{
    if (!hidden)
        return;
    // Cleared before the activation, so code that runs on enable already sees the object as not
    // hidden.
    hidden = false;
    // An object that was active returns to active without a live blocker and stays inactive with
    // one. A blocker destroyed in the meantime no longer counts.
    get_gameObject()->SetActive(IsAlive(blocker.Get()) ? false : wasActive);
}

float GuiScale()
{
    // The factor is exactly 1/1024: a height of 768 gives 0.75.
    return float(ME::Screen::get_height()) * 0.0009765625f;
}

} // namespace Game
