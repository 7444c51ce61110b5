/*
 * Sets two views' visibility from level-flow sources, each read only after DidChange accepts it.
 * One source is injected directly, the other through a coroutine that yields the dependency set.
 */
#include "Game/Levels/Views/LevelFlowViews.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/Levels/Run/ScoreEvaluator.h"

namespace Game
{
using Tarnwell::DependencySet;
using Tarnwell::InjectableBehaviour;
using Tarnwell::OptionalBool;

Ref<DependencySet> NewBestScoreView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    Inject<ScoreEvaluator>(Ref<InjectableBehaviour>(this), scoreEvaluator));
}

void NewBestScoreView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(scoreEvaluator))
        return;
    SetVisible(OptionalBool::Of(scoreEvaluator->get_IsNewBestScore()));
}

// Takes self by value, so the coroutine frame holds its own reference for as long as the
// enumerator lives.
Ref<System::Collections::IEnumerator> BuildingStateView::Declare(Ref<BuildingStateView> self)
{
    // The qualified call bypasses virtual dispatch; a plain one would reach this class's override,
    // which calls Declare again.
    Ref<DependencySet> own = self->UIView::DeclareDependencies();
    co_yield InjectableBehaviour::Combine2(own, InjectableBehaviour::Inject<LevelStateMachine>(
                                                    Ref<InjectableBehaviour>(self.Get()), self->levelStateMachine));
}

Ref<DependencySet> BuildingStateView::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = Declare(Ref<BuildingStateView>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

void BuildingStateView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(levelStateMachine))
        return;
    // GetState returns a plain integer, hence the cast of the enum value.
    SetVisible(OptionalBool::Of(levelStateMachine->GetState() == static_cast<int32_t>(LevelState::Building)));
}

} // namespace Game
