#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The advertising SDK's stand-in, behind the SDK binding's script calls: nothing is fetched or
// shown. It keeps an inventory per location and kind (interstitial, rewarded video, the more-apps
// page). A cache call loads the location's ad (or fails it with the no-fill text when a test set
// the location to fail); a show call of a loaded ad takes it out of the inventory and leaves it on
// screen until a script (or test) answers it; a show call without one fails with the not-loaded
// text; a more-apps show loads the page to display it. Every answer reaches the binding's event
// object a frame later (ServiceAnswers.h). A headless script's "ads <location> loaded|failed|
// shown|closed|reward" line answers the location's last asked kind the same way: loaded, failed
// with the no-fill text, finished with the completed or the closed detail, or a completed rewarded
// video. Every call is one line of the service journal, the application ids and signatures
// redacted. Any thread.
namespace Mirel::Services
{
constexpr const char* kAdSdkServiceName = "AdSdk";
// The binding's event object, which the binding makes when it starts.
constexpr const char* kAdSdkObjectName = "AdSdkEvents";
// Between a location and the error or detail in an answer's text; the fixed texts never hold it.
constexpr char kAdSdkSeparator = '\t';
// The two load-failure texts.
constexpr const char* kAdSdkNoFillError = "No ad available";
constexpr const char* kAdSdkNotLoadedError = "No ad loaded";
// The two details a shown ad closes with.
constexpr const char* kAdSdkCompletedDetail = "completed";
constexpr const char* kAdSdkClosedDetail = "closed";
// The reward a rewarded video grants unless a test set another.
constexpr int32_t kAdSdkDefaultReward = 1;

enum class AdSdkKind : uint8_t
{
    Interstitial,
    RewardedVideo,
    MoreApps,
};

enum class AdSdkAnswer : uint8_t
{
    Loaded,
    Failed,
    Shown,
    Closed,
    Reward,
};

// "AdSdk.Init(firstAppId=[redacted], firstSignature=[redacted], secondAppId=..., secondSignature=...,
// firstSessionInterstitials="true|false")".
void AdSdkInit(std::string_view firstAppId, std::string_view firstSignature, std::string_view secondAppId,
               std::string_view secondSignature, bool firstSessionInterstitials);
// "AdSdk.CacheInterstitial|CacheRewardedVideo|CacheMoreApps(location="...")".
void AdSdkCache(AdSdkKind kind, std::string_view location);
// "AdSdk.HasInterstitial|HasRewardedVideo|HasMoreApps(location="...")": whether the location
// holds a loaded ad of the kind.
bool AdSdkHas(AdSdkKind kind, std::string_view location);
// "AdSdk.ShowInterstitial|ShowRewardedVideo|ShowMoreApps(location="...")".
void AdSdkShow(AdSdkKind kind, std::string_view location);

// "AdSdk.Script(location="...", answer="loaded|failed|shown|closed|reward")".
void ScriptAdSdkAnswer(std::string_view location, AdSdkAnswer answer);
// For tests: the location's loads fail from now on (or load again).
void SetAdSdkLoadsFail(std::string_view location, bool fail);
// For tests: the amount the location's rewarded videos grant.
void SetAdSdkReward(std::string_view location, int32_t amount);

// Parses an answer's name ("loaded", ...); false for any other text.
bool ParseAdSdkAnswer(std::string_view text, AdSdkAnswer& answer);

size_t GetAdSdkLoadedCount();
// Drops the inventory and the test settings (shut-down, and between tests).
void ResetAdSdkStandIn();
} // namespace Mirel::Services
