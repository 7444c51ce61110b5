// The golden level runs: the test levels the content builder writes, entered the way the player
// enters them. The engine starts the player's way with the engine's and the game's assemblies, its
// start scene boots into the menu, and each level is loaded from the menu by the level loader with
// its record; the level's scene start selects it. A bridge is built by code through the building
// controller, driving starts, every vehicle is held at full throttle, and frames of 1/50 s (capture
// rate 50, one fixed step each) run until the run has its outcome or the time limit. These runs are
// fixed: the content's figures are never re-tuned to make them pass.
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Bridge/Parts/StressDisplay.h"
#include "Game/Levels/Views/StateBoundComponents.h"
#include "Game/Framework/Localization/LocalizedText.h"
#include "ScriptAPI/UI/Text.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Vehicles/Controls/VerticalNegativeButtonHold.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/GameAssembly.h"
#include "Game/GameNames.h"
#include "Game/Levels/Run/FailZone.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Ground/LevelGroundBuilder.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Scene/LevelMusic.h"
#include "Game/LevelState/LevelObjectRegistry.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Levels/Flow/LevelSceneStart.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Results/ResultSummary.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Run/VehicleTriggerZone.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Levels/SavedBridges/BridgeAutoLoader.h"
#include "Game/Levels/SavedBridges/BridgeAutoSaver.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Levels/Startup/ProfileAutoSaver.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Game/Presentation/Camera/CameraNudge.h"
#include "Game/Presentation/Camera/CameraRectSetter.h"
#include "Game/UI/Input/BuildInputSettings.h"
#include "Game/Vehicles/Controls/DriveInputService.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/Controls/VehicleInputRelay.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace level_runs
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

using namespace level_run_support;

std::vector<Segment> Truss()
{
    return kTruss;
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

// How many of T there are, in every scene and kept across loads.
template <class T>
int32_t CountOf()
{
    return ME::Resources::FindObjectsOfTypeAll<T>()->GetLength();
}

// The engine is started once for the suite on the built data and its start scene runs until the
// start-up has replaced it by the menu. Every run enters its level from the menu through the level
// loader, which replaces the scene; the services of the start scene, the profile among them, are
// kept for the whole suite, as for a player who plays the levels one after the other.
class LevelRuns : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A process started by the suite itself runs on the data folder it was given, and leaves
        // it to its parent.
        if (const char* given = std::getenv(kDataHomeVariable); given != nullptr && *given != '\0')
            s_DataHome = given;
        else
        {
            std::string folder = (std::filesystem::temp_directory_path() / "LevelRunsXXXXXX").string();
            ASSERT_NE(mkdtemp(folder.data()), nullptr);
            s_DataHome = folder;
            s_OwnsDataHome = true;
        }
        const std::string folder = s_DataHome;
        // Read by the engine when it first asks for the persistent data path.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        // The loader counts the profile ready once it is loaded, the start-up once its injection
        // has finished: the boot notes every frame on which the two disagree.
        ASSERT_NO_FATAL_FAILURE(StartEngineIntoMenu(
            MIREL_DATA_DIR, MIREL_DATA_DIR "/..", &Frame,
            [] {
                Ref<Game::Persistence::PlayerProfile> profile = FindOne<Game::Persistence::PlayerProfile>();
                if (!profile.IsNull() &&
                    profile->get_IsLoaded() != (profile->get_State() == Tarnwell::OperationState::Completed))
                    ++s_ProfileReadinessDisagreements;
            },
            s_BootLog));
        s_BootScene = ActiveSceneName();
    }
    static void TearDownTestSuite()
    {
        EXPECT_TRUE(PlayerCleanup(true));
        std::error_code ignored;
        if (s_OwnsDataHome)
            std::filesystem::remove_all(s_DataHome, ignored);
    }

    void SetUp() override { ASSERT_EQ(s_BootScene, Game::Levels::GameStartup::kMenuSceneName) << s_BootLog; }

    void TearDown() override
    {
        m_Controller = nullptr;
        m_Machine = nullptr;
        m_Vehicles = nullptr;
        m_Registry = nullptr;
        m_Destruction = nullptr;
        m_Evaluator = nullptr;
        m_Goal = nullptr;
        m_SceneStart = nullptr;
        m_Input = nullptr;
        m_Record = nullptr;
    }

    // One frame of the player loop.
    static void Frame() { PlayerLoop(true, true); }

    // Frames until the condition holds, at most the given number.
    template <class Condition>
    static bool RunFramesUntil(int frames, Condition condition)
    {
        return FramesUntil(&Frame, frames, condition);
    }

    // The level entered from the menu, standing in Building with its bridge loaded, and its goal
    // zone found. The building area is emptied then (the level shows its saved or default bridge),
    // unless the caller looks at what it shows.
    void LoadLevel(const char* name, bool emptyArea = true)
    {
        LevelServices level;
        LevelEntry entry;
        entry.emptyArea = emptyArea;
        m_Level = name;
        ASSERT_NO_FATAL_FAILURE(EnterLevel(&Frame, name, level, m_Log, entry));
        m_Registry = level.registry;
        m_Record = level.record;
        m_Controller = level.controller;
        m_Machine = level.machine;
        m_Vehicles = level.vehicles;
        m_Destruction = level.destruction;
        m_Evaluator = level.evaluator;
        m_SceneStart = level.sceneStart;
        m_Input = level.input;
        Ref<System::TypeArrayOf<Game::VehicleTriggerZone>> zones =
            ME::Object::FindObjectsOfType<Game::VehicleTriggerZone>();
        for (int32_t i = 0; i < zones->GetLength(); ++i)
            if ((*zones)[i]->IsGoal())
                m_Goal = (*zones)[i];
        ASSERT_FALSE(m_Goal.IsNull());
    }

    int32_t Build(const std::vector<Segment>& bridge)
    {
        PlaceSegments(m_Controller, bridge, m_Log);
        PlayerLoop(true, true);
        return m_Controller->ComputeBuiltCost(nullptr);
    }

    // Drives at full throttle until the run has a result, or a link broke (when asked to stop
    // there), or the time is up.
    RunOutcome Drive(double seconds, bool stopAtBreak)
    {
        RunOutcome outcome;
        outcome.cost = m_Controller->ComputeBuiltCost(nullptr);
        BrokenLinkCounter broken(m_Controller);
        Ref<FullThrottle> driver(SR::New<FullThrottle>());
        // Entering Driving saves the bridge with the profile; the run's own saving is what follows.
        m_Machine->SetState(Game::LevelState::Driving);
        const std::string savedBefore = SavedProfile();
        const int frames = int(seconds * kCaptureRate);
        int frame = 0;
        for (; frame < frames; ++frame)
        {
            HoldThrottle(m_Vehicles, driver);
            PlayerLoop(true, true);
            // The evaluation's delay runs on unscaled time, which is real time even under a
            // capture rate: while it runs, frames are paced at the capture rate in real time too.
            if (m_Evaluator->isEvaluating && !m_Evaluator->HasResult())
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kCaptureRate));
            outcome.vehiclesSpawned = m_Vehicles->VehicleCount();
            if (m_Evaluator->HasResult())
                break;
            if (stopAtBreak && broken.Count() > 0)
                break;
        }
        outcome.seconds = double(frame) / kCaptureRate;
        outcome.linksBroken = broken.Count();
        outcome.destructionUnits = m_Destruction->destroyedUnits;
        outcome.vehiclesAtGoal = m_Goal->PassedCount();
        outcome.allAtGoal = Game::VehicleTriggerZone::AllVehiclesPassed(m_Goal, m_Vehicles);
        outcome.result = m_Evaluator->result;
        outcome.score = m_Evaluator->GetScore();
        const std::string savedAfter = SavedProfile();
        outcome.savedBeforeDriving = !savedBefore.empty();
        outcome.savedUnchanged = savedAfter == savedBefore;
        outcome.savedCompleted = SavedCompletion(savedAfter, m_Level);
        outcome.log = m_Log.Text();
        return outcome;
    }

    static constexpr const char* kDataHomeVariable = "MIREL_LEVEL_RUNS_DATA_HOME";
    static inline std::string s_DataHome;
    static inline bool s_OwnsDataHome = false;
    static inline std::string s_BootScene;
    static inline std::string s_BootLog;
    static inline int s_ProfileReadinessDisagreements = 0;
    LogCapture m_Log;
    Ref<Game::BuildingController> m_Controller;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::VehicleRegistry> m_Vehicles;
    Ref<Game::LevelRegistry> m_Registry;
    Ref<Game::DestructionScore> m_Destruction;
    Ref<Game::ScoreEvaluator> m_Evaluator;
    Ref<Game::LevelSceneStart> m_SceneStart;
    Ref<Game::BuildingInput> m_Input;
    Ref<Game::LevelRecord> m_Record;
    std::string m_Level;
    Ref<Game::VehicleTriggerZone> m_Goal;
};

// The player's way in: the start scene boots into the menu, and TestGap loaded from there by the
// loader with its record starts as itself, with the first material of its level selected and the
// state machine in Building. Its scene brings only the level's own services: the long-lived ones are
// the start scene's, one of each, and the start-up and the loader agreed on the profile's readiness
// on every frame of the boot.
TEST_F(LevelRuns, TheMenuLoadsTestGapReadyForBuilding)
{
    EXPECT_EQ(s_ProfileReadinessDisagreements, 0);
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    EXPECT_EQ(m_Registry->get_SelectedLevel()->get_Id()->ToUTF8(), "TestGap");
    EXPECT_EQ(m_Input->GetSelectedMaterial(), Game::PartMaterial::Basic);
    EXPECT_EQ(m_SceneStart->get_StartMode(), Game::LevelSceneStart::kDefaultStartMode);
    EXPECT_EQ(m_Machine->GetState(), int32_t(Game::LevelState::Building));
    EXPECT_EQ(CountOf<Game::Levels::GameStartup>(), 1);
    EXPECT_EQ(CountOf<Game::Persistence::PlayerProfile>(), 1);
    EXPECT_EQ(CountOf<Game::Persistence::ProfileStore>(), 1);
    EXPECT_EQ(CountOf<Game::Persistence::ProfileSerializer>(), 1);
    EXPECT_EQ(CountOf<Game::Persistence::ProfileAutoSaver>(), 1);
    EXPECT_EQ(CountOf<Tarnwell::CsvTableLoader>(), 1);
    EXPECT_EQ(CountOf<Game::LevelRegistry>(), 1);
    EXPECT_EQ(CountOf<Game::LevelLoader>(), 1);
    EXPECT_EQ(CountOf<Game::LoadingScreenModel>(), 1);
    EXPECT_EQ(CountOf<Game::Online::AnalyticsEventReporter>(), 1);
    EXPECT_EQ(CountOf<Game::LevelStateMachine>(), 1);
    const std::string log = m_Log.Text();
    EXPECT_EQ(log.find("is already registered on"), std::string::npos) << log;
    EXPECT_EQ(log.find("Missing dependency"), std::string::npos) << log;
}

// The level's camera: building mode once the level is in Building, in the region spanned by the
// cars' start (world x 16), the two trigger zones (world x -32 and -6) with the controller's
// additions, and the boundary objects' heights (world y -12 and 16); the full screen without saved
// keys; the level's build input settings.
TEST_F(LevelRuns, TestGapsCameraBuildsInsideItsRegion)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    Ref<Game::BuildCameraController> camera = FindOne<Game::BuildCameraController>();
    ASSERT_FALSE(camera.IsNull());
    ASSERT_FALSE(camera->get_CurrentMode().IsNull());
    EXPECT_EQ(camera->get_CurrentMode().GetObject(), static_cast<System::Object*>(camera->buildMode.Get()));
    EXPECT_EQ(FindOne<Game::LevelObjectRegistry>()->get_Count(), 2);
    const ME::Rect region = camera->buildMode->region;
    EXPECT_FLOAT_EQ(region.RectGetX(), -8.0f + 10.0f);
    EXPECT_FLOAT_EQ(region.RectGetX() + region.RectGetWidth(), 16.0f + 5.0f);
    EXPECT_FLOAT_EQ(region.RectGetY(), -6.0f);
    EXPECT_FLOAT_EQ(region.RectGetY() + region.RectGetHeight(), 8.0f);
    const ME::Rect rect = ME::Camera::get_main()->get_rect();
    EXPECT_FLOAT_EQ(rect.RectGetWidth(), 1.0f);
    EXPECT_FLOAT_EQ(rect.RectGetHeight(), 1.0f);
    Ref<Game::BuildInputSettings> settings = FindOne<Game::BuildInputSettings>();
    ASSERT_FALSE(settings.IsNull());
    EXPECT_FLOAT_EQ(settings->GetJointMovementValue(), 0.4f);
    EXPECT_FLOAT_EQ(settings->GetMoveTolerance().inCentimeters, 0.14f);
    EXPECT_FLOAT_EQ(settings->GetMoveTolerance().minimumInPixels, 10.0f);
    const std::string log = m_Log.Text();
    EXPECT_EQ(log.find(Game::BuildCameraController::kMissingBoundary), std::string::npos) << log;
    EXPECT_EQ(log.find(Game::CameraRectSetter::kUnusableRect), std::string::npos) << log;
}

// The level's building object carries the camera's nudge, wired to the level's joint editor, camera
// controller and building input, and the driving input with its second button's holder: held
// through driving, let go when building again.
TEST_F(LevelRuns, TestGapsNudgeAndDriveButtonHolderAreWired)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    Ref<Game::CameraNudge> nudge = FindOne<Game::CameraNudge>();
    ASSERT_FALSE(nudge.IsNull());
    EXPECT_TRUE(nudge->get_enabled());
    EXPECT_EQ(nudge->jointEditing.Get(), FindOne<Game::JointEditing>().Get());
    EXPECT_EQ(nudge->cameraController.Get(), FindOne<Game::BuildCameraController>().Get());
    EXPECT_EQ(nudge->buildingCore.Get(), m_Input.Get());
    EXPECT_FALSE(nudge->cameraView.IsNull());

    Ref<Game::VerticalNegativeButtonHold> hold = FindOne<Game::VerticalNegativeButtonHold>();
    ASSERT_FALSE(hold.IsNull());
    EXPECT_TRUE(hold->get_enabled());
    ASSERT_EQ(hold->driveInput.Get(), FindOne<Game::DriveInputService>().Get());
    hold->Press();
    m_Machine->SetState(Game::LevelState::Driving);
    PlayerLoop(true, true);
    PlayerLoop(true, true);
    EXPECT_TRUE(hold->driveInput->get_VerticalNegative()->pressed);
    m_Machine->SetState(Game::LevelState::Building);
    PlayerLoop(true, true);
    PlayerLoop(true, true);
    EXPECT_FALSE(hold->driveInput->get_VerticalNegative()->pressed);
}

// A drive paused is not taken up again: the pause screen's one way back to building says where it
// goes rather than promising the run resumed.
TEST_F(LevelRuns, ThePauseScreensWayBackToBuildingIsNamedForIt)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    m_Machine->SetState(Game::LevelState::Driving);
    PlayerLoop(true, true);
    m_Machine->SetState(Game::LevelState::Paused);
    PlayerLoop(true, true);
    PlayerLoop(true, true);
    std::vector<std::string> labels;
    Ref<System::TypeArrayOf<Game::SetStateAction>> actions = ME::Object::FindObjectsOfType<Game::SetStateAction>();
    for (int32_t i = 0; i < actions->GetLength(); ++i)
    {
        Ref<Game::SetStateAction> action = (*actions)[i];
        if (action->targetState != int32_t(Game::LevelState::Building) || !action->get_gameObject()->get_activeInHierarchy())
            continue;
        Ref<ME::UI::Text> text = action->GetComponentInChildren<ME::UI::Text>();
        ASSERT_FALSE(text.IsNull());
        labels.push_back(text->get_text()->ToUTF8());
    }
    EXPECT_EQ(labels, std::vector<std::string>{"Back to building"});
}

// While building, a joint that holds one link only is drawn apart from a joint that joins links:
// its marker's centre takes the loose-joint material, and gives it back once a second link joins
// it, or when the link beside it is taken away.
TEST_F(LevelRuns, ALooseEndIsDrawnApartFromAJoinedJoint)
{
    // W1L2's reference decks, from the near anchor (0, 0) to the far one (8, 1).
    const Segment decks[] = {{0, 0, 3, 0.375f}, {3, 0.375f, 5, 0.625f}, {5, 0.625f, 8, 1}};
    ASSERT_NO_FATAL_FAILURE(LoadLevel("W1L2"));
    ASSERT_FALSE(m_Controller->looseJointMaterial.IsNull());
    const auto jointAt = [this](float x, float y) {
        Ref<Game::BuildingController::JointList> joints = m_Controller->GetJoints(false);
        for (int32_t i = 0; i < joints->Count(); ++i)
            if (Ref<Game::BridgeJoint> joint = (*joints)[i];
                std::fabs(joint->GetGridCell().x - x) < 0.01f && std::fabs(joint->GetGridCell().y - y) < 0.01f)
                return joint;
        return Ref<Game::BridgeJoint>();
    };
    const auto centreIsLoose = [this](const Ref<Game::BridgeJoint>& joint) {
        Ref<ME::Material::MaterialArray> shown = joint->partRenderer->get_sharedMaterials();
        return (*shown)[shown->GetLength() - 1].Get() == m_Controller->looseJointMaterial.Get();
    };
    Build({decks[0]});
    Ref<Game::BridgeJoint> first = jointAt(3, 0.375f);
    ASSERT_FALSE(first.IsNull());
    EXPECT_TRUE(first->IsLooseEnd());
    EXPECT_TRUE(centreIsLoose(first));
    ASSERT_FALSE(jointAt(0, 0).IsNull());
    EXPECT_FALSE(centreIsLoose(jointAt(0, 0))) << "an anchor is never a loose end";

    Build({decks[1]});
    EXPECT_FALSE(first->IsLooseEnd());
    EXPECT_FALSE(centreIsLoose(first));
    Ref<Game::BridgeJoint> second = jointAt(5, 0.625f);
    ASSERT_FALSE(second.IsNull());
    EXPECT_TRUE(centreIsLoose(second));

    Build({decks[2]});
    EXPECT_FALSE(centreIsLoose(second));
    // Taken back to one link again, the joint shows loose once more.
    ASSERT_TRUE(m_Controller->RemoveLinkBetween(false, ME::Vector2{5, 0.625f}, ME::Vector2{8, 1}));
    PlayerLoop(true, true);
    EXPECT_TRUE(centreIsLoose(second));
}

// A world level's links carry the stress display, which colours them while driven: on W1L2 a deck
// of three links alone, loaded by the cars, shows the stress colour of each link's stress, and
// building takes the colour away again. (The frames of the world levels' golden runs show it.)
TEST_F(LevelRuns, AWorldLevelsLoadedDeckIsColouredByItsStress)
{
    const std::vector<Segment> decks = {{0, 0, 3, 0.375f}, {3, 0.375f, 5, 0.625f}, {5, 0.625f, 8, 1}};
    ASSERT_NO_FATAL_FAILURE(LoadLevel("W1L2"));
    ASSERT_TRUE(m_Controller->showStress);
    Build(decks);
    const auto displays = [this] {
        std::vector<Ref<Game::StressDisplay>> shown;
        Ref<Game::BuildingController::LinkList> links = m_Controller->GetLinks(false);
        for (int32_t i = 0; i < links->Count(); ++i)
            if (Ref<Game::BridgeLink> link = (*links)[i]; !link->isBroken)
                shown.push_back(link->stressDisplay);
        return shown;
    };
    ASSERT_EQ(displays().size(), decks.size());
    for (const Ref<Game::StressDisplay>& display : displays())
    {
        ASSERT_FALSE(display.IsNull()) << "a link without its stress display";
        EXPECT_EQ(display->targetColour.a, 0.0f);
    }
    Drive(4.0, false);
    bool loaded = false;
    for (const Ref<Game::StressDisplay>& display : displays())
    {
        const ME::Color expected = Game::StressDisplay::StressColour(display->value);
        EXPECT_NEAR(display->targetColour.r, expected.r, 1e-4f);
        EXPECT_NEAR(display->targetColour.g, expected.g, 1e-4f);
        EXPECT_EQ(display->targetColour.a, 0.5f);
        loaded = loaded || display->value > 0.05f;
    }
    EXPECT_TRUE(loaded) << "the cars load no link of the deck";
    m_Machine->SetState(Game::LevelState::Building);
    PlayerLoop(true, true);
    PlayerLoop(true, true);
    for (const Ref<Game::StressDisplay>& display : displays())
        EXPECT_EQ(display->targetColour.a, 0.0f);
}

// No bridge on flat ground: both cars reach the goal, the run is won with score 0, and the saved
// profile lists the level completed.
TEST_F(LevelRuns, TestFlatWithoutABridgeIsWon)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestFlat"));
    const RunOutcome run = Drive(20.0, false);
    EXPECT_EQ(run.cost, 0);
    EXPECT_EQ(run.vehiclesSpawned, 2);
    ASSERT_EQ(run.result, Game::RunResult::Won) << run.vehiclesAtGoal << " at the goal after " << run.seconds << " s\n"
                                                << run.log;
    EXPECT_EQ(run.score, 0);
    EXPECT_TRUE(run.savedCompleted);
}

// The truss carries both cars over the gap within the budget, every link intact: won.
TEST_F(LevelRuns, TestGapTrussIsWon)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    EXPECT_EQ(Build(Truss()), 1950);
    const RunOutcome run = Drive(20.0, false);
    EXPECT_EQ(run.vehiclesSpawned, 2);
    EXPECT_EQ(run.result, Game::RunResult::Won) << run.vehiclesAtGoal << " at the goal after " << run.seconds << " s\n"
                                                << run.log;
    EXPECT_EQ(run.linksBroken, 0);
    EXPECT_TRUE(run.savedCompleted);
}

// Every drive of one bridge goes through the load of the stored bridge on the way into Driving, and
// every return to building through another: the bridge steps alike each time.
TEST_F(LevelRuns, TestGapTrussDrivesAlikeEveryTime)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    EXPECT_EQ(Build(Truss()), 1950);
    for (int drive = 1; drive <= 3; ++drive)
    {
        SCOPED_TRACE(drive);
        const RunOutcome run = Drive(20.0, false);
        EXPECT_EQ(run.result, Game::RunResult::Won) << run.log;
        EXPECT_EQ(run.linksBroken, 0);
        m_Machine->SetState(Game::LevelState::Building);
        PlayerLoop(true, true);
        EXPECT_EQ(m_Controller->GetBuiltLinkCount(), int32_t(Truss().size()));
    }
}

// The same truss one over the budget of 1949: the cars reach the goal over the intact truss, the run
// fails there, and the saved profile is left as it was.
TEST_F(LevelRuns, TestGapTightTrussFailsAtTheGoal)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGapTight"));
    EXPECT_EQ(Build(Truss()), 1950);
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
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    EXPECT_EQ(Build(kDecks), 1300);
    const RunOutcome run = Drive(20.0, true);
    EXPECT_GT(run.linksBroken, 0) << run.seconds << " s\n" << run.log;
    EXPECT_GT(run.destructionUnits, 0);
}

// TestGround's two banks are stored as collapsed paths: loading the level builds each bank's mesh
// and its collider from them and collapses the points again. Each bank's build is timed once more
// here (printed, for the record). With no bridge and no throttle the cars stand on the right bank
// at their spawn and stay there; they neither sink into the built ground nor fall through it.
TEST_F(LevelRuns, TestGroundsBanksAreBuiltAtLoadAndCarryTheCars)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGround"));
    Ref<System::TypeArrayOf<Game::LevelGroundBuilder>> banks = ME::Object::FindObjectsOfType<Game::LevelGroundBuilder>();
    ASSERT_EQ(banks->GetLength(), 2);
    for (int32_t i = 0; i < banks->GetLength(); ++i)
    {
        Ref<Game::LevelGroundBuilder> bank = (*banks)[i];
        const std::string name = bank->get_gameObject()->get_name()->ToUTF8();
        SCOPED_TRACE(name);
        Ref<ME::Mesh> mesh = bank->GetComponent<ME::MeshFilter>()->get_sharedMesh();
        ASSERT_TRUE(ME::EngineObjectIsAlive(Ref<ME::Object>(mesh.Get()))) << m_Log.Text();
        EXPECT_EQ(mesh->get_subMeshCount(), 6);
        EXPECT_EQ(bank->GetComponent<ME::MeshCollider>()->get_sharedMesh().Get(), mesh.Get());
        EXPECT_TRUE(bank->collapsed);
        EXPECT_EQ(bank->GetPoints()->Count(), 0);
        // The top meets TestGap's ground edges: the right bank from x 0, the left one to x -12.
        const ME::Bounds bounds = mesh->get_bounds();
        EXPECT_NEAR(name == "Ground0" ? bounds.BoundsGetMin().x : bounds.BoundsGetMax().x,
                    name == "Ground0" ? 0.0f : -12.0f, 1e-3f);
        EXPECT_NEAR(bounds.BoundsGetMin().y, -20.0f, 1e-3f);
        // The left bank's curve falls from its far end along the stored handles; default handles
        // would have lifted it above that end.
        EXPECT_NEAR(bounds.BoundsGetMax().y, name == "Ground0" ? 0.0f : 2.0f, 1e-3f);

        bank->ClearMeshes();
        const auto started = std::chrono::steady_clock::now();
        bank->Init();
        const double micros =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
        std::printf("TestGround bank %s: built at load in %.0f us\n", name.c_str(), micros);
        EXPECT_TRUE(ME::EngineObjectIsAlive(Ref<ME::Object>(bank->GetComponent<ME::MeshFilter>()->get_sharedMesh().Get())));
    }

    m_Machine->SetState(Game::LevelState::Driving);
    ASSERT_TRUE(RunFramesUntil(50, [this] { return m_Vehicles->VehicleCount() == 2; })) << m_Log.Text();
    for (int frame = 0; frame < 3 * kCaptureRate; ++frame)
        PlayerLoop(true, true);
    Ref<Game::VehicleList> vehicles = m_Vehicles->vehicles;
    ASSERT_EQ(vehicles->Count(), 2);
    for (int32_t i = 0; i < vehicles->Count(); ++i)
    {
        const ME::Vector3 at = (*vehicles)[i]->get_transform()->get_position();
        EXPECT_GT(at.y, 0.3f) << "vehicle " << i << " at " << at.x << ", " << at.y;
        EXPECT_LT(at.y, 2.0f) << "vehicle " << i << " at " << at.x << ", " << at.y;
        EXPECT_GT(at.x, 0.0f);
    }
    m_Machine->SetState(Game::LevelState::Building);
    PlayerLoop(true, true);
}

// The truss carries both cars from the built right bank over the gap and along the left bank's
// curve into the goal.
TEST_F(LevelRuns, TestGroundTrussIsWon)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGround"));
    EXPECT_EQ(Build(Truss()), 1950);
    const RunOutcome run = Drive(20.0, false);
    EXPECT_EQ(run.vehiclesSpawned, 2);
    EXPECT_EQ(run.result, Game::RunResult::Won) << run.vehiclesAtGoal << " at the goal after " << run.seconds << " s\n"
                                                << run.log;
    EXPECT_EQ(run.linksBroken, 0);
}

// --- The bridge kept across pauses, quits and starts ---

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The level's default bridge as the scene lists it.
std::string DefaultBridgeBytes()
{
    Ref<Game::BuiltInBridges> list = FindOne<Game::BuiltInBridges>();
    if (list.IsNull())
        return {};
    Ref<Game::BuiltInBridge> entry =
        list->Find(SR::Ref<System::String>(System::String::New(Game::BuiltInBridges::kDefaultName)));
    if (entry.IsNull() || entry->bytes.IsNull())
        return {};
    return std::string(reinterpret_cast<const char*>(entry->bytes->Data()), size_t(entry->bytes->GetLength()));
}

// Whether the building area holds exactly the parts of the bridge in these bytes (the controller
// lists its links in an order of its own).
bool Shows(const Ref<Game::BuildingController>& controller, const std::string& bytes)
{
    Ref<Game::ModelBytesHelper::ByteArray> array = Game::ModelBytesHelper::ByteArray::New(int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(array->Data()));
    Ref<Game::Persistence::BridgeRecord> bridge;
    if (!Game::ModelBytesHelper::FromBytes(array, bridge))
        return false;
    if (controller->GetBridgeModel()->parts->Count() != bridge->parts->Count())
        return false;
    for (int32_t i = 0; i < bridge->parts->Count(); ++i)
        if (!controller->ContainsRecord((*bridge->parts)[i]))
            return false;
    return true;
}

std::string PathOf(const Ref<Game::BridgeEntry>& entry)
{
    return Game::BridgeEntryStore::PathOf(entry)->ToUTF8();
}

// The default bridge is the three decks over the gap, written as a saved bridge is.
TEST_F(LevelRuns, TestGapsDefaultBridgeIsItsThreeDecks)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    Build(kDecks);
    const std::string decks = BridgeBytes(m_Controller->GetBridgeModel());
    EXPECT_EQ(HexBytes(DefaultBridgeBytes()), HexBytes(decks));
}

// What TestGap shows when it is entered from the menu: the default bridge without a slot and for a
// slot whose file has not arrived (no error, one warning), the building area as it is for an
// empty file.
TEST_F(LevelRuns, TestGapShowsItsDefaultBridgeUnlessTheSlotHasAFile)
{
    enum class Slot
    {
        None,
        FileMissing,
        FileEmpty
    };
    struct Case
    {
        const char* name;
        Slot slot;
        bool showsDefault;
    };
    const Case cases[] = {
        {"no slot", Slot::None, true},
        {"a slot whose file is missing", Slot::FileMissing, true},
        {"an empty file", Slot::FileEmpty, false},
    };
    for (const Case& c : cases)
    {
        Ref<Game::LevelRecord> record = RecordOf("TestGap");
        ASSERT_FALSE(record.IsNull());
        record->ClearCurrentBridgeEntry();
        if (c.slot != Slot::None)
        {
            const std::string path = PathOf(record->GetCurrentBridgeEntry());
            std::filesystem::remove(path);
            if (c.slot == Slot::FileEmpty)
                std::ofstream(path, std::ios::binary).flush();
        }
        m_Log.Clear();
        ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap", false)) << c.name;
        if (c.showsDefault)
            EXPECT_TRUE(Shows(m_Controller, DefaultBridgeBytes())) << c.name;
        else
            EXPECT_EQ(m_Controller->GetBridgeModel()->parts->Count(), 0) << c.name;
        const std::string log = m_Log.Text();
        EXPECT_EQ(log.find("Exception"), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(log.find(Game::Persistence::BridgeAutoLoader::kMissingFilePrefix) != std::string::npos,
                  c.slot == Slot::FileMissing)
            << c.name << "\n"
            << log;
    }
}

// A slot whose file does not load shows the default bridge, and the quit's save never replaces
// that file: what cannot be read (a FIFO, a link to a device, a folder, a file longer than any
// bridge, which is not read at all) stays as it is; a file that reads but does not decode is kept
// aside under the profile's kept-aside names, and then the save goes to the slot; with every
// kept-aside name taken it stays, not written over.
TEST_F(LevelRuns, ASlotFileThatDoesNotLoadShowsTheDefaultBridgeAndIsNeverSavedOver)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    const std::string decks = DefaultBridgeBytes();
    ASSERT_GT(decks.size(), 3u);
    const std::string damaged = decks.substr(0, decks.size() - 3);
    enum class Kind
    {
        Fifo,
        DeviceLink,
        Folder,
        Oversized,
        Damaged,
        DamagedWithoutRoom
    };
    struct Case
    {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"a FIFO", Kind::Fifo},
        {"a link to /dev/zero", Kind::DeviceLink},
        {"a folder", Kind::Folder},
        {"a file longer than any bridge", Kind::Oversized},
        {"a file cut short by 3 bytes", Kind::Damaged},
        {"a file cut short with every kept-aside name taken", Kind::DamagedWithoutRoom},
    };
    Ref<Game::Levels::GameStartup> startup = FindOne<Game::Levels::GameStartup>();
    ASSERT_FALSE(startup.IsNull());
    for (const Case& c : cases)
    {
        Ref<Game::LevelRecord> record = RecordOf("TestGap");
        ASSERT_FALSE(record.IsNull());
        record->ClearCurrentBridgeEntry();
        const std::string path = PathOf(record->GetCurrentBridgeEntry());
        const auto keptAside = [&path](int32_t index) {
            return path + Game::BridgeEntryStore::kCorruptSuffix + (index == 0 ? "" : "." + std::to_string(index));
        };
        std::filesystem::remove(path);
        switch (c.kind)
        {
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Kind::DeviceLink:
            std::filesystem::create_symlink("/dev/zero", path);
            break;
        case Kind::Folder:
            std::filesystem::create_directory(path);
            break;
        case Kind::Oversized:
            std::ofstream(path, std::ios::binary).flush();
            std::filesystem::resize_file(path, Game::BridgeEntryStore::kMaxFileLength + 1);
            break;
        case Kind::DamagedWithoutRoom:
            for (int32_t i = 0; i < Game::Persistence::PlayerProfile::kKeptAsideLimit; ++i)
                std::filesystem::create_directory(keptAside(i));
            std::ofstream(path, std::ios::binary) << damaged;
            break;
        case Kind::Damaged:
            std::ofstream(path, std::ios::binary) << damaged;
            break;
        }
        m_Log.Clear();
        ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap", false)) << c.name;
        EXPECT_TRUE(Shows(m_Controller, decks)) << c.name;
        startup->RaiseQuitting();
        const std::string log = m_Log.Text();
        EXPECT_EQ(log.find("Exception"), std::string::npos) << c.name << "\n" << log;
        const std::filesystem::file_status status = std::filesystem::symlink_status(path);
        switch (c.kind)
        {
        case Kind::Fifo:
            EXPECT_TRUE(std::filesystem::is_fifo(status)) << c.name;
            break;
        case Kind::DeviceLink:
            ASSERT_TRUE(std::filesystem::is_symlink(status)) << c.name;
            EXPECT_EQ(std::filesystem::read_symlink(path), "/dev/zero") << c.name;
            break;
        case Kind::Folder:
            EXPECT_TRUE(std::filesystem::is_directory(status)) << c.name;
            break;
        case Kind::Oversized:
            EXPECT_EQ(std::filesystem::file_size(path), uintmax_t(Game::BridgeEntryStore::kMaxFileLength) + 1)
                << c.name;
            EXPECT_NE(log.find(Game::BridgeEntryStore::kHeldPrefix), std::string::npos) << c.name << "\n" << log;
            break;
        case Kind::Damaged:
            EXPECT_EQ(FileBytes(keptAside(0)), damaged) << c.name;
            EXPECT_EQ(FileBytes(path), BridgeBytes(m_Controller->GetBridgeModel())) << c.name;
            EXPECT_NE(log.find(Game::BridgeEntryStore::kKeptAsidePrefix + keptAside(0)), std::string::npos)
                << c.name << "\n"
                << log;
            break;
        case Kind::DamagedWithoutRoom:
            EXPECT_EQ(FileBytes(path), damaged) << c.name;
            EXPECT_NE(log.find(Game::BridgeEntryStore::kHeldPrefix), std::string::npos) << c.name << "\n" << log;
            break;
        }
        std::filesystem::remove_all(path);
        for (int32_t i = 0; i < Game::Persistence::PlayerProfile::kKeptAsideLimit; ++i)
            std::filesystem::remove_all(keptAside(i));
    }
}

// Once the tutorial has put its bridge there, neither 0 -> 2 nor 1 -> 5 loads one; without the flag
// 0 -> 2 shows the default bridge again.
TEST_F(LevelRuns, TheTutorialsPreloadedBridgeStopsTheLoad)
{
    RecordOf("TestGap")->ClearCurrentBridgeEntry();
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    Ref<Game::Persistence::BridgeAutoLoader> loader = FindOne<Game::Persistence::BridgeAutoLoader>();
    ASSERT_FALSE(loader.IsNull());
    Ref<ME::GameObject> holder(SR::New<ME::GameObject>(SR::Ref<System::String>(System::String::New("Tutorial"))));
    Ref<Game::TutorialFlow> tutorial = holder->AddComponent<Game::TutorialFlow>();
    ASSERT_FALSE(tutorial.IsNull());
    tutorial->set_BridgePreloaded(true);
    loader->tutorial = tutorial;
    const auto enter = [this](Game::LevelState from, Game::LevelState to) {
        m_Machine->state = int32_t(from);
        m_Machine->SetState(to);
    };
    enter(Game::LevelState::StartBuilding, Game::LevelState::Building);
    EXPECT_EQ(m_Controller->GetBridgeModel()->parts->Count(), 0);
    enter(Game::LevelState::StartReplay, Game::LevelState::Paused);
    EXPECT_EQ(m_Controller->GetBridgeModel()->parts->Count(), 0);
    tutorial->set_BridgePreloaded(false);
    enter(Game::LevelState::StartBuilding, Game::LevelState::Building);
    EXPECT_TRUE(Shows(m_Controller, DefaultBridgeBytes()));
    loader->tutorial = nullptr;
    ME::Object::Destroy(Ref<ME::Object>(holder.Get()), 0.0f);
}

// A pause writes the level's bridge file and the profile that names it; a return to the
// foreground writes nothing; quitting writes both; a file that cannot be written is logged and
// the profile is saved all the same.
TEST_F(LevelRuns, PausesAndQuittingSaveTheBridgeAndTheProfile)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    Build(Truss());
    const std::string truss = BridgeBytes(m_Controller->GetBridgeModel());
    Ref<Game::BridgeEntry> slot = m_Record->GetCurrentBridgeEntry();
    const std::string path = PathOf(slot);
    std::filesystem::remove(path);
    const auto savedSlotId = [] {
        Ref<Game::Persistence::ProfileModel> model;
        const std::string bytes = SavedProfile();
        Ref<Game::Persistence::ByteArray> array = Game::Persistence::ByteArray::New(int32_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(array->GetData()));
        if (!FindOne<Game::Persistence::ProfileSerializer>()->TryDeserialize(array, model) || model.IsNull())
            return std::string();
        for (int32_t i = 0; i < model->levels->Count(); ++i)
            if (Ref<Game::Persistence::LevelRecord> level = (*model->levels)[i];
                !level->secondaryId.IsNull() && level->secondaryId->ToUTF8() == "TestGap" &&
                !level->currentBridge.IsNull())
                return level->currentBridge->id->ToUTF8();
        return std::string();
    };

    std::string profile = SavedProfile();
    QueueApplicationPauseEvent(false);
    PlayerLoop(true, true);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(SavedProfile(), profile);

    QueueApplicationPauseEvent(true);
    PlayerLoop(true, true);
    EXPECT_EQ(FileBytes(path), truss);
    EXPECT_EQ(savedSlotId(), slot->get_Id()->ToUTF8());
    EXPECT_NE(slot->get_Message()->modifiedTicks, 0);

    std::filesystem::remove(path);
    Ref<Game::Levels::GameStartup> startup = FindOne<Game::Levels::GameStartup>();
    ASSERT_FALSE(startup.IsNull());
    profile = SavedProfile();
    const int64_t stamped = slot->get_Message()->modifiedTicks;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    startup->RaiseQuitting();
    EXPECT_EQ(FileBytes(path), truss);
    EXPECT_GT(slot->get_Message()->modifiedTicks, stamped);
    EXPECT_NE(SavedProfile(), profile);

    // A folder where the file belongs: the write fails, the slot is stamped and the profile saved.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    profile = SavedProfile();
    m_Log.Clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    QueueApplicationPauseEvent(true);
    PlayerLoop(true, true);
    const std::string log = m_Log.Text();
    EXPECT_NE(log.find(Game::BridgeEntryStore::kWriteFailedPrefix), std::string::npos) << log;
    EXPECT_NE(SavedProfile(), profile);
    EXPECT_EQ(savedSlotId(), slot->get_Id()->ToUTF8());
    std::filesystem::remove_all(path);
}

// Until the level's bridge is in the building area (the level still in one of its start states, or
// its decoded bridge still waiting for the controller) a quit writes no bridge file: the empty area
// would replace the player's bridge with an empty one. Once in Building the quit writes the area.
TEST_F(LevelRuns, AQuitBeforeTheLevelsBridgeIsShownLeavesThePlayersFileAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    Ref<Game::Persistence::BridgeAutoLoader> loader = FindOne<Game::Persistence::BridgeAutoLoader>();
    Ref<Game::Levels::GameStartup> startup = FindOne<Game::Levels::GameStartup>();
    ASSERT_FALSE(loader.IsNull() || startup.IsNull());
    const std::string path = PathOf(m_Record->GetCurrentBridgeEntry());
    const std::string players = DefaultBridgeBytes();
    const std::string emptyArea = BridgeBytes(m_Controller->GetBridgeModel());
    ASSERT_NE(players, emptyArea);
    struct Case
    {
        const char* name;
        Game::LevelState state;
        bool loadPending;
        bool writes;
    };
    const Case cases[] = {
        {"starting to build", Game::LevelState::StartBuilding, false, false},
        {"starting a replay", Game::LevelState::StartReplay, false, false},
        {"starting to drive", Game::LevelState::StartDriving, false, false},
        {"building, the loaded bridge waiting", Game::LevelState::Building, true, false},
        {"building", Game::LevelState::Building, false, true},
    };
    for (const Case& c : cases)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << players;
        m_Machine->state = int32_t(c.state);
        loader->waiting = c.loadPending;
        m_Log.Clear();
        startup->RaiseQuitting();
        loader->waiting = false;
        const std::string log = m_Log.Text();
        EXPECT_EQ(FileBytes(path), c.writes ? emptyArea : players) << c.name;
        EXPECT_EQ(log.find(Game::Persistence::BridgeAutoSaver::kNotLoadedYet) != std::string::npos, !c.writes)
            << c.name << "\n"
            << log;
        EXPECT_EQ(log.find("Exception"), std::string::npos) << c.name << "\n" << log;
    }
    m_Machine->state = int32_t(Game::LevelState::Building);
    std::filesystem::remove(path);
}

// The store names a slot's file by the level's path prefix, the separator and the slot's id, and
// refuses an id that would leave the folder; the way from building into driving writes it.
TEST_F(LevelRuns, TheBridgeStoreNamesFilesByLevelAndSavesWhenDrivingStarts)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    Ref<Game::BridgeEntryStore> store = FindOne<Game::BridgeEntryStore>();
    ASSERT_FALSE(store.IsNull());
    Ref<Game::BridgeEntry> slot = m_Record->GetCurrentBridgeEntry();
    const std::string prefix =
        Game::Persistence::ProfileStore::GetLevelPathPrefix(m_Record->get_World()->get_Progress(),
                                                            m_Record->get_Progress())
            ->ToUTF8();
    EXPECT_EQ(PathOf(slot), prefix + Game::Persistence::ProfileStore::kLevelPathSeparator + slot->get_Id()->ToUTF8());
    std::filesystem::remove(PathOf(slot));
    EXPECT_FALSE(store->Exists(slot));

    Build(Truss());
    m_Machine->SetState(Game::LevelState::Driving);
    EXPECT_TRUE(store->Exists(slot));
    Ref<Game::ModelBytesHelper::ByteArray> read = store->Read(slot);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->Data()), size_t(read->GetLength())),
              BridgeBytes(m_Controller->GetBridgeModel()));
    store->Delete(slot);
    EXPECT_FALSE(std::filesystem::exists(PathOf(slot)));

    Ref<Game::Persistence::BridgeSlotRecord> stray = SR::New<Game::Persistence::BridgeSlotRecord>();
    stray->id = SR::Ref<System::String>(System::String::New("../outside"));
    Ref<Game::BridgeEntry> outside = SR::New<Game::BridgeEntry>(stray, m_Record);
    bool refused = false;
    try
    {
        store->Write(outside, read);
    }
    catch (const SR::ManagedException& failure)
    {
        refused = failure.GetException()->GetRuntimeClass() == System::ArgumentException::StaticClass();
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(prefix).parent_path().parent_path() / "outside"));
    m_Machine->SetState(Game::LevelState::Building);
}

// The two halves of the next test, each in a process of its own on the data folder that test gives.
constexpr const char* kBridgeOutVariable = "MIREL_LEVEL_RUNS_BRIDGE_OUT";

void WriteShownBridge(const std::string& bytes)
{
    std::ofstream(std::getenv(kBridgeOutVariable), std::ios::binary) << bytes;
}

TEST_F(LevelRuns, DISABLED_BuildTestGapThenPause)
{
    if (std::getenv(kBridgeOutVariable) == nullptr)
        GTEST_SKIP() << "the first half of ABridgeSavedOnPauseIsShownAfterARestart";
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    Build(Truss());
    QueueApplicationPauseEvent(true);
    PlayerLoop(true, true);
    WriteShownBridge(BridgeBytes(m_Controller->GetBridgeModel()));
}

TEST_F(LevelRuns, DISABLED_EnterTestGap)
{
    if (std::getenv(kBridgeOutVariable) == nullptr)
        GTEST_SKIP() << "the second half of ABridgeSavedOnPauseIsShownAfterARestart";
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap", false));
    // The record the level handed to the controller, before anything asks the controller for its
    // own model again.
    const std::string loaded = BridgeBytes(m_Controller->bridgeModel);
    EXPECT_TRUE(Shows(m_Controller, loaded));
    WriteShownBridge(loaded);
}

// The engine started on a data folder, a bridge built on TestGap and the application paused, the
// engine stopped; started again on the same folder, TestGap entered from the menu gets the same
// bridge record byte for byte, and its building area holds its parts.
TEST_F(LevelRuns, ABridgeSavedOnPauseIsShownAfterARestart)
{
    std::string folder = (std::filesystem::temp_directory_path() / "LevelRunsRestartXXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const auto run = [&folder](const char* test, const std::string& out) {
        const std::string filter = std::string("--gtest_filter=LevelRuns.") + test;
        const std::string dataHome = std::string(kDataHomeVariable) + "=" + folder;
        const std::string bridgeOut = std::string(kBridgeOutVariable) + "=" + out;
        std::vector<std::string> environment = {dataHome, bridgeOut};
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0 && std::strncmp(*entry, "GTEST_", 6) != 0)
                environment.emplace_back(*entry);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string alsoDisabled = "--gtest_also_run_disabled_tests";
        std::string mutableFilter = filter;
        char* argv[] = {self.data(), alsoDisabled.data(), mutableFilter.data(), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            return -1;
        int status = 0;
        if (waitpid(child, &status, 0) != child)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string built = folder + "/built.bin";
    const std::string shown = folder + "/shown.bin";
    EXPECT_EQ(run("DISABLED_BuildTestGapThenPause", built), 0);
    EXPECT_EQ(run("DISABLED_EnterTestGap", shown), 0);
    const std::string before = FileBytes(built);
    const std::string after = FileBytes(shown);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before);
    EXPECT_NE(after, DefaultBridgeBytes());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// --- The level's end ---

// The decks alone drop the cars into the gap, where the fail zone fails the run 0.8 s after the
// first car entered it; the saved profile is left as it was. The fail is due 0.8 (in single
// precision, a little over) after the fixed time of the step that reported the car, and forty
// frames of the capture rate's 0.02 (a little under) fall just short of it: it comes with the
// forty-first frame.
TEST_F(LevelRuns, TestGapDeckOnlyFailsInTheFailZoneAfterItsDelay)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    EXPECT_EQ(Build(kDecks), 1300);
    Ref<Game::FailZone> zone = FindOne<Game::FailZone>();
    ASSERT_FALSE(zone.IsNull());
    Ref<FullThrottle> driver(SR::New<FullThrottle>());
    m_Machine->SetState(Game::LevelState::Driving);
    const std::string savedBefore = SavedProfile();
    int entered = -1;
    int frame = 0;
    for (; frame < 20 * kCaptureRate && !m_Evaluator->HasResult(); ++frame)
    {
        HoldThrottle(m_Vehicles, driver);
        PlayerLoop(true, true);
        if (entered < 0 && zone->triggered)
            entered = frame;
    }
    ASSERT_GE(entered, 0) << m_Log.Text();
    EXPECT_EQ(m_Evaluator->get_Result(), Game::RunResult::Failed);
    EXPECT_EQ(frame - 1 - entered, 41);
    EXPECT_FALSE(Game::VehicleTriggerZone::AllVehiclesPassed(m_Goal, m_Vehicles));
    EXPECT_EQ(SavedProfile(), savedBefore);
}

// After the result the level waits in Result for the player while the cars drive on, off the far
// bank: each is deactivated where it is once it has fallen below the fail zone's box, instead of
// falling for ever. Back in Building the registry removes them as ever.
TEST_F(LevelRuns, AfterTheResultCarsFallenPastTheFailZoneStopThere)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    EXPECT_EQ(Build(Truss()), 1950);
    const RunOutcome run = Drive(20.0, false);
    ASSERT_EQ(run.result, Game::RunResult::Won) << run.log;
    Ref<Game::FailZone> zone = FindOne<Game::FailZone>();
    ASSERT_FALSE(zone.IsNull());
    const float floor = zone->GetFloorHeight();
    Ref<FullThrottle> driver(SR::New<FullThrottle>());
    // The lowest any car came, deactivated or not; one frame's fall is well under a unit.
    float lowest = std::numeric_limits<float>::max();
    for (int frame = 0; frame < 20 * kCaptureRate; ++frame)
    {
        HoldThrottle(m_Vehicles, driver);
        PlayerLoop(true, true);
        for (int32_t i = 0; i < m_Vehicles->VehicleCount(); ++i)
            lowest = std::min(lowest, (*m_Vehicles->vehicles)[i]->get_transform()->get_position().y);
    }
    EXPECT_EQ(m_Machine->GetState(), int32_t(Game::LevelState::Result));
    ASSERT_EQ(m_Vehicles->VehicleCount(), 2);
    Mirel::ScriptRuntime::TracedVector<Ref<Game::VehicleBody>> cars;
    for (int32_t i = 0; i < m_Vehicles->VehicleCount(); ++i)
    {
        cars.push_back((*m_Vehicles->vehicles)[i]);
        EXPECT_FALSE(cars.back()->get_transform()->get_root()->get_gameObject()->get_activeSelf())
            << "car " << i << " still runs";
    }
    EXPECT_LT(lowest, floor);
    EXPECT_GT(lowest, floor - 1.0f) << "a car fell on past the fail zone";

    m_Machine->SetState(Game::LevelState::Building);
    PlayerLoop(true, true);
    EXPECT_EQ(m_Vehicles->VehicleCount(), 0);
    for (const Ref<Game::VehicleBody>& car : cars)
        EXPECT_FALSE(ME::EngineObjectIsAlive(Ref<ME::Object>(car.Get())));
}

// A fail scheduled in TestGap's zone goes with its scene: the level entered next (here TestFlat, by
// way of the menu, well within the zone's delay) stands undecided in Building long after the delay.
TEST_F(LevelRuns, AFailScheduledInTheZoneDoesNotReachTheNextLevel)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestGap"));
    Ref<Game::FailZone> zone = FindOne<Game::FailZone>();
    ASSERT_FALSE(zone.IsNull());
    m_Machine->SetState(Game::LevelState::Driving);
    ASSERT_TRUE(RunFramesUntil(10, [this] { return m_Vehicles->VehicleCount() > 0; }));
    Ref<ME::Collider> body = (*m_Vehicles->vehicles)[0]->GetComponent<ME::Collider>();
    ASSERT_FALSE(body.IsNull());
    zone->OnTriggerEnter(body);
    ASSERT_TRUE(zone->IsInvoking(SR::Ref<System::String>(System::String::New(Game::GameNames::kFailZoneMethodName))));
    ASSERT_NO_FATAL_FAILURE(LoadLevel("TestFlat"));
    // The zone's 0.8 s are 40 frames at the capture rate; twice that passes in the new level.
    RunFramesUntil(80, [] { return false; });
    EXPECT_FALSE(m_Evaluator->HasResult());
    EXPECT_EQ(m_Machine->GetState(), int32_t(Game::LevelState::Building));
}

// Each test level plays its music from its playlist and keeps a result summary; the two levels with
// a gap fail a run in their fail zone, and the flat one has none. Everything they need is found.
TEST_F(LevelRuns, TheTestLevelsCarryTheirMusicResultSummaryAndFailZones)
{
    struct Case
    {
        const char* level;
        bool failZone;
    };
    for (const Case& c : {Case{"TestFlat", false}, Case{"TestGap", true}, Case{"TestGapTight", true}})
    {
        m_Log.Clear();
        ASSERT_NO_FATAL_FAILURE(LoadLevel(c.level)) << c.level;
        Ref<Game::LevelMusic> music = FindOne<Game::LevelMusic>();
        ASSERT_FALSE(music.IsNull()) << c.level;
        EXPECT_EQ(music->get_State(), Tarnwell::OperationState::Completed) << c.level;
        ASSERT_FALSE(music->buildingTrack.IsNull() || music->drivingTrack.IsNull()) << c.level;
        EXPECT_EQ(music->playlist->buildingTracks->GetLength(), 2) << c.level;
        EXPECT_EQ(music->playlist->get_NowPlaying()->ToUTF8(), music->buildingTrack->ToUTF8()) << c.level;
        Ref<Game::ResultSummary> summary = FindOne<Game::ResultSummary>();
        ASSERT_FALSE(summary.IsNull()) << c.level;
        EXPECT_EQ(summary->get_State(), Tarnwell::OperationState::Completed) << c.level;
        Ref<Game::FailZone> zone = FindOne<Game::FailZone>();
        ASSERT_EQ(!zone.IsNull(), c.failZone) << c.level;
        if (c.failZone)
        {
            EXPECT_EQ(zone->evaluator.Get(), m_Evaluator.Get()) << c.level;
        }
        const std::string log = m_Log.Text();
        EXPECT_EQ(log.find("Missing dependency"), std::string::npos) << c.level << "\n" << log;
    }
}

} // namespace level_runs
