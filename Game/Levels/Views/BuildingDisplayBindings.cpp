/*
 * Feeds the state of bridge building to on-screen elements. Two bindings compute a text and a
 * colour from the evaluator's spent budget when asked. Two components react to events of the
 * building input: one writes a keyed value, the other shows a localized notice for a limited time.
 * Both components yield their injected set first and then subscribe a handler bound in the
 * constructor, and subscribedTo remembers the input from which to remove it on destruction.
 */
#include "Game/Levels/Views/BuildingDisplayBindings.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Time.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

Ref<System::String> SpentBudgetText::GetText(Ref<ScoreEvaluator> evaluator)
{
    const std::string digits = std::to_string(evaluator->GetSpentBudget());
    return Ref<System::String>(System::String::New(digits.c_str(), digits.size()));
}

MirelEngine::Color BudgetColour::GetColor(Ref<ScoreEvaluator> evaluator, Ref<LevelItemContext> context)
{
    Ref<LevelRecord> level = context->get_HasValue() ? context->get_Level() : Ref<LevelRecord>();
    // Without a level there is no budget to compare with, so the normal colour stands.
    if (level.IsNull())
        return normalColour;
    // The comparison is strict: with a budget of 1000, spending 1000 keeps the normal colour and
    // 1001 gives the over-budget one.
    return evaluator->GetSpentBudget() > level->get_Definition()->budget ? overBudgetColour : normalColour;
}

namespace
{
Ref<System::Collections::IEnumerator> FlagSetterSetUp(Ref<BuildFlagSetter> setter)
{
    Ref<Tarnwell::InjectableBehaviour> self(setter.Get());
    co_yield BuildFlagSetter::AsRoutineStep(
        BuildFlagSetter::Combine3(BuildFlagSetter::Empty(),
                                  BuildFlagSetter::Inject<Tarnwell::KeyedValues>(self, setter->keyedValues),
                                  BuildFlagSetter::Inject<BuildingInput>(self, setter->buildingInput)));
    // This must follow the yield: until the injection has filled buildingInput, the method finds
    // null and subscribes to nothing.
    setter->SubscribeToRefusals();
}
} // namespace

BuildFlagSetter::BuildFlagSetter()
{
    onBuildRefused = BuildInputHandler::Bind<&BuildFlagSetter::OnBuildRefused>(Ref<BuildFlagSetter>(this));
}

Ref<Tarnwell::DependencySet> BuildFlagSetter::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&FlagSetterSetUp>(Ref<BuildFlagSetter>(this)).GetObject());
}

// Once per input: a second injection adds no second handler.
void BuildFlagSetter::SubscribeToRefusals()
{
    if (buildingInput.IsNull() || subscribedTo.Get() == buildingInput.Get())
        return;
    buildingInput->add_BuildRefused(onBuildRefused);
    subscribedTo = buildingInput;
}

void BuildFlagSetter::OnBuildRefused()
{
    keyedValues->SetValue(System::String::New(kFlagKey), System::String::New(kFlagValue));
}

void BuildFlagSetter::OnDestroyEx()
{
    // The input may be destroyed before this component, so it is tested before the handler is
    // removed.
    if (IsAlive(subscribedTo.Get()))
        subscribedTo->remove_BuildRefused(onBuildRefused);
    subscribedTo = nullptr;
    InjectableBehaviour::OnDestroyEx();
}

namespace
{
Ref<System::Collections::IEnumerator> NoticeSetUp(Ref<BuildNoticeText> notice)
{
    Ref<Tarnwell::InjectableBehaviour> self(notice.Get());
    co_yield BuildNoticeText::AsRoutineStep(
        BuildNoticeText::Combine3(BuildNoticeText::Empty(),
                                  BuildNoticeText::Inject<LocalizationService>(self, notice->localization),
                                  BuildNoticeText::Inject<BuildingInput>(self, notice->buildingInput)));
    notice->SubscribeToNotices();
}
} // namespace

BuildNoticeText::BuildNoticeText()
{
    onNotice = BuildNoticeHandler::Bind<&BuildNoticeText::OnNotice>(Ref<BuildNoticeText>(this));
}

Ref<Tarnwell::DependencySet> BuildNoticeText::DeclareDependencies()
{
    if (IsAlive(box.Get()))
        label = box->GetComponentInChildren<MirelEngine::UI::Text>(true);
    // Set-up begins with the box hidden and no key, before the routine subscribes to notices.
    Hide();
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&NoticeSetUp>(Ref<BuildNoticeText>(this)).GetObject());
}

void BuildNoticeText::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // A notice on screen is translated again after a dependency change. ShowText leaves hideAt
    // alone, so the remaining time does not change.
    if (IsShown())
        ShowText();
}

void BuildNoticeText::SubscribeToNotices()
{
    // Set-up run again with the same input stops here; otherwise one notice would call the handler
    // twice.
    if (buildingInput.IsNull() || subscribedTo.Get() == buildingInput.Get())
        return;
    buildingInput->add_BuildNotice(onNotice);
    subscribedTo = buildingInput;
}

void BuildNoticeText::OnNotice(int32_t notice)
{
    const char* key = notice == BuildingInput::kNoticeCutToReach   ? kCutToReachKey
                      : notice == BuildingInput::kNoticeOverBudget ? kOverBudgetKey
                                                                   : nullptr;
    // An unknown code returns before the key or the time changes, so a notice already showing
    // keeps its text and its end.
    if (key == nullptr)
        return;
    shownKey = System::String::New(key);
    // A new notice replaces the old one and restarts the time. With showSeconds at 3, a notice at
    // 10.0 ends at 13.0, and another at 12.0 moves the end to 15.0. Unscaled time keeps counting
    // while the game's time scale is zero.
    hideAt = MirelEngine::Time::get_unscaledTime() + showSeconds;
    ShowText();
}

void BuildNoticeText::Update()
{
    if (IsShown() && MirelEngine::Time::get_unscaledTime() >= hideAt)
        Hide();
}

void BuildNoticeText::ShowText()
{
    if (localization.IsNull() || shownKey.IsNull())
        return;
    // The text is set before the box is activated, so the box does not appear with the previous
    // notice's words. A box without a live label is still shown.
    if (IsAlive(label.Get()))
        label->set_text(Tarnwell::StringHelpers::Unescape(localization->GetText(shownKey)));
    if (IsAlive(box.Get()))
        box->SetActive(true);
}

void BuildNoticeText::Hide()
{
    // With the key cleared, ShowText returns early, so a later dependency change cannot bring the
    // old notice back.
    shownKey = nullptr;
    if (IsAlive(box.Get()))
        box->SetActive(false);
}

void BuildNoticeText::OnDestroyEx()
{
    if (IsAlive(subscribedTo.Get()))
        subscribedTo->remove_BuildNotice(onNotice);
    subscribedTo = nullptr;
    InjectableBehaviour::OnDestroyEx();
}

} // namespace Game
