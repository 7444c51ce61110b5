#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A scene sound that plays once when its component is set up.

namespace Game
{
class LevelStateMachine;
}

// A sound of the scene that plays once when its component is set up: the audio toolkit's trigger,
// which starts sounds only while the level is driving (state 4), so a trigger set up in any other
// state stays silent. Whether a sound is playing is asked of the audio controller, and is false
// without one. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SceneSoundTrigger : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SceneSoundTrigger, Tarnwell::InjectableBehaviour, "Game", "SceneSoundTrigger")
    SceneSoundTrigger() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<System::String>, soundId);
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);

    // Two steps: the state machine, then the trigger runs once.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void Trigger() { Play(soundId); }
    MIREL_METHOD(Trigger)

    // A null id plays nothing.
    void Play(Ref<System::String> id);
    static bool IsPlaying(Ref<System::String> id);
    MIREL_METHOD(Play)
    MIREL_METHOD(IsPlaying)
};

} // namespace Game
