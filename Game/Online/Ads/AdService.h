#pragma once

#include "Game/Online/Ads/AdProviderBehaviour.h"
#include "Game/Online/Ads/AdSdkBinding.h"

#include <cstdint>

// The advertising provider over the advertising SDK's binding: interstitials, rewarded videos and
// the more-apps page by location. Whether an ad is ready is always asked of the binding, except
// for the more-apps page, which is ready once the SDK reported it cached. The binding's ten events
// become the scheduler's provider channels (always with the type -1); while a more-apps page it
// asked for is on screen the game is frozen (ApplicationPauseHandler), one freeze per provider at
// most. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class AdService : public AdProviderBehaviour
{
    MIREL_CLASS(AdService, AdProviderBehaviour, "Game.Online", "AdService")

    // The location an interstitial without a placement is asked under, the more-apps page's
    // location and the name of the rewards this provider reports.
    static constexpr const char* kDefaultLocation = "Default";
    static constexpr const char* kMoreAppsLocation = "MoreApps";
    static constexpr const char* kRewardName = "RewardedVideo";
    // The SDK's two load failures (the failures that count) and the two details a more-apps page
    // closes with.
    static constexpr const char* kNoFillError = "No ad available";
    static constexpr const char* kNotLoadedError = "No ad loaded";
    static constexpr const char* kCompletedDetail = "completed";
    static constexpr const char* kClosedDetail = "closed";

    MIREL_FIELD(Ref<System::String>, appId);
    MIREL_FIELD(Ref<System::String>, appSignature);
    MIREL_FIELD(bool, freezeWhileMoreAppsShown) = true;
    MIREL_FIELD(bool, pauseAudioWhileFrozen) = false;
    MIREL_FIELD_F(bool, moreAppsCached, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, frozen, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, subscribed, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, moreAppsRequested, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<System::String>, lastInterstitialLocation, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, lastRewardedLocation, Mirel::ScriptRuntime::kFieldPrivate);
    // The ten handlers, made on first attachment.
    MIREL_FIELD_F(Ref<AdSdkBinding::LocationHandler>, onMoreAppsCached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdSdkBinding::DetailHandler>, onMoreAppsFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdSdkBinding::DetailHandler>, onMoreAppsFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdSdkBinding::LocationHandler>, onInterstitialCached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdSdkBinding::DetailHandler>, onInterstitialFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdSdkBinding::DetailHandler>, onInterstitialFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdSdkBinding::LocationHandler>, onRewardedCached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdSdkBinding::DetailHandler>, onRewardedFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdSdkBinding::DetailHandler>, onRewardedFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdSdkBinding::AmountHandler>, onRewardedCompleted, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_PauseAudioWhileFrozen() { return pauseAudioWhileFrozen; }
    bool get_Frozen() { return frozen; }
    bool get_Subscribed() { return subscribed; }
    bool get_MoreAppsRequested() { return moreAppsRequested; }
    Ref<System::String> get_LastInterstitialLocation() { return lastInterstitialLocation; }
    Ref<System::String> get_LastRewardedLocation() { return lastRewardedLocation; }
    MIREL_METHOD(get_PauseAudioWhileFrozen)
    MIREL_METHOD(get_Frozen)
    MIREL_METHOD(get_Subscribed)
    MIREL_METHOD(get_MoreAppsRequested)
    MIREL_METHOD(get_LastInterstitialLocation)
    MIREL_METHOD(get_LastRewardedLocation)

    void OnSchedulerEnabled() override;
    void OnSchedulerDisabled() override;
    void CachePlacementInterstitial(Ref<System::String> location) override;
    bool HasPlacementInterstitial(Ref<System::String> location) override;
    void ShowPlacementInterstitial(Ref<System::String> location) override;
    void CachePlacementRewarded(Ref<System::String> location) override;
    bool HasPlacementRewarded(Ref<System::String> location) override;
    void ShowPlacementRewarded(Ref<System::String> location) override;
    void CacheMoreApps() override;
    bool HasMoreApps() override { return moreAppsCached; }
    void ShowMoreApps() override;
    Ref<AdProviderFeatures> GetFeatures() override;
    MIREL_METHOD(OnSchedulerEnabled)
    MIREL_METHOD(OnSchedulerDisabled)
    MIREL_METHOD(CachePlacementInterstitial)
    MIREL_METHOD(HasPlacementInterstitial)
    MIREL_METHOD(ShowPlacementInterstitial)
    MIREL_METHOD(CachePlacementRewarded)
    MIREL_METHOD(HasPlacementRewarded)
    MIREL_METHOD(ShowPlacementRewarded)
    MIREL_METHOD(CacheMoreApps)
    MIREL_METHOD(HasMoreApps)
    MIREL_METHOD(ShowMoreApps)
    MIREL_METHOD(GetFeatures)

    // One freeze of the game held by this provider at most.
    void Freeze();
    void Unfreeze();
    MIREL_METHOD(Freeze)
    MIREL_METHOD(Unfreeze)

    // The binding's events.
    void OnMoreAppsCached(Ref<System::String> location);
    void OnMoreAppsFailed(Ref<System::String> location, Ref<System::String> error);
    void OnMoreAppsFinished(Ref<System::String> location, Ref<System::String> detail);
    void OnInterstitialCached(Ref<System::String> location);
    void OnInterstitialFailed(Ref<System::String> location, Ref<System::String> error);
    void OnInterstitialFinished(Ref<System::String> location, Ref<System::String> detail);
    void OnRewardedCached(Ref<System::String> location);
    void OnRewardedFailed(Ref<System::String> location, Ref<System::String> error);
    void OnRewardedFinished(Ref<System::String> location, Ref<System::String> detail);
    void OnRewardedCompleted(int32_t amount);
    MIREL_METHOD(OnMoreAppsCached)
    MIREL_METHOD(OnMoreAppsFailed)
    MIREL_METHOD(OnMoreAppsFinished)
    MIREL_METHOD(OnInterstitialCached)
    MIREL_METHOD(OnInterstitialFailed)
    MIREL_METHOD(OnInterstitialFinished)
    MIREL_METHOD(OnRewardedCached)
    MIREL_METHOD(OnRewardedFailed)
    MIREL_METHOD(OnRewardedFinished)
    MIREL_METHOD(OnRewardedCompleted)

    // A provider destroyed while attached detaches (the binding's events would reach a dead
    // component) and gives back its freeze.
    void OnDestroy();
    MIREL_METHOD(OnDestroy)

private:
    void Detach();
};

} // namespace Game::Online
