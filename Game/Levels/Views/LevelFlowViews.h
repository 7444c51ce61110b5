#pragma once

#include "Game/Framework/UI/UIView.h"
#include "Game/LevelState/LevelStateMachine.h"

// Views that follow the level flow: one shown while the finished run set a new best score, one
// shown exactly while the level is in Building. Each leaves its element as it is until its source
// is ready. Main thread only.

namespace Game
{
class ScoreEvaluator;
} // namespace Game

namespace Game
{

class NewBestScoreView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(NewBestScoreView, Tarnwell::UIView, "Game", "NewBestScoreView")
    NewBestScoreView() : UIView() {}

    MIREL_FIELD_F(Ref<ScoreEvaluator>, scoreEvaluator, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

class BuildingStateView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildingStateView, Tarnwell::UIView, "Game", "BuildingStateView")
    BuildingStateView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelStateMachine>, levelStateMachine, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<BuildingStateView> self);
};

} // namespace Game
