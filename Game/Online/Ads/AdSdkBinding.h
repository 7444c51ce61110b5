#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The advertising SDK's script binding: static calls that return at once (start, cache, has and
// show of interstitials, rewarded videos and the more-apps page by location) and ten static events
// for the SDK's answers, which arrive as messages to the binding's event object once a frame on
// the main thread, never inside a call. The SDK behind it is the platform's stand-in.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class AdSdkBinding final : public System::Object
{
    MIREL_CLASS(AdSdkBinding, System::Object, "Game.Online", "AdSdkBinding")

    using LocationHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;
    using DetailHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>, Ref<System::String>)>;
    using AmountHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
    using LocationEvent = Mirel::ScriptRuntime::Event<void(Ref<System::String>)>;
    using DetailEvent = Mirel::ScriptRuntime::Event<void(Ref<System::String>, Ref<System::String>)>;
    using AmountEvent = Mirel::ScriptRuntime::Event<void(int32_t)>;

    // The object the SDK's answers are addressed to; the stand-in uses the same text.
    static constexpr const char* kEventObjectName = "AdSdkEvents";

    // (location) for the cached events, (location, error) for the failed ones, (location, detail)
    // for the finished ones, the amount for a completed rewarded video.
    MIREL_STATIC_FIELD_F(LocationEvent, MoreAppsCached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(DetailEvent, MoreAppsFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(DetailEvent, MoreAppsFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(LocationEvent, InterstitialCached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(DetailEvent, InterstitialFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(DetailEvent, InterstitialFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(LocationEvent, RewardedVideoCached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(DetailEvent, RewardedVideoFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(DetailEvent, RewardedVideoFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(AmountEvent, RewardedVideoCompleted, Mirel::ScriptRuntime::kFieldPrivate);

    // Makes the event object when there is none, then starts the SDK.
    static void Init(Ref<System::String> firstAppId, Ref<System::String> firstSignature, Ref<System::String> secondAppId,
                     Ref<System::String> secondSignature, bool firstSessionInterstitials);
    static void CacheInterstitial(Ref<System::String> location) { s_CacheInterstitial(location.Get()); }
    static bool HasInterstitial(Ref<System::String> location) { return s_HasInterstitial(location.Get()) != 0; }
    static void ShowInterstitial(Ref<System::String> location) { s_ShowInterstitial(location.Get()); }
    static void CacheRewardedVideo(Ref<System::String> location) { s_CacheRewardedVideo(location.Get()); }
    static bool HasRewardedVideo(Ref<System::String> location) { return s_HasRewardedVideo(location.Get()) != 0; }
    static void ShowRewardedVideo(Ref<System::String> location) { s_ShowRewardedVideo(location.Get()); }
    static void CacheMoreApps(Ref<System::String> location) { s_CacheMoreApps(location.Get()); }
    static bool HasMoreApps(Ref<System::String> location) { return s_HasMoreApps(location.Get()) != 0; }
    static void ShowMoreApps(Ref<System::String> location) { s_ShowMoreApps(location.Get()); }
    MIREL_METHOD(Init)
    MIREL_METHOD(CacheInterstitial)
    MIREL_METHOD(HasInterstitial)
    MIREL_METHOD(ShowInterstitial)
    MIREL_METHOD(CacheRewardedVideo)
    MIREL_METHOD(HasRewardedVideo)
    MIREL_METHOD(ShowRewardedVideo)
    MIREL_METHOD(CacheMoreApps)
    MIREL_METHOD(HasMoreApps)
    MIREL_METHOD(ShowMoreApps)

    MIREL_BOUND_MEMBER(s_Init, void(System::String*, System::String*, System::String*, System::String*, int32_t),
                       "Mirel.Services.AdSdk::Init(System.String,System.String,System.String,System.String,System.Boolean)");
    MIREL_BOUND_MEMBER(s_CacheInterstitial, void(System::String*), "Mirel.Services.AdSdk::CacheInterstitial(System.String)");
    MIREL_BOUND_MEMBER(s_HasInterstitial, int32_t(System::String*), "Mirel.Services.AdSdk::HasInterstitial(System.String)");
    MIREL_BOUND_MEMBER(s_ShowInterstitial, void(System::String*), "Mirel.Services.AdSdk::ShowInterstitial(System.String)");
    MIREL_BOUND_MEMBER(s_CacheRewardedVideo, void(System::String*),
                       "Mirel.Services.AdSdk::CacheRewardedVideo(System.String)");
    MIREL_BOUND_MEMBER(s_HasRewardedVideo, int32_t(System::String*), "Mirel.Services.AdSdk::HasRewardedVideo(System.String)");
    MIREL_BOUND_MEMBER(s_ShowRewardedVideo, void(System::String*), "Mirel.Services.AdSdk::ShowRewardedVideo(System.String)");
    MIREL_BOUND_MEMBER(s_CacheMoreApps, void(System::String*), "Mirel.Services.AdSdk::CacheMoreApps(System.String)");
    MIREL_BOUND_MEMBER(s_HasMoreApps, int32_t(System::String*), "Mirel.Services.AdSdk::HasMoreApps(System.String)");
    MIREL_BOUND_MEMBER(s_ShowMoreApps, void(System::String*), "Mirel.Services.AdSdk::ShowMoreApps(System.String)");
};

// The binding's event object's component: each entry takes the answer's text (the location, then
// a tab and the error or detail where there is one; the amount's decimal text) and raises the
// binding's event. A text without its tab, or an amount that is not a decimal 32-bit integer, is
// logged as a warning and raises nothing.
class AdSdkEventReceiver final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AdSdkEventReceiver, MirelEngine::MonoBehaviour, "Game.Online", "AdSdkEventReceiver")

    void OnMoreAppsCached(Ref<System::String> text);
    void OnMoreAppsFailed(Ref<System::String> text);
    void OnMoreAppsFinished(Ref<System::String> text);
    void OnInterstitialCached(Ref<System::String> text);
    void OnInterstitialFailed(Ref<System::String> text);
    void OnInterstitialFinished(Ref<System::String> text);
    void OnRewardedVideoCached(Ref<System::String> text);
    void OnRewardedVideoFailed(Ref<System::String> text);
    void OnRewardedVideoFinished(Ref<System::String> text);
    void OnRewardedVideoCompleted(Ref<System::String> text);
    MIREL_METHOD(OnMoreAppsCached)
    MIREL_METHOD(OnMoreAppsFailed)
    MIREL_METHOD(OnMoreAppsFinished)
    MIREL_METHOD(OnInterstitialCached)
    MIREL_METHOD(OnInterstitialFailed)
    MIREL_METHOD(OnInterstitialFinished)
    MIREL_METHOD(OnRewardedVideoCached)
    MIREL_METHOD(OnRewardedVideoFailed)
    MIREL_METHOD(OnRewardedVideoFinished)
    MIREL_METHOD(OnRewardedVideoCompleted)

    // "location<tab>detail", split at its last tab (the SDK's details never hold one); false for a
    // missing text or one without a tab.
    static bool SplitAnswer(Ref<System::String> text, Ref<System::String>& location, Ref<System::String>& detail);
};

} // namespace Game::Online
