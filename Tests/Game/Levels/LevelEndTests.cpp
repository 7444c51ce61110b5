// The level's end: the fail zone, the result summary's count-up with its two routine steps, and
// the level's music with its playlist, on a level scene with a real state machine, evaluator,
// stunt ledger and destruction score. The time manager reads the test's own clock, which moves by
// exactly 20 ms a frame (the pace of a capture rate of 50), so waits and delays end on fixed
// frames. Sounds are seen as the audio controller reports them: these scenes have no controller,
// so every play is logged with its id.
#include "Game/Framework/Audio/AudioController.h"
#include "Game/GameNames.h"
#include "Game/Levels/Run/CollectCounter.h"
#include "Game/Levels/Results/CountUpRoutine.h"
#include "Game/Levels/Run/FailZone.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Scene/LevelMusic.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Levels/Results/ResultSummary.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/Stunts.h"
#include "Game/Levels/Flow/UnscaledWait.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Levels/Startup/ProfileAutoSaver.h"
#include "Game/UI/MusicPlaylist.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Levels/Run/RunScoreTestScripts.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/LevelRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace level_end_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace Names = Game::GameNames;
using Game::LevelState;
using Game::RunResult;
using profile_test::Text;
using SR::Ref;

constexpr const char* kWorlds = "Id,World,Index,Budget\nW1,1,1,0\n";
constexpr const char* kLevels = "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,"
                                "Stars,PresetBridge,StartsDriving,AlternateStart\n"
                                "A,W1,Canyon,test,true,false,false,1000,0,0,0,3,false,false,false\n";
constexpr const char* kNoController = "AudioController: no audio controller exists to play ";
constexpr int32_t kVehicleLayer = 15;
constexpr int32_t kWheelTag = 20004;

// The test's clock: the host's while the scene sets up, then 20 ms a step from where it stood.
struct SteppedClock
{
    static inline bool stepping = false;
    static inline double start = 0.0;
    static inline int64_t milliseconds = 0;
    static double Now() { return stepping ? start + double(milliseconds) / 1000.0 : TestClock::now; }
};

// A level scene with what the three components read: the bridge suites' controller, a loaded
// profile and the level registry above "Level", which holds the state machine, the destruction
// score, the stunt ledger, the star counter, the analytics reporter, the zone list and the
// evaluator. The tag manager names the vehicles' layer and the wheel tag. The state stands in
// Building and the clock steps by 20 ms.
class LevelEndTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("RunScoreTests.dll", &run_score_test::RegisterRunScoreTestClasses); }

    void SetUp() override
    {
        SteppedClock::stepping = false;
        m_PreviousClock = TimeManager::SetRealtimeSourceForTesting(&SteppedClock::Now);
        BridgeTest::SetUp();
        UseJointPrefab();
        profile_test::UsePersistentFolder();
        profile_test::ClearPersistentFolder();
        CreateRuntimeSceneManager();
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName("Canyon");
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        m_Tags->AddLayerName(kVehicleLayer, Names::kFailZoneLayerName);
        m_Tags->AddTagName(kWheelTag, Names::kFailZoneIgnoredTag);
        SetGlobalManager(kManagerTagManager, m_Tags);

        Ref<ME::GameObject> game = MakeGameObject("Game");
        AddScript<Game::Levels::GameStartup>(game);
        AddScript<Game::Persistence::ProfileStore>(game);
        AddScript<Game::Persistence::ProfileSerializer>(game);
        AddScript<Game::Persistence::PlayerProfile>(game);
        AddScript<Game::Persistence::ProfileAutoSaver>(game);
        Ref<ME::GameObject> levels = MakeGameObject("Levels", game);
        levels->SetActive(false);
        AddScript<level_test::TablesDouble>(levels)->SetTables(kWorlds, kLevels);
        Ref<Game::LevelRegistry> registry = AddScript<Game::LevelRegistry>(levels);
        levels->SetActive(true);
        for (int i = 0; i < 10 && !registry->get_IsReady(); ++i)
            Frame();
        ASSERT_TRUE(registry->get_IsReady()) << TakeLog();
        Ref<Game::LevelRecord> level = (*registry->get_Levels())[0];
        registry->SetSelected(level->get_World(), level);

        m_Scene = MakeGameObject("Level", levels);
        AddScript<level_test::PendingRequestDouble>(m_Scene);
        m_Machine = AddScript<Game::LevelStateMachine>(m_Scene);
        AddScript<Game::GameSoundTrigger>(m_Scene);
        Ref<Game::VehicleRegistry> vehicles = AddScript<Game::VehicleRegistry>(m_Scene);
        m_Destruction = AddScript<Game::DestructionScore>(m_Scene);
        m_Ledger = AddScript<Game::StuntLedger>(m_Scene);
        AddScript<Game::CollectCounter>(m_Scene);
        AddScript<Game::Online::AnalyticsEventReporter>(m_Scene);
        AddScript<Game::VehicleTriggerZoneList>(m_Scene);
        m_Evaluator = AddScript<Game::ScoreEvaluator>(m_Scene);
        Frames(4);
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        ASSERT_EQ(m_Evaluator->get_State(), Tarnwell::OperationState::Completed) << TakeLog();
        // The registry's spawning has its own suite: no vehicles come, and the destruction score
        // is not reset by their arrival.
        m_Machine->RemoveTransitionListener(
            Game::StateTransitionCallback::Bind<&Game::VehicleRegistry::OnDrivingStarted>(vehicles));
        m_Machine->RemoveTransitionListener(
            Game::StateTransitionCallback::Bind<&Game::VehicleRegistry::OnDrivingStopped>(vehicles));
        m_Evaluator->add_Failed(Game::RunEndedHandler::FromLambda([this] { ++m_Fails; }));
        SteppedClock::start = TestClock::now;
        SteppedClock::milliseconds = 0;
        SteppedClock::stepping = true;
        TakeLog();
    }
    void TearDown() override
    {
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        BridgeTest::TearDown();
        DestroyRuntimeSceneManager();
        TimeManager::SetRealtimeSourceForTesting(m_PreviousClock);
        SteppedClock::stepping = false;
    }

    // Frames of exactly 20 ms.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            SteppedClock::milliseconds += 20;
            Frame();
        }
    }
    // The ids the audio controller was asked to play since the last call, in order.
    std::vector<std::string> Plays()
    {
        std::vector<std::string> plays;
        const std::string log = TakeLog();
        for (size_t at = log.find(kNoController); at != std::string::npos; at = log.find(kNoController, at))
        {
            at += std::string(kNoController).size();
            plays.push_back(log.substr(at, log.find('\n', at) - at));
        }
        return plays;
    }

    // A component on an object of its own under the level, set up.
    template <class T>
    Ref<T> AddToScene(const char* name)
    {
        Ref<T> component = AddScript<T>(MakeGameObject(name, m_Scene));
        Step(2);
        EXPECT_EQ(component->get_State(), Tarnwell::OperationState::Completed) << m_Log.Text();
        return component;
    }
    // A service of the level, on the level's object, which the level's components find above them.
    template <class T>
    Ref<T> AddService()
    {
        Ref<T> component = AddScript<T>(m_Scene);
        Step(2);
        return component;
    }
    // A collider on the given layer, with the wheel tag when asked.
    Ref<ME::Collider> Body(int32_t layer, bool wheelTag = false)
    {
        Ref<ME::GameObject> object = MakeGameObject("Body");
        object->set_layer(layer);
        if (wheelTag)
            object->set_tag(Text(Names::kFailZoneIgnoredTag));
        return Ref<ME::Collider>(AddScript<ME::BoxCollider>(object).Get());
    }

    TimeManager::RealtimeSource m_PreviousClock = nullptr;
    TagManager* m_Tags = nullptr;
    Ref<ME::GameObject> m_Scene;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::DestructionScore> m_Destruction;
    Ref<Game::StuntLedger> m_Ledger;
    Ref<Game::ScoreEvaluator> m_Evaluator;
    int m_Fails = 0;
};

// --- The routine steps ---

// Each MoveNext hands the setter one value and tells the owner once; the step is the target over
// the step count, the whole target when that is 0 (or negative), and the last value is the target.
TEST_F(LevelEndTest, ACountUpStepsEvenlyToItsTargetAndTellsTheOwnerEachStep)
{
    struct Case
    {
        int32_t target, steps;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {25, 10, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 25}},
        {7, 10, {7}},
        {30, 10, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}},
        {20, 0, {20}},
        {25, -10, {25}},
        {0, 10, {}},
        {-4, 10, {}},
    };
    Ref<Game::MusicPlaylist> owner = AddToScene<Game::MusicPlaylist>("Owner");
    int told = 0;
    owner->Subscribe(Tarnwell::SourceChangedHandler::FromLambda([&told](Ref<Tarnwell::IObservableSource>) { ++told; }));
    for (const Case& c : cases)
    {
        std::vector<int32_t> values;
        told = 0;
        Ref<Game::CountUpRoutine> routine(SR::New<Game::CountUpRoutine>(
            c.target, c.steps, Game::FigureSetter::FromLambda([&values](int32_t value) { values.push_back(value); }),
            0.05f, Ref<Tarnwell::InjectableBehaviour>(owner.Get())));
        for (int guard = 0; guard < 100 && routine->MoveNext(); ++guard)
            EXPECT_FALSE(SR::RefCast<Game::UnscaledWait>(routine->get_Current()).IsNull()) << c.target;
        EXPECT_EQ(values, c.values) << c.target << " in " << c.steps;
        EXPECT_EQ(told, int(c.values.size())) << c.target;
    }
}

// Frames a wait lasts at 20 ms a frame: the frame's time is added before each frame waited, and a
// duration of 0 or less waits no frame at all. A time scale of 0 does not stop it.
TEST_F(LevelEndTest, AnUnscaledWaitCountsFramesOfUnscaledTime)
{
    struct Case
    {
        float duration;
        int frames;
    };
    m_Time->SetTimeScale(0.0f);
    for (const Case& c : {Case{0.0f, 0}, Case{-1.0f, 0}, Case{0.05f, 3}, Case{0.25f, 13}, Case{0.02f, 1}})
    {
        Ref<Game::UnscaledWait> wait(SR::New<Game::UnscaledWait>(c.duration));
        int frames = 0;
        for (; frames < 100 && wait->MoveNext(); ++frames)
            Step();
        EXPECT_EQ(frames, c.frames) << c.duration;
    }
    m_Time->SetTimeScale(1.0f);
}

// --- The result summary ---

struct Event
{
    int frame;
    std::string what;
    bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Event& event)
{
    return out << event.frame << ":" << event.what;
}

class ResultSummaryTest : public LevelEndTest
{
protected:
    void SetUp() override
    {
        LevelEndTest::SetUp();
        m_Recording = AddService<Game::RecordingController>();
        m_Video = AddService<Game::VideoRecordingFlow>();
        m_Summary = AddToScene<Game::ResultSummary>("Result");
        ASSERT_EQ(m_Summary->recording.Get(), m_Recording.Get());
        ASSERT_EQ(m_Summary->videoRecording.Get(), m_Video.Get());
        m_Machine->SetState(LevelState::Driving);
        Step();
        Plays();
    }

    // A failed run's end plays on for the summary's hold before the result shows and counts: 1.5 s
    // of 0.02 s frames, which add up to just short of it in single precision after 75.
    static constexpr int kFailedRunHoldFrames = 76;

    // The run failed and its hold passed, with nothing played and no result shown in it; then the
    // frames from the hold's end on: each play and the recordings' stop with the frame it came in,
    // until both recordings stopped or the frames ran out.
    std::vector<Event> FailAndRecord(int frames)
    {
        m_Recording->started = true;
        m_Video->active = true;
        std::vector<Event> events;
        m_Evaluator->Fail();
        for (int frame = 0; frame < kFailedRunHoldFrames; ++frame)
        {
            Step();
            EXPECT_EQ(Plays(), std::vector<std::string>{}) << "frame " << frame << " of the hold";
            EXPECT_FALSE(m_Summary->get_IsResultShown()) << "frame " << frame << " of the hold";
        }
        for (int frame = 0; frame < frames; ++frame)
        {
            Step();
            for (const std::string& play : Plays())
                events.push_back({frame, play});
            if (!m_Recording->started && !m_Video->active)
            {
                events.push_back({frame, "stopped"});
                break;
            }
        }
        return events;
    }
    std::vector<int32_t> Figures()
    {
        return {m_Summary->backFlipPoints, m_Summary->airTimePoints, m_Summary->frontFlipPoints,
                m_Summary->destructionPoints, m_Summary->score};
    }

    Ref<Game::RecordingController> m_Recording;
    Ref<Game::VideoRecordingFlow> m_Video;
    Ref<Game::ResultSummary> m_Summary;
};

// After the failed run's hold, each figure with points counts up in ten steps of 0.05 s (3 frames
// each) under the counting sound, then sounds done and pauses 0.25 s (13 frames); a figure without
// points is skipped with no sound and no pause, so a run without back flips starts on its air
// time at once. The score counts last with no pause after it; a second later both recordings stop
// (51 frames: fifty frame times of 0.02 in single precision add up to just short of a second).
TEST_F(ResultSummaryTest, EachFigureWithPointsCountsUpInTurnThenTheRecordingsStop)
{
    const std::string counting = Names::kResultCountingSound;
    const std::string done = Names::kResultFigureDoneSound;
    struct Case
    {
        const char* name;
        int32_t backFlip, airTime, frontFlip, destroyedUnits;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"back flips, front flips, destruction",
         2200,
         0,
         1500,
         3,
         {{0, counting},
          {30, done},
          {43, counting},
          {73, done},
          {86, counting},
          {116, done},
          {129, counting},
          {159, done},
          {210, "stopped"}}},
        {"air time only", 0, 3000, 0, 0, {{0, counting}, {30, done}, {43, counting}, {73, done}, {124, "stopped"}}},
    };
    for (const Case& c : cases)
    {
        m_Ledger->ClearStunts();
        if (c.backFlip > 0)
            m_Ledger->AddStunt(SR::New<Game::BackFlipStunt>(c.backFlip));
        if (c.airTime > 0)
            m_Ledger->AddStunt(SR::New<Game::AirTimeStunt>(c.airTime, 3, 3.2f));
        if (c.frontFlip > 0)
            m_Ledger->AddStunt(SR::New<Game::FrontFlipStunt>(c.frontFlip));
        m_Destruction->destroyedUnits = c.destroyedUnits;
        const int32_t units = m_Destruction->GetUnitPoints();
        EXPECT_EQ(FailAndRecord(400), c.events) << c.name;
        EXPECT_EQ(Figures(), (std::vector<int32_t>{c.backFlip, c.airTime, c.frontFlip, units,
                                                   c.backFlip + c.airTime + c.frontFlip + units}))
            << c.name;
        m_Machine->SetState(LevelState::Driving);
        Step();
    }
}

// A pause of the result and the way back show the figures as they stand, as does a change of the
// machine that leaves it at Result; a new run that ends counts again from zero.
TEST_F(ResultSummaryTest, OnlyANewRunCountsTheFiguresAgain)
{
    m_Ledger->AddStunt(SR::New<Game::FrontFlipStunt>(500));
    ASSERT_EQ(FailAndRecord(200).back().what, "stopped");
    EXPECT_EQ(m_Summary->frontFlipPoints, 500);
    m_Machine->SetState(LevelState::ResultPaused);
    Step();
    m_Machine->SetState(LevelState::Result);
    Step();
    m_Machine->NotifyChanged();
    Step(3);
    EXPECT_EQ(Plays(), std::vector<std::string>{});
    EXPECT_FALSE(m_Summary->IsCountingUp());
    EXPECT_EQ(m_Summary->frontFlipPoints, 500);

    m_Machine->SetState(LevelState::Driving);
    Step();
    m_Ledger->AddStunt(SR::New<Game::FrontFlipStunt>(500));
    m_Evaluator->Fail();
    Step(kFailedRunHoldFrames + 1);
    EXPECT_TRUE(m_Summary->get_IsResultShown());
    EXPECT_EQ(Plays(), std::vector<std::string>{Names::kResultCountingSound});
    EXPECT_TRUE(m_Summary->IsCountingUp());
    EXPECT_EQ(m_Summary->frontFlipPoints, 50);
    // Shown at once, the figures stand at their final values.
    m_Summary->ShowFinalFigures();
    EXPECT_EQ(Figures(), (std::vector<int32_t>{0, 0, 500, 0, 500}));
}

// A won run that beat the level's best ends its score with the new-best sound.
TEST_F(ResultSummaryTest, ANewBestScoreEndsWithItsSound)
{
    m_Ledger->AddStunt(SR::New<Game::FrontFlipStunt>(100));
    m_Evaluator->Win(100, 0);
    ASSERT_TRUE(m_Evaluator->get_IsNewBestScore());
    // A won run's result shows at once.
    Step();
    EXPECT_TRUE(m_Summary->get_IsResultShown());
    Step(200);
    const std::vector<std::string> plays = Plays();
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back(), Names::kResultNewBestSound);
    EXPECT_EQ(m_Summary->score, 100);
}

// The video of a live run carries the evaluator's score of the run; the level's scene names no
// level here, so the level's entry is empty.
class RecordingFlowScoreTest : public ResultSummaryTest
{
};

TEST_F(RecordingFlowScoreTest, ALiveRunsVideoCarriesTheEvaluatorsScore)
{
    ASSERT_EQ(m_Video->scoring.Get(), m_Evaluator.Get());
    m_Ledger->AddStunt(SR::New<Game::FrontFlipStunt>(700));
    Ref<Game::VideoMetadata> metadata = m_Video->BuildMetadata();
    ASSERT_EQ(metadata->get_Count(), 4);
    EXPECT_EQ(SR::Unbox<int32_t>(
                  metadata->get_Item(Ref<System::String>(System::String::New(Game::VideoRecordingFlow::kScoreKey)))),
              700);
    EXPECT_EQ(SR::RefCast<System::String>(
                  metadata->get_Item(Ref<System::String>(System::String::New(Game::VideoRecordingFlow::kLevelKey))))
                  ->ToUTF8(),
              "");
}

// --- The fail zone ---

class FailZoneTest : public LevelEndTest
{
protected:
    void SetUp() override
    {
        LevelEndTest::SetUp();
        m_Zone = AddToScene<Game::FailZone>("FailZone");
        m_Car = Body(kVehicleLayer);
        m_Machine->SetState(LevelState::Driving);
        Step();
    }
    // Frames until the run failed, at most the given number; the frames it took.
    int FramesUntilFailed(int frames)
    {
        int frame = 0;
        while (frame < frames && m_Fails == 0)
        {
            Step();
            ++frame;
        }
        return frame;
    }
    bool FailScheduled() { return m_Zone->IsInvoking(Text(Names::kFailZoneMethodName)); }

    Ref<Game::FailZone> m_Zone;
    Ref<ME::Collider> m_Car;
};

// A car in the zone while driving fails the run 0.8 s (40 frames) later; the stunts and the
// destruction the fall brings on the way do not call it off.
TEST_F(FailZoneTest, ACarInTheZoneFailsTheRunFortyFramesLater)
{
    m_Zone->OnTriggerEnter(m_Car);
    EXPECT_TRUE(m_Zone->triggered);
    EXPECT_TRUE(FailScheduled());
    Step(10);
    m_Destruction->AddBonus();
    m_Ledger->AddStunt(SR::New<Game::BackFlipStunt>(200));
    EXPECT_EQ(FramesUntilFailed(100) + 10, 40);
    EXPECT_EQ(m_Fails, 1);
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::Failed);
    EXPECT_EQ(m_Machine->GetState(), int32_t(LevelState::Result));
}

// What the zone ignores: an object on another layer, a loose wheel, a second car once triggered,
// and any car once the run has its result; a result reached during the delay stands.
TEST_F(FailZoneTest, OnlyTheFirstVehicleOfAnUndecidedRunSchedulesTheFail)
{
    m_Zone->OnTriggerEnter(Body(kVehicleLayer + 1));
    m_Zone->OnTriggerEnter(Body(kVehicleLayer, true));
    m_Zone->OnTriggerEnter(nullptr);
    EXPECT_FALSE(m_Zone->triggered);
    EXPECT_FALSE(FailScheduled());

    m_Zone->OnTriggerEnter(m_Car);
    m_Zone->CancelInvoke();
    m_Zone->OnTriggerEnter(Body(kVehicleLayer));
    EXPECT_FALSE(FailScheduled());

    // A new run arms the zone again; a result before the delay is up is kept.
    m_Machine->SetState(LevelState::Driving);
    Step();
    EXPECT_FALSE(m_Zone->triggered);
    m_Zone->OnTriggerEnter(m_Car);
    Step(5);
    m_Evaluator->Win(0, 0);
    const int32_t fails = m_Fails;
    m_Zone->FailRun();
    Step(60);
    EXPECT_EQ(m_Evaluator->get_Result(), RunResult::Won);
    EXPECT_EQ(m_Fails, fails);

    // After the result a car in the zone does nothing.
    m_Machine->SetState(LevelState::ResultPaused);
    m_Machine->SetState(LevelState::Result);
    Step();
    m_Zone->triggered = false;
    m_Zone->OnTriggerEnter(m_Car);
    EXPECT_FALSE(m_Zone->triggered);
    EXPECT_FALSE(FailScheduled());
}

// Every way out of Driving calls the scheduled fail off, and the zone stays spent until the next
// entry into Driving.
TEST_F(FailZoneTest, LeavingDrivingCancelsTheFail)
{
    for (LevelState away : {LevelState::Paused, LevelState::Building})
    {
        m_Zone->OnTriggerEnter(m_Car);
        ASSERT_TRUE(FailScheduled()) << int(away);
        Step(5);
        m_Machine->SetState(away);
        Step();
        EXPECT_FALSE(FailScheduled()) << int(away);
        EXPECT_TRUE(m_Zone->triggered) << int(away);
        Step(60);
        EXPECT_EQ(m_Fails, 0) << int(away);
        m_Machine->SetState(LevelState::Driving);
        Step();
        EXPECT_FALSE(m_Zone->triggered) << int(away);
    }
}

// A zone destroyed with its scene takes its scheduled fail with it: the schedule is back to what it
// was and the level that follows (here the same evaluator) is not failed.
TEST_F(FailZoneTest, ADestroyedZoneLeavesNoFailBehind)
{
    Step();
    const size_t scheduled = m_Delayed->GetScheduledCount();
    m_Zone->OnTriggerEnter(m_Car);
    EXPECT_EQ(m_Delayed->GetScheduledCount(), scheduled + 1);
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Zone->get_gameObject().Get()), false);
    EXPECT_EQ(m_Delayed->GetScheduledCount(), scheduled);
    Step(60);
    EXPECT_EQ(m_Fails, 0);
    EXPECT_FALSE(m_Evaluator->HasResult());
}

// After the result the level waits in Result, but its cars are still simulated: a car whose body
// has fallen below the bottom of the zone's box (here y -16) is deactivated, wheel and all, where
// it is; one above it is left alone until it too falls past, and before the result the zone leaves
// every car to the run.
TEST_F(FailZoneTest, AfterTheResultACarFallenBelowTheZoneIsDeactivated)
{
    m_Zone->get_transform()->set_position(ME::Vector3{0.0f, -14.0f, 0.0f});
    Ref<ME::BoxCollider> box = AddScript<ME::BoxCollider>(m_Zone->get_gameObject());
    box->set_size(ME::Vector3{12.0f, 4.0f, 10.0f});
    box->set_isTrigger(true);
    Ref<Game::VehicleList> vehicles = m_Evaluator->vehicleRegistry->vehicles;
    // A car as the registry spawns one: its body on a child of its root, a wheel beside the body.
    struct Car
    {
        Ref<ME::GameObject> root;
        Ref<ME::GameObject> wheel;
    };
    auto makeCar = [&](float y) {
        Car car{MakeGameObject("Car"), nullptr};
        vehicles->Add(AddScript<Game::VehicleBody>(MakeGameObject("Body", car.root)));
        car.wheel = MakeGameObject("Wheel", car.root);
        car.root->get_transform()->set_position(ME::Vector3{-6.0f, y, 0.0f});
        return car;
    };
    const Car fallen = makeCar(-16.5f);
    const Car above = makeCar(-15.5f);
    Step(3);
    EXPECT_TRUE(fallen.root->get_activeSelf());
    EXPECT_TRUE(above.root->get_activeSelf());

    m_Evaluator->Win(0, 0);
    Step();
    EXPECT_FALSE(fallen.root->get_activeSelf());
    EXPECT_FALSE(fallen.wheel->get_activeInHierarchy());
    EXPECT_TRUE(above.root->get_activeSelf());
    EXPECT_EQ(m_Machine->GetState(), int32_t(LevelState::Result));

    above.root->get_transform()->set_position(ME::Vector3{-30.0f, -40.0f, 0.0f});
    Step();
    EXPECT_FALSE(above.root->get_activeSelf());
    EXPECT_EQ(m_Machine->GetState(), int32_t(LevelState::Result));
}

// --- The level's music ---

// Advancing moves each list to its next track and back to the first after the last; an empty list
// has no track, and a stored position off the list starts it again.
TEST_F(LevelEndTest, ThePlaylistCyclesEachListOnItsOwn)
{
    Ref<Game::MusicPlaylist> playlist = AddToScene<Game::MusicPlaylist>("Playlist");
    playlist->buildingTracks = Game::MusicPlaylist::TrackArray::New(2);
    (*playlist->buildingTracks)[0] = Text("BuildA");
    (*playlist->buildingTracks)[1] = Text("BuildB");
    playlist->drivingTracks = Game::MusicPlaylist::TrackArray::New(0);
    EXPECT_TRUE(playlist->get_CurrentBuildingTrack().IsNull());
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i)
    {
        playlist->Advance();
        seen.push_back(SR::ToUTF8(playlist->get_CurrentBuildingTrack().Get()));
        EXPECT_TRUE(playlist->get_CurrentDrivingTrack().IsNull());
        EXPECT_EQ(playlist->drivingPosition, -1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"BuildA", "BuildB", "BuildA"}));
    playlist->buildingPosition = 7;
    playlist->Advance();
    EXPECT_EQ(playlist->buildingPosition, 0);
}

// The set-up takes the playlist's next tracks; Building and Driving start their track once per
// entry (the playlist hears which one plays), and the run's end plays its sound.
TEST_F(LevelEndTest, TheLevelsMusicFollowsTheStateAndTheRunsEnd)
{
    Ref<Game::MusicPlaylist> playlist = AddService<Game::MusicPlaylist>();
    playlist->buildingTracks = Game::MusicPlaylist::TrackArray::New(2);
    (*playlist->buildingTracks)[0] = Text("BuildA");
    (*playlist->buildingTracks)[1] = Text("BuildB");
    playlist->drivingTracks = Game::MusicPlaylist::TrackArray::New(2);
    (*playlist->drivingTracks)[0] = Text("DriveA");
    (*playlist->drivingTracks)[1] = Text("DriveB");
    playlist->buildingPosition = 0;
    Ref<Game::LevelMusic> music = AddToScene<Game::LevelMusic>("Music");
    EXPECT_EQ(SR::ToUTF8(music->buildingTrack.Get()), "BuildB");
    EXPECT_EQ(SR::ToUTF8(music->drivingTrack.Get()), "DriveA");
    // Set up in Building: its track starts with the first refresh.
    EXPECT_EQ(Plays(), std::vector<std::string>{"BuildB"});
    EXPECT_EQ(SR::ToUTF8(playlist->get_NowPlaying().Get()), "BuildB");

    struct Case
    {
        LevelState state;
        std::vector<std::string> plays;
    };
    const Case cases[] = {
        {LevelState::Driving, {"DriveA"}},
        // A restart keeps the track playing.
        {LevelState::Driving, {}},
        {LevelState::Paused, {}},
        {LevelState::Driving, {"DriveA"}},
        {LevelState::Building, {"BuildB"}},
    };
    for (const Case& c : cases)
    {
        m_Machine->SetState(c.state);
        Step();
        EXPECT_EQ(Plays(), c.plays) << int(c.state);
    }
    EXPECT_EQ(SR::ToUTF8(playlist->get_NowPlaying().Get()), "BuildB");

    m_Machine->SetState(LevelState::Driving);
    Step();
    Plays();
    m_Evaluator->Fail();
    Step();
    EXPECT_EQ(Plays(), std::vector<std::string>{Names::kLevelFailedSound});
    m_Machine->SetState(LevelState::Driving);
    Step();
    Plays();
    m_Evaluator->Win(0, 0);
    Step();
    EXPECT_EQ(Plays(), std::vector<std::string>{Names::kLevelWonSound});
}

} // namespace
} // namespace level_end_tests
