// The golden level runs: the test levels the content builder writes, each loaded as the player loads
// a scene, on the engine started the player's way with the engine's and the game's assemblies. A
// bridge is built by code through the building controller, driving starts, every vehicle is held at
// full throttle, and frames of 1/50 s (capture rate 50, one fixed step each) run until the run has
// its outcome or the time limit. These runs are fixed: the content's figures are never re-tuned to
// make them pass.
#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/DestructionScore.h"
#include "Game/GameAssembly.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Levels/LevelRegistry.h"
#include "Game/Levels/LevelStateMachine.h"
#include "Game/Levels/ScoreEvaluator.h"
#include "Game/Levels/VehicleTriggerZone.h"
#include "Game/Vehicles/IDriveInput.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleInputRelay.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Loading/LoadSceneOperation.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace level_runs
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// The driver of every run: the throttle held fully open, no air control.
class FullThrottle final : public System::Object, public Game::IDriveInput
{
    MIREL_CLASS(FullThrottle, System::Object, "LevelRunTests", "FullThrottle")
    MIREL_IMPLEMENTS(Game::IDriveInput)

    float get_Throttle() override { return 1.0f; }
    float get_AirMove() override { return 0.0f; }
    float get_AirRotate() override { return 0.0f; }
    float get_AirTorque() override { return 0.0f; }
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)
};

void RegisterLevelRunClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<FullThrottle>(image);
}

constexpr const char* kTestAssembly = "LevelRunTests.dll";
constexpr int32_t kCaptureRate = 50;

template <class T>
Ref<T> FindOne()
{
    return SR::RefCast<T>(ME::Object::ObjectFindObjectOfType(SR::TypeOf<T>()));
}

// One grid segment of a bridge, in grid units.
struct Segment
{
    float ax, ay, bx, by;
    Game::LinkRole role;
};

const std::vector<Segment> kDecks = {{0, 0, 2, 0, Game::LinkRole::Deck},
                                     {2, 0, 4, 0, Game::LinkRole::Deck},
                                     {4, 0, 6, 0, Game::LinkRole::Deck}};
const std::vector<Segment> kSupports = {{0, -2, 2, 0, Game::LinkRole::Support}, {4, 0, 6, -2, Game::LinkRole::Support}};

std::vector<Segment> Truss()
{
    std::vector<Segment> truss = kDecks;
    truss.insert(truss.end(), kSupports.begin(), kSupports.end());
    return truss;
}

// What a run came to.
struct RunOutcome
{
    Game::RunResult result = Game::RunResult::None;
    int32_t score = -1;
    int32_t cost = -1;
    int32_t linksBroken = 0;
    int32_t destructionUnits = 0;
    int32_t vehiclesSpawned = 0;
    int32_t vehiclesAtGoal = 0;
    bool allAtGoal = false;
    // The saved profile after the run: the level's progress as stored, and whether the file is
    // byte for byte what it was when driving started.
    bool savedCompleted = false;
    bool savedUnchanged = false;
    bool savedBeforeDriving = false;
    double seconds = 0.0;
    std::string log;
};

// The engine is started once for the suite on the built data; every run loads its level as a single
// scene, which takes the previous one with it, and starts without a saved profile in the suite's
// persistent folder.
class LevelRuns : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "LevelRunsXXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        s_DataHome = folder;
        // Read by the engine when it first asks for the persistent data path.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ME::RegisterScriptAPIAssembly();
        Game::RegisterGameAssembly();
        LogCapture quiet;
        ASSERT_TRUE(PlayerInitScriptingRuntime(MIREL_DATA_DIR)) << quiet.Text();
        SR::RuntimeApiRegisterAssembly(kTestAssembly, &RegisterLevelRunClasses);
        ASSERT_NE(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), kTestAssembly), nullptr);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR)) << quiet.Text();
        ASSERT_TRUE(PlayerInitEngineGraphics()) << quiet.Text();
    }
    static void TearDownTestSuite()
    {
        EXPECT_TRUE(PlayerCleanup(true));
        std::error_code ignored;
        std::filesystem::remove_all(s_DataHome, ignored);
    }

    void TearDown() override
    {
        m_Controller = nullptr;
        m_Machine = nullptr;
        m_Vehicles = nullptr;
        m_Registry = nullptr;
        m_Destruction = nullptr;
        m_Evaluator = nullptr;
        m_Goal = nullptr;
        // Every run starts without a saved profile.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(s_DataHome, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }

    // The level's scene loaded as a single scene, its services found, frames run until the level
    // registry is built, the level selected and the state Building.
    void LoadLevel(const char* name)
    {
        RuntimeSceneManager* scenes = GetRuntimeSceneManager();
        ASSERT_NE(scenes, nullptr);
        SceneLoadPaths paths;
        ASSERT_TRUE(ResolveSceneLoadPaths(name, -1, paths)) << name;
        ASSERT_NE(scenes->LoadSceneBlocking(paths.scenePath, paths.levelPath, paths.sharedAssetsPath, GUIDBytes{},
                                            paths.buildIndex, kSceneLoadSingle),
                  nullptr);
        GetTimeManager()->SetCaptureFramerate(kCaptureRate);
        m_Controller = FindOne<Game::BuildingController>();
        m_Machine = FindOne<Game::LevelStateMachine>();
        m_Vehicles = FindOne<Game::VehicleRegistry>();
        m_Registry = FindOne<Game::LevelRegistry>();
        m_Destruction = FindOne<Game::DestructionScore>();
        m_Evaluator = FindOne<Game::ScoreEvaluator>();
        ASSERT_FALSE(m_Controller.IsNull() || m_Machine.IsNull() || m_Vehicles.IsNull() || m_Registry.IsNull() ||
                     m_Destruction.IsNull() || m_Evaluator.IsNull())
            << m_Log.Text();
        Ref<System::TypeArrayOf<Game::VehicleTriggerZone>> zones =
            ME::Object::FindObjectsOfType<Game::VehicleTriggerZone>();
        for (int32_t i = 0; i < zones->GetLength(); ++i)
            if ((*zones)[i]->IsGoal())
                m_Goal = (*zones)[i];
        ASSERT_FALSE(m_Goal.IsNull());
        for (int frame = 0; frame < 10 && !m_Registry->get_IsReady(); ++frame)
            PlayerLoop(true, true);
        ASSERT_TRUE(m_Registry->get_IsReady()) << m_Log.Text();
        Ref<Game::LevelRecord> level;
        for (int32_t i = 0; i < m_Registry->get_Levels()->Count(); ++i)
            if ((*m_Registry->get_Levels())[i]->get_Id()->ToUTF8() == name)
                level = (*m_Registry->get_Levels())[i];
        ASSERT_FALSE(level.IsNull()) << name;
        m_Level = name;
        m_Registry->SetSelected(level->get_World(), level);
        m_Machine->SetState(Game::LevelState::Building);
        PlayerLoop(true, true);
    }

    int32_t Build(const std::vector<Segment>& bridge)
    {
        for (const Segment& s : bridge)
        {
            Ref<Game::BridgeLink> link;
            try
            {
                link = m_Controller->PlaceLink(Game::PartMaterial::Basic, s.role, false, false, true, false,
                                               ME::Vector2{s.ax, s.ay}, ME::Vector2{s.bx, s.by});
            }
            catch (...)
            {
                // A link the controller refuses raises; the failure below shows its report.
            }
            EXPECT_FALSE(link.IsNull()) << s.ax << "," << s.ay << " - " << s.bx << "," << s.by << "\n" << m_Log.Text();
        }
        PlayerLoop(true, true);
        return m_Controller->ComputeBuiltCost(nullptr);
    }

    // Drives at full throttle until the run has a result, or a link broke (when asked to stop
    // there), or the time is up.
    RunOutcome Drive(double seconds, bool stopAtBreak)
    {
        RunOutcome outcome;
        outcome.cost = m_Controller->ComputeBuiltCost(nullptr);
        int32_t broken = 0;
        m_Controller->add_LinkBroken(
            Game::LinkBrokenHandler::FromLambda([&broken](Ref<Game::BridgeLink>) { ++broken; }));
        Ref<FullThrottle> driver(SR::New<FullThrottle>());
        const std::string savedBefore = SavedProfile();
        m_Machine->SetState(Game::LevelState::Driving);
        const int frames = int(seconds * kCaptureRate);
        int frame = 0;
        for (; frame < frames; ++frame)
        {
            Ref<Game::VehicleList> vehicles = m_Vehicles->vehicles;
            for (int32_t i = 0; i < vehicles->Count(); ++i)
                if (Ref<Game::VehicleInputRelay> relay = (*vehicles)[i]->GetComponent<Game::VehicleInputRelay>();
                    !relay.IsNull())
                    relay->source = Ref<Game::IDriveInput>(driver);
            PlayerLoop(true, true);
            // The evaluation's delay runs on unscaled time, which is real time even under a
            // capture rate: while it runs, frames are paced at the capture rate in real time too.
            if (m_Evaluator->isEvaluating && !m_Evaluator->HasResult())
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kCaptureRate));
            outcome.vehiclesSpawned = m_Vehicles->VehicleCount();
            if (m_Evaluator->HasResult())
                break;
            if (stopAtBreak && broken > 0)
                break;
        }
        outcome.seconds = double(frame) / kCaptureRate;
        outcome.linksBroken = broken;
        outcome.destructionUnits = m_Destruction->destroyedUnits;
        outcome.vehiclesAtGoal = m_Goal->PassedCount();
        outcome.allAtGoal = Game::VehicleTriggerZone::AllVehiclesPassed(m_Goal, m_Vehicles);
        outcome.result = m_Evaluator->result;
        outcome.score = m_Evaluator->GetScore();
        const std::string savedAfter = SavedProfile();
        outcome.savedBeforeDriving = !savedBefore.empty();
        outcome.savedUnchanged = savedAfter == savedBefore;
        outcome.savedCompleted = SavedCompletion(savedAfter);
        outcome.log = m_Log.Text();
        return outcome;
    }

    // The saved profile's bytes; empty without a file.
    static std::string SavedProfile()
    {
        std::ifstream in(Game::Persistence::ProfileStore::GetProfilePath()->ToUTF8(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Whether the saved profile holds this level's progress marked completed.
    bool SavedCompletion(const std::string& bytes)
    {
        Ref<Game::Persistence::ProfileModel> model;
        Ref<Game::Persistence::ByteArray> array = Game::Persistence::ByteArray::New(int32_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(array->GetData()));
        Ref<Game::Persistence::ProfileSerializer> serializer = FindOne<Game::Persistence::ProfileSerializer>();
        if (bytes.empty() || serializer.IsNull() || !serializer->TryDeserialize(array, model) || model.IsNull())
            return false;
        for (int32_t i = 0; i < model->levels->Count(); ++i)
        {
            Ref<Game::Persistence::LevelRecord> level = (*model->levels)[i];
            if (!level->secondaryId.IsNull() && level->secondaryId->ToUTF8() == m_Level)
                return level->flag;
        }
        return false;
    }

    static inline std::string s_DataHome;
    LogCapture m_Log;
    Ref<Game::BuildingController> m_Controller;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::VehicleRegistry> m_Vehicles;
    Ref<Game::LevelRegistry> m_Registry;
    Ref<Game::DestructionScore> m_Destruction;
    Ref<Game::ScoreEvaluator> m_Evaluator;
    std::string m_Level;
    Ref<Game::VehicleTriggerZone> m_Goal;
};

// No bridge on flat ground: both cars reach the goal, the run is won with score 0, and the saved
// profile lists the level completed.
TEST_F(LevelRuns, TestFlatWithoutABridgeIsWon)
{
    LoadLevel("TestFlat");
    const RunOutcome run = Drive(20.0, false);
    EXPECT_EQ(run.cost, 0);
    EXPECT_EQ(run.vehiclesSpawned, 2);
    ASSERT_EQ(run.result, Game::RunResult::Won) << run.vehiclesAtGoal << " at the goal after " << run.seconds << " s\n"
                                                << run.log;
    EXPECT_EQ(run.score, 0);
    EXPECT_TRUE(run.savedCompleted);
}

// The truss carries both cars over the gap within the budget: won, and nothing breaks.
TEST_F(LevelRuns, TestGapTrussIsWon)
{
    LoadLevel("TestGap");
    EXPECT_EQ(Build(Truss()), 2000);
    const RunOutcome run = Drive(20.0, false);
    EXPECT_EQ(run.vehiclesSpawned, 2);
    EXPECT_EQ(run.result, Game::RunResult::Won) << run.vehiclesAtGoal << " at the goal after " << run.seconds << " s\n"
                                                << run.log;
    EXPECT_EQ(run.linksBroken, 0);
    EXPECT_TRUE(run.savedCompleted);
}

// The same truss one over the budget of 1999: the cars reach the goal, the run fails there, and the
// saved profile is left as it was.
TEST_F(LevelRuns, TestGapTightTrussFailsAtTheGoal)
{
    LoadLevel("TestGapTight");
    EXPECT_EQ(Build(Truss()), 2000);
    const RunOutcome run = Drive(20.0, false);
    EXPECT_EQ(run.result, Game::RunResult::Failed)
        << run.vehiclesAtGoal << " at the goal after " << run.seconds << " s\n"
        << run.log;
    EXPECT_TRUE(run.allAtGoal);
    EXPECT_EQ(run.linksBroken, 0);
    ASSERT_TRUE(run.savedBeforeDriving);
    EXPECT_TRUE(run.savedUnchanged);
    EXPECT_FALSE(run.savedCompleted);
}

// The three decks alone give way under the cars: a link breaks and the destruction scores units.
TEST_F(LevelRuns, TestGapDeckOnlyBreaks)
{
    LoadLevel("TestGap");
    EXPECT_EQ(Build(kDecks), 1300);
    const RunOutcome run = Drive(20.0, true);
    EXPECT_GT(run.linksBroken, 0) << run.seconds << " s\n" << run.log;
    EXPECT_GT(run.destructionUnits, 0);
}

} // namespace level_runs
