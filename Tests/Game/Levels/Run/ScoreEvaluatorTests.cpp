#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Levels/Views/BuildingDisplayBindings.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Bridge/Parts/StressDisplay.h"
#include "Game/Levels/Run/CollectCounter.h"
#include "Game/Levels/Startup/GameServicesBinding.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Online/GameServices/LudovaneBackends.h"
#include "Game/Levels/Run/Stunts.h"
#include "Game/Levels/Run/VehicleCollectTracker.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Progress/LevelResultProcessor.h"
#include "Game/Levels/Views/ScoreCounterText.h"
#include "Game/Levels/Views/ScoreText.h"
#include "Game/Levels/Views/StateBoundComponents.h"
#include "Game/Levels/Menu/WorldLevelList.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Levels/Startup/ProfileAutoSaver.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Levels/Run/RunScoreTestScripts.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Online/AnalyticsEventReporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::CollectCounter;
using Game::LevelRecord;
using Game::LevelState;
using Game::RunResult;
using Game::ScoreEvaluator;
using Game::VehicleBody;
using Game::VehicleTriggerZone;
using Game::Persistence::PlayerProfile;
using Game::Persistence::ProfileAutoSaver;
using profile_test::Text;
using SR::Ref;

constexpr const char* kWorlds = "Id,World,Index,Budget\nW1,1,1,0\n";
// Two levels of one world: the first, played here, with a budget of 1000 and no goals.
constexpr const char* kLevels = "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,"
                                "Stars,PresetBridge,StartsDriving,AlternateStart\n"
                                "A,W1,Canyon,test,true,false,false,1000,0,0,0,3,false,false,false\n"
                                "B,W1,Ridge,test,true,false,false,1000,0,0,0,0,false,false,false\n";
constexpr int kFramesPastDelay = 60;

// A level scene with everything the evaluator reads: the bridge suites' controller; the loaded
// profile with its store, serializer and saver, and the level registry over two levels with the
// first selected; below them, on "Level", the state machine, the vehicle registry holding two parked cars
// (its own spawning switched off), the destruction score, the stunt ledger, the star counter, the
// analytics reporter, a goal zone and the zone list; then the evaluator. The state stands in
// Building, and the profile file is the fresh profile's.
class ScoreEvaluatorTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("RunScoreTests.dll", &run_score_test::RegisterRunScoreTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        UseJointPrefab();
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
        m_Profile = AddScript<PlayerProfile>(game);
        m_Saver = AddScript<ProfileAutoSaver>(game);
        // The achievements and leaderboards service over the simulated platform, quiet.
        AddScript<Game::Online::LudovaneSimulatedBackend>(game);
        m_Services = AddScript<Game::Levels::GameServicesBinding>(game);
        m_Services->Verbose = false;
        Game::Online::Ludovane::SignIn();
        Ref<ME::GameObject> levels = MakeGameObject("Levels", game);
        levels->SetActive(false);
        AddScript<level_test::TablesDouble>(levels)->SetTables(kWorlds, kLevels);
        m_Levels = AddScript<Game::LevelRegistry>(levels);
        levels->SetActive(true);
        for (int i = 0; i < 10 && !m_Levels->get_IsReady(); ++i)
            Frame();
        ASSERT_TRUE(m_Levels->get_IsReady()) << TakeLog();
        m_Level = (*m_Levels->get_Levels())[0];
        m_Levels->SetSelected(m_Level->get_World(), m_Level);

        // Below the registry and the saver, which the level's lookups find on the way up.
        m_Scene = MakeGameObject("Level", levels);
        AddScript<level_test::PendingRequestDouble>(m_Scene);
        m_Machine = AddScript<Game::LevelStateMachine>(m_Scene);
        AddScript<Game::GameSoundTrigger>(m_Scene);
        m_Vehicles = AddScript<Game::VehicleRegistry>(m_Scene);
        m_Destruction = AddScript<Game::DestructionScore>(m_Scene);
        m_Ledger = AddScript<Game::StuntLedger>(m_Scene);
        m_Stars = AddScript<CollectCounter>(m_Scene);
        AddScript<Game::Online::AnalyticsEventReporter>(m_Scene);
        m_Goal = MakeZone(VehicleTriggerZone::kGoalKind);
        Frames(3);
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        // The registry's spawning has its own suite: these cars stay where the test put them.
        m_Machine->RemoveTransitionListener(
            Game::StateTransitionCallback::Bind<&Game::VehicleRegistry::OnDrivingStarted>(m_Vehicles));
        m_Machine->RemoveTransitionListener(
            Game::StateTransitionCallback::Bind<&Game::VehicleRegistry::OnDrivingStopped>(m_Vehicles));
        Ref<ME::GameObject> parked = MakeGameObject("Parked");
        parked->SetActive(false);
        for (const char* name : {"Car", "Truck"})
            m_Cars.push_back(AddScript<VehicleBody>(MakeGameObject(name, parked)));
        m_Evaluator = StartEvaluator();
        m_SavedProfile = ProfileFile();
        TakeLog();
    }
    void TearDown() override
    {
        Game::Persistence::LocalFileStore::BeforeReplace = nullptr;
        BridgeTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    Ref<VehicleTriggerZone> MakeZone(int32_t kind)
    {
        Ref<VehicleTriggerZone> zone = AddScript<VehicleTriggerZone>(MakeGameObject("Zone", m_Scene));
        zone->kind = kind;
        return zone;
    }
    // The zone list and the evaluator, after every zone the test made; the run's events logged.
    Ref<ScoreEvaluator> StartEvaluator()
    {
        Ref<ME::GameObject> host = MakeGameObject("Evaluation", m_Scene);
        AddScript<Game::VehicleTriggerZoneList>(host);
        Ref<ScoreEvaluator> evaluator = AddScript<ScoreEvaluator>(host);
        Frames(2);
        evaluator->add_Won(Game::RunEndedHandler::FromLambda([this] { m_Events.push_back("Won"); }));
        evaluator->add_Failed(Game::RunEndedHandler::FromLambda([this] { m_Events.push_back("Failed"); }));
        return evaluator;
    }

    // Building to Driving with the two cars on the road.
    void StartRun()
    {
        m_Machine->SetState(LevelState::Driving);
        m_Vehicles->vehicles->Clear();
        for (const Ref<VehicleBody>& car : m_Cars)
            m_Vehicles->vehicles->Add(car);
    }
    void Arrive(const Ref<VehicleTriggerZone>& zone)
    {
        for (const Ref<VehicleBody>& car : m_Cars)
            zone->RegisterVehicle(car);
    }
    // A bridge of one free joint: its price is the bridge's cost.
    void BuildBridgeCosting(int32_t cost)
    {
        if (m_Controller->GetJoints(false)->Count() == 0)
            m_Controller->CreateJoint(false, 0.0f, 4.0f);
        m_Controller->jointPrice = cost;
    }
    std::string ProfileFile()
    {
        return profile_test::FileText(SR::ToUTF8(Game::Persistence::ProfileStore::GetProfilePath().Get()));
    }
    // The level's progress as the profile file has it: "best/stars/completed", or "none".
    std::string StoredProgress(const char* levelId)
    {
        Ref<Game::Persistence::ProfileModel> model;
        const std::string bytes = ProfileFile();
        Ref<Game::Persistence::ByteArray> array = Game::Persistence::ByteArray::New(int32_t(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            (*array)[int32_t(i)] = uint8_t(bytes[i]);
        if (!SR::New<Game::Persistence::ProfileSerializer>()->TryDeserialize(array, model))
            return "unreadable";
        for (const Ref<Game::Persistence::LevelRecord>& level : *model->levels)
            if (SR::ToUTF8(level->secondaryId.Get()) == levelId)
                return std::to_string(level->stars) + "/" + std::to_string(level->completions) + "/" +
                       (level->flag ? "completed" : "open");
        return "none";
    }
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events;
        events.swap(m_Events);
        return events;
    }

    Ref<PlayerProfile> m_Profile;
    Ref<ProfileAutoSaver> m_Saver;
    Ref<Game::LevelRegistry> m_Levels;
    Ref<LevelRecord> m_Level;
    Ref<ME::GameObject> m_Scene;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::VehicleRegistry> m_Vehicles;
    Ref<Game::DestructionScore> m_Destruction;
    Ref<Game::StuntLedger> m_Ledger;
    Ref<CollectCounter> m_Stars;
    Ref<VehicleTriggerZone> m_Goal;
    Mirel::ScriptRuntime::TracedVector<Ref<VehicleBody>> m_Cars;
    Ref<ScoreEvaluator> m_Evaluator;
    Ref<Game::Levels::GameServicesBinding> m_Services;

    // The stars leaderboard's last score, sent or waiting to be; -1 for none.
    int64_t StarsScore()
    {
        for (const Ref<Game::Online::LudovaneLeaderboard>& entry : *m_Services->Leaderboards)
            if (System::String::Equals(entry->Id, System::String::New(ScoreEvaluator::kStarsLeaderboardId)))
                return std::max({entry->Pending, entry->Sent, entry->Confirmed});
        return -2;
    }
    std::string m_SavedProfile;
    std::vector<std::string> m_Events;
};

// The budget is checked at the goal on the built cost: one over fails, even with every goal met,
// and stores nothing; at the budget the run wins, stores the level and saves the profile.
TEST_F(ScoreEvaluatorTest, ABudgetOfAThousandFailsABridgeOfOneThousandAndOneAndWinsOneOfAThousand)
{
    BuildBridgeCosting(1001);
    StartRun();
    Arrive(m_Goal);
    EXPECT_TRUE(m_Evaluator->get_IsEvaluating());
    EXPECT_TRUE(m_Evaluator->get_AllVehiclesInZone());
    Frames(kFramesPastDelay);
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::Failed);
    EXPECT_EQ(m_Machine->GetState(), int32_t(LevelState::Result));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"Failed"});
    EXPECT_FALSE(m_Level->get_Completed());
    EXPECT_EQ(ProfileFile(), m_SavedProfile);

    m_Machine->SetState(LevelState::Building);
    BuildBridgeCosting(1000);
    StartRun();
    EXPECT_FALSE(m_Evaluator->HasResult());
    Arrive(m_Goal);
    Frames(kFramesPastDelay);
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::Won);
    EXPECT_EQ(m_Machine->GetState(), int32_t(LevelState::Result));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"Won"});
    EXPECT_TRUE(m_Level->get_Completed());
    EXPECT_TRUE(m_Evaluator->get_IsNewBestScore());
    EXPECT_EQ(StoredProgress("A"), "0/0/completed");
    // The won run posts the stars of every level, none here.
    EXPECT_EQ(StarsScore(), 0) << TakeLog();
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScoreEvaluatorTest, TheGoalCheckWantsBudgetScoreFrontFlipsAndBackFlips)
{
    struct Case
    {
        const char* name;
        int32_t cost, scoreGoal, score, frontGoal, frontFlips, backGoal, backFlips;
        bool won;
    };
    const Case cases[] = {
        {"over budget", 1001, 0, 0, 0, 0, 0, 0, false},
        {"at the budget", 1000, 0, 0, 0, 0, 0, 0, true},
        {"one short of the score", 0, 5000, 4999, 0, 0, 0, 0, false},
        {"at the score", 0, 5000, 5000, 0, 0, 0, 0, true},
        {"two front flips of two, no back flips asked", 0, 0, 0, 2, 2, 0, 0, true},
        {"one front flip of two", 0, 0, 0, 2, 1, 0, 0, false},
        {"one back flip of two", 0, 0, 0, 0, 0, 2, 1, false},
        {"negative goals pass", 0, -1, 0, -1, 0, -1, 0, true},
    };
    Ref<Game::LevelDefinition> definition = m_Level->get_Definition();
    for (const Case& c : cases)
    {
        BuildBridgeCosting(c.cost);
        definition->scoreGoal = c.scoreGoal;
        definition->stuntGoalC = c.frontGoal;
        definition->stuntGoalA = c.backGoal;
        m_Ledger->ClearStunts();
        for (int i = 0; i < c.frontFlips; ++i)
            m_Ledger->AddStunt(SR::New<Game::FrontFlipStunt>(0));
        for (int i = 0; i < c.backFlips; ++i)
            m_Ledger->AddStunt(SR::New<Game::BackFlipStunt>(0));
        EXPECT_EQ(m_Evaluator->IsWon(c.score), c.won) << c.name;
    }
}

TEST_F(ScoreEvaluatorTest, TheScoreSumsStuntsDestructionAndCollectedStars)
{
    m_Ledger->AddStunt(SR::New<Game::BackFlipStunt>(2200));
    m_Ledger->AddStunt(SR::New<Game::AirTimeStunt>(3000, 3, 3.2f));
    m_Ledger->AddStunt(SR::New<Game::FrontFlipStunt>(1500));
    // Trigger stunts are of no kind and do not count.
    m_Ledger->AddStunt(SR::New<Game::TriggerStunt>(1000));
    m_Destruction->destroyedUnits = 3;
    m_Destruction->bonusCount = 2;
    m_Stars->pointsPerItem = 5;
    m_Stars->Add();
    m_Stars->Add();
    // 2200 + 3000 + 1500, 3 × 20 + 2 × 1000, 2 × 5.
    EXPECT_EQ(m_Evaluator->GetScore(), 6700 + 2060 + 10);
    EXPECT_EQ(m_Evaluator->get_Score(), m_Evaluator->GetScore());
}

// Score displays bound to the evaluator refresh when stunts or destruction change, not when its
// other collaborators do.
TEST_F(ScoreEvaluatorTest, StuntsAndDestructionTellTheEvaluatorsListeners)
{
    int notified = 0;
    m_Evaluator->Subscribe(
        Tarnwell::SourceChangedHandler::FromLambda([&notified](Ref<Tarnwell::IObservableSource>) { ++notified; }));
    m_Ledger->AddStunt(SR::New<Game::BackFlipStunt>(2200));
    Frame();
    EXPECT_EQ(notified, 1);
    m_Destruction->AddBonus();
    Frame();
    EXPECT_EQ(notified, 2);
    m_Stars->NotifyChanged();
    Frame();
    EXPECT_EQ(notified, 2);
}

// The evaluation starts once every vehicle is in the goal; after the delay the run is won only if
// every zone of kind 0 holds them too. Zones of kinds 1 and 3 are not asked.
TEST_F(ScoreEvaluatorTest, AKindZeroZoneMustHoldEveryVehicleAfterTheDelay)
{
    Ref<VehicleTriggerZone> passage = MakeZone(0);
    MakeZone(1);
    MakeZone(3);
    Ref<ScoreEvaluator> replaced = m_Evaluator;
    const int32_t listeners = m_Machine->GetTransitionListenerCount();
    replaced->get_gameObject()->SetActive(false);
    // Disabled, it leaves the state machine and the zones.
    EXPECT_EQ(m_Machine->GetTransitionListenerCount(), listeners - 5);
    m_Evaluator = StartEvaluator();
    ASSERT_EQ(m_Evaluator->goalZones->Count(), 4) << TakeLog();
    struct Case
    {
        int passed;
        RunResult result;
    };
    for (const Case& c : {Case{1, RunResult::Failed}, Case{2, RunResult::Won}})
    {
        StartRun();
        for (int i = 0; i < c.passed; ++i)
            passage->RegisterVehicle(m_Cars[size_t(i)]);
        EXPECT_FALSE(m_Evaluator->get_IsEvaluating());
        // One car in the goal is not all of them.
        m_Goal->RegisterVehicle(m_Cars[0]);
        EXPECT_FALSE(m_Evaluator->get_IsEvaluating());
        EXPECT_FALSE(m_Evaluator->get_AllVehiclesInZone());
        m_Goal->RegisterVehicle(m_Cars[1]);
        EXPECT_TRUE(m_Evaluator->get_IsEvaluating());
        Frames(kFramesPastDelay);
        EXPECT_EQ(m_Evaluator->get_Result(), c.result) << c.passed;
        m_Machine->SetState(LevelState::Building);
    }
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Failed", "Won"}));
    EXPECT_FALSE(replaced->get_IsEvaluating());
    EXPECT_EQ(TakeLog(), "");
}

// Each car that passes a star counts it: a won run stores no more stars than the level holds (3).
TEST_F(ScoreEvaluatorTest, AWonRunStoresAtMostTheStarsTheLevelHolds)
{
    struct Case
    {
        int collected;
        int32_t stored;
    };
    for (const Case& c : {Case{2, 2}, Case{4, 3}})
    {
        StartRun();
        for (int i = 0; i < c.collected; ++i)
            m_Stars->Add();
        m_Goal->RegisterVehicle(m_Cars[0]);
        m_Goal->RegisterVehicle(m_Cars[1]);
        Frames(kFramesPastDelay);
        ASSERT_EQ(m_Evaluator->get_Result(), RunResult::Won) << c.collected;
        EXPECT_EQ(m_Evaluator->GetRunStars(), c.stored) << c.collected;
        EXPECT_EQ(m_Level->get_Stars(), c.stored) << c.collected;
        m_Machine->SetState(LevelState::Building);
    }
}

// A won run hands its result records to the level's result processor as one batch: the score as
// the value and one counted record per landed flip; a failed run processes nothing, and every
// batch starts empty.
TEST_F(ScoreEvaluatorTest, AWonRunProcessesItsResultRecordsOnceAndAFailedOneNone)
{
    Ref<Game::Levels::LevelResultProcessor> results = AddScript<Game::Levels::LevelResultProcessor>(m_Scene);
    std::vector<std::string> reported;
    results->add_ValueReported(Game::Levels::ResultValueHandler::FromLambda(
        [&](float value) { reported.push_back("value " + std::to_string(int(value))); }));
    results->add_CountReported(Game::Levels::ResultCountHandler::FromLambda(
        [&](int32_t count) { reported.push_back("count " + std::to_string(count)); }));
    struct Case
    {
        int frontFlips;
        int backFlips;
        bool won;
    };
    for (const Case& c : {Case{2, 1, true}, Case{1, 0, false}, Case{0, 0, true}})
    {
        SCOPED_TRACE(std::to_string(c.frontFlips) + " front, " + std::to_string(c.backFlips) + " back");
        BuildBridgeCosting(c.won ? 100 : 100000);
        StartRun();
        for (int i = 0; i < c.frontFlips; ++i)
            m_Ledger->QueueStunt(SR::New<Game::FrontFlipStunt>(m_Ledger->frontFlipPoints));
        for (int i = 0; i < c.backFlips; ++i)
            m_Ledger->QueueStunt(SR::New<Game::BackFlipStunt>(m_Ledger->backFlipPoints));
        m_Ledger->LandPending();
        Arrive(m_Goal);
        Frames(kFramesPastDelay);
        ASSERT_EQ(m_Evaluator->get_Result(), c.won ? RunResult::Won : RunResult::Failed) << TakeLog();
        const std::vector<std::string> expected =
            c.won ? std::vector<std::string>{"value " + std::to_string(m_Evaluator->GetScore()),
                                             "count " + std::to_string(c.frontFlips + c.backFlips)}
                  : std::vector<std::string>{};
        EXPECT_EQ(reported, expected);
        EXPECT_EQ(results->records->Count(), 0);
        reported.clear();
        m_Machine->SetState(LevelState::Building);
    }
}

// Only driving time counts, and a run paused during the delay is not decided; resuming starts the
// run anew, and the next arrival decides it after a full delay.
TEST_F(ScoreEvaluatorTest, APauseDuringTheDelayDecidesNothing)
{
    StartRun();
    Arrive(m_Goal);
    Frames(20);
    m_Machine->SetState(LevelState::Paused);
    Frames(kFramesPastDelay);
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::None);
    EXPECT_EQ(m_Machine->GetState(), int32_t(LevelState::Paused));
    EXPECT_TRUE(m_Evaluator->get_IsEvaluating());

    m_Machine->SetState(LevelState::Driving);
    EXPECT_FALSE(m_Evaluator->get_IsEvaluating());
    EXPECT_FALSE(m_Evaluator->get_AllVehiclesInZone());
    Frames(kFramesPastDelay);
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::None);

    Arrive(m_Goal);
    // 0.8 s at 1/60 s a frame: 48 frames.
    Frames(45);
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::None);
    Frames(5);
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::Won);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"Won"});
}

TEST_F(ScoreEvaluatorTest, EveryWayIntoDrivingStartsTheRunUndecided)
{
    const LevelState starts[] = {LevelState::Driving, LevelState::StartDriving, LevelState::Building,
                                 LevelState::Result, LevelState::Paused};
    for (LevelState from : starts)
    {
        m_Evaluator->result = RunResult::Won;
        m_Evaluator->isEvaluating = true;
        m_Evaluator->allVehiclesInZone = true;
        m_Machine->state = int32_t(from);
        m_Machine->SetState(LevelState::Driving);
        EXPECT_FALSE(m_Evaluator->HasResult()) << int(from);
        EXPECT_FALSE(m_Evaluator->get_IsEvaluating()) << int(from);
        EXPECT_FALSE(m_Evaluator->get_AllVehiclesInZone()) << int(from);
    }
    // A decided run ignores later arrivals.
    m_Evaluator->result = RunResult::Failed;
    Arrive(m_Goal);
    EXPECT_FALSE(m_Evaluator->get_IsEvaluating());
}

TEST_F(ScoreEvaluatorTest, AFirstCompletionStoresTheRunAndARepeatedOneKeepsTheBest)
{
    // Progress set otherwise: a first completion stores its own figures, even lower ones.
    m_Level->set_BestScore(900);
    m_Level->set_Stars(3);
    m_Evaluator->RecordResult(300, 1);
    EXPECT_EQ(m_Level->get_BestScore(), 300);
    EXPECT_EQ(m_Level->get_Stars(), 1);
    EXPECT_TRUE(m_Level->get_Completed());
    EXPECT_TRUE(m_Evaluator->get_IsNewBestScore());

    struct Case
    {
        int32_t score, stars;
        int32_t best, storedStars;
        bool newBest;
    };
    const Case cases[] = {
        {200, 2, 300, 2, false},
        {250, 1, 300, 2, false},
        {400, 0, 400, 2, true},
    };
    for (const Case& c : cases)
    {
        m_Evaluator->RecordResult(c.score, c.stars);
        EXPECT_EQ(m_Level->get_BestScore(), c.best) << c.score;
        EXPECT_EQ(m_Level->get_Stars(), c.storedStars) << c.score;
        EXPECT_EQ(m_Evaluator->get_IsNewBestScore(), c.newBest) << c.score;
    }
}

TEST_F(ScoreEvaluatorTest, CanAffordMoreStopsAtTheLinkLimitAndBelowZeroRemaining)
{
    Ref<Game::BridgeJoint> anchor = m_Controller->CreateJoint(false, 0.0f, 0.0f);
    anchor->isFixed = true;
    auto link = [this, &anchor](float x, bool preview) {
        Ref<ME::GameObject> object = MakeGameObject("Link");
        AddScript<Game::StressDisplay>(object);
        Ref<Game::BridgeLink> made = AddScript<Game::BridgeLink>(object);
        Frames(2);
        made->Setup(Game::PartMaterial::Basic, anchor, m_Controller->CreateJoint(preview, x, 0.0f),
                    Game::LinkRole::Support, preview, false);
    };
    link(2.0f, false);
    link(-2.0f, true);
    const int32_t withPreview = m_Controller->ComputeCostWithPreview(nullptr);
    ASSERT_GT(withPreview, m_Controller->ComputeBuiltCost(nullptr));
    struct Case
    {
        const char* name;
        int32_t maxLinks, budget;
        bool affordable;
        int32_t remaining;
    };
    const Case cases[] = {
        {"budget left, below the limit", 3, withPreview + 100, true, 100},
        {"built and preview links at the limit", 2, withPreview + 100, false, 100},
        {"nothing left", 3, withPreview, true, 0},
        {"one over", 3, withPreview - 1, false, -1},
    };
    for (const Case& c : cases)
    {
        m_Controller->maxLinkCount = c.maxLinks;
        m_Level->get_Definition()->budget = c.budget;
        EXPECT_EQ(m_Evaluator->CanAffordMore(), c.affordable) << c.name;
        EXPECT_EQ(m_Evaluator->get_RemainingBudgetWithPreview(), c.remaining) << c.name;
    }

    // The building input finds the evaluator by the two interfaces.
    Ref<Game::ICanAffordMore> found = Tarnwell::InjectableBehaviour::FindService<Game::ICanAffordMore>(
        m_Evaluator->GetComponent<Game::VehicleTriggerZoneList>(), nullptr, false);
    EXPECT_EQ(found.GetObject(), m_Evaluator.GetObject());
    EXPECT_FALSE(SR::RefCast<Game::ILinkLimit>(found).IsNull());

    // A bridge change refreshes both figures; the display's spent figure takes the preview only
    // while building.
    m_Level->get_Definition()->budget = 5000;
    m_Controller->RaiseBridgeChanged();
    EXPECT_EQ(m_Evaluator->get_RemainingBudget(), 5000 - m_Controller->ComputeBuiltCost(nullptr));
    EXPECT_EQ(m_Evaluator->get_RemainingBudgetWithPreview(), 5000 - withPreview);
    EXPECT_EQ(m_Evaluator->GetSpentBudget(), withPreview);
    m_Machine->state = int32_t(LevelState::Driving);
    EXPECT_EQ(m_Evaluator->GetSpentBudget(), m_Controller->ComputeBuiltCost(nullptr));
    TakeLog();
}

// The debug button wins at once, but only with an overlay in the scene whose flag enables it and
// whose option is on; a scene without an overlay has no debug tools.
TEST_F(ScoreEvaluatorTest, TheDebugWinButtonIsLiveOnlyWhenAnOverlayEnablesIt)
{
    StartRun();
    m_Evaluator->remainingBudget = 400;
    m_Evaluator->remainingBudgetWithPreview = 150;
    EXPECT_TRUE(m_Evaluator->GetDebugLabelText().IsNull());
    EXPECT_FALSE(m_Evaluator->IsDebugWinButtonShown());
    m_Evaluator->PressDebugWinButton();
    EXPECT_FALSE(m_Evaluator->HasResult());

    Ref<ME::GameObject> overlayObject = MakeGameObject("Overlay");
    overlayObject->SetActive(false);
    Ref<Game::DebugOverlay> overlay = AddScript<Game::DebugOverlay>(overlayObject);
    overlay->debugInfoOn = true;
    overlayObject->SetActive(true);
    Frames(2);
    // Every awake switches the option off.
    EXPECT_FALSE(overlay->debugInfoOn);
    struct Case
    {
        bool forceEnabled, debugInfoOn, shown;
    };
    for (const Case& c : {Case{false, false, false}, Case{false, true, false}, Case{true, false, false}})
    {
        overlay->forceEnabled = c.forceEnabled;
        overlay->debugInfoOn = c.debugInfoOn;
        EXPECT_FALSE(Game::DebugOverlay::IsOptionOn()) << c.forceEnabled << c.debugInfoOn;
        EXPECT_TRUE(m_Evaluator->GetDebugLabelText().IsNull());
        EXPECT_FALSE(m_Evaluator->IsDebugWinButtonShown());
    }
    overlay->forceEnabled = true;
    overlay->debugInfoOn = true;
    EXPECT_EQ(SR::ToUTF8(m_Evaluator->GetDebugLabelText().Get()), "Preview cost: 250");
    m_Machine->state = int32_t(LevelState::Paused);
    EXPECT_FALSE(m_Evaluator->IsDebugWinButtonShown());
    m_Machine->state = int32_t(LevelState::Driving);
    ASSERT_TRUE(m_Evaluator->IsDebugWinButtonShown());
    m_Evaluator->PressDebugWinButton();
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::Won);
    EXPECT_EQ(m_Level->get_BestScore(), 1000);
    EXPECT_EQ(m_Level->get_Stars(), 10);
    EXPECT_EQ(StoredProgress("A"), "1000/10/completed");
    m_Evaluator->remainingBudgetWithPreview = 400;
    EXPECT_TRUE(m_Evaluator->GetDebugLabelText().IsNull());
}

TEST_F(ScoreEvaluatorTest, TheStarCounterIsWorthItsItemsAndEveryRunStartsItAtZero)
{
    m_Stars->pointsPerItem = 5;
    StartRun();
    for (int i = 0; i < 3; ++i)
        m_Stars->Add();
    EXPECT_EQ(m_Stars->get_Value(), 15);
    m_Machine->SetState(LevelState::Driving);
    EXPECT_EQ(m_Stars->get_Count(), 0);
    EXPECT_EQ(m_Stars->get_Value(), 0);
}

// Switched off the counter keeps its count through a run start; switched on again it resets as before.
TEST_F(ScoreEvaluatorTest, TheStarCounterResetsAgainOnceEnabledAgain)
{
    StartRun();
    m_Stars->Add();
    m_Stars->set_enabled(false);
    m_Machine->SetState(LevelState::Driving);
    EXPECT_EQ(m_Stars->get_Count(), 1);
    m_Stars->set_enabled(true);
    Frames(2);
    m_Machine->SetState(LevelState::Driving);
    EXPECT_EQ(m_Stars->get_Count(), 0);
    EXPECT_EQ(TakeLog(), "");
}

// Switched off and on again the evaluator still resets at the run start and hears its goal zone:
// the next run is decided as before.
TEST_F(ScoreEvaluatorTest, AnEvaluatorEnabledAgainDecidesTheNextRun)
{
    const int32_t listeners = m_Machine->GetTransitionListenerCount();
    m_Evaluator->set_enabled(false);
    m_Evaluator->set_enabled(true);
    Frames(2);
    EXPECT_EQ(m_Machine->GetTransitionListenerCount(), listeners);
    m_Evaluator->result = RunResult::Failed;
    StartRun();
    EXPECT_FALSE(m_Evaluator->HasResult());
    Arrive(m_Goal);
    Frames(kFramesPastDelay);
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::Won);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"Won"});
    EXPECT_EQ(TakeLog(), "");
}

// A profile that does not serialize writes nothing; a refused write is one error line and leaves
// the file as it was.
TEST_F(ScoreEvaluatorTest, TheProfileSaverWritesNothingWhenSerializingOrWritingFails)
{
    m_Profile->SetFlag(Text("saved"), true);
    Game::Persistence::LocalFileStore::BeforeReplace = Game::Persistence::LocalFileStore::ReplaceHook::FromLambda(
        [](Ref<System::String>) { SR::Raise<System::IO::IOException>("disk full"); });
    EXPECT_FALSE(m_Saver->SaveNow());
    EXPECT_EQ(TakeLog().rfind("The profile could not be saved: disk full\n", 0), 0u);
    EXPECT_EQ(ProfileFile(), m_SavedProfile);
    Game::Persistence::LocalFileStore::BeforeReplace = nullptr;

    Ref<ME::GameObject> shelf = MakeGameObject("Shelf");
    shelf->SetActive(false);
    m_Saver->profile = AddScript<PlayerProfile>(shelf);
    EXPECT_FALSE(m_Saver->SaveNow());
    EXPECT_NE(TakeLog(), "");
    EXPECT_EQ(ProfileFile(), m_SavedProfile);

    m_Saver->profile = m_Profile;
    EXPECT_TRUE(m_Saver->SaveNow());
    EXPECT_NE(ProfileFile(), m_SavedProfile);
}

// Only kind-3 zones count, and only for the tracker's own vehicle; the counter is worth 5 an item
// and the next run starts it again.
TEST_F(ScoreEvaluatorTest, TheCollectTrackerCountsItsOwnVehicleThroughKindThreeZones)
{
    Mirel::ScriptRuntime::TracedVector<Ref<VehicleTriggerZone>> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(MakeZone(Game::VehicleCollectTracker::kCollectKind));
    Ref<VehicleTriggerZone> other = MakeZone(1);
    m_Evaluator->goalZones->CollectZones();
    // Below the zone list, which the tracker finds on the way up; the body stays switched off, since
    // only its identity matters here.
    Ref<ME::GameObject> own = MakeGameObject("Own", m_Evaluator->get_gameObject());
    own->SetActive(false);
    Ref<VehicleBody> vehicle = AddScript<VehicleBody>(own);
    vehicle->set_enabled(false);
    Ref<Game::VehicleCollectTracker> tracker = AddScript<Game::VehicleCollectTracker>(own);
    own->SetActive(true);
    Frames(2);
    ASSERT_EQ(tracker->vehicle.Get(), vehicle.Get());
    // The switched-off body still reports the drive input it lacks.
    EXPECT_EQ(TakeLog().find("Missing dependency \"Game.IDriveInput\" required by"), 0u);
    m_Stars->pointsPerItem = 5;
    StartRun();

    for (const Ref<VehicleTriggerZone>& zone : items)
    {
        zone->RegisterVehicle(m_Cars[0]);
        zone->RegisterVehicle(vehicle);
    }
    other->RegisterVehicle(vehicle);
    m_Goal->RegisterVehicle(vehicle);
    EXPECT_EQ(m_Stars->get_Count(), 3);
    EXPECT_EQ(m_Stars->get_Value(), 15);

    m_Machine->SetState(LevelState::Driving);
    EXPECT_EQ(m_Stars->get_Value(), 0);
    // Disabled, it hears no zone.
    tracker->set_enabled(false);
    for (const Ref<VehicleTriggerZone>& zone : items)
    {
        zone->ResetPassed();
        zone->RegisterVehicle(vehicle);
    }
    EXPECT_EQ(m_Stars->get_Count(), 0);
    // Enabled again, it hears each zone once.
    tracker->set_enabled(true);
    Frames(2);
    for (const Ref<VehicleTriggerZone>& zone : items)
    {
        zone->ResetPassed();
        zone->RegisterVehicle(vehicle);
    }
    EXPECT_EQ(m_Stars->get_Count(), 3);
    EXPECT_EQ(TakeLog(), "");
}

// The result screen's score texts over the evaluator: the score is the star counter's value here.
class ScoreTextTest : public ScoreEvaluatorTest
{
protected:
    void SetUp() override
    {
        ScoreEvaluatorTest::SetUp();
        Ref<ME::GameObject> counterHolder = MakeGameObject("Counted", m_Evaluator->get_gameObject());
        m_CounterText = AddScript<ME::UI::Text>(counterHolder);
        m_Counter = AddScript<Game::ScoreCounterText>(counterHolder);
        Ref<ME::GameObject> plainHolder = MakeGameObject("Plain", m_Evaluator->get_gameObject());
        m_PlainText = AddScript<ME::UI::Text>(plainHolder);
        AddScript<Game::ScoreText>(plainHolder);
        Frames(2);
    }
    void SetScore(int32_t pointsPerItem, int32_t count)
    {
        m_Stars->pointsPerItem = pointsPerItem;
        m_Stars->count = count;
        m_Evaluator->NotifyChanged();
    }
    // The counter's texts, each once, over the frames given.
    std::vector<std::string> CountedTexts(int frames)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            const std::string text = SR::ToUTF8(m_CounterText->get_text().Get());
            if (texts.empty() || texts.back() != text)
                texts.push_back(text);
        }
        return texts;
    }

    Ref<ME::UI::Text> m_CounterText;
    Ref<ME::UI::Text> m_PlainText;
    Ref<Game::ScoreCounterText> m_Counter;
};

TEST_F(ScoreTextTest, TheCounterClimbsInTenthsOfTheRiseAtLeastOneAndLandsOnTheScore)
{
    EXPECT_EQ(SR::ToUTF8(m_CounterText->get_text().Get()), "0") << TakeLog();
    SetScore(1, 7);
    // Nothing for the first half second.
    EXPECT_EQ(CountedTexts(29), std::vector<std::string>{"0"});
    EXPECT_EQ(CountedTexts(60), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));

    m_Counter->SetImmediately(0);
    EXPECT_EQ(SR::ToUTF8(m_CounterText->get_text().Get()), "7");
    SetScore(100, 10);
    EXPECT_EQ(CountedTexts(120),
              (std::vector<std::string>{"7", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}));
    EXPECT_EQ(m_Counter->shown, 1000);
    EXPECT_EQ(SR::ToUTF8(m_PlainText->get_text().Get()), "1000");
    EXPECT_EQ(TakeLog(), "");
}

// A fall shows at once, also in the middle of a count, which then stops on the lower score.
TEST_F(ScoreTextTest, AFallingScoreShowsAtOnce)
{
    SetScore(100, 10);
    for (int i = 0; i < 60 && m_Counter->shown < 300; ++i)
        Frame();
    EXPECT_EQ(SR::ToUTF8(m_CounterText->get_text().Get()), "300");
    SetScore(1, 250);
    Frame();
    EXPECT_EQ(SR::ToUTF8(m_CounterText->get_text().Get()), "250");
    EXPECT_EQ(SR::ToUTF8(m_PlainText->get_text().Get()), "250");
    EXPECT_EQ(CountedTexts(60), std::vector<std::string>{"250"});
    SetScore(1, 0);
    Frame();
    EXPECT_EQ(SR::ToUTF8(m_CounterText->get_text().Get()), "0");
    EXPECT_EQ(SR::ToUTF8(m_PlainText->get_text().Get()), "0");
    EXPECT_EQ(TakeLog(), "");
}

// The run-result views over the evaluator: one for a won run, one for a failed run.
class WorldListRunResultTest : public ScoreEvaluatorTest
{
protected:
    Ref<Game::RunResultView> ResultView(const char* name, RunResult shownFor)
    {
        Ref<ME::GameObject> object = MakeGameObject(name, m_Evaluator->get_gameObject());
        object->SetActive(false);
        Ref<Game::RunResultView> view = AddScript<Game::RunResultView>(object);
        view->shownForResult = int32_t(shownFor);
        object->SetActive(true);
        return view;
    }
};

TEST_F(WorldListRunResultTest, AResultViewShowsForItsResultAndHidesWhenTheNextRunResetsIt)
{
    Ref<Game::RunResultView> won = ResultView("Won", RunResult::Won);
    Ref<Game::RunResultView> failed = ResultView("Failed", RunResult::Failed);
    Frames(2);
    EXPECT_FALSE(won->get_IsShown());
    EXPECT_FALSE(failed->get_IsShown());

    BuildBridgeCosting(1000);
    StartRun();
    Arrive(m_Goal);
    Frames(kFramesPastDelay);
    ASSERT_EQ(m_Evaluator->get_Result(), RunResult::Won) << TakeLog();
    Frames(2);
    EXPECT_TRUE(won->get_IsShown());
    EXPECT_FALSE(failed->get_IsShown());

    m_Machine->SetState(LevelState::Driving);
    Frames(2);
    EXPECT_FALSE(m_Evaluator->HasResult());
    EXPECT_FALSE(won->get_IsShown());
    EXPECT_FALSE(failed->get_IsShown());
}

// The goal marks of the played level, which has no score or flip goals.
class LevelListGoalMarkTest : public ScoreEvaluatorTest
{
protected:
    Ref<Game::GoalReachedMark> Mark(int32_t kind, bool missed = false)
    {
        if (m_Marks.IsNull())
        {
            m_Marks = MakeGameObject("Marks", m_Evaluator->get_gameObject());
            AddScript<Game::LevelItemContext>(m_Marks)->SetNow(m_Level);
        }
        Ref<ME::GameObject> object = MakeGameObject("Mark", m_Marks);
        object->SetActive(false);
        Ref<Game::GoalReachedMark> mark = AddScript<Game::GoalReachedMark>(object);
        mark->goalKind = kind;
        mark->invertVisibility = missed;
        object->SetActive(true);
        return mark;
    }

    // Within the budget, the star touched and every vehicle in the goal; the level's goals decide
    // whether it is won.
    void DriveARunThatTouchesTheStar()
    {
        BuildBridgeCosting(1000);
        StartRun();
        m_Evaluator->starCounter->Add();
        Arrive(m_Goal);
        Frames(kFramesPastDelay);
        Frames(2);
    }

    Ref<ME::GameObject> m_Marks;
};

TEST_F(LevelListGoalMarkTest, MarksLightByGoalKindAndAnUnknownKindIsLeftAsItIs)
{
    // One star to touch: its mark lights once the run's star counter holds one.
    m_Level->get_Definition()->starCount = 1;
    Ref<Game::GoalReachedMark> score = Mark(0);
    Ref<Game::GoalReachedMark> frontFlips = Mark(1);
    Ref<Game::GoalReachedMark> backFlips = Mark(2);
    Ref<Game::GoalReachedMark> finish = Mark(3);
    Ref<Game::GoalReachedMark> stars = Mark(4);
    Ref<Game::GoalReachedMark> finishMissed = Mark(3, true);
    Ref<Game::GoalReachedMark> unknown = Mark(5);
    unknown->SetVisible(Tarnwell::OptionalBool::Of(true));
    Frames(2);
    // Goals of 0 are met from the start; the finish waits for the cars, the star for a touch.
    EXPECT_TRUE(score->get_IsShown());
    EXPECT_TRUE(frontFlips->get_IsShown());
    EXPECT_TRUE(backFlips->get_IsShown());
    EXPECT_FALSE(finish->get_IsShown());
    EXPECT_TRUE(finishMissed->get_IsShown());
    EXPECT_FALSE(stars->get_IsShown());
    EXPECT_TRUE(unknown->get_IsShown());

    DriveARunThatTouchesTheStar();
    EXPECT_TRUE(finish->get_IsShown()) << TakeLog();
    EXPECT_FALSE(finishMissed->get_IsShown());
    EXPECT_TRUE(stars->get_IsShown());
    EXPECT_TRUE(unknown->get_IsShown());
}

// A run that touched the star but missed a goal earns no star, so the star's mark stays off as the
// result's star figure reads 0, while the missed goal's mark shows.
TEST_F(LevelListGoalMarkTest, AStarTouchedInAFailedRunLeavesTheStarsMarkOff)
{
    m_Level->get_Definition()->starCount = 1;
    m_Level->get_Definition()->stuntGoalA = 1;
    Ref<Game::GoalReachedMark> stars = Mark(4);
    Ref<Game::GoalReachedMark> backFlipsMissed = Mark(2, true);
    Frames(2);
    DriveARunThatTouchesTheStar();
    ASSERT_EQ(m_Evaluator->get_Result(), RunResult::Failed) << TakeLog();
    EXPECT_FALSE(stars->get_IsShown());
    EXPECT_TRUE(backFlipsMissed->get_IsShown());
}

// The building screen's budget displays over the evaluator, beside a level context that holds the
// played level (budget 1000); the bridge is priced at what the test spends.
class BuildingDisplayBindingsTest : public ScoreEvaluatorTest
{
protected:
    static inline const ME::Color kNormal{1.0f, 1.0f, 1.0f, 1.0f};
    static inline const ME::Color kOver{1.0f, 0.0f, 0.0f, 1.0f};

    void SetUp() override
    {
        ScoreEvaluatorTest::SetUp();
        Ref<ME::GameObject> display = MakeGameObject("BudgetDisplay", m_Evaluator->get_gameObject());
        m_Context = AddScript<Game::LevelItemContext>(display);
        m_Context->SetNow(m_Level);
        Ref<ME::GameObject> spent = MakeGameObject("Spent", display);
        m_SpentLabel = AddScript<ME::UI::Text>(spent);
        AddScript<Game::SpentBudgetText>(spent);
        Ref<ME::GameObject> colour = MakeGameObject("Colour", display);
        colour->SetActive(false);
        m_ColourLabel = AddScript<ME::UI::Text>(colour);
        m_Colour = AddScript<Game::BudgetColour>(colour);
        m_Colour->normalColour = kNormal;
        m_Colour->overBudgetColour = kOver;
        colour->SetActive(true);
        Frames(2);
    }
    // Priced as the controller reports a change while building.
    void Spend(int32_t cost)
    {
        BuildBridgeCosting(cost);
        m_Controller->RaiseBridgeChanged();
        Frame();
        ASSERT_EQ(m_Evaluator->GetSpentBudget(), cost);
    }
    std::string SpentText() { return SR::ToUTF8(m_SpentLabel->get_text().Get()); }

    Ref<Game::LevelItemContext> m_Context;
    Ref<ME::UI::Text> m_SpentLabel;
    Ref<ME::UI::Text> m_ColourLabel;
    Ref<Game::BudgetColour> m_Colour;
};

// At the budget the colour stays normal; one unit over it warns; the spent figure is plain digits.
TEST_F(BuildingDisplayBindingsTest, TheColourWarnsOnlyAboveTheContextLevelsBudgetAndTheSpentTextIsPlainDigits)
{
    struct Case
    {
        int32_t cost;
        const char* text;
        bool over;
    };
    const Case cases[] = {
        {999, "999", false},
        {1000, "1000", false},
        {1001, "1001", true},
        {12345, "12345", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cost);
        Spend(c.cost);
        EXPECT_EQ(SpentText(), c.text);
        EXPECT_TRUE(m_ColourLabel->get_color() == (c.over ? kOver : kNormal));
    }

    // The budget is the context level's: another level of 1500 takes 1001 back to normal.
    Ref<LevelRecord> roomier = (*m_Levels->get_Levels())[1];
    roomier->get_Definition()->budget = 1500;
    Spend(1001);
    ASSERT_TRUE(m_ColourLabel->get_color() == kOver);
    m_Context->SetNow(roomier);
    Frame();
    EXPECT_TRUE(m_ColourLabel->get_color() == kNormal);
    // Without a level there is nothing to exceed.
    m_Context->SetNow(nullptr);
    Tarnwell::DeferredCallQueue::Drain();
    ASSERT_FALSE(m_Context->get_HasValue());
    EXPECT_TRUE(m_Colour->GetColor(m_Evaluator, m_Context) == kNormal);
    EXPECT_EQ(TakeLog(), "");
}

// The pass-through binder gives its source's value, whatever it is, and follows it. Being a value
// of the same kind, it names its source, as a scene does.
TEST_F(BuildingDisplayBindingsTest, ThePassThroughGivesItsSourcesValueUnchanged)
{
    Ref<ME::GameObject> holder = MakeGameObject("Value", m_Scene);
    Ref<run_score_test::ObjectValueDouble> source = AddScript<run_score_test::ObjectValueDouble>(holder);
    source->injectName = Text("shown");
    Ref<ME::GameObject> bound = MakeGameObject("Bound", holder);
    bound->SetActive(false);
    Ref<Game::BridgePassThroughBinder> binder = AddScript<Game::BridgePassThroughBinder>(bound);
    binder->sourceName = Text("shown");
    bound->SetActive(true);
    Frames(2);
    ASSERT_EQ(binder->source.GetObject(), static_cast<System::Object*>(source.Get()));
    EXPECT_TRUE(binder->get_Value().IsNull());
    for (Ref<System::Object> value :
         {Ref<System::Object>(m_Level.GetObject()), Ref<System::Object>(Text("a text").GetObject())})
    {
        source->SetNow(value);
        Tarnwell::DeferredCallQueue::Drain();
        EXPECT_EQ(binder->get_Value().GetObject(), value.GetObject());
    }
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
