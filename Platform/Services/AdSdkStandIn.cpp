#include "Platform/Services/AdSdkStandIn.h"

#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace Mirel::Services
{
namespace
{
struct Location
{
    // The kind the location was last asked for; a script answer is for that kind.
    AdSdkKind kind = AdSdkKind::Interstitial;
    bool loaded[3] = {false, false, false};
    bool loadsFail = false;
    int32_t reward = kAdSdkDefaultReward;
};

struct AdSdkState
{
    std::mutex mutex;
    std::map<std::string, Location, std::less<>> locations;
};

AdSdkState& GetState()
{
    static AdSdkState* state = new AdSdkState;
    return *state;
}

const char* KindName(AdSdkKind kind)
{
    switch (kind)
    {
    case AdSdkKind::RewardedVideo:
        return "RewardedVideo";
    case AdSdkKind::MoreApps:
        return "MoreApps";
    case AdSdkKind::Interstitial:
        break;
    }
    return "Interstitial";
}

const char* AnswerName(AdSdkAnswer answer)
{
    switch (answer)
    {
    case AdSdkAnswer::Loaded:
        return "loaded";
    case AdSdkAnswer::Failed:
        return "failed";
    case AdSdkAnswer::Shown:
        return "shown";
    case AdSdkAnswer::Closed:
        return "closed";
    case AdSdkAnswer::Reward:
        return "reward";
    }
    return "";
}

Location& At(AdSdkState& state, std::string_view location)
{
    auto found = state.locations.find(location);
    if (found == state.locations.end())
        found = state.locations.emplace(std::string(location), Location{}).first;
    return found->second;
}

// The binding's event entry of the kind: "On" + kind + event.
void Answer(AdSdkKind kind, const char* event, std::string text)
{
    AnswerNextFrame(kAdSdkObjectName, std::string("On") + KindName(kind) + event, std::move(text));
}

std::string WithDetail(std::string_view location, const char* detail)
{
    std::string text(location);
    text += kAdSdkSeparator;
    text += detail;
    return text;
}

void Journal(const char* verb, AdSdkKind kind, std::string_view location)
{
    JournalCall(kAdSdkServiceName, std::string(verb) + KindName(kind), {{"location", location}});
}

// Loads the location's ad of the kind, or fails it; the state's lock held.
void Load(Location& at, AdSdkKind kind, std::string_view location)
{
    if (at.loadsFail)
    {
        at.loaded[int(kind)] = false;
        Answer(kind, "Failed", WithDetail(location, kAdSdkNoFillError));
        return;
    }
    at.loaded[int(kind)] = true;
    Answer(kind, "Cached", std::string(location));
}
} // namespace

void AdSdkInit(std::string_view firstAppId, std::string_view firstSignature, std::string_view secondAppId,
               std::string_view secondSignature, bool firstSessionInterstitials)
{
    JournalCall(kAdSdkServiceName, "Init",
                {{"firstAppId", firstAppId, true},
                 {"firstSignature", firstSignature, true},
                 {"secondAppId", secondAppId, true},
                 {"secondSignature", secondSignature, true},
                 {"firstSessionInterstitials", firstSessionInterstitials ? "true" : "false"}});
}

void AdSdkCache(AdSdkKind kind, std::string_view location)
{
    Journal("Cache", kind, location);
    AdSdkState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Location& at = At(state, location);
    at.kind = kind;
    Load(at, kind, location);
}

bool AdSdkHas(AdSdkKind kind, std::string_view location)
{
    Journal("Has", kind, location);
    AdSdkState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.locations.find(location);
    return found != state.locations.end() && found->second.loaded[int(kind)];
}

void AdSdkShow(AdSdkKind kind, std::string_view location)
{
    Journal("Show", kind, location);
    AdSdkState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Location& at = At(state, location);
    at.kind = kind;
    // The more-apps page is loaded to be shown; it stays on screen until it is answered.
    if (kind == AdSdkKind::MoreApps)
    {
        Load(at, kind, location);
        return;
    }
    if (!at.loaded[int(kind)])
    {
        Answer(kind, "Failed", WithDetail(location, kAdSdkNotLoadedError));
        return;
    }
    at.loaded[int(kind)] = false;
}

void ScriptAdSdkAnswer(std::string_view location, AdSdkAnswer answer)
{
    JournalCall(kAdSdkServiceName, "Script", {{"location", location}, {"answer", AnswerName(answer)}});
    AdSdkState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Location& at = At(state, location);
    const AdSdkKind kind = at.kind;
    switch (answer)
    {
    case AdSdkAnswer::Loaded:
        at.loaded[int(kind)] = true;
        Answer(kind, "Cached", std::string(location));
        break;
    case AdSdkAnswer::Failed:
        at.loaded[int(kind)] = false;
        Answer(kind, "Failed", WithDetail(location, kAdSdkNoFillError));
        break;
    case AdSdkAnswer::Shown:
        Answer(kind, "Finished", WithDetail(location, kAdSdkCompletedDetail));
        break;
    case AdSdkAnswer::Closed:
        Answer(kind, "Finished", WithDetail(location, kAdSdkClosedDetail));
        break;
    case AdSdkAnswer::Reward:
        AnswerNextFrame(kAdSdkObjectName, "OnRewardedVideoCompleted", std::to_string(at.reward));
        break;
    }
}

void SetAdSdkLoadsFail(std::string_view location, bool fail)
{
    AdSdkState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    At(state, location).loadsFail = fail;
}

void SetAdSdkReward(std::string_view location, int32_t amount)
{
    AdSdkState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    At(state, location).reward = amount;
}

bool ParseAdSdkAnswer(std::string_view text, AdSdkAnswer& answer)
{
    for (const AdSdkAnswer candidate :
         {AdSdkAnswer::Loaded, AdSdkAnswer::Failed, AdSdkAnswer::Shown, AdSdkAnswer::Closed, AdSdkAnswer::Reward})
        if (text == AnswerName(candidate))
        {
            answer = candidate;
            return true;
        }
    return false;
}

size_t GetAdSdkLoadedCount()
{
    AdSdkState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    size_t count = 0;
    for (const auto& [name, at] : state.locations)
        count += size_t(at.loaded[0]) + size_t(at.loaded[1]) + size_t(at.loaded[2]);
    return count;
}

void ResetAdSdkStandIn()
{
    AdSdkState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.locations.clear();
}
} // namespace Mirel::Services
