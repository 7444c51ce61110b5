/*
 * Runs one sound at the end of set-up. The routine injects the state machine and then calls
 * Trigger, which passes soundId to Play, where the driving check decides whether it is heard.
 */
#include "Game/Audio/SceneSoundTrigger.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> SceneSoundTriggerSetUp(Ref<SceneSoundTrigger> trigger)
{
    // Injection has to come first: Play reads stateMachine and returns silently while it is unset.
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Inject<LevelStateMachine>(
        Ref<Tarnwell::InjectableBehaviour>(trigger.Get()), trigger->stateMachine));
    trigger->Trigger();
}
} // namespace

Ref<Tarnwell::DependencySet> SceneSoundTrigger::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&SceneSoundTriggerSetUp>(Ref<SceneSoundTrigger>(this)).GetObject());
}

void SceneSoundTrigger::Play(Ref<System::String> id)
{
    // The alive check precedes GetState, so a missing or destroyed state machine counts as not
    // driving.
    if (id.IsNull() || !ME::EngineObjectIsAlive(Ref<ME::Object>(stateMachine.Get())) ||
        stateMachine->GetState() != static_cast<int32_t>(LevelState::Driving))
        return;
    AudioController::Play(id);
}

bool SceneSoundTrigger::IsPlaying(Ref<System::String> id)
{
    // Tests for a controller first, so a mere query is answered without one.
    if (id.IsNull() || AudioController::get_InstanceIfExists().IsNull())
        return false;
    return AudioController::IsPlaying(id);
}

} // namespace Game
