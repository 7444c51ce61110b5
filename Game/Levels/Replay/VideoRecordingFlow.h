#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/RoutineRunner.h"

// Records a video of a run for viewing and sharing afterwards. What stands here so far is the stop
// that the result summary calls at the end of its count-up: the live recording is no longer meant
// to run, a start still waiting is dropped, and the recorded time is taken. The gameplay recorder
// and the rest of the flow come with the gameplay video capture. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VideoRecordingFlow : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VideoRecordingFlow, Tarnwell::InjectableBehaviour, "Game", "VideoRecordingFlow")
    VideoRecordingFlow();

    // The pending start of the recorder, else null.
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, beginRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    // A live recording is meant to run.
    MIREL_FIELD(bool, active) = false;
    // Game time at which recording began, and the recorded seconds: not-a-number until a first run.
    MIREL_FIELD(float, startTime) = 0.0f;
    MIREL_FIELD(float, duration) = 0.0f;

    void Stop();
    MIREL_METHOD(Stop)
    bool get_Active() const { return active; }
    MIREL_METHOD(get_Active)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
