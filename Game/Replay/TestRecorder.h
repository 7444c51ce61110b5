#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/IVideoRecorder.h"

// A recorder that records nothing: it keeps the recording's state as flags, counts the calls and,
// while failStart is set, reports every start as failed (during the start, as a device does when
// it refuses). For builds and scenes without the device's recorder, and for tests. Main thread.
namespace Game
{

class TestRecorder : public Tarnwell::InjectableBehaviour, public IVideoRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TestRecorder, Tarnwell::InjectableBehaviour, "Game", "TestRecorder")
    MIREL_IMPLEMENTS(IVideoRecorder)
    TestRecorder() : InjectableBehaviour() {}

    static constexpr const char* kStartRefused = "The test recorder refuses to start";

    MIREL_FIELD(bool, failStart) = false;
    MIREL_FIELD(bool, recording) = false;
    MIREL_FIELD(bool, paused) = false;
    // A recording was made since the component started.
    MIREL_FIELD(bool, recorded) = false;
    MIREL_FIELD(int32_t, startCount) = 0;
    MIREL_FIELD(int32_t, stopCount) = 0;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<System::String>)>, RecordingFailed,
                  Mirel::ScriptRuntime::kFieldPrivate);

    bool IsRecording() override { return recording; }
    bool IsPaused() override { return paused; }
    void StartRecording() override;
    void PauseRecording() override;
    void ResumeRecording() override;
    void StopRecording() override;
    void add_RecordingFailed(Ref<RecordingFailedHandler> handler) override { RecordingFailed += handler.Get(); }
    void remove_RecordingFailed(Ref<RecordingFailedHandler> handler) override { RecordingFailed -= handler.Get(); }
    MIREL_METHOD(IsRecording)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(PauseRecording)
    MIREL_METHOD(ResumeRecording)
    MIREL_METHOD(StopRecording)
    MIREL_METHOD(add_RecordingFailed)
    MIREL_METHOD(remove_RecordingFailed)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
