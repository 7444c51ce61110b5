// The golden end-to-end runs: four fixed runs over the test levels, two won and two lost, entered
// from the menu as the player enters them, their bridges built by code, stored in the bridge record
// and loaded back from it, and driven at full throttle for whole frames of 1/50 s. The physics and
// game state of every run is hashed at fixed frames and at the result; the hashes are constants,
// and hold on a second pass in the same process and in processes of their own with 1, 2 and 8 job
// workers. Unscaled time is the test's own clock here, 20 ms a frame, so the evaluator's delay and
// the fail zone's end on fixed frames without any sleeping.
//
// Beside them the reference runs, one row per level: the level's reference bridge, described in
// Content/Bridges/<level id>.links, is built through the building rules into the bytes its
// .bridge file holds; loaded from that file it wins the level within the budget and the level's
// goals, and with no bridge the run ends as the row says; both hash to the row's constants, here
// and in processes with 1 and 8 job workers. A world's level is won with its reference bridge with
// no one at the pedal too, as the player who only builds and drives plays it, and its cars stay on
// their wheels on every frame of both runs. Run with MIREL_WRITE_REFERENCE_BRIDGES=1, the
// building test writes the .bridge files from their descriptions instead of comparing them.
#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/SavedBridges/BuiltInBridges.h"
#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Bridge/SavedBridges/PartRecordComparer.h"
#include "Game/GameAssembly.h"
#include "Game/Levels/Run/FailZone.h"
#include "Game/Online/GameServices/AchievementReporter.h"
#include "Game/Online/GameServices/Ludovane.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/LevelState/LevelStateMachine.h"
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
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"
#include "Tests/Game/LevelRuns/ReferenceBridges.h"
#include "Tests/Runtime/Dynamics/AnotherProcess.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace level_end_to_end
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

using namespace level_run_support;

// The test's clock, in whole milliseconds so that every frame moves it by exactly 20.
constexpr int64_t kMillisecondsPerFrame = 1000 / kCaptureRate;
int64_t s_ClockMilliseconds = 1000;

double GoldenClock()
{
    return double(s_ClockMilliseconds) / 1000.0;
}

// One frame of the player: the test's clock moves on by 20 ms first.
void Frame()
{
    s_ClockMilliseconds += kMillisecondsPerFrame;
    PlayerLoop(true, true);
}

// A child process started by the suite: the job workers it creates before start-up, and the
// request to print its run hashes.
constexpr const char* kWorkersVariable = "MIREL_GOLDEN_WORKERS";
constexpr const char* kPrintVariable = "MIREL_GOLDEN_PRINT";
constexpr const char* kPrintedPrefix = "golden run ";
constexpr const char* kWorkersPrefix = "golden workers ";

// --- The runs ---

// How a run must end.
enum class Outcome
{
    // Every car at the goal.
    Won,
    // A car falls into the fail zone, and the run fails the zone's delay later.
    FailedInTheZone,
};

// What the saved profile must show after the run.
enum class Profile
{
    Any,
    LevelCompleted,
    Unchanged,
};

struct GoldenRun
{
    const char* name;
    const char* level;
    const std::vector<Segment>* bridge;
    int32_t cost;
    Outcome outcome;
    // The links that break: exactly so many, or with kSomeBreak at least one, and then the
    // destruction scores units.
    int32_t linksBroken;
    Profile profile;
    // Written once from the first pass that ran the run as its row says, and never re-tuned: a
    // run that hashes otherwise has changed.
    uint64_t hash;
};

constexpr int32_t kSomeBreak = -1;

const GoldenRun kRuns[] = {
    {"G1", "TestGap", &kTruss, 1950, Outcome::Won, 0, Profile::LevelCompleted, 0xb97844716a2ea8edull},
    {"G2", "TestGap", &kDecks, 1300, Outcome::FailedInTheZone, kSomeBreak, Profile::Unchanged, 0x657e5110daa569eeull},
    {"G3", "TestGround", &kTruss, 1950, Outcome::Won, 0, Profile::Any, 0xff8e609590bafc83ull},
    {"G4", "TestGround", &kDecks, 1300, Outcome::FailedInTheZone, kSomeBreak, Profile::Any, 0x1f4e141fb5693e61ull},
};

// --- The reference runs ---

// A level proven by its reference bridge: the description Content/Bridges/<level>.links and the
// bytes built from it, Content/Bridges/<level>.bridge. Its two hashes are written once from the
// first pass that ran the row as it says, and never re-tuned.
struct ReferenceLevel
{
    const char* level;
    // How the run ends with no bridge of the player's, from the level as it opens (its preset parts
    // included): in the fail zone, or won where the level needs none.
    Outcome withoutBridge;
    // The driver's air rotation with the bridge, for a stunt goal: 0 none, 1 or -1 held.
    float airRotate;
    uint64_t bridgeHash;
    uint64_t openedHash;
};

const ReferenceLevel kReferenceLevels[] = {
    // Flat ground needs no bridge: its reference bridge is empty.
    {"TestFlat", Outcome::Won, 0.0f, 0x03cb4446c63f2e4aull, 0x03cb4446c63f2e4aull},
    {"TestGap", Outcome::FailedInTheZone, 0.0f, 0x796cf807826f0ed6ull, 0x5542a090ca8d0322ull},
    {"TestGapTight", Outcome::FailedInTheZone, 0.0f, 0x4a27e2c4318381f1ull, 0x5542a090ca8d0322ull},
    {"TestGapTruss", Outcome::FailedInTheZone, 0.0f, 0x796cf807826f0ed6ull, 0x5542a090ca8d0322ull},
    // World one: the tutorial's preset on W1L1, then decks with supports and trusses; back flips
    // off W1L6's ramp. W1L1's first entry, on a profile that has not done its tutorial, has the
    // tutorial load its preset once more after the bridge loader did: its links count on from there.
    // That preset is the lesson's bridge, which the tutorial has the player take away and build
    // again: opened as it stands, W1L1 is won.
    // With no bridge the trucks of W1L4 and W2L1 are wrecked on the far bank's face and explode.
    // The car that runs on past the goal knocks W1L2's crates off the road's end and brakes in
    // W1L6's mud before the result: their runs with the bridge hash so.
    {"W1L1", Outcome::Won, 0.0f, 0x3013e0bad6c20dbcull, 0x44a2446626a15072ull},
    {"W1L2", Outcome::FailedInTheZone, 0.0f, 0x95644f7d1ad7784bull, 0x85a4efbfe9f8203bull},
    {"W1L3", Outcome::FailedInTheZone, 0.0f, 0x3e9ad1f1f9bd268bull, 0xc75a17e648101cbdull},
    {"W1L4", Outcome::FailedInTheZone, 0.0f, 0xc09b264aff937555ull, 0x68975b3b811c692dull},
    {"W1L5", Outcome::FailedInTheZone, 0.0f, 0x351cfdb58f8ab03dull, 0x8131db1a44d2ff5bull},
    {"W1L6", Outcome::FailedInTheZone, 1.0f, 0xeab179d68803c7e1ull, 0xb766dc80275e38caull},
    // World two: the trucks over a truss of Basic on W2L1, cables from the high anchors over the
    // long gaps, W2L3's cables on its own preset, whose decks alone sag the cars into the fail zone, the trucks over a column and cables on W2L5, and
    // front flips off W2L6's ramp.
    {"W2L1", Outcome::FailedInTheZone, 0.0f, 0x58110faa68b63c7full, 0x6df5bd033645a0c5ull},
    {"W2L2", Outcome::FailedInTheZone, 0.0f, 0x162857f2dae68351ull, 0xbfd92db1b05bdb2dull},
    {"W2L3", Outcome::FailedInTheZone, 0.0f, 0xe07b0664c823179dull, 0xccada381f7a80922ull},
    {"W2L4", Outcome::FailedInTheZone, 0.0f, 0x2d4feabc4f64b00full, 0x799fc91e0206edd7ull},
    {"W2L5", Outcome::FailedInTheZone, 0.0f, 0xad0cadce3f81dcb3ull, 0x8cbcc7539c6271aeull},
    {"W2L6", Outcome::FailedInTheZone, -1.0f, 0x583bb276f6112622ull, 0x7f7d3bf884d4655eull},
};

constexpr const char* kWriteBridgesVariable = "MIREL_WRITE_REFERENCE_BRIDGES";
// A comma-separated list of level-name prefixes ("Test,W1"): the reference runs in this process
// play and check only those rows, so that the rows can be split over units of their own. Unset,
// every row.
constexpr const char* kReferenceLevelsVariable = "MIREL_REFERENCE_LEVELS";

bool ReferenceRowSelected(const ReferenceLevel& row)
{
    const char* selection = std::getenv(kReferenceLevelsVariable);
    if (selection == nullptr || *selection == '\0')
        return true;
    std::istringstream prefixes(selection);
    for (std::string prefix; std::getline(prefixes, prefix, ',');)
        if (!prefix.empty() && std::string(row.level).rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::string DescriptionFileName(const std::string& level)
{
    return level + ".links";
}

std::string BridgeFilePath(const std::string& level)
{
    return std::string(MIREL_CONTENT_DIR) + "/Bridges/" + level + ".bridge";
}

std::string ReferenceRunName(const std::string& level, bool withBridge)
{
    return level + (withBridge ? "/bridge" : "/opened");
}

// The run of a world's level with its reference bridge and no one at the pedal.
std::string IdleRunName(const std::string& level)
{
    return level + "/idle";
}

// The least upward share of a car's up direction on its wheels: tilted back or forward by at most
// some 37 degrees, more than the steepest deck of a reference bridge leans under its load. A car
// that rears up or tumbles passes below it.
constexpr float kOnItsWheels = 0.8f;

// The frames from the one on which a car entered the fail zone to the one that failed the run.
// The zone's 0.8 s is due at the fixed time of the entry plus 0.8 in single precision (a little
// over), and forty frames of the capture rate's 0.02 in single precision (a little under) fall just
// short of it: the fail comes with the forty-first.
constexpr int kFailZoneFrames = 41;
// The frames from the one on which the evaluator began its 0.8 s of unscaled time to the one with
// its result, at exactly 20 ms a frame: 0.8 less forty steps of 0.02 is still above zero in single
// precision, so this too is the forty-first.
constexpr int kResultDelayFrames = 41;

// Samples after these frames, frame 0 being the first after driving started; one more at the
// frame the evaluator has its result. A run ends 10 frames after its result, or at frame 1000.
constexpr int kSampleFrames[] = {50, 100, 200, 300, 500, 750};
constexpr int kFramesAfterResult = 10;
constexpr int kLastFrame = 1000;

// 64-bit FNV-1a.
class Fnv1a
{
public:
    void Mix(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            m_Hash = (m_Hash ^ bytes[i]) * 1099511628211ull;
    }
    void Add(float value) { Mix(&value, sizeof value); }
    void Add(int32_t value) { Mix(&value, sizeof value); }
    void Add(uint8_t value) { Mix(&value, sizeof value); }
    void Add(uint64_t value) { Mix(&value, sizeof value); }
    void Add(const ME::Vector3& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const ME::Quaternion& q)
    {
        Add(q.x);
        Add(q.y);
        Add(q.z);
        Add(q.w);
    }
    uint64_t Get() const { return m_Hash; }

private:
    uint64_t m_Hash = 14695981039346656037ull;
};

bool Alive(const Ref<ME::Rigidbody>& body)
{
    return !body.IsNull() && ME::EngineObjectIsAlive(Ref<ME::Object>(body.Get()));
}

// A body's position, rotation, velocity and angular velocity; as many zeros for a part without one.
void AddBody(Fnv1a& hash, const Ref<ME::Rigidbody>& body)
{
    if (!Alive(body))
    {
        for (int i = 0; i < 13; ++i)
            hash.Add(0.0f);
        return;
    }
    hash.Add(body->get_position());
    hash.Add(body->get_rotation());
    hash.Add(body->get_velocity());
    hash.Add(body->get_angularVelocity());
}

// What a run came to.
struct RunRecord
{
    std::vector<int> sampleFrames;
    std::vector<uint64_t> samples;
    uint64_t hash = 0;
    Game::RunResult result = Game::RunResult::None;
    int resultFrame = -1;
    int cost = -1;
    int linksBroken = 0;
    int destructionUnits = 0;
    // The frame on which a car entered the fail zone, -1 for none.
    int failZoneEntered = -1;
    // The frame on which the evaluator began its result delay, -1 for none.
    int evaluationStarted = -1;
    bool savedCompleted = false;
    bool savedUnchanged = false;
    // The evaluator's score and the ledger's front and back flips at the end.
    int score = 0;
    int frontFlips = 0;
    int backFlips = 0;
    // The least upward share of any car's up direction over the run's frames while it drove: 1
    // level, 0 on its side, below 0 upside down.
    float lowestUpright = 1.0f;
    std::string log;
};

std::string Hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// The run's samples, frame by frame.
std::string Describe(const RunRecord& run)
{
    std::ostringstream text;
    for (size_t i = 0; i < run.samples.size(); ++i)
        text << "  frame " << run.sampleFrames[i] << ": " << Hex(run.samples[i]) << "\n";
    text << "  result " << int(run.result) << " at frame " << run.resultFrame << "\n";
    return text.str();
}

// Empty when the two runs hashed the same; else names the run and its first differing sample.
std::string Mismatch(const char* name, const RunRecord& expected, const RunRecord& actual)
{
    if (expected.hash == actual.hash && expected.samples == actual.samples)
        return {};
    std::ostringstream text;
    text << name << " hashes " << Hex(actual.hash) << ", not " << Hex(expected.hash) << ": ";
    const size_t common = std::min(expected.samples.size(), actual.samples.size());
    size_t first = 0;
    while (first < common && expected.samples[first] == actual.samples[first] &&
           expected.sampleFrames[first] == actual.sampleFrames[first])
        ++first;
    if (first < common)
        text << "sample " << first << " (frame " << actual.sampleFrames[first] << ") is " << Hex(actual.samples[first])
             << ", not " << Hex(expected.samples[first]) << " (frame " << expected.sampleFrames[first] << ")";
    else if (expected.samples.size() != actual.samples.size())
        text << actual.samples.size() << " samples, not " << expected.samples.size();
    else
        text << "every sample agrees; the result " << int(actual.result) << " at frame " << actual.resultFrame
             << " differs from " << int(expected.result) << " at frame " << expected.resultFrame;
    return text.str();
}

// The engine is started once for the suite on the built data, as the landed level runs start it:
// the start scene boots into the menu, and every run enters its level from the menu through the
// level loader. A process the suite starts creates its job workers before start-up.
class LevelEndToEnd : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Engine.Start("LevelEndToEndXXXXXX", MIREL_DATA_DIR, &Frame, &GoldenClock, [] {
            if (const char* workers = std::getenv(kWorkersVariable); workers != nullptr && *workers != '\0')
                CreateJobSystemWithWorkerCount(uint32_t(std::atoi(workers)), "Mirel Job System", "Worker Thread");
        });
    }
    static void TearDownTestSuite() { s_Engine.Stop(); }

    void SetUp() override { s_Engine.ExpectBootedIntoMenu(); }

    // The level entered from the menu, standing in Building with its bridge loaded; the building
    // area is emptied.
    void LoadLevel(const char* name)
    {
        m_Level = name;
        LevelServices level;
        LevelEntry entry;
        entry.holdPreset = true;
        if (Ref<Game::LevelRecord> record = RecordOf(name); !record.IsNull() && record->get_Definition()->startsDriving)
            ASSERT_NO_FATAL_FAILURE(EnterLevelThatStartsDriving(name, level));
        else
            ASSERT_NO_FATAL_FAILURE(EnterLevel(&Frame, name, level, m_Log, entry));
        m_Services = level;
        m_Controller = level.controller;
        m_Machine = level.machine;
        m_Vehicles = level.vehicles;
        m_Destruction = level.destruction;
        m_Evaluator = level.evaluator;
        m_Ledger = level.ledger;
        m_FailZone = level.failZone;
    }

    // A level that opens on its run, as the player meets it: the run under way with no bridge, then
    // back to Building, where it stands as any other level entered from the menu, its area emptied.
    void EnterLevelThatStartsDriving(const char* name, LevelServices& level)
    {
        ASSERT_NO_FATAL_FAILURE(LoadLevelScene(&Frame, name, level, m_Log));
        ASSERT_TRUE(FramesUntil(&Frame, 60,
                                [&] { return level.machine->GetState() == int32_t(Game::LevelState::Driving); }))
            << "state " << level.machine->GetState() << "\n"
            << m_Log.Text();
        level.machine->SetState(Game::LevelState::Building);
        ASSERT_TRUE(FramesUntil(&Frame, 30,
                                [&] {
                                    return level.machine->GetState() == int32_t(Game::LevelState::Building) &&
                                           level.evaluator->get_State() == Tarnwell::OperationState::Completed;
                                }))
            << "state " << level.machine->GetState() << "\n"
            << m_Log.Text();
        level.controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
        Frame();
    }

    // The bridge placed link by link, written into the bridge record and stored as a bridge file's
    // bytes; the building area cleared, and the bridge loaded back from those bytes.
    void BuildAndReload(const std::vector<Segment>& bridge)
    {
        PlaceSegments(m_Controller, bridge, m_Log);
        Frame();
        Ref<Game::Persistence::BridgeRecord> placed = m_Controller->BuildBridgeModel();
        Ref<Game::ModelBytesHelper::ByteArray> bytes;
        ASSERT_TRUE(Game::ModelBytesHelper::ToBytes(placed, bytes));
        m_Controller->ClearBridge();
        ASSERT_EQ(m_Controller->GetJoints(false)->Count() - Anchors(), 0);
        Ref<Game::Persistence::BridgeRecord> stored;
        ASSERT_TRUE(Game::ModelBytesHelper::FromBytes(bytes, stored));
        m_Controller->LoadBridgeModel(stored);
        ASSERT_EQ(m_Controller->GetLinks(false)->Count(), int32_t(bridge.size()));
        Ref<Game::Persistence::BridgeRecord> loaded = m_Controller->BuildBridgeModel();
        ASSERT_TRUE(Game::PartRecordComparer::ContainsAllParts(loaded, placed) &&
                    Game::PartRecordComparer::ContainsAllParts(placed, loaded));
        Frame();
    }

    int32_t Anchors()
    {
        int32_t anchors = 0;
        Ref<Game::BuildingController::JointList> joints = m_Controller->GetJoints(false);
        for (int32_t i = 0; i < joints->Count(); ++i)
            anchors += (*joints)[i]->isFixed ? 1 : 0;
        return anchors;
    }

    // The state hashed at a sample: every joint's body, every link, every vehicle with its wheels,
    // then the run's figures and the level's state.
    uint64_t Sample(int32_t linksBroken)
    {
        Fnv1a hash;
        Ref<Game::BuildingController::JointList> joints = m_Controller->GetJoints(false);
        for (int32_t i = 0; i < joints->Count(); ++i)
            AddBody(hash, (*joints)[i]->body);
        Ref<Game::BuildingController::LinkList> links = m_Controller->GetLinks(false);
        for (int32_t i = 0; i < links->Count(); ++i)
        {
            Ref<Game::BridgeLink> link = (*links)[i];
            hash.Add(link->linkId - m_LinkIdsBefore);
            hash.Add(uint8_t(link->isBroken ? 1 : 0));
            hash.Add(link->stress);
            // An intact link has no body of its own: its pose is its transform's, which follows
            // its joints.
            if (Alive(link->body))
            {
                hash.Add(link->body->get_position());
                hash.Add(link->body->get_rotation());
            }
            else
            {
                Ref<ME::Transform> transform = link->get_transform();
                hash.Add(transform->get_position());
                hash.Add(transform->get_rotation());
            }
        }
        Ref<Game::VehicleList> vehicles = m_Vehicles->vehicles;
        for (int32_t i = 0; i < vehicles->Count(); ++i)
        {
            Ref<Game::VehicleBody> vehicle = (*vehicles)[i];
            AddBody(hash, vehicle->body);
            Ref<Game::VehicleBody::WheelList> wheels = vehicle->wheels;
            for (int32_t w = 0; !wheels.IsNull() && w < wheels->Count(); ++w)
            {
                Ref<ME::Transform> transform = (*wheels)[w]->get_transform();
                hash.Add(transform->get_position());
                hash.Add(transform->get_rotation());
            }
        }
        hash.Add(linksBroken);
        hash.Add(m_Destruction->destroyedUnits);
        hash.Add(m_Ledger->GetPointsA());
        hash.Add(m_Ledger->GetPointsB());
        hash.Add(m_Ledger->GetPointsC());
        hash.Add(m_Machine->GetState());
        return hash.Get();
    }

    // The run from entering its level to its end.
    RunRecord Play(const GoldenRun& run)
    {
        return Play(run.level, [this, &run] { BuildAndReload(*run.bridge); });
    }

    // The run from entering the level, where build gives it its bridge in the emptied building area,
    // to its end.
    RunRecord Play(const char* level, const std::function<void()>& build, float airRotate = 0.0f,
                   float throttle = 1.0f)
    {
        RunRecord record;
        m_Log.Clear();
        m_LinkIdsBefore = Game::BridgeLink::nextLinkId;
        LoadLevel(level);
        if (testing::Test::HasFatalFailure())
            return record;
        build();
        if (testing::Test::HasFatalFailure())
            return record;
        record.cost = m_Controller->ComputeBuiltCost(nullptr);
        BrokenLinkCounter broken(m_Controller);
        Ref<FullThrottle> driver(SR::New<FullThrottle>());
        driver->airRotate = airRotate;
        driver->throttle = throttle;
        m_Machine->SetState(Game::LevelState::Driving);
        const std::string savedBefore = SavedProfile();
        for (int frame = 0; frame <= kLastFrame; ++frame)
        {
            HoldThrottle(m_Vehicles, driver);
            Frame();
            record.lowestUpright = std::min(record.lowestUpright, LowestUpright());
            if (record.failZoneEntered < 0 && !m_FailZone.IsNull() && m_FailZone->triggered)
                record.failZoneEntered = frame;
            if (record.evaluationStarted < 0 && m_Evaluator->isEvaluating)
                record.evaluationStarted = frame;
            const bool resultNow = record.resultFrame < 0 && m_Evaluator->HasResult();
            if (resultNow)
            {
                record.resultFrame = frame;
                record.result = m_Evaluator->result;
            }
            if (resultNow || std::find(std::begin(kSampleFrames), std::end(kSampleFrames), frame) != std::end(kSampleFrames))
            {
                record.sampleFrames.push_back(frame);
                record.samples.push_back(Sample(broken.Count()));
            }
            if (record.resultFrame >= 0 && frame == record.resultFrame + kFramesAfterResult)
                break;
        }
        Fnv1a hash;
        for (uint64_t sample : record.samples)
            hash.Add(sample);
        hash.Add(int32_t(record.result));
        hash.Add(int32_t(record.resultFrame));
        record.hash = hash.Get();
        record.linksBroken = broken.Count();
        record.destructionUnits = m_Destruction->destroyedUnits;
        const std::string savedAfter = SavedProfile();
        record.savedUnchanged = !savedBefore.empty() && savedAfter == savedBefore;
        record.savedCompleted = SavedCompletion(savedAfter, m_Level);
        record.score = m_Evaluator->GetScore();
        record.frontFlips = m_Ledger->GetCountC();
        record.backFlips = m_Ledger->GetCountA();
        record.log = m_Log.Text();
        return record;
    }

    static bool IsTestLevel(const Ref<Game::LevelRecord>& record)
    {
        Ref<Game::WorldRecord> world = record->get_World();
        return !world.IsNull() && world->get_Id()->ToUTF8() == "Test";
    }

    // The least upward share of the up direction of the cars still driving.
    float LowestUpright()
    {
        float lowest = 1.0f;
        Ref<Game::VehicleList> vehicles = m_Vehicles->vehicles;
        for (int32_t i = 0; i < vehicles->Count(); ++i)
        {
            Ref<Game::VehicleBody> vehicle = (*vehicles)[i];
            if (Alive(vehicle->body))
                lowest = std::min(lowest, vehicle->get_transform()->TransformGetUp().y);
        }
        return lowest;
    }

    // The level's reference bridge loaded from its stored file's bytes into the emptied area.
    void LoadStoredBridge(const std::string& level)
    {
        std::string stored;
        ASSERT_TRUE(ReadFileBytes(BridgeFilePath(level), stored)) << BridgeFilePath(level);
        ASSERT_NO_FATAL_FAILURE(LoadBridgeBytes(stored));
    }

    // The level's preset bridge, the one its scene brings, loaded into the emptied area.
    void LoadPreset()
    {
        Ref<Game::BuiltInBridges> builtIn = FindOne<Game::BuiltInBridges>();
        ASSERT_FALSE(builtIn.IsNull()) << m_Level << " has no built-in bridges";
        Ref<Game::BuiltInBridge> preset = builtIn->Find(Ref<System::String>(System::String::New(Game::BuiltInBridges::kDefaultName)));
        ASSERT_FALSE(preset.IsNull() || preset->bytes.IsNull()) << m_Level << " has no preset bridge";
        ASSERT_NO_FATAL_FAILURE(LoadBridgeBytes(
            std::string(reinterpret_cast<const char*>(preset->bytes->Data()), size_t(preset->bytes->GetLength()))));
    }

    // A world's level as it opens: its preset bridge where its scene brings one, else the emptied
    // area. The test levels' own presets are fixtures of other runs: theirs stay empty.
    void LoadPresetIfAny()
    {
        Ref<Game::LevelRecord> record = RecordOf(m_Level.c_str());
        if (record.IsNull() || IsTestLevel(record))
            return;
        Ref<Game::BuiltInBridges> builtIn = FindOne<Game::BuiltInBridges>();
        if (!builtIn.IsNull() &&
            !builtIn->Find(Ref<System::String>(System::String::New(Game::BuiltInBridges::kDefaultName))).IsNull())
            LoadPreset();
    }

    void LoadBridgeBytes(const std::string& stored)
    {
        Ref<Game::ModelBytesHelper::ByteArray> bytes = Game::ModelBytesHelper::ByteArray::New(int32_t(stored.size()));
        std::copy(stored.begin(), stored.end(), reinterpret_cast<char*>(bytes->Data()));
        Ref<Game::Persistence::BridgeRecord> bridge;
        ASSERT_TRUE(Game::ModelBytesHelper::FromBytes(bytes, bridge)) << m_Log.Text();
        m_Controller->LoadBridgeModel(bridge);
        Frame();
    }

    // Every listed level's two runs, with its reference bridge and with none, in table order.
    std::map<std::string, RunRecord> PlayReferenceRuns()
    {
        std::map<std::string, RunRecord> records;
        for (const ReferenceLevel& row : kReferenceLevels)
        {
            if (!ReferenceRowSelected(row))
                continue;
            records[ReferenceRunName(row.level, true)] =
                Play(row.level, [this, &row] { LoadStoredBridge(row.level); }, row.airRotate);
            if (testing::Test::HasFatalFailure())
                break;
            records[ReferenceRunName(row.level, false)] = Play(row.level, [this] { LoadPresetIfAny(); });
            if (testing::Test::HasFatalFailure())
                break;
        }
        // After every row's two runs, so that those are the runs their hashes were taken from.
        for (const ReferenceLevel& row : kReferenceLevels)
        {
            if (!ReferenceRowSelected(row) || !HasIdleRun(row))
                continue;
            records[IdleRunName(row.level)] =
                Play(row.level, [this, &row] { LoadStoredBridge(row.level); }, 0.0f, 0.0f);
            if (testing::Test::HasFatalFailure())
                break;
        }
        return records;
    }

    // A world's level that asks for no flips is played with no one at the pedal as well.
    static bool HasIdleRun(const ReferenceLevel& row)
    {
        Ref<Game::LevelRecord> record = RecordOf(row.level);
        if (record.IsNull() || IsTestLevel(record))
            return false;
        Ref<Game::LevelDefinition> definition = record->get_Definition();
        return definition->stuntGoalA == 0 && definition->stuntGoalC == 0;
    }

    const std::map<std::string, RunRecord>& ReferencePass()
    {
        if (s_ReferencePass.empty())
            s_ReferencePass = PlayReferenceRuns();
        return s_ReferencePass;
    }

    // Every run once, in order.
    std::map<std::string, RunRecord> PlayAll()
    {
        std::map<std::string, RunRecord> records;
        for (const GoldenRun& run : kRuns)
        {
            records[run.name] = Play(run);
            if (testing::Test::HasFatalFailure())
                break;
        }
        return records;
    }

    // The first pass, played once for the suite by whichever test needs it first.
    const std::map<std::string, RunRecord>& FirstPass()
    {
        if (s_FirstPass.empty())
            s_FirstPass = PlayAll();
        return s_FirstPass;
    }

    static inline SuiteEngine s_Engine;
    static inline std::map<std::string, RunRecord> s_FirstPass;
    static inline std::map<std::string, RunRecord> s_ReferencePass;
    LogCapture m_Log;
    LevelServices m_Services;
    std::string m_Level;
    // The links' serial numbers count on across the process: a run's links are numbered from the
    // count its level started with.
    int32_t m_LinkIdsBefore = 0;
    Ref<Game::BuildingController> m_Controller;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::VehicleRegistry> m_Vehicles;
    Ref<Game::DestructionScore> m_Destruction;
    Ref<Game::ScoreEvaluator> m_Evaluator;
    Ref<Game::StuntLedger> m_Ledger;
    Ref<Game::FailZone> m_FailZone;
};

// Each run ends as its row says, and hashes to its constant.
TEST_F(LevelEndToEnd, TheFourRunsEndAsTheirRowsSayAndHashToTheirConstants)
{
    const std::map<std::string, RunRecord>& runs = FirstPass();
    ASSERT_EQ(runs.size(), std::size(kRuns));
    for (const GoldenRun& golden : kRuns)
    {
        const RunRecord& run = runs.at(golden.name);
        SCOPED_TRACE(golden.name);
        EXPECT_EQ(run.hash, golden.hash) << golden.name << " hashes " << Hex(run.hash) << "\n" << Describe(run);
        EXPECT_EQ(run.cost, golden.cost);
        if (golden.outcome == Outcome::Won)
        {
            EXPECT_EQ(run.result, Game::RunResult::Won) << run.log;
            ASSERT_GE(run.evaluationStarted, 0);
            EXPECT_EQ(run.resultFrame - run.evaluationStarted, kResultDelayFrames);
        }
        else
        {
            EXPECT_EQ(run.result, Game::RunResult::Failed) << run.log;
            ASSERT_GE(run.failZoneEntered, 0) << run.log;
            EXPECT_EQ(run.resultFrame - run.failZoneEntered, kFailZoneFrames) << run.log;
        }
        if (golden.linksBroken == kSomeBreak)
        {
            EXPECT_GT(run.linksBroken, 0);
            EXPECT_GT(run.destructionUnits, 0);
        }
        else
        {
            EXPECT_EQ(run.linksBroken, golden.linksBroken);
        }
        EXPECT_TRUE(golden.profile != Profile::LevelCompleted || run.savedCompleted);
        EXPECT_TRUE(golden.profile != Profile::Unchanged || run.savedUnchanged);
    }
}

// All four once more in the same process, after everything the first pass left behind.
TEST_F(LevelEndToEnd, ASecondPassInTheSameProcessHashesTheSame)
{
    const std::map<std::string, RunRecord>& first = FirstPass();
    const std::map<std::string, RunRecord> second = PlayAll();
    for (const GoldenRun& golden : kRuns)
    {
        ASSERT_TRUE(first.count(golden.name) == 1 && second.count(golden.name) == 1) << golden.name;
        const std::string mismatch = Mismatch(golden.name, first.at(golden.name), second.at(golden.name));
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}

// The job workers, then every run's hash, result and samples, a line each.
void PrintRuns(const std::map<std::string, RunRecord>& runs)
{
    std::printf("%s%u\n", kWorkersPrefix, GetJobQueueWorkerCount());
    for (const auto& [name, run] : runs)
    {
        std::printf("%s%s %s %d %d", kPrintedPrefix, name.c_str(), Hex(run.hash).c_str(), int(run.result),
                    run.resultFrame);
        for (size_t i = 0; i < run.samples.size(); ++i)
            std::printf(" %d:%s", run.sampleFrames[i], Hex(run.samples[i]).c_str());
        std::printf("\n");
    }
    std::fflush(stdout);
}

// Run in a process of its own by the next test: prints every run's hash and samples.
TEST_F(LevelEndToEnd, PrintsTheRunHashesWhenAsked)
{
    if (std::getenv(kPrintVariable) == nullptr)
        GTEST_SKIP() << "run by ProcessesWithOneTwoAndEightWorkersHashTheSame";
    PrintRuns(FirstPass());
}

// The runs as a process that made its job system with 1, 2 or 8 workers before start-up prints
// them, and the workers it had.
std::map<std::string, RunRecord> RunsOfAnotherProcess(int workers, int& workersSeen,
                                                      const char* test = "LevelEndToEnd.PrintsTheRunHashesWhenAsked")
{
    const std::string assignments = std::string(kPrintVariable) + "=1 " + kWorkersVariable + "=" + std::to_string(workers);
    std::map<std::string, RunRecord> runs;
    workersSeen = -1;
    for (const std::string& line : LinesPrintedByAnotherProcess(assignments, test))
    {
        if (line.rfind(kWorkersPrefix, 0) == 0)
            workersSeen = std::atoi(line.c_str() + std::strlen(kWorkersPrefix));
        if (line.rfind(kPrintedPrefix, 0) != 0)
            continue;
        std::istringstream fields(line.substr(std::strlen(kPrintedPrefix)));
        std::string name, hash;
        int result = 0;
        RunRecord run;
        fields >> name >> hash >> result >> run.resultFrame;
        run.hash = std::strtoull(hash.c_str(), nullptr, 16);
        run.result = Game::RunResult(result);
        for (std::string sample; fields >> sample;)
        {
            const size_t colon = sample.find(':');
            run.sampleFrames.push_back(std::atoi(sample.substr(0, colon).c_str()));
            run.samples.push_back(std::strtoull(sample.c_str() + colon + 1, nullptr, 16));
        }
        runs[name] = run;
    }
    return runs;
}

TEST_F(LevelEndToEnd, ProcessesWithOneTwoAndEightWorkersHashTheSame)
{
    const std::map<std::string, RunRecord>& here = FirstPass();
    for (int workers : {1, 2, 8})
    {
        int workersSeen = -1;
        const std::map<std::string, RunRecord> there = RunsOfAnotherProcess(workers, workersSeen);
        EXPECT_EQ(workersSeen, workers);
        for (const GoldenRun& golden : kRuns)
        {
            ASSERT_EQ(there.count(golden.name), 1u) << golden.name << " with " << workers << " workers";
            const std::string mismatch = Mismatch(golden.name, here.at(golden.name), there.at(golden.name));
            EXPECT_TRUE(mismatch.empty()) << "with " << workers << " workers: " << mismatch;
        }
    }
}

// --- The reference runs ---

// The level's description built in its emptied building area: the bytes must be the stored
// file's, or, when asked, are written to it. A link the rules refuse fails with the rule's message.
void ExpectReferenceBuilds(const LevelServices& level, const std::string& name, const std::string& description,
                           const std::string& bridgePath, const std::function<void()>& loadPreset)
{
    const ReferenceDescription parsed = ParseReferenceBridge(description, DescriptionFileName(name));
    if (!parsed.error.empty())
    {
        ADD_FAILURE() << parsed.error;
        return;
    }
    if (parsed.onPreset)
    {
        loadPreset();
        if (testing::Test::HasFatalFailure())
            return;
    }
    const ReferenceBuild build = BuildReferenceBridge(level, DescriptionFileName(name), parsed.links);
    if (!build.error.empty())
    {
        ADD_FAILURE() << build.error;
        return;
    }
    if (std::getenv(kWriteBridgesVariable) != nullptr)
    {
        std::ofstream out(bridgePath, std::ios::binary | std::ios::trunc);
        out.write(build.bytes.data(), std::streamsize(build.bytes.size()));
        EXPECT_TRUE(out.good()) << bridgePath;
        return;
    }
    std::string stored;
    ASSERT_TRUE(ReadFileBytes(bridgePath, stored))
        << bridgePath << " is missing; " << kWriteBridgesVariable << "=1 writes it";
    EXPECT_EQ(HexBytes(stored), HexBytes(build.bytes))
        << bridgePath << " is not what " << DescriptionFileName(name) << " builds; " << kWriteBridgesVariable
        << "=1 writes it again";
}

TEST_F(LevelEndToEnd, EveryReferenceBridgeIsBuiltByTheBuildingRulesIntoItsStoredBytes)
{
    for (const ReferenceLevel& row : kReferenceLevels)
    {
        SCOPED_TRACE(row.level);
        ASSERT_NO_FATAL_FAILURE(LoadLevel(row.level));
        std::string description;
        const std::string path = std::string(MIREL_CONTENT_DIR) + "/Bridges/" + DescriptionFileName(row.level);
        ASSERT_TRUE(ReadFileBytes(path, description)) << path;
        ExpectReferenceBuilds(m_Services, row.level, description, BridgeFilePath(row.level), [this] { LoadPreset(); });
    }
}

// A description the rules refuse fails the suite with the rule's message, naming its file, line and
// link; so does a bridge over the budget.
TEST_F(LevelEndToEnd, AReferenceBridgeTheRulesRefuseFailsWithTheRulesMessage)
{
    struct Case
    {
        const char* level;
        const char* description;
        const char* failure;
    };
    const Case cases[] = {
        {"TestGap", "Basic deck 0,0 1,0\nBasic deck 1,0 6,0\n",
         "TestGap.links:2: Basic deck 1,0 6,0 is refused: the link is longer than its material allows"},
        {"TestGap", "# a cable\n\nCable support 0,0 2,0\n",
         "TestGap.links:3: Cable support 0,0 2,0 is refused: the level does not offer Cable"},
        {"TestGap", "Basic deck 2,3 4,3\n",
         "TestGap.links:1: Basic deck 2,3 4,3 is refused: neither end is at a built joint or anchor"},
        {"TestGap", "Basic deck 0,0 2,0\nBasic deck 2,0 0,0\n",
         "TestGap.links:2: Basic deck 2,0 0,0 is refused: the link lies on a built link"},
        {"TestGap", "Basic support 0,0 2,0\n",
         "TestGap.links:1: Basic support 0,0 2,0 is refused: the deck rules make it a deck"},
        {"TestGap", "Basic deck 0,0 0.25,0\n",
         "TestGap.links:1: Basic deck 0,0 0.25,0 is refused: the link is shorter than the shortest link"},
        {"TestGap", "Basic deck 0,0 two,0\n", "TestGap.links:1: the point \"two,0\" is not <x>,<y> in grid units"},
        {"TestGapTight",
         "Basic deck 0,0 1,0\nBasic deck 1,0 4,0\nBasic deck 4,0 6,0\nBasic support 0,-2 1,0\n"
         "Basic support 4,0 6,-2\n",
         "TestGapTight.links: the bridge costs 1950, over the level's budget of 1949"},
    };
    const std::string unwritten = (std::filesystem::path(s_Engine.DataHome()) / "unwritten.bridge").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        ASSERT_NO_FATAL_FAILURE(LoadLevel(c.level));
        EXPECT_NONFATAL_FAILURE(ExpectReferenceBuilds(m_Services, c.level, c.description, unwritten, [this] { LoadPreset(); }), c.failure);
    }
    EXPECT_FALSE(std::filesystem::exists(unwritten));
}

TEST_F(LevelEndToEnd, EveryListedLevelIsWonWithItsReferenceBridgeAndEndsAsItsRowSaysWithout)
{
    const std::map<std::string, RunRecord>& runs = ReferencePass();
    for (const ReferenceLevel& row : kReferenceLevels)
    {
        if (!ReferenceRowSelected(row))
            continue;
        SCOPED_TRACE(row.level);
        ASSERT_EQ(runs.count(ReferenceRunName(row.level, true)), 1u);
        ASSERT_EQ(runs.count(ReferenceRunName(row.level, false)), 1u);
        Ref<Game::LevelRecord> record = RecordOf(row.level);
        ASSERT_FALSE(record.IsNull());
        Ref<Game::LevelDefinition> definition = record->get_Definition();
        for (bool withBridge : {true, false})
        {
            const RunRecord& run = runs.at(ReferenceRunName(row.level, withBridge));
            const uint64_t golden = withBridge ? row.bridgeHash : row.openedHash;
            SCOPED_TRACE(withBridge ? "with its reference bridge" : "with no bridge");
            EXPECT_EQ(run.hash, golden) << ReferenceRunName(row.level, withBridge) << " hashes " << Hex(run.hash)
                                        << "\n"
                                        << Describe(run);
            if (withBridge || row.withoutBridge == Outcome::Won)
            {
                EXPECT_EQ(run.result, Game::RunResult::Won) << run.log;
                ASSERT_GE(run.evaluationStarted, 0) << run.log;
                EXPECT_EQ(run.resultFrame - run.evaluationStarted, kResultDelayFrames);
                EXPECT_LE(run.cost, definition->budget);
                EXPECT_GE(run.score, definition->scoreGoal);
                EXPECT_GE(run.frontFlips, definition->stuntGoalC);
                EXPECT_GE(run.backFlips, definition->stuntGoalA);
                EXPECT_TRUE(run.savedCompleted);
                // A world's level is crossed soundly: nothing breaks, and its cars stay on their
                // wheels unless the level asks for flips.
                if (withBridge && !IsTestLevel(record))
                {
                    EXPECT_EQ(run.linksBroken, 0);
                    if (definition->stuntGoalA == 0 && definition->stuntGoalC == 0)
                    {
                        EXPECT_GE(run.lowestUpright, kOnItsWheels);
                    }
                }
            }
            else
            {
                EXPECT_EQ(run.result, Game::RunResult::Failed) << run.log;
                ASSERT_GE(run.failZoneEntered, 0) << run.log;
                EXPECT_EQ(run.resultFrame - run.failZoneEntered, kFailZoneFrames) << run.log;
            }
        }
        if (HasIdleRun(row))
        {
            SCOPED_TRACE("with its reference bridge and no one at the pedal");
            ASSERT_EQ(runs.count(IdleRunName(row.level)), 1u);
            const RunRecord& run = runs.at(IdleRunName(row.level));
            EXPECT_EQ(run.result, Game::RunResult::Won) << run.log;
            EXPECT_EQ(run.linksBroken, 0);
            EXPECT_GE(run.lowestUpright, kOnItsWheels);
        }
    }
}

// The world levels won with their reference bridges raise their result records, and the result
// value's achievement, which a won run of the twelve levels meets, is complete at the service.
TEST_F(LevelEndToEnd, TheWonWorldLevelsCompleteTheResultValueAchievement)
{
    const std::map<std::string, RunRecord>& runs = ReferencePass();
    ASSERT_FALSE(runs.empty());
    Ref<Game::Online::Ludovane> service = FindOne<Game::Online::Ludovane>();
    ASSERT_FALSE(service.IsNull());
    Ref<Game::Online::LudovaneAchievement> entry = service->FindAchievementEntry(
        Ref<System::String>(System::String::New(Game::Online::AchievementIds::kHighValue)));
    ASSERT_FALSE(entry.IsNull());
    EXPECT_EQ(entry->CurrentProgress(), 100.0f);
}

// W2L1 needs a truss: over its gap a flat deck of Basic within the budget sags under the trucks
// until they cannot climb out, and the run is not won.
TEST_F(LevelEndToEnd, AFlatBasicDeckIsNotEnoughWhereTheLevelNeedsATruss)
{
    const ReferenceDescription flat = ParseReferenceBridge(
        "Basic deck 0,0 3,0\nBasic deck 3,0 6,0\nBasic deck 6,0 9,0\nBasic deck 9,0 12,0\n", "flat.links");
    ASSERT_EQ(flat.error, "");
    ReferenceBuild build;
    const RunRecord run = Play("W2L1", [&] { build = BuildReferenceBridge(m_Services, "flat.links", flat.links); });
    ASSERT_EQ(build.error, "");
    EXPECT_LE(build.cost, RecordOf("W2L1")->get_Definition()->budget);
    EXPECT_NE(run.result, Game::RunResult::Won) << run.log;
    EXPECT_EQ(run.resultFrame, -1) << "the trucks are held in the sag to the end of the run";
}

// Run in a process of its own by the next test: prints every reference run's hash and samples.
TEST_F(LevelEndToEnd, PrintsTheReferenceRunHashesWhenAsked)
{
    if (std::getenv(kPrintVariable) == nullptr)
        GTEST_SKIP() << "run by ReferenceRunsInAProcessWith*WorkersHashToTheirRows";
    PrintRuns(ReferencePass());
}

// Each worker count in a unit of its own, so that the two processes run side by side.
void ExpectReferenceRunsOfAProcessWith(int workers)
{
    int workersSeen = -1;
    const std::map<std::string, RunRecord> there =
        RunsOfAnotherProcess(workers, workersSeen, "LevelEndToEnd.PrintsTheReferenceRunHashesWhenAsked");
    EXPECT_EQ(workersSeen, workers);
    // The other process inherits the level selection.
    for (const ReferenceLevel& row : kReferenceLevels)
        for (bool withBridge : {true, false})
        {
            if (!ReferenceRowSelected(row))
                continue;
            const std::string name = ReferenceRunName(row.level, withBridge);
            ASSERT_EQ(there.count(name), 1u) << name << " with " << workers << " workers";
            EXPECT_EQ(there.at(name).hash, withBridge ? row.bridgeHash : row.openedHash)
                << name << " with " << workers << " workers hashes " << Hex(there.at(name).hash);
        }
}

TEST_F(LevelEndToEnd, ReferenceRunsInAProcessWithOneWorkerHashToTheirRows)
{
    ExpectReferenceRunsOfAProcessWith(1);
}

TEST_F(LevelEndToEnd, ReferenceRunsInAProcessWithEightWorkersHashToTheirRows)
{
    ExpectReferenceRunsOfAProcessWith(8);
}

// A description's lines: comments and blank lines left out, every other line one link; the first
// bad line fails the whole with its file, line and what is wrong.
TEST(LevelEndToEndReferenceDescription, ReadsOneLinkALineAndNamesTheFirstBadLine)
{
    const ReferenceDescription good = ParseReferenceBridge(
        "# the truss\n\nBasic deck 0,0 1,0\n  Reinforced   support -1.5,-2 1,0   # steep\nCable support 0,0 3,4", "G.links");
    ASSERT_EQ(good.error, "");
    ASSERT_EQ(good.links.size(), 3u);
    EXPECT_EQ(good.links[0].line, 3);
    EXPECT_EQ(good.links[1].line, 4);
    EXPECT_EQ(good.links[1].material, Game::PartMaterial::Reinforced);
    EXPECT_EQ(good.links[1].role, Game::LinkRole::Support);
    EXPECT_EQ(good.links[1].ax, -1.5f);
    EXPECT_EQ(good.links[1].ay, -2.0f);
    EXPECT_EQ(good.links[2].material, Game::PartMaterial::Cable);
    EXPECT_EQ(good.links[2].by, 4.0f);
    EXPECT_FALSE(good.onPreset);
    const ReferenceDescription onPreset = ParseReferenceBridge("# the decks are the level's\n  preset \nCable support 0,6 2,0\n", "P.links");
    ASSERT_EQ(onPreset.error, "");
    EXPECT_TRUE(onPreset.onPreset);
    ASSERT_EQ(onPreset.links.size(), 1u);
    EXPECT_EQ(onPreset.links[0].line, 3);

    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"Basic deck 0,0\n", "G.links:1: expected <material> <role> <ax>,<ay> <bx>,<by>, not \"Basic deck 0,0\""},
        {"Basic deck 0,0 1,0 2,0\n",
         "G.links:1: expected <material> <role> <ax>,<ay> <bx>,<by>, not \"Basic deck 0,0 1,0 2,0\""},
        {"\nWood deck 0,0 1,0\n", "G.links:2: the material \"Wood\" is none of Basic, Reinforced and Cable"},
        {"basic deck 0,0 1,0\n", "G.links:1: the material \"basic\" is none of Basic, Reinforced and Cable"},
        {"Basic road 0,0 1,0\n", "G.links:1: the role \"road\" is neither deck nor support"},
        {"Basic deck 0 1,0\n", "G.links:1: the point \"0\" is not <x>,<y> in grid units"},
        {"Basic deck 0,0 1,\n", "G.links:1: the point \"1,\" is not <x>,<y> in grid units"},
        {"Basic deck 0,0 1,0x\n", "G.links:1: the point \"1,0x\" is not <x>,<y> in grid units"},
        {"Basic deck 0,0 inf,0\n", "G.links:1: the point \"inf,0\" is not <x>,<y> in grid units"},
        {"Basic deck 0,0 1,0\nBasic deck 1,0 2;0\n", "G.links:2: the point \"2;0\" is not <x>,<y> in grid units"},
        {"Basic deck 0,0 1,0\npreset\n", "G.links:2: \"preset\" comes once, before the first link"},
        {"# on it\npreset\npreset\n", "G.links:3: \"preset\" comes once, before the first link"},
    };
    for (const Case& c : cases)
    {
        const ReferenceDescription bad = ParseReferenceBridge(c.text, "G.links");
        EXPECT_EQ(bad.error, c.error) << c.text;
        EXPECT_TRUE(bad.links.empty()) << c.text;
    }
}

// The message of a mismatch names the run and its first differing sample, or what else differs.
TEST(LevelEndToEndMismatch, NamesTheRunAndTheFirstDifferingSample)
{
    RunRecord expected;
    expected.sampleFrames = {50, 100, 200};
    expected.samples = {1, 2, 3};
    expected.result = Game::RunResult::Won;
    expected.resultFrame = 200;
    expected.hash = 7;
    struct Case
    {
        const char* what;
        std::vector<uint64_t> samples;
        int resultFrame;
        uint64_t hash;
        const char* message;
    };
    const Case cases[] = {
        {"the same", {1, 2, 3}, 200, 7, ""},
        {"the second sample",
         {1, 9, 4},
         200,
         8,
         "G2 hashes 0000000000000008, not 0000000000000007: sample 1 (frame 100) is 0000000000000009, not "
         "0000000000000002 (frame 100)"},
        {"a sample short", {1, 2}, 200, 8, "G2 hashes 0000000000000008, not 0000000000000007: 2 samples, not 3"},
        {"the result's frame",
         {1, 2, 3},
         201,
         8,
         "G2 hashes 0000000000000008, not 0000000000000007: every sample agrees; the result 2 at frame 201 differs "
         "from 2 at frame 200"},
    };
    for (const Case& c : cases)
    {
        RunRecord actual = expected;
        actual.samples = c.samples;
        actual.sampleFrames.resize(c.samples.size());
        actual.resultFrame = c.resultFrame;
        actual.hash = c.hash;
        EXPECT_EQ(Mismatch("G2", expected, actual), c.message) << c.what;
    }
}

} // namespace level_end_to_end
