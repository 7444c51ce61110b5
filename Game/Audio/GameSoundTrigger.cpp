#include "Game/Audio/GameSoundTrigger.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Game/Levels/Flow/LevelStateMachine.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
namespace ME = MirelEngine;

Ref<Tarnwell::DependencySet> GameSoundTrigger::DeclareDependencies()
{
    return Combine1(Inject<LevelStateMachine>(Ref<InjectableBehaviour>(this), stateMachine, nullptr, false, false));
}

bool GameSoundTrigger::IsPlayingAllowed()
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(stateMachine.Get())) &&
           stateMachine->GetState() == static_cast<int32_t>(LevelState::Driving);
}

void GameSoundTrigger::Play(Ref<System::String> audioId)
{
    if (!audioId.IsNull() && IsPlayingAllowed())
        AudioController::Play(audioId);
}

Ref<AudioObject> GameSoundTrigger::PlayAtTransform(Ref<System::String> audioId, Ref<ME::Transform> transform)
{
    if (audioId.IsNull() || !IsPlayingAllowed())
        return nullptr;
    return AudioController::Play(audioId, transform);
}

void GameSoundTrigger::Stop(Ref<System::String> audioId)
{
    AudioController::Stop(audioId);
}

} // namespace Game
