// What every world level looks like, held against golden pictures: each level opened by the
// headless player on a 960 x 540 screen with its reference bridge (Content/Bridges/<level>.bridge)
// as the player's current bridge, stored as the game stores one (the profile's slot and its file
// beside it), captured once while building, with the bridge standing, and once in the middle of the
// run that a tap on Drive starts. One process per world (the ctest units filter by world); the
// runs of a world go side by side, each on player data of its own.
#include "Game/Persistence/ProfileMessages.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/LevelRuns/CarPixels.h"
#include "Tests/Game/LevelRuns/GoldenFrames.h"
#include "Tests/Game/LevelRuns/HostScriptTouches.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/Game/LevelRuns/StoredProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace level_golden_frames
{
namespace SR = Mirel::ScriptRuntime;
using player_process::PlayerRun;
using player_process::RunFolder;
using SR::Ref;

constexpr host_script::Point kDrive{860, 500};
// The level is up and its bridge loaded some 40 ticks after the start; Drive is tapped after the
// building frame, and the middle of the run is some four seconds later, the vehicles out on the
// bridge or over the gap.
constexpr int kBuildingFrame = 90;
constexpr int kDriveTick = 100;
constexpr int kDrivingFrame = 340;
// The slot of the stored current bridge: an id as the game's new entries get.
constexpr const char* kSlotId = "0b5e7c1a-2d4f-4a6b-8c9d-1e2f3a4b5c6d";

struct WorldLevel
{
    const char* world;
    const char* id;
};

// The player data of a returning player whose current bridge of the level is its reference bridge,
// and whose tutorial of the level is done (so that W1L1 opens on its bridge, not its tutorial):
// the profile's level record names the slot, and the slot's file, named as the game names a
// level's entries ("<world>_<level record id>_<slot id>" in the documents folder), holds the bytes.
::testing::AssertionResult WriteReferenceBridgeData(const std::filesystem::path& userData, const WorldLevel& level)
{
    using namespace Game::Persistence;
    Ref<ProfileModel> model = player_process::TutorialDoneProfile(level.id);
    Ref<LevelRecord> record = SR::New<LevelRecord>();
    record->id = Ref<System::String>(System::String::New(level.world));
    record->secondaryId = Ref<System::String>(System::String::New(level.id));
    Ref<BridgeSlotRecord> slot = SR::New<BridgeSlotRecord>();
    slot->id = Ref<System::String>(System::String::New(kSlotId));
    record->currentBridge = slot;
    model->levels->Add(record);
    if (!player_process::WriteStoredProfile(userData, model))
        return ::testing::AssertionFailure() << "the profile under " << userData << " is not written";
    const std::string bytes =
        player_process::ReadAll(std::string(MIREL_CONTENT_DIR) + "/Bridges/" + level.id + ".bridge");
    if (bytes.empty())
        return ::testing::AssertionFailure() << "no reference bridge for " << level.id;
    const std::filesystem::path file = player_process::ProfilePathOf(userData).parent_path() /
                                       (std::string(level.world) + "_" + level.world + "_" + kSlotId);
    std::ofstream(file, std::ios::binary) << bytes;
    return ::testing::AssertionSuccess();
}

PlayerRun RunLevel(const std::filesystem::path& folder, const WorldLevel& level, const std::string& name,
                   const std::string& script, int captureFrame)
{
    const std::filesystem::path scriptPath = folder / (name + ".txt");
    const std::filesystem::path png = folder / (name + ".png");
    const std::filesystem::path out = folder / (name + ".log");
    const std::filesystem::path userData = folder / (name + "-UserData");
    std::ofstream(scriptPath) << script;
    PlayerRun run;
    if (const ::testing::AssertionResult written = WriteReferenceBridgeData(userData, level); !written)
    {
        run.log = written.message();
        return run;
    }
    const std::string command = "XDG_DATA_HOME='" + userData.string() + "' timeout -k 5 90 '" + MIREL_PLAYER +
                                "' -batchmode -hostScript '" + scriptPath.string() + "' -frameLimit " +
                                std::to_string(captureFrame + 1) + " -firstScene " + level.id + " -captureFrame " +
                                std::to_string(captureFrame) + " -captureFile '" + png.string() + "' > '" +
                                out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

class LevelGoldenFrames : public framework_test::FrameworkTest, public ::testing::WithParamInterface<const char*>
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

const WorldLevel kLevels[] = {
    {"W1", "W1L1"}, {"W1", "W1L2"}, {"W1", "W1L3"}, {"W1", "W1L4"}, {"W1", "W1L5"}, {"W1", "W1L6"},
    {"W2", "W2L1"}, {"W2", "W2L2"}, {"W2", "W2L3"}, {"W2", "W2L4"}, {"W2", "W2L5"}, {"W2", "W2L6"},
};

TEST_P(LevelGoldenFrames, EachLevelBuiltAndMidDriveMatchesItsGoldenFrames)
{
    const std::string world = GetParam();
    RunFolder folder(("LevelGoldenFrames" + world).c_str());
    ASSERT_TRUE(folder.made);
    struct Pending
    {
        std::string name;
        std::future<PlayerRun> run;
    };
    std::vector<Pending> pending;
    const std::string screen = "screen 960 540 1\n";
    for (const WorldLevel& level : kLevels)
    {
        if (world != level.world)
            continue;
        const std::string building = std::string(level.id) + "-building";
        const std::string driving = std::string(level.id) + "-driving";
        pending.push_back({building, std::async(std::launch::async, [&folder, level, building, screen] {
                               return RunLevel(folder.path, level, building, screen, kBuildingFrame);
                           })});
        pending.push_back({driving, std::async(std::launch::async, [&folder, level, driving, screen] {
                               return RunLevel(folder.path, level, driving,
                                               screen + host_script::Tap(kDriveTick, kDrive), kDrivingFrame);
                           })});
    }
    for (Pending& p : pending)
    {
        SCOPED_TRACE(p.name);
        const PlayerRun run = p.run.get();
        if (run.log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(run.status, 0) << run.log;
        EXPECT_EQ(run.log.find("xception"), std::string::npos) << run.log;
        const std::string failure =
            golden_frames::CheckGoldenFrame(run.png, MIREL_GOLDEN_FRAMES_DIR, MIREL_FRAMES_OUTPUT_DIR, p.name);
        EXPECT_TRUE(failure.empty()) << failure;
        // A run is watched near enough to read: a car drives some 50 pixels long in the 960 pixel
        // window (its body's red along one row about 40-50), not the 25 of a far view. The
        // levels whose vehicles are trucks show no car red.
        if (p.name.ends_with("-driving"))
        {
            const int32_t car = car_pixels::LongestCarRow(test::DecodePngFrame(run.png.data(), run.png.size()));
            if (p.name == "W1L2-driving")
            {
                EXPECT_GT(car, 0) << "no car in view";
            }
            if (car > 0)
            {
                EXPECT_GE(car, 36) << "the cars are " << car << " pixels long";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, LevelGoldenFrames, ::testing::Values("W1", "W2"));
} // namespace level_golden_frames
