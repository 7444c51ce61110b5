/*
 * Relays between the game and one connected recorder. Enabling the component connects and
 * disabling it disconnects; in between, commands go down to current, while the recorder's events
 * come back through the bound handlers, which raise the service's own events and then notify.
 * Connect and Disconnect must list the same subscriptions, and current is null whenever nothing is
 * connected.
 */
#include "Game/Replay/Video/VideoRecordingService.h"

#include "Game/Replay/Video/VideoRecorderProvider.h"
#include "Game/Replay/Video/VideoRecordingWrapper.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
void Log(const char* line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line)));
}
} // namespace

VideoRecordingService::VideoRecordingService() : VideoRecorderBehaviour()
{
    Ref<VideoRecordingService> self(this);
    // Bound once and kept, so that Disconnect removes the very delegates that Connect added.
    changeHandler = Tarnwell::SourceChangedHandler::Bind<&VideoRecordingService::OnRecorderChanged>(self);
    readyHandler = ReadyHandler::Bind<&VideoRecordingService::OnReady>(self);
    failedHandler = RecordingFailedHandler::Bind<&VideoRecordingService::OnFailed>(self);
    startedHandler = VideoRecorderHandler::Bind<&VideoRecordingService::OnStarted>(self);
    stoppedHandler = VideoRecorderHandler::Bind<&VideoRecordingService::OnStopped>(self);
    uploadHandler = VideoRecorderHandler::Bind<&VideoRecordingService::OnUploaded>(self);
}

void VideoRecordingService::OnEnableEx()
{
    // The base is enabled before the connection is made and disabled after it is dropped, so
    // OnDisableEx mirrors this order.
    VideoRecorderBehaviour::OnEnableEx();
    Connect();
}

void VideoRecordingService::OnDisableEx()
{
    Disconnect();
    VideoRecorderBehaviour::OnDisableEx();
}

void VideoRecordingService::Connect()
{
    // Without this, a replaced recorder would go on calling the handlers, and one connected twice
    // would have each of them subscribed twice.
    if (!current.IsNull())
        Disconnect();
    Ref<VideoRecorderProvider> provider = GetComponent<VideoRecorderProvider>();
    Ref<VideoRecorderBehaviour> recorder;
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(provider.Get())))
        recorder = provider->GetRecorder();
    // A recorder that is the service itself would forward to itself for ever.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(recorder.Get())) || recorder.Get() == this)
        recorder = nullptr;
    current = recorder;
    if (current.IsNull())
        return;
    Log(kConnected);
    current->Subscribe(changeHandler);
    // The ready event is not part of VideoRecorderBehaviour, hence the cast; for another kind,
    // such as TestRecorder, it gives null and the step is skipped.
    if (Ref<VideoRecordingWrapper> wrapper = SR::RefCast<VideoRecordingWrapper>(current); !wrapper.IsNull())
        wrapper->add_ReadyForRecordingChanged(readyHandler);
    current->add_RecordingFailed(failedHandler);
    current->add_RecordingStarted(startedHandler);
    current->add_RecordingStopped(stoppedHandler);
    current->add_UploadCompleted(uploadHandler);
}

void VideoRecordingService::Disconnect()
{
    if (current.IsNull())
        return;
    Log(kDisconnected);
    current->Unsubscribe(changeHandler);
    if (Ref<VideoRecordingWrapper> wrapper = SR::RefCast<VideoRecordingWrapper>(current); !wrapper.IsNull())
        wrapper->remove_ReadyForRecordingChanged(readyHandler);
    current->remove_RecordingFailed(failedHandler);
    current->remove_RecordingStarted(startedHandler);
    current->remove_RecordingStopped(stoppedHandler);
    current->remove_UploadCompleted(uploadHandler);
    // Cleared last, since the removals above go through current; a second Disconnect then returns
    // at once.
    current = nullptr;
}

void VideoRecordingService::StopStartedRecording(bool unused)
{
    static_cast<void>(unused);
    if (startedRecording && !current.IsNull())
        current->StopRecording();
}

void VideoRecordingService::StartRecording()
{
    // Set before the call and even with no recorder connected, so it marks that a start was asked
    // for, not that one succeeded.
    startedRecording = true;
    if (!current.IsNull())
        current->StartRecording();
}

void VideoRecordingService::PauseRecording()
{
    if (!current.IsNull())
        current->PauseRecording();
}

void VideoRecordingService::StopRecording()
{
    if (!current.IsNull())
        current->StopRecording();
}

void VideoRecordingService::ShowSharing()
{
    if (!current.IsNull())
        current->ShowSharing();
}

void VideoRecordingService::SetMetadata(Ref<VideoMetadata> metadata)
{
    if (!current.IsNull())
        current->SetMetadata(metadata);
}

void VideoRecordingService::OnRecorderChanged(Ref<Tarnwell::IObservableSource> source)
{
    static_cast<void>(source);
    // Notifies as the service itself, so dependants subscribe to it alone and keep their
    // subscription when the recorder behind it is replaced.
    NotifyChanged();
}

void VideoRecordingService::OnReady(bool ready)
{
    ReadyForRecordingChanged.Raise(ready);
    NotifyChanged();
}

void VideoRecordingService::OnFailed(Ref<System::String> reason)
{
    // May run inside StartRecording: a TestRecorder with failStart set raises the failure before
    // its own start returns.
    RecordingFailed.Raise(reason);
    NotifyChanged();
}

void VideoRecordingService::OnStarted()
{
    // A new TestRecorder start asks for two notices, one here and one through OnRecorderChanged,
    // so dependants must accept repeats.
    RecordingStarted.Raise();
    NotifyChanged();
}

void VideoRecordingService::OnStopped()
{
    RecordingStopped.Raise();
    NotifyChanged();
}

void VideoRecordingService::OnUploaded()
{
    UploadCompleted.Raise();
    NotifyChanged();
}

} // namespace Game
