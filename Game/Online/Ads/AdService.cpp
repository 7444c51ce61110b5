/*
 * Connects the advertising SDK's binding to the ad scheduler as one of its providers. Enabling
 * subscribes ten handlers to the binding's events and starts the SDK; requests then go out by
 * location, and the answers come back later through the handlers, which pass on cached, failed,
 * unavailable and reward news. The locations last shown are remembered, so that a failure answer
 * can be matched to a show request. The more-apps page can also freeze the game while it is up,
 * and the freeze is undone when the page finishes or this component is destroyed.
 */
#include "Game/Online/Ads/AdService.h"

#include "Game/Framework/Components/ApplicationPauseHandler.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Text = Ref<System::String>;

namespace
{
// A null text gives an empty string, so a log line can be built from an answer that lacks its
// location or detail.
std::string Utf8(const Text& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

void Log(const std::string& line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(("AdService: " + line).c_str())));
}

Text Fixed(const char* text)
{
    return Text(System::String::New(text));
}

bool TextIs(const Text& a, const char* b)
{
    return !a.IsNull() && a->ToUTF8() == b;
}

// Two nulls do not count as the same: a failure without a location never matches, nor does one
// compared with a location that was never stored.
bool Same(const Text& a, const Text& b)
{
    return !a.IsNull() && !b.IsNull() && a->ToUTF8() == b->ToUTF8();
}

// Only these two errors count as a load failure; the failure handlers log every other error, or a
// null one, and go no further.
bool IsLoadFailure(const Text& error)
{
    return TextIs(error, AdService::kNoFillError) || TextIs(error, AdService::kNotLoadedError);
}

Text OrDefault(const Text& location)
{
    return System::String::IsNullOrEmpty(location) ? Fixed(AdService::kDefaultLocation) : location;
}
} // namespace

void AdService::OnSchedulerEnabled()
{
    Ref<AdService> self(this);
    // Enabling again without a disable in between must not add the handlers a second time, or each
    // answer would be handled twice.
    if (!subscribed)
    {
        // One field stands for all ten: they are bound together on the first enable and kept, so
        // Detach removes the same delegates that were added and a later enable reuses them.
        if (onMoreAppsCached.IsNull())
        {
            onMoreAppsCached = AdSdkBinding::LocationHandler::Bind<&AdService::OnMoreAppsCached>(self);
            onMoreAppsFailed = AdSdkBinding::DetailHandler::Bind<&AdService::OnMoreAppsFailed>(self);
            onMoreAppsFinished = AdSdkBinding::DetailHandler::Bind<&AdService::OnMoreAppsFinished>(self);
            onInterstitialCached = AdSdkBinding::LocationHandler::Bind<&AdService::OnInterstitialCached>(self);
            onInterstitialFailed = AdSdkBinding::DetailHandler::Bind<&AdService::OnInterstitialFailed>(self);
            onInterstitialFinished = AdSdkBinding::DetailHandler::Bind<&AdService::OnInterstitialFinished>(self);
            onRewardedCached = AdSdkBinding::LocationHandler::Bind<&AdService::OnRewardedCached>(self);
            onRewardedFailed = AdSdkBinding::DetailHandler::Bind<&AdService::OnRewardedFailed>(self);
            onRewardedFinished = AdSdkBinding::DetailHandler::Bind<&AdService::OnRewardedFinished>(self);
            onRewardedCompleted = AdSdkBinding::AmountHandler::Bind<&AdService::OnRewardedCompleted>(self);
        }
        AdSdkBinding::MoreAppsCached += onMoreAppsCached.Get();
        AdSdkBinding::MoreAppsFailed += onMoreAppsFailed.Get();
        AdSdkBinding::MoreAppsFinished += onMoreAppsFinished.Get();
        AdSdkBinding::InterstitialCached += onInterstitialCached.Get();
        AdSdkBinding::InterstitialFailed += onInterstitialFailed.Get();
        AdSdkBinding::InterstitialFinished += onInterstitialFinished.Get();
        AdSdkBinding::RewardedVideoCached += onRewardedCached.Get();
        AdSdkBinding::RewardedVideoFailed += onRewardedFailed.Get();
        AdSdkBinding::RewardedVideoFinished += onRewardedFinished.Get();
        AdSdkBinding::RewardedVideoCompleted += onRewardedCompleted.Get();
    }
    Log("starting the advertising SDK");
    // Runs on every enable, even when the handlers are already on. Subscribing comes first, so no
    // answer to this start can be missed. The one id and signature pair fills both pairs of
    // parameters.
    AdSdkBinding::Init(appId, appSignature, appId, appSignature, true);
    subscribed = true;
    FinishInitialization();
}

void AdService::OnSchedulerDisabled()
{
    if (subscribed)
        Detach();
}

// Has to mirror the subscriptions in OnSchedulerEnabled one for one. The events are static and
// outlive this component, so a handler left on would still be called after it is gone. Both
// callers check the subscribed flag first, which also means the handlers have been bound.
void AdService::Detach()
{
    AdSdkBinding::MoreAppsCached -= onMoreAppsCached.Get();
    AdSdkBinding::MoreAppsFailed -= onMoreAppsFailed.Get();
    AdSdkBinding::MoreAppsFinished -= onMoreAppsFinished.Get();
    AdSdkBinding::InterstitialCached -= onInterstitialCached.Get();
    AdSdkBinding::InterstitialFailed -= onInterstitialFailed.Get();
    AdSdkBinding::InterstitialFinished -= onInterstitialFinished.Get();
    AdSdkBinding::RewardedVideoCached -= onRewardedCached.Get();
    AdSdkBinding::RewardedVideoFailed -= onRewardedFailed.Get();
    AdSdkBinding::RewardedVideoFinished -= onRewardedFinished.Get();
    AdSdkBinding::RewardedVideoCompleted -= onRewardedCompleted.Get();
    subscribed = false;
}

void AdService::OnDestroy()
{
    if (subscribed)
        Detach();
    // Without this, a component destroyed while the more-apps page is up would leave the game
    // frozen, as nothing else would call Unfreeze for it.
    Unfreeze();
}

void AdService::CachePlacementInterstitial(Text location)
{
    Log("cache interstitial " + Utf8(location));
    AdSdkBinding::CacheInterstitial(location);
}

bool AdService::HasPlacementInterstitial(Text location)
{
    return AdSdkBinding::HasInterstitial(OrDefault(location));
}

void AdService::ShowPlacementInterstitial(Text location)
{
    // The default is filled in before the location is stored, so lastInterstitialLocation holds
    // the very text sent to the SDK and a failure answer for it can match. A null location is thus
    // stored and shown as kDefaultLocation.
    const Text shown = OrDefault(location);
    Log("show interstitial " + Utf8(shown));
    lastInterstitialLocation = shown;
    AdSdkBinding::ShowInterstitial(shown);
    // The next interstitial is asked for at once.
    CachePlacementInterstitial(shown);
}

void AdService::CachePlacementRewarded(Text location)
{
    Log("cache rewarded video " + Utf8(location));
    AdSdkBinding::CacheRewardedVideo(location);
}

bool AdService::HasPlacementRewarded(Text location)
{
    return AdSdkBinding::HasRewardedVideo(location);
}

void AdService::ShowPlacementRewarded(Text location)
{
    Log("show rewarded video " + Utf8(location));
    // Stored before the call, for OnRewardedFailed to compare with. Unlike the interstitial path,
    // the location is kept and sent exactly as given, with no default put in.
    lastRewardedLocation = location;
    AdSdkBinding::ShowRewardedVideo(location);
}

void AdService::CacheMoreApps()
{
    Log("cache more apps");
    AdSdkBinding::CacheMoreApps(Fixed(kMoreAppsLocation));
}

void AdService::ShowMoreApps()
{
    Log("show more apps");
    // Stays set until OnMoreAppsFinished; it tells OnMoreAppsCached that the page was asked for
    // and not merely loaded ahead.
    moreAppsRequested = true;
    AdSdkBinding::ShowMoreApps(Fixed(kMoreAppsLocation));
}

Ref<AdProviderFeatures> AdService::GetFeatures()
{
    Ref<AdProviderFeatures> features = SR::New<AdProviderFeatures>();
    features->interstitials = true;
    features->moreApps = true;
    features->rewardedVideos = true;
    return features;
}

// The frozen flag keeps freezes and unfreezes in pairs: two cached answers during one request
// freeze once, and the single Unfreeze undoes it.
void AdService::Freeze()
{
    if (frozen)
        return;
    Tarnwell::ApplicationPauseHandler::FreezeForOverlay(pauseAudioWhileFrozen);
    frozen = true;
}

void AdService::Unfreeze()
{
    if (!frozen)
        return;
    // Takes the same setting as the freeze did, so pauseAudioWhileFrozen should not change while
    // frozen is true.
    Tarnwell::ApplicationPauseHandler::UnfreezeAfterOverlay(pauseAudioWhileFrozen);
    frozen = false;
}

// --- The binding's events ---

void AdService::OnMoreAppsCached(Text location)
{
    Log("more apps cached " + Utf8(location));
    moreAppsCached = true;
    // A page cached by CacheMoreApps alone only sets the flag above; the game is frozen just when
    // a show request is open and the setting allows it.
    if (moreAppsRequested && freezeWhileMoreAppsShown)
        Freeze();
}

void AdService::OnMoreAppsFailed(Text location, Text error)
{
    Log("more apps failed " + Utf8(location) + ": " + Utf8(error));
    moreAppsCached = false;
}

void AdService::OnMoreAppsFinished(Text location, Text detail)
{
    Log("more apps finished " + Utf8(location) + ": " + Utf8(detail));
    if (TextIs(detail, kCompletedDetail) || TextIs(detail, kClosedDetail))
        Unfreeze();
    moreAppsRequested = false;
}

void AdService::OnInterstitialCached(Text location)
{
    Log("interstitial cached " + Utf8(location));
    // The SDK's answer names a location and no ad type, so -1 is passed as the type here and in
    // the other relays below.
    RaiseInterstitialCached(-1);
}

void AdService::OnInterstitialFailed(Text location, Text error)
{
    Log("interstitial failed " + Utf8(location) + ": " + Utf8(error));
    // Both tests must hold: a failure for a location other than the last one shown, such as one
    // only being cached, is logged and not relayed.
    if (Same(location, lastInterstitialLocation) && IsLoadFailure(error))
        RaiseInterstitialFailed(-1);
}

void AdService::OnInterstitialFinished(Text location, Text detail)
{
    Log("interstitial finished " + Utf8(location) + ": " + Utf8(detail));
}

void AdService::OnRewardedCached(Text location)
{
    Log("rewarded video cached " + Utf8(location));
    RaiseRewardedCached(-1);
}

void AdService::OnRewardedFailed(Text location, Text error)
{
    Log("rewarded video failed " + Utf8(location) + ": " + Utf8(error));
    if (Same(location, lastRewardedLocation) && IsLoadFailure(error))
        RewardedShowFailed(location, false, -1);
}

void AdService::OnRewardedFinished(Text location, Text detail)
{
    Log("rewarded video finished " + Utf8(location) + ": " + Utf8(detail));
    // Raised whatever the detail says, so a video closed early is reported just like one watched
    // to its end.
    AdScheduler::RaiseRewardedUnavailable(Ref<AdProviderBehaviour>(this), -1);
}

void AdService::OnRewardedCompleted(int32_t amount)
{
    Log("rewarded video completed, reward " + std::to_string(amount));
    // The reward goes out before the unavailable notice, so handlers of that notice run when the
    // reward has already been reported. The amount is passed on as the SDK gave it, with no check
    // for zero or negative values.
    AdScheduler::ReportReward(SR::New<AdReward>(Fixed(kRewardName), amount, 0));
    AdScheduler::RaiseRewardedUnavailable(Ref<AdProviderBehaviour>(this), -1);
}

} // namespace Game::Online
