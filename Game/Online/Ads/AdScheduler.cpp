/*
 * Runs the game's advertisement requests against a set of provider components and hands on the
 * rewards they report. Static entry points look up the scheduler and forward to it. Enabling
 * builds the registry, subscribes the channel handlers and starts the providers; disabling
 * detaches the handlers, stops the providers and drops the lists, so code that reads those lists
 * must accept null. A show request selects providers registered for its type, and in fallback mode
 * 1 a failure report moves the request on to the next one. Rewards take a separate, class-wide
 * path: queued, stamped with the time, then raised to listeners, even with no live scheduler.
 */
#include "Game/Online/Ads/AdScheduler.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNotAProvider = "AdScheduler: not an advertisement provider: ";
constexpr const char* kNotEnabled = "AdScheduler: no provider registry, the scheduler is not enabled";
constexpr const char* kFirstLaunchSkip = "AdScheduler: ad type 1 skipped on the first launch";

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

void Log(const std::string& text)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(text)));
}

void LogError(const std::string& text, ME::Object* context)
{
    ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(text)), Ref<ME::Object>(context));
}

// An engine object can be destroyed while references to it remain, so a null test alone is not
// enough before calling into it. The cast is unchecked: the argument must be an engine object.
bool IsLive(System::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(static_cast<ME::Object*>(object)));
}

bool IsLive(const AdScheduler::Provider& provider)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(provider.Get()));
}

std::string TypeName(const AdScheduler::Provider& provider)
{
    if (provider.IsNull())
        return "null";
    return provider->GetType()->get_Name()->ToUTF8();
}

// A live scheduler, looked up without making one.
Ref<AdScheduler> Existing()
{
    Ref<AdScheduler> scheduler = AdScheduler::get_InstanceIfExists();
    return ME::EngineObjectIsAlive(Ref<ME::Object>(scheduler.Get())) ? scheduler : nullptr;
}

// Treats a missing list as empty, which lets loops run directly on the result of GetProviders,
// null while ads are disabled or there is no registry.
int32_t Count(const Ref<AdScheduler::ProviderList>& list)
{
    return list.IsNull() ? 0 : list->Count();
}
} // namespace

// A null string prints as nothing: with first null, number 3 and second "b" the text is "AdInfo
// first: , number: 3, second: b".
Ref<System::String> AdInfoRecord::ToString()
{
    const std::string firstText = first.IsNull() ? std::string() : first->ToUTF8();
    const std::string secondText = second.IsNull() ? std::string() : second->ToUTF8();
    return Text("AdInfo first: " + firstText + ", number: " + std::to_string(number) + ", second: " + secondText);
}

// --- Rewards ---

void AdScheduler::EnsureRewardState()
{
    // The queue doubles as the mark that the handler is bound. Without this test each call would
    // bind OnRewardGranted again and one reward would be queued several times.
    if (!pendingRewards.IsNull())
        return;
    pendingRewards = RewardList::New();
    RewardGranted += RewardHandler::Bind<&AdScheduler::OnRewardGranted>();
}

// Runs for each reward raised on the RewardGranted channel. It relies on EnsureRewardState having
// made the queue, which holds because the same call binds it.
void AdScheduler::OnRewardGranted(Ref<AdReward> reward)
{
    // Queued before listeners are told, so a listener can already remove this reward with
    // ForgetReward or take the whole queue with TakeRewards.
    pendingRewards->Add(reward);
    const int32_t stamp = CurrentTimeTenths();
    // With no live scheduler the stamp goes to the preferences alone; EnableInstance reads it back
    // from there, so the time of the reward is not lost.
    Ref<AdScheduler> scheduler = Existing();
    if (!scheduler.IsNull())
        scheduler->StoreRewardStamp(stamp);
    else
        ME::PlayerPrefs::SetInt(Text(kRewardStampKey), stamp);
    RewardGrantedEvent.Raise(reward);
}

// Keeps the field and the saved preference in step. SecondsSinceLastReward reads the field, while
// the preference carries the value over to the next EnableInstance.
void AdScheduler::StoreRewardStamp(int32_t stamp)
{
    lastRewardStamp = stamp;
    ME::PlayerPrefs::SetInt(Text(kRewardStampKey), stamp);
}

// The handler must be bound before the channel is raised, otherwise the first reward would reach
// neither the queue nor the listeners.
void AdScheduler::ReportReward(Ref<AdReward> reward)
{
    EnsureRewardState();
    RewardGranted.Raise(reward);
}

// Subscribing also binds the class-wide handler that forwards rewards to this event. Rewards
// queued earlier are not replayed to the new listener; it has to fetch them with TakeRewards or
// get_PendingRewards.
void AdScheduler::add_RewardGrantedEvent(Ref<RewardHandler> handler)
{
    EnsureRewardState();
    RewardGrantedEvent += handler.Get();
}

void AdScheduler::remove_RewardGrantedEvent(Ref<RewardHandler> handler)
{
    EnsureRewardState();
    RewardGrantedEvent -= handler.Get();
}

// Returns the live queue, not a copy: it grows as rewards arrive and Enable may clear it.
// TakeRewards gives a list that the scheduler no longer touches.
Ref<AdScheduler::RewardList> AdScheduler::get_PendingRewards()
{
    EnsureRewardState();
    return pendingRewards;
}

Ref<AdScheduler::RewardList> AdScheduler::TakeRewards()
{
    EnsureRewardState();
    Ref<RewardList> taken = pendingRewards;
    // Swaps in a new list instead of clearing the old one, since the caller holds that same list.
    // Rewards arriving while the caller walks its list go to the new queue, and a second call does
    // not return the same rewards again.
    pendingRewards = RewardList::New();
    return taken;
}

// Matches by object identity, so two rewards with equal name, amount and total stay distinct. One
// entry at most is removed, and a reward that is not queued is ignored.
void AdScheduler::ForgetReward(Ref<AdReward> reward)
{
    EnsureRewardState();
    for (int32_t i = 0; i < pendingRewards->get_Count(); ++i)
        if ((*pendingRewards)[i].GetObject() == reward.GetObject())
        {
            // Returning right after the removal matters: the later entries have shifted down and
            // the index no longer fits them.
            pendingRewards->RemoveAt(i);
            return;
        }
}

int32_t AdScheduler::CurrentTimeTenths()
{
    // A tick is 100 ns, so 1000000 ticks make a tenth of a second. The count since year 1 exceeds
    // 32 bits, and the low 32 bits are kept; a stamp therefore has meaning only as a difference
    // from another stamp.
    const int64_t tenths = System::DateTime::get_Now().get_Ticks() / 1000000;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(tenths)));
}

// Gives -1 when there is no live scheduler or no stamp; a stamp of 0 stands for "none". With a
// stamp of 1000 and a current value of 1025 the difference is 25, which gives 2.5 seconds.
float AdScheduler::SecondsSinceLastReward()
{
    Ref<AdScheduler> scheduler = Existing();
    if (scheduler.IsNull() || scheduler->lastRewardStamp == 0)
        return -1.0f;
    // Differences in 32-bit arithmetic, so the truncated stamp's wrap-around does not matter.
    const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(CurrentTimeTenths()) -
                                                    static_cast<uint32_t>(scheduler->lastRewardStamp));
    // A negative difference means the clock now stands before the stamp, or the stamp is more than
    // 2^31 tenths old, about 6.8 years. The stamp is dropped, so later calls answer -1 until
    // another reward arrives.
    if (difference < 0)
    {
        scheduler->StoreRewardStamp(0);
        return -1.0f;
    }
    return static_cast<float>(difference) / 10.0f;
}

// --- Life ---

void AdScheduler::Awake()
{
    const Ref<System::String> key = Text(kFirstLaunchKey);
    // The preference is 0 only until this has run once, so firstLaunch holds for the first session
    // alone. It is settled before Enable, because a provider being started may already request an
    // ad.
    if (ME::PlayerPrefs::GetInt(key, 0) == 0)
    {
        firstLaunch = true;
        ME::PlayerPrefs::SetInt(key, 1);
    }
    Tarnwell::SingletonComponent<AdScheduler>::Awake();
    if (enableOnAwake)
        Enable();
}

void AdScheduler::OnDestroy()
{
    // Providers are stopped and handlers detached while the component still exists, before the
    // base class finishes the singleton's own teardown.
    if (schedulerEnabled)
        DisableInstance();
    Tarnwell::SingletonComponent<AdScheduler>::OnDestroy();
}

// Does nothing when the scheduler is already enabled or ads are disabled, so a repeated call keeps
// the reward queue. A call that does enable empties the queue first: rewards not taken by then are
// dropped.
void AdScheduler::Enable()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (scheduler.IsNull() || scheduler->schedulerEnabled || scheduler->adsDisabled)
        return;
    EnsureRewardState();
    pendingRewards->Clear();
    scheduler->EnableInstance();
}

void AdScheduler::EnableInstance()
{
    schedulerEnabled = true;
    rewardedCached = CachedMap::New();
    lastRewardStamp = ME::PlayerPrefs::GetInt(Text(kRewardStampKey), 0);
    // Both lists must exist before RegisterProviders runs, because RegisterProvider ignores
    // components while the registry is null.
    registry = RegistryList::New();
    providers = ProviderList::New();
    RegisterProviders();

    Ref<AdScheduler> self(this);
    // The delegates are made once and kept, so that DisableInstance removes the same objects that
    // were added, and enabling again reuses them.
    if (onInterstitialFailed.IsNull())
    {
        onInterstitialFailed = ProviderTypeHandler::Bind<&AdScheduler::OnInterstitialFailed>(self);
        onInterstitialCached = ProviderTypeHandler::Bind<&AdScheduler::OnInterstitialCached>(self);
        onRewardedCached = ProviderTypeHandler::Bind<&AdScheduler::OnRewardedCached>(self);
        onRewardedFailed = ProviderTypeHandler::Bind<&AdScheduler::OnRewardedFailed>(self);
        onProviderNotice = NoticeHandler::Bind<&AdScheduler::OnProviderNotice>(self);
        onRewardedUnavailable = ProviderTypeHandler::Bind<&AdScheduler::OnRewardedUnavailable>(self);
    }
    // Subscribed before the providers start, so that what they report from within
    // OnSchedulerEnabled is already heard.
    InterstitialFailed += onInterstitialFailed.Get();
    InterstitialCached += onInterstitialCached.Get();
    RewardedCached += onRewardedCached.Get();
    RewardedFailed += onRewardedFailed.Get();
    // The reward channel's handler is class-wide (EnsureRewardState).
    ProviderNotice += onProviderNotice.Get();
    RewardedUnavailable += onRewardedUnavailable.Get();

    // A provider's own start may change the list; walk a copy.
    Ref<ProviderList> started = ProviderList::New();
    for (int32_t i = 0; i < providers->Count(); ++i)
        started->Add((*providers)[i]);
    for (int32_t i = 0; i < started->Count(); ++i)
    {
        Provider provider = (*started)[i];
        if (!IsLive(provider))
            continue;
        provider->OnSchedulerEnabled();
        // Checked again because the provider's own start may have destroyed it.
        if (IsLive(provider) && provider->createsBannerOnEnable && !adsRemoved)
            provider->CreateBanner(bannerOption);
    }
    AfterEnable();
}

void AdScheduler::Disable()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (scheduler.IsNull() || !scheduler->schedulerEnabled)
        return;
    scheduler->DisableInstance();
}

void AdScheduler::DisableInstance()
{
    schedulerEnabled = false;
    // Handlers come off before the providers are told to stop, so reports raised while stopping no
    // longer reach this scheduler. The reward handler stays bound, and rewards reported while
    // disabled are still queued.
    InterstitialFailed -= onInterstitialFailed.Get();
    InterstitialCached -= onInterstitialCached.Get();
    RewardedCached -= onRewardedCached.Get();
    RewardedFailed -= onRewardedFailed.Get();
    ProviderNotice -= onProviderNotice.Get();
    RewardedUnavailable -= onRewardedUnavailable.Get();
    // Holds the list by a local reference, so the walk does not depend on the field should a
    // provider's stop code change it.
    Ref<ProviderList> stopped = providers;
    for (int32_t i = 0; i < Count(stopped); ++i)
        if (IsLive((*stopped)[i]))
            (*stopped)[i]->OnSchedulerDisabled();
    registry = nullptr;
    providers = nullptr;
    bannerProvider = nullptr;
    auxiliaryProvider = nullptr;
    CancelPendingRequest();
}

bool AdScheduler::AdsEnabled()
{
    Ref<AdScheduler> scheduler = Existing();
    return !scheduler.IsNull() && scheduler->schedulerEnabled;
}

// --- Registry ---

void AdScheduler::RegisterProvider(int32_t role, Ref<ME::Component> component)
{
    if (component.IsNull())
        return;
    Provider provider = SR::RefCast<AdProviderBehaviour>(Ref<System::Object>(component.Get()));
    if (provider.IsNull() || !IsLive(provider))
    {
        const std::string name = IsLive(component.Get()) ? component->get_name()->ToUTF8() : std::string("(destroyed)");
        LogError(std::string(kNotAProvider) + name, this);
        return;
    }
    if (registry.IsNull())
        return;
    // These two roles also keep a direct reference, which the banner and auxiliary calls use. A
    // later registration for the same role replaces it, though the earlier provider stays in the
    // registry.
    if (role == kBannerRole)
        bannerProvider = provider;
    else if (role == kAuxiliaryRole)
        auxiliaryProvider = provider;
    Ref<AdRegistration> pair = SR::New<AdRegistration>();
    pair->role = role;
    pair->provider = provider;
    registry->Add(pair);
    // The provider list holds each provider once, whatever its number of roles. A provider
    // registered as banner and as auxiliary has two registry entries but is started, stopped and
    // sent broadcasts once.
    for (int32_t i = 0; i < providers->Count(); ++i)
        if ((*providers)[i].Get() == provider.Get())
            return;
    providers->Add(provider);
}

// Null means that ads are disabled or the scheduler is not enabled, the latter also logged as an
// error; an empty list means that no provider has the role. Order of registration is kept, and
// destroyed providers may be among the results.
Ref<AdScheduler::ProviderList> AdScheduler::GetProviders(int32_t role)
{
    if (adsDisabled)
        return nullptr;
    if (registry.IsNull())
    {
        LogError(kNotEnabled, this);
        return nullptr;
    }
    Ref<ProviderList> found = ProviderList::New();
    for (int32_t i = 0; i < registry->Count(); ++i)
        if ((*registry)[i]->role == role)
            found->Add((*registry)[i]->provider);
    return found;
}

Ref<AdScheduler::ProviderList> AdScheduler::GetShowableProviders(int32_t type, int32_t audience, bool rewarded)
{
    if (adsDisabled)
        return nullptr;
    // The ad type serves as the role here: providers are registered for a type under the same
    // number.
    Ref<ProviderList> candidates = GetProviders(type);
    Ref<ProviderList> showable = ProviderList::New();
    for (int32_t i = 0; i < Count(candidates); ++i)
    {
        Provider provider = (*candidates)[i];
        if (!IsLive(provider) || provider->disabled)
            continue;
        // A rewarded request needs a provider with a configuration for this type that allows
        // rewards; having none counts as a refusal. MayShow then has the last word.
        if (rewarded)
        {
            Ref<AdTypeConfig> config = provider->GetConfig(type);
            if (config.IsNull() || !config->allowRewarded)
                continue;
        }
        if (provider->MayShow(type, audience, rewarded))
            showable->Add(provider);
    }
    return showable;
}

AdScheduler::Provider AdScheduler::FirstProvider(int32_t role)
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (scheduler.IsNull())
        return nullptr;
    Ref<ProviderList> found = scheduler->GetProviders(role);
    return Count(found) > 0 ? (*found)[0] : nullptr;
}

// --- Show requests ---

void AdScheduler::ShowAd(int32_t type)
{
    Ref<AdScheduler> scheduler = Existing();
    if (!scheduler.IsNull())
        scheduler->ShowAdOfType(type, false);
}

void AdScheduler::ShowRewardedAd(int32_t type)
{
    Ref<AdScheduler> scheduler = Existing();
    if (!scheduler.IsNull())
        scheduler->ShowAdOfType(type, true);
}

void AdScheduler::ShowRemovalExemptAd(int32_t type)
{
    Ref<AdScheduler> scheduler = Existing();
    if (!scheduler.IsNull())
        scheduler->RunRemovalExempt(type);
}

// Only type 1 is affected. firstLaunch is not cleared by a skip, so a second type 1 request in the
// same session is skipped as well.
bool AdScheduler::SkipsFirstLaunchAd(int32_t type)
{
    if (!(firstLaunch && skipStartupAdOnFirstLaunch && type == 1))
        return false;
    Log(kFirstLaunchSkip);
    return true;
}

void AdScheduler::ShowAdOfType(int32_t type, bool rewarded)
{
    if (adsDisabled || adsRemoved)
        return;
    Log(rewarded ? "AdScheduler: rewarded request of type " + std::to_string(type)
                 : "AdScheduler: standard request of type " + std::to_string(type));
    if (SkipsFirstLaunchAd(type))
        return;
    Ref<ProviderList> showable = GetShowableProviders(type, AdProviderBehaviour::kStandard, rewarded);
    if (Count(showable) == 0)
    {
        Log("AdScheduler: no provider may show type " + std::to_string(type) +
            ", rewarded: " + (rewarded ? "true" : "false"));
        return;
    }
    // An earlier request still falling back is given up, so its late failures cannot advance this
    // one. This comes after the empty check: a request that no provider can take leaves the
    // earlier one running.
    CancelPendingRequest();
    for (int32_t i = 0; i < showable->Count(); ++i)
    {
        Provider provider = (*showable)[i];
        // Remembered before the provider is called, because a failure report may carry type -1 and
        // FallBack then relies on this value.
        if (rewarded)
            lastRewardedType = type;
        else
            lastStandardType = type;
        if (rewarded)
            provider->ShowRewarded(type);
        else
            provider->ShowInterstitial(type, AdProviderBehaviour::kStandard);
        // In mode 1 only the first provider is asked, and the list is kept for FallBack to
        // continue. In other modes the loop goes on and asks each showable provider.
        if (fallbackMode == 1)
        {
            pendingProviders = showable;
            pendingIndex = 0;
            return;
        }
    }
}

// Does not look at adsRemoved, so these ads still run after ads were removed; GetProviders still
// stops them when ads are disabled. Providers come from the exempt role, and type is only passed
// on to them. Fallback plays no part.
void AdScheduler::RunRemovalExempt(int32_t type)
{
    if (SkipsFirstLaunchAd(type))
        return;
    Ref<ProviderList> exempt = GetProviders(kRemovalExemptRole);
    for (int32_t i = 0; i < Count(exempt); ++i)
        if (IsLive((*exempt)[i]))
            (*exempt)[i]->ShowInterstitial(type, AdProviderBehaviour::kRemovalExempt);
}

void AdScheduler::CancelPendingRequest()
{
    pendingProviders = nullptr;
    pendingIndex = -1;
}

// --- Channel handlers ---

bool AdScheduler::FallBack(Provider provider, int32_t type, bool rewarded)
{
    if (pendingProviders.IsNull() || pendingIndex < 0 || pendingIndex >= pendingProviders->Count())
        return false;
    Log("AdScheduler: provider failed: " + TypeName(provider));
    // Only the provider now trying moves the request on; another's report is stale.
    if ((*pendingProviders)[pendingIndex].Get() != provider.Get())
        return true;
    // A type of -1 means that the report names none, so the last type requested of the same sort,
    // rewarded or standard, is used.
    const int32_t showType = type != -1 ? type : (rewarded ? lastRewardedType : lastStandardType);
    while (true)
    {
        ++pendingIndex;
        if (pendingIndex >= pendingProviders->Count())
        {
            CancelPendingRequest();
            return true;
        }
        Provider next = (*pendingProviders)[pendingIndex];
        Log("AdScheduler: trying provider: " + TypeName(next));
        if (!IsLive(next))
            continue;
        const bool asked = rewarded ? next->ShowRewarded(showType)
                                    : next->ShowInterstitial(showType, AdProviderBehaviour::kStandard);
        // A provider that declines at once is passed over; one that accepts stays current until it
        // reports a failure or the request is cancelled.
        if (asked)
            return true;
    }
}

void AdScheduler::OnInterstitialFailed(Provider provider, int32_t type)
{
    // A switched-off provider's report is stale: it is no longer part of any request.
    if (IsLive(provider) && provider->disabled)
        return;
    if (!FallBack(provider, type, false))
        InterstitialFailedEvent.Raise(provider);
}

void AdScheduler::OnRewardedFailed(Provider provider, int32_t type)
{
    if (IsLive(provider) && provider->disabled)
        return;
    if (!FallBack(provider, type, true))
        RewardedFailedEvent.Raise(provider);
}

void AdScheduler::OnInterstitialCached(Provider provider, int32_t type)
{
    (void)type;
    InterstitialCachedEvent.Raise(provider);
}

void AdScheduler::OnRewardedCached(Provider provider, int32_t type)
{
    (void)type;
    if (IsLive(provider) && provider->disabled)
    {
        Log("AdScheduler: notice of a disabled provider ignored: " + TypeName(provider));
        return;
    }
    RewardedCachedEvent.Raise(provider);
    // The map exists only once the scheduler has been enabled, and a null provider cannot serve as
    // a key.
    if (!rewardedCached.IsNull() && !provider.IsNull())
        rewardedCached->Set(provider, true);
}

void AdScheduler::OnRewardedUnavailable(Provider provider, int32_t type)
{
    (void)type;
    if (IsLive(provider) && provider->disabled)
    {
        Log("AdScheduler: notice of a disabled provider ignored: " + TypeName(provider));
        return;
    }
    if (!rewardedCached.IsNull() && !provider.IsNull())
        rewardedCached->Set(provider, false);
}

void AdScheduler::OnProviderNotice(Ref<System::Object> value)
{
    ProviderNoticeEvent.Raise(value);
}

// --- Queries and forwarding ---

bool AdScheduler::IsRewardedVideoCached()
{
    Ref<AdScheduler> scheduler = Existing();
    if (scheduler.IsNull() || !scheduler->schedulerEnabled || scheduler->rewardedCached.IsNull())
        return false;
    // Walks the registered providers and not the map, so a provider with no entry counts as not
    // cached and an entry for an unregistered provider has no effect.
    Ref<ProviderList> listed = scheduler->providers;
    for (int32_t i = 0; i < Count(listed); ++i)
    {
        bool cached = false;
        if (scheduler->rewardedCached->TryGetValue((*listed)[i], cached) && cached)
            return true;
    }
    return false;
}

void AdScheduler::CacheForType(int32_t type)
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (scheduler.IsNull())
        return;
    Ref<ProviderList> showable = scheduler->GetShowableProviders(type, AdProviderBehaviour::kStandard, false);
    // Passes on adsRemoved, leaving each provider to decide what is still to be cached once ads
    // are removed.
    for (int32_t i = 0; i < Count(showable); ++i)
        (*showable)[i]->CacheAll(scheduler->adsRemoved);
}

bool AdScheduler::HasInterstitialForType(int32_t type)
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (scheduler.IsNull())
        return false;
    Ref<ProviderList> showable = scheduler->GetShowableProviders(type, AdProviderBehaviour::kStandard, false);
    if (showable.IsNull())
        return false;
    for (int32_t i = 0; i < showable->Count(); ++i)
        if (!(*showable)[i]->HasInterstitial(type))
            return false;
    return true;
}

void AdScheduler::ShowMoreApps()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (scheduler.IsNull() || scheduler->adsDisabled)
        return;
    Ref<ProviderList> found = scheduler->GetProviders(kMoreAppsRole);
    for (int32_t i = 0; i < Count(found); ++i)
        if (IsLive((*found)[i]))
            (*found)[i]->ShowMoreApps();
}

void AdScheduler::CacheMoreApps()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (scheduler.IsNull() || scheduler->adsDisabled)
        return;
    Ref<ProviderList> found = scheduler->GetProviders(kMoreAppsRole);
    for (int32_t i = 0; i < Count(found); ++i)
        if (IsLive((*found)[i]))
            (*found)[i]->CacheMoreApps();
}

bool AdScheduler::HasMoreApps()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (scheduler.IsNull())
        return false;
    Ref<ProviderList> found = scheduler->GetProviders(kMoreAppsRole);
    if (found.IsNull())
        return false;
    for (int32_t i = 0; i < found->Count(); ++i)
        if (!IsLive((*found)[i]) || !(*found)[i]->HasMoreApps())
            return false;
    return true;
}

void AdScheduler::CreateBanner()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (!scheduler.IsNull() && IsLive(scheduler->bannerProvider))
        scheduler->bannerProvider->CreateBanner(scheduler->bannerOption);
}

void AdScheduler::ShowBanner()
{
    Ref<AdScheduler> scheduler = get_Instance();
    // Removal of ads blocks showing only. HideBanner and DestroyBanner do not test it, so a banner
    // already on screen can still be taken away.
    if (!scheduler.IsNull() && IsLive(scheduler->bannerProvider) && !scheduler->adsRemoved)
        scheduler->bannerProvider->ShowBanner();
}

void AdScheduler::HideBanner()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (!scheduler.IsNull() && IsLive(scheduler->bannerProvider))
        scheduler->bannerProvider->HideBanner();
}

void AdScheduler::DestroyBanner()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (!scheduler.IsNull() && IsLive(scheduler->bannerProvider))
        scheduler->bannerProvider->DestroyBanner();
}

void AdScheduler::RunAuxiliaryA()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (!scheduler.IsNull() && IsLive(scheduler->auxiliaryProvider))
        scheduler->auxiliaryProvider->RunAuxiliaryA();
}

void AdScheduler::RunAuxiliaryB()
{
    Ref<AdScheduler> scheduler = get_Instance();
    if (!scheduler.IsNull() && IsLive(scheduler->auxiliaryProvider))
        scheduler->auxiliaryProvider->RunAuxiliaryB();
}

bool AdScheduler::IsAuxiliaryAvailable()
{
    Ref<AdScheduler> scheduler = get_Instance();
    // Tested before GetProviders, which would log an error while there is no registry.
    if (scheduler.IsNull() || !scheduler->schedulerEnabled)
        return false;
    Ref<ProviderList> found = scheduler->GetProviders(kAuxiliaryRole);
    if (Count(found) == 0 || !IsLive((*found)[0]))
        return false;
    return (*found)[0]->IsAuxiliaryAvailable();
}

void AdScheduler::BroadcastToProviders(Ref<System::Object> a, Ref<System::Object> b)
{
    Ref<AdScheduler> scheduler = Existing();
    if (scheduler.IsNull() || scheduler->adsDisabled || !scheduler->schedulerEnabled)
        return;
    Ref<ProviderList> listed = scheduler->providers;
    for (int32_t i = 0; i < Count(listed); ++i)
        if (IsLive((*listed)[i]))
            (*listed)[i]->OnBroadcast(a, b);
}

// Searches the components on the scheduler's own object, not the registry, so it can answer before
// Enable has run. The test is the component's enabled switch, not schedulerEnabled, and adKind is
// compared with the provider's own kind, not with a role.
bool AdScheduler::IsProviderReady(int32_t adKind)
{
    Ref<AdScheduler> scheduler = Existing();
    if (scheduler.IsNull() || !scheduler->get_enabled())
        return false;
    Ref<ME::Component::ComponentArray> behaviours = scheduler->GetComponents(SR::TypeOf<AdProviderBehaviour>());
    const int32_t count = behaviours.IsNull() ? 0 : behaviours->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Provider provider = SR::RefCast<AdProviderBehaviour>(Ref<System::Object>((*behaviours)[i].GetObject()));
        if (provider.IsNull() || !provider->get_enabled() || provider->get_AdKind() != adKind)
            continue;
        // The first enabled provider of the kind decides; a later one of the same kind is not
        // asked even when this one is not ready.
        return provider->IsReady();
    }
    return false;
}

// Makes the same provider call as RunAuxiliaryA, but looks the scheduler up with Existing, so it
// does nothing when there is no live one.
void AdScheduler::CallPrimaryProvider()
{
    Ref<AdScheduler> scheduler = Existing();
    if (!scheduler.IsNull() && IsLive(scheduler->auxiliaryProvider))
        scheduler->auxiliaryProvider->RunAuxiliaryA();
}

} // namespace Game::Online
