/*
 * Turns requests by ad type into placement operations on the derived provider. Each request looks
 * up the type's record through GetConfig and goes no further when the record or its placement is
 * missing. Showing also passes MayShow, which reads the times that earlier shows wrote into the
 * record, so interstitials and rewarded videos of one type share a cooldown. Preloading keeps two
 * sets of placements already asked for, and pendingRewardType links a rewarded show to a later
 * failure report. Results go to the scheduler with this provider as the sender.
 */
#include "Game/Online/Ads/AdProviderBehaviour.h"

#include "Game/Online/Ads/AdScheduler.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"

#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
void Log(const std::string& text)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(text.c_str())));
}

float Now()
{
    return ME::Time::get_realtimeSinceStartup();
}
} // namespace

// Makes a separate record for each index, so changing one type's settings leaves the others alone.
Ref<AdProviderBehaviour::ConfigList> AdProviderBehaviour::NewConfigs()
{
    Ref<ConfigList> made = ConfigList::New();
    for (int32_t i = 0; i < kAdTypes; ++i)
        made->Add(SR::New<AdTypeConfig>());
    return made;
}

Ref<System::String> AdProviderBehaviour::UsablePlacement(const Ref<AdTypeConfig>& config)
{
    if (config.IsNull() || System::String::IsNullOrEmpty(config->placement))
        return nullptr;
    return config->placement;
}

// Compares the text, not the object, so two types that name the same placement in different string
// objects lead to one preload request.
bool AdProviderBehaviour::Remember(const Ref<TextList>& set, const Ref<System::String>& placement)
{
    const std::string wanted = placement->ToUTF8();
    for (int32_t i = 0; i < set->Count(); ++i)
        if ((*set)[i]->ToUTF8() == wanted)
            return false;
    set->Add(placement);
    return true;
}

Ref<System::String> AdProviderBehaviour::get_ProviderName()
{
    // Takes the run-time type, so a derived provider that does not override this gets its own
    // class name.
    return GetType()->get_Name();
}

void AdProviderBehaviour::SetSuppressed(bool value)
{
    suppressed = value;
    s_SetSuppressed(get_ProviderName().Get(), value ? 1 : 0);
}

void AdProviderBehaviour::Refresh()
{
    s_Refresh(get_ProviderName().Get());
}

// --- Per-type operations ---

Ref<AdTypeConfig> AdProviderBehaviour::GetConfig(int32_t type)
{
    // Checks the list's length as well as the type range: with a list of four records, type 4 is
    // valid but has no record and gives null.
    if (type < 0 || type >= kAdTypes || configs.IsNull() || type >= configs->Count())
        return nullptr;
    return (*configs)[type];
}

// Returns the placement as it is stored, so it may be empty; UsablePlacement is the one that turns
// empty into null.
Ref<System::String> AdProviderBehaviour::GetPlacement(int32_t type)
{
    Ref<AdTypeConfig> config = GetConfig(type);
    return config.IsNull() ? nullptr : config->placement;
}

void AdProviderBehaviour::FinishInitialization()
{
    if (disabled)
        return;
    if (cacheMoreAppsOnInit)
        CacheMoreApps();
    if (cacheOnInit)
        CacheAll(false);
}

// Asks for the rewarded placement first, before the tests on removed ads. With adsRemoved set and
// allowRemovalExempt off, a type that allows rewarded videos still has its video preloaded, but
// not its interstitial.
void AdProviderBehaviour::CacheInterstitialFor(Ref<AdTypeConfig> config, bool adsRemoved)
{
    if (disabled || config.IsNull())
        return;
    CacheRewardedFor(config);
    Ref<System::String> placement = UsablePlacement(config);
    if (placement.IsNull() || !config->preload)
        return;
    if (adsRemoved && !config->allowRemovalExempt)
        return;
    // Either flag is enough, because the same placement serves both the standard and the exempt
    // audience.
    if (!config->allowInterstitial && !config->allowRemovalExempt)
        return;
    if (Remember(cachedInterstitialPlacements, placement))
        CachePlacementInterstitial(placement);
}

void AdProviderBehaviour::CacheRewardedFor(Ref<AdTypeConfig> config)
{
    if (disabled || config.IsNull())
        return;
    Ref<System::String> placement = UsablePlacement(config);
    if (placement.IsNull() || !config->preload || !config->allowRewarded)
        return;
    if (Remember(cachedRewardedPlacements, placement))
        CachePlacementRewarded(placement);
}

void AdProviderBehaviour::RewardedShowFailed(Ref<System::String> location, bool showInterstitialInstead, int32_t type)
{
    (void)location;
    (void)type;
    // Reported with -1, not with the type passed in; the fall-back below relies on
    // pendingRewardType alone.
    RaiseRewardedFailed(-1);
    if (!showInterstitialInstead)
        return;
    // Read after the report, so a change made during it counts: a ShowInterstitial on this
    // provider in the meantime sets -1, GetConfig then gives null and no second interstitial
    // follows.
    const int32_t showing = pendingRewardType;
    Ref<AdTypeConfig> config = GetConfig(showing);
    if (config.IsNull())
        return;
    pendingRewardType = -1;
    if (config->allowInterstitial)
    {
        Log("AdProviderBehaviour: rewarded video failed, interstitial of type " + std::to_string(showing) + " instead");
        // Goes straight to the placement and not through ShowInterstitial, whose cooldown test
        // would count the time ShowRewarded has just recorded for this type.
        ShowPlacementInterstitial(config->placement);
    }
    else
        RaiseInterstitialFailed(showing);
}

void AdProviderBehaviour::RaiseInterstitialCached(int32_t type)
{
    AdScheduler::RaiseInterstitialCached(Ref<AdProviderBehaviour>(this), type);
}

void AdProviderBehaviour::RaiseRewardedCached(int32_t type)
{
    AdScheduler::RaiseRewardedCached(Ref<AdProviderBehaviour>(this), type);
}

void AdProviderBehaviour::RaiseInterstitialFailed(int32_t type)
{
    AdScheduler::RaiseInterstitialFailed(Ref<AdProviderBehaviour>(this), type);
}

void AdProviderBehaviour::RaiseRewardedFailed(int32_t type)
{
    AdScheduler::RaiseRewardedFailed(Ref<AdProviderBehaviour>(this), type);
}

// Tests the placement, then the audience's flags, then the cooldown. The exempt audience is tested
// against allowRemovalExempt only, whatever the rewarded argument says.
bool AdProviderBehaviour::MayShow(int32_t type, int32_t audience, bool rewarded)
{
    Ref<AdTypeConfig> config = GetConfig(type);
    if (UsablePlacement(config).IsNull())
        return false;
    if (audience == kStandard)
    {
        if (rewarded ? !config->allowRewarded : !config->allowInterstitial)
            return false;
    }
    else if (audience == kRemovalExempt && !config->allowRemovalExempt)
        return false;
    if (config->cooldownMinutes <= 0.0f || config->lastShownTime == 0.0f)
        return true;
    const float now = Now();
    // The limit itself still refuses: with a cooldown of 2 minutes and a last show at 100 s, a
    // request at 220 s is turned down and one at 221 s passes.
    if (now - config->lastShownTime > config->cooldownMinutes * 60.0f)
        return true;
    Log("AdProviderBehaviour: type " + std::to_string(type) + " cooling down, now " + std::to_string(now) +
        ", last shown " + std::to_string(config->lastShownTime));
    return false;
}

bool AdProviderBehaviour::ShowInterstitial(int32_t type, int32_t audience)
{
    Ref<AdTypeConfig> config = GetConfig(type);
    if (config.IsNull() || !MayShow(type, audience, false))
        return false;
    config->lastShownTime = Now();
    // An interstitial ends the claim of an earlier rewarded video, so a late RewardedShowFailed
    // finds no type to replace.
    pendingRewardType = -1;
    ShowPlacementInterstitial(config->placement);
    return true;
}

// True means the request was dealt with, not that a video played: inside the window an
// interstitial may run instead, or nothing at all.
bool AdProviderBehaviour::ShowRewarded(int32_t type)
{
    Ref<AdTypeConfig> config = GetConfig(type);
    if (config.IsNull() || !MayShow(type, kStandard, true))
        return false;
    // The window runs from its start to this type's last show, not to now.
    if (config->allowRewarded && config->rewardedWindowMinutes > 0.0f && config->rewardedWindowStart > 0.0f &&
        (config->lastShownTime - config->rewardedWindowStart) / 60.0f < config->rewardedWindowMinutes)
    {
        // Example with a 10-minute window, no cooldown and a rewarded show at 100 s: a request at
        // 800 s still finds the last show at 100, a span of 0, and gets the interstitial, which
        // moves the last show to 800. The next request sees 700 / 60 = 11.7 minutes and plays a
        // video again.
        Log("AdProviderBehaviour: type " + std::to_string(type) + " inside its rewarded window");
        if (config->interstitialInsteadOfRewarded)
        {
            pendingRewardType = -1;
            config->lastShownTime = Now();
            ShowPlacementInterstitial(config->placement);
        }
        return true;
    }
    // Set before the show call, so a failure reported from within that call already finds the
    // type.
    pendingRewardType = type;
    // One reading serves both fields, so the span tested above starts at exactly 0.
    const float now = Now();
    config->lastShownTime = now;
    config->rewardedWindowStart = now;
    ShowPlacementRewarded(config->placement);
    return true;
}

// Can be called repeatedly: placements already in the sets are skipped, and only new ones reach
// the network.
void AdProviderBehaviour::CacheAll(bool adsRemoved)
{
    if (disabled)
        return;
    for (int32_t type = 0; type < kAdTypes; ++type)
    {
        Ref<AdTypeConfig> config = GetConfig(type);
        if (!config.IsNull())
            CacheInterstitialFor(config, adsRemoved);
    }
}

// An explicit request, unlike preloading, ignores the preload flag and the set of remembered
// placements, so it can ask for the same placement again.
void AdProviderBehaviour::CacheInterstitial(int32_t type)
{
    Ref<System::String> placement = UsablePlacement(GetConfig(type));
    if (!disabled && !placement.IsNull())
        CachePlacementInterstitial(placement);
}

// Asks about availability only; the type's flags, its cooldown and the disabled switch are left
// out, so true does not mean ShowInterstitial will agree.
bool AdProviderBehaviour::HasInterstitial(int32_t type)
{
    Ref<System::String> placement = UsablePlacement(GetConfig(type));
    return !placement.IsNull() && HasPlacementInterstitial(placement);
}

void AdProviderBehaviour::CacheRewarded(int32_t type)
{
    Ref<System::String> placement = UsablePlacement(GetConfig(type));
    if (!disabled && !placement.IsNull())
        CachePlacementRewarded(placement);
}

bool AdProviderBehaviour::HasRewarded(int32_t type)
{
    Ref<System::String> placement = UsablePlacement(GetConfig(type));
    return !placement.IsNull() && HasPlacementRewarded(placement);
}

} // namespace Game::Online
