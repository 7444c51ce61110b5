/*
 * Compares the game's pause state with the video recorder's state on each dependency change and
 * moves the recorder only where the two disagree.
 */
#include "Game/Levels/Replay/RecordingPauser.h"

namespace Game
{

Ref<Tarnwell::DependencySet> RecordingPauser::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Inject<GamePauseState>(self, pauseState), Inject<Tarnwell::KeyedValues>(self, keyedValues),
                    Inject<IVideoRecorder>(self, recorder));
}

void RecordingPauser::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // The recorder is held through an interface, so it is cast to the behaviour type that the
    // readiness check takes.
    if (!IsDependencyReady(Ref<InjectableBehaviour>(pauseState.Get())) ||
        !IsDependencyReady(Ref<InjectableBehaviour>(keyedValues.Get())) ||
        !IsDependencyReady(Mirel::ScriptRuntime::RefCast<InjectableBehaviour>(Ref<System::Object>(recorder.GetObject()))))
        return;
    // In this mode neither pausing nor resuming is passed on.
    if (keyedValues->Matches(System::String::New(kModeKey), System::String::New(kIgnoredMode)))
        return;
    const bool paused = pauseState->get_IsPaused();
    // Repeated notifications are harmless: once the recorder is paused, a further paused change
    // matches neither branch. StartRecording serves as the resume here.
    if (paused && recorder->IsRecording())
        recorder->PauseRecording();
    else if (!paused && recorder->IsPaused())
        recorder->StartRecording();
}

} // namespace Game
