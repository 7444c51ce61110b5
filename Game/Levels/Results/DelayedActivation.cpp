/*
 * Drives the progress popup from three progress events, each with its own handler that picks which
 * of the shared texts are visible. Injection runs as a routine whose second stage subscribes those
 * handlers and hides the popup. Hiding goes two ways: the countdown hides the texts at its end,
 * while the value and record handlers schedule HideTexts or HideBanner by name and cancel a
 * pending call first. RecordCompleteView is separate and follows its own record source.
 */
#include "Game/Levels/Results/DelayedActivation.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"

#include <algorithm>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::ProgressRecord;
using Text = Ref<System::String>;

namespace
{
Text S(const char* text) { return System::String::New(text); }
Text Decimal(int32_t value) { return SR::Box(value)->ToString(); }
void SetShown(const Ref<ME::UI::Text>& text, bool shown) { text->get_gameObject()->SetActive(shown); }

Ref<System::Collections::IEnumerator> PopupRoutine(Ref<DelayedActivation> popup)
{
    using Behaviour = InjectableBehaviour;
    Ref<Behaviour> self(popup.Get());
    // The services are yielded as one step, so SubscribeToEvents, which dereferences progress and
    // vehicles, runs only when the routine is resumed after it.
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine4(Behaviour::Empty(),
                                                          Behaviour::Inject<Game::ProgressService>(self, popup->progress),
                                                          Behaviour::Inject<Game::VehicleRegistry>(self, popup->vehicles),
                                                          Behaviour::Inject<Game::LocalizationService>(self, popup->texts)));
    popup->SubscribeToEvents();
}

template <class Kind>
bool IsKind(const Ref<ProgressRecord>& record)
{
    // Matches Kind itself as well as classes derived from it. The record must not be null, which
    // Describe checks first.
    return SR::RuntimeApiClassIsSubclassOf(record->GetRuntimeClass(), Kind::StaticClass(), false) ||
           record->GetRuntimeClass() == Kind::StaticClass();
}

Ref<System::Collections::IEnumerator> RecordViewRoutine(Ref<RecordCompleteView> view)
{
    using Behaviour = InjectableBehaviour;
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(
        view->UIView::DeclareDependencies(), Behaviour::Inject<Game::RecordSource>(Ref<Behaviour>(view.Get()), view->recordSource)));
}
} // namespace

Ref<DependencySet> DelayedActivation::DeclareDependencies()
{
    return Ref<DependencySet>(SR::MakeEnumerable<&PopupRoutine>(Ref<DelayedActivation>(this)).GetObject());
}

void DelayedActivation::SubscribeToEvents()
{
    Ref<DelayedActivation> self(this);
    progress->add_RecordReached(Game::ProgressService::RecordHandler::Bind<&DelayedActivation::ShowRecord>(self));
    progress->add_CountReached(Game::ProgressService::CountHandler::Bind<&DelayedActivation::ShowCount>(self));
    progress->add_ValueReached(Game::ProgressService::CountHandler::Bind<&DelayedActivation::ShowValue>(self));
    totalText->set_text(S(""));
    HideTexts();
    HideBanner();
    vehicles->add_VehiclesSpawned(Game::VehiclesSpawnedHandler::Bind<&DelayedActivation::OnVehiclesSpawned>(self));
}

void DelayedActivation::OnVehiclesSpawned(Ref<Game::VehicleList> /*spawned*/)
{
    HideAll();
}

void DelayedActivation::ShowCount(int32_t value)
{
    SetShown(countText, true);
    SetShown(totalText, false);
    SetShown(valueText, false);
    // The countdown reads both fields, so they are set before the routine starts.
    countTarget = 0;
    countCurrent = value;
    countText->set_text(Decimal(value));
    // A countdown still running would lower the same countCurrent, making the new one run too
    // fast.
    StopAllCoroutines();
    StartOwnedRoutine(CountDown(Ref<DelayedActivation>(this)));
}

Ref<System::Collections::IEnumerator> DelayedActivation::CountDown(Ref<DelayedActivation> self)
{
    co_yield SR::New<ME::WaitForSeconds>(kCountStartDelay);
    // Below ten steps of one the tenth is 0; a step of 1 still reaches the target.
    const int32_t step = std::max(self->countCurrent / kCountSteps, 1);
    for (;;)
    {
        if (self->countTarget >= self->countCurrent)
        {
            self->HideTexts();
            co_return;
        }
        // The clamp lands the last step on the target: 57 has a step of 5, falls to 2 after eleven
        // steps and then to 0, while 7 falls by 1.
        self->countCurrent = std::max(self->countCurrent - step, self->countTarget);
        self->countText->set_text(Decimal(self->countCurrent));
        // The wait follows the text, so the final 0 stays up for one delay before the loop hides
        // it.
        co_yield SR::New<ME::WaitForSeconds>(kCountStepDelay);
    }
}

void DelayedActivation::ShowValue(int32_t value)
{
    SetShown(countText, false);
    SetShown(totalText, false);
    SetShown(valueText, true);
    valueText->set_text(Decimal(value));
    // Restarts the delay, so a number shown shortly after another gets its full second. Invoke
    // finds the method by its string, which must match the registered name.
    CancelInvoke(S(kHideTexts));
    Invoke(S(kHideTexts), kTextHideDelay);
}

void DelayedActivation::ShowRecord(Ref<ProgressRecord> record)
{
    // A hide left over from ShowValue would take the total away, since HideTexts covers all three
    // texts.
    CancelInvoke(S(kHideTexts));
    SetShown(valueText, false);
    SetShown(countText, false);
    SetShown(totalText, true);
    totalText->set_text(Decimal(progress->get_Total()));
    SetShown(bannerText, true);
    bannerText->GetComponent<ME::Animation>()->Play();
    bannerText->set_text(System::String::Concat(Describe(record), S(kSeparator), Decimal(record->first)));
    CancelInvoke(S(kHideBanner));
    Invoke(S(kHideBanner), kBannerHideDelay);
}

Ref<System::String> DelayedActivation::Describe(Ref<ProgressRecord> record)
{
    if (record.IsNull())
        return S(kNoRecordText);
    // A template such as Jumped {0} with second at 12 and a unit of m gives Jumped 12 m; the other
    // kinds use their text unchanged.
    if (IsKind<Game::DistanceRecord>(record))
        return System::String::Concat(texts->GetText(S(kDistanceKey))->Replace(S(kPlaceholder), Decimal(record->second)),
                                      S(kSeparator), texts->GetText(S(kDistanceUnitKey)));
    if (IsKind<Game::TimeRecord>(record))
        return texts->GetText(S(kTimeKey));
    if (IsKind<Game::FinishRecord>(record))
        return texts->GetText(S(kFinishKey));
    return S(kNoRecordText);
}

void DelayedActivation::HideTexts()
{
    SetShown(totalText, false);
    SetShown(valueText, false);
    SetShown(countText, false);
}

void DelayedActivation::HideBanner()
{
    SetShown(bannerText, false);
}

void DelayedActivation::HideAll()
{
    // Pending hides are dropped as well, or one could cut short whatever is shown next.
    CancelInvoke(S(kHideTexts));
    CancelInvoke(S(kHideBanner));
    HideBanner();
    HideTexts();
}

Ref<DependencySet> RecordCompleteView::DeclareDependencies()
{
    return Ref<DependencySet>(SR::MakeEnumerable<&RecordViewRoutine>(Ref<RecordCompleteView>(this)).GetObject());
}

void RecordCompleteView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Changes that do not concern the record source leave the visibility as it is.
    if (!DidChange(recordSource))
        return;
    SetVisible(OptionalBool::Of(Game::RecordSource::IsComplete(recordSource->get_CurrentRecord())));
}

} // namespace Tarnwell
