/*
 * Starts the advertising SDK and turns its text answers into the static events of AdSdkBinding.
 * Init makes sure an object carrying AdSdkEventReceiver exists before the SDK starts, since the
 * answers are addressed to that object by name. Each receiver entry then takes one of three paths:
 * a bare location is raised as it is, a location with a detail goes through RaiseDetail and
 * SplitAnswer, and a reward amount is parsed to an integer.
 */
#include "Game/Online/Ads/AdSdkBinding.h"

#include "Game/Framework/Components/PluginEventRelay.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Text = Ref<System::String>;

namespace
{
void Warn(const char* what, const Text& text)
{
    Text line = System::String::Concat(Text(System::String::New(what)), text.IsNull() ? Text(System::String::New("")) : text);
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(line));
}

void RaiseDetail(AdSdkBinding::DetailEvent& event, const Text& text)
{
    Text location;
    Text detail;
    if (!AdSdkEventReceiver::SplitAnswer(text, location, detail))
    {
        Warn("AdSdkEventReceiver: an answer without its detail: ", text);
        return;
    }
    event.Raise(location, detail);
}

// A null text becomes an empty one, so handlers of the cached events never receive a null
// location.
Text Location(const Text& text)
{
    return text.IsNull() ? Text(System::String::New("")) : text;
}
} // namespace

bool AdSdkEventReceiver::SplitAnswer(Text text, Text& location, Text& detail)
{
    // For "Main<tab>Closed" the tab is at index 4, giving location "Main" and detail "Closed". A
    // text ending in its tab still succeeds, with an empty detail. On false both outputs keep what
    // they held.
    const int32_t tab = text.IsNull() ? -1 : text->LastIndexOf(u'\t');
    if (tab < 0)
        return false;
    location = text->Substring(0, tab);
    detail = text->Substring(tab + 1);
    return true;
}

void AdSdkBinding::Init(Text firstAppId, Text firstSignature, Text secondAppId, Text secondSignature,
                        bool firstSessionInterstitials)
{
    Ref<ME::GameObject> events = ME::GameObject::Find(Text(System::String::New(kEventObjectName)));
    // An object of that name without the receiver does not count, so a new one is made; a later
    // Init finds the receiver and adds no second one.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(events.Get())) ||
        events->GetComponent<AdSdkEventReceiver>().IsNull())
    {
        events = SR::New<ME::GameObject>(Text(System::String::New(kEventObjectName)));
        events->AddComponent<AdSdkEventReceiver>();
        // The object has to outlive scene changes, or later answers would find no receiver.
        ME::Object::DontDestroyOnLoad(Ref<ME::Object>(events.Get()));
    }
    s_Init(firstAppId.Get(), firstSignature.Get(), secondAppId.Get(), secondSignature.Get(),
           firstSessionInterstitials ? 1 : 0);
}

void AdSdkEventReceiver::OnMoreAppsCached(Text text)
{
    AdSdkBinding::MoreAppsCached.Raise(Location(text));
}

void AdSdkEventReceiver::OnMoreAppsFailed(Text text)
{
    RaiseDetail(AdSdkBinding::MoreAppsFailed, text);
}

void AdSdkEventReceiver::OnMoreAppsFinished(Text text)
{
    RaiseDetail(AdSdkBinding::MoreAppsFinished, text);
}

void AdSdkEventReceiver::OnInterstitialCached(Text text)
{
    AdSdkBinding::InterstitialCached.Raise(Location(text));
}

void AdSdkEventReceiver::OnInterstitialFailed(Text text)
{
    RaiseDetail(AdSdkBinding::InterstitialFailed, text);
}

void AdSdkEventReceiver::OnInterstitialFinished(Text text)
{
    RaiseDetail(AdSdkBinding::InterstitialFinished, text);
}

void AdSdkEventReceiver::OnRewardedVideoCached(Text text)
{
    AdSdkBinding::RewardedVideoCached.Raise(Location(text));
}

void AdSdkEventReceiver::OnRewardedVideoFailed(Text text)
{
    RaiseDetail(AdSdkBinding::RewardedVideoFailed, text);
}

void AdSdkEventReceiver::OnRewardedVideoFinished(Text text)
{
    RaiseDetail(AdSdkBinding::RewardedVideoFinished, text);
}

void AdSdkEventReceiver::OnRewardedVideoCompleted(Text text)
{
    int32_t amount = 0;
    if (!Tarnwell::PluginEventRelay::TryParseInteger(text, amount))
    {
        Warn("AdSdkEventReceiver: not a reward amount: ", text);
        return;
    }
    AdSdkBinding::RewardedVideoCompleted.Raise(amount);
}

} // namespace Game::Online
