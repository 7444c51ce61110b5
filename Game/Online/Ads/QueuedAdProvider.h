#pragma once

#include "Game/Online/Ads/AdProviderBehaviour.h"
#include "ScriptAPI/Core/Coroutine.h"

#include <cstdint>

// The provider for an ad network that answers through named callbacks: one load in flight at a
// time, further requests queued by location, the locations holding a loaded ad remembered, a show
// of an unloaded location turned into a load followed by the show, and a failed rewarded-video load
// tried again within its retry budget. It issues no network call itself: whoever loads the current
// location answers through the callbacks. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// One request for a location.
class AdRequest final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdRequest, System::Object, "Game.Online", "AdRequest")
    AdRequest() = default;
    AdRequest(bool isRewarded, Ref<System::String> location, bool showWhenLoaded, int32_t adType)
        : isRewarded(isRewarded)
        , location(location)
        , showWhenLoaded(showWhenLoaded)
        , adType(adType)
    {
    }

    MIREL_FIELD(bool, isRewarded) = false;
    MIREL_FIELD(Ref<System::String>, location);
    MIREL_FIELD(bool, showWhenLoaded) = false;
    // -1: the request came from a placement-level call.
    MIREL_FIELD(int32_t, adType) = -1;
};

// How many more times, and after how long a wait, a failed rewarded-video load is tried again. The
// settings are held within bounds: at most kMaxTries tries, each wait between kMinWaitSeconds and
// kMaxWaitSeconds, and no try whose wait would take the waiting since the last success past
// kMaxTotalSeconds; a spent budget reports the failure instead.
class RetryBudget final : public System::Object
{
    MIREL_CLASS(RetryBudget, System::Object, "Game.Online", "RetryBudget")

    static constexpr int32_t kMaxTries = 1000;
    static constexpr float kMinWaitSeconds = 1.0f;
    static constexpr float kMaxWaitSeconds = 600.0f;
    static constexpr float kMaxTotalSeconds = 3600.0f;

    MIREL_FIELD_F(int32_t, triesLeft, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(float, waitSeconds, Mirel::ScriptRuntime::kFieldPrivate) = kMinWaitSeconds;
    MIREL_FIELD_F(float, waitedSeconds, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    // A full budget for the settings, held within the bounds.
    void Refill(int32_t tries, int32_t waitSeconds);
    // True, and one try spent, when a further try fits the budget.
    bool TrySpend();
    int32_t get_TriesLeft() { return triesLeft; }
    float get_WaitSeconds() { return waitSeconds; }
    MIREL_METHOD(Refill)
    MIREL_METHOD(TrySpend)
    MIREL_METHOD(get_TriesLeft)
    MIREL_METHOD(get_WaitSeconds)
};

class QueuedAdProvider : public AdProviderBehaviour
{
    MIREL_CLASS(QueuedAdProvider, AdProviderBehaviour, "Game.Online", "QueuedAdProvider")

    using RequestList = System::Collections::Generic::List<Ref<AdRequest>>;
    using Routine = Ref<System::Collections::IEnumerator>;

    static constexpr const char* kHint =
        "If an error occurs when trying to request a new rewarded video the Baviour will try again for "
        "tryCacheRewardedVideoAgainCount amount af tries, waiting tryCacheRewardedVideoAgainSecondsWaitTime in "
        "between tries ";
    // The wait before a location shown from the loaded ones is asked to load again.
    static constexpr float kReloadDelaySeconds = 0.5f;

    MIREL_FIELD(int32_t, tryCacheRewardedVideoAgainCount) = 100;
    MIREL_FIELD(int32_t, tryCacheRewardedVideoAgainSecondsWaitTime) = 30;

    MIREL_FIELD_F(bool, initialized, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The requests waiting to load, the current one included, in the order they came; and the
    // locations holding a loaded ad.
    MIREL_FIELD_F(Ref<RequestList>, pending, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RequestList>, loaded, Mirel::ScriptRuntime::kFieldPrivate);
    // The location being loaded; empty while idle.
    MIREL_FIELD_F(Ref<System::String>, currentLocation, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RetryBudget>, retries, Mirel::ScriptRuntime::kFieldPrivate);
    // The retry waiting to run, if any; stopped when the provider goes.
    MIREL_FIELD_F(Ref<MirelEngine::Coroutine>, retryRoutine, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_RetriesLeft() { return retries.IsNull() ? 0 : retries->get_TriesLeft(); }
    Ref<System::String> get_CurrentLocation() { return currentLocation; }
    Ref<RequestList> get_Pending() { return pending; }
    Ref<RequestList> get_Loaded() { return loaded; }
    bool get_RetryPending() { return !retryRoutine.IsNull(); }
    MIREL_METHOD(get_RetriesLeft)
    MIREL_METHOD(get_CurrentLocation)
    MIREL_METHOD(get_Pending)
    MIREL_METHOD(get_Loaded)
    MIREL_METHOD(get_RetryPending)

    void OnSchedulerEnabled() override;
    void OnSchedulerDisabled() override { initialized = false; }
    void CachePlacementInterstitial(Ref<System::String> location) override;
    void CachePlacementRewarded(Ref<System::String> location) override;
    void ShowPlacementInterstitial(Ref<System::String> location) override;
    void ShowPlacementRewarded(Ref<System::String> location) override;
    bool HasPlacementInterstitial(Ref<System::String> location) override
    {
        (void)location;
        return false;
    }
    bool HasPlacementRewarded(Ref<System::String> location) override
    {
        (void)location;
        return false;
    }
    Ref<AdProviderFeatures> GetFeatures() override;
    MIREL_METHOD(OnSchedulerEnabled)
    MIREL_METHOD(OnSchedulerDisabled)
    MIREL_METHOD(CachePlacementInterstitial)
    MIREL_METHOD(CachePlacementRewarded)
    MIREL_METHOD(ShowPlacementInterstitial)
    MIREL_METHOD(ShowPlacementRewarded)
    MIREL_METHOD(HasPlacementInterstitial)
    MIREL_METHOD(HasPlacementRewarded)
    MIREL_METHOD(GetFeatures)

    void ResetRetries();
    // After the seconds (scaled game time) the request is queued by its kind.
    void EnqueueLater(Ref<AdRequest> request, float seconds);
    MIREL_METHOD(ResetRetries)
    MIREL_METHOD(EnqueueLater)

    // --- The network's callbacks, by name ---
    void OnInterstitialLoaded();
    void OnInterstitialFailed(Ref<System::String> error);
    void OnRewardedLoaded();
    void OnRewardedFailed(Ref<System::String> error);
    void OnReward(Ref<System::String> name, float amount);
    void OnAdOpened();
    void OnAdClosed();
    void OnAdClicked();
    void OnAdLeftApplication();
    void OnNetworkNotice(Ref<System::String> text);
    MIREL_METHOD(OnInterstitialLoaded)
    MIREL_METHOD(OnInterstitialFailed)
    MIREL_METHOD(OnRewardedLoaded)
    MIREL_METHOD(OnRewardedFailed)
    MIREL_METHOD(OnReward)
    MIREL_METHOD(OnAdOpened)
    MIREL_METHOD(OnAdClosed)
    MIREL_METHOD(OnAdClicked)
    MIREL_METHOD(OnAdLeftApplication)
    MIREL_METHOD(OnNetworkNotice)

    // A destroyed provider runs no retry.
    void OnDestroy();
    MIREL_METHOD(OnDestroy)

    // The retry's step after its wait (the routine's, and tests').
    void RunRetry(Ref<System::String> location);
    MIREL_METHOD(RunRetry)

private:
    void EnsureLists();
    Ref<AdRequest> CurrentRequest();
    bool RemoveCurrent();
    void ProcessNext();
    bool RemoveLoaded(const Ref<System::String>& location, bool report);
    void EnqueueInterstitial(Ref<AdRequest> request);
    void EnqueueRewarded(Ref<AdRequest> request);
    void ShowOrQueue(Ref<AdRequest> request);
    void Enqueue(Ref<AdRequest> request);
};

} // namespace Game::Online
