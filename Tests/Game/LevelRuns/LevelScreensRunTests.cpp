#include "Tests/Game/LevelRuns/PlayerProcessRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// The headless player on the first world level with the level screens over it: a scripted tap on
// the building screen's drive button starts the run, so the captured frame (the driving screen in
// place of the building screen, the vehicles under way) differs from the frame of the same run
// without the tap, which stands still.
namespace
{
constexpr int kCaptureFrame = 200;

using player_process::PlayerRun;
using player_process::RunFolder;

PlayerRun RunPlayer(const std::filesystem::path& folder, const char* name, const std::string& touches)
{
    const std::filesystem::path script = folder / (std::string(name) + ".txt");
    const std::filesystem::path png = folder / (std::string(name) + ".png");
    const std::filesystem::path out = folder / (std::string(name) + ".log");
    std::ofstream(script) << "screen 960 540 1\n" << touches;
    std::filesystem::remove_all(folder / "UserData");
    const std::string command = "XDG_DATA_HOME='" + (folder / "UserData").string() + "' timeout -k 5 60 '" +
                                MIREL_PLAYER + "' -batchmode -hostScript '" + script.string() + "' -frameLimit " +
                                std::to_string(kCaptureFrame + 2) + " -firstScene W1L1 -captureFrame " +
                                std::to_string(kCaptureFrame) + " -captureFile '" + png.string() + "' > '" +
                                out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

} // namespace

TEST(LevelScreensRun, ATapOnTheDriveButtonLeavesTheBuildingScreen)
{
    RunFolder run("LevelScreensRun");
    ASSERT_TRUE(run.made);
    const std::string& folder = run.path;

    const PlayerRun still = RunPlayer(folder, "still", "");
    if (still.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(still.status, 0) << still.log;
    ASSERT_FALSE(still.png.empty()) << still.log;
    EXPECT_EQ(still.log.find("Missing dependency"), std::string::npos) << still.log;

    // The drive button sits at the bottom right of the 960 x 540 reference canvas.
    const PlayerRun drive = RunPlayer(folder, "drive", "30 touch 0 began 860 500\n33 touch 0 ended 860 500\n");
    ASSERT_EQ(drive.status, 0) << drive.log;
    ASSERT_FALSE(drive.png.empty()) << drive.log;
    EXPECT_TRUE(drive.png != still.png) << "the tap on the drive button did not start the run\n" << drive.log;
}
