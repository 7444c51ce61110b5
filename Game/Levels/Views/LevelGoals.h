#pragma once

#include "Game/Framework/Injection/KeyedInstanceList.h"
#include "Game/Framework/Values/ValueVisibilityView.h"
#include "Game/Progress/LevelRecord.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/GameObject.h"

// The level goals' screen pieces: a view over a level value, with the goal list of a level at hand
// for its users; the item a goal's entry carries; the list of one item per goal; and the templates
// of the four goal kinds that the list copies. Main thread only.
namespace Game
{

class LevelGoalsView final : public Tarnwell::ValueVisibilityView<Ref<LevelRecord>>
{
    using ViewBase = Tarnwell::ValueVisibilityView<Ref<LevelRecord>>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelGoalsView, ViewBase, "Game", "LevelGoalsView")
    LevelGoalsView() : ViewBase() {}

    // A null level raises NullReferenceException.
    static Ref<LevelRecord::GoalList> GoalsOf(Ref<LevelRecord> level) { return level->get_Goals(); }
    MIREL_METHOD(GoalsOf)
};

// The component on a goal's item: the goal it stands for.
class LevelGoalItem final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(LevelGoalItem, MirelEngine::MonoBehaviour, "Game", "LevelGoalItem")
    MIREL_FIELD(Ref<LevelGoal>, goal);

    void SetUpKey(Ref<LevelGoal> value) { goal = value; }
    MIREL_METHOD(SetUpKey)
};

class LevelGoalList final : public Tarnwell::KeyedInstanceList<Ref<LevelGoal>, LevelGoalItem>
{
    using ListBase = Tarnwell::KeyedInstanceList<Ref<LevelGoal>, LevelGoalItem>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelGoalList, ListBase, "Game", "LevelGoalList")
    LevelGoalList() : ListBase() {}
};

// One template per goal kind. The kind is found by the goal's class, in a fixed order: the finish
// goal, then the back-flip, front-flip and score goals; anything else (null included) raises
// InvalidOperationException.
class LevelGoalTemplates final : public Tarnwell::InjectableBehaviour,
                                 public Tarnwell::IKeyedTemplateSource<Ref<LevelGoal>>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelGoalTemplates, Tarnwell::InjectableBehaviour, "Game", "LevelGoalTemplates")
    MIREL_IMPLEMENTS(Tarnwell::IKeyedTemplateSource<Ref<LevelGoal>>)
    LevelGoalTemplates() : Tarnwell::InjectableBehaviour() {}

    MIREL_FIELD(Ref<MirelEngine::GameObject>, finishTemplate);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, backFlipTemplate);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, frontFlipTemplate);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, scoreTemplate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    Ref<MirelEngine::GameObject> TemplateFor(Ref<LevelGoal> goal)
    {
        if (Mirel::ScriptRuntime::RefCast<FinishGoal>(goal) != nullptr)
            return finishTemplate;
        if (Mirel::ScriptRuntime::RefCast<BackFlipGoal>(goal) != nullptr)
            return backFlipTemplate;
        if (Mirel::ScriptRuntime::RefCast<FrontFlipGoal>(goal) != nullptr)
            return frontFlipTemplate;
        if (Mirel::ScriptRuntime::RefCast<ScoreGoal>(goal) != nullptr)
            return scoreTemplate;
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>(
            "No goal template for a goal of kind %s.", goal.IsNull() ? "null" : goal.GetObject()->GetRuntimeClass()->name);
    }
    MIREL_METHOD(TemplateFor)

    Ref<MirelEngine::GameObject> GetTemplate(Ref<LevelGoal> goal) override { return TemplateFor(goal); }
    MIREL_METHOD(GetTemplate)
};

} // namespace Game
