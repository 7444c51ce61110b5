#pragma once

#include "Game/Framework/UI/UIView.h"
#include "Game/Progress/LevelRegistry.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

// The menu's level page and the goal pieces of a level: the list of the selected world's levels,
// the goal icons of a level, and the marks that light up once a goal of the run is reached. The
// level comes from the nearest LevelItemContext (a list item's, or the one the level scene fills
// with the selected level). Main thread only.

namespace Game
{
class LevelItemContext;
class ListScroller;
class ScoreEvaluator;
class StuntLedger;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One item per level of the selected world between two edge elements, remade only when the
// selected world is another than the one shown; every refresh and enable scrolls to the selected
// level (the first without one).
class WorldLevelList : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WorldLevelList, Tarnwell::InjectableBehaviour, "Game", "WorldLevelList")
    WorldLevelList() : InjectableBehaviour() {}

    // The warning of an item template without a level context, before the template's name.
    static constexpr const char* kNoContextWarning = "The level item has no LevelItemContext: ";

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ListScroller>, scroller, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldRecord>, shownWorld, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<MirelEngine::Transform>, container);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, itemPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, edgePrefab);
    // Set once the list was built, so that a first build for no selected world still happens.
    MIREL_FIELD_F(bool, built, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<WorldRecord> get_ShownWorld() { return shownWorld; }
    MIREL_METHOD(get_ShownWorld)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDependenciesChanged)

    // Replaces the container's children with the edges and the selected world's items; a world
    // that is none counts as a world without levels.
    void Rebuild();
    void ScrollToSelectedLevel();
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(ScrollToSelectedLevel)
};

// The goal icons of the level: the frame always, each goal's icon while the level has that goal.
class LevelGoalIcons : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelGoalIcons, Tarnwell::InjectableBehaviour, "Game", "LevelGoalIcons")
    LevelGoalIcons() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<LevelItemContext>, context, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, frame);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, frontFlipIcon);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, scoreIcon);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, backFlipIcon);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, starIcon);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown once the run reaches the level's goal of goalKind: 0 the score, 1 the front flips, 2 the
// back flips, 3 every vehicle in the goal zone, 4 the level's stars touched. Another kind leaves
// the view as it is. With invertVisibility it marks the goal missed instead.
class GoalReachedMark : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GoalReachedMark, Tarnwell::UIView, "Game", "GoalReachedMark")
    GoalReachedMark() : UIView() {}

    static constexpr int32_t kScoreGoal = 0;
    static constexpr int32_t kFrontFlipGoal = 1;
    static constexpr int32_t kBackFlipGoal = 2;
    static constexpr int32_t kFinishGoal = 3;
    static constexpr int32_t kStarGoal = 4;

    MIREL_FIELD_F(Ref<ScoreEvaluator>, scoreEvaluator, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelItemContext>, context, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StuntLedger>, stuntLedger, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(int32_t, goalKind) = 0;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
