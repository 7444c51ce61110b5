// The player's first start on fresh saved data asks for the language; a click on "Deutsch" keeps
// the choice, so the next start of the same player data takes it without asking again, although
// the shell writes the device's language into the preferences at every launch.
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using player_process::PlayerRun;
using player_process::RunFolder;

PlayerRun RunPlayer(const std::filesystem::path& folder, const char* name, const std::string& touches)
{
    const std::filesystem::path script = folder / (std::string(name) + ".txt");
    const std::filesystem::path out = folder / (std::string(name) + ".log");
    std::ofstream(script) << "screen 960 540 1\n" << touches;
    const std::string command = "XDG_DATA_HOME='" + (folder / "UserData").string() + "' timeout -k 5 60 '" +
                                MIREL_PLAYER + "' -batchmode -hostScript '" + script.string() +
                                "' -frameLimit 122 > '" + out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, folder / "none.png");
}

TEST(MenuLanguageRun, TheLanguageChosenOnTheFirstStartIsTakenAtTheNext)
{
    RunFolder folder("MenuLanguageRun");
    ASSERT_TRUE(folder.made);
    // "Deutsch", the right-hand button of the language screen.
    const PlayerRun first = RunPlayer(folder.path, "first", "70 touch 0 began 610 310\n72 touch 0 ended 610 310\n");
    if (first.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(first.status, 0) << first.log;
    EXPECT_EQ(first.log.find("LanguageSelector: saved language"), std::string::npos) << first.log;
    const PlayerRun second = RunPlayer(folder.path, "second", "");
    ASSERT_EQ(second.status, 0) << second.log;
    EXPECT_NE(second.log.find("LanguageSelector: saved language de"), std::string::npos) << second.log;
}

} // namespace
