// What a world level looks like as it opens for building, measured over its whole frame: no two
// colours cover 30% of it. A sky of one colour above a gradient, hills each of one colour or the
// hills showing past the banks' ends down to the frame's bottom are each a fifth of a frame or more.
// Each level opened by the headless player for a returning player (its tutorial done, so W1L1
// opens on its default bridge), on the golden frames' 960 x 540 screen and on a 640 x 480 one,
// whose narrower view shows less beside the banks and more sky and ground above and below them.
// One process per world (the ctest units filter by world); the runs of a world go side by side,
// each on player data of its own.
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/LevelRuns/GoldenFrames.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/Game/LevelRuns/StoredProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

namespace level_look_runs
{
using player_process::PlayerRun;
using player_process::RunFolder;

// The building frame of the golden frames: the level is up and its bridge shown.
constexpr int kBuildingFrame = 90;
// The share of a frame that its two most common colours may cover, at most.
constexpr double kMostCommonPairShare = 0.30;

struct Screen
{
    int width, height;
};
const Screen kScreens[] = {{960, 540}, {640, 480}};

// The share of the frame's pixels that its two most common colours (red, green, blue) cover.
double MostCommonPairShare(const golden_frames::FrameImage& frame)
{
    std::unordered_map<uint32_t, int64_t> counts;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4)
        ++counts[uint32_t(frame.rgba[i]) << 16 | uint32_t(frame.rgba[i + 1]) << 8 | frame.rgba[i + 2]];
    int64_t first = 0, second = 0;
    for (const auto& [colour, count] : counts)
    {
        if (count > first)
            second = first, first = count;
        else if (count > second)
            second = count;
    }
    const int64_t pixels = int64_t(frame.width) * int64_t(frame.height);
    return pixels == 0 ? 1.0 : double(first + second) / double(pixels);
}

PlayerRun RunLevel(const std::filesystem::path& folder, const char* level, const std::string& name,
                   const Screen& screen)
{
    const std::filesystem::path scriptPath = folder / (name + ".txt");
    const std::filesystem::path png = folder / (name + ".png");
    const std::filesystem::path out = folder / (name + ".log");
    const std::filesystem::path userData = folder / (name + "-UserData");
    std::ofstream(scriptPath) << "screen " << screen.width << " " << screen.height << " 1\n";
    const std::string command = "XDG_DATA_HOME='" + userData.string() + "' timeout -k 5 90 '" + MIREL_PLAYER +
                                "' -batchmode -hostScript '" + scriptPath.string() + "' -frameLimit " +
                                std::to_string(kBuildingFrame + 1) + " -firstScene " + level + " -captureFrame " +
                                std::to_string(kBuildingFrame) + " -captureFile '" + png.string() + "' > '" +
                                out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

class LevelLookRuns : public framework_test::FrameworkTest, public ::testing::WithParamInterface<const char*>
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

const char* const kLevels[] = {"W1L1", "W1L2", "W1L3", "W1L4", "W1L5", "W1L6",
                               "W2L1", "W2L2", "W2L3", "W2L4", "W2L5", "W2L6"};

TEST_P(LevelLookRuns, NoTwoColoursCoverMuchOfABuildingFrame)
{
    const std::string world = GetParam();
    RunFolder folder(("LevelLookRuns" + world).c_str());
    ASSERT_TRUE(folder.made);
    struct Pending
    {
        std::string name;
        std::future<PlayerRun> run;
    };
    std::vector<Pending> pending;
    for (const char* level : kLevels)
    {
        if (std::string(level).rfind(world, 0) != 0)
            continue;
        for (const Screen& screen : kScreens)
        {
            const std::string name =
                std::string(level) + "-" + std::to_string(screen.width) + "x" + std::to_string(screen.height);
            // The profile is written here, on the test's thread, which has the game's assembly open.
            ASSERT_TRUE(player_process::WriteTutorialDoneProfile(folder.path + "/" + name + "-UserData", level));
            pending.push_back({name, std::async(std::launch::async, [&folder, level, name, screen] {
                                   return RunLevel(folder.path, level, name, screen);
                               })});
        }
    }
    for (Pending& p : pending)
    {
        SCOPED_TRACE(p.name);
        const PlayerRun run = p.run.get();
        if (run.log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(run.status, 0) << run.log;
        EXPECT_EQ(run.log.find("xception"), std::string::npos) << run.log;
        const golden_frames::FrameImage frame = golden_frames::DecodeFrame(run.png);
        ASSERT_GT(frame.width, 0) << "the captured frame is no PNG";
        const double share = MostCommonPairShare(frame);
        if (share >= kMostCommonPairShare)
        {
            const std::filesystem::path kept = std::filesystem::path(MIREL_FRAMES_OUTPUT_DIR) / (p.name + ".png");
            std::filesystem::create_directories(kept.parent_path());
            std::ofstream(kept, std::ios::binary) << run.png;
            ADD_FAILURE() << "the two most common colours cover " << share * 100.0 << "% of the frame " << kept;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, LevelLookRuns, ::testing::Values("W1", "W2"));
} // namespace level_look_runs
