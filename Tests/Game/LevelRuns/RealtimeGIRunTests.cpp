// The realtime GI runtime in the headless player: its solver's workers are set up once, when the
// first scene loads its GI data (a scene without any still makes them), and the player still
// shuts down cleanly after several scenes.
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace
{
using player_process::PlayerRun;
using player_process::RunFolder;

TEST(RealtimeGIRun, TheSolversWorkersAreSetUpOnceAndThePlayerExitsCleanly)
{
    RunFolder folder("RealtimeGIRun");
    ASSERT_TRUE(folder.made);
    const std::filesystem::path base(folder.path);
    std::ofstream(base / "screen.txt") << "screen 960 540 1\n";
    const std::string command = "XDG_DATA_HOME='" + (base / "UserData").string() + "' timeout -k 5 60 '" +
                                MIREL_PLAYER + "' -batchmode -hostScript '" + (base / "screen.txt").string() +
                                "' -firstScene W1L1 -frameLimit 30 > '" + (base / "run.log").string() + "' 2>&1";
    const PlayerRun run = player_process::RunPlayerCommand(command, base / "run.log", base / "none.png");
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    EXPECT_EQ(run.status, 0) << run.log;
    const std::regex setUp("Setting up [1-9][0-9]* worker threads for Enlighten\\.\n");
    const auto first = std::sregex_iterator(run.log.begin(), run.log.end(), setUp);
    ASSERT_NE(first, std::sregex_iterator()) << run.log;
    EXPECT_EQ(std::next(first), std::sregex_iterator()) << "set up once: " << run.log;
}
} // namespace
