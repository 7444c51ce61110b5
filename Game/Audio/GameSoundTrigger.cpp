/*
 * Puts two gates in front of the static audio controller. Both play methods pass through
 * IsPlayingAllowed, while Stop and IsPlaying ask only ControllerExists, so a sound begun during
 * driving can still be stopped or queried once the level has left that state.
 */
#include "Game/Audio/GameSoundTrigger.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
// Looked up without making one: a trigger must not bring a controller into a scene that has none.
bool ControllerExists()
{
    return !AudioController::get_InstanceIfExists().IsNull();
}
} // namespace

Ref<Tarnwell::DependencySet> GameSoundTrigger::DeclareDependencies()
{
    return Combine1(Inject<LevelStateMachine>(Ref<InjectableBehaviour>(this), level, nullptr, false, false));
}

bool GameSoundTrigger::IsPlayingAllowed()
{
    // The order matters: the alive check comes before GetState, so an absent or destroyed level
    // gives false instead of a call through a dead reference.
    return ControllerExists() && ME::EngineObjectIsAlive(Ref<ME::Object>(level.Get())) &&
           level->GetState() == static_cast<int32_t>(LevelState::Driving);
}

Ref<AudioObject> GameSoundTrigger::Play(Ref<System::String> audioId)
{
    // Null here means nothing was started, so callers must check the result before using it.
    if (audioId.IsNull() || !IsPlayingAllowed())
        return nullptr;
    return AudioController::Play(audioId);
}

Ref<AudioObject> GameSoundTrigger::PlayAtTransform(Ref<System::String> audioId, Ref<ME::Transform> transform)
{
    if (audioId.IsNull() || !IsPlayingAllowed())
        return nullptr;
    return AudioController::Play(audioId, transform);
}

bool GameSoundTrigger::Stop(Ref<System::String> audioId)
{
    if (audioId.IsNull() || !ControllerExists())
        return false;
    return AudioController::Stop(audioId);
}

bool GameSoundTrigger::IsPlaying(Ref<System::String> audioId)
{
    if (audioId.IsNull() || !ControllerExists())
        return false;
    return AudioController::IsPlaying(audioId);
}

} // namespace Game
