#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/IVideoRecorder.h"

// A recorder that records nothing: it keeps the recording's state as flags, raises the recorder's
// events, counts the starts and stops, keeps the last metadata and, while failStart is set,
// reports every new start as failed (during the start, as a device does when it refuses). Its
// show opens a panel, which here is only the panelOpen flag: closing it, or sharing from it, are
// the two operations below. For builds and scenes without the device's recorder, and for tests.
// Main thread.
namespace Game
{

class TestRecorder : public Tarnwell::InjectableBehaviour, public IVideoRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TestRecorder, Tarnwell::InjectableBehaviour, "Game", "TestRecorder")
    MIREL_IMPLEMENTS(IVideoRecorder)
    TestRecorder() : InjectableBehaviour() {}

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
    bool IsInitialized() override { return initialized; }
    bool IsSupported() override { return supported; }
    bool IsSharingSupported() override { return true; }
    bool HasVideo() override { return recorded; }
    bool IsRecording() override { return recording; }
    bool IsPaused() override { return paused; }
    bool IsIdle() override { return !recording && !paused; }
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(IsInitialized)
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(IsSharingSupported)
    MIREL_METHOD(HasVideo)
    MIREL_METHOD(IsRecording)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(IsIdle)

    // A paused recording resumes (no new start counted, no event); otherwise a new one starts.
    void StartRecording() override;
    void PauseRecording() override;
    void StopRecording() override;
    // Opens the panel.
    void ShowVideo() override;
    void SetMetadata(Ref<VideoMetadata> values) override { metadata = values; }
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(PauseRecording)
    MIREL_METHOD(StopRecording)
    MIREL_METHOD(ShowVideo)
    MIREL_METHOD(SetMetadata)

    // The panel's two buttons: close it, or raise ShareFinished and close it.
    void ClosePanel();
    void FinishShare();
    MIREL_METHOD(ClosePanel)
    MIREL_METHOD(FinishShare)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
