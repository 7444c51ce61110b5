/*
 * Waits for the state machine to report Result, then writes the object's name into the shared
 * keyed values. Nothing here clears the key when the level leaves Result, so the name stays until
 * overwritten.
 */
#include "Game/Levels/Results/ResultNamePublisher.h"

#include "ScriptAPI/Core/GameObject.h"

namespace Game
{

Ref<Tarnwell::DependencySet> ResultNamePublisher::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<LevelStateMachine>(self, levelStateMachine), Inject<Tarnwell::KeyedValues>(self, uiStates));
}

void ResultNamePublisher::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!DidChange(levelStateMachine) || levelStateMachine->GetState() != static_cast<int32_t>(LevelState::Result))
        return;
    uiStates->SetValue(System::String::New(kResultKey), get_gameObject()->get_name());
}

} // namespace Game
