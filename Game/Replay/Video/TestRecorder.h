#pragma once

#include "Game/Replay/Video/VideoRecorderBehaviour.h"

// A recorder that records nothing: it keeps the recording's state as flags, raises the recorder's
// events, counts the starts and stops, keeps the last metadata and, while failStart is set,
// reports every new start as failed (during the start, as a device does when it refuses). Its
// show opens a panel, which here is only the panelOpen flag: closing it, or sharing from it, are
// the two operations below. For builds and scenes without the device's recorder, and for tests.
// Main thread.
namespace Game
{

class TestRecorder : public VideoRecorderBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TestRecorder, VideoRecorderBehaviour, "Game", "TestRecorder")
    TestRecorder() : VideoRecorderBehaviour() {}

    static constexpr const char* kStartRefused = "The test recorder refuses to start";

    MIREL_FIELD(bool, initialized) = true;
    MIREL_FIELD(bool, supported) = true;
    // A recording was made since the component started.
    MIREL_FIELD(bool, recorded) = false;
    MIREL_FIELD(bool, panelOpen) = false;
    MIREL_FIELD(bool, recording) = false;
    MIREL_FIELD(bool, paused) = false;
    MIREL_FIELD(bool, failStart) = false;
    MIREL_FIELD(int32_t, startCount) = 0;
    MIREL_FIELD(int32_t, stopCount) = 0;
    // The metadata last attached, else null.
    MIREL_FIELD(Ref<VideoMetadata>, metadata);

    bool IsSupported() override { return true; }
    bool IsRecordingSupported() override { return initialized; }
    bool IsAvailable() override { return supported; }
    bool IsEnabled() override { return true; }
    bool HasRecording() override { return recorded; }
    bool IsRecording() override { return recording; }
    bool IsPaused() override { return paused; }
    bool IsStopped() override { return !recording && !paused; }
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(IsRecordingSupported)
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(IsEnabled)
    MIREL_METHOD(HasRecording)
    MIREL_METHOD(IsRecording)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(IsStopped)

    // A paused recording resumes (no new start counted, no event); otherwise a new one starts.
    void StartRecording() override;
    void PauseRecording() override;
    void StopRecording() override;
    // Opens the panel.
    void ShowSharing() override;
    void SetMetadata(Ref<VideoMetadata> values) override { metadata = values; }
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(PauseRecording)
    MIREL_METHOD(StopRecording)
    MIREL_METHOD(ShowSharing)
    MIREL_METHOD(SetMetadata)

    // The panel's two buttons: close it, or raise UploadCompleted and close it.
    void ClosePanel();
    void FinishShare();
    MIREL_METHOD(ClosePanel)
    MIREL_METHOD(FinishShare)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
