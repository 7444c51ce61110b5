#pragma once

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Values/SourceValues.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Progress/ItemContexts.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/UI/Text.h"

// The building screen's small displays: the spent budget as text, the budget label's colour that
// warns once the bridge costs more than the level allows, a value passed on unchanged, and the
// setter that writes a fixed screen value whenever the building input refuses a link at the link
// limit, and the notice that says why a released drag built its link short of the pointer or not
// at all. The binders refresh whenever their sources notify (the evaluator does on every bridge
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

// The building screen's short notice: each BuildNotice of the building input shows its text (the
// localization's text of kCutToReachKey or kOverBudgetKey) on the text under `box` for showSeconds of unscaled
// time; a new notice starts the time again. The box stays hidden otherwise. Like the flag setter
// it listens from its set-up on until it is destroyed.
class BuildNoticeText : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildNoticeText, Tarnwell::InjectableBehaviour, "Game", "BuildNoticeText")
    BuildNoticeText();

    static constexpr const char* kCutToReachKey = "BuildCutToReach";
    static constexpr const char* kOverBudgetKey = "BuildOverBudget";

    MIREL_FIELD(float, showSeconds) = 2.5f;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, box);
    // The box's text, found under it at set-up.
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildingInput>, buildingInput, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildNoticeHandler>, onNotice, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildingInput>, subscribedTo, Mirel::ScriptRuntime::kFieldPrivate);
    // The shown notice's key, none while hidden, and when it goes.
    MIREL_FIELD_F(Ref<System::String>, shownKey, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, hideAt, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    // The localization and the building input; then the subscription.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // A new language shows the shown notice in it.
    void OnDependenciesChanged() override;
    void SubscribeToNotices();
    void OnNotice(int32_t notice);
    bool IsShown() const { return !shownKey.IsNull(); }
    void Update();
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(SubscribeToNotices)
    MIREL_METHOD(OnNotice)
    MIREL_METHOD(IsShown)
    MIREL_METHOD(Update)

private:
    void ShowText();
    void Hide();
};

} // namespace Game
