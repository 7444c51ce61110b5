#include "Game/Levels/Startup/RatingDialogTrigger.h"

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

#include <gtest/gtest.h>

#include <string>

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

} // namespace
