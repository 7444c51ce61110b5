/*
 * Lets a suite check which provider received which request, and in what order. Most overrides pass
 * a fixed operation word to Record, which adds one line to a trace shared by all instances, so the
 * label is what tells two providers apart. RegisterAdTestClasses has to run before a suite creates
 * a provider; after that, the suite acts and calls TakeTrace to collect what was recorded.
 */
#pragma once

#include "Game/Online/Ads/AdProviderBehaviour.h"

#include <string>
#include <vector>

// The advertising suites' own provider: it writes each call it receives into the suite's trace as
// "<label> <operation> <placement>" and has no network behind it.
namespace ad_test
{
using Mirel::ScriptRuntime::Ref;

// The calls, oldest first; emptied by Take.
std::vector<std::string>& Trace();
std::vector<std::string> TakeTrace();

class RecordingAdProvider final : public Game::Online::AdProviderBehaviour
{
    MIREL_CLASS(RecordingAdProvider, Game::Online::AdProviderBehaviour, "AdTests", "RecordingAdProvider")

    MIREL_FIELD(Ref<System::String>, label);
    // Returned as it stands by IsAuxiliaryAvailable; a test sets it to change the answer.
    MIREL_FIELD(bool, auxiliaryAvailable) = false;
    MIREL_FIELD(bool, moreAppsReady) = false;

    void CachePlacementInterstitial(Ref<System::String> placement) override { Record("cache", placement); }
    void ShowPlacementInterstitial(Ref<System::String> placement) override { Record("show", placement); }
    bool HasPlacementInterstitial(Ref<System::String> placement) override
    {
        Record("has", placement);
        // Ready for whatever placement is asked, so the answer never depends on an earlier cache
        // call.
        return true;
    }
    void ShowPlacementRewarded(Ref<System::String> placement) override { Record("showRewarded", placement); }
    void CachePlacementRewarded(Ref<System::String> placement) override { Record("cacheRewarded", placement); }
    // The option becomes part of the operation text: option 3 on label "s" records "s createBanner
    // 3".
    void CreateBanner(int32_t option) override { Record("createBanner " + std::to_string(option)); }
    void ShowBanner() override { Record("showBanner"); }
    void HideBanner() override { Record("hideBanner"); }
    void ShowMoreApps() override { Record("showMoreApps"); }
    void CacheMoreApps() override { Record("cacheMoreApps"); }
    // This query and the next leave no line, so polling them does not disturb an expected trace.
    bool HasMoreApps() override { return moreAppsReady; }
    bool IsAuxiliaryAvailable() override { return auxiliaryAvailable; }
    void RunAuxiliaryA() override { Record("auxiliaryA"); }
    void RunAuxiliaryB() override { Record("auxiliaryB"); }
    void OnSchedulerEnabled() override { Record("enabled"); }
    void OnSchedulerDisabled() override { Record("disabled"); }
    Ref<Game::Online::AdProviderFeatures> GetFeatures() override;
    MIREL_METHOD(CachePlacementInterstitial)
    MIREL_METHOD(ShowPlacementInterstitial)
    MIREL_METHOD(HasPlacementInterstitial)
    MIREL_METHOD(ShowPlacementRewarded)
    MIREL_METHOD(CachePlacementRewarded)
    MIREL_METHOD(CreateBanner)
    MIREL_METHOD(ShowBanner)
    MIREL_METHOD(HideBanner)
    MIREL_METHOD(ShowMoreApps)
    MIREL_METHOD(CacheMoreApps)
    MIREL_METHOD(HasMoreApps)
    MIREL_METHOD(IsAuxiliaryAvailable)
    MIREL_METHOD(RunAuxiliaryA)
    MIREL_METHOD(RunAuxiliaryB)
    MIREL_METHOD(OnSchedulerEnabled)
    MIREL_METHOD(OnSchedulerDisabled)
    MIREL_METHOD(GetFeatures)

private:
    // A null placement, the default, leaves the third part off, as in "s showBanner"; a null label
    // is written as "?".
    void Record(const std::string& operation, const Ref<System::String>& placement = nullptr);
};

void RegisterAdTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace ad_test
