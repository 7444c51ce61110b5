// The game's frames at 8 job workers against the same frames at one, in one process: the menu the
// start-up boots into, and W2L5 driven at full throttle over its reference bridge from the frame its
// run starts to ten frames after its result. The engine is started the player's way on the built
// data, with the level-run suites' clock (20 ms a frame), so that both sides play the same frames;
// the job system is swapped between the sides, which take turns to go first. "ratio" = 8 workers /
// 1 worker, per frame, on the wall clock (cpu:0) or on the process's CPU clock (cpu:1), which counts
// what the workers spend too.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/GameAssembly.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/SavedBridges/BridgeAutoLoader.h"
#include "Game/Levels/SavedBridges/BridgePreset.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/BridgeTypes.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Vehicles/Controls/VehicleInputRelay.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/ScriptAPIAssembly.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace worker_count_frames
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// The driver: the throttle held fully open.
class FullThrottle final : public System::Object, public Game::IDriveInput
{
    MIREL_CLASS(FullThrottle, System::Object, "WorkerCountFrameBenchmarks", "FullThrottle")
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

constexpr const char* kBenchmarkAssembly = "WorkerCountFrameBenchmarks.dll";
constexpr const char* kLevel = "W2L5";
constexpr uint32_t kManyWorkers = 8;
constexpr uint32_t kOneWorker = 1;
constexpr int kMenuFramesPerSide = 1000;
// The run's end: its result, and this many frames after it, as the reference runs play it.
constexpr int kFramesAfterResult = 10;
constexpr int kMostRunFrames = 1000;
constexpr int32_t kCaptureRate = 50;

int64_t s_ClockMilliseconds = 1000;

double SteppedClock()
{
    return double(s_ClockMilliseconds) / 1000.0;
}

void Frame()
{
    s_ClockMilliseconds += 1000 / kCaptureRate;
    PlayerLoop(true, true);
}

template <class T>
Ref<T> FindOne()
{
    return SR::RefCast<T>(ME::Object::ObjectFindObjectOfType(SR::TypeOf<T>()));
}

std::string ActiveSceneName()
{
    SceneRecord* scene = GetRuntimeSceneManager()->GetActiveScene();
    return scene == nullptr ? std::string() : std::string(scene->GetName().c_str());
}

template <class Condition>
bool FramesUntil(int frames, Condition condition)
{
    for (int i = 0; i < frames && !condition(); ++i)
        Frame();
    return condition();
}

// The job system of that many workers, which have started and gone to sleep by the return: their
// start-up belongs to neither side's frames.
void UseWorkers(uint32_t workers)
{
    if (GetJobSystem() != nullptr && GetJobQueueWorkerCount() == workers)
        return;
    DestroyJobSystem();
    CreateJobSystemWithWorkerCount(workers, "Mirel Job System", "Worker Thread");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The engine started once for the process into the menu, on a data folder of its own, and stopped
// after the last benchmark. A queue of
// no workers lives beside the swapped job systems: it keeps the shared job records alive, so that a
// handle an engine object still holds from an earlier frame never names a freed record.
class BenchmarkEngine
{
public:
    static BenchmarkEngine& Get()
    {
        if (s_Engine == nullptr)
        {
            s_Engine = new BenchmarkEngine();
            RunAtBenchmarksEnd([] {
                delete s_Engine;
                s_Engine = nullptr;
            });
        }
        return *s_Engine;
    }

    bool Started() const { return m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

private:
    BenchmarkEngine()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "WorkerCountFramesXXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
        {
            m_Error = "no data folder";
            return;
        }
        m_DataHome = folder;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        TimeManager::SetRealtimeSourceForTesting(&SteppedClock);
        m_RecordKeeper = std::make_unique<JobQueue>(0, -1, 0u, "Job records", "Job records");
        CreateJobSystemWithWorkerCount(kManyWorkers, "Mirel Job System", "Worker Thread");
        ME::RegisterScriptAPIAssembly();
        Game::RegisterGameAssembly();
        if (!PlayerInitScriptingRuntime(MIREL_DATA_DIR))
        {
            m_Error = "the scripting runtime did not start";
            return;
        }
        SR::RuntimeApiRegisterAssembly(kBenchmarkAssembly, [](SR::AssemblyImage* image) {
            SR::RegisterClass<FullThrottle>(image);
        });
        SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), kBenchmarkAssembly);
        const std::string bundleRoot = std::string(MIREL_DATA_DIR) + "/..";
        if (!PlayerInitEngineNoGraphics(MIREL_DATA_DIR, bundleRoot.c_str()) || !PlayerInitEngineGraphics())
        {
            m_Error = "the player data did not start";
            return;
        }
        PlayerLoadFirstScene();
        GetTimeManager()->SetCaptureFramerate(kCaptureRate);
        if (!FramesUntil(200, [] { return ActiveSceneName() == Game::Levels::GameStartup::kMenuSceneName; }))
            m_Error = "the start-up did not reach the menu";
    }

    ~BenchmarkEngine()
    {
        PlayerCleanup(true);
        m_RecordKeeper.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_DataHome, ignored);
    }

    static inline BenchmarkEngine* s_Engine = nullptr;
    std::string m_DataHome;
    std::string m_Error;
    std::unique_ptr<JobQueue> m_RecordKeeper;
};

bool ReadBridgeBytes(Ref<Game::ModelBytesHelper::ByteArray>& bytes)
{
    std::ifstream in(std::string(MIREL_CONTENT_DIR) + "/Bridges/" + kLevel + ".bridge", std::ios::binary);
    const std::string stored(std::istreambuf_iterator<char>(in), {});
    if (stored.empty())
        return false;
    bytes = Game::ModelBytesHelper::ByteArray::New(int32_t(stored.size()));
    std::copy(stored.begin(), stored.end(), reinterpret_cast<char*>(bytes->Data()));
    return true;
}

// The level entered from the menu as the reference runs enter it, standing in Building with its
// reference bridge loaded; false, with the reason, when it does not get there.
bool EnterLevelWithItsBridge(std::string& error)
{
    Ref<Game::LevelLoader> loader = FindOne<Game::LevelLoader>();
    if (loader.IsNull())
    {
        error = "no level loader";
        return false;
    }
    if (ActiveSceneName() != Game::LevelLoader::kMenuSceneName)
    {
        loader->LoadMenu();
        if (!FramesUntil(20, [] { return ActiveSceneName() == Game::LevelLoader::kMenuSceneName; }))
        {
            error = "the menu did not come back";
            return false;
        }
    }
    Ref<Game::LevelRegistry> registry = FindOne<Game::LevelRegistry>();
    Ref<Game::LevelRecord> record;
    if (!registry.IsNull())
        for (const Ref<Game::LevelRecord>& level : *registry->get_Levels())
            if (level->get_Id()->ToUTF8() == kLevel)
                record = level;
    if (record.IsNull())
    {
        error = "no record of the level";
        return false;
    }
    loader->LoadLevel(record);
    if (!FramesUntil(60, [] { return ActiveSceneName() == kLevel; }))
    {
        error = "the level's scene did not load";
        return false;
    }
    if (Ref<Game::BridgePreset> preset = FindOne<Game::BridgePreset>(); !preset.IsNull())
        preset->set_enabled(false);
    Ref<Game::LevelStateMachine> machine = FindOne<Game::LevelStateMachine>();
    Ref<Game::ScoreEvaluator> evaluator = FindOne<Game::ScoreEvaluator>();
    Ref<Game::BuildingController> controller = FindOne<Game::BuildingController>();
    Ref<Game::Persistence::BridgeAutoLoader> bridgeLoader = FindOne<Game::Persistence::BridgeAutoLoader>();
    Ref<Game::TutorialFlow> tutorial = FindOne<Game::TutorialFlow>();
    if (machine.IsNull() || evaluator.IsNull() || controller.IsNull())
    {
        error = "the level's services are missing";
        return false;
    }
    if (!FramesUntil(30, [&] {
            return registry->get_SelectedLevel().Get() == record.Get() &&
                   machine->GetState() == int32_t(Game::LevelState::Building) &&
                   evaluator->get_State() == Tarnwell::OperationState::Completed &&
                   (bridgeLoader.IsNull() || !bridgeLoader->get_IsLoadPending()) &&
                   (tutorial.IsNull() || tutorial->get_FinishedOnce() || tutorial->get_BridgePreloaded());
        }))
    {
        error = "the level did not stand ready in Building";
        return false;
    }
    controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
    Frame();
    Ref<Game::ModelBytesHelper::ByteArray> bytes;
    Ref<Game::Persistence::BridgeRecord> bridge;
    if (!ReadBridgeBytes(bytes) || !Game::ModelBytesHelper::FromBytes(bytes, bridge))
    {
        error = "the reference bridge did not load";
        return false;
    }
    controller->LoadBridgeModel(bridge);
    Frame();
    return true;
}

void HoldThrottle(const Ref<Game::VehicleRegistry>& registry, const Ref<FullThrottle>& driver)
{
    Ref<Game::VehicleList> vehicles = registry->vehicles;
    for (int32_t i = 0; i < vehicles->Count(); ++i)
        if (Ref<Game::VehicleInputRelay> relay = (*vehicles)[i]->GetComponent<Game::VehicleInputRelay>(); !relay.IsNull())
            relay->source = Ref<Game::IDriveInput>(driver);
}

// The run from the level's entry, each of its frames handed to timeFrame; its frame count, or 0
// when the level could not be entered or the run found no result.
int PlayRun(const std::function<void(const std::function<void()>&)>& timeFrame, std::string& error)
{
    if (!EnterLevelWithItsBridge(error))
        return 0;
    Ref<Game::LevelStateMachine> machine = FindOne<Game::LevelStateMachine>();
    Ref<Game::ScoreEvaluator> evaluator = FindOne<Game::ScoreEvaluator>();
    Ref<Game::VehicleRegistry> vehicles = FindOne<Game::VehicleRegistry>();
    Ref<FullThrottle> driver(SR::New<FullThrottle>());
    machine->SetState(Game::LevelState::Driving);
    int resultFrame = -1;
    for (int frame = 0; frame <= kMostRunFrames; ++frame)
    {
        HoldThrottle(vehicles, driver);
        timeFrame(&Frame);
        if (resultFrame < 0 && evaluator->HasResult())
            resultFrame = frame;
        if (resultFrame >= 0 && frame == resultFrame + kFramesAfterResult)
            return frame + 1;
    }
    error = "the run found no result";
    return 0;
}

ComparedSides Sides(benchmark::State& state, double framesPerRound)
{
    return {.ours = "workers8",
            .reference = "workers1",
            .unitsPerRound = framesPerRound,
            .unit = BenchmarkUnit::kMicroseconds,
            .processCpuTime = state.range(0) != 0};
}

void MenuFrames(benchmark::State& state)
{
    BenchmarkEngine& engine = BenchmarkEngine::Get();
    if (!engine.Started())
    {
        state.SkipWithError(engine.Error().c_str());
        return;
    }
    if (ActiveSceneName() != Game::LevelLoader::kMenuSceneName)
    {
        if (Ref<Game::LevelLoader> loader = FindOne<Game::LevelLoader>(); !loader.IsNull())
            loader->LoadMenu();
        if (!FramesUntil(20, [] { return ActiveSceneName() == Game::LevelLoader::kMenuSceneName; }))
        {
            state.SkipWithError("the menu did not come back");
            return;
        }
    }
    const auto frames = [] {
        for (int i = 0; i < kMenuFramesPerSide; ++i)
            Frame();
    };
    BenchmarkComparison comparison(state, Sides(state, kMenuFramesPerSide));
    bool manyFirst = true;
    for (auto _ : state)
    {
        for (const bool many : {manyFirst, !manyFirst})
        {
            UseWorkers(many ? kManyWorkers : kOneWorker);
            Frame();
            if (many)
                comparison.TimeOurs(frames);
            else
                comparison.TimeReference(frames);
        }
        manyFirst = !manyFirst;
    }
    comparison.Report();
}
BENCHMARK(MenuFrames)->ArgName("cpu")->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

void LevelReferenceRunFrames(benchmark::State& state)
{
    BenchmarkEngine& engine = BenchmarkEngine::Get();
    if (!engine.Started())
    {
        state.SkipWithError(engine.Error().c_str());
        return;
    }
    // A first run, untimed, gives the run's length; every run after it must play as many frames.
    std::string error;
    UseWorkers(kOneWorker);
    const int runFrames = PlayRun([](const std::function<void()>& frame) { frame(); }, error);
    if (runFrames == 0)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    BenchmarkComparison comparison(state, Sides(state, runFrames));
    bool manyFirst = true;
    for (auto _ : state)
    {
        for (const bool many : {manyFirst, !manyFirst})
        {
            UseWorkers(many ? kManyWorkers : kOneWorker);
            const int played = PlayRun(
                [&](const std::function<void()>& frame) {
                    if (many)
                        comparison.TimeOurs(frame);
                    else
                        comparison.TimeReference(frame);
                },
                error);
            if (played != runFrames)
            {
                state.SkipWithError(error.empty() ? "a run played a different number of frames" : error.c_str());
                return;
            }
        }
        manyFirst = !manyFirst;
    }
    comparison.Report();
    state.counters["frames"] = runFrames;
}
BENCHMARK(LevelReferenceRunFrames)->ArgName("cpu")->Arg(0)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);
} // namespace worker_count_frames
