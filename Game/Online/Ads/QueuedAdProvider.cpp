/*
 * Moves ad requests between two lists, pending and loaded, as the network's callbacks arrive.
 * Cache and show calls that need a load end in EnqueueInterstitial or EnqueueRewarded, which
 * append to pending, and ProcessNext then publishes the first location in currentLocation. The
 * loaded and failed callbacks carry no location, so each answer is taken to be for
 * currentLocation: the handler reads the request, removes it from pending, reports to the
 * scheduler and lets ProcessNext choose the next. A failed rewarded load may instead wait in a
 * coroutine and come back through RunRetry.
 */
#include "Game/Online/Ads/QueuedAdProvider.h"

#include "Game/Online/Ads/AdScheduler.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Text = Ref<System::String>;

namespace
{
std::string Utf8(const Text& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

Ref<System::Object> Line(const std::string& line)
{
    return Ref<System::Object>(System::String::New(("QueuedAdProvider: " + line).c_str()));
}

void Log(const std::string& line)
{
    ME::Debug::DebugLogMessage(Line(line));
}

void Warn(const std::string& line)
{
    ME::Debug::DebugLogWarningMessage(Line(line));
}

void Error(const std::string& line)
{
    ME::Debug::DebugLogErrorMessage(Line(line));
}

// The nearest integer, halves to the even one; what lies outside the 32-bit range is held at its
// ends, and what is not a number counts 0.
int32_t RoundHalfToEven(float value)
{
    // Tested first because the clamp below would let a NaN through, and converting one to an
    // integer is undefined.
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(static_cast<double>(value));
    // Clamped as a double since 2147483647 has no exact float; a float bound would round up to
    // 2147483648 and overflow the conversion. In the default rounding mode 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

// Compares contents, not references; a null text equals an empty one.
bool SameText(const Text& a, const Text& b)
{
    return Utf8(a) == Utf8(b);
}

int32_t IndexOf(const Ref<QueuedAdProvider::RequestList>& list, const Text& location)
{
    for (int32_t i = 0; !list.IsNull() && i < list->Count(); ++i)
        if (SameText((*list)[i]->location, location))
            return i;
    return -1;
}

std::string TypeText(const Ref<AdRequest>& request)
{
    return request->adType < 0 ? std::string("placement") : "type " + std::to_string(request->adType);
}

Ref<System::Collections::IEnumerator> RetryAfterWait(Ref<QueuedAdProvider> provider, Text location, float seconds)
{
    co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(seconds));
    provider->RunRetry(location);
}

Ref<System::Collections::IEnumerator> EnqueueAfterWait(Ref<QueuedAdProvider> provider, Ref<AdRequest> request,
                                                        float seconds)
{
    co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(seconds));
    // The wait is already over, so zero seconds makes EnqueueLater queue at once instead of
    // starting another coroutine.
    provider->EnqueueLater(request, 0.0f);
}
} // namespace

// --- The retry budget ---

void RetryBudget::Refill(int32_t tries, int32_t seconds)
{
    triesLeft = std::clamp(tries, 0, kMaxTries);
    waitSeconds = std::clamp(static_cast<float>(seconds), kMinWaitSeconds, kMaxWaitSeconds);
    waitedSeconds = 0.0f;
}

bool RetryBudget::TrySpend()
{
    // Both bounds must hold, and a refused try changes nothing. With 100 tries of 60 seconds the
    // time bound ends it first: the 60th wait brings the total to exactly 3600 and is allowed, the
    // 61st would make 3660. With 30 seconds the 100 tries run out at 3000.
    if (triesLeft <= 0 || waitedSeconds + waitSeconds > kMaxTotalSeconds)
        return false;
    triesLeft = triesLeft - 1;
    waitedSeconds = waitedSeconds + waitSeconds;
    return true;
}

// --- The provider ---

void QueuedAdProvider::EnsureLists()
{
    // Entry points call this first because they may run before the scheduler enables the provider.
    // Only what is null is made, so queued requests and a partly spent budget survive repeated
    // calls.
    if (pending.IsNull())
        pending = RequestList::New();
    if (loaded.IsNull())
        loaded = RequestList::New();
    if (retries.IsNull())
    {
        retries = SR::New<RetryBudget>();
        retries->Refill(tryCacheRewardedVideoAgainCount, tryCacheRewardedVideoAgainSecondsWaitTime);
    }
}

void QueuedAdProvider::OnSchedulerEnabled()
{
    Log("enabled");
    // A repeated enable keeps the lists and the budget. Only after OnSchedulerDisabled has cleared
    // the flag does enabling start with new ones.
    if (initialized)
        return;
    initialized = true;
    pending = RequestList::New();
    loaded = RequestList::New();
    // A null budget makes EnsureLists build one from the current settings.
    retries = nullptr;
    EnsureLists();
    FinishInitialization();
}

void QueuedAdProvider::ResetRetries()
{
    EnsureLists();
    retries->Refill(tryCacheRewardedVideoAgainCount, tryCacheRewardedVideoAgainSecondsWaitTime);
}

Ref<AdProviderFeatures> QueuedAdProvider::GetFeatures()
{
    Ref<AdProviderFeatures> features = SR::New<AdProviderFeatures>();
    features->interstitials = true;
    features->banner = true;
    features->rewardedVideos = true;
    return features;
}

void QueuedAdProvider::CachePlacementInterstitial(Text location)
{
    EnsureLists();
    // A cache request is dropped, not queued, while anything is pending. Show requests do not pass
    // this test and can queue behind other loads.
    if (pending->Count() > 0)
    {
        Warn("a load is pending, interstitial " + Utf8(location) + " not cached");
        return;
    }
    EnqueueInterstitial(SR::New<AdRequest>(false, location, false, -1));
}

void QueuedAdProvider::CachePlacementRewarded(Text location)
{
    EnsureLists();
    if (pending->Count() > 0)
    {
        Warn("a load is pending, rewarded video " + Utf8(location) + " not cached");
        return;
    }
    EnqueueRewarded(SR::New<AdRequest>(true, location, false, -1));
}

void QueuedAdProvider::ShowPlacementInterstitial(Text location)
{
    ShowOrQueue(SR::New<AdRequest>(false, location, true, -1));
}

void QueuedAdProvider::ShowPlacementRewarded(Text location)
{
    ShowOrQueue(SR::New<AdRequest>(true, location, true, -1));
}

void QueuedAdProvider::EnqueueLater(Ref<AdRequest> request, float seconds)
{
    if (request.IsNull())
        return;
    if (seconds > 0.0f)
    {
        StartCoroutine(EnqueueAfterWait(Ref<QueuedAdProvider>(this), request, seconds));
        return;
    }
    Enqueue(request);
}

void QueuedAdProvider::Enqueue(Ref<AdRequest> request)
{
    if (request->isRewarded)
        EnqueueRewarded(request);
    else
        EnqueueInterstitial(request);
}

// Call before RemoveCurrent, which clears the location this looks up. The result is never null:
// with no match it is a new request of type -1, so handlers can read its fields before
// RemoveCurrent tells them to stop.
Ref<AdRequest> QueuedAdProvider::CurrentRequest()
{
    const int32_t at = System::String::IsNullOrEmpty(currentLocation) ? -1 : IndexOf(pending, currentLocation);
    if (at >= 0)
        return (*pending)[at];
    Warn("no current request");
    return SR::New<AdRequest>(false, currentLocation, false, -1);
}

// False means the callback answers no pending load, and the handlers then return without raising
// an event. On success the cleared location marks the provider idle, which ProcessNext needs to
// choose again.
bool QueuedAdProvider::RemoveCurrent()
{
    if (System::String::IsNullOrEmpty(currentLocation))
    {
        Error("no load in flight");
        return false;
    }
    const int32_t at = IndexOf(pending, currentLocation);
    if (at < 0)
    {
        Error("the current location " + Utf8(currentLocation) + " is not pending");
        return false;
    }
    pending->RemoveAt(at);
    currentLocation = nullptr;
    return true;
}

// Does nothing while a location is loading. The chosen request stays in pending until its answer
// arrives, so that list also counts the load in flight.
void QueuedAdProvider::ProcessNext()
{
    if (System::String::IsNullOrEmpty(currentLocation) && pending->Count() > 0)
        currentLocation = (*pending)[0]->location;
}

// The report flag tells whether absence is an error: queuing a location passes false because it is
// often not loaded, while ShowOrQueue passes true after having found it.
bool QueuedAdProvider::RemoveLoaded(const Text& location, bool report)
{
    const int32_t at = IndexOf(loaded, location);
    if (at >= 0)
    {
        loaded->RemoveAt(at);
        return true;
    }
    if (report)
        Error("no loaded ad for " + Utf8(location));
    return false;
}

void QueuedAdProvider::EnqueueInterstitial(Ref<AdRequest> request)
{
    EnsureLists();
    const int32_t at = IndexOf(pending, request->location);
    if (at >= 0)
    {
        Ref<AdRequest> entry = (*pending)[at];
        if (entry->isRewarded)
            Error("a rewarded video is pending for " + Utf8(request->location));
        else if (request->showWhenLoaded)
            entry->showWhenLoaded = true;
        return;
    }
    // A location about to load again stops counting as loaded, which keeps it in at most one of
    // the two lists.
    RemoveLoaded(request->location, false);
    pending->Add(request);
    ProcessNext();
}

void QueuedAdProvider::EnqueueRewarded(Ref<AdRequest> request)
{
    EnsureLists();
    const int32_t at = IndexOf(pending, request->location);
    if (at >= 0)
    {
        if (!(*pending)[at]->isRewarded)
            Error("an interstitial is pending for " + Utf8(request->location));
        return;
    }
    RemoveLoaded(request->location, false);
    pending->Add(request);
    ProcessNext();
}

void QueuedAdProvider::ShowOrQueue(Ref<AdRequest> request)
{
    EnsureLists();
    const bool found = IndexOf(loaded, request->location) >= 0;
    Log(std::string(request->isRewarded ? "rewarded video " : "interstitial ") + Utf8(request->location) +
        (found ? " is loaded" : " is not loaded"));
    if (found)
    {
        if (request->isRewarded)
            AdScheduler::RaiseRewardedUnavailable(Ref<AdProviderBehaviour>(this), -1);
        RemoveLoaded(request->location, true);
        // The reload is queued with showWhenLoaded off; otherwise its completion would come back
        // here and start another round, without end.
        EnqueueLater(SR::New<AdRequest>(request->isRewarded, request->location, false, request->adType),
                     kReloadDelaySeconds);
        return;
    }
    // With the flag on, the load callback returns to ShowOrQueue, which then finds the location
    // loaded.
    Enqueue(SR::New<AdRequest>(request->isRewarded, request->location, true, request->adType));
}

void QueuedAdProvider::OnInterstitialLoaded()
{
    Log("interstitial loaded");
    EnsureLists();
    Ref<AdRequest> request = CurrentRequest();
    if (!RemoveCurrent())
        return;
    if (request->isRewarded)
        Error("a rewarded request loaded as an interstitial");
    loaded->Clear();
    loaded->Add(request);
    RaiseInterstitialCached(request->adType);
    // The request must already be in the loaded list here, or ShowOrQueue would queue another load
    // for it.
    if (request->showWhenLoaded)
        ShowOrQueue(request);
    ProcessNext();
}

void QueuedAdProvider::OnRewardedLoaded()
{
    Log("rewarded video loaded");
    EnsureLists();
    Ref<AdRequest> request = CurrentRequest();
    if (!RemoveCurrent())
        return;
    if (!request->isRewarded)
        Error("an interstitial request loaded as a rewarded video");
    const int32_t at = IndexOf(loaded, request->location);
    if (at >= 0)
        loaded->RemoveAt(at);
    loaded->Add(request);
    // A success restores the full budget, so tries and waiting are counted from the last loaded
    // rewarded video.
    ResetRetries();
    RaiseRewardedCached(request->adType);
    if (request->showWhenLoaded)
        ShowOrQueue(request);
    ProcessNext();
}

void QueuedAdProvider::OnInterstitialFailed(Text error)
{
    EnsureLists();
    Ref<AdRequest> request = CurrentRequest();
    Log("interstitial failed for " + TypeText(request) + ": " + Utf8(error));
    if (!RemoveCurrent())
        return;
    RaiseInterstitialFailed(request->adType);
    ProcessNext();
}

void QueuedAdProvider::OnRewardedFailed(Text error)
{
    EnsureLists();
    Ref<AdRequest> request = CurrentRequest();
    Log("rewarded video failed for " + TypeText(request) + ": " + Utf8(error));
    if (!RemoveCurrent())
        return;
    // At most one retry waits at a time. While one does, a further failure is reported at once
    // and, as the first test fails, spends no try. With the default settings the first failure
    // waits 30 seconds and leaves 99 tries; no failure event is raised for it.
    if (retryRoutine.IsNull() && retries->TrySpend())
    {
        Log("trying again in " + std::to_string(static_cast<int32_t>(retries->get_WaitSeconds())) + " s, " +
            std::to_string(retries->get_TriesLeft()) + " tries left");
        retryRoutine = StartCoroutine(RetryAfterWait(Ref<QueuedAdProvider>(this), request->location,
                                                     retries->get_WaitSeconds()));
    }
    else
        RaiseRewardedFailed(request->adType);
    ProcessNext();
}

void QueuedAdProvider::RunRetry(Text location)
{
    // Cleared before any return below, since a reference left here would keep OnRewardedFailed
    // from ever scheduling another retry.
    retryRoutine = nullptr;
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(this)))
        return;
    EnsureLists();
    // Other requests may have been queued or started during the wait; they take precedence and the
    // retry is given up.
    if (pending->Count() > 0)
    {
        Warn("a load is pending, the retry of " + Utf8(location) + " is dropped");
        return;
    }
    CachePlacementRewarded(location);
}

void QueuedAdProvider::OnDestroy()
{
    if (!retryRoutine.IsNull())
        StopCoroutine(retryRoutine);
    retryRoutine = nullptr;
}

void QueuedAdProvider::OnReward(Text name, float amount)
{
    const int32_t rounded = RoundHalfToEven(amount);
    Log("reward " + Utf8(name) + " " + std::to_string(rounded));
    AdScheduler::ReportReward(SR::New<AdReward>(name, rounded, 0));
}

// The ad's opening, closing, click and leaving the application are only logged; the queue advances
// on the loaded and failed callbacks.
void QueuedAdProvider::OnAdOpened()
{
    Log("ad opened");
}

void QueuedAdProvider::OnAdClosed()
{
    Log("ad closed");
}

void QueuedAdProvider::OnAdClicked()
{
    Log("ad clicked");
}

void QueuedAdProvider::OnAdLeftApplication()
{
    Log("left the application");
}

void QueuedAdProvider::OnNetworkNotice(Text text)
{
    Log("notice " + Utf8(text));
}

} // namespace Game::Online
