#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Online/Ads/AdProviderBehaviour.h"
#include "Game/Online/Ads/AdReward.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// The advertisement scheduler: the one place the game asks for advertisements. It keeps the
// registry of providers by role (0 ... 5 the ad types, 10 removal-exempt, 11 more apps, 12 the
// banner, 13 the auxiliary provider), runs each show request against the providers that may show
// the type, in registration order (one at a time with fall-back on failure, or all in one pass),
// relays the providers' channels to game code as six public events, keeps the time of the last
// reward in the player preferences, and forwards banner, more-apps and auxiliary commands. The
// game derives its own scheduler, which fills the registry when the scheduler is enabled. Rewards
// the services report are held in the static pending list until a receiver takes them. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// One registry pair.
class AdRegistration final : public System::Object
{
    MIREL_CLASS(AdRegistration, System::Object, "Game.Online", "AdRegistration")
    MIREL_FIELD(int32_t, role) = 0;
    MIREL_FIELD(Ref<AdProviderBehaviour>, provider);
};

// A record no code of the game makes; its text form names its three values.
class AdInfoRecord final : public System::Object
{
    MIREL_CLASS(AdInfoRecord, System::Object, "Game.Online", "AdInfoRecord")
    MIREL_FIELD(Ref<System::String>, first);
    MIREL_FIELD(int32_t, number) = 0;
    MIREL_FIELD(Ref<System::String>, second);
    Ref<System::String> ToString() override;
    MIREL_METHOD(ToString)
};

class AdScheduler : public Tarnwell::SingletonComponent<AdScheduler>
{
    MIREL_CLASS(AdScheduler, Tarnwell::SingletonComponent<AdScheduler>, "Game.Online", "AdScheduler")

    using Provider = Ref<AdProviderBehaviour>;
    using ProviderList = System::Collections::Generic::List<Provider>;
    using RegistryList = System::Collections::Generic::List<Ref<AdRegistration>>;
    using CachedMap = System::Collections::Generic::Dictionary<Provider, bool>;
    using RewardHandler = Mirel::ScriptRuntime::Delegate<void(Ref<AdReward>)>;
    using StateHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using RewardList = System::Collections::Generic::List<Ref<AdReward>>;
    using ProviderTypeHandler = Mirel::ScriptRuntime::Delegate<void(Provider, int32_t)>;
    using ProviderHandler = Mirel::ScriptRuntime::Delegate<void(Provider)>;
    using NoticeHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::Object>)>;

    static constexpr int32_t kRemovalExemptRole = 10;
    static constexpr int32_t kMoreAppsRole = 11;
    static constexpr int32_t kBannerRole = 12;
    static constexpr int32_t kAuxiliaryRole = 13;
    // Player preferences: 1 once the game was launched; the last reward's stamp.
    static constexpr const char* kFirstLaunchKey = "adsFirstLaunchDone";
    static constexpr const char* kRewardStampKey = "adsLastRewardStamp";

    // --- Settings ---
    MIREL_FIELD(bool, adsDisabled) = false;
    MIREL_FIELD(bool, enableOnAwake) = true;
    MIREL_FIELD(bool, adsRemoved) = false;
    MIREL_FIELD(bool, skipStartupAdOnFirstLaunch) = true;
    // 1: one provider at a time, the next after a failure; else every showable provider at once.
    MIREL_FIELD(int32_t, fallbackMode) = 1;
    MIREL_FIELD(int32_t, bannerOption) = 0;

    // --- Run-time state ---
    // Between Enable and Disable (the scheduler's own switch, not the component's).
    MIREL_FIELD_F(bool, schedulerEnabled, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<RegistryList>, registry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ProviderList>, providers, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Provider, bannerProvider, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Provider, auxiliaryProvider, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, firstLaunch, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<ProviderList>, pendingProviders, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, pendingIndex, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    // The type of the last standard and of the last rewarded show request; -1 before the first.
    MIREL_FIELD_F(int32_t, lastStandardType, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(int32_t, lastRewardedType, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(Ref<CachedMap>, rewardedCached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, lastRewardStamp, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    // The channel handlers this scheduler subscribes while enabled.
    MIREL_FIELD_F(Ref<ProviderTypeHandler>, onInterstitialFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ProviderTypeHandler>, onInterstitialCached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ProviderTypeHandler>, onRewardedFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ProviderTypeHandler>, onRewardedCached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ProviderTypeHandler>, onRewardedUnavailable, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<NoticeHandler>, onProviderNotice, Mirel::ScriptRuntime::kFieldPrivate);

    // --- The providers' channels ---
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Provider, int32_t)>, InterstitialFailed,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Provider, int32_t)>, InterstitialCached,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Provider, int32_t)>, RewardedFailed,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Provider, int32_t)>, RewardedCached,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Provider, int32_t)>, RewardedUnavailable,
                         Mirel::ScriptRuntime::kFieldPrivate);
    // Reached by every reward a service reports, whether or not a scheduler is enabled: the
    // scheduler's own handler on it is class-wide, made on first use.
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<AdReward>)>, RewardGranted,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<System::Object>)>, ProviderNotice,
                         Mirel::ScriptRuntime::kFieldPrivate);
    // --- The public events ---
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<AdReward>)>, RewardGrantedEvent,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<System::Object>)>, ProviderNoticeEvent,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Provider)>, InterstitialFailedEvent,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Provider)>, InterstitialCachedEvent,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Provider)>, RewardedCachedEvent,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Provider)>, RewardedFailedEvent,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void()>, StateChanged, Mirel::ScriptRuntime::kFieldPrivate);
    // The rewards no receiver has handled yet, oldest first; emptied on every Enable.
    MIREL_STATIC_FIELD_F(Ref<RewardList>, pendingRewards, Mirel::ScriptRuntime::kFieldPrivate);

    // --- Channels, as providers raise them ---
    static void RaiseInterstitialFailed(Provider provider, int32_t type) { InterstitialFailed.Raise(provider, type); }
    static void RaiseInterstitialCached(Provider provider, int32_t type) { InterstitialCached.Raise(provider, type); }
    static void RaiseRewardedFailed(Provider provider, int32_t type) { RewardedFailed.Raise(provider, type); }
    static void RaiseRewardedCached(Provider provider, int32_t type) { RewardedCached.Raise(provider, type); }
    static void RaiseRewardedUnavailable(Provider provider, int32_t type) { RewardedUnavailable.Raise(provider, type); }
    static void RaiseProviderNotice(Ref<System::Object> value) { ProviderNotice.Raise(value); }
    // What an advertising service calls for each reward it reports (the RewardGranted channel).
    static void ReportReward(Ref<AdReward> reward);
    MIREL_METHOD(RaiseInterstitialFailed)
    MIREL_METHOD(RaiseInterstitialCached)
    MIREL_METHOD(RaiseRewardedFailed)
    MIREL_METHOD(RaiseRewardedCached)
    MIREL_METHOD(RaiseRewardedUnavailable)
    MIREL_METHOD(RaiseProviderNotice)
    MIREL_METHOD(ReportReward)

    // --- Public events ---
    static void add_RewardGrantedEvent(Ref<RewardHandler> handler);
    static void remove_RewardGrantedEvent(Ref<RewardHandler> handler);
    static void add_ProviderNoticeEvent(Ref<NoticeHandler> handler) { ProviderNoticeEvent += handler.Get(); }
    static void remove_ProviderNoticeEvent(Ref<NoticeHandler> handler) { ProviderNoticeEvent -= handler.Get(); }
    static void add_InterstitialFailedEvent(Ref<ProviderHandler> handler) { InterstitialFailedEvent += handler.Get(); }
    static void remove_InterstitialFailedEvent(Ref<ProviderHandler> handler)
    {
        InterstitialFailedEvent -= handler.Get();
    }
    static void add_InterstitialCachedEvent(Ref<ProviderHandler> handler) { InterstitialCachedEvent += handler.Get(); }
    static void remove_InterstitialCachedEvent(Ref<ProviderHandler> handler)
    {
        InterstitialCachedEvent -= handler.Get();
    }
    static void add_RewardedCachedEvent(Ref<ProviderHandler> handler) { RewardedCachedEvent += handler.Get(); }
    static void remove_RewardedCachedEvent(Ref<ProviderHandler> handler) { RewardedCachedEvent -= handler.Get(); }
    static void add_RewardedFailedEvent(Ref<ProviderHandler> handler) { RewardedFailedEvent += handler.Get(); }
    static void remove_RewardedFailedEvent(Ref<ProviderHandler> handler) { RewardedFailedEvent -= handler.Get(); }
    static void add_StateChanged(Ref<StateHandler> handler) { StateChanged += handler.Get(); }
    // A handler that is not subscribed is ignored.
    static void remove_StateChanged(Ref<StateHandler> handler) { StateChanged -= handler.Get(); }
    static void RaiseStateChanged() { StateChanged.Raise(); }
    MIREL_METHOD(add_RewardGrantedEvent)
    MIREL_METHOD(remove_RewardGrantedEvent)
    MIREL_METHOD(add_ProviderNoticeEvent)
    MIREL_METHOD(remove_ProviderNoticeEvent)
    MIREL_METHOD(add_InterstitialFailedEvent)
    MIREL_METHOD(remove_InterstitialFailedEvent)
    MIREL_METHOD(add_InterstitialCachedEvent)
    MIREL_METHOD(remove_InterstitialCachedEvent)
    MIREL_METHOD(add_RewardedCachedEvent)
    MIREL_METHOD(remove_RewardedCachedEvent)
    MIREL_METHOD(add_RewardedFailedEvent)
    MIREL_METHOD(remove_RewardedFailedEvent)
    MIREL_METHOD(add_StateChanged)
    MIREL_METHOD(remove_StateChanged)
    MIREL_METHOD(RaiseStateChanged)

    // --- Rewards ---
    static Ref<RewardList> get_PendingRewards();
    // The rewards held, taken out of the scheduler (a receiver's catch-up), in the order they came.
    static Ref<RewardList> TakeRewards();
    // Drops one held reward (one a receiver has handled as it came); nothing when not held.
    static void ForgetReward(Ref<AdReward> reward);
    // Seconds since the last reward; -1 without one (a stamp in the future is dropped).
    static float SecondsSinceLastReward();
    // The local time in tenths of a second since the year 1, in its low 32 bits.
    static int32_t CurrentTimeTenths();
    MIREL_METHOD(get_PendingRewards)
    MIREL_METHOD(TakeRewards)
    MIREL_METHOD(ForgetReward)
    MIREL_METHOD(SecondsSinceLastReward)
    MIREL_METHOD(CurrentTimeTenths)

    // --- Static entry points ---
    static bool AdsEnabled();
    static void ShowAd(int32_t type);
    static void ShowRewardedAd(int32_t type);
    static void ShowRemovalExemptAd(int32_t type);
    static void Enable();
    static void Disable();
    static bool IsRewardedVideoCached();
    static Provider FirstProvider(int32_t role);
    static void CacheForType(int32_t type);
    static bool HasInterstitialForType(int32_t type);
    static void ShowMoreApps();
    static void CacheMoreApps();
    static bool HasMoreApps();
    static void CreateBanner();
    static void ShowBanner();
    static void HideBanner();
    static void DestroyBanner();
    static void RunAuxiliaryA();
    static void RunAuxiliaryB();
    static bool IsAuxiliaryAvailable();
    static void BroadcastToProviders(Ref<System::Object> a, Ref<System::Object> b);
    MIREL_METHOD(AdsEnabled)
    MIREL_METHOD(ShowAd)
    MIREL_METHOD(ShowRewardedAd)
    MIREL_METHOD(ShowRemovalExemptAd)
    MIREL_METHOD(Enable)
    MIREL_METHOD(Disable)
    MIREL_METHOD(IsRewardedVideoCached)
    MIREL_METHOD(FirstProvider)
    MIREL_METHOD(CacheForType)
    MIREL_METHOD(HasInterstitialForType)
    MIREL_METHOD(ShowMoreApps)
    MIREL_METHOD(CacheMoreApps)
    MIREL_METHOD(HasMoreApps)
    MIREL_METHOD(CreateBanner)
    MIREL_METHOD(ShowBanner)
    MIREL_METHOD(HideBanner)
    MIREL_METHOD(DestroyBanner)
    MIREL_METHOD(RunAuxiliaryA)
    MIREL_METHOD(RunAuxiliaryB)
    MIREL_METHOD(IsAuxiliaryAvailable)
    MIREL_METHOD(BroadcastToProviders)

    // False without a live, enabled scheduler or without an enabled provider of the kind among
    // the providers on its object; else that provider's answer.
    static bool IsProviderReady(int32_t adKind);
    MIREL_METHOD(IsProviderReady)
    // The primary provider's operation, asked for by the advertisement buttons: the scheduler
    // (looked up without making one) forwards one request to its current provider, the auxiliary
    // one, when that is alive; nothing otherwise.
    static void CallPrimaryProvider();
    MIREL_METHOD(CallPrimaryProvider)

    // --- Instance operations ---
    void RegisterProvider(int32_t role, Ref<MirelEngine::Component> component);
    Ref<ProviderList> get_Providers() { return providers; }
    Ref<RegistryList> get_Registry() { return registry; }
    Provider get_BannerProvider() { return bannerProvider; }
    Provider get_AuxiliaryProvider() { return auxiliaryProvider; }
    // The providers under the role in registration order; null while ads are disabled or before
    // Enable (then with an error line).
    Ref<ProviderList> GetProviders(int32_t role);
    Ref<ProviderList> GetShowableProviders(int32_t type, int32_t audience, bool rewarded);
    void ShowAdOfType(int32_t type, bool rewarded);
    void ShowRewardedAdOfType(int32_t type) { ShowAdOfType(type, true); }
    void CancelPendingRequest();
    bool get_SchedulerEnabled() const { return schedulerEnabled; }
    bool get_FirstLaunch() const { return firstLaunch; }
    Ref<ProviderList> get_PendingProviders() { return pendingProviders; }
    int32_t get_PendingIndex() const { return pendingIndex; }
    int32_t get_LastStandardType() const { return lastStandardType; }
    int32_t get_LastRewardedType() const { return lastRewardedType; }
    int32_t get_BannerOption() const { return bannerOption; }
    void set_BannerOption(int32_t value) { bannerOption = value; }
    MIREL_METHOD(RegisterProvider)
    MIREL_METHOD(get_Providers)
    MIREL_METHOD(get_Registry)
    MIREL_METHOD(get_BannerProvider)
    MIREL_METHOD(get_AuxiliaryProvider)
    MIREL_METHOD(GetProviders)
    MIREL_METHOD(GetShowableProviders)
    MIREL_METHOD(ShowAdOfType)
    MIREL_METHOD(ShowRewardedAdOfType)
    MIREL_METHOD(CancelPendingRequest)
    MIREL_METHOD(get_SchedulerEnabled)
    MIREL_METHOD(get_FirstLaunch)
    MIREL_METHOD(get_PendingProviders)
    MIREL_METHOD(get_PendingIndex)
    MIREL_METHOD(get_LastStandardType)
    MIREL_METHOD(get_LastRewardedType)
    MIREL_METHOD(get_BannerOption)
    MIREL_METHOD(set_BannerOption)

    // The two steps of enabling a game scheduler fills in: registration right after the lists are
    // made, and the last step.
    virtual void RegisterProviders() {}
    virtual void AfterEnable() {}
    MIREL_METHOD(RegisterProviders)
    MIREL_METHOD(AfterEnable)

    void Awake();
    void OnDestroy();
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnDestroy)

private:
    void EnableInstance();
    void DisableInstance();
    void RunRemovalExempt(int32_t type);
    // True (with the skip line) when the type is the start-up ad of a first launch.
    bool SkipsFirstLaunchAd(int32_t type);
    void OnInterstitialFailed(Provider provider, int32_t type);
    void OnRewardedFailed(Provider provider, int32_t type);
    // The sequential fall-back; false when no request is in flight.
    bool FallBack(Provider provider, int32_t type, bool rewarded);
    void OnInterstitialCached(Provider provider, int32_t type);
    void OnRewardedCached(Provider provider, int32_t type);
    void OnRewardedUnavailable(Provider provider, int32_t type);
    void OnProviderNotice(Ref<System::Object> value);
    static void OnRewardGranted(Ref<AdReward> reward);
    static void EnsureRewardState();
    void StoreRewardStamp(int32_t stamp);
};

} // namespace Game::Online
