// The headless player's building screen after the ways back from a run and after window resizes,
// held against the frame of the same level at rest.
//
// Back to building from a paused drive (the run's replay playing behind the pause) leaves the
// building screen as Stop does: grid, anchor rings and view as the level shows them never driven,
// also after a second pause over the building screen or a second drive.
//
// A window resized (the script's `<tick> screen <width> <height>`) shows the level as it opens at
// the new size, wider or squeezed, after several resizes, and after a resize while driving or
// paused; taps keep landing on what is drawn. A resize draws one frame of its own at the new size,
// so the resized run's frame n is the frame n + 1 of a run opened at that size, pixel for pixel.
#include "Tests/Game/LevelRuns/GoldenFrames.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace
{
using golden_frames::FrameImage;
using player_process::PlayerRun;
using player_process::RunFolder;

struct Point
{
    int x, y;
};

std::string Tap(int tick, Point at)
{
    const std::string where = " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    return std::to_string(tick) + " mouse began" + where + std::to_string(tick + 2) + " mouse ended" + where;
}

std::string Resize(int tick, int width, int height)
{
    return std::to_string(tick) + " screen " + std::to_string(width) + " " + std::to_string(height) + "\n";
}

struct Capture
{
    std::string name;
    std::string level;
    std::string script; // the lines after the first screen line
    int width, height;  // the size the level opens at
    int frame;
    bool windowed = false; // in a window of a virtual X server
};

// The captures side by side, each on its own player data: their frames in order, or none when a
// run failed (reported) or the host has no graphics (skipped).
std::vector<FrameImage> CaptureAll(const std::filesystem::path& folder, const std::vector<Capture>& captures,
                                   bool& noGraphics)
{
    std::vector<std::future<PlayerRun>> runs;
    for (const Capture& capture : captures)
        runs.push_back(std::async(std::launch::async, [&folder, &capture] {
            const std::filesystem::path script = folder / (capture.name + ".txt");
            const std::filesystem::path png = folder / (capture.name + ".png");
            const std::filesystem::path out = folder / (capture.name + ".log");
            std::ofstream(script) << "screen " << capture.width << " " << capture.height << " 1\n" << capture.script;
            const std::string launch = capture.windowed ? std::string("env -u WAYLAND_DISPLAY '") + MIREL_XVFB_RUN +
                                                              "' -a '" + MIREL_PLAYER + "'"
                                                        : std::string("'") + MIREL_PLAYER + "' -batchmode";
            const std::string command = "XDG_DATA_HOME='" + (folder / (capture.name + "-data")).string() +
                                        "' timeout -k 5 90 " + launch + " -firstScene " + capture.level + " -hostScript '" + script.string() + "' -frameLimit " +
                                        std::to_string(capture.frame + 1) + " -captureFrame " +
                                        std::to_string(capture.frame) + " -captureFile '" + png.string() + "' > '" +
                                        out.string() + "' 2>&1";
            return player_process::RunPlayerCommand(command, out, png);
        }));
    std::vector<FrameImage> frames;
    noGraphics = false;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const PlayerRun run = runs[i].get();
        noGraphics = noGraphics || run.log.find("no host graphics") != std::string::npos ||
                     (captures[i].windowed && run.log.find("Mirel player: windowed") == std::string::npos);
        FrameImage frame = golden_frames::DecodeFrame(run.png);
        if (run.status != 0 || frame.width == 0)
            ADD_FAILURE() << captures[i].name << " ended with " << run.status << "\n" << run.log;
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Empty when the frames are alike within the golden frames' tolerance, else what differs.
std::string Unlike(const FrameImage& actual, const FrameImage& expected)
{
    if (actual.width == 0 || actual.width != expected.width || actual.height != expected.height)
        return "a frame of " + std::to_string(actual.width) + " x " + std::to_string(actual.height) + " for one of " +
               std::to_string(expected.width) + " x " + std::to_string(expected.height);
    FrameImage diff;
    const int64_t differing = golden_frames::CompareFrames(actual, expected, diff);
    const int64_t allowed =
        int64_t(golden_frames::kGoldenPixelShare * double(actual.width) * double(actual.height));
    return differing <= allowed ? "" : std::to_string(differing) + " pixels differ";
}

// The same pixels, to the byte.
bool Same(const FrameImage& a, const FrameImage& b)
{
    return a.width != 0 && a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

// --- Back to building ---

// At 960 x 540: the building screen's Drive and the driving screen's Stop share a place, as do
// the two screens' Pause; the pause screen's Back to building.
constexpr Point kDrive{860, 500};
constexpr Point kStop{860, 500};
constexpr Point kPause{880, 40};
constexpr Point kBackToBuilding{480, 190};
constexpr int kDriveTick = 100;
constexpr int kLeaveTick = 250; // Stop, or Pause with the run's replay playing behind it
constexpr int kBackTick = 300;
constexpr int kReturnFrame = 420;

class BackToBuilding : public testing::TestWithParam<const char*>
{
};

TEST_P(BackToBuilding, FromAPausedDriveShowsTheBuildingScreenAsStopDoes)
{
    RunFolder folder("BackToBuilding");
    ASSERT_TRUE(folder.made);
    const std::string level = GetParam();
    const std::string driveAndPause = Tap(kDriveTick, kDrive) + Tap(kLeaveTick, kPause);
    const std::string back = driveAndPause + Tap(kBackTick, kBackToBuilding);
    const std::vector<Capture> captures = {
        {"never-driven", level, "", 960, 540, kReturnFrame},
        {"stop", level, Tap(kDriveTick, kDrive) + Tap(kLeaveTick, kStop), 960, 540, kReturnFrame},
        {"back", level, back, 960, 540, kReturnFrame},
        // Paused over the building screen and back again.
        {"back-twice", level, back + Tap(330, kPause) + Tap(360, kBackToBuilding), 960, 540, kReturnFrame},
        // Driven again and stopped.
        {"drive-again", level, back + Tap(330, kDrive) + Tap(380, kStop), 960, 540, kReturnFrame},
    };
    bool noGraphics = false;
    const std::vector<FrameImage> frames = CaptureAll(folder.path, captures, noGraphics);
    if (noGraphics)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(frames.size(), captures.size());
    const FrameImage& neverDriven = frames[0];
    const FrameImage& stop = frames[1];
    EXPECT_EQ(Unlike(stop, neverDriven), "") << "Stop";
    EXPECT_TRUE(Same(frames[2], stop)) << "Back to building is not Stop's building screen: "
                                       << Unlike(frames[2], neverDriven);
    for (size_t i = 2; i < frames.size(); ++i)
        EXPECT_EQ(Unlike(frames[i], neverDriven), "") << captures[i].name;
}

INSTANTIATE_TEST_SUITE_P(Levels, BackToBuilding, testing::Values("W1L2", "W2L1"));

// --- Window resizes ---

constexpr int kResizeTick = 60;
constexpr int kResizedFrame = 150;

// The level screens' canvas scales from 960 x 540 by the mean of the width's and the height's
// ratios (in logarithms); Drive and Stop hang from the bottom right corner, Pause from the top
// right, the pause screen's panel from the top centre.
float UiScale(int width, int height)
{
    return std::sqrt(float(width) / 960.0f * float(height) / 540.0f);
}
Point DriveAt(int width, int height)
{
    const float s = UiScale(width, height);
    return {int(float(width) - 100.0f * s), int(float(height) - 40.0f * s)};
}
Point PauseAt(int width, int height)
{
    const float s = UiScale(width, height);
    return {int(float(width) - 80.0f * s), int(40.0f * s)};
}
Point BackToBuildingAt(int width, int height)
{
    return {width / 2, int(190.0f * UiScale(width, height))};
}

// Finger-sized steps from W1L2's near top anchor (at 960 x 540, opened there) to the right: a link.
std::string BuildALink(int tick)
{
    std::string lines = std::to_string(tick) + " mouse began 255 185\n";
    for (int i = 1; i <= 15; ++i)
        lines += std::to_string(tick + i) + " mouse moved " + std::to_string(255 + 10 * i) + " 185\n";
    return lines + std::to_string(tick + 16) + " mouse ended 405 185\n";
}

TEST(WindowResize, ALevelShowsWhatItShowsOpenedAtTheNewSize)
{
    RunFolder folder("WindowResize");
    ASSERT_TRUE(folder.made);
    // Pairs: the resized run, then the run opened at its last size, one frame later per resize.
    const std::vector<Capture> captures = {
        {"wider", "W1L2", Resize(kResizeTick, 960, 540), 640, 480, kResizedFrame},
        {"opened-wide", "W1L2", "", 960, 540, kResizedFrame + 1},
        {"squeezed", "W1L2", Resize(kResizeTick, 640, 480), 960, 540, kResizedFrame},
        {"opened-narrow", "W1L2", "", 640, 480, kResizedFrame + 1},
        {"three-resizes", "W1L2", Resize(40, 1280, 720) + Resize(80, 640, 480) + Resize(120, 960, 540), 640, 480,
         kResizedFrame},
        {"opened-wide-later", "W1L2", "", 960, 540, kResizedFrame + 3},
        {"world-two", "W2L2", Resize(kResizeTick, 1280, 720), 640, 480, kResizedFrame},
        {"world-two-opened", "W2L2", "", 1280, 720, kResizedFrame + 1},
        // A link built by the mouse after the resize lands where the level opened wide has it.
        {"built-wider", "W1L2", Resize(kResizeTick, 960, 540) + BuildALink(90), 640, 480, kResizedFrame},
        {"built-opened-wide", "W1L2", BuildALink(90), 960, 540, kResizedFrame + 1},
    };
    bool noGraphics = false;
    const std::vector<FrameImage> frames = CaptureAll(folder.path, captures, noGraphics);
    if (noGraphics)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(frames.size(), captures.size());
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
        EXPECT_TRUE(Same(frames[i], frames[i + 1]))
            << captures[i].name << " is not " << captures[i + 1].name << ": " << Unlike(frames[i], frames[i + 1]);
    EXPECT_NE(Unlike(frames[8], frames[1]), "") << "no link was built";
}

// Resized while a run goes on or under its pause, the building screen the player comes back to
// (by the taps at the new size) is the one the level shows at that size.
TEST(WindowResize, DuringARunOrItsPauseTheReturnToBuildingTakesTheNewSize)
{
    RunFolder folder("WindowResizeRun");
    ASSERT_TRUE(folder.made);
    const std::string drive = Tap(kDriveTick, DriveAt(960, 540));
    const std::vector<Capture> captures = {
        {"never-driven", "W1L2", "", 640, 480, kReturnFrame + 1},
        {"while-driving", "W1L2", drive + Resize(200, 640, 480) + Tap(kLeaveTick, DriveAt(640, 480)), 960, 540,
         kReturnFrame},
        {"while-paused", "W1L2",
         drive + Tap(kLeaveTick, PauseAt(960, 540)) + Resize(280, 640, 480) + Tap(kBackTick, BackToBuildingAt(640, 480)), 960,
         540, kReturnFrame},
        {"wider-while-paused", "W2L1",
         Tap(kDriveTick, DriveAt(640, 480)) + Tap(kLeaveTick, PauseAt(640, 480)) + Resize(280, 960, 540) +
             Tap(kBackTick, BackToBuildingAt(960, 540)),
         640, 480, kReturnFrame},
        {"world-two-never-driven", "W2L1", "", 960, 540, kReturnFrame + 1},
    };
    bool noGraphics = false;
    const std::vector<FrameImage> frames = CaptureAll(folder.path, captures, noGraphics);
    if (noGraphics)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(frames.size(), captures.size());
    EXPECT_EQ(Unlike(frames[1], frames[0]), "") << captures[1].name;
    EXPECT_EQ(Unlike(frames[2], frames[0]), "") << captures[2].name;
    EXPECT_EQ(Unlike(frames[3], frames[4]), "") << captures[3].name;
}

// The windowed player takes the script's resize as its window's own: the window follows it and
// the level is drawn as the headless player draws it.
TEST(WindowResize, InTheWindowedPlayerTheScriptsResizeTakesTheWindowsRoad)
{
    if (std::string(MIREL_XVFB_RUN).empty())
        GTEST_SKIP() << "xvfb-run is not installed";
    RunFolder folder("WindowResizeWindowed");
    ASSERT_TRUE(folder.made);
    const std::vector<Capture> captures = {
        {"windowed-wider", "W1L2", Resize(kResizeTick, 960, 540), 640, 480, kResizedFrame, true},
        {"opened-wide", "W1L2", "", 960, 540, kResizedFrame + 1},
    };
    bool noGraphics = false;
    const std::vector<FrameImage> frames = CaptureAll(folder.path, captures, noGraphics);
    if (noGraphics)
        GTEST_SKIP() << "no headless graphics or no usable window";
    ASSERT_EQ(frames.size(), captures.size());
    EXPECT_EQ(Unlike(frames[0], frames[1]), "");
}

} // namespace
