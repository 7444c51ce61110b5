#pragma once

#include "Game/Replay/Video/VideoRecorderBehaviour.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

// The game's recorder over the gameplay recording and sharing service's script layer
// (VideoSharingLayer.h): it decides once whether recording is offered on this device (never on a
// model of its exclusion list; the whole first answer is kept), tracks the recording's state from
// the service's notifications and turns them into the recorder's events. Starting resumes a
// paused recording; showing stops a running one, then opens the sharing screen. The three answers
// of the recording set-up (SetAnswers) stand beside it for the views that read them. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VideoRecordingWrapper : public VideoRecorderBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VideoRecordingWrapper, VideoRecorderBehaviour, "Game", "VideoRecordingWrapper")
    VideoRecordingWrapper();

    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
    using ReadyHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;
    using UploadHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
    static constexpr int32_t kStopped = 0;
    static constexpr int32_t kRecording = 1;
    static constexpr int32_t kPaused = 2;
    static constexpr const char* kExcludedBefore = "VideoRecordingWrapper: the device ";
    static constexpr const char* kExcludedAfter = " is excluded from recording";
    static constexpr const char* kNotExcluded = "VideoRecordingWrapper: no device exclusion applies";
    static constexpr const char* kInitialisedSupported = "VideoRecordingWrapper: service supported: ";
    static constexpr const char* kInitialisedRecording = ", recording supported: ";

    MIREL_FIELD(bool, recordingAvailable) = false;
    MIREL_FIELD(bool, readyA) = false;
    MIREL_FIELD(bool, readyB) = false;

    MIREL_FIELD(bool, isEnabled) = true;
    MIREL_FIELD(Ref<TextArray>, excludedDeviceModels);
    MIREL_FIELD(bool, skipInitialisation) = false;
    MIREL_FIELD_F(bool, recordingSupported, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, hasRecording, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(int32_t, state, Mirel::ScriptRuntime::kFieldPrivate) = kStopped;
    MIREL_FIELD_F(bool, availabilityChecked, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, deviceExcluded, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The first availability answer, kept whole: the service is not asked again.
    MIREL_FIELD_F(bool, availableAnswer, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(bool)>, ReadyForRecordingChanged,
                  Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReadyHandler>, readyHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VideoRecorderHandler>, startedHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VideoRecorderHandler>, stoppedHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<UploadHandler>, uploadStartedHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<UploadHandler>, uploadCompletedHandler, Mirel::ScriptRuntime::kFieldPrivate);

    bool IsRecordingAvailable() { return recordingAvailable; }
    bool IsReadyA() { return readyA; }
    bool IsReadyB() { return readyB; }
    MIREL_METHOD(IsRecordingAvailable)
    MIREL_METHOD(IsReadyA)
    MIREL_METHOD(IsReadyB)

    void SetAnswers(bool available, bool firstReady, bool secondReady)
    {
        recordingAvailable = available;
        readyA = firstReady;
        readyB = secondReady;
        NotifyChanged();
    }
    MIREL_METHOD(SetAnswers)

    // The back end became ready (true) or not ready to record.
    void add_ReadyForRecordingChanged(Ref<ReadyHandler> handler) { ReadyForRecordingChanged += handler.Get(); }
    void remove_ReadyForRecordingChanged(Ref<ReadyHandler> handler) { ReadyForRecordingChanged -= handler.Get(); }
    MIREL_METHOD(add_ReadyForRecordingChanged)
    MIREL_METHOD(remove_ReadyForRecordingChanged)

    bool IsSupported() override { return true; }
    bool IsRecordingSupported() override { return recordingSupported; }
    // Asked of the service once; the whole first answer is kept.
    bool IsAvailable() override;
    bool IsEnabled() override { return isEnabled; }
    bool HasRecording() override { return hasRecording; }
    bool IsRecording() override { return state == kRecording; }
    bool IsPaused() override { return state == kPaused; }
    bool IsStopped() override { return state == kStopped; }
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

    // Runs before every command; asks the service whether it can record.
    void EnsureInitialised();
    MIREL_METHOD(EnsureInitialised)

    void OnReadyForRecording(bool enabled);
    void OnRecordingStarted();
    void OnRecordingStopped();
    void OnUploadStarted(int32_t videoId);
    void OnUploadCompleted(int32_t videoId);
    MIREL_METHOD(OnReadyForRecording)
    MIREL_METHOD(OnRecordingStarted)
    MIREL_METHOD(OnRecordingStopped)
    MIREL_METHOD(OnUploadStarted)
    MIREL_METHOD(OnUploadCompleted)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

protected:
    void OnEnableEx() override;
    void OnDisableEx() override;
};

} // namespace Game
