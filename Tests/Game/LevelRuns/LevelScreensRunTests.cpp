#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/LevelRuns/HostScriptTouches.h"
#include "Tests/Game/LevelRuns/LevelFraming.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/Game/LevelRuns/StoredProfile.h"
#include "Tests/TestSupport/DecodedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The headless player on the first world level with the level screens over it, driven by scripted
// taps on the screens' buttons (points from the top left of the 960 x 540 reference canvas): the
// drive button starts the run; the pause screen pauses and resumes it; the result screen's continue
// and levels buttons go back to the menu's level list. Captures are compared whole: the same inputs
// give the same picture. The player is one who has done the level's tutorial, which would otherwise
// hold these buttons back for its steps. A world level started as the first scene shows its budget
// display as the same level entered from the menu does.
namespace
{
constexpr int kCaptureFrame = 200;

// The building screen's drive button and pause button, the pause screen's resume button.
constexpr const char* kDriveTap = "30 touch 0 began 860 500\n33 touch 0 ended 860 500\n";
constexpr const char* kPauseTap = "30 touch 0 began 880 40\n33 touch 0 ended 880 40\n";
constexpr const char* kResumeTap = "50 touch 0 began 480 190\n53 touch 0 ended 480 190\n";
// The driving screen's stop button, where the drive button was.
constexpr const char* kStopTap = "90 touch 0 began 860 500\n93 touch 0 ended 860 500\n";
// The building screen's clear button, its confirmation's tear-down and cancel buttons, the undo
// button and a free place on the sky.
constexpr const char* kClearTap = "30 touch 0 began 480 500\n33 touch 0 ended 480 500\n";
constexpr const char* kTearDownTap = "50 touch 0 began 385 330\n53 touch 0 ended 385 330\n";
constexpr const char* kCancelTap = "50 touch 0 began 575 330\n53 touch 0 ended 575 330\n";
constexpr const char* kUndoTap = "60 touch 0 began 650 500\n63 touch 0 ended 650 500\n";
constexpr const char* kSkyTap = "66 touch 0 began 480 140\n69 touch 0 ended 480 140\n";
// The middle of the preset bridge's first deck link, from the cars' bank to the middle joint.
constexpr const char* kDeckLinkTap = "40 touch 0 began 555 282\n43 touch 0 ended 555 282\n";
// The result screen shows well before frame 820 of a run driven from frame 30.
constexpr const char* kContinueTap = "820 touch 0 began 480 380\n823 touch 0 ended 480 380\n";
constexpr const char* kLevelsTap = "820 touch 0 began 650 380\n823 touch 0 ended 650 380\n";
// In the menu's level list: the second level's item, then a free place, so that no button stays
// highlighted under the last touch.
constexpr const char* kSecondLevelTap = "900 touch 0 began 258 260\n903 touch 0 ended 258 260\n"
                                        "920 touch 0 began 700 480\n923 touch 0 ended 700 480\n";
constexpr int kMenuCaptureFrame = 980;

using player_process::PlayerRun;
using player_process::RunFolder;

// Each run's own player data, so that runs may go side by side.
std::filesystem::path UserDataOf(const std::filesystem::path& folder, const char* name)
{
    return folder / (std::string(name) + "-UserData");
}

// The run's player data made afresh, its profile with the level's tutorial done; on the test's own
// thread, which has the script runtime.
void PrepareUserData(const std::filesystem::path& folder, const char* name)
{
    const std::filesystem::path userData = UserDataOf(folder, name);
    std::filesystem::remove_all(userData);
    ASSERT_TRUE(player_process::WriteTutorialDoneProfile(userData, "W1L1")) << userData;
}

// The player on the run's prepared player data, on W1L1 or the scene given.
PlayerRun RunPlayer(const std::filesystem::path& folder, const char* name, const std::string& touches,
                    int captureFrame = kCaptureFrame, const char* scene = "W1L1")
{
    const std::filesystem::path script = folder / (std::string(name) + ".txt");
    const std::filesystem::path png = folder / (std::string(name) + ".png");
    const std::filesystem::path out = folder / (std::string(name) + ".log");
    std::ofstream(script) << "screen 960 540 1\n" << touches;
    const std::filesystem::path userData = UserDataOf(folder, name);
    const std::string command = "XDG_DATA_HOME='" + userData.string() + "' timeout -k 5 60 '" +
                                MIREL_PLAYER + "' -batchmode -hostScript '" + script.string() + "' -frameLimit " +
                                std::to_string(captureFrame + 2) + " -firstScene " + scene + " -captureFrame " +
                                std::to_string(captureFrame) + " -captureFile '" + png.string() + "' > '" +
                                out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

// Prepares the run's player data, then runs the player on it.
PlayerRun PreparedRun(const std::filesystem::path& folder, const char* name, const std::string& touches,
                      int captureFrame = kCaptureFrame)
{
    PrepareUserData(folder, name);
    return RunPlayer(folder, name, touches, captureFrame);
}

class LevelScreensRun : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

} // namespace

TEST_F(LevelScreensRun, ATapOnTheDriveButtonLeavesTheBuildingScreen)
{
    RunFolder run("LevelScreensRun");
    ASSERT_TRUE(run.made);
    const std::string& folder = run.path;

    const PlayerRun still = PreparedRun(folder, "still", "");
    if (still.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(still.status, 0) << still.log;
    ASSERT_FALSE(still.png.empty()) << still.log;
    EXPECT_EQ(still.log.find("Missing dependency"), std::string::npos) << still.log;

    // The drive button sits at the bottom right of the 960 x 540 reference canvas.
    const PlayerRun drive = PreparedRun(folder, "drive", kDriveTap);
    ASSERT_EQ(drive.status, 0) << drive.log;
    ASSERT_FALSE(drive.png.empty()) << drive.log;
    EXPECT_TRUE(drive.png != still.png) << "the tap on the drive button did not start the run\n" << drive.log;
}

// The pause button shows the pause screen over the level; its resume button, and the driving
// screen's stop button, give the building screen back exactly as it was.
TEST_F(LevelScreensRun, PauseAndStopGoBackToTheBuildingScreenAsItWas)
{
    RunFolder run("LevelScreensPause");
    ASSERT_TRUE(run.made);
    constexpr int kFrame = 140;
    const PlayerRun still = PreparedRun(run.path, "still", "", kFrame);
    if (still.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(still.status, 0) << still.log;
    ASSERT_FALSE(still.png.empty()) << still.log;
    const PlayerRun paused = PreparedRun(run.path, "paused", kPauseTap, kFrame);
    ASSERT_FALSE(paused.png.empty()) << paused.log;
    EXPECT_TRUE(paused.png != still.png) << "the pause button did not pause\n" << paused.log;

    struct Case
    {
        const char* name;
        std::string touches;
    };
    const Case backAsItWas[] = {
        {"resumed", std::string(kPauseTap) + kResumeTap},
        // The drive button comes back under the finger that stopped: a tap on the sky leaves it.
        {"stopped", std::string(kDriveTap) + kStopTap + "100 touch 0 began 480 140\n103 touch 0 ended 480 140\n"},
    };
    for (const Case& c : backAsItWas)
    {
        const PlayerRun after = PreparedRun(run.path, c.name, c.touches, kFrame);
        ASSERT_FALSE(after.png.empty()) << c.name << "\n" << after.log;
        EXPECT_TRUE(after.png == still.png) << "the " << c.name << " level is not back at its building screen\n"
                                            << after.log;
    }
}

// After a won run, continue opens the menu on the world's level list with the next level selected:
// the same picture as going back through the levels button and selecting the second level by hand,
// and not the picture of the levels button alone, which keeps the played level selected.
TEST_F(LevelScreensRun, ContinueOpensTheLevelListWithTheNextLevelSelected)
{
    RunFolder run("LevelScreensContinue");
    ASSERT_TRUE(run.made);
    const std::string drive = kDriveTap;
    // The three long runs side by side.
    auto inParallel = [&run](const char* name, std::string touches) {
        PrepareUserData(run.path, name);
        return std::async(std::launch::async, [&run, name, touches] {
            return RunPlayer(run.path, name, touches, kMenuCaptureFrame);
        });
    };
    auto continuedRun = inParallel("continued", drive + kContinueTap);
    auto byHandRun = inParallel("byHand", drive + kLevelsTap + kSecondLevelTap);
    auto levelsRun = inParallel("levels", drive + kLevelsTap);
    const PlayerRun continued = continuedRun.get();
    const PlayerRun byHand = byHandRun.get();
    const PlayerRun levels = levelsRun.get();
    if (continued.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(continued.status, 0) << continued.log;
    ASSERT_FALSE(continued.png.empty()) << continued.log;
    EXPECT_EQ(continued.log.find("PendingLevelSelection.TrySelect"), std::string::npos) << continued.log;
    ASSERT_FALSE(byHand.png.empty()) << byHand.log;
    ASSERT_FALSE(levels.png.empty()) << levels.log;
    EXPECT_TRUE(continued.png == byHand.png) << "continue did not open the level list on the next level\n"
                                             << continued.log;
    EXPECT_TRUE(levels.png != byHand.png) << "the levels button's list already had the next level selected";
}

// The clear button asks before it tears the level's bridge down: cancel leaves the bridge as it was,
// tear down removes it as one undo step, so one undo gives it back.
TEST_F(LevelScreensRun, TheClearButtonAsksBeforeItTearsTheBridgeDown)
{
    RunFolder run("LevelScreensClear");
    ASSERT_TRUE(run.made);
    constexpr int kFrame = 80;
    // Every run side by side, each on its own player data.
    const auto start = [&run](const char* name, std::string touches) {
        PrepareUserData(run.path, name);
        return std::async(std::launch::async, [&run, name, touches] { return RunPlayer(run.path, name, touches, kFrame); });
    };
    std::future<PlayerRun> stillRun = start("still", "");
    std::future<PlayerRun> askedRun = start("asked", kClearTap);
    std::future<PlayerRun> tornDownRun = start("tornDown", std::string(kClearTap) + kTearDownTap);
    struct Case
    {
        const char* name;
        std::string touches;
    };
    const Case backAsItWas[] = {
        {"cancelled", std::string(kClearTap) + kCancelTap},
        {"undone", std::string(kClearTap) + kTearDownTap + kUndoTap + kSkyTap},
    };
    std::vector<std::future<PlayerRun>> afterRuns;
    for (const Case& c : backAsItWas)
        afterRuns.push_back(start(c.name, c.touches));

    const PlayerRun still = stillRun.get();
    const PlayerRun asked = askedRun.get();
    const PlayerRun tornDown = tornDownRun.get();
    std::vector<PlayerRun> after;
    for (std::future<PlayerRun>& r : afterRuns)
        after.push_back(r.get());
    if (still.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(still.status, 0) << still.log;
    ASSERT_FALSE(still.png.empty()) << still.log;
    ASSERT_FALSE(asked.png.empty()) << asked.log;
    ASSERT_FALSE(tornDown.png.empty()) << tornDown.log;
    EXPECT_TRUE(asked.png != still.png) << "the clear button showed no confirmation\n" << asked.log;
    EXPECT_TRUE(tornDown.png != still.png && tornDown.png != asked.png) << "the bridge was not torn down\n"
                                                                        << tornDown.log;
    for (size_t i = 0; i < after.size(); ++i)
    {
        ASSERT_FALSE(after[i].png.empty()) << backAsItWas[i].name << "\n" << after[i].log;
        EXPECT_TRUE(after[i].png == still.png) << "the " << backAsItWas[i].name
                                               << " bridge is not the one the level began with\n"
                                               << after[i].log;
    }
}

// A tap on a built deck link turns it into a support link (drawn as one), and one undo turns it
// back into the deck it was.
TEST_F(LevelScreensRun, ATappedDeckLinkBecomesASupportAndOneUndoGivesTheDeckBack)
{
    RunFolder run("LevelScreensDeckToggle");
    ASSERT_TRUE(run.made);
    constexpr int kFrame = 80;
    const auto start = [&run](const char* name, std::string touches) {
        PrepareUserData(run.path, name);
        return std::async(std::launch::async, [&run, name, touches] { return RunPlayer(run.path, name, touches, kFrame); });
    };
    std::future<PlayerRun> stillRun = start("still", "");
    std::future<PlayerRun> toggledRun = start("toggled", kDeckLinkTap);
    std::future<PlayerRun> undoneRun = start("undone", std::string(kDeckLinkTap) + kUndoTap + kSkyTap);
    const PlayerRun still = stillRun.get();
    const PlayerRun toggled = toggledRun.get();
    const PlayerRun undone = undoneRun.get();
    if (still.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(still.status, 0) << still.log;
    ASSERT_FALSE(still.png.empty()) << still.log;
    ASSERT_FALSE(toggled.png.empty()) << toggled.log;
    ASSERT_FALSE(undone.png.empty()) << undone.log;
    EXPECT_TRUE(toggled.png != still.png) << "the tap turned no deck link\n" << toggled.log;
    EXPECT_TRUE(undone.png == still.png) << "the undo did not give the deck back\n" << undone.log;
}

// A world level the player starts on ("-firstScene W1L3", fresh player data) shows its building
// screen's budget as the level entered from the menu does, by a player whose profile has W1L3 open:
// the empty building area costs nothing, so both show 0 spent of W1L3's budget, not the budget less
// the first level's, which was still selected while the level set itself up.
constexpr host_script::Point kEnglishTap{350, 310};      // language screen, first start
constexpr host_script::Point kPlayTap{480, 260};         // title
constexpr host_script::Point kWorldOneOpenTap{330, 360}; // world list: the first of the two worlds
constexpr host_script::Point kLevelThreeTap{404, 260};   // level list: the third item
// The budget display at the top of the building screen, on the 960 x 540 capture.
constexpr int kBudgetLeft = 310, kBudgetTop = 10, kBudgetRight = 650, kBudgetBottom = 70;
constexpr int kFirstSceneBudgetFrame = 60;
constexpr int kMenuBudgetFrame = 300;

TEST_F(LevelScreensRun, AWorldLevelStartedAsTheFirstSceneShowsItsBudgetAsTheMenusLevelDoes)
{
    using host_script::Tap;
    RunFolder run("LevelScreensFirstSceneBudget");
    ASSERT_TRUE(run.made);
    const std::filesystem::path folder = run.path;
    // The menu's player has completed W1L2, which opens W1L3; the first tap on its item selects
    // it, the second starts it.
    Mirel::ScriptRuntime::Ref<Game::Persistence::ProfileModel> model = player_process::TutorialDoneProfile("W1L1");
    Mirel::ScriptRuntime::Ref<Game::Persistence::LevelRecord> second =
        Mirel::ScriptRuntime::New<Game::Persistence::LevelRecord>();
    second->id = System::String::New("W1");
    second->secondaryId = System::String::New("W1L2");
    second->flag = true;
    model->levels->Add(second);
    ASSERT_TRUE(player_process::WriteStoredProfile(UserDataOf(folder, "menu"), model));
    const std::string menuTouches = Tap(70, kEnglishTap) + Tap(100, kPlayTap) + Tap(130, kWorldOneOpenTap) +
                                    Tap(160, kLevelThreeTap) + Tap(180, kLevelThreeTap);

    const auto start = [&folder](const char* name, std::string options, std::string touches, int frame) {
        return std::async(std::launch::async, [&folder, name, options, touches, frame] {
            const std::filesystem::path script = folder / (std::string(name) + ".txt");
            const std::filesystem::path png = folder / (std::string(name) + ".png");
            const std::filesystem::path out = folder / (std::string(name) + ".log");
            std::ofstream(script) << "screen 960 540 1\n" << touches;
            const std::string command = "XDG_DATA_HOME='" + UserDataOf(folder, name).string() + "' timeout -k 5 60 '" +
                                        MIREL_PLAYER + "' -batchmode -hostScript '" + script.string() +
                                        "' -frameLimit " + std::to_string(frame + 2) + options + " -captureFrame " +
                                        std::to_string(frame) + " -captureFile '" + png.string() + "' > '" +
                                        out.string() + "' 2>&1";
            return player_process::RunPlayerCommand(command, out, png);
        });
    };
    std::future<PlayerRun> firstSceneRun = start("firstScene", " -firstScene W1L3", "", kFirstSceneBudgetFrame);
    std::future<PlayerRun> menuRun = start("menu", "", menuTouches, kMenuBudgetFrame);
    const PlayerRun firstScene = firstSceneRun.get();
    const PlayerRun menu = menuRun.get();
    if (firstScene.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(firstScene.status, 0) << firstScene.log;
    ASSERT_EQ(menu.status, 0) << menu.log;
    const test::DecodedFrame a = test::DecodePngFrame(firstScene.png.data(), firstScene.png.size());
    const test::DecodedFrame b = test::DecodePngFrame(menu.png.data(), menu.png.size());
    ASSERT_EQ(a.width, 960) << firstScene.log;
    ASSERT_EQ(b.width, 960) << menu.log;
    int differing = 0;
    for (int y = kBudgetTop; y < kBudgetBottom; ++y)
        for (int x = kBudgetLeft; x < kBudgetRight; ++x)
            differing += std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y)) ? 0 : 1;
    EXPECT_EQ(differing, 0) << "the budget displays differ\n" << firstScene.log;
}

// The material picker frames the selected material's button and no other: on TestGap, which offers
// Basic and Reinforced, Basic is selected at the start and Reinforced once it is tapped; on W2L3,
// which offers Cable alone, Cable is selected from the start.
TEST_F(LevelScreensRun, TheSelectedMaterialsButtonIsFramedAndTheOthersAreNot)
{
    // The rows just above the Basic, Reinforced and Cable buttons, inside the frame that stands out
    // around the selected one.
    constexpr int kFrameRows[3] = {119, 209, 299};
    constexpr const char* kReinforcedTap = "30 touch 0 began 80 250\n33 touch 0 ended 80 250\n";
    RunFolder run("LevelScreensMaterials");
    ASSERT_TRUE(run.made);
    struct Case
    {
        const char* name;
        const char* touches;
        const char* scene;
        int framed; // 0 Basic, 1 Reinforced, 2 Cable
    };
    const Case cases[] = {
        {"basic", "", "TestGap", 0}, {"reinforced", kReinforcedTap, "TestGap", 1}, {"cable", "", "W2L3", 2}};
    std::vector<std::future<PlayerRun>> runs;
    for (const Case& c : cases)
        runs.push_back(std::async(std::launch::async, [&run, c] {
            return RunPlayer(run.path, c.name, c.touches, 60, c.scene);
        }));
    const uint8_t frameWhite[3] = {242, 242, 242};
    // The frame's top edge across the button, not a white point of the level behind it.
    auto framed = [&frameWhite](const test::DecodedFrame& frame, int row) {
        for (int x = 20; x <= 140; x += 10)
        {
            const uint8_t* pixel = frame.At(x, row);
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(pixel[c]) - int(frameWhite[c])) > 24)
                    return false;
        }
        return true;
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const PlayerRun r = runs[i].get();
        if (r.log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(r.status, 0) << r.log;
        const test::DecodedFrame frame = test::DecodePngFrame(r.png.data(), r.png.size());
        ASSERT_TRUE(frame.width == 960 && frame.height == 540) << r.log;
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(framed(frame, kFrameRows[m]), m == cases[i].framed) << "material button " << m << "\n" << r.log;
    }
}

// W1L1's building frame shows the grid's points and the markers a drag aims at: at grid points
// over the gap the plane is lighter than a quarter cell away, the preset bridge's middle joint is
// a white centre in a dark rim and the anchors show their orange; mid-drive all of it is gone.
TEST_F(LevelScreensRun, TheBuildingFrameShowsTheGridAndMarkersThatDrivingHides)
{
    // Where W1L1's building camera shows a grid point when the level opens.
    auto screen = [](double gx, double gy) {
        const host_script::Point p = level_framing::ScreenPoint(level_framing::kW1L1Anchors, float(gx), float(gy));
        return std::pair<int, int>{p.x, p.y};
    };
    const float perUnit = level_framing::PixelsPerGridUnit(level_framing::kW1L1Anchors);
    auto brightness = [](const test::DecodedFrame& frame, int x, int y) {
        const uint8_t* p = frame.At(x, y);
        return int(p[0]) + int(p[1]) + int(p[2]);
    };
    // The markers' own unlit colours: the joint's white centre, the anchors' orange.
    auto count = [](const test::DecodedFrame& frame, const uint8_t (&colour)[3]) {
        int64_t n = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                n += std::abs(int(frame.At(x, y)[0]) - colour[0]) <= 3 &&
                     std::abs(int(frame.At(x, y)[1]) - colour[1]) <= 3 &&
                     std::abs(int(frame.At(x, y)[2]) - colour[2]) <= 3;
        return n;
    };
    constexpr uint8_t kJointWhite[3] = {255, 255, 255};
    constexpr uint8_t kAnchorOrange[3] = {255, 140, 25};

    RunFolder run("LevelScreensBuildingPlane");
    ASSERT_TRUE(run.made);
    PrepareUserData(run.path, "building");
    PrepareUserData(run.path, "driving");
    std::future<PlayerRun> buildingRun =
        std::async(std::launch::async, [&run] { return RunPlayer(run.path, "building", "", 60); });
    std::future<PlayerRun> drivingRun =
        std::async(std::launch::async, [&run] { return RunPlayer(run.path, "driving", kDriveTap, 90); });
    const PlayerRun building = buildingRun.get();
    const PlayerRun driving = drivingRun.get();
    if (building.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(building.status, 0) << building.log;
    ASSERT_EQ(driving.status, 0) << driving.log;
    const test::DecodedFrame b = test::DecodePngFrame(building.png.data(), building.png.size());
    const test::DecodedFrame d = test::DecodePngFrame(driving.png.data(), driving.png.size());
    ASSERT_TRUE(b.width == 960 && b.height == 540) << building.log;
    ASSERT_TRUE(d.width == 960 && d.height == 540) << driving.log;

    // Whole and half grid points over the gap, each against the plane a quarter cell up and on.
    // Mid-drive the same places show no such point.
    // Over the gap's sky, clear of the screen's controls and of the clouds behind the plane.
    const std::pair<double, double> gridPoints[] = {{1, 2.5}, {2, 1.5}, {3, 2}, {4, 2}, {5, 1}, {2.5, 2.5}, {1.5, 2}};
    auto pointContrast = [&](const test::DecodedFrame& frame, double gx, double gy) {
        const auto [x, y] = screen(gx, gy);
        int lightest = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                lightest = std::max(lightest, brightness(frame, x + dx, y + dy));
        const auto [bx, by] = screen(gx + 0.25, gy + 0.25);
        return lightest - brightness(frame, bx, by);
    };
    for (const auto& [gx, gy] : gridPoints)
    {
        SCOPED_TRACE(std::to_string(gx) + ", " + std::to_string(gy));
        EXPECT_GT(pointContrast(b, gx, gy), 30);
        EXPECT_LE(pointContrast(d, gx, gy), 30) << "a grid point is still drawn mid-drive";
    }
    // The middle joint (3, 0.5): its white centre, its dark rim a marker's width above (a quarter
    // of a grid unit).
    const auto [jx, jy] = screen(3, 0.5);
    EXPECT_GT(count(b, kJointWhite), 0);
    EXPECT_GE(brightness(b, jx, jy), 3 * 250);
    EXPECT_LE(brightness(b, jx, jy - int(std::lround(0.25f * perUnit))), 3 * 40);
    // The low anchor (0, -2), half of it in front of the bank.
    const auto [ax, ay] = screen(0, -2);
    const uint8_t* anchor = b.At(ax - 3, ay);
    EXPECT_TRUE(std::abs(int(anchor[0]) - 255) <= 3 && std::abs(int(anchor[1]) - 140) <= 3) << int(anchor[1]);
    EXPECT_GT(count(b, kAnchorOrange), 40);

    // Mid-drive: no marker's colour anywhere.
    EXPECT_EQ(count(d, kJointWhite), 0) << driving.log;
    EXPECT_EQ(count(d, kAnchorOrange), 0) << driving.log;
}
