#include "Game/Framework/Components/ApplicationPauseHandler.h"
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Online/Ads/AdProviderFacade.h"
#include "Game/Online/Ads/AdResultHooks.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Online/Ads/AdService.h"
#include "Game/Online/Ads/QueuedAdProvider.h"
#include "Game/Store/BannerShowCounter.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Platform/Services/AdSdkStandIn.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Online/AdTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Online::AdProviderBehaviour;
using Game::Online::AdScheduler;
using SR::Ref;
using Provider = AdScheduler::Provider;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::vector<std::string> Lines(std::initializer_list<const char*> lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}

// The scheduler, its providers and the SDK stand-in on the framework's headless engine, with a
// clock of the test's own and counters of the scheduler's public events.
class AdvertisingTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("AdTests.dll", &ad_test::RegisterAdTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        Mirel::Services::ResetAdSdkStandIn();
        Mirel::Services::DiscardWaitingAnswers();
        Mirel::Services::TakeJournal();
        ad_test::TakeTrace();
        // Each subscribed as soon as it is made: until then only this fixture, which the collector
        // does not scan, holds it.
        m_OnInterstitialFailed = AdScheduler::ProviderHandler::FromLambda([this](Provider) { ++m_InterstitialFailed; });
        AdScheduler::add_InterstitialFailedEvent(m_OnInterstitialFailed);
        m_OnRewardedFailed = AdScheduler::ProviderHandler::FromLambda([this](Provider) { ++m_RewardedFailed; });
        AdScheduler::add_RewardedFailedEvent(m_OnRewardedFailed);
        m_OnRewardedCached = AdScheduler::ProviderHandler::FromLambda([this](Provider) { ++m_RewardedCached; });
        AdScheduler::add_RewardedCachedEvent(m_OnRewardedCached);
        TakeLog();
    }

    void TearDown() override
    {
        AdScheduler::remove_InterstitialFailedEvent(m_OnInterstitialFailed);
        AdScheduler::remove_RewardedFailedEvent(m_OnRewardedFailed);
        AdScheduler::remove_RewardedCachedEvent(m_OnRewardedCached);
        Mirel::Services::DiscardWaitingAnswers();
        Mirel::Services::ResetAdSdkStandIn();
        ME::Time::set_timeScale(1.0f);
        // The objects the providers make for themselves.
        for (const char* name : {Game::Online::AdSdkBinding::kEventObjectName, Game::Online::FacadeAdProvider::kNetworkObjectName})
            for (Ref<ME::GameObject> made = ME::GameObject::Find(Text(name)); !made.IsNull();
                 made = ME::GameObject::Find(Text(name)))
                ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(made.Get()));
        FrameworkTest::TearDown();
    }

    // Real time since start reads the seconds from now on (the suite's clock is the hand-driven one).
    void SetRealtime(double seconds) { TestClock::now += seconds - static_cast<double>(ME::Time::get_realtimeSinceStartup()); }

    // An enabled scheduler (on awake) with the fall-back mode.
    Ref<AdScheduler> MakeScheduler(int32_t fallbackMode = 1)
    {
        Ref<ME::GameObject> object = MakeGameObject("Ads");
        object->SetActive(false);
        Ref<AdScheduler> scheduler = AddScript<AdScheduler>(object);
        scheduler->fallbackMode = fallbackMode;
        object->SetActive(true);
        return scheduler;
    }

    // A recording provider whose types 0 ... 5 have the placements "<label>-<type>".
    Ref<ad_test::RecordingAdProvider> MakeProvider(const char* label)
    {
        Ref<ad_test::RecordingAdProvider> provider = AddScript<ad_test::RecordingAdProvider>(MakeGameObject(label));
        provider->label = Text(label);
        for (int32_t type = 0; type < 6; ++type)
            provider->GetConfig(type)->placement = Text((std::string(label) + "-" + std::to_string(type)).c_str());
        return provider;
    }

    static Ref<ME::Component> AsComponent(const Ref<ad_test::RecordingAdProvider>& provider)
    {
        return Ref<ME::Component>(provider.Get());
    }

    // The stand-in's answers of the last frame reach the binding's events.
    void DeliverAnswers()
    {
        Mirel::Services::AdvanceServiceFrame(&QueueScriptMessage);
        SendMessage(GetScriptMessageQueue());
    }

    Ref<AdScheduler::ProviderHandler> m_OnInterstitialFailed, m_OnRewardedFailed, m_OnRewardedCached;
    int m_InterstitialFailed = 0;
    int m_RewardedFailed = 0;
    int m_RewardedCached = 0;
};

// --- The may-show rule ---

// Cooldown 2 minutes after a show at 100 s: an elapsed 120 s is not enough, 120.5 s is; a type never
// shown, or without a cooldown, is always allowed. The refusal is logged.
TEST_F(AdvertisingTest, TheCooldownRefusesUntilItHasPassedAndLogsTheRefusal)
{
    Ref<ad_test::RecordingAdProvider> provider = MakeProvider("p");
    struct Case
    {
        float cooldownMinutes;
        float lastShown;
        double now;
        bool allowed;
    };
    const Case cases[] = {
        {2.0f, 100.0f, 220.0, false}, {2.0f, 100.0f, 220.5, true}, {2.0f, 0.0f, 101.0, true},
        {0.0f, 100.0f, 100.5, true},  {-1.0f, 100.0f, 101.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.now);
        Ref<Game::Online::AdTypeConfig> config = provider->GetConfig(0);
        config->cooldownMinutes = c.cooldownMinutes;
        config->lastShownTime = c.lastShown;
        SetRealtime(c.now);
        TakeLog();
        EXPECT_EQ(provider->MayShow(0, AdProviderBehaviour::kStandard, false), c.allowed);
        EXPECT_EQ(TakeLog().find("AdProviderBehaviour: type 0 cooling down") != std::string::npos, !c.allowed);
    }
    // Flags, placements and types outside 0 ... 5 refuse silently.
    provider->GetConfig(1)->allowInterstitial = false;
    provider->GetConfig(2)->placement = Text("");
    EXPECT_FALSE(provider->MayShow(1, AdProviderBehaviour::kStandard, false));
    EXPECT_TRUE(provider->MayShow(1, AdProviderBehaviour::kRemovalExempt, false));
    EXPECT_FALSE(provider->MayShow(2, AdProviderBehaviour::kStandard, false));
    EXPECT_FALSE(provider->MayShow(6, AdProviderBehaviour::kStandard, false));
    EXPECT_FALSE(provider->MayShow(-1, AdProviderBehaviour::kStandard, false));
    EXPECT_EQ(TakeLog(), "");
}

// Inside the rewarded window a rewarded request shows an interstitial instead (or nothing) and
// still answers true; preloading asks each placement once.
TEST_F(AdvertisingTest, TheRewardedWindowAndPreloading)
{
    Ref<ad_test::RecordingAdProvider> provider = MakeProvider("p");
    Ref<Game::Online::AdTypeConfig> config = provider->GetConfig(3);
    config->allowRewarded = true;
    config->rewardedWindowMinutes = 10.0f;
    SetRealtime(50.0);
    EXPECT_TRUE(provider->ShowRewarded(3));
    EXPECT_EQ(provider->get_PendingRewardType(), 3);
    EXPECT_TRUE(provider->ShowRewarded(3));
    config->interstitialInsteadOfRewarded = false;
    EXPECT_TRUE(provider->ShowRewarded(3));
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"p showRewarded p-3", "p show p-3"}));

    // CacheAll twice asks each placement once; with ads removed only removal-exempt types are
    // preloaded as interstitials, rewarded placements regardless.
    Ref<ad_test::RecordingAdProvider> other = MakeProvider("q");
    other->GetConfig(0)->allowRemovalExempt = false;
    other->GetConfig(1)->allowRewarded = true;
    other->GetConfig(4)->preload = false;
    other->CacheAll(true);
    other->CacheAll(false);
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"q cacheRewarded q-1", "q cache q-1", "q cache q-2", "q cache q-3", "q cache q-5",
                                           "q cache q-0"}));
}

// --- The scheduler ---

// Type 1 is refused on the first launch through both entries and served on the next launch;
// ads removed block the standard, rewarded and banner requests only.
TEST_F(AdvertisingTest, FirstLaunchAndRemovedAdsBlockWhatTheyShould)
{
    for (const bool first : {true, false})
    {
        SCOPED_TRACE(first ? "first launch" : "second launch");
        Ref<AdScheduler> scheduler = MakeScheduler();
        EXPECT_EQ(scheduler->get_FirstLaunch(), first);
        Ref<ad_test::RecordingAdProvider> provider = MakeProvider("p");
        provider->GetConfig(0)->allowRewarded = true;
        for (const int32_t role : {0, 1, 10, 11, 12})
            scheduler->RegisterProvider(role, AsComponent(provider));
        ad_test::TakeTrace();
        TakeLog();
        AdScheduler::ShowAd(1);
        AdScheduler::ShowRemovalExemptAd(1);
        const std::string log = TakeLog();
        EXPECT_EQ(CountOf(log, "AdScheduler: ad type 1 skipped on the first launch"), first ? 2u : 0u) << log;
        AdScheduler::ShowAd(0);
        EXPECT_EQ(ad_test::TakeTrace(), first ? Lines({"p show p-0"})
                                              : Lines({"p show p-1", "p show p-1", "p show p-0"}));

        scheduler->adsRemoved = true;
        AdScheduler::ShowAd(0);
        AdScheduler::ShowRewardedAd(0);
        AdScheduler::ShowBanner();
        EXPECT_TRUE(ad_test::TakeTrace().empty());
        AdScheduler::ShowRemovalExemptAd(0);
        AdScheduler::HideBanner();
        AdScheduler::ShowMoreApps();
        EXPECT_EQ(ad_test::TakeTrace(), Lines({"p show p-0", "p hideBanner", "p showMoreApps"}));
        ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(scheduler->get_gameObject().Get()));
    }
}

// The advertisement buttons forward one request each to the scheduler's current provider, the
// last registered under the auxiliary role, and to no other; without a live one nothing happens.
TEST_F(AdvertisingTest, TheAdButtonsForwardOneRequestToTheCurrentProvider)
{
    Ref<AdScheduler> scheduler = MakeScheduler();
    Ref<ad_test::RecordingAdProvider> first = MakeProvider("a");
    Ref<ad_test::RecordingAdProvider> current = MakeProvider("b");
    scheduler->RegisterProvider(0, AsComponent(first));
    scheduler->RegisterProvider(AdScheduler::kAuxiliaryRole, AsComponent(first));
    scheduler->RegisterProvider(AdScheduler::kAuxiliaryRole, AsComponent(current));
    ad_test::TakeTrace();
    Game::Online::AdButtonForwarder::Forward();
    Game::Online::AdOfferButtonForwarder::Forward();
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"b auxiliaryA", "b auxiliaryA"}));

    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(current->get_gameObject().Get()));
    Game::Online::AdButtonForwarder::Forward();
    EXPECT_TRUE(ad_test::TakeTrace().empty()) << "a destroyed current provider";
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(scheduler->get_gameObject().Get()));
    ad_test::TakeTrace();
    Game::Online::AdButtonForwarder::Forward();
    EXPECT_TRUE(ad_test::TakeTrace().empty()) << "no scheduler";
}

// Sequential fall-back over three providers for type 2: only the first is asked; its failure
// moves on to the second; a report of a provider no longer trying, or of a disabled one, changes
// nothing; when all have failed no request is pending and no failure event is raised. A failure
// outside a request is passed on, except a disabled provider's.
TEST_F(AdvertisingTest, SequentialFallBackIgnoresStaleAndDisabledReports)
{
    Ref<AdScheduler> scheduler = MakeScheduler(1);
    Ref<ad_test::RecordingAdProvider> p1 = MakeProvider("p1");
    Ref<ad_test::RecordingAdProvider> p2 = MakeProvider("p2");
    Ref<ad_test::RecordingAdProvider> p3 = MakeProvider("p3");
    for (const auto& p : {p1, p2, p3})
        scheduler->RegisterProvider(2, AsComponent(p));
    ad_test::TakeTrace();

    AdScheduler::ShowAd(2);
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"p1 show p1-2"}));
    EXPECT_EQ(scheduler->get_PendingIndex(), 0);
    p3->RaiseInterstitialFailed(-1);
    EXPECT_EQ(scheduler->get_PendingIndex(), 0) << "p3 is not trying";
    p1->RaiseInterstitialFailed(-1);
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"p2 show p2-2"}));
    EXPECT_EQ(scheduler->get_PendingIndex(), 1);
    p1->RaiseInterstitialFailed(-1);
    p3->RaiseInterstitialFailed(2);
    EXPECT_EQ(scheduler->get_PendingIndex(), 1);
    EXPECT_TRUE(ad_test::TakeTrace().empty());
    // The provider now trying, once disabled, reports nothing more.
    p2->disabled = true;
    p2->RaiseInterstitialFailed(-1);
    EXPECT_EQ(scheduler->get_PendingIndex(), 1);
    p2->disabled = false;
    p2->RaiseInterstitialFailed(-1);
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"p3 show p3-2"}));
    p3->RaiseInterstitialFailed(-1);
    EXPECT_TRUE(scheduler->get_PendingProviders().IsNull());
    EXPECT_EQ(scheduler->get_PendingIndex(), -1);
    EXPECT_EQ(m_InterstitialFailed, 0);

    p1->RaiseInterstitialFailed(-1);
    EXPECT_EQ(m_InterstitialFailed, 1) << "no request in flight: passed on";
    p1->disabled = true;
    p1->RaiseInterstitialFailed(-1);
    p1->RaiseRewardedFailed(-1);
    p1->RaiseRewardedCached(-1);
    EXPECT_EQ(m_InterstitialFailed, 1);
    EXPECT_EQ(m_RewardedFailed, 0);
    EXPECT_EQ(m_RewardedCached, 0);
    EXPECT_FALSE(AdScheduler::IsRewardedVideoCached());
    p2->RaiseRewardedCached(-1);
    EXPECT_EQ(m_RewardedCached, 1);
    EXPECT_TRUE(AdScheduler::IsRewardedVideoCached());

    // In the other mode every showable provider is asked in one pass.
    scheduler->fallbackMode = 0;
    p1->disabled = false;
    AdScheduler::ShowAd(3);
    EXPECT_TRUE(ad_test::TakeTrace().empty()) << "nobody registered for type 3";
    for (const auto& p : {p1, p2, p3})
        scheduler->RegisterProvider(3, AsComponent(p));
    p2->GetConfig(3)->allowInterstitial = false;
    AdScheduler::ShowAd(3);
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"p1 show p1-3", "p3 show p3-3"}));
}

// One provider for six types gives six registry pairs and one providers entry; a component that is
// not a provider is refused with an error; the queries with no provider of the role answer true.
TEST_F(AdvertisingTest, RegistrationKeepsPairsAndProvidersOnce)
{
    Ref<AdScheduler> scheduler = MakeScheduler();
    Ref<ad_test::RecordingAdProvider> provider = MakeProvider("p");
    EXPECT_TRUE(AdScheduler::HasMoreApps());
    EXPECT_TRUE(AdScheduler::HasInterstitialForType(4));
    for (const int32_t type : {4, 5, 0, 1, 2, 3})
        scheduler->RegisterProvider(type, AsComponent(provider));
    EXPECT_EQ(scheduler->get_Registry()->Count(), 6);
    EXPECT_EQ(scheduler->get_Providers()->Count(), 1);
    TakeLog();
    scheduler->RegisterProvider(0, Ref<ME::Component>(AddScript<Tarnwell::GameStateFlags>(MakeGameObject("Flags")).Get()));
    EXPECT_NE(TakeLog().find("AdScheduler: not an advertisement provider: Flags"), std::string::npos);
    scheduler->RegisterProvider(0, nullptr);
    EXPECT_EQ(scheduler->get_Registry()->Count(), 6);

    AdScheduler::Disable();
    EXPECT_FALSE(AdScheduler::AdsEnabled());
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"p disabled"}));
    AdScheduler::ShowAd(0);
    EXPECT_NE(TakeLog().find("AdScheduler: no provider registry, the scheduler is not enabled"), std::string::npos);
    EXPECT_TRUE(ad_test::TakeTrace().empty());
}

// The reward stamp: -1 before a reward, the seconds since one, and -1 with the stamp cleared when
// the clock went back before it.
TEST_F(AdvertisingTest, SecondsSinceTheLastReward)
{
    MakeScheduler();
    EXPECT_EQ(AdScheduler::SecondsSinceLastReward(), -1.0f);
    AdScheduler::ReportReward(SR::New<Game::Online::AdReward>(Text("r"), 5, 0));
    EXPECT_EQ(AdScheduler::get_PendingRewards()->Count(), 1);
    const float since = AdScheduler::SecondsSinceLastReward();
    EXPECT_GE(since, 0.0f);
    EXPECT_LT(since, 5.0f);
    ME::PlayerPrefs::SetInt(Text(AdScheduler::kRewardStampKey), AdScheduler::CurrentTimeTenths() + 100);
    AdScheduler::Disable();
    AdScheduler::Enable();
    EXPECT_EQ(AdScheduler::get_PendingRewards()->Count(), 0) << "emptied on enable";
    EXPECT_EQ(AdScheduler::SecondsSinceLastReward(), -1.0f);
    EXPECT_EQ(ME::PlayerPrefs::GetInt(Text(AdScheduler::kRewardStampKey), 7), 0);
}

// --- The advertising SDK's provider ---

// Over the SDK stand-in: a show without a loaded ad fails a frame later and the scheduler moves on;
// an empty location shows and caches the default one; a load failure for another location raises
// nothing; the completed rewarded video grants its reward and makes the provider unavailable.
TEST_F(AdvertisingTest, TheSdkProviderShowsCachesAndReportsThroughTheStandIn)
{
    Ref<AdScheduler> scheduler = MakeScheduler(1);
    Ref<Game::Online::AdService> service = AddScript<Game::Online::AdService>(MakeGameObject("Sdk"));
    service->GetConfig(0)->placement = Text("Level");
    service->GetConfig(0)->allowRewarded = true;
    scheduler->RegisterProvider(0, Ref<ME::Component>(service.Get()));
    Ref<ad_test::RecordingAdProvider> second = MakeProvider("p2");
    scheduler->RegisterProvider(0, AsComponent(second));
    service->OnSchedulerEnabled();
    EXPECT_TRUE(service->get_Subscribed());
    Mirel::Services::TakeJournal();
    ad_test::TakeTrace();

    AdScheduler::ShowAd(0);
    EXPECT_EQ(Mirel::Services::TakeJournal(),
              Lines({"AdSdk.ShowInterstitial(location=\"Level\")", "AdSdk.CacheInterstitial(location=\"Level\")"}));
    DeliverAnswers();
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"p2 show p2-0"})) << "not loaded: the next provider";
    EXPECT_TRUE(Game::Online::AdSdkBinding::HasInterstitial(Text("Level")));
    Mirel::Services::TakeJournal();

    // The default location, whose failure outside a request is passed on, and a failure elsewhere
    // that raises nothing.
    scheduler->CancelPendingRequest();
    service->ShowPlacementInterstitial(Text(""));
    EXPECT_EQ(Mirel::Services::TakeJournal(),
              Lines({"AdSdk.ShowInterstitial(location=\"Default\")", "AdSdk.CacheInterstitial(location=\"Default\")"}));
    EXPECT_EQ(service->get_LastInterstitialLocation()->ToUTF8(), "Default");
    DeliverAnswers();
    EXPECT_EQ(m_InterstitialFailed, 1);
    Mirel::Services::SetAdSdkLoadsFail("Other", true);
    Game::Online::AdSdkBinding::CacheInterstitial(Text("Other"));
    DeliverAnswers();
    EXPECT_EQ(m_InterstitialFailed, 1);
    Mirel::Services::TakeJournal();
    service->ShowPlacementRewarded(Text(""));
    EXPECT_EQ(Mirel::Services::TakeJournal()[0], "AdSdk.ShowRewardedVideo(location=\"\")");

    // A rewarded video completed without reward listeners still leaves the provider unavailable.
    service->OnRewardedCached(Text("Level"));
    EXPECT_TRUE(AdScheduler::IsRewardedVideoCached());
    Mirel::Services::SetAdSdkReward("Level", 7);
    Mirel::Services::ScriptAdSdkAnswer("Level", Mirel::Services::AdSdkAnswer::Reward);
    DeliverAnswers();
    EXPECT_FALSE(AdScheduler::IsRewardedVideoCached());
    Ref<AdScheduler::RewardList> rewards = AdScheduler::get_PendingRewards();
    ASSERT_EQ(rewards->Count(), 1);
    EXPECT_EQ((*rewards)[0]->amount, 7);
    EXPECT_EQ((*rewards)[0]->name->ToUTF8(), Game::Online::AdService::kRewardName);

    service->OnSchedulerDisabled();
    EXPECT_FALSE(service->get_Subscribed());
    service->OnInterstitialCached(Text("Level"));
    TakeLog();
}

// The more-apps page freezes the game while it is up: two freezes and one release keep time scale 0
// and 1 frame a second; the last release restores the values of the first freeze; a freeze
// without a camera still stops time; a release without a freeze changes nothing.
TEST_F(AdvertisingTest, TheMoreAppsPageFreezesTheGameWhileItIsUp)
{
    using Tarnwell::ApplicationPauseHandler;
    ME::Time::set_timeScale(0.5f);
    ME::Application::set_targetFrameRate(30);
    TakeLog();
    ApplicationPauseHandler::UnfreezeAfterOverlay(false);
    EXPECT_NE(TakeLog().find("Application resumed without a pause"), std::string::npos);
    EXPECT_EQ(ApplicationPauseHandler::freezeCount, 0);
    EXPECT_EQ(ME::Time::get_timeScale(), 0.5f);

    Ref<Game::Online::AdService> service = AddScript<Game::Online::AdService>(MakeGameObject("Sdk"));
    service->OnSchedulerEnabled();
    service->ShowMoreApps();
    EXPECT_FALSE(service->get_Frozen()) << "until the page is there";
    DeliverAnswers();
    EXPECT_TRUE(service->get_Frozen());
    EXPECT_TRUE(service->HasMoreApps());
    ApplicationPauseHandler::FreezeForOverlay(false);
    EXPECT_EQ(ApplicationPauseHandler::freezeCount, 2);
    // Another finish detail leaves the freeze; a closing one releases this provider's freeze only.
    service->OnMoreAppsFinished(Text("MoreApps"), Text("opened"));
    EXPECT_TRUE(service->get_Frozen());
    service->ShowMoreApps();
    DeliverAnswers();
    EXPECT_EQ(ApplicationPauseHandler::freezeCount, 2) << "one freeze per provider";
    Mirel::Services::ScriptAdSdkAnswer("MoreApps", Mirel::Services::AdSdkAnswer::Closed);
    DeliverAnswers();
    EXPECT_FALSE(service->get_Frozen());
    EXPECT_EQ(ME::Time::get_timeScale(), 0.0f);
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 1);
    ApplicationPauseHandler::UnfreezeAfterOverlay(false);
    EXPECT_EQ(ME::Time::get_timeScale(), 0.5f);
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 30);
    EXPECT_FALSE(ApplicationPauseHandler::IsFrozen());
    service->OnSchedulerDisabled();
    TakeLog();
}

// --- The queued provider ---

// With the default settings the hundredth consecutive rewarded failure still schedules a retry 30 s
// later and the hundred-and-first is reported; an interstitial load empties the loaded ones, a
// rewarded one does not; a destroyed provider runs no pending retry.
TEST_F(AdvertisingTest, TheQueuedProviderRetriesWithinItsBudget)
{
    Ref<Game::Online::QueuedAdProvider> queued = AddScript<Game::Online::QueuedAdProvider>(MakeGameObject("Queued"));
    queued->OnSchedulerEnabled();
    EXPECT_EQ(queued->get_RetriesLeft(), 100);
    int failures = 0;
    Ref<AdScheduler::ProviderTypeHandler> onFailed =
        AdScheduler::ProviderTypeHandler::FromLambda([&failures](Provider, int32_t) { ++failures; });
    AdScheduler::RewardedFailed += onFailed.Get();
    ME::Time::set_timeScale(100.0f);

    queued->CachePlacementRewarded(Text("R"));
    for (int attempt = 1; attempt <= 101; ++attempt)
    {
        SCOPED_TRACE(attempt);
        ASSERT_EQ(queued->get_CurrentLocation()->ToUTF8(), "R");
        queued->OnRewardedFailed(Text("no fill"));
        if (attempt == 101)
            break;
        ASSERT_TRUE(queued->get_RetryPending());
        ASSERT_EQ(failures, 0);
        const float start = ME::Time::get_time();
        for (int frame = 0; frame < 100 && queued->get_RetryPending(); ++frame)
            Frame();
        ASSERT_FALSE(queued->get_RetryPending());
        EXPECT_GE(ME::Time::get_time() - start, 30.0f);
        EXPECT_LT(ME::Time::get_time() - start, 33.0f);
    }
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(queued->get_RetryPending());
    EXPECT_EQ(queued->get_RetriesLeft(), 0);

    // Loads: a rewarded load keeps the loaded ones, an interstitial load empties them.
    queued->CachePlacementRewarded(Text("A"));
    queued->OnRewardedLoaded();
    EXPECT_EQ(queued->get_RetriesLeft(), 100) << "refilled by a success";
    queued->CachePlacementRewarded(Text("B"));
    queued->OnRewardedLoaded();
    EXPECT_EQ(queued->get_Loaded()->Count(), 2);
    queued->CachePlacementInterstitial(Text("C"));
    queued->OnInterstitialLoaded();
    ASSERT_EQ(queued->get_Loaded()->Count(), 1);
    EXPECT_EQ((*queued->get_Loaded())[0]->location->ToUTF8(), "C");
    // A second cache while one is pending is refused; a callback while idle changes nothing.
    queued->CachePlacementRewarded(Text("D"));
    TakeLog();
    queued->CachePlacementInterstitial(Text("E"));
    EXPECT_NE(TakeLog().find("a load is pending, interstitial E not cached"), std::string::npos);
    queued->OnRewardedLoaded();
    queued->OnRewardedLoaded();
    EXPECT_NE(TakeLog().find("no load in flight"), std::string::npos);

    // Bounds: a wait of 0 s is held at the least wait, and the total waiting is capped.
    Ref<Game::Online::RetryBudget> budget = SR::New<Game::Online::RetryBudget>();
    budget->Refill(1000000, 0);
    EXPECT_EQ(budget->get_WaitSeconds(), Game::Online::RetryBudget::kMinWaitSeconds);
    EXPECT_EQ(budget->get_TriesLeft(), Game::Online::RetryBudget::kMaxTries);
    budget->Refill(10, 1000);
    int spent = 0;
    while (budget->TrySpend())
        ++spent;
    EXPECT_EQ(spent, 6) << "600 s each, 3600 s in all";

    // A destroyed provider's pending retry never runs.
    queued->CachePlacementRewarded(Text("F"));
    queued->OnRewardedFailed(Text("no fill"));
    ASSERT_TRUE(queued->get_RetryPending());
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(queued->get_gameObject().Get()));
    TakeLog();
    Frames(40);
    EXPECT_EQ(TakeLog(), "");
    AdScheduler::RewardedFailed -= onFailed.Get();
}

// --- The facade's and the secondary network's providers ---

// A pause and a resume while initialized reach the facade's Pause, Resume and then auxiliary B once;
// interstitials reach the facade only after the ready notice; options other than the three reach
// no provider; the reward map's two keys make the reward.
TEST_F(AdvertisingTest, TheFacadeProviderForwardsWhileInitialized)
{
    Ref<Game::Online::FacadeAdProvider> facade = AddScript<Game::Online::FacadeAdProvider>(MakeGameObject("Facade"));
    EXPECT_FALSE(facade->IsAuxiliaryAvailable()) << "before the first enabling";
    facade->OnSchedulerEnabled();
    EXPECT_TRUE(facade->get_Initialized());
    EXPECT_FALSE(ME::GameObject::Find(Text(Game::Online::FacadeAdProvider::kNetworkObjectName)).IsNull());
    TakeLog();
    facade->OnApplicationPause(true);
    facade->OnApplicationPause(false);
    EXPECT_EQ(CountOf(TakeLog(), "FacadeAdProvider: auxiliary B"), 1u);
    facade->OnApplicationPause(false);
    EXPECT_EQ(CountOf(TakeLog(), "FacadeAdProvider: auxiliary B"), 0u) << "a resume without a pause";
    EXPECT_TRUE(Game::Online::AdProviderFacade::GetInstance()->IsInitialized());

    Ref<Game::Online::FacadeAdProvider::RewardMap> values = Game::Online::FacadeAdProvider::RewardMap::New();
    values->Set(Text("amount"), SR::Box<int32_t>(3));
    Ref<AdScheduler::RewardList> rewards = AdScheduler::get_PendingRewards();
    const int32_t before = rewards->Count();
    facade->OnReward(values);
    EXPECT_EQ(rewards->Count(), before) << "a map without its second key";
    values->Set(Text("total"), SR::Box<double>(12.5));
    facade->OnReward(values);
    ASSERT_EQ(rewards->Count(), before + 1);
    EXPECT_EQ((*rewards)[before]->amount, 3);
    EXPECT_EQ((*rewards)[before]->total, 12);

    Ref<Game::Online::SecondaryAdProvider> secondary =
        AddScript<Game::Online::SecondaryAdProvider>(MakeGameObject("Secondary"));
    secondary->OnSchedulerEnabled();
    EXPECT_TRUE(secondary->get_Started());
    int failed = 0;
    Ref<AdScheduler::ProviderTypeHandler> onFailed =
        AdScheduler::ProviderTypeHandler::FromLambda([&failed](Provider, int32_t type) { failed += type == -1; });
    AdScheduler::InterstitialFailed += onFailed.Get();
    secondary->OnAdFailed();
    AdScheduler::InterstitialFailed -= onFailed.Get();
    EXPECT_EQ(failed, 1);
    TakeLog();
}

// --- The banner counter ---

// Two enabled requests and one disabled keep the banner; none hides it; nothing shows before the
// start-up delay ends or while the gate is shut.
TEST_F(AdvertisingTest, TheBannerFollowsItsRequests)
{
    Ref<AdScheduler> scheduler = MakeScheduler();
    Ref<ad_test::RecordingAdProvider> banner = MakeProvider("b");
    scheduler->RegisterProvider(12, AsComponent(banner));
    Ref<ME::GameObject> host = MakeGameObject("Host");
    Ref<Tarnwell::GameStateFlags> flags = AddScript<Tarnwell::GameStateFlags>(host);
    Ref<Game::Online::BannerShowCounter> counter = AddScript<Game::Online::BannerShowCounter>(host);
    Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> requests;
    for (const char* name : {"R1", "R2", "R3"})
    {
        requests.push_back(MakeGameObject(name, host));
        AddScript<Game::Online::BannerShowRequest>(requests.back());
    }
    Frames(2);
    ad_test::TakeTrace();
    EXPECT_EQ(counter->get_RequestCount(), 3);
    EXPECT_TRUE(counter->get_Delaying());
    Frames(200);
    EXPECT_FALSE(counter->get_Delaying());
    EXPECT_TRUE(ad_test::TakeTrace().empty()) << "the gate is shut";
    flags->gateOpen = true;
    requests[2]->SetActive(false);
    requests[2]->SetActive(true);
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"b showBanner"}));
    requests[2]->SetActive(false);
    EXPECT_EQ(counter->get_RequestCount(), 2);
    EXPECT_TRUE(ad_test::TakeTrace().empty());
    requests[0]->SetActive(false);
    requests[1]->SetActive(false);
    EXPECT_EQ(counter->get_RequestCount(), 0);
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"b hideBanner"}));
    // The ad-free unlock hides the banner.
    Game::Store::PurchaseHandler::AdFreeUnlocked.Raise();
    EXPECT_EQ(ad_test::TakeTrace(), Lines({"b hideBanner"}));
    TakeLog();
}
} // namespace
