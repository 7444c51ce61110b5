#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>
#include <optional>

// The base of every advertisement provider: the per-type configuration (ad types 0 ... 5), the
// may-show rule with its cooldown and rewarded window, the per-type requests turned into the
// placement operations a derived provider implements against its network, the preloading of
// placements (each placement asked once), and the reports to the scheduler's provider channels.
// The scheduler reaches providers only through these operations. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// One ad type's settings on a provider.
class AdTypeConfig final : public System::Object
{
    MIREL_CLASS(AdTypeConfig, System::Object, "Game.Online", "AdTypeConfig")

    MIREL_FIELD(bool, preload) = true;
    MIREL_FIELD(bool, allowInterstitial) = true;
    MIREL_FIELD(bool, allowRemovalExempt) = true;
    MIREL_FIELD(bool, allowRewarded) = false;
    // The network's location name; empty: the type is not served.
    MIREL_FIELD(Ref<System::String>, placement);
    // 0 or less: no cooldown, no window.
    MIREL_FIELD(float, cooldownMinutes) = 0.0f;
    MIREL_FIELD(float, rewardedWindowMinutes) = 0.0f;
    MIREL_FIELD(bool, interstitialInsteadOfRewarded) = true;
    // Real seconds since start of the last show (0: never) and of the last rewarded show.
    MIREL_FIELD(float, lastShownTime) = 0.0f;
    MIREL_FIELD(float, rewardedWindowStart) = 0.0f;

    float get_LastShownTime() { return lastShownTime; }
    void set_LastShownTime(float value) { lastShownTime = value; }
    float get_RewardedWindowStart() { return rewardedWindowStart; }
    void set_RewardedWindowStart(float value) { rewardedWindowStart = value; }
    MIREL_METHOD(get_LastShownTime)
    MIREL_METHOD(set_LastShownTime)
    MIREL_METHOD(get_RewardedWindowStart)
    MIREL_METHOD(set_RewardedWindowStart)
};

// What a provider declares it implements; nothing reads it.
class AdProviderFeatures final : public System::Object
{
    MIREL_CLASS(AdProviderFeatures, System::Object, "Game.Online", "AdProviderFeatures")

    MIREL_FIELD(bool, interstitials) = false;
    MIREL_FIELD(bool, moreApps) = false;
    MIREL_FIELD(bool, banner) = false;
    MIREL_FIELD(bool, auxiliary) = false;
    MIREL_FIELD(bool, rewardedVideos) = false;
    MIREL_FIELD(bool, spareA) = false;
    MIREL_FIELD(bool, spareB) = false;
};

class AdProviderBehaviour : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AdProviderBehaviour, MirelEngine::MonoBehaviour, "Game.Online", "AdProviderBehaviour")

    using ConfigList = System::Collections::Generic::List<Ref<AdTypeConfig>>;
    using TextList = System::Collections::Generic::List<Ref<System::String>>;

    static constexpr int32_t kAdTypes = 6;
    // Audiences of a request.
    static constexpr int32_t kStandard = 0;
    static constexpr int32_t kRemovalExempt = 1;

    MIREL_FIELD(bool, disabled) = false;
    MIREL_FIELD(bool, cacheMoreAppsOnInit) = false;
    MIREL_FIELD(bool, cacheOnInit) = false;
    MIREL_FIELD(bool, createsBannerOnEnable) = false;
    // Index = ad type.
    MIREL_FIELD(Ref<ConfigList>, configs) = NewConfigs();
    MIREL_FIELD_F(Ref<TextList>, cachedInterstitialPlacements, Mirel::ScriptRuntime::kFieldPrivate) = TextList::New();
    MIREL_FIELD_F(Ref<TextList>, cachedRewardedPlacements, Mirel::ScriptRuntime::kFieldPrivate) = TextList::New();
    // The type of the rewarded video now showing; -1: none.
    MIREL_FIELD_F(int32_t, pendingRewardType, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    // Set through SetSuppressed; handed to the back end.
    MIREL_FIELD_F(bool, suppressed, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The name the journal knows the provider by; the class's name unless a provider says otherwise.
    virtual Ref<System::String> get_ProviderName();
    MIREL_METHOD(get_ProviderName)
    // The readiness the advertisement buttons ask for: the provider's kind (-1: none) and whether
    // it has an advertisement ready.
    virtual int32_t get_AdKind() { return -1; }
    virtual bool IsReady() { return false; }
    MIREL_METHOD(get_AdKind)
    MIREL_METHOD(IsReady)

    bool get_Suppressed() { return suppressed; }
    void SetSuppressed(bool value);
    // Has the provider bring its state up to date with the back end.
    void Refresh();
    MIREL_METHOD(get_Suppressed)
    MIREL_METHOD(SetSuppressed)
    MIREL_METHOD(Refresh)

    // --- Per-type operations ---
    Ref<System::String> GetPlacement(int32_t type);
    Ref<AdTypeConfig> GetConfig(int32_t type);
    // Called by a derived provider once its network is ready.
    void FinishInitialization();
    void CacheInterstitialFor(Ref<AdTypeConfig> config, bool adsRemoved);
    void CacheRewardedFor(Ref<AdTypeConfig> config);
    // A rewarded video failed to show: the scheduler's fall-back first, then, when asked and a
    // rewarded video of a known type was showing, an interstitial of that type in its place.
    void RewardedShowFailed(Ref<System::String> location, bool showInterstitialInstead, int32_t type);
    void RaiseInterstitialCached(int32_t type);
    void RaiseRewardedCached(int32_t type);
    void RaiseInterstitialFailed(int32_t type);
    void RaiseRewardedFailed(int32_t type);
    bool MayShow(int32_t type, int32_t audience, bool rewarded);
    bool ShowInterstitial(int32_t type, int32_t audience);
    bool ShowRewarded(int32_t type);
    void CacheAll(bool adsRemoved);
    void CacheInterstitial(int32_t type);
    bool HasInterstitial(int32_t type);
    void CacheRewarded(int32_t type);
    bool HasRewarded(int32_t type);
    int32_t get_PendingRewardType() { return pendingRewardType; }
    MIREL_METHOD(GetPlacement)
    MIREL_METHOD(GetConfig)
    MIREL_METHOD(FinishInitialization)
    MIREL_METHOD(CacheInterstitialFor)
    MIREL_METHOD(CacheRewardedFor)
    MIREL_METHOD(RewardedShowFailed)
    MIREL_METHOD(RaiseInterstitialCached)
    MIREL_METHOD(RaiseRewardedCached)
    MIREL_METHOD(RaiseInterstitialFailed)
    MIREL_METHOD(RaiseRewardedFailed)
    MIREL_METHOD(MayShow)
    MIREL_METHOD(ShowInterstitial)
    MIREL_METHOD(ShowRewarded)
    MIREL_METHOD(CacheAll)
    MIREL_METHOD(CacheInterstitial)
    MIREL_METHOD(HasInterstitial)
    MIREL_METHOD(CacheRewarded)
    MIREL_METHOD(HasRewarded)
    MIREL_METHOD(get_PendingRewardType)

    // --- What a derived provider implements against its network ---
    virtual void CachePlacementInterstitial(Ref<System::String> placement) = 0;
    virtual void ShowPlacementInterstitial(Ref<System::String> placement) = 0;
    virtual bool HasPlacementInterstitial(Ref<System::String> placement) = 0;
    virtual bool HasPlacementRewarded(Ref<System::String> placement)
    {
        (void)placement;
        return false;
    }
    virtual void ShowPlacementRewarded(Ref<System::String> placement) { (void)placement; }
    virtual void CachePlacementRewarded(Ref<System::String> placement) { (void)placement; }
    virtual void CreateBanner(int32_t option) { (void)option; }
    virtual void ShowBanner() {}
    virtual void HideBanner() {}
    virtual void DestroyBanner() {}
    virtual void RunAuxiliaryA() {}
    virtual void RunAuxiliaryB() {}
    virtual bool IsAuxiliaryAvailable() { return false; }
    virtual void ShowMoreApps() {}
    virtual void CacheMoreApps() {}
    virtual bool HasMoreApps() { return false; }
    virtual void OnBroadcast(Ref<System::Object> a, Ref<System::Object> b)
    {
        (void)a;
        (void)b;
    }
    virtual void OnSchedulerEnabled() = 0;
    virtual void OnSchedulerDisabled() = 0;
    virtual Ref<AdProviderFeatures> GetFeatures() = 0;
    MIREL_METHOD(CachePlacementInterstitial)
    MIREL_METHOD(ShowPlacementInterstitial)
    MIREL_METHOD(HasPlacementInterstitial)
    MIREL_METHOD(HasPlacementRewarded)
    MIREL_METHOD(ShowPlacementRewarded)
    MIREL_METHOD(CachePlacementRewarded)
    MIREL_METHOD(CreateBanner)
    MIREL_METHOD(ShowBanner)
    MIREL_METHOD(HideBanner)
    MIREL_METHOD(DestroyBanner)
    MIREL_METHOD(RunAuxiliaryA)
    MIREL_METHOD(RunAuxiliaryB)
    MIREL_METHOD(IsAuxiliaryAvailable)
    MIREL_METHOD(ShowMoreApps)
    MIREL_METHOD(CacheMoreApps)
    MIREL_METHOD(HasMoreApps)
    MIREL_METHOD(OnBroadcast)
    MIREL_METHOD(OnSchedulerEnabled)
    MIREL_METHOD(OnSchedulerDisabled)
    MIREL_METHOD(GetFeatures)

    MIREL_BOUND_MEMBER(s_SetSuppressed, void(System::String*, int32_t),
                       "Mirel.Services.Advertising::SetSuppressed(System.String,System.Boolean)");
    MIREL_BOUND_MEMBER(s_Refresh, void(System::String*), "Mirel.Services.Advertising::Refresh(System.String)");

private:
    // Six records with their defaults.
    static Ref<ConfigList> NewConfigs();
    // The placement of a record; null when missing or empty.
    static Ref<System::String> UsablePlacement(const Ref<AdTypeConfig>& config);
    // Adds the placement to the set; false when it was there.
    static bool Remember(const Ref<TextList>& set, const Ref<System::String>& placement);
};

} // namespace Game::Online
