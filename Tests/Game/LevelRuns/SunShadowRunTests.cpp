// The level's sun in the headless player: on W1L1's building screen, with its preset bridge, the
// deck's shadow falls on the rock wall at the back of the gap, below and behind the deck where the
// sun's slant puts it; the wall beside it, lower down, is lit.
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/TestSupport/DecodedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using player_process::PlayerRun;
using player_process::RunFolder;

// W1L1 as its building camera shows it at 960 x 540: the gap's back wall between the banks' ends
// (screen x 482 and 572), the deck from the near bank's edge (y 287) up to the far bank (y 270).
// Under it, the deck's shadow crosses the wall some 20 to 45 pixels below the deck; the wall from
// 90 pixels below the deck down to the building screen's buttons has nothing above it in the sun's
// way.
constexpr int kWallLeft = 500;
constexpr int kWallRight = 560;
constexpr int kUnderTop = 290;
constexpr int kUnderBottom = 335;
constexpr int kBesideTop = 370;
constexpr int kBesideBottom = 440;
constexpr int kCaptureFrame = 60;

int Luminance(const uint8_t* pixel)
{
    return (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) / 1000;
}

TEST(SunShadowRun, TheDecksShadowDarkensTheGapsBackWallUnderTheDeck)
{
    RunFolder folder("SunShadowRun");
    ASSERT_TRUE(folder.made);
    const std::filesystem::path base(folder.path);
    std::ofstream(base / "screen.txt") << "screen 960 540 1\n";
    const std::string command = "XDG_DATA_HOME='" + (base / "UserData").string() + "' timeout -k 5 60 '" +
                                MIREL_PLAYER + "' -batchmode -hostScript '" + (base / "screen.txt").string() +
                                "' -firstScene W1L1 -frameLimit " + std::to_string(kCaptureFrame + 2) +
                                " -captureFrame " + std::to_string(kCaptureFrame) + " -captureFile '" +
                                (base / "frame.png").string() + "' > '" + (base / "run.log").string() + "' 2>&1";
    const PlayerRun run = player_process::RunPlayerCommand(command, base / "run.log", base / "frame.png");
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(run.status, 0) << run.log;
    const test::DecodedFrame frame = test::DecodePngFrame(run.png.data(), run.png.size());
    ASSERT_TRUE(frame.width == 960 && frame.height == 540) << run.log;

    // Column by column: the darkest pixel under the deck against the wall's middle brightness
    // beside it. The wall's own texture varies by some tenth; the shadow halves the light.
    int shadowed = 0, columns = 0;
    for (int x = kWallLeft; x <= kWallRight; x += 4, ++columns)
    {
        int darkest = 255;
        for (int y = kUnderTop; y <= kUnderBottom; ++y)
            darkest = std::min(darkest, Luminance(frame.At(x, y)));
        std::vector<int> beside;
        for (int y = kBesideTop; y <= kBesideBottom; ++y)
            beside.push_back(Luminance(frame.At(x, y)));
        std::nth_element(beside.begin(), beside.begin() + beside.size() / 2, beside.end());
        const int lit = beside[beside.size() / 2];
        EXPECT_GT(lit, 40) << "the wall beside the shadow is not sunlit at x " << x;
        shadowed += darkest * 10 < lit * 7;
    }
    // The deck's shadow runs along the whole wall under it.
    EXPECT_GE(shadowed * 10, columns * 9) << shadowed << " of " << columns << " columns show the shadow";
}
} // namespace
