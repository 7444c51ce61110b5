#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Replay/IVideoRecorder.h"

// A recorder that records nothing and whose show opens the game's video popup: it sets the
// screens' popup layer to the video popup's state. Whether the device can record and share are
// the two flags stored with it; its recording state stays idle, since nothing here starts one.
// For scenes that offer the popup in place of a device video. Main thread.
namespace Game
{

class PopupRecorder : public Tarnwell::InjectableBehaviour, public IVideoRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PopupRecorder, Tarnwell::InjectableBehaviour, "Game", "PopupRecorder")
    MIREL_IMPLEMENTS(IVideoRecorder)
    PopupRecorder() : InjectableBehaviour() {}

    static constexpr const char* kPopupLayer = "PopupLayer";
    static constexpr const char* kVideoPopup = "VideoPopup";
    static constexpr const char* kShowing = "PopupRecorder: showing the video popup";
    // The recording state: 0 idle, 1 recording, 2 paused.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kRecording = 1;
    static constexpr int32_t kPaused = 2;

    MIREL_FIELD(bool, supported) = false;
    MIREL_FIELD(bool, sharingSupported) = false;
    MIREL_FIELD_F(int32_t, state, Mirel::ScriptRuntime::kFieldPrivate) = kIdle;
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);
    // Kept for the interface; nothing here raises them.
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<System::String>)>, RecordingFailed,
                  Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, RecordingStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, RecordingStopped, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, ShareFinished, Mirel::ScriptRuntime::kFieldPrivate);

    void add_RecordingFailed(Ref<RecordingFailedHandler> handler) override { RecordingFailed += handler.Get(); }
    void remove_RecordingFailed(Ref<RecordingFailedHandler> handler) override { RecordingFailed -= handler.Get(); }
    void add_RecordingStarted(Ref<VideoRecorderHandler> handler) override { RecordingStarted += handler.Get(); }
    void remove_RecordingStarted(Ref<VideoRecorderHandler> handler) override { RecordingStarted -= handler.Get(); }
    void add_RecordingStopped(Ref<VideoRecorderHandler> handler) override { RecordingStopped += handler.Get(); }
    void remove_RecordingStopped(Ref<VideoRecorderHandler> handler) override { RecordingStopped -= handler.Get(); }
    void add_ShareFinished(Ref<VideoRecorderHandler> handler) override { ShareFinished += handler.Get(); }
    void remove_ShareFinished(Ref<VideoRecorderHandler> handler) override { ShareFinished -= handler.Get(); }
    MIREL_METHOD(add_RecordingFailed)
    MIREL_METHOD(remove_RecordingFailed)
    MIREL_METHOD(add_RecordingStarted)
    MIREL_METHOD(remove_RecordingStarted)
    MIREL_METHOD(add_RecordingStopped)
    MIREL_METHOD(remove_RecordingStopped)
    MIREL_METHOD(add_ShareFinished)
    MIREL_METHOD(remove_ShareFinished)

    bool IsAvailable() override { return true; }
    bool IsInitialized() override { return true; }
    bool IsSupported() override { return supported; }
    bool IsSharingSupported() override { return sharingSupported; }
    bool HasVideo() override { return false; }
    bool IsRecording() override { return state == kRecording; }
    bool IsPaused() override { return state == kPaused; }
    bool IsIdle() override { return state == kIdle; }
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(IsInitialized)
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(IsSharingSupported)
    MIREL_METHOD(HasVideo)
    MIREL_METHOD(IsRecording)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(IsIdle)

    void StartRecording() override {}
    void PauseRecording() override {}
    void StopRecording() override {}
    // Logs, opens the popup and tells the change listeners.
    void ShowVideo() override;
    void SetMetadata(Ref<VideoMetadata> metadata) override { static_cast<void>(metadata); }
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(PauseRecording)
    MIREL_METHOD(StopRecording)
    MIREL_METHOD(ShowVideo)
    MIREL_METHOD(SetMetadata)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        return Inject<Tarnwell::KeyedValues>(Ref<InjectableBehaviour>(this), keyedValues);
    }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
