#pragma once

#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Transform.h"

namespace Game
{
class LevelStateMachine;
}

// The level's sound triggers: the game's components play their sounds through it, and it starts
// them through the audio toolkit only while the level is driving (state 4); stopping works in every
// state. A null audio id is no sound. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class GameSoundTrigger : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameSoundTrigger, Tarnwell::InjectableBehaviour, "Game", "GameSoundTrigger")
    GameSoundTrigger() : InjectableBehaviour() {}

    // Optional: without it nothing plays.
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);

    virtual void Play(Ref<System::String> audioId);
    // The audio object that started, or null.
    virtual Ref<AudioObject> PlayAtTransform(Ref<System::String> audioId, Ref<MirelEngine::Transform> transform);
    virtual void Stop(Ref<System::String> audioId);
    MIREL_METHOD(Play)
    MIREL_METHOD(PlayAtTransform)
    MIREL_METHOD(Stop)

    // Whether a sound may start now: the level is driving.
    bool IsPlayingAllowed();
    MIREL_METHOD(IsPlayingAllowed)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
