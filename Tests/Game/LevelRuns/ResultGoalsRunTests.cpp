// W1L6 built by mouse with a bridge the cars cross without the level's back flip: the failed
// result lists each goal its card lists with its mark (the star row too), marks the missed flip,
// and says that every goal is needed, in English and in German (the language chosen on a first
// start of the same player data).
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/TestSupport/DecodedFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using player_process::PlayerRun;
using player_process::RunFolder;

constexpr int kResultFrame = 1400;

struct Point
{
    int x, y;
};

std::string MouseDrag(int tick, Point from, Point to)
{
    auto line = [](int t, const char* phase, Point at) {
        return std::to_string(t) + " mouse " + phase + " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    };
    std::string lines = line(tick, "began", from);
    for (int i = 1; i <= 15; ++i)
        lines += line(tick + i, "moved", {from.x + (to.x - from.x) * i / 15, from.y + (to.y - from.y) * i / 15});
    return lines + line(tick + 20, "ended", to);
}

// A deck of Basic links over the gap held up from both low anchors, then Drive.
std::string CrossingWithoutTheFlip()
{
    const Point segments[][2] = {{{725, 208}, {600, 208}}, {{600, 208}, {480, 208}}, {{480, 208}, {355, 208}},
                                 {{355, 208}, {233, 208}}, {{725, 330}, {600, 208}}, {{233, 330}, {355, 208}}};
    std::string lines = "screen 960 540 1\n";
    int tick = 60;
    for (const auto& segment : segments)
    {
        lines += MouseDrag(tick, segment[0], segment[1]);
        tick += 40;
    }
    return lines + std::to_string(tick) + " mouse began 860 500\n" + std::to_string(tick + 2) + " mouse ended 860 500\n";
}

PlayerRun RunPlayer(const std::filesystem::path& folder, const char* name, const std::string& lines,
                    const std::string& options)
{
    const std::filesystem::path script = folder / (std::string(name) + ".txt");
    const std::filesystem::path png = folder / (std::string(name) + ".png");
    const std::filesystem::path out = folder / (std::string(name) + ".log");
    std::ofstream(script) << lines;
    const std::string command = "XDG_DATA_HOME='" + (folder / "UserData").string() + "' timeout -k 5 60 '" +
                                MIREL_PLAYER + "' -batchmode -hostScript '" + script.string() + "' " + options +
                                " -captureFile '" + png.string() + "' > '" + out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

bool IsGreen(const uint8_t* p)
{
    return p[0] < 150 && p[1] > 190 && p[2] < 150;
}

bool IsRed(const uint8_t* p)
{
    return p[0] > 200 && p[1] < 120 && p[2] < 120;
}

// The title's light red left of where "Level failed" begins: the longer German title reaches it.
int TitleRedLeftOfTheEnglishTitle(const test::DecodedFrame& frame)
{
    int red = 0;
    for (int y = 60; y < 92; ++y)
        for (int x = 300; x < 385; ++x)
            red += frame.At(x, y)[0] > 200 && frame.At(x, y)[1] < 160;
    return red;
}

void ExpectFailedResultMarksTheFlip(const PlayerRun& run, bool german)
{
    ASSERT_EQ(run.status, 0) << run.log;
    const test::DecodedFrame frame = test::DecodePngFrame(run.png.data(), run.png.size());
    ASSERT_EQ(frame.width, 960);
    // Two columns of rows: crossing and score in the first, the flip and the star in the second.
    EXPECT_TRUE(IsGreen(frame.At(284, 224))) << "crossing";
    EXPECT_TRUE(IsGreen(frame.At(524, 224))) << "score";
    EXPECT_TRUE(IsRed(frame.At(284, 256))) << "the missed flip";
    // A star counts only in a won run, as the star figure's 0 says: its row is there, unmarked.
    EXPECT_FALSE(IsGreen(frame.At(524, 256)) || IsRed(frame.At(524, 256))) << "the star row, its star not earned";
    // The line under the title in its light red.
    int lineText = 0;
    for (int y = 100; y < 120; ++y)
        for (int x = 280; x < 680; ++x)
            lineText += frame.At(x, y)[0] > 200 && frame.At(x, y)[1] > 130 && frame.At(x, y)[1] < 230;
    EXPECT_GT(lineText, 100);
    if (german)
        EXPECT_GT(TitleRedLeftOfTheEnglishTitle(frame), 30) << "the result is not in German";
    else
        EXPECT_EQ(TitleRedLeftOfTheEnglishTitle(frame), 0);
}

std::string LevelOptions()
{
    return "-firstScene W1L6 -frameLimit " + std::to_string(kResultFrame + 1) + " -captureFrame " +
           std::to_string(kResultFrame);
}

TEST(ResultGoalsRun, AFailedRunThatCrossedMarksTheMissedGoal)
{
    RunFolder folder("ResultGoalsRun");
    ASSERT_TRUE(folder.made);
    const PlayerRun english = RunPlayer(folder.path, "english", CrossingWithoutTheFlip(), LevelOptions());
    if (english.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ExpectFailedResultMarksTheFlip(english, false);
}

TEST(ResultGoalsRun, InGermanAFailedRunThatCrossedMarksTheMissedGoal)
{
    RunFolder folder("ResultGoalsRunGerman");
    ASSERT_TRUE(folder.made);
    // "Deutsch" on the language screen of a first start keeps German for the next.
    const PlayerRun chosen = RunPlayer(folder.path, "choose",
                                       "screen 960 540 1\n70 touch 0 began 610 310\n72 touch 0 ended 610 310\n",
                                       "-frameLimit 100 -captureFrame 99");
    if (chosen.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(chosen.status, 0) << chosen.log;
    ExpectFailedResultMarksTheFlip(RunPlayer(folder.path, "german", CrossingWithoutTheFlip(), LevelOptions()), true);
}

} // namespace
