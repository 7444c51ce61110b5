#pragma once

#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Transform.h"

// The level's sound triggers, through which the game's components play their sounds.

namespace Game
{
class LevelStateMachine;
}

// The level's sound triggers: the game's components play their sounds through it, and it starts
// them through the audio toolkit only while an audio controller exists and the level is driving
// (state 4); it never makes a controller. Stopping and the playing query need only the controller,
// in every state. A null audio id is no sound. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class GameSoundTrigger : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameSoundTrigger, Tarnwell::InjectableBehaviour, "Game", "GameSoundTrigger")
    GameSoundTrigger() : InjectableBehaviour() {}

    // The level flow whose state gates the plays. Optional: without it nothing plays.
    MIREL_FIELD(Ref<LevelStateMachine>, level);

    // The audio object that started, or null.
    virtual Ref<AudioObject> Play(Ref<System::String> audioId);
    virtual Ref<AudioObject> PlayAtTransform(Ref<System::String> audioId, Ref<MirelEngine::Transform> transform);
    MIREL_METHOD(Play)
    MIREL_METHOD(PlayAtTransform)

    // Each sub-item's own fade-out; false without a controller or when nothing of the id played.
    static bool Stop(Ref<System::String> audioId);
    // False without a controller.
    static bool IsPlaying(Ref<System::String> audioId);
    MIREL_METHOD(Stop)
    MIREL_METHOD(IsPlaying)

    // Whether a sound may start now: a controller exists and the level is driving.
    bool IsPlayingAllowed();
    MIREL_METHOD(IsPlayingAllowed)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
