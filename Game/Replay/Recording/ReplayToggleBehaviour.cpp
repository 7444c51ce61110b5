/*
 * Recomputes whether no condition holds when the dependencies change, combines that with the
 * replay override and pushes the result to the target. Either flag is stored before
 * ApplyTargetState reads it, as that method takes no arguments.
 */
#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"

namespace Game
{

void ReplayToggleBehaviour::SetReplayOverride(bool value)
{
    replayOverride = value;
    ApplyTargetState();
}

void ReplayToggleBehaviour::ApplyTargetState()
{
    target->set_enabled(replayOverride || conditionFlag);
    NotifyChanged();
}

Ref<Tarnwell::DependencySet> ReplayToggleBehaviour::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<Tarnwell::KeyedValues>(self, registry), Inject<MirelEngine::Behaviour>(self, target));
}

void ReplayToggleBehaviour::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!IsDependencyReady(Ref<InjectableBehaviour>(registry.Get())) || conditions.IsNull())
        return;
    bool noneHolds = true;
    // The loop ends at the first condition that holds. An empty list leaves noneHolds true, so the
    // target goes on.
    for (int32_t i = 0; i < conditions->GetLength() && noneHolds; ++i)
    {
        Ref<ReplayToggleCondition> condition = (*conditions)[i];
        if (registry->Matches(condition->key, condition->expected))
            noneHolds = false;
    }
    conditionFlag = noneHolds;
    ApplyTargetState();
}
} // namespace Game
