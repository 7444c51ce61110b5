/*
 * Drives the stunt ledger through a jump's life: stunts are queued as pending, then landed into
 * the committed list, discarded, or dropped by a new vehicle spawn. The fixture puts the ledger on
 * one object with a state machine and a vehicle registry double, waits for Building, and only then
 * subscribes to the ledger. Its handlers append text to one shared list, so a test can compare
 * both the values and the order of announcements. Tests drain that list between steps, and drive
 * the ledger through its own methods, the machine's state or the double's spawn event.
 */
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/Run/RunScoreTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::AirTimeStunt;
using Game::BackFlipStunt;
using Game::FrontFlipStunt;
using Game::LevelState;
using Game::Stunt;
using Game::StuntLedger;
using Game::TriggerStunt;
using SR::Ref;

// The ledger beside a state machine standing in Building and the registry's double; what the
// ledger announces goes to one event log.
class StuntLedgerTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("RunScoreTests.dll", &run_score_test::RegisterRunScoreTestClasses); }

    // The ledger goes on after the machine and the registry double it works with. The listeners
    // are added once Building is reached, and the last TakeLog drops the start-up lines, so a
    // later check for an empty log covers the test body alone.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        Ref<MirelEngine::GameObject> level = MakeGameObject("Level");
        run_score_test::RunLevel run = run_score_test::MakeRunLevel(level);
        m_Machine = run.machine;
        m_Vehicles = run.vehicles;
        m_Ledger = AddScript<StuntLedger>(level);
        Frames(3);
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        Listen();
        TakeLog();
    }
    void TearDown() override
    {
        FrameworkTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    void Listen()
    {
        m_Events.clear();
        // The lambda keeps the bare name pointer, so callers must pass text that outlives the
        // handler; the string literals below do.
        auto points = [this](const char* name) {
            return Game::StuntPointsHandler::FromLambda(
                [this, name](int32_t value) { m_Events.push_back(std::string(name) + " " + std::to_string(value)); });
        };
        m_Ledger->add_PointsLanded(points("PointsLanded"));
        m_Ledger->add_FlipsLanded(points("FlipsLanded"));
        m_Ledger->add_PendingLost(points("PendingLost"));
        m_Ledger->add_StuntQueued(Game::StuntHandler::FromLambda(
            [this](Ref<Stunt> stunt) { m_Events.push_back("Queued " + std::to_string(stunt->points)); }));
        m_Ledger->add_StuntAdded(Game::StuntAddedHandler::FromLambda([this] { m_Events.push_back("Added"); }));
        auto seconds = [this](const char* name) {
            // std::to_string prints a float with six decimals, so 3.4f is recorded as "3.400000".
            return Game::StuntSecondsCallback::FromLambda(
                [this, name](float value) { m_Events.push_back(std::string(name) + " " + std::to_string(value)); });
        };
        m_Ledger->AirTimeSecondsLanded = seconds("Seconds");
        m_Ledger->AirTimeLanded = seconds("AirTime");
    }
    std::vector<std::string> TakeEvents()
    {
        // The swap leaves m_Events empty, so each call returns just what was announced since the
        // previous one.
        std::vector<std::string> events;
        events.swap(m_Events);
        return events;
    }

    Ref<Game::LevelStateMachine> m_Machine;
    Ref<run_score_test::VehiclesSpawnedDouble> m_Vehicles;
    Ref<StuntLedger> m_Ledger;
    std::vector<std::string> m_Events;
};

TEST_F(StuntLedgerTest, LandingCommitsTheJumpInOrderAndAnnouncesFlipsThenPoints)
{
    // The three arguments come back separately: 3000 as points, 3 as the whole seconds and 3.4 as
    // the air time.
    Ref<Stunt> airTime = SR::New<AirTimeStunt>(3000, 3, 3.4f);
    Ref<Stunt> backFlip = SR::New<BackFlipStunt>(m_Ledger->backFlipPoints);
    m_Ledger->QueueStunt(airTime);
    m_Ledger->QueueStunt(backFlip);
    EXPECT_TRUE(m_Ledger->HasPendingStunts());
    EXPECT_EQ(m_Ledger->GetPendingPoints(), 5200);
    m_Ledger->LandPending();
    // Queueing announces at once, landing adds the rest. The flip count is 1 because the air time
    // stunt is no flip, and 3000 + 2200 gives 5200.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Queued 3000", "Queued 2200", "Seconds 3.000000",
                                                      "AirTime 3.400000", "FlipsLanded 1", "PointsLanded 5200"}));
    EXPECT_FALSE(m_Ledger->HasPendingStunts());
    ASSERT_EQ(m_Ledger->committedStunts->Count(), 2);
    EXPECT_EQ((*m_Ledger->committedStunts)[0].Get(), airTime.Get());
    EXPECT_EQ((*m_Ledger->committedStunts)[1].Get(), backFlip.Get());

    // Nothing pending still announces both.
    m_Ledger->LandPending();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"FlipsLanded 0", "PointsLanded 0"}));
}

TEST_F(StuntLedgerTest, SumsAndCountsGoByKindAndTriggerStuntsAreOfNone)
{
    m_Ledger->QueueStunt(SR::New<BackFlipStunt>(2200));
    m_Ledger->QueueStunt(SR::New<FrontFlipStunt>(1500));
    m_Ledger->QueueStunt(SR::New<AirTimeStunt>(2000, 2, 2.9f));
    m_Ledger->QueueStunt(SR::New<BackFlipStunt>(100));
    m_Ledger->QueueStunt(SR::New<AirTimeStunt>(1000, 1, 1.0f));
    m_Ledger->LandPending();
    // AddStunt commits without passing through the pending jump, so these points are in no landing
    // total.
    m_Ledger->AddStunt(SR::New<TriggerStunt>(m_Ledger->triggerStuntPoints));
    // By kind: back flips 2200 + 100 = 2300, air time 2000 + 1000 = 3000, front flip 1500. The
    // seconds add the whole values, 2 + 1 = 3, not 2.9 + 1.0.
    EXPECT_EQ(m_Ledger->GetPointsA(), 2300);
    EXPECT_EQ(m_Ledger->GetCountA(), 2);
    EXPECT_EQ(m_Ledger->GetPointsB(), 3000);
    EXPECT_EQ(m_Ledger->GetAirTimeSeconds(), 3);
    EXPECT_EQ(m_Ledger->GetPointsC(), 1500);
    EXPECT_EQ(m_Ledger->GetCountC(), 1);
    EXPECT_EQ(m_Ledger->committedStunts->Count(), 6);
    // Read from the end: the direct add comes last, after a landing worth 2300 + 3000 + 1500 =
    // 6800 with two back flips and one front flip.
    std::vector<std::string> events = TakeEvents();
    EXPECT_EQ(events.back(), "Added");
    EXPECT_EQ(events[events.size() - 2], "PointsLanded 6800");
    EXPECT_EQ(events[events.size() - 3], "FlipsLanded 3");
}

TEST_F(StuntLedgerTest, DiscardingOrANewSpawnDropsTheJumpAndCommitsNothing)
{
    for (int i = 0; i < 3; ++i)
        m_Ledger->QueueStunt(SR::New<FrontFlipStunt>(m_Ledger->frontFlipPoints));
    TakeEvents();
    m_Ledger->DiscardPending();
    // Three front flips of 2200 each are lost as one sum.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"PendingLost 6600"});
    EXPECT_FALSE(m_Ledger->HasPendingStunts());
    EXPECT_EQ(m_Ledger->committedStunts->Count(), 0);

    // A spawn drops the jump in progress without a word.
    m_Ledger->QueueStunt(SR::New<BackFlipStunt>(2200));
    TakeEvents();
    m_Vehicles->Spawned(Game::SpawnedVehicleList::New());
    EXPECT_FALSE(m_Ledger->HasPendingStunts());
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(StuntLedgerTest, EveryWayIntoDrivingClearsTheCommittedStuntsUntilDisabled)
{
    // Building -> Driving, then a restart Driving -> Driving, as the result screen's retry does.
    for (const char* way : {"2 -> 4", "4 -> 4"})
    {
        SCOPED_TRACE(way);
        m_Ledger->AddStunt(SR::New<TriggerStunt>(1000));
        // The first pass leaves the machine in Driving, so the second sets the state it already
        // has, and that must clear the list too.
        m_Machine->SetState(LevelState::Driving);
        EXPECT_EQ(m_Ledger->committedStunts->Count(), 0);
    }
    // Disabling ends the reaction to the machine but not AddStunt. The same Driving to Driving
    // step that cleared the list in the loop now leaves the one stunt in place.
    m_Ledger->set_enabled(false);
    m_Ledger->AddStunt(SR::New<TriggerStunt>(1000));
    m_Machine->SetState(LevelState::Driving);
    EXPECT_EQ(m_Ledger->committedStunts->Count(), 1);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
