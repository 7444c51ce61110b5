// The first level's tutorial followed in the headless player from a fresh profile, by scripted taps
// and drags on the 960 x 540 screens where its steps ask for them: Continue under the welcome, a
// double tap on the middle joint that takes the preset bridge down, the three drags that build it
// again, each pointed at by the hint, and Drive once the last step allows it. The run is won and the
// stored profile, read by the game's own serializer, holds the level completed and its tutorial
// done. While a step that teaches building lasts, the drive button is restricted: a tap on it
// changes nothing on the screen, and the hint frames the step's joint; the step takes only the
// link it asks for, and Undo takes back one built astray.
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/LevelRuns/HostScriptTouches.h"
#include "Tests/Game/LevelRuns/LevelFraming.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/Game/LevelRuns/StoredProfile.h"
#include "Tests/TestSupport/DecodedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using player_process::PlayerRun;
using player_process::RunFolder;

using host_script::DoubleTap;
using host_script::Drag;
using host_script::Point;
using host_script::Tap;

constexpr Point kTutorialContinue{480, 210}; // the welcome's continue button
constexpr Point kDrive{860, 500};
// W1L1's grid points as its building camera shows them when the level opens: the cars' bank at
// (0, 0), the middle joint at (3, 0.5), the far bank at (6, 1) and the low anchor at (0, -2).
const Point kNearBank = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 0.0f, 0.0f);
const Point kMiddleJoint = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 3.0f, 0.5f);
const Point kFarBank = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 6.0f, 1.0f);
const Point kLowAnchor = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 0.0f, -2.0f);
// The hint's frame is sized in screen points: its top edge lies this far above the joint it frames;
// the edge is looked at this far right of the joint, clear of the level's collectible over the
// middle joint.
constexpr int kHintFrameAbove = 29;
constexpr int kHintFrameAside = 30;
// The top edge of the hint's frame around the middle joint, and a corner of the driving screen's
// Stop button (clear of its label), which stands where the drive button was.
const Point kFrameAboveTheMiddleJoint = level_framing::Offset(kMiddleJoint, kHintFrameAside, -kHintFrameAbove);
constexpr Point kStopCorner{785, 470};

// The script's ticks: the welcome is up some 35 ticks into the level. The double tap comes soon
// after Continue and the drags soon after it, as the player's double tap and drags go.
constexpr int kContinueTick = 40;
constexpr int kClearTick = 52;
constexpr int kFirstDragTick = 72;
constexpr int kDragTicks = 25;
constexpr int kDriveTick = 152;
// While the second deck's step lasts (between the first two drags), a tap on the drive button.
constexpr int kRefusedDriveTick = 91;
// The second drag under way, with the hint on the middle joint; the result long after the drive.
constexpr int kDuringSecondDeckFrame = 100;
constexpr int kLastFrame = 900;

// The tutorial followed; with `refusedTap`, the tap on the restricted drive button among it.
std::string FollowScript(bool refusedTap)
{
    std::string script = "screen 960 540 1\n" + Tap(kContinueTick, kTutorialContinue) + DoubleTap(kClearTick, kMiddleJoint) +
                         Drag(kFirstDragTick, kNearBank, kMiddleJoint);
    if (refusedTap)
        script += Tap(kRefusedDriveTick, kDrive);
    return script + Drag(kFirstDragTick + kDragTicks, kMiddleJoint, kFarBank) +
           Drag(kFirstDragTick + 2 * kDragTicks, kLowAnchor, kMiddleJoint) + Tap(kDriveTick, kDrive);
}

struct Run
{
    const char* name;
    std::string script;
    int captureFrame;
};

std::filesystem::path UserDataOf(const std::filesystem::path& folder, const char* name)
{
    return folder / (std::string(name) + "-UserData");
}

// The runs side by side, each from a fresh profile of its own on W1L1, to its capture frame.
std::map<std::string, PlayerRun> RunPlayers(const std::filesystem::path& folder, const std::vector<Run>& runs)
{
    std::vector<std::pair<std::string, std::future<PlayerRun>>> pending;
    for (const Run& r : runs)
        pending.emplace_back(r.name, std::async(std::launch::async, [&folder, r] {
                                 const std::filesystem::path script = folder / (std::string(r.name) + ".txt");
                                 const std::filesystem::path png = folder / (std::string(r.name) + ".png");
                                 const std::filesystem::path out = folder / (std::string(r.name) + ".log");
                                 std::ofstream(script) << r.script;
                                 const std::filesystem::path userData = UserDataOf(folder, r.name);
                                 std::filesystem::remove_all(userData);
                                 const std::string command =
                                     "XDG_DATA_HOME='" + userData.string() + "' timeout -k 5 90 '" + MIREL_PLAYER +
                                     "' -batchmode -hostScript '" + script.string() + "' -frameLimit " +
                                     std::to_string(r.captureFrame + 2) + " -firstScene W1L1 -captureFrame " +
                                     std::to_string(r.captureFrame) + " -captureFile '" + png.string() + "' > '" +
                                     out.string() + "' 2>&1";
                                 return player_process::RunPlayerCommand(command, out, png);
                             }));
    std::map<std::string, PlayerRun> results;
    for (auto& [name, future] : pending)
        results.emplace(name, future.get());
    return results;
}

bool Unavailable(const std::map<std::string, PlayerRun>& results)
{
    return results.begin()->second.log.find("no host graphics") != std::string::npos;
}

// The pixel's channels differ from the colour by at most the step.
bool Near(const test::DecodedFrame& frame, Point at, const uint8_t (&colour)[3], int step)
{
    const uint8_t* pixel = frame.At(at.x, at.y);
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - int(colour[c])) > step)
            return false;
    return true;
}

class TutorialFlowRun : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

} // namespace

TEST_F(TutorialFlowRun, FollowedToItsEndTheLevelIsWonAndItsTutorialStoredAsDone)
{
    RunFolder folder("TutorialFlowFollowed");
    ASSERT_TRUE(folder.made);
    const auto results = RunPlayers(folder.path, {{"followed", FollowScript(true), kLastFrame}});
    if (Unavailable(results))
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    const PlayerRun& run = results.at("followed");
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.log.find("Missing dependency"), std::string::npos) << run.log;
    // The script's steps all ran: none was left out, none waited for a target that never came.
    EXPECT_EQ(run.log.find("Tutorial: no target"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("the row is left out"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Tutorial: the tutorial of W1L1 is done"), std::string::npos) << run.log;

    const auto model = player_process::ReadStoredProfile(UserDataOf(folder.path, "followed"));
    ASSERT_FALSE(model.IsNull()) << "the stored profile does not read\n" << run.log;
    EXPECT_TRUE(player_process::StoredFlag(model, "W1L1")) << "the tutorial's done flag is not stored\n" << run.log;
    bool completed = false;
    for (const auto& level : *model->levels)
        completed = completed || (!level->secondaryId.IsNull() && SR::ToUTF8(level->secondaryId.Get()) == "W1L1" && level->flag);
    EXPECT_TRUE(completed) << "the level followed through its tutorial is not stored as completed\n" << run.log;
}

// While the second deck's step lasts the drive button is restricted: the frame with a tap on it is
// the frame without, the building screen with the hint framing the middle joint, not the run's.
TEST_F(TutorialFlowRun, TheRestrictedDriveButtonRefusesATapWhileABuildingStepLasts)
{
    RunFolder folder("TutorialFlowRefused");
    ASSERT_TRUE(folder.made);
    const auto results = RunPlayers(folder.path, {{"untouched", FollowScript(false), kDuringSecondDeckFrame},
                                                  {"tapped", FollowScript(true), kDuringSecondDeckFrame}});
    if (Unavailable(results))
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    for (const auto& [name, run] : results)
    {
        ASSERT_EQ(run.status, 0) << name << "\n" << run.log;
        ASSERT_FALSE(run.png.empty()) << name << "\n" << run.log;
    }
    const PlayerRun& tapped = results.at("tapped");
    EXPECT_TRUE(tapped.png == results.at("untouched").png) << "the tap on the restricted drive button changed the screen\n"
                                                           << tapped.log;
    const test::DecodedFrame frame = test::DecodePngFrame(tapped.png.data(), tapped.png.size());
    ASSERT_TRUE(frame.width == 960 && frame.height == 540) << tapped.log;
    const uint8_t stopRed[3] = {184, 61, 51};
    const uint8_t hintYellow[3] = {255, 209, 46};
    EXPECT_FALSE(Near(frame, kStopCorner, stopRed, 24)) << "the restricted drive button started the run\n" << tapped.log;
    EXPECT_TRUE(Near(frame, kFrameAboveTheMiddleJoint, hintYellow, 24)) << "the hint does not frame the step's joint\n"
                                                                         << tapped.log;
}

// A step that asks for a link between two joints takes only a link that joins them: the first
// deck's drag that ends two grid units above the middle joint builds a link into the air, and the
// step still frames the near bank, where the next step would frame the middle joint. While the
// tutorial teaches building, Undo takes such a link back.
TEST_F(TutorialFlowRun, ABuildingStepRefusesALinkThatDoesNotJoinItsJointsAndUndoTakesItBack)
{
    const Point kAboveTheMiddleJoint = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 3.0f, 2.5f);
    const Point kFrameAboveTheNearBank = level_framing::Offset(kNearBank, kHintFrameAside, -kHintFrameAbove);
    // The middle of the link built into the air, and the undo button.
    const Point kAstrayLinkMiddle = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 1.5f, 1.25f);
    constexpr Point kUndo{650, 500};
    constexpr int kUndoTick = 100;
    constexpr int kCaptureFrame = 130;
    RunFolder folder("TutorialFlowAstray");
    ASSERT_TRUE(folder.made);
    const std::string astray = "screen 960 540 1\n" + Tap(kContinueTick, kTutorialContinue) +
                               DoubleTap(kClearTick, kMiddleJoint) + Drag(kFirstDragTick, kNearBank, kAboveTheMiddleJoint);
    const auto results = RunPlayers(folder.path, {{"astray", astray, kCaptureFrame},
                                                  {"undone", astray + Tap(kUndoTick, kUndo), kCaptureFrame}});
    if (Unavailable(results))
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    const uint8_t hintYellow[3] = {255, 209, 46};
    // The basic link's wood in the level's sun, which the scenery behind it has nowhere.
    const uint8_t linkWood[3] = {159, 119, 66};
    for (const auto& [name, run] : results)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(run.status, 0) << run.log;
        const test::DecodedFrame frame = test::DecodePngFrame(run.png.data(), run.png.size());
        ASSERT_TRUE(frame.width == 960 && frame.height == 540) << run.log;
        EXPECT_TRUE(Near(frame, kFrameAboveTheNearBank, hintYellow, 24)) << "the step took a link into the air\n" << run.log;
        EXPECT_FALSE(Near(frame, kFrameAboveTheMiddleJoint, hintYellow, 24)) << "the next step began\n" << run.log;
        EXPECT_EQ(Near(frame, kAstrayLinkMiddle, linkWood, 24), name == "astray") << "the link into the air\n" << run.log;
    }
}
