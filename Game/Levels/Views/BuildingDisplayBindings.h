#pragma once

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Values/SourceValues.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Progress/ItemContexts.h"
#include "ScriptAPI/Math/Color.h"

// The building screen's small displays: the spent budget as text, the budget label's colour that
// warns once the bridge costs more than the level allows, a value passed on unchanged, and the
// setter that writes a fixed screen value whenever the building input refuses a link at the link
// limit. The binders refresh whenever their sources notify (the evaluator does on every bridge
// change). Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The evaluator's spent budget in plain decimal digits (no grouping).
class SpentBudgetText : public Tarnwell::UITextBinding<ScoreEvaluator>
{
    using LabelBase = Tarnwell::UITextBinding<ScoreEvaluator>;
    MIREL_CLASS(SpentBudgetText, LabelBase, "Game", "SpentBudgetText")
    Ref<System::String> GetText(Ref<ScoreEvaluator> evaluator) override;
    MIREL_METHOD(GetText)
};

// overBudgetColour while the spent budget is above the context level's budget; normalColour at or
// below it, and while the context holds no level (there is nothing to exceed).
class BudgetColour : public Tarnwell::UIColorBinding2<ScoreEvaluator, LevelItemContext>
{
    using ColourBase = Tarnwell::UIColorBinding2<ScoreEvaluator, LevelItemContext>;
    MIREL_CLASS(BudgetColour, ColourBase, "Game", "BudgetColour")
    MIREL_FIELD(MirelEngine::Color, normalColour);
    MIREL_FIELD(MirelEngine::Color, overBudgetColour);
    MirelEngine::Color GetColor(Ref<ScoreEvaluator> evaluator, Ref<LevelItemContext> context) override;
    MIREL_METHOD(GetColor)
};

// Its source's value, whatever it is, unchanged.
class BridgePassThroughBinder : public Tarnwell::SourceValue<Ref<System::Object>, Ref<System::Object>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::Object>, Ref<System::Object>>;
    MIREL_CLASS(BridgePassThroughBinder, SourceBase, "Game", "BridgePassThroughBinder")
    Ref<System::Object> Convert(Ref<System::Object> value) override { return value; }
    MIREL_METHOD(Convert)
};

// Stores kFlagValue under kFlagKey in the screen's keyed values each time the building input
// refuses a link at the link limit, which opens the screen's link-limit dialog. It listens from
// its set-up on, enabled or not, until it is destroyed: a handler left on the input would write
// for a setter that is gone.
class BuildFlagSetter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildFlagSetter, Tarnwell::InjectableBehaviour, "Game", "BuildFlagSetter")
    BuildFlagSetter();

    static constexpr const char* kFlagKey = "Dialog";
    static constexpr const char* kFlagValue = "LinkLimit";

    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildingInput>, buildingInput, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildInputHandler>, onBuildRefused, Mirel::ScriptRuntime::kFieldPrivate);
    // The input the handler was added to.
    MIREL_FIELD_F(Ref<BuildingInput>, subscribedTo, Mirel::ScriptRuntime::kFieldPrivate);

    // The two dependencies; then the subscription.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void SubscribeToRefusals();
    void OnBuildRefused();
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(SubscribeToRefusals)
    MIREL_METHOD(OnBuildRefused)
};

} // namespace Game
