#include "Tests/Game/LevelRuns/PlayerProcessRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The player on TestGap, still building, with the window's mouse dragged over the building area:
// pressed, moved ten ticks, held still ten ticks, moved five more and let go. TestGap's build drag
// logs each event it raises; the log shows that it reported only while the pointer moved, with one
// report of no movement after each stop. Headless, and in a window of a virtual X server.
namespace
{
using player_process::PlayerRun;
using player_process::RunFolder;

constexpr int kFrames = 140;
constexpr int kPressTick = 90;
constexpr int kFirstMoves = 10;
constexpr int kStillTicks = 10;
constexpr int kSecondMoves = 5;
constexpr int kStep = 8; // pixels a tick, past the drag's tolerance of 5 in the first
// Over the sky above TestGap's bridge as its building camera frames it, clear of every part and
// control.
constexpr int kRow = 120;

std::string Script()
{
    std::string lines = "screen 960 540 1\n";
    auto line = [&lines](int tick, const char* phase, int x) {
        lines += std::to_string(tick) + " mouse " + phase + " " + std::to_string(x) + " " + std::to_string(kRow) + "\n";
    };
    int x = 420;
    line(kPressTick, "began", x);
    int tick = kPressTick;
    for (int i = 0; i < kFirstMoves; ++i)
        line(++tick, "moved", x += kStep);
    tick += kStillTicks;
    for (int i = 0; i < kSecondMoves; ++i)
        line(++tick, "moved", x += kStep);
    line(tick + 4, "ended", x);
    return lines;
}

PlayerRun RunPlayer(const std::filesystem::path& folder, const char* name, bool windowed)
{
    const std::filesystem::path script = folder / (std::string(name) + ".txt");
    const std::filesystem::path png = folder / (std::string(name) + ".png");
    const std::filesystem::path out = folder / (std::string(name) + ".log");
    std::ofstream(script) << Script();
    const std::string launch =
        windowed ? std::string("env -u WAYLAND_DISPLAY '") + MIREL_XVFB_RUN + "' -a '" + MIREL_PLAYER + "'"
                 : std::string("'") + MIREL_PLAYER + "' -batchmode";
    // A run that captures presents each frame as soon as it is drawn, so the window plays the
    // script at the headless player's pace.
    const std::string command = "XDG_DATA_HOME='" + (folder / (std::string(name) + "Data")).string() +
                                "' timeout -k 5 60 " + launch + " -hostScript '" + script.string() + "' -frameLimit " +
                                std::to_string(kFrames) + " -firstScene TestGap -captureFrame " +
                                std::to_string(kFrames - 2) + " -captureFile '" + png.string() + "' > '" +
                                out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

struct DragEvent
{
    int frame;
    int state;
    float dx, dy;
    bool Moved() const { return dx != 0.0f || dy != 0.0f; }
};

std::vector<DragEvent> DragEvents(const std::string& log)
{
    std::vector<DragEvent> events;
    std::istringstream lines(log);
    std::string text;
    while (std::getline(lines, text))
    {
        DragEvent e{};
        if (std::sscanf(text.c_str(), "BuildDragLog: frame %d state %d move %f %f", &e.frame, &e.state, &e.dx, &e.dy) == 4)
            events.push_back(e);
    }
    return events;
}

// Begun by the first move (state 1) with the base's zero report in the same frame, a report a
// moved tick, one zero report after the first stop, nothing while the pointer stands still, the
// second run's reports and its zero report, then the end (state 4).
void ExpectReportsOnlyWhileThePointerMoves(const PlayerRun& run)
{
    const std::vector<DragEvent> events = DragEvents(run.log);
    ASSERT_FALSE(events.empty()) << "the build drag reported nothing\n" << run.log;
    std::string shape;
    for (const DragEvent& e : events)
        shape += e.state == 1 ? "B" : e.state == 4 ? "E" : e.Moved() ? "m" : "0";
    const std::string expected =
        "B0" + std::string(kFirstMoves - 1, 'm') + "0" + std::string(kSecondMoves, 'm') + "0E";
    EXPECT_EQ(shape, expected) << run.log;
    // The stop's zero report comes the frame after the last move; the next report only once the
    // pointer moves again, the still ticks later.
    for (size_t i = 1; i + 1 < events.size(); ++i)
    {
        if (events[i].state == 2 && !events[i].Moved() && events[i - 1].state == 2 && events[i + 1].Moved())
        {
            EXPECT_EQ(events[i].frame, events[i - 1].frame + 1);
            EXPECT_EQ(events[i + 1].frame, events[i].frame + kStillTicks);
        }
    }
    for (const DragEvent& e : events)
    {
        if (e.state == 2 && e.Moved())
        {
            EXPECT_NEAR(e.dx, float(kStep), 1e-3f) << "frame " << e.frame;
        }
    }
}

TEST(BuildDragRun, HeadlessTheBuildDragReportsOnlyWhileTheMouseMoves)
{
    RunFolder folder("BuildDragRun");
    ASSERT_TRUE(folder.made);
    const PlayerRun run = RunPlayer(folder.path, "headless", false);
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(run.status, 0) << run.log;
    ExpectReportsOnlyWhileThePointerMoves(run);
}

TEST(BuildDragRun, InTheWindowedPlayerTheBuildDragReportsOnlyWhileTheMouseMoves)
{
    if (std::string(MIREL_XVFB_RUN).empty())
        GTEST_SKIP() << "xvfb-run is not installed";
    RunFolder folder("BuildDragRun");
    ASSERT_TRUE(folder.made);
    const PlayerRun run = RunPlayer(folder.path, "windowed", true);
    if (run.log.find("Mirel player: windowed") == std::string::npos)
        GTEST_SKIP() << "the virtual X server gave no usable window\n" << run.log;
    ASSERT_EQ(run.status, 0) << run.log;
    ExpectReportsOnlyWhileThePointerMoves(run);
}

} // namespace
