#pragma once

#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Replay/Video/VideoRecorderBehaviour.h"

// The video recorder the game's screens, conditions and options talk to: it forwards every query
// and command to the recorder that the provider on its own object names (VideoRecorderProvider.h),
// re-raises that recorder's events and change notices as its own, and connects again, dropping the
// old subscriptions first, whenever asked (the options screen after the preference changed). With
// no provider, or one that names no recorder, it records nothing: queries answer false, commands do
// nothing, and whether recording is there at all is the scene's switch `available`. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VideoRecordingService : public VideoRecorderBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VideoRecordingService, VideoRecorderBehaviour, "Game", "VideoRecordingService")
    VideoRecordingService();

    using ReadyHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;
    static constexpr const char* kConnected = "VideoRecordingService: connected";
    static constexpr const char* kDisconnected = "VideoRecordingService: disconnected";

    MIREL_FIELD(bool, available) = false;
    MIREL_FIELD_F(Ref<VideoRecorderBehaviour>, current, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, startedRecording, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(bool)>, ReadyForRecordingChanged,
                  Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::SourceChangedHandler>, changeHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReadyHandler>, readyHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VideoRecorderHandler>, startedHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VideoRecorderHandler>, stoppedHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VideoRecorderHandler>, uploadHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RecordingFailedHandler>, failedHandler, Mirel::ScriptRuntime::kFieldPrivate);

    void add_ReadyForRecordingChanged(Ref<ReadyHandler> handler) { ReadyForRecordingChanged += handler.Get(); }
    void remove_ReadyForRecordingChanged(Ref<ReadyHandler> handler) { ReadyForRecordingChanged -= handler.Get(); }
    MIREL_METHOD(add_ReadyForRecordingChanged)
    MIREL_METHOD(remove_ReadyForRecordingChanged)

    // The connected recorder, or null when it records nothing.
    Ref<VideoRecorderBehaviour> get_Current() { return current; }
    MIREL_METHOD(get_Current)

    void Connect();
    void Disconnect();
    // Stops the recording when one was started through the service.
    void StopStartedRecording(bool unused);
    MIREL_METHOD(Connect)
    MIREL_METHOD(Disconnect)
    MIREL_METHOD(StopStartedRecording)

    bool IsSupported() override { return current.IsNull() ? available : current->IsSupported(); }
    bool IsRecordingSupported() override { return !current.IsNull() && current->IsRecordingSupported(); }
    bool IsAvailable() override { return !current.IsNull() && current->IsAvailable(); }
    bool IsEnabled() override { return !current.IsNull() && current->IsEnabled(); }
    bool HasRecording() override { return !current.IsNull() && current->HasRecording(); }
    bool IsRecording() override { return !current.IsNull() && current->IsRecording(); }
    bool IsPaused() override { return !current.IsNull() && current->IsPaused(); }
    bool IsStopped() override { return current.IsNull() || current->IsStopped(); }
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(IsRecordingSupported)
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(IsEnabled)
    MIREL_METHOD(HasRecording)
    MIREL_METHOD(IsRecording)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(IsStopped)

    void StartRecording() override;
    void PauseRecording() override;
    void StopRecording() override;
    void ShowSharing() override;
    void SetMetadata(Ref<VideoMetadata> metadata) override;
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(PauseRecording)
    MIREL_METHOD(StopRecording)
    MIREL_METHOD(ShowSharing)
    MIREL_METHOD(SetMetadata)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

protected:
    void OnEnableEx() override;
    void OnDisableEx() override;

private:
    void OnRecorderChanged(Ref<Tarnwell::IObservableSource> source);
    void OnReady(bool ready);
    void OnFailed(Ref<System::String> reason);
    void OnStarted();
    void OnStopped();
    void OnUploaded();
};

} // namespace Game
