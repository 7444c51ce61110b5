#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/RoutineRunner.h"

// Starts and stops the recording of a run for its replay. What stands here so far is the stop
// that the result summary calls at the end of its count-up: the run's recording is no longer
// started, and a start still waiting is dropped. The replay recorder itself comes with replay
// recording and playback. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RecordingController : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingController, Tarnwell::InjectableBehaviour, "Game", "RecordingController")
    RecordingController() = default;

    // The start routine while it waits, else null.
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, routine, Mirel::ScriptRuntime::kFieldPrivate);
    // A recording was asked for this run.
    MIREL_FIELD(bool, started) = false;

    void StopRecording();
    MIREL_METHOD(StopRecording)
    bool get_Started() const { return started; }
    MIREL_METHOD(get_Started)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
