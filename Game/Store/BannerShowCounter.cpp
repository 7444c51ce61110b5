/*
 * Two separate tests decide the banner's fate: ShowTest runs when a request is added or the
 * start-up delay ends, and HideTest when a request is removed or on Refresh. Both read
 * requestCount, which BannerShowRequest raises and lowers as it is enabled and disabled. Set-up
 * has to come first: the injected dependencies are yielded, then AfterInjection subscribes to the
 * ad-free unlock and starts the delay.
 */
#include "Game/Store/BannerShowCounter.h"

#include "Game/Online/Ads/AdScheduler.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Persistence/PlayerProfile.h"
#include "ScriptAPI/Core/Object.h"

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
bool IsLive(ME::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object));
}

Ref<System::Collections::IEnumerator> CounterSetUp(Ref<BannerShowCounter> counter, Ref<System::Object> dependencies)
{
    // Yields the dependency set first, so AfterInjection runs when the routine is resumed after
    // it.
    co_yield dependencies;
    counter->AfterInjection();
}

Ref<System::Collections::IEnumerator> StartupDelay(Ref<BannerShowCounter> counter)
{
    co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(BannerShowCounter::kStartupDelaySeconds));
    counter->EndStartupDelay();
}

bool SchedulerExists()
{
    Ref<AdScheduler> scheduler = AdScheduler::get_InstanceIfExists();
    return IsLive(scheduler.Get());
}
} // namespace

Ref<Tarnwell::DependencySet> BannerShowCounter::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    Set found = Combine2(Inject<Tarnwell::GameStateFlags>(self, gameState),
                         Inject<Persistence::PlayerProfile>(self, profile, nullptr, false, false));
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&CounterSetUp>(Ref<BannerShowCounter>(this), found).GetObject());
}

void BannerShowCounter::AfterInjection()
{
    // The handler is static and shared by all counters, so it is bound just once.
    if (onAdFreeUnlocked.IsNull())
        onAdFreeUnlocked = Store::PurchaseHandler::Notification::Bind<&BannerShowCounter::HideBannerForAdFree>();
    Store::PurchaseHandler::add_AdFreeUnlocked(onAdFreeUnlocked);
    startupDelay = StartOwnedRoutine(StartupDelay(Ref<BannerShowCounter>(this)));
}

void BannerShowCounter::EndStartupDelay()
{
    // Cleared before the test, because ShowTest returns early while startupDelay is set. Requests
    // added during the delay are picked up here.
    startupDelay = nullptr;
    ShowTest();
}

void BannerShowCounter::OnDestroyEx()
{
    if (!onAdFreeUnlocked.IsNull())
        Store::PurchaseHandler::remove_AdFreeUnlocked(onAdFreeUnlocked);
    InjectableBehaviour::OnDestroyEx();
}

void BannerShowCounter::HideBannerForAdFree()
{
    if (SchedulerExists())
        AdScheduler::HideBanner();
}

void BannerShowCounter::AddRequest()
{
    requestCount = requestCount + 1;
    ShowTest();
}

void BannerShowCounter::RemoveRequest()
{
    // With two requests, the first removal leaves 1 and HideTest returns; the second leaves 0 and
    // the banner is hidden.
    requestCount = requestCount - 1;
    HideTest();
}

void BannerShowCounter::Refresh()
{
    HideTest();
}

void BannerShowCounter::ShowTest()
{
    if (!startupDelay.IsNull() || requestCount <= 0 || !SchedulerExists())
        return;
    // The game state must be alive for the banner to show, whereas a missing profile below merely
    // counts as not ad-free.
    if (!IsLive(gameState.Get()) || !gameState->gateOpen)
        return;
    if (IsLive(profile.Get()) && profile->get_AdFree())
        return;
    AdScheduler::ShowBanner();
}

void BannerShowCounter::HideTest()
{
    if (requestCount > 0 || !SchedulerExists())
        return;
    AdScheduler::HideBanner();
}

Ref<Tarnwell::DependencySet> BannerShowRequest::DeclareDependencies()
{
    return Inject<BannerShowCounter>(Ref<InjectableBehaviour>(this), counter, nullptr, false, false);
}

void BannerShowRequest::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    // Without a live counter, counted stays false, so the later disable does not remove a request
    // that was never added.
    if (counted || !IsLive(counter.Get()))
        return;
    counted = true;
    counter->AddRequest();
}

void BannerShowRequest::OnDisableEx()
{
    if (counted && IsLive(counter.Get()))
        counter->RemoveRequest();
    // Reset even if the counter has gone, so the next enable can count again.
    counted = false;
    InjectableBehaviour::OnDisableEx();
}

} // namespace Game::Online
