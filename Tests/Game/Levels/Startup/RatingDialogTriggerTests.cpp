#include "Game/Levels/Startup/RatingDialogTrigger.h"
#include "Game/Levels/Startup/RateButton.h"

#include "Game/GameNames.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Online/StorePageLinks.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Levels/Run/RunScoreTestScripts.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Progress/LevelRegistry.h"
#include "Platform/Host/OpenURL.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/TestSupport/PointerClicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelState;
using Game::GameNames::kRatingDialogKey;
using Game::GameNames::kRatingDialogShownValue;
using profile_test::Text;
using SR::Ref;

constexpr const char* kWorlds = "Id,World,Index,Budget\nW1,1,1,0\n";
constexpr const char* kLevels = "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,"
                                "Stars,PresetBridge,StartsDriving,AlternateStart\n"
                                "A,W1,Canyon,test,true,false,false,1000,0,0,0,3,false,false,false\n"
                                "B,W1,Ridge,test,true,false,false,1000,0,0,0,0,false,false,false\n";
constexpr const char* kHidden = "None";

// The URLs the engine's opener was handed while a test's launcher was set.
std::vector<std::string> g_Opened;
void RecordLaunch(const char* const* argv)
{
    g_Opened.push_back(argv[1] != nullptr ? argv[1] : "");
}

// A loaded fresh profile, the level registry over two levels, and below them a level scene with its
// state machine and, on its screen, the keyed values, whose dialog key starts at kHidden.
class RatingDialogTriggerTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("RunScoreTests.dll", &run_score_test::RegisterRunScoreTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        profile_test::UsePersistentFolder();
        profile_test::ClearPersistentFolder();
        CreateRuntimeSceneManager();
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName("Canyon");

        Ref<ME::GameObject> game = MakeGameObject("Game");
        AddScript<Game::Levels::GameStartup>(game);
        AddScript<Game::Persistence::ProfileStore>(game);
        AddScript<Game::Persistence::ProfileSerializer>(game);
        m_Profile = AddScript<Game::Persistence::PlayerProfile>(game);
        Ref<ME::GameObject> levels = MakeGameObject("Levels", game);
        levels->SetActive(false);
        AddScript<level_test::TablesDouble>(levels)->SetTables(kWorlds, kLevels);
        m_Levels = AddScript<Game::LevelRegistry>(levels);
        levels->SetActive(true);
        for (int i = 0; i < 10 && !m_Levels->get_IsReady(); ++i)
            Frame();
        ASSERT_TRUE(m_Levels->get_IsReady()) << TakeLog();

        m_Scene = MakeGameObject("Level", levels);
        AddScript<level_test::PendingRequestDouble>(m_Scene);
        m_Machine = AddScript<Game::LevelStateMachine>(m_Scene);
        // The keyed values read their entries as they wake.
        m_Screen = MakeGameObject("Screen", m_Scene);
        m_Screen->SetActive(false);
        m_States = AddScript<Tarnwell::KeyedValues>(m_Screen);
        Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
        entry->key = Text(kRatingDialogKey);
        entry->initialValue = Text(kHidden);
        m_States->entries = Tarnwell::KeyedValues::EntryArray::New(1);
        (*m_States->entries)[0] = entry;
        m_Screen->SetActive(true);
        Frames(3);
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        TakeLog();
    }
    void TearDown() override
    {
        FrameworkTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    // Selects the level, lets the trigger decide once at the state given, and tells whether the
    // dialog was opened; the key is set back afterwards.
    bool Opens(int32_t levelIndex, LevelState state, const char* listed = "A")
    {
        Ref<Game::LevelRecord> level = (*m_Levels->get_Levels())[levelIndex];
        m_Levels->SetSelected(level->get_World(), level);
        m_Machine->state = int32_t(state);
        Ref<ME::GameObject> host = MakeGameObject("Rating", m_Screen);
        host->SetActive(false);
        Ref<Game::RatingDialogTrigger> trigger = AddScript<Game::RatingDialogTrigger>(host);
        trigger->levelIds->Add(Text("Z"));
        trigger->levelIds->Add(Text(listed));
        host->SetActive(true);
        Frames(2);
        const bool opened = m_States->Matches(Text(kRatingDialogKey), Text(kRatingDialogShownValue));
        m_States->SetValue(Text(kRatingDialogKey), Text(kHidden));
        ME::Object::DestroyImmediate(Ref<ME::Object>(host.Get()), false);
        return opened;
    }
    Ref<Game::Online::StorePageLinks> MakeStorePage(int32_t kind)
    {
        Ref<Game::Online::StorePageLinks> links = AddScript<Game::Online::StorePageLinks>(MakeGameObject("Store"));
        links->selectedStoreKind = kind;
        return links;
    }

    Ref<Game::Persistence::PlayerProfile> m_Profile;
    Ref<Game::LevelRegistry> m_Levels;
    Ref<ME::GameObject> m_Scene;
    Ref<ME::GameObject> m_Screen;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Tarnwell::KeyedValues> m_States;
};

TEST_F(RatingDialogTriggerTest, OpensOnlyInAListedLevelPlayedForAPlayerWhoHasNotRated)
{
    EXPECT_FALSE(Opens(0, LevelState::Building)) << "no store-page settings";
    Ref<Game::Online::StorePageLinks> links = MakeStorePage(Game::GameNames::kNoStorePageKind);
    EXPECT_FALSE(Opens(0, LevelState::Building)) << "a store kind without a page";
    links->selectedStoreKind = 0;

    struct Case
    {
        const char* name;
        int32_t level;
        LevelState state;
        bool opens;
    };
    const Case cases[] = {
        {"listed, building", 0, LevelState::Building, true},   {"listed, driving", 0, LevelState::Driving, true},
        {"listed, replay", 0, LevelState::StartReplay, false}, {"listed, paused", 0, LevelState::Paused, false},
        {"not listed", 1, LevelState::Building, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Opens(c.level, c.state), c.opens) << c.name << TakeLog();

    // Only a 1 whose check holds counts as rated.
    m_Profile->set_RatingDialogDone(2);
    EXPECT_TRUE(Opens(0, LevelState::Building)) << "value 2";
    m_Profile->set_RatingDialogDone(1);
    m_Profile->model->ratingDialogDone->word3 ^= 1;
    EXPECT_TRUE(Opens(0, LevelState::Building)) << "a 1 whose check fails";

    // Once rated, no listed level opens it.
    m_Profile->set_RatingDialogDone(1);
    for (LevelState state : {LevelState::Building, LevelState::Driving, LevelState::StartReplay, LevelState::Paused})
        EXPECT_FALSE(Opens(0, state)) << int32_t(state);
    EXPECT_FALSE(Opens(1, LevelState::Building, "B"));
}

// The rate button marks the player as rated, which keeps every listed level from opening the
// dialog again, and opens the configured store's rating page with the trimmed id.
TEST_F(RatingDialogTriggerTest, TheRateButtonMarksThePlayerRatedAndOpensTheStoresRatingPage)
{
    Ref<Game::Online::StorePageLinks> links = MakeStorePage(1);
    links->storeId1 = Text("  123456789 ");
    ASSERT_TRUE(Opens(0, LevelState::Building));
    Ref<ME::GameObject> object = MakeGameObject("Rate", m_Screen);
    object->SetActive(false);
    Ref<ME::UI::Button> button = AddScript<ME::UI::Button>(object);
    AddScript<Game::RateButton>(object);
    object->SetActive(true);
    Frames(2);
    g_Opened.clear();
    Mirel::Host::SetURLLauncherForTesting(&RecordLaunch);
    ClickWith(button);
    Mirel::Host::SetURLLauncherForTesting(nullptr);
    EXPECT_TRUE(m_Profile->get_RatingDialogDone());
    EXPECT_EQ(g_Opened, std::vector<std::string>{"https://store1.mirel.example/rate/123456789"}) << TakeLog();
    EXPECT_FALSE(Opens(0, LevelState::Building));
}

// Each store's rating page is its prefix and the id; store 5 tells a bundle identifier from a
// product id. An unset or empty id opens nothing and says nothing; a store outside 0 to 6 has no
// id, and its page, asked for directly, is warned of.
TEST_F(RatingDialogTriggerTest, EachStoreOpensItsOwnRatingPageAndAnUnknownOneNone)
{
    Ref<Game::Online::StorePageLinks> links = MakeStorePage(0);
    links->storeId0 = Text("111");
    links->storeId2 = Text("9a8b7c6d-0000-1111-2222-333344445555");
    links->storeId5 = Text("ABCDE12345");
    links->storeId6 = Text(" ");
    struct Case
    {
        int32_t store;
        const char* id; // set on store 5 when given
        const char* opened;
    };
    const Case cases[] = {
        {0, nullptr, "https://store0.mirel.example/rate/111"},
        {2, nullptr, "https://store2.mirel.example/review/9a8b7c6d-0000-1111-2222-333344445555"},
        {5, nullptr, "https://store5.mirel.example/rate/product/ABCDE12345"},
        {5, "com.mirel.game", "https://store5.mirel.example/rate/bundle/com.mirel.game"},
        {1, nullptr, nullptr},  // unset
        {6, nullptr, nullptr},  // white space only
        {99, nullptr, nullptr}, // no store
        {-1, nullptr, nullptr},
    };
    Mirel::Host::SetURLLauncherForTesting(&RecordLaunch);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.store);
        if (c.id != nullptr)
            links->storeId5 = Text(c.id);
        links->selectedStoreKind = c.store;
        g_Opened.clear();
        Game::Online::StorePageLinks::OpenRatePage();
        EXPECT_EQ(g_Opened, c.opened != nullptr ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
        EXPECT_EQ(TakeLog().find(Game::Online::StorePageLinks::kUnknownStoreWarning), std::string::npos);
    }
    g_Opened.clear();
    Game::Online::StorePageLinks::OpenRateUrl(7, Text("111"));
    Mirel::Host::SetURLLauncherForTesting(nullptr);
    EXPECT_TRUE(g_Opened.empty());
    EXPECT_NE(TakeLog().find(std::string(Game::Online::StorePageLinks::kUnknownStoreWarning) + "7"), std::string::npos);
}

} // namespace
