/*
 * Reduces many small conditions (services, platform, ads, recording, selection, values) to one
 * boolean per view or fader. DeclareDependencies joins the base class's set with the injected
 * fields, and OnDependenciesChanged later reads those fields and hands the result to SetVisible or
 * Apply. Some classes ask a singleton or the engine at that moment instead of injecting it;
 * nothing here subscribes to those sources, so they are read afresh at a notification.
 */
#include "Game/Levels/Views/StateViews.h"

#include "Game/Levels/Startup/GameServicesBinding.h"
#include "Game/Online/GameServices/GameServicesManager.h"
#include "Game/Persistence/GamePlatformMapping.h"
#include "Game/Store/InAppStore.h"
#include "Game/Store/PurchaseHandler.h"
#include "Game/Utilities/ReleaseConfiguration.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Views/EntrySelection.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Progress/ReplayEntry.h"
#include "Game/Replay/Video/VideoRecordingWrapper.h"
#include "Game/UI/MaterialContext.h"
#include "Game/UI/ValueContext.h"

namespace Game
{
using Tarnwell::DependencySet;
using Tarnwell::InjectableBehaviour;
using Tarnwell::OptionalBool;

namespace
{
// One of the game's own platform kinds, not an engine platform value: compare it only with the
// result of CurrentPlatformKind.
constexpr int32_t kIosKind = 1;

int32_t CurrentPlatformKind()
{
    return Persistence::GamePlatformMapping::ToGamePlatform(MirelEngine::Application::get_platform());
}

// A routine declaration: the steps yield the set once and end.
Ref<DependencySet> FromRoutine(Ref<System::Collections::IEnumerator> steps)
{
    // The enumerator object itself becomes the single element of the returned set; the
    // dependencies it yields are reached by walking that element.
    return InjectableBehaviour::Combine1(InjectableBehaviour::Set::FromObject(steps.GetObject()));
}
} // namespace

// --- IsGameServicesStateView ---

Ref<DependencySet> IsGameServicesStateView::DeclareDependencies()
{
    return UIView::DeclareDependencies();
}

void IsGameServicesStateView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    Ref<Online::GameServicesManager> manager = Online::GameServicesManager::get_Instance();
    // Without a manager the view is hidden, and the null test keeps the state from being read.
    // Otherwise IsShownFor weighs the manager's state against the expected one, together with the
    // platform kind and the any-platform setting.
    const bool shown =
        !manager.IsNull() && IsShownFor(manager->get_State(), expectedState, CurrentPlatformKind(), allowOnAnyPlatform);
    SetVisible(OptionalBool::Of(shown));
}

// --- IsLevelSelectedView ---

Ref<DependencySet> IsLevelSelectedView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    Inject<LevelRegistry>(Ref<InjectableBehaviour>(this), levelRegistry));
}

void IsLevelSelectedView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(levelRegistry))
        return;
    SetVisible(OptionalBool::Of(!levelRegistry->get_SelectedLevel().IsNull()));
}

// --- IsOptionEnabledView ---

Ref<DependencySet> IsOptionEnabledView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    Inject<Persistence::GameOptions>(Ref<InjectableBehaviour>(this), options));
}

void IsOptionEnabledView::OnDependenciesChanged()
{
    SetVisible(OptionalBool::Of(options->get_OptionEnabled()));
}

// --- IsNeverShownView ---

Ref<DependencySet> IsNeverShownView::DeclareDependencies()
{
    return UIView::DeclareDependencies();
}

void IsNeverShownView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Set after the base handler, so that hidden is the last word whatever the base call did.
    SetVisible(OptionalBool::Of(false));
}

// --- The advertisement views ---

Ref<DependencySet> IsAdsActiveView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(UIView::DeclareDependencies(), Inject<Persistence::PlayerProfile>(self, profile),
                    Inject<Levels::GameStartup>(self, startup));
}

void IsAdsActiveView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    SetVisible(OptionalBool::Of(startup->adsEnabled && !profile->get_AdFree()));
}

Ref<DependencySet> IsAdsEnabledView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    Inject<Levels::GameStartup>(Ref<InjectableBehaviour>(this), startup));
}

void IsAdsEnabledView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Looks at the startup setting alone: with ads enabled it stays shown even for an ad-free
    // profile, where IsAdsActiveView hides.
    SetVisible(OptionalBool::Of(startup->adsEnabled));
}

Ref<DependencySet> IsAdFreeView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(UIView::DeclareDependencies(), Inject<Persistence::PlayerProfile>(self, profile),
                    Inject<Levels::GameStartup>(self, startup));
}

void IsAdFreeView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // The exact negation of IsAdsActiveView's condition, so for the same values one of the two
    // shows and the other hides. With ads enabled and a profile that is not ad-free, this gives
    // false and the other true. A change to one expression has to be made in both.
    SetVisible(OptionalBool::Of(!startup->adsEnabled || profile->get_AdFree()));
}

Ref<DependencySet> IsAdRemovalOfferedView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    Inject<Levels::GameStartup>(Ref<InjectableBehaviour>(this), startup));
}

void IsAdRemovalOfferedView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Offered while a store runs and its ad-free product (when it lists one) is not owned.
    Ref<Store::InAppStore> store = Store::InAppStore::get_InstanceIfExists();
    // Products are searched only when a store exists. A null product can therefore mean no store
    // or no such listing, which is why the store is tested again below.
    Ref<Store::StoreProduct> adFree =
        store.IsNull() ? nullptr
                       : Store::InAppStore::FindProduct(
                             Ref<System::String>(System::String::New(Store::PurchaseHandler::kAdFreeProductId)));
    // A store that lists no ad-free product still shows the offer. A purchased product hides it,
    // and so does a startup with ads off or a missing store.
    SetVisible(
        OptionalBool::Of(!store.IsNull() && startup->adsEnabled && (adFree.IsNull() || !adFree->get_IsPurchased())));
}

// --- IsNotBusyView ---

Ref<DependencySet> IsNotBusyView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    Inject<Tarnwell::GameStateFlags>(Ref<InjectableBehaviour>(this), gameStateFlags));
}

void IsNotBusyView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    SetVisible(OptionalBool::Of(!gameStateFlags->busy));
}

// --- Device and online services ---

Ref<DependencySet> IsGameServicesAvailableView::DeclareDependencies()
{
    return UIView::DeclareDependencies();
}

void IsGameServicesAvailableView::OnDependenciesChanged()
{
    bool shown = ReleaseConfiguration::Exists();
    if (shown)
    {
        // This lookup may find no manager, so the manager must be known to be alive before its
        // availability is asked; a missing or destroyed one hides the view.
        Ref<Online::GameServicesManager> manager = Online::GameServicesManager::get_InstanceIfExists();
        shown = MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(manager.Get())) && manager->get_IsAvailable();
    }
    SetVisible(OptionalBool::Of(shown));
}

Ref<DependencySet> IsIosView::DeclareDependencies()
{
    return UIView::DeclareDependencies();
}

void IsIosView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    SetVisible(OptionalBool::Of(CurrentPlatformKind() == kIosKind));
}

Ref<DependencySet> IsHiddenView::DeclareDependencies()
{
    return UIView::DeclareDependencies();
}

void IsHiddenView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    SetVisible(OptionalBool::Of(false));
}

// --- Video recording ---

Ref<System::Collections::IEnumerator> IsRecordingReadyFader::Declare(Ref<IsRecordingReadyFader> self)
{
    // The class name in the call picks the base version directly. A plain virtual call would land
    // in this class's override, which only builds another such routine, and the base's own
    // dependencies would never be reached.
    Ref<DependencySet> own = self->CanvasGroupFader::DeclareDependencies();
    co_yield InjectableBehaviour::Combine2(
        own, InjectableBehaviour::Inject<VideoRecordingWrapper>(Ref<InjectableBehaviour>(self.Get()), self->recording));
}

Ref<DependencySet> IsRecordingReadyFader::DeclareDependencies()
{
    return FromRoutine(Declare(Ref<IsRecordingReadyFader>(this)));
}

void IsRecordingReadyFader::OnDependenciesChanged()
{
    CanvasGroupFader::OnDependenciesChanged();
    // Both tests have to hold; one alone fades as not ready.
    Apply(recording->IsReadyA() && recording->IsReadyB());
}

Ref<System::Collections::IEnumerator> IsRecordingReadyView::Declare(Ref<IsRecordingReadyView> self)
{
    Ref<DependencySet> own = self->UIView::DeclareDependencies();
    co_yield InjectableBehaviour::Combine2(
        own, InjectableBehaviour::Inject<VideoRecordingWrapper>(Ref<InjectableBehaviour>(self.Get()), self->recording));
}

Ref<DependencySet> IsRecordingReadyView::DeclareDependencies()
{
    return FromRoutine(Declare(Ref<IsRecordingReadyView>(this)));
}

void IsRecordingReadyView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // The same test as in IsRecordingReadyFader; keep the two equal, or a view and a fader would
    // disagree on when a recording is ready.
    SetVisible(OptionalBool::Of(recording->IsReadyA() && recording->IsReadyB()));
}

Ref<System::Collections::IEnumerator> IsRecordingAvailableView::Declare(Ref<IsRecordingAvailableView> self)
{
    Ref<DependencySet> own = self->UIView::DeclareDependencies();
    co_yield InjectableBehaviour::Combine2(
        own, InjectableBehaviour::Inject<VideoRecordingWrapper>(Ref<InjectableBehaviour>(self.Get()), self->recording));
}

Ref<DependencySet> IsRecordingAvailableView::DeclareDependencies()
{
    return FromRoutine(Declare(Ref<IsRecordingAvailableView>(this)));
}

void IsRecordingAvailableView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    SetVisible(OptionalBool::Of(recording->IsRecordingAvailable()));
}

Ref<System::Collections::IEnumerator> IsCapturingFader::Declare(Ref<IsCapturingFader> self)
{
    Ref<InjectableBehaviour> requester(self.Get());
    Ref<DependencySet> own = self->CanvasGroupFader::DeclareDependencies();
    // The tutorial is waited for along with the capture flow, as the change handler reads both
    // without a null test.
    co_yield InjectableBehaviour::Combine3(own,
                                           InjectableBehaviour::Inject<VideoRecordingFlow>(requester, self->capture),
                                           InjectableBehaviour::Inject<TutorialFlow>(requester, self->tutorial));
}

Ref<DependencySet> IsCapturingFader::DeclareDependencies()
{
    return FromRoutine(Declare(Ref<IsCapturingFader>(this)));
}

void IsCapturingFader::OnDependenciesChanged()
{
    CanvasGroupFader::OnDependenciesChanged();
    // While the tutorial has the replay buttons disabled, the fader keeps the state it was last
    // given, whether or not a capture is active.
    if (!tutorial->get_ReplayButtonsEnabled())
        return;
    Apply(capture->get_Active());
}

Ref<System::Collections::IEnumerator> IsCapturingView::Declare(Ref<IsCapturingView> self)
{
    Ref<DependencySet> own = self->UIView::DeclareDependencies();
    co_yield InjectableBehaviour::Combine2(
        own, InjectableBehaviour::Inject<VideoRecordingFlow>(Ref<InjectableBehaviour>(self.Get()), self->capture));
}

Ref<DependencySet> IsCapturingView::DeclareDependencies()
{
    return FromRoutine(Declare(Ref<IsCapturingView>(this)));
}

void IsCapturingView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    SetVisible(OptionalBool::Of(capture->get_Active()));
}

// --- Material, replay entry, kind and value ---

Ref<DependencySet> IsMaterialSelectedView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(UIView::DeclareDependencies(), Inject<MaterialContext>(self, materialContext),
                    Inject<BuildingInput>(self, building));
}

void IsMaterialSelectedView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // A change of the building input is enough for a new comparison. A change of the context
    // counts only when it holds a value, so an emptied context alone leaves the visibility as it
    // was.
    if (!DidChange(building) && !(DidChange(materialContext) && materialContext->get_HasValue()))
        return;
    SetVisible(OptionalBool::Of(building->GetSelectedMaterial() == materialContext->get_Material()));
}

Ref<DependencySet> IsReplayTwoStarsView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(), Inject<EntrySelection>(Ref<InjectableBehaviour>(this), selection));
}

void IsReplayTwoStarsView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(selection))
        return;
    // The entry message's stars field (4) is its kind.
    Ref<ReplayEntry> entry = selection->get_SelectedEntry();
    // No selected entry hides the view, and the null test has to come first because the entry's
    // message is read next.
    SetVisible(OptionalBool::Of(!entry.IsNull() && int32_t(entry->get_Message()->kind) == kTwoStars));
}

Ref<DependencySet> IsOfKindView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    InjectWithFallback<Online::Ludovane>(Ref<InjectableBehaviour>(this), service, nullptr, false));
}

void IsOfKindView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Life is tested before type: a missing or destroyed service hides the view, and so does a
    // living one that is not a GameServicesBinding.
    const bool alive = MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(service.Get()));
    SetVisible(
        OptionalBool::Of(alive && !Mirel::ScriptRuntime::RefCast<Levels::GameServicesBinding>(service).IsNull()));
}

Ref<DependencySet> IsValueEqualView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    // The target is already held in a field, so it is not looked up by type as the value context
    // is; its wait element is made directly and joined to the set below.
    Ref<DependencySet> targetSet = WaitElementFor(self, Ref<System::Object>(target.GetObject()));
    AfterInject(self, Ref<System::Object>(target.GetObject()), Mirel::ScriptRuntime::TypeOf<InjectableBehaviour>(),
                nullptr, true);
    return Combine3(UIView::DeclareDependencies(), targetSet, Inject<ValueContext>(self, valueContext));
}

void IsValueEqualView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(target))
        return;
    // The question is put to the target, so its own Equals decides what counts as equal to the
    // context's value.
    SetVisible(OptionalBool::Of(target->Equals(valueContext->get_Value().GetObject())));
}

} // namespace Game
