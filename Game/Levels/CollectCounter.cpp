/*
 * Keeps a count that returns to zero whenever a run starts. The set-up waits for the level state
 * machine, then registers one stored callback with it; disabling the counter removes that callback
 * again.
 */
#include "Game/Levels/CollectCounter.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> CounterSetUp(Ref<CollectCounter> counter, Ref<System::Object> dependencies)
{
    // Yielded first because RegisterReset uses levelFlow, which this step injects.
    co_yield dependencies;
    counter->RegisterReset();
}
} // namespace

CollectCounter::CollectCounter() : InjectableBehaviour()
{
    // Kept in a field so that registration and removal pass the same callback.
    resetCallback = StateTransitionCallback::Bind<&CollectCounter::ResetCount>(Ref<CollectCounter>(this));
}

void CollectCounter::ResetCount()
{
    count = 0;
    NotifyChanged();
}

Ref<Tarnwell::DependencySet> CollectCounter::DeclareDependencies()
{
    Ref<CollectCounter> self(this);
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&CounterSetUp>(self, Inject<LevelStateMachine>(self, levelFlow)).GetObject());
}

void CollectCounter::RegisterReset()
{
    levelFlow->AddRunStartListener(resetCallback);
}

void CollectCounter::OnDisableEx()
{
    // The level may be destroyed before the counter is disabled, for example as a scene unloads.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(levelFlow.Get())))
        levelFlow->RemoveTransitionListener(resetCallback);
}

} // namespace Game
