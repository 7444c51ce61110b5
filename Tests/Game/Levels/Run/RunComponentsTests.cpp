// The small run components: the drive's start as the player makes it (on a driving input and a
// double of the vehicle registry's spawn event, with the video recording flow that begins on it)
// and the selected world's unlock (on a loaded profile in a save folder of its own and the level
// registry of two worlds).
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"
#include "Game/Levels/Results/UnlockSelectedPack.h"
#include "Game/Levels/Run/DriveStartSignal.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Replay/Video/TestRecorder.h"
#include "Game/Vehicles/Controls/VehicleControlInput.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using profile_test::Text;
using SR::Ref;

using SpawnedEvent = SR::Event<void(Ref<Game::SpawnedVehicleList>)>;

// Nothing here spawns a vehicle: the event fires only when a test calls Spawned, so the test picks
// the moment at which the signal is armed again.
class SpawnDouble final : public Tarnwell::InjectableBehaviour, public Game::IVehiclesSpawnedSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SpawnDouble, Tarnwell::InjectableBehaviour, "RunComponentsTests", "SpawnDouble")
    MIREL_IMPLEMENTS(Game::IVehiclesSpawnedSource)
    SpawnDouble() : InjectableBehaviour() {}

    MIREL_FIELD_F(SpawnedEvent, VehiclesSpawned, SR::kFieldPrivate);

    void add_VehiclesSpawned(Ref<Game::SpawnedVehiclesHandler> handler) override { VehiclesSpawned += handler.Get(); }
    void remove_VehiclesSpawned(Ref<Game::SpawnedVehiclesHandler> handler) override
    {
        VehiclesSpawned -= handler.Get();
    }
    MIREL_METHOD(add_VehiclesSpawned)
    MIREL_METHOD(remove_VehiclesSpawned)
    void Spawned() { VehiclesSpawned.Raise(Game::SpawnedVehicleList::New()); }
    // Shows from the event's side whether the signal has unsubscribed, without raising anything.
    bool HasListeners() const { return VehiclesSpawned.HasSubscribers(); }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

void RegisterRunComponentsTestClasses(SR::AssemblyImage* image)
{
    // UnlockSelectedPackTest adds level_test::TablesDouble, so the level suites' classes are
    // needed here as well as the spawn double.
    level_test::RegisterLevelTestClasses(image);
    SR::RegisterClass<SpawnDouble>(image);
}

class RunComponentsTest : public framework_test::FrameworkTest
{
protected:
    // GoogleTest runs this once for each derived fixture's suite, so both suites below get the
    // same set of classes.
    static void SetUpTestSuite() { OpenAssemblies("RunComponentsTests.dll", &RegisterRunComponentsTestClasses); }
};

// --- Drive start signal ---

class DriveStartSignalTest : public RunComponentsTest
{
protected:
    void SetUp() override
    {
        RunComponentsTest::SetUp();
        m_InputManager =
            static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Installed before any script is added, so the input already has a manager when it wakes.
        SetGlobalManager(kManagerInputManager, m_InputManager);
        Ref<ME::GameObject> level = MakeGameObject("Level");
        // The object stays inactive while its scripts are added, so the event source and the input
        // are both in place before the signal wakes.
        level->SetActive(false);
        m_Spawns = AddScript<SpawnDouble>(level);
        m_Input = AddScript<Game::VehicleControlInput>(level);
        m_Signal = AddScript<Game::DriveStartSignal>(level);
        level->SetActive(true);
        Frames(2);
        // The tests step the input by hand.
        m_Input->set_enabled(false);
        m_Signal->add_DriveStarted(Game::DriveStartedHandler::FromLambda([] { ++s_Starts; }));
        // The lambda captures nothing and so counts in a static, which outlives the fixture object
        // made for each test. Without this reset the starts of an earlier test would be carried
        // over.
        s_Starts = 0;
        // Drops what the start-up logged, so the empty-log checks that end the tests cover the
        // test's own steps.
        TakeLog();
    }
    void TearDown() override
    {
        // The base tear-down runs while the manager is still installed. The global is then cleared
        // before the object is destroyed, so it never points at a dead manager.
        RunComponentsTest::TearDown();
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_InputManager);
    }

    // One frame of the input with the two drive buttons held as given.
    void Press(bool forward, bool backward)
    {
        // The flags stay as set until the next call, so a test releases with Press(false, false)
        // before it presses again.
        m_Input->forwardControl->pressed = forward;
        m_Input->backwardControl->pressed = backward;
        m_Input->UpdateBy(1.0f / 60.0f);
    }

    static inline int s_Starts = 0;
    InputManager* m_InputManager = nullptr;
    Ref<SpawnDouble> m_Spawns;
    Ref<Game::VehicleControlInput> m_Input;
    Ref<Game::DriveStartSignal> m_Signal;
};

TEST_F(DriveStartSignalTest, TheFirstPressAfterASpawnRaisesDriveStartedOnce)
{
    // Both buttons in one frame: one start.
    Press(true, true);
    EXPECT_EQ(s_Starts, 1);
    // A further press of each button, with releases between, must leave the count at 1 because the
    // signal is already spent.
    Press(false, false);
    Press(true, false);
    Press(false, false);
    Press(false, true);
    EXPECT_EQ(s_Starts, 1);
    // A new spawn arms it again, for either button.
    m_Spawns->Spawned();
    // A frame with nothing held shows that the spawn by itself raises no start; only the press
    // after it takes the count from 1 to 2.
    Press(false, false);
    EXPECT_EQ(s_Starts, 1);
    Press(false, true);
    EXPECT_EQ(s_Starts, 2);
    EXPECT_EQ(TakeLog(), "");
}

// The spawn handler is checked through HasListeners, the two button handlers by what a press does
// to the count.
TEST_F(DriveStartSignalTest, DisablingRemovesAllThreeHandlers)
{
    // Without this precondition the check after disabling would also pass for a signal that had
    // never subscribed.
    ASSERT_TRUE(m_Spawns->HasListeners());
    m_Signal->set_enabled(false);
    EXPECT_FALSE(m_Spawns->HasListeners());
    Press(true, false);
    EXPECT_EQ(s_Starts, 0);
    m_Signal->set_enabled(true);
    // Forward is still held from the press made while the signal was off, so it is released first
    // to make the next press a new one.
    Press(false, false);
    Press(true, false);
    EXPECT_EQ(s_Starts, 1);
    EXPECT_EQ(TakeLog(), "");
}

// The video recording flow on the same level begins with the player's first drive input.
TEST_F(DriveStartSignalTest, TheRunsRecordingBeginsWithTheFirstPress)
{
    Ref<ME::GameObject> level = m_Signal->get_gameObject();
    // A child of the level, so that the flow's lookup can reach the signal on the parent object.
    Ref<ME::GameObject> recording = MakeGameObject("Recording", level);
    recording->SetActive(false);
    Ref<Game::Persistence::GameOptions> options = AddScript<Game::Persistence::GameOptions>(recording);
    // The key belongs to this test, and the explicit Set makes the option true before the flow
    // wakes.
    options->option = SR::New<Game::Persistence::PrefsBool>(Text("RunComponentsTests.recording"), true);
    options->option->Set(true);
    Ref<Game::TestRecorder> recorder = AddScript<Game::TestRecorder>(recording);
    Ref<Game::VideoRecordingFlow> flow = AddScript<Game::VideoRecordingFlow>(recording);
    recording->SetActive(true);
    Frames(2);
    // Two frames of being awake must not begin the recording; only the press may.
    EXPECT_FALSE(flow->get_Active());
    Press(true, false);
    EXPECT_TRUE(flow->get_Active());
    // The flow is active in the same step as the press, while the recorder is given two frames to
    // start.
    Frames(2);
    EXPECT_TRUE(recorder->recording);
    EXPECT_EQ(recorder->startCount, 1);
    EXPECT_EQ(TakeLog(), "");
}

// --- Unlock of the selected world ---

constexpr const char* kWorlds = "Id,World,Index,Budget\nW1,1,1,0\nW2,2,2,50\n";
// W1 holds level A, and W2 holds B and C. With two levels in W2, the test can tell that the report
// names the first of them, B.
constexpr const char* kLevels = "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,"
                                "Stars,PresetBridge,StartsDriving,AlternateStart\n"
                                "A,W1,Canyon,test,true,false,false,1000,0,0,0,3,false,false,false\n"
                                "B,W2,Canyon,test,true,false,false,1000,0,0,0,3,false,false,false\n"
                                "C,W2,Canyon,test,true,false,false,1000,0,0,0,3,false,false,false\n";

class UnlockSelectedPackTest : public RunComponentsTest
{
protected:
    void SetUp() override
    {
        RunComponentsTest::SetUp();
        // The folder is chosen and emptied before the profile scripts exist; an unlock saved by an
        // earlier test could otherwise leave W2 open from the start.
        profile_test::UsePersistentFolder();
        profile_test::ClearPersistentFolder();
        Ref<ME::GameObject> game = MakeGameObject("Game");
        AddScript<Game::Levels::GameStartup>(game);
        AddScript<Game::Persistence::ProfileStore>(game);
        AddScript<Game::Persistence::ProfileSerializer>(game);
        AddScript<Game::Persistence::PlayerProfile>(game);
        Ref<ME::GameObject> levels = MakeGameObject("Levels", game);
        // Kept inactive until the tables are set and all the components added, so the registry
        // cannot wake without its rows.
        levels->SetActive(false);
        AddScript<level_test::TablesDouble>(levels)->SetTables(kWorlds, kLevels);
        m_Registry = AddScript<Game::LevelRegistry>(levels);
        m_Analytics = AddScript<Game::Online::AnalyticsEventReporter>(levels);
        m_Unlock = AddScript<Game::UnlockSelectedPack>(levels);
        levels->SetActive(true);
        // Loading takes a number of frames. The limit of 10 turns a registry that never gets ready
        // into a failure with its log instead of an endless loop.
        for (int i = 0; i < 10 && !m_Registry->get_IsReady(); ++i)
            Frame();
        ASSERT_TRUE(m_Registry->get_IsReady()) << TakeLog();
        Frames(2);
        TakeLog();
    }

    // The argument is a position in the registry's list, counted from 0, not the table's Index
    // column: World(1) is W2, whose Index is 2.
    Ref<Game::WorldRecord> World(int32_t index) { return (*m_Registry->get_Worlds())[index]; }

    Ref<Game::LevelRegistry> m_Registry;
    Ref<Game::Online::AnalyticsEventReporter> m_Analytics;
    Ref<Game::UnlockSelectedPack> m_Unlock;
};

TEST_F(UnlockSelectedPackTest, OnlyALockedSelectedWorldIsUnlockedAndReported)
{
    Ref<Game::WorldRecord> first = World(0);
    Ref<Game::WorldRecord> second = World(1);
    // W1 has a budget of 0 and starts open, W2 has 50 and starts locked; the steps below rest on
    // both.
    ASSERT_TRUE(first->get_IsUnlocked());
    ASSERT_FALSE(second->get_IsUnlocked());
    // No selection, then the first world (no lock): nothing.
    m_Registry->set_SelectedWorld(nullptr);
    m_Unlock->Unlock();
    m_Registry->set_SelectedWorld(first);
    m_Unlock->Unlock();
    // The count adds up over calls, so one check covers both Unlock calls above.
    EXPECT_EQ(m_Analytics->get_ProgressReportCount(), 0);
    EXPECT_FALSE(second->get_IsUnlocked());

    m_Registry->set_SelectedWorld(second);
    m_Unlock->Unlock();
    EXPECT_TRUE(second->get_IsUnlocked());
    // An ASSERT, because the next check reads the reported level, which means nothing unless a
    // report was made.
    ASSERT_EQ(m_Analytics->get_ProgressReportCount(), 1);
    EXPECT_EQ(m_Analytics->get_LastProgressLevel().Get(), (*second->get_Levels())[0].Get());
    // Already open: nothing more is reported.
    m_Unlock->Unlock();
    EXPECT_EQ(m_Analytics->get_ProgressReportCount(), 1);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
