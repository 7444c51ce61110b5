#include "Game/Levels/Run/CollectCounter.h"

#include "ScriptAPI/Core/Object.h"

namespace Game
{

CollectCounter::CollectCounter() : InjectableBehaviour()
{
    resetCallback = StateTransitionCallback::Bind<&CollectCounter::ResetCount>(Ref<CollectCounter>(this));
}

void CollectCounter::ResetCount()
{
    count = 0;
    NotifyChanged();
}

Ref<Tarnwell::DependencySet> CollectCounter::DeclareDependencies()
{
    return Inject<LevelStateMachine>(Ref<CollectCounter>(this), levelFlow);
}

// On every enable, not once after the injection: the injection does not run again when the object
// is enabled again, and the disable removed the listener.
void CollectCounter::OnEnableEx()
{
    RegisterReset();
}

void CollectCounter::RegisterReset()
{
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(levelFlow.Get())))
        levelFlow->AddRunStartListener(resetCallback);
}

void CollectCounter::OnDisableEx()
{
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(levelFlow.Get())))
        levelFlow->RemoveTransitionListener(resetCallback);
}

} // namespace Game
