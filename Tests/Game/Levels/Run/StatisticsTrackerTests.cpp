/*
 * Checks that gameplay events end up as counts in the player's statistics, with the tracker as the
 * link between them. The fixture builds a game object with the profile scripts and a level object
 * below it with the event sources, then steps frames until the profile has loaded. Tests raise
 * events on the ledger, the score or a car's trigger and read the totals back from the loaded
 * profile's statistics. Two tests skip that path: one calls the statistics setters directly, the
 * other the static tick conversion.
 */
#include "Game/Levels/Run/DestructionScore.h"
#include "Game/GameNames.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/StatisticsTracker.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Vehicles/DestructionTrigger.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Levels/Run/RunScoreTestScripts.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Game/Persistence/PlayerStatistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::GameNames::kStatisticsCountedLevelId;
using Game::GameNames::kStatisticsCountedObjectId;
using Game::Levels::PlayerStatistics;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The tracker beside the stunt ledger, the destruction score, the registry's double and the
// current level's double, in a level standing in Building below a loaded fresh profile.
class StatisticsTrackerTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("RunScoreTests.dll", &run_score_test::RegisterRunScoreTestClasses); }

    // The persistent folder is emptied before the profile scripts exist, so nothing saved by an
    // earlier test can be loaded. The level id is set before the tracker is added, and the frames
    // run once everything is in place. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        BridgeTest::SetUp();
        profile_test::UsePersistentFolder();
        profile_test::ClearPersistentFolder();
        Ref<ME::GameObject> game = MakeGameObject("Game");
        Ref<ME::GameObject> level = MakeGameObject("Level", game);
        run_score_test::RunLevel run = run_score_test::MakeRunLevel(level);
        AddScript<Game::Levels::GameStartup>(game);
        AddScript<Game::Persistence::ProfileStore>(game);
        AddScript<Game::Persistence::ProfileSerializer>(game);
        Ref<Game::Persistence::PlayerProfile> profile = AddScript<Game::Persistence::PlayerProfile>(game);
        m_Vehicles = run.vehicles;
        m_Ledger = AddScript<Game::StuntLedger>(level);
        m_Score = AddScript<Game::DestructionScore>(level);
        m_Level = AddScript<run_score_test::CurrentLevelIdDouble>(level);
        m_Level->SetLevelId(kStatisticsCountedLevelId);
        m_Tracker = AddScript<Game::StatisticsTracker>(level);
        Frames(3);
        ASSERT_EQ(run.machine->GetState(), int32_t(Game::LevelState::Building)) << TakeLog();
        ASSERT_TRUE(profile->get_IsLoaded()) << TakeLog();
        // Fetched after the load has been asserted, so the tests hold the statistics of the loaded
        // profile.
        m_Statistics = profile->get_Statistics();
        TakeLog();
    }
    void TearDown() override
    {
        BridgeTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    // A pooled car as spawned, active: its destruction trigger on the car's root, its body on a
    // child.
    Ref<Game::VehicleBody> MakeCar(Ref<Game::DestructionTrigger>& trigger)
    {
        // The returned body and the trigger sit on different objects. Tests spawn the body but
        // raise the trigger, so a count shows that the tracker got from the child to its parent's
        // trigger.
        Ref<ME::GameObject> car = MakeGameObject("Car");
        trigger = AddScript<Game::DestructionTrigger>(car);
        return AddScript<Game::VehicleBody>(MakeGameObject("Body", car));
    }
    void Spawn(const Ref<Game::VehicleBody>& first)
    {
        Ref<Game::SpawnedVehicleList> list = Game::SpawnedVehicleList::New();
        // A null argument gives an empty list, not a list with a null entry.
        if (!first.IsNull())
            list->Add(first);
        m_Vehicles->Spawned(list);
    }

public:
    // Read by the event table's raisers.
    Ref<run_score_test::VehiclesSpawnedDouble> m_Vehicles;
    // The raisers run in a class derived from the fixture but reach the members through a
    // reference to the fixture itself, which C++ refuses for protected members.
    Ref<Game::StuntLedger> m_Ledger;
    Ref<Game::DestructionScore> m_Score;
    Ref<PlayerStatistics> m_Statistics;
    Ref<run_score_test::CurrentLevelIdDouble> m_Level;
    Ref<Game::StatisticsTracker> m_Tracker;
};

TEST_F(StatisticsTrackerTest, SetterRaisesItsEventAndTheChangeNotificationOnceEvenForTheSameValue)
{
    int stat1 = 0;
    int others = 0;
    int notified = 0;
    m_Statistics->add_Stat1Changed(Game::Levels::StatisticChangedHandler::FromLambda([&stat1] { ++stat1; }));
    m_Statistics->add_Stat2Changed(Game::Levels::StatisticChangedHandler::FromLambda([&others] { ++others; }));
    m_Statistics->add_AirTimeChanged(Game::Levels::StatisticChangedHandler::FromLambda([&others] { ++others; }));
    m_Statistics->Subscribe(
        Tarnwell::SourceChangedHandler::FromLambda([&notified](Ref<Tarnwell::IObservableSource>) { ++notified; }));
    m_Statistics->SetStat1(5);
    EXPECT_EQ(m_Statistics->GetStat1(), 5);
    EXPECT_EQ(stat1, 1);
    EXPECT_EQ(notified, 1);
    // The value is already 5, yet both counters move on: the setter does not compare old and new.
    m_Statistics->SetStat1(5);
    EXPECT_EQ(stat1, 2);
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(others, 0);
    // A statistic without listeners still notifies.
    m_Statistics->SetStat3(1);
    EXPECT_EQ(notified, 3);
}

TEST_F(StatisticsTrackerTest, EachRunEventAddsToItsStatistic)
{
    struct Case
    {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the running test is
        // passed as an argument.
        void (*raise)(StatisticsTrackerTest&);
        // The second statistic has no column because no row raises an explosion; it is expected to
        // stay 0 throughout.
        int32_t stat1, stat3, stat4, stat5;
        int64_t airTicks;
    };
    const Case cases[] = {
        {"flips landed 3", [](StatisticsTrackerTest& t) { t.m_Ledger->FlipsLanded.Raise(3); }, 3, 0, 0, 0, 0},
        {"points 40 twice",
         [](StatisticsTrackerTest& t) {
             // Raised twice to tell adding from overwriting: 40 + 40 gives 80.
             t.m_Score->PointsGained.Raise(40);
             t.m_Score->PointsGained.Raise(40);
         },
         0, 0, 80, 0, 0},
        {"counted object destroyed",
         [](StatisticsTrackerTest& t) {
             // Adds 1 whatever the points: the 10 passed here shows up in no statistic.
             t.m_Score->ObjectDestroyed.Raise(Text(kStatisticsCountedObjectId), 10, ME::Vector3{});
         },
         0, 0, 0, 1, 0},
        {"other object destroyed",
         [](StatisticsTrackerTest& t) { t.m_Score->ObjectDestroyed.Raise(Text("Crate"), 10, ME::Vector3{}); }, 0, 0, 0,
         0, 0},
        {"stunt added", [](StatisticsTrackerTest& t) { t.m_Ledger->StuntAdded.Raise(); }, 0, 1, 0, 0, 0},
        {"air 1.5 s", [](StatisticsTrackerTest& t) { t.m_Ledger->AirTimeSecondsLanded->Invoke(1.5f); }, 0, 0, 0, 0,
         15000000},
        // 62.5 ms rounds to the even 62.
        {"air 0.0625 s", [](StatisticsTrackerTest& t) { t.m_Ledger->AirTimeSecondsLanded->Invoke(0.0625f); }, 0, 0, 0,
         0, 620000},
        {"air 0.0004 s", [](StatisticsTrackerTest& t) { t.m_Ledger->AirTimeSecondsLanded->Invoke(0.0004f); }, 0, 0, 0,
         0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Game::Persistence::StatisticsRecord> record = m_Statistics->get_Record();
        // All rows share one record, so it is zeroed before each; otherwise the 80 points would
        // still be there in the next row.
        record->counter1 = record->counter2 = record->counter3 = record->counter4 = record->counter5 = 0;
        record->totalTime = {};
        c.raise(*this);
        EXPECT_EQ(m_Statistics->GetStat1(), c.stat1);
        EXPECT_EQ(m_Statistics->GetStat2(), 0);
        EXPECT_EQ(m_Statistics->GetStat3(), c.stat3);
        EXPECT_EQ(m_Statistics->GetStat4(), c.stat4);
        EXPECT_EQ(m_Statistics->GetStat5(), c.stat5);
        EXPECT_EQ(m_Statistics->GetAirTime().ticks, c.airTicks);
    }
}

TEST_F(StatisticsTrackerTest, AirTimeTicksRoundToWholeMillisecondsHalvesToEven)
{
    struct Case
    {
        float seconds;
        int64_t ticks;
    };
    // A tick is 100 ns, so a millisecond is 10000 ticks. 0.0625 is exact in binary, making 62.5 ms
    // a true tie: it goes down to 62, while 1.5 ms goes up to 2. Rounding halves up would give
    // 630000 in the first case.
    const Case cases[] = {{0.0625f, 620000}, {0.0015f, 20000}, {1.5f, 15000000}, {0.0004f, 0}, {0.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Game::StatisticsTracker::AirTimeTicks(c.seconds), c.ticks) << c.seconds;
}

// The pool hands the same car back every run: its explosions count once each, however many runs
// came before.
TEST_F(StatisticsTrackerTest, ARespawnedCarCountsEachExplosionOnce)
{
    Ref<Game::DestructionTrigger> trigger;
    Ref<Game::VehicleBody> car = MakeCar(trigger);
    // The same body and trigger are spawned each time. If every spawn added one more handler, the
    // totals would be 1, 3 and 6 instead of 1, 2 and 3.
    for (int32_t run = 1; run <= 3; ++run)
    {
        Spawn(car);
        trigger->Exploding.Raise();
        EXPECT_EQ(m_Statistics->GetStat2(), run) << "run " << run;
    }
    EXPECT_EQ(m_Statistics->GetStat3(), 0);

    // Elsewhere than the counted level explosions count nothing; an empty list subscribes nothing.
    m_Level->SetLevelId("2-4");
    // The car is still the one spawned above and no new spawn follows, so the level id has to be
    // considered after subscribing. A null id must count as no match.
    trigger->Exploding.Raise();
    m_Level->SetLevelId(nullptr);
    trigger->Exploding.Raise();
    EXPECT_EQ(m_Statistics->GetStat2(), 3);
    Ref<Game::DestructionTrigger> otherTrigger;
    MakeCar(otherTrigger);
    Spawn(nullptr);
    // Asks the event itself, since the level id is still null and an explosion would leave the
    // count at 3 even with a subscriber.
    EXPECT_FALSE(otherTrigger->Exploding.HasSubscribers());
}

} // namespace
