#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/TestSupport/DecodedFrame.h"

#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <string>

// The headless player on TestGap, still building, with its frame captured: a scripted one-finger
// drag over the sky pans the camera, so the run's frame differs from the frame of the same run
// without touches (which is the same on every run, the building scene standing still); a
// two-finger pinch whose first finger makes the same drag zooms it, so its frame differs from both.
// The same scripted touches reach the windowed player, in a window of a virtual X server. A turn of
// the mouse wheel (a script's wheel line) zooms as a pinch does: away from the player closer,
// towards them farther, within the camera's zoom range.
namespace
{
constexpr int kCaptureFrame = 150;

using player_process::PlayerRun;
using player_process::RunFolder;

// Headless, or in a window under xvfb-run (the player's own choice where a display is named).
PlayerRun RunPlayer(const std::filesystem::path& folder, const char* name, const std::string& touches,
                    bool windowed = false)
{
    const std::filesystem::path script = folder / (std::string(name) + ".txt");
    const std::filesystem::path png = folder / (std::string(name) + ".png");
    const std::filesystem::path out = folder / (std::string(name) + ".log");
    std::ofstream(script) << "screen 960 540 1\n" << touches;
    std::filesystem::remove_all(folder / "UserData");
    const std::string launch =
        windowed ? std::string("env -u WAYLAND_DISPLAY '") + MIREL_XVFB_RUN + "' -a '" + MIREL_PLAYER + "'"
                 : std::string("'") + MIREL_PLAYER + "' -batchmode";
    const std::string command =
        "XDG_DATA_HOME='" + (folder / "UserData").string() + "' timeout -k 5 60 " + launch + " -hostScript '" +
        script.string() + "' -frameLimit " + std::to_string(kCaptureFrame + 2) + " -firstScene TestGap -captureFrame " +
        std::to_string(kCaptureFrame) + " -captureFile '" + png.string() + "' > '" + out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

// Finger 0 from (480, 60) to the left by 10 points a tick.
std::string Drag()
{
    std::string lines = "90 touch 0 began 480 60\n";
    for (int i = 1; i <= 20; ++i)
        lines += std::to_string(90 + i) + " touch 0 moved " + std::to_string(480 - 10 * i) + " 60\n";
    lines += "111 touch 0 ended 280 60\n";
    return lines;
}

// Finger 0 as in the drag and finger 1 from (560, 60) to the right as fast: the fingers move apart.
std::string Pinch()
{
    std::string lines = "90 touch 0 began 480 60\n90 touch 1 began 560 60\n";
    for (int i = 1; i <= 20; ++i)
        lines += std::to_string(90 + i) + " touch 0 moved " + std::to_string(480 - 10 * i) + " 60\n" +
                 std::to_string(90 + i) + " touch 1 moved " + std::to_string(560 + 10 * i) + " 60\n";
    lines += "111 touch 0 ended 280 60\n111 touch 1 ended 760 60\n";
    return lines;
}

TEST(CameraGestureRun, ADragOverTheSkyPansTheBuildingCameraAndAPinchZoomsIt)
{
    RunFolder run("CameraGestureRun");
    ASSERT_TRUE(run.made);
    const std::string& folder = run.path;

    const PlayerRun still = RunPlayer(folder, "still", "");
    if (still.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(still.status, 0) << still.log;
    ASSERT_FALSE(still.png.empty()) << still.log;
    const PlayerRun again = RunPlayer(folder, "again", "");
    ASSERT_EQ(again.status, 0) << again.log;
    ASSERT_TRUE(again.png == still.png) << "the building scene does not stand still";

    const PlayerRun drag = RunPlayer(folder, "drag", Drag());
    ASSERT_EQ(drag.status, 0) << drag.log;
    ASSERT_FALSE(drag.png.empty()) << drag.log;
    EXPECT_TRUE(drag.png != still.png) << "the drag did not move the camera\n" << drag.log;

    const PlayerRun pinch = RunPlayer(folder, "pinch", Pinch());
    ASSERT_EQ(pinch.status, 0) << pinch.log;
    ASSERT_FALSE(pinch.png.empty()) << pinch.log;
    EXPECT_TRUE(pinch.png != still.png && pinch.png != drag.png) << "the pinch did not zoom the camera\n" << pinch.log;
}

// Pixels across TestGap's gap on a row below its banks' tops: the sky seen through it, about the
// screen's middle, where the camera's focus stays as it zooms. 0 for a frame that did not decode.
int GapWidth(const std::string& png)
{
    const test::DecodedFrame frame = test::DecodePngFrame(png.data(), png.size());
    if (frame.width <= 0 || frame.height <= 0)
        return 0;
    const int32_t row = frame.height * 2 / 3;
    auto isSky = [&frame, row](int32_t x) {
        const uint8_t* p = frame.At(x, row);
        return p[2] > 150 && p[2] > p[1];
    };
    int32_t x = frame.width * 11 / 20; // inside the gap in every frame of the suite
    if (!isSky(x))
        return 0;
    int32_t left = x, right = x;
    while (left > 0 && isSky(left - 1))
        --left;
    while (right + 1 < frame.width && isSky(right + 1))
        ++right;
    return right - left + 1;
}

TEST(CameraGestureRun, AWheelTurnZoomsTheBuildingCameraAsAPinchDoesWithinItsZoomRange)
{
    RunFolder run("CameraGestureRun");
    ASSERT_TRUE(run.made);
    const PlayerRun still = RunPlayer(run.path, "wheel-still", "");
    if (still.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(still.status, 0) << still.log;
    const int stillWidth = GapWidth(still.png);
    ASSERT_GT(stillWidth, 20) << still.log;

    // Over the sky, off every control: one step, which TestGap's framed view has room to zoom in by.
    const PlayerRun in = RunPlayer(run.path, "wheel-in", "90 wheel 480 200 1\n");
    const PlayerRun out = RunPlayer(run.path, "wheel-out", "90 wheel 480 200 -4\n");
    // Far past the nearest zoom: no nearer than a turn that reaches it (the gap's width is no
    // measure there, the banks' near faces closing in on it).
    const PlayerRun far = RunPlayer(run.path, "wheel-far", "90 wheel 480 200 100\n");
    const PlayerRun farther = RunPlayer(run.path, "wheel-farther", "90 wheel 480 200 60\n120 wheel 480 200 60\n");
    for (const PlayerRun* r : {&in, &out, &far, &farther})
        ASSERT_EQ(r->status, 0) << r->log;
    EXPECT_GT(GapWidth(in.png), stillWidth + 10) << "the wheel turned away did not zoom in\n" << in.log;
    EXPECT_LT(GapWidth(out.png), stillWidth - 5) << "the wheel turned towards did not zoom out\n" << out.log;
    EXPECT_TRUE(far.png == farther.png) << "the zoom went past the camera's nearest";
}

// The windowed player takes the script's touches as the headless one does: its read-back frame
// shows the same pan and zoom against its still frame.
TEST(CameraGestureRun, InTheWindowedPlayerTheScriptedDragAndPinchMoveTheBridge)
{
    if (std::string(MIREL_XVFB_RUN).empty())
        GTEST_SKIP() << "xvfb-run is not installed";
    RunFolder run("CameraGestureRun");
    ASSERT_TRUE(run.made);
    const PlayerRun still = RunPlayer(run.path, "still", "", true);
    if (still.log.find("Mirel player: windowed") == std::string::npos)
        GTEST_SKIP() << "the virtual X server gave no usable window\n" << still.log;
    ASSERT_EQ(still.status, 0) << still.log;
    ASSERT_FALSE(still.png.empty()) << still.log;

    const PlayerRun drag = RunPlayer(run.path, "drag", Drag(), true);
    ASSERT_EQ(drag.status, 0) << drag.log;
    EXPECT_TRUE(!drag.png.empty() && drag.png != still.png) << "the drag did not move the camera\n" << drag.log;
    const PlayerRun pinch = RunPlayer(run.path, "pinch", Pinch(), true);
    ASSERT_EQ(pinch.status, 0) << pinch.log;
    EXPECT_TRUE(!pinch.png.empty() && pinch.png != still.png && pinch.png != drag.png)
        << "the pinch did not zoom the camera\n"
        << pinch.log;
}

} // namespace
