#include "Game/Framework/Components/ApplicationRestarter.h"
#include "Game/Levels/Startup/AdProviderSetup.h"
#include "Game/Levels/Startup/GameServicesBinding.h"
#include "Game/Online/GameServices/LudovaneBackends.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Online/Ads/AdProviders.h"
#include "Game/Online/PushNotificationSettings.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Presentation/BackgroundSetup.h"
#include "Game/Store/InAppStore.h"
#include "Game/UI/SideScene.h"
#include "Game/Utilities/ReleaseConfiguration.h"
#include "Platform/Host/HostScreen.h"
#include "Platform/Services/AdSdkStandIn.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "Game/Store/PurchaseHandler.h"
#include "Platform/Tween/TweenRegistry.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Levels::AdProviderSetup;
using Game::Levels::GameServicesBinding;
using Game::Levels::GameStartup;
using AdProvider = Game::Online::AdProviderBehaviour;
using SR::Ref;

constexpr const char* kMenuLine = "GameStartup: loading the scene Menu";
constexpr const char* kStartLines = "GameStartup: started\nGameStartup: looking for the entry scene's marker\n";

// Whether the lines occur in the log in this order, each as a whole line.
bool InOrder(const std::string& log, std::initializer_list<const char*> lines)
{
    size_t from = 0;
    for (const char* line : lines)
    {
        from = ("\n" + log).find("\n" + std::string(line) + "\n", from);
        if (from == std::string::npos)
            return false;
        from += 1;
    }
    return true;
}

// The log's message lines, without the source-location trailers and blank lines between them.
std::string Messages(const std::string& log)
{
    std::string kept;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find_first_not_of(' ') != std::string::npos && line.rfind("(Filename:", 0) != 0)
            kept += line + "\n";
        start = end + 1;
    }
    return kept;
}

// The set-up's own lines of the log.
std::string SetupLines(const std::string& log)
{
    std::string kept;
    const std::string messages = Messages(log);
    size_t start = 0;
    while (start < messages.size())
    {
        const size_t end = messages.find('\n', start);
        const std::string line = messages.substr(start, end - start);
        if (line.rfind("AdProviderSetup:", 0) == 0)
            kept += line + "\n";
        start = end + 1;
    }
    return kept;
}

std::vector<std::string> Lines(std::initializer_list<const char*> lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}

// The start scene's components on the headless engine, a fresh save folder for the profile, and
// an empty service journal and tween kit for each test.
class GameStartupTest : public profile_test::SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        Mirel::Host::SetHostScreenRefreshRate(Mirel::Host::kHeadlessScreenRefreshRate);
        Mirel::Tween::ClearTweens();
        Mirel::Services::TakeJournal();
        TakeLog();
    }
    void TearDown() override
    {
        // The advertising SDK binding's event object, which its provider makes.
        for (Ref<ME::GameObject> made = ME::GameObject::Find(profile_test::Text(Game::Online::AdSdkBinding::kEventObjectName));
             !made.IsNull(); made = ME::GameObject::Find(profile_test::Text(Game::Online::AdSdkBinding::kEventObjectName)))
            ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(made.Get()));
        Mirel::Host::SetHostScreenRefreshRate(Mirel::Host::kHeadlessScreenRefreshRate);
        SaveFolderTest::TearDown();
    }

    // An inactive object, so that components added to it wake only once their fields are set.
    Ref<ME::GameObject> MakeInactive(const char* name)
    {
        Ref<ME::GameObject> object = MakeGameObject(name);
        object->SetActive(false);
        return object;
    }
    const void* ActiveScene() { return GetRuntimeSceneManager()->GetActiveScene(); }
};

// The frame pacing follows the screen's refresh rate within [50, 100]; without the release
// configuration's marker the start-up then only starts the advertisements, and the scene stays.
TEST_F(GameStartupTest, PacesFramesByTheRefreshRateAndOutsideTheEntrySceneOnlyStartsTheAdvertisements)
{
    struct Case
    {
        int32_t refreshRate;
        int32_t frameRate;
    };
    const Case cases[] = {{120, 100}, {30, 50}, {60, 60}, {100, 100}, {49, 50}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.refreshRate);
        Mirel::Host::SetHostScreenRefreshRate(c.refreshRate);
        const void* scene = ActiveScene();
        Ref<ME::GameObject> object = MakeInactive("Start");
        Ref<GameStartup> startup = AddScript<GameStartup>(object);
        startup->pushEnabled = false;
        startup->pushValue1 = profile_test::Text("key-1");
        object->SetActive(true);
        Frames(3);
        EXPECT_EQ(ME::Application::get_targetFrameRate(), c.frameRate);
        EXPECT_EQ(Messages(TakeLog()), kStartLines);
        EXPECT_EQ(Mirel::Services::TakeJournal(),
                  Lines({"PushNotifications.SetDisabled(disabled=\"true\")",
                         "PushNotifications.SetValue(name=\"firstValue\", value=[redacted])",
                         "PushNotifications.SetValue(name=\"secondValue\", value=[redacted])",
                         "Advertising.Start()"}));
        EXPECT_EQ(ActiveScene(), scene);
        EXPECT_TRUE(Game::Online::PushNotificationSettings::get_Disabled());
        ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(object.Get()));
    }
}

// In the entry scene the start-up waits for the profile (which itself waits for the start-up),
// starts the advertisements, runs the background set-up and loads the menu scene.
TEST_F(GameStartupTest, InTheEntrySceneWaitsForTheProfileThenLoadsTheMenu)
{
    for (const bool withProfile : {true, false})
    {
        SCOPED_TRACE(withProfile ? "with a profile" : "without a profile");
        Ref<ME::GameObject> object = MakeGameObject("Game");
        AddScript<Game::ReleaseConfiguration>(object);
        AddScript<Game::Presentation::BackgroundSetup>(object);
        Ref<GameStartup> startup = AddScript<GameStartup>(object);
        Ref<Game::Persistence::PlayerProfile> profile;
        if (withProfile)
        {
            AddScript<Game::Persistence::ProfileStore>(object);
            AddScript<Game::Persistence::ProfileSerializer>(object);
            profile = AddScript<Game::Persistence::PlayerProfile>(object);
        }
        std::string log;
        for (int i = 0; i < 10 && !Contains(log, kMenuLine); ++i)
        {
            Frame();
            log += Messages(TakeLog());
        }
        EXPECT_TRUE(InOrder(log, {"GameStartup: started", "GameStartup: looking for the entry scene's marker",
                                  "GameStartup: profile ready, starting the advertisements", kMenuLine}))
            << log;
        EXPECT_EQ(startup->get_Profile().Get(), static_cast<Tarnwell::InjectableBehaviour*>(profile.Get()));
        if (withProfile)
        {
            EXPECT_TRUE(profile->get_IsLoaded());
        }
        const std::vector<std::string> journal = Mirel::Services::TakeJournal();
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "Advertising.Start()"), 1);

        // A later scene's start-up component, while the entry scene's lives, does nothing.
        Ref<ME::GameObject> later = MakeGameObject("Level");
        AddScript<GameStartup>(later);
        Frames(3);
        EXPECT_EQ(Messages(TakeLog()), "GameStartup: the game has started already; this scene's start-up does nothing\n");
        EXPECT_EQ(Mirel::Services::TakeJournal().size(), 3u);
        ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(later.Get()));
        ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(object.Get()));
        Frame();
        TakeLog();
    }
}

// The first restart clears the tween kit and hands the restart to a new application restarter; a
// second one only logs.
TEST_F(GameStartupTest, ASecondRestartOnlyLogs)
{
    Ref<GameStartup> startup = AddScript<GameStartup>(MakeGameObject("Start"));
    Frames(2);
    TakeLog();
    Mirel::Tween::StartTween(0.5f);
    Mirel::Tween::StartTween(1.0f);
    Mirel::Tween::SetTweenDefaults({2.0f, false, false});

    startup->StartOwnedRoutine(startup->Restart());
    startup->StartOwnedRoutine(startup->Restart());
    Frame();
    EXPECT_EQ(Messages(TakeLog()), "GameStartup: restarting the game\nGameStartup: a restart is already running\n");
    EXPECT_TRUE(startup->get_RestartRunning());
    EXPECT_EQ(Mirel::Tween::GetLiveTweenCount(), 0u);
    EXPECT_EQ(Mirel::Tween::GetTweenDefaults(), Mirel::Tween::TweenDefaults());
    Ref<System::TypeArrayOf<Tarnwell::ApplicationRestarter>> restarters =
        ME::Object::FindObjectsOfType<Tarnwell::ApplicationRestarter>();
    ASSERT_EQ(restarters->GetLength(), 1);
    // Taken away before its three seconds are up.
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>((*restarters)[0]->get_gameObject().Get()));
}

// Slot kinds resolve to the provider components on the object; the shared types go to the last
// present provider of A, B and C.
TEST_F(GameStartupTest, SlotsServeTheAdvertisementTypesByTheirProviders)
{
    Ref<ME::GameObject> object = MakeInactive("Ads");
    Ref<AdProvider> network(AddScript<Game::Online::NetworkAdProvider>(object).Get());
    Ref<AdProvider> video(AddScript<Game::Online::VideoAdProvider>(object).Get());
    Ref<AdProvider> mediation(AddScript<Game::Online::MediationAdProvider>(object).Get());
    Ref<Game::Online::PromotionAdProvider> promotion = AddScript<Game::Online::PromotionAdProvider>(object);
    Ref<AdProviderSetup> setup = AddScript<AdProviderSetup>(object);
    setup->slotA = 1;
    setup->slotB = 0;
    setup->slotC = 5;
    object->SetActive(true);
    // Each type has A's provider first, then C's.
    for (int32_t type = 0; type <= 5; ++type)
    {
        Ref<AdProviderSetup::ProviderList> found = setup->GetProviders(type);
        ASSERT_EQ(found->Count(), 2) << type;
        EXPECT_EQ((*found)[0].Get(), network.Get()) << type;
        EXPECT_EQ((*found)[1].Get(), video.Get()) << type;
    }
    EXPECT_EQ(setup->get_Registry()->Count(), 12 + 3);
    EXPECT_EQ(setup->get_Providers()->Count(), 3);
    EXPECT_EQ(AdProviderSetup::FirstProvider(11).Get(), network.Get());
    EXPECT_EQ(AdProviderSetup::FirstProvider(10).Get(), network.Get());
    EXPECT_EQ(AdProviderSetup::FirstProvider(12).Get(), mediation.Get());
    EXPECT_EQ(setup->get_BannerProvider().Get(), mediation.Get());
    // G's promotion provider has no application id.
    EXPECT_EQ(AdProviderSetup::FirstProvider(13).Get(), nullptr);
    EXPECT_EQ(SetupLines(TakeLog()), "AdProviderSetup: the promotion provider has no application id\n");

    struct Case
    {
        int32_t kind;
        AdProvider* expected;
        const char* log;
    };
    promotion->applicationId = profile_test::Text("app");
    const Case cases[] = {
        {0, nullptr, ""},
        {1, network.Get(), ""},
        {2, nullptr, "AdProviderSetup: provider kind not supported: 2\n"},
        {3, nullptr, "AdProviderSetup: provider kind not supported: 3\n"},
        {4, mediation.Get(), ""},
        {5, video.Get(), ""},
        {6, promotion.Get(), ""},
        {7, nullptr, "AdProviderSetup: provider kind not supported: 7\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(setup->ProviderFor(c.kind).Get(), c.expected);
        EXPECT_EQ(Messages(TakeLog()), c.log);
    }
}

// A stored ad-free preference suppresses the advertisements once and is cleared for the next
// start; the refresh hands the suppression to E's provider, and to A, B and C's only while
// advertisements are not suppressed.
TEST_F(GameStartupTest, TheAdFreePreferenceSuppressesOnceAndTheRefreshHandsOnTheState)
{
    for (const bool suppressed : {true, false})
    {
        SCOPED_TRACE(suppressed ? "suppressed" : "not suppressed");
        ME::PlayerPrefs::SetInt(profile_test::Text(AdProviderSetup::kAdFreeKey), suppressed ? 1 : 0);
        Ref<ME::GameObject> object = MakeInactive("Ads");
        AddScript<Game::Online::NetworkAdProvider>(object);
        AddScript<Game::Online::VideoAdProvider>(object);
        Ref<AdProviderSetup> setup = AddScript<AdProviderSetup>(object);
        setup->slotC = 5;
        setup->slotF = 0;
        setup->slotG = 0;
        object->SetActive(true);
        EXPECT_EQ(setup->get_AdsSuppressed(), suppressed);
        EXPECT_EQ(ME::PlayerPrefs::GetInt(profile_test::Text(AdProviderSetup::kAdFreeKey), 0), 0);
        EXPECT_EQ(SetupLines(TakeLog()), suppressed ? "AdProviderSetup: advertisements suppressed for this player\n" : "");

        Mirel::Services::TakeJournal();
        setup->RefreshProviders();
        const std::string state = suppressed ? "true" : "false";
        // The registered providers in the order of their first registration: A's network provider
        // first.
        std::vector<std::string> expected = {"Advertising.Refresh(provider=\"NetworkAdProvider\")",
                                             "AdSdk.CacheMoreApps(location=\"MoreApps\")"};
        expected.push_back("Advertising.SetSuppressed(provider=\"NetworkAdProvider\", suppressed=\"" + state + "\")");
        if (!suppressed)
            expected.push_back("Advertising.SetSuppressed(provider=\"VideoAdProvider\", suppressed=\"false\")");
        EXPECT_EQ(Mirel::Services::TakeJournal(), expected);
        ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(object.Get()));
    }
}

// The binding hands the sibling back end to the service; without one it reports and has none.
TEST_F(GameStartupTest, TheGameServicesBindingTakesItsSiblingBackEnd)
{
    for (const bool withBackend : {true, false})
    {
        SCOPED_TRACE(withBackend ? "with a back end" : "without one");
        Ref<ME::GameObject> object = MakeInactive("Services");
        if (withBackend)
            AddScript<Game::Online::JournalGameServicesBackend>(object);
        Ref<GameServicesBinding> binding = AddScript<GameServicesBinding>(object);
        binding->SignInOnStart = true;
        object->SetActive(true);
        EXPECT_EQ(binding->get_Backend().IsNull(), !withBackend);
        EXPECT_EQ(Game::Online::Ludovane::get_InstanceIfExists().Get(), binding.Get());
        if (withBackend)
        {
            EXPECT_EQ(Mirel::Services::TakeJournal(),
                      Lines({"GameServices.SetImplementation(implementation=\"JournalGameServicesBackend\")",
                             "GameCenter.Authenticate(showLoginScreen=\"true\", player=[redacted])"}));
            TakeLog();
        }
        else
        {
            EXPECT_TRUE(Mirel::Services::TakeJournal().empty());
            EXPECT_EQ(Messages(TakeLog()), "GameServicesBinding: no game services back end on this object\n");
        }
        ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(object.Get()));
        // The achievements binding's manager, which the back end's sign-in made, outlives scenes.
        Ref<ME::GameObject> manager = ME::GameObject::Find(SR::Ref<System::String>(System::String::New("GameCenterManager")));
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(manager.Get())))
            ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(manager.Get()));
        Mirel::Services::DiscardWaitingAnswers();
    }
}
// The side-scene routines hand the side scene's view a completion (a dialog also the argument) and
// resume once it is closed; without the view the routine fails on the missing object.
TEST_F(GameStartupTest, TheSideSceneRoutinesWaitForTheViewToClose)
{
    Ref<GameStartup> startup = AddScript<GameStartup>(MakeGameObject("Start"));
    Frames(2);
    Ref<ME::GameObject> side = MakeGameObject("Side");
    Ref<Game::UI::SideSceneDialog> dialog = AddScript<Game::UI::SideSceneDialog>(side);
    Ref<Game::UI::SideScenePanel> panel = AddScript<Game::UI::SideScenePanel>(side);
    Ref<System::Object> argument(profile_test::Text("level 3").Get());

    Ref<Tarnwell::RoutineRunner> withArgument = startup->StartOwnedRoutine(GameStartup::ShowSideScene(argument));
    Ref<Tarnwell::RoutineRunner> without = startup->StartOwnedRoutine(GameStartup::ShowSidePanel());
    Frames(2);
    EXPECT_TRUE(dialog->opened);
    EXPECT_EQ(dialog->argument.Get(), argument.Get());
    EXPECT_TRUE(panel->opened);
    EXPECT_EQ(withArgument->get_State(), Tarnwell::OperationState::Running);
    dialog->Close();
    Frames(2);
    EXPECT_EQ(withArgument->get_State(), Tarnwell::OperationState::Completed);
    EXPECT_EQ(without->get_State(), Tarnwell::OperationState::Running);
    panel->Close();
    Frames(2);
    EXPECT_EQ(without->get_State(), Tarnwell::OperationState::Completed);

    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(panel.Get()));
    Ref<Tarnwell::RoutineRunner> missing = startup->StartOwnedRoutine(GameStartup::ShowSidePanel());
    Frames(2);
    EXPECT_EQ(missing->get_State(), Tarnwell::OperationState::Failed);
    TakeLog();
}
// The start scene's advertisement object as the game ships it: enabling registers its providers
// through the scheduler, starts the advertising SDK and then caches the more-apps page and the
// configured placements; the SDK's answers come back a frame later as the scheduler's events.
TEST_F(GameStartupTest, TheShippedAdvertisementObjectStartsTheSdkAndCachesInOrder)
{
    Mirel::Services::ResetAdSdkStandIn();
    Ref<ME::GameObject> object = MakeInactive("Game");
    Ref<Game::Online::NetworkAdProvider> network = AddScript<Game::Online::NetworkAdProvider>(object);
    Ref<Game::Online::MediationAdProvider> mediation = AddScript<Game::Online::MediationAdProvider>(object);
    Ref<AdProviderSetup> setup = AddScript<AdProviderSetup>(object);
    network->GetConfig(0)->placement = profile_test::Text("Level");
    int32_t cached = 0;
    Ref<AdProviderSetup::ProviderHandler> onCached =
        AdProviderSetup::ProviderHandler::FromLambda([&cached](AdProviderSetup::Provider) { ++cached; });
    AdProviderSetup::add_InterstitialCachedEvent(onCached);
    object->SetActive(true);

    EXPECT_TRUE(AdProviderSetup::AdsEnabled());
    EXPECT_EQ(setup->get_Providers()->Count(), 2);
    EXPECT_EQ(AdProviderSetup::FirstProvider(0).Get(), network.Get());
    EXPECT_EQ(AdProviderSetup::FirstProvider(11).Get(), network.Get());
    EXPECT_EQ(setup->get_BannerProvider().Get(), mediation.Get());
    EXPECT_EQ(Mirel::Services::TakeJournal(),
              Lines({"AdSdk.Init(firstAppId=[redacted], firstSignature=[redacted], secondAppId=[redacted], "
                     "secondSignature=[redacted], firstSessionInterstitials=\"true\")",
                     "Advertising.Refresh(provider=\"NetworkAdProvider\")",
                     "AdSdk.CacheMoreApps(location=\"MoreApps\")",
                     "Advertising.SetSuppressed(provider=\"NetworkAdProvider\", suppressed=\"false\")",
                     "AdSdk.CacheInterstitial(location=\"Level\")"}));
    Mirel::Services::AdvanceServiceFrame(&QueueScriptMessage);
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(cached, 1);
    EXPECT_TRUE(AdProviderSetup::HasMoreApps());
    AdProviderSetup::remove_InterstitialCachedEvent(onCached);
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(object.Get()));
    TakeLog();
}

// A profile with advertisements removed at awake, or the purchase handler's ad-free unlock later,
// suppresses them for good: switched off at the back end and remembered for the next start. A
// destroyed set-up hears no more unlocks.
TEST_F(GameStartupTest, AnAdFreeProfileSuppressesTheAdvertisementsPermanently)
{
    Ref<ME::GameObject> game = MakeGameObject("Game");
    AddScript<GameStartup>(game);
    AddScript<Game::Persistence::ProfileStore>(game);
    AddScript<Game::Persistence::ProfileSerializer>(game);
    Ref<Game::Persistence::PlayerProfile> profile = AddScript<Game::Persistence::PlayerProfile>(game);
    for (int i = 0; i < 10 && !profile->get_IsLoaded(); ++i)
        Frame();
    ASSERT_TRUE(profile->get_IsLoaded());
    const Ref<System::String> key = profile_test::Text(AdProviderSetup::kAdFreeKey);

    for (const bool atAwake : {true, false})
    {
        SCOPED_TRACE(atAwake ? "at awake" : "by the unlock");
        profile->set_AdFree(atAwake);
        Mirel::Services::TakeJournal();
        Ref<AdProviderSetup> setup = AddScript<AdProviderSetup>(MakeGameObject("Ads"));
        EXPECT_EQ(setup->get_AdsSuppressed(), atAwake);
        if (!atAwake)
        {
            // Disabled and enabled again, the set-up still hears the unlock once.
            AdProviderSetup::Disable();
            AdProviderSetup::Enable();
            EXPECT_FALSE(setup->get_AdsSuppressed());
            Game::Store::PurchaseHandler::AdFreeUnlocked.Raise();
        }
        EXPECT_TRUE(setup->get_AdsSuppressed());
        EXPECT_EQ(ME::PlayerPrefs::GetInt(key, 0), 1);
        EXPECT_EQ(Mirel::Services::TakeJournal(), Lines({"Advertising.SwitchOff()"}));
        ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(setup->get_gameObject().Get()));
        Game::Store::PurchaseHandler::AdFreeUnlocked.Raise();
        EXPECT_TRUE(Mirel::Services::TakeJournal().empty());
        ME::PlayerPrefs::SetInt(key, 0);
    }
    TakeLog();
}

// The information line is logged once per process; the device line each time.
TEST_F(GameStartupTest, TheInformationLineIsLoggedOnce)
{
    Ref<ME::GameObject> object = MakeInactive("Start");
    Ref<GameStartup> startup = AddScript<GameStartup>(object);
    startup->infoText = profile_test::Text("build 7");
    startup->adsEnabled = true;
    startup->LogDeviceInfo();
    startup->LogDeviceInfo();
    const std::string log = Messages(TakeLog());
    EXPECT_EQ(CountOf(log, "GameStartup info: build 7 True\n"), 1u) << log;
    EXPECT_EQ(CountOf(log, "GameStartup device: "), 2u) << log;
    EXPECT_FALSE(startup->get_AdFree());
}
// The continue routine loads the menu only when the profile is absent or
// ready; a profile that is not ready is reported once and the scene stays.
TEST_F(GameStartupTest, TheContinueRoutineLoadsTheMenuOnlyForAReadyOrAbsentProfile)
{
    Ref<GameStartup> startup = AddScript<GameStartup>(MakeGameObject("Start"));
    Frames(2);
    TakeLog();
    startup->StartOwnedRoutine(startup->ContinueRoutine());
    Frames(2);
    EXPECT_TRUE(InOrder(Messages(TakeLog()), {kMenuLine}));

    // Never injected: its object stays inactive.
    Ref<ME::GameObject> waiting = MakeInactive("Profile");
    Ref<Game::Persistence::PlayerProfile> profile = AddScript<Game::Persistence::PlayerProfile>(waiting);
    startup->profile = Ref<Tarnwell::InjectableBehaviour>(profile.Get());
    startup->StartOwnedRoutine(startup->ContinueRoutine());
    Frames(2);
    EXPECT_EQ(Messages(TakeLog()), "GameStartup: the profile is not ready; the menu is not loaded\n");
}

// A first scene the player was started with is loaded once, in place of the menu, when the start-up
// hands over; every later hand-over loads the menu.
TEST_F(GameStartupTest, AFirstSceneReplacesTheMenuOnce)
{
    GameStartup::SetFirstScene("TestGapTruss");
    Ref<GameStartup> startup = AddScript<GameStartup>(MakeGameObject("Start"));
    Frames(2);
    TakeLog();
    startup->StartOwnedRoutine(startup->ContinueRoutine());
    Frames(2);
    std::string log = Messages(TakeLog());
    EXPECT_TRUE(Contains(log, "GameStartup: loading the scene TestGapTruss")) << log;
    EXPECT_FALSE(Contains(log, kMenuLine)) << log;
    startup->StartOwnedRoutine(startup->ContinueRoutine());
    Frames(2);
    log = Messages(TakeLog());
    EXPECT_TRUE(Contains(log, kMenuLine)) << log;
    EXPECT_FALSE(Contains(log, "TestGapTruss")) << log;
}
} // namespace
