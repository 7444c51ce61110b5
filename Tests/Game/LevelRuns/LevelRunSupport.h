#pragma once

// What the level-run suites share: the full-throttle driver and its test assembly, the bridges they
// build, the engine started the player's way into the menu, a level entered from the menu through
// the level loader up to Building, links placed through the building controller, the drive input
// held, broken links counted and the saved profile read back. Each suite brings its own frame (a
// player loop, one with the test's clock, or the shell's display link).
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/Levels/SavedBridges/BridgePreset.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/GameAssembly.h"
#include "Game/Levels/Run/FailZone.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Levels/Flow/LevelSceneStart.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Levels/SavedBridges/BridgeAutoLoader.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/Controls/VehicleInputRelay.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace level_run_support
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// The driver of every run: the throttle held fully open unless a run leaves the pedal, and an air
// rotation that is none unless set.
class FullThrottle final : public System::Object, public Game::IDriveInput
{
    MIREL_CLASS(FullThrottle, System::Object, "LevelRunSupport", "FullThrottle")
    MIREL_IMPLEMENTS(Game::IDriveInput)

    float get_Throttle() override { return throttle; }
    float get_AirMove() override { return 0.0f; }
    float get_AirRotate() override { return airRotate; }
    float get_AirTorque() override { return 0.0f; }
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)

    // Held the whole run; the vehicle turns by it only while airborne.
    float airRotate = 0.0f;
    // Fully open, or 0 for a run with no one at the pedal: the vehicles then drive at their idle
    // drive, as they do for a player who only builds and drives.
    float throttle = 1.0f;
};

// The suites' own script assembly, with the driver in it: registered before the engine starts,
// opened once the script runtime is up.
constexpr const char* kTestAssembly = "LevelRunSupport.dll";

inline void RegisterTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<FullThrottle>(image);
}

inline void RegisterTestAssembly()
{
    SR::RuntimeApiRegisterAssembly(kTestAssembly, &RegisterTestClasses);
}

inline bool OpenTestAssembly()
{
    return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), kTestAssembly) != nullptr;
}

// Every run is one fixed step a frame.
constexpr int32_t kCaptureRate = 50;

// A suite's own clock of unscaled time, for SuiteEngine::Start: each SteppedFrame moves it on by
// one step and runs one player loop, so that the game's delays end on fixed frames without any
// sleeping. One clock per test process.
inline int64_t s_SteppedClockMilliseconds = 1000;

inline double SteppedClock()
{
    return double(s_SteppedClockMilliseconds) / 1000.0;
}

inline void SteppedFrame()
{
    s_SteppedClockMilliseconds += 1000 / kCaptureRate;
    PlayerLoop(true, true);
}

// One grid segment of a bridge, in grid units, and the role it is placed with.
struct Segment
{
    float ax, ay, bx, by;
    Game::LinkRole role = Game::LinkRole::Deck;
};

// Three decks over the gap: the levels' default bridge, which gives way under the cars.
inline const std::vector<Segment> kDecks = {{0, 0, 2, 0, Game::LinkRole::Deck},
                                            {2, 0, 4, 0, Game::LinkRole::Deck},
                                            {4, 0, 6, 0, Game::LinkRole::Deck}};
// The truss: three decks over the gap on joints at grid x 1 and 4, a support under each from the
// lower anchors. The steep support at the cars' end keeps the first deck's pull low where the cars
// come on, so that every link stays well within its break stress.
inline const std::vector<Segment> kTruss = {{0, 0, 1, 0, Game::LinkRole::Deck},   {1, 0, 4, 0, Game::LinkRole::Deck},
                                            {4, 0, 6, 0, Game::LinkRole::Deck},   {0, -2, 1, 0, Game::LinkRole::Support},
                                            {4, 0, 6, -2, Game::LinkRole::Support}};

template <class T>
Ref<T> FindOne()
{
    return SR::RefCast<T>(ME::Object::ObjectFindObjectOfType(SR::TypeOf<T>()));
}

inline std::string ActiveSceneName()
{
    SceneRecord* scene = GetRuntimeSceneManager()->GetActiveScene();
    return scene == nullptr ? std::string() : std::string(scene->GetName().c_str());
}

// One frame of the suite's engine.
using FrameStep = std::function<void()>;

// Frames until the condition holds, at most the given number.
template <class Condition>
bool FramesUntil(const FrameStep& frame, int frames, Condition condition)
{
    for (int i = 0; i < frames && !condition(); ++i)
        frame();
    return condition();
}

// The engine started the player's way on the built data with the engine's, the game's and the
// test's assemblies, the first scene loaded and frames at the capture rate run (each followed by
// afterFrame) until the start-up has replaced the start scene by the menu, at most 200.
inline void StartEngineIntoMenu(const char* dataFolder, const char* bundleRoot, const FrameStep& frame,
                                const std::function<void()>& afterFrame, std::string& bootLog)
{
    ME::RegisterScriptAPIAssembly();
    Game::RegisterGameAssembly();
    // The runs here enter the test levels from the menu.
    Tarnwell::CsvTableLoader::SetTestLevelsIncluded(true);
    LogCapture boot;
    ASSERT_TRUE(PlayerInitScriptingRuntime(dataFolder)) << boot.Text();
    RegisterTestAssembly();
    ASSERT_TRUE(OpenTestAssembly());
    ASSERT_TRUE(PlayerInitEngineNoGraphics(dataFolder, bundleRoot)) << boot.Text();
    ASSERT_TRUE(PlayerInitEngineGraphics()) << boot.Text();
    PlayerLoadFirstScene();
    // The first scene's load resets the clock; from here every frame is 1/50 s of game time.
    GetTimeManager()->SetCaptureFramerate(kCaptureRate);
    for (int i = 0; i < 200 && ActiveSceneName() != Game::Levels::GameStartup::kMenuSceneName; ++i)
    {
        frame();
        if (afterFrame)
            afterFrame();
    }
    bootLog = boot.Text();
}

// A suite's engine over a data folder of its own (a temporary one, named before the engine first
// asks for it), started into the menu once for the suite on the built data and stopped after it:
// the folder removed and the clock, if the suite gave one, put back. Each test begins in the menu.
class SuiteEngine
{
public:
    // beforeStart, when given, runs once the folder and the clock are set, just before the engine
    // starts.
    void Start(const char* folderPattern, const char* dataFolder, const FrameStep& frame,
               TimeManager::RealtimeSource clock = nullptr, const std::function<void()>& beforeStart = {})
    {
        std::string folder = (std::filesystem::temp_directory_path() / folderPattern).string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_DataHome = folder;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        if (clock != nullptr)
        {
            m_PreviousClock = TimeManager::SetRealtimeSourceForTesting(clock);
            m_ClockSet = true;
        }
        if (beforeStart)
            beforeStart();
        const std::string bundleRoot = std::string(dataFolder) + "/..";
        ASSERT_NO_FATAL_FAILURE(StartEngineIntoMenu(dataFolder, bundleRoot.c_str(), frame, nullptr, m_BootLog));
        m_BootScene = ActiveSceneName();
    }

    void Stop()
    {
        EXPECT_TRUE(PlayerCleanup(true));
        if (m_ClockSet)
            TimeManager::SetRealtimeSourceForTesting(m_PreviousClock);
        std::error_code ignored;
        std::filesystem::remove_all(m_DataHome, ignored);
    }

    // A test's start: the boot ended in the menu, else the boot's log.
    void ExpectBootedIntoMenu() const
    {
        ASSERT_EQ(m_BootScene, Game::Levels::GameStartup::kMenuSceneName) << m_BootLog;
    }

    const std::string& DataHome() const { return m_DataHome; }

private:
    std::string m_DataHome;
    std::string m_BootScene;
    std::string m_BootLog;
    TimeManager::RealtimeSource m_PreviousClock = nullptr;
    bool m_ClockSet = false;
};

// The level's services its scene brings, found once it is the active scene.
struct LevelServices
{
    Ref<Game::LevelRegistry> registry;
    Ref<Game::LevelRecord> record;
    Ref<Game::BuildingController> controller;
    Ref<Game::LevelStateMachine> machine;
    Ref<Game::VehicleRegistry> vehicles;
    Ref<Game::DestructionScore> destruction;
    Ref<Game::ScoreEvaluator> evaluator;
    Ref<Game::StuntLedger> ledger;
    Ref<Game::LevelSceneStart> sceneStart;
    Ref<Game::BuildingInput> input;
    // Null in a level without one.
    Ref<Game::FailZone> failZone;

    void Clear() { *this = LevelServices{}; }
};

// The level's record by its id; null for none.
inline Ref<Game::LevelRecord> RecordOf(const std::string& name)
{
    Ref<Game::LevelRegistry> registry = FindOne<Game::LevelRegistry>();
    if (registry.IsNull())
        return nullptr;
    for (const Ref<Game::LevelRecord>& level : *registry->get_Levels())
        if (level->get_Id()->ToUTF8() == name)
            return level;
    return nullptr;
}

// Back to the menu when a run left its level, then the level's record loaded by the loader (which
// waits half a second of game time) and frames until its scene is the active one; its services
// are found.
inline void LoadLevelScene(const FrameStep& frame, const std::string& name, LevelServices& level, const LogCapture& log)
{
    Ref<Game::LevelLoader> loader = FindOne<Game::LevelLoader>();
    ASSERT_FALSE(loader.IsNull()) << log.Text();
    if (ActiveSceneName() != Game::LevelLoader::kMenuSceneName)
    {
        loader->LoadMenu();
        ASSERT_TRUE(FramesUntil(frame, 20, [] { return ActiveSceneName() == Game::LevelLoader::kMenuSceneName; }))
            << log.Text();
    }
    level.registry = FindOne<Game::LevelRegistry>();
    ASSERT_FALSE(level.registry.IsNull());
    ASSERT_TRUE(level.registry->get_IsReady()) << log.Text();
    level.record = RecordOf(name);
    ASSERT_FALSE(level.record.IsNull()) << name;
    loader->LoadLevel(level.record);
    ASSERT_TRUE(FramesUntil(frame, 60, [&name] { return ActiveSceneName() == name; }))
        << ActiveSceneName() << "\n"
        << log.Text();
    level.controller = FindOne<Game::BuildingController>();
    level.machine = FindOne<Game::LevelStateMachine>();
    level.vehicles = FindOne<Game::VehicleRegistry>();
    level.destruction = FindOne<Game::DestructionScore>();
    level.evaluator = FindOne<Game::ScoreEvaluator>();
    level.ledger = FindOne<Game::StuntLedger>();
    level.sceneStart = FindOne<Game::LevelSceneStart>();
    level.input = FindOne<Game::BuildingInput>();
    level.failZone = FindOne<Game::FailZone>();
    ASSERT_FALSE(level.controller.IsNull() || level.machine.IsNull() || level.vehicles.IsNull() ||
                 level.destruction.IsNull() || level.evaluator.IsNull() || level.ledger.IsNull() ||
                 level.sceneStart.IsNull() || level.input.IsNull())
        << log.Text();
}

// How a level is entered for a run.
struct LevelEntry
{
    // The building area emptied once the level stands in Building (it shows its saved or default
    // bridge), unless the caller looks at what it shows.
    bool emptyArea = true;
    // What else must hold before the level counts as ready; none when empty.
    std::function<bool()> alsoReady;
    // The scene's bridge preset, if it has one, disabled as soon as the scene is active, so that
    // the level stays in Building with the bridge the caller gives it.
    bool holdPreset = false;
};

// The level loaded from the menu, then frames until its scene start has selected it, the state
// machine stands in Building, the run evaluation is ready and no bridge load is pending; then the
// building area emptied and one more frame.
inline void EnterLevel(const FrameStep& frame, const std::string& name, LevelServices& level, const LogCapture& log,
                       const LevelEntry& entry = {})
{
    ASSERT_NO_FATAL_FAILURE(LoadLevelScene(frame, name, level, log));
    if (Ref<Game::BridgePreset> preset = FindOne<Game::BridgePreset>(); entry.holdPreset && !preset.IsNull())
        preset->set_enabled(false);
    Ref<Game::Persistence::BridgeAutoLoader> bridgeLoader = FindOne<Game::Persistence::BridgeAutoLoader>();
    // The tutorial, where the level has one for the player, has started (and put its bridge into
    // the area) or has let the level go without it: nothing it loads comes after the caller's.
    Ref<Game::TutorialFlow> tutorial = FindOne<Game::TutorialFlow>();
    ASSERT_TRUE(FramesUntil(frame, 30,
                            [&] {
                                return level.registry->get_SelectedLevel().Get() == level.record.Get() &&
                                       level.machine->GetState() == int32_t(Game::LevelState::Building) &&
                                       level.evaluator->get_State() == Tarnwell::OperationState::Completed &&
                                       (bridgeLoader.IsNull() || !bridgeLoader->get_IsLoadPending()) &&
                                       (tutorial.IsNull() || tutorial->get_FinishedOnce() ||
                                        tutorial->get_BridgePreloaded()) &&
                                       (!entry.alsoReady || entry.alsoReady());
                            }))
        << "state " << level.machine->GetState() << "\n"
        << log.Text();
    if (entry.emptyArea)
    {
        level.controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
        frame();
    }
}

// Each segment placed through the controller as Basic with its role, as code builds a bridge; a
// link the controller refuses fails the test with the log.
inline void PlaceSegments(const Ref<Game::BuildingController>& controller, const std::vector<Segment>& bridge,
                          const LogCapture& log)
{
    for (const Segment& s : bridge)
    {
        Ref<Game::BridgeLink> link;
        try
        {
            link = controller->PlaceLink(Game::PartMaterial::Basic, s.role, false, false, true, false,
                                         ME::Vector2{s.ax, s.ay}, ME::Vector2{s.bx, s.by});
        }
        catch (...)
        {
            // A link the controller refuses raises; the failure below shows its report.
        }
        EXPECT_FALSE(link.IsNull()) << s.ax << "," << s.ay << " - " << s.bx << "," << s.by << "\n" << log.Text();
    }
}

// The driver set as every vehicle's input source; called each frame, as vehicles spawn.
inline void HoldThrottle(const Ref<Game::VehicleRegistry>& registry, const Ref<FullThrottle>& driver)
{
    Ref<Game::VehicleList> vehicles = registry->vehicles;
    for (int32_t i = 0; i < vehicles->Count(); ++i)
        if (Ref<Game::VehicleInputRelay> relay = (*vehicles)[i]->GetComponent<Game::VehicleInputRelay>(); !relay.IsNull())
            relay->source = Ref<Game::IDriveInput>(driver);
}

// Counts the controller's LinkBroken events while it lives.
class BrokenLinkCounter
{
public:
    explicit BrokenLinkCounter(Ref<Game::BuildingController> controller) : m_Controller(controller)
    {
        m_Handler = Game::LinkBrokenHandler::FromLambda([this](Ref<Game::BridgeLink>) { ++m_Count; });
        m_Controller->add_LinkBroken(m_Handler);
    }
    ~BrokenLinkCounter() { m_Controller->remove_LinkBroken(m_Handler); }
    BrokenLinkCounter(const BrokenLinkCounter&) = delete;
    BrokenLinkCounter& operator=(const BrokenLinkCounter&) = delete;

    int32_t Count() const { return m_Count; }

private:
    Ref<Game::BuildingController> m_Controller;
    Ref<Game::LinkBrokenHandler> m_Handler;
    int32_t m_Count = 0;
};

// The bytes a bridge record is stored as; empty when it does not encode.
inline std::string BridgeBytes(const Ref<Game::Persistence::BridgeRecord>& bridge)
{
    Ref<Game::ModelBytesHelper::ByteArray> bytes;
    if (!Game::ModelBytesHelper::ToBytes(bridge, bytes))
        return {};
    return std::string(reinterpret_cast<const char*>(bytes->Data()), size_t(bytes->GetLength()));
}

// Bytes as lower-case hexadecimal, so that a mismatch shows where.
inline std::string HexBytes(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes)
        text += std::string{digits[byte >> 4], digits[byte & 15]};
    return text;
}

// The saved profile's bytes; empty without a file.
inline std::string SavedProfile()
{
    std::ifstream in(Game::Persistence::ProfileStore::GetProfilePath()->ToUTF8(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the saved profile's bytes hold the level's progress marked completed.
inline bool SavedCompletion(const std::string& bytes, const std::string& levelName)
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
        if (!level->secondaryId.IsNull() && level->secondaryId->ToUTF8() == levelName)
            return level->flag;
    }
    return false;
}

} // namespace level_run_support
