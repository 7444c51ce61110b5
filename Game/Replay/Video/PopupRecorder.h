#pragma once

#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Replay/Video/VideoRecorderBehaviour.h"

// A recorder that records nothing and whose show opens the game's video popup: it sets the
// screens' popup layer to the video popup's state. Whether the device can record and share are
// the two flags stored with it; its recording state stays idle, since nothing here starts one.
// For scenes that offer the popup in place of a device video. Main thread.
namespace Game
{

class PopupRecorder : public VideoRecorderBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PopupRecorder, VideoRecorderBehaviour, "Game", "PopupRecorder")
    PopupRecorder() : VideoRecorderBehaviour() {}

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

    bool IsSupported() override { return true; }
    bool IsRecordingSupported() override { return true; }
    bool IsAvailable() override { return supported; }
    bool IsEnabled() override { return sharingSupported; }
    bool HasRecording() override { return false; }
    bool IsRecording() override { return state == kRecording; }
    bool IsPaused() override { return state == kPaused; }
    bool IsStopped() override { return state == kIdle; }
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(IsRecordingSupported)
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(IsEnabled)
    MIREL_METHOD(HasRecording)
    MIREL_METHOD(IsRecording)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(IsStopped)

    void StartRecording() override {}
    void PauseRecording() override {}
    void StopRecording() override {}
    // Logs, opens the popup and tells the change listeners.
    void ShowSharing() override;
    void SetMetadata(Ref<VideoMetadata> metadata) override { static_cast<void>(metadata); }
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(PauseRecording)
    MIREL_METHOD(StopRecording)
    MIREL_METHOD(ShowSharing)
    MIREL_METHOD(SetMetadata)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        return Inject<Tarnwell::KeyedValues>(Ref<InjectableBehaviour>(this), keyedValues);
    }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
