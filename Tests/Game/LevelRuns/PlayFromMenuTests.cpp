// The game played from its first frame as a new player plays it, by one host script of taps and
// drags on the 960 x 540 screens: English on the language screen, Play on the title, world 1's
// Open, the first level of the list; on W1L1's building screen the player follows the tutorial:
// Continue under its welcome, a double tap on the middle joint takes the preset bridge away, three
// drags build it again as its steps ask (two decks rising to the far bank on a middle joint and a
// support from the low anchor), then Drive, the result's Continue, and the second level, which the
// menu then offers selected. The player's stored profile, read by the game's own serializer, then
// holds level 1 completed with its stars and its tutorial done, and the run ends on level 2's
// building screen. The same script headless, with three of its frames held against their golden
// pictures, and in a window of a virtual X server. Also, each by its own script: the world list's
// shop and a world bought on its card, the level list's cards once a level is won, a failed run's
// end before its result, and Escape as each screen's way back.
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Online/GameServices/AchievementReporter.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ProfileStore.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/LevelRuns/CarPixels.h"
#include "Tests/Game/LevelRuns/GoldenFrames.h"
#include "Tests/Game/LevelRuns/HostScriptTouches.h"
#include "Tests/Game/LevelRuns/LevelFraming.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/Game/LevelRuns/PlayerSound.h"
#include "Tests/Game/LevelRuns/StoredProfile.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using player_process::PlayerRun;
using player_process::RunFolder;
using SR::Ref;

using host_script::DoubleTap;
using host_script::Drag;
using host_script::Point;
using host_script::Tap;

// Where the screens' controls are. A screen that moves them has its goldens taken again (see
// docs/build-and-tests.md); the script below changes with these alone.
constexpr Point kEnglish{350, 310};      // language screen, first start
constexpr Point kPlay{480, 260};         // title
constexpr Point kWorldOneOpen{330, 360}; // world list: the first of the two worlds
constexpr Point kLevelOne{110, 260};     // level list: the first item
constexpr Point kLevelTwo{257, 260};     // level list: the second item
constexpr Point kDrive{860, 500};        // building screen
constexpr Point kTutorialContinue{480, 210}; // building screen: the tutorial's welcome
constexpr Point kContinue{480, 380};     // result
constexpr Point kStopCorner{785, 470};   // driving screen: inside the Stop button, off its label
// W1L1's grid points as its building camera shows them when the level opens: the cars' bank at
// (0, 0), the middle joint at (3, 0.5), the far bank at (6, 1) and the low anchor at (0, -2).
const Point kNearBank = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 0.0f, 0.0f);
const Point kMiddleJoint = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 3.0f, 0.5f);
const Point kFarBank = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 6.0f, 1.0f);
const Point kLowAnchor = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 0.0f, -2.0f);

// The script's ticks. A menu screen is up some 20 ticks after the tap that opens it, the level's
// building screen with the tutorial's welcome some 40 after its item's tap; each step of the
// tutorial is up a frame or two after the last one's action; driving to the goal and the result's
// delay take some 680. The run ends at kLastFrame, in the second level. The drags keep to their
// ticks: the same drags some 20 ticks later build another bridge.
constexpr int kEnglishTick = 70;
constexpr int kPlayTick = 100;
constexpr int kOpenTick = 130;
constexpr int kLevelOneTick = 160;
constexpr int kTutorialContinueTick = 208;
constexpr int kClearTick = 220;
constexpr int kFirstDragTick = 240;
constexpr int kDragTicks = 25;
constexpr int kDriveTick = 320;
constexpr int kContinueTick = 1050;
constexpr int kLevelTwoTick = 1110;
constexpr int kLastFrame = 1250;

// Captured frames (display-link frames, a few behind the script's ticks).
constexpr int kMenuFrame = 140;     // the level list before its first item is tapped
constexpr int kBuildingFrame = 306; // the bridge built, the tutorial pointing at Drive
constexpr int kResultFrame = 1030;  // the result, before Continue

// The golden pictures' tolerance (GoldenFrames.h).
using golden_frames::kGoldenChannelStep;
using golden_frames::kGoldenPixelShare;

std::string PlayScript()
{
    return "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kPlayTick, kPlay) + Tap(kOpenTick, kWorldOneOpen) +
           Tap(kLevelOneTick, kLevelOne) + Tap(kTutorialContinueTick, kTutorialContinue) +
           DoubleTap(kClearTick, kMiddleJoint) +
           Drag(kFirstDragTick, kNearBank, kMiddleJoint) + Drag(kFirstDragTick + kDragTicks, kMiddleJoint, kFarBank) +
           Drag(kFirstDragTick + 2 * kDragTicks, kLowAnchor, kMiddleJoint) + Tap(kDriveTick, kDrive) +
           Tap(kContinueTick, kContinue) + Tap(kLevelTwoTick, kLevelTwo);
}

// The script from the first frame on fresh player data in `folder`, headless or in a window of a
// virtual X server, to `frames` frames with the last but one captured. Every run captures: a run
// that does moves game time on by one refresh a frame, so that the script's ticks meet the same
// game on every run, windowed too.
// The data home of the run `name` in `folder`: each run's own, so that runs may go side by side.
std::filesystem::path UserDataOf(const std::filesystem::path& folder, const char* name)
{
    return folder / (std::string(name) + "-UserData");
}

PlayerRun RunPlayer(const std::filesystem::path& folder, const char* name, int frames, bool windowed)
{
    const std::filesystem::path script = folder / (std::string(name) + ".txt");
    const std::filesystem::path png = folder / (std::string(name) + ".png");
    const std::filesystem::path out = folder / (std::string(name) + ".log");
    std::ofstream(script) << PlayScript();
    const std::filesystem::path userData = UserDataOf(folder, name);
    std::filesystem::remove_all(userData);
    const std::string launch = windowed ? std::string("env -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '") +
                                              MIREL_XVFB_RUN + "' -a '" + MIREL_PLAYER + "'"
                                        : std::string("'") + MIREL_PLAYER + "' -batchmode";
    const std::filesystem::path journal = folder / (std::string(name) + ".journal");
    const std::string command = "XDG_DATA_HOME='" + userData.string() + "' MIREL_SERVICE_JOURNAL='" +
                                journal.string() + "' timeout -k 5 90 " + launch +
                                " -hostScript '" + script.string() + "' -frameLimit " + std::to_string(frames) +
                                " -captureFrame " + std::to_string(frames - 1) + " -captureFile '" + png.string() +
                                "' > '" + out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

// A run's `captureFrame` that captures no frame, so that the run may end before any of its frames.
constexpr int kNoCapture = -1;

// `script` headless on the player data in `folder` for the run `name` as it stands (prepared
// beforehand, or none), to `frames` frames with frame `captureFrame` captured (the last but one
// when 0, none at kNoCapture) and `options` given to the player after its own.
PlayerRun RunPreparedScript(const std::filesystem::path& folder, const std::string& name, const std::string& script,
                            int frames, int captureFrame = 0, const std::string& options = "",
                            const std::string& player = MIREL_PLAYER)
{
    const std::filesystem::path scriptPath = folder / (name + ".txt");
    const std::filesystem::path png = folder / (name + ".png");
    const std::filesystem::path out = folder / (name + ".log");
    std::ofstream(scriptPath) << script;
    const std::string capture = captureFrame == kNoCapture
                                    ? std::string()
                                    : " -captureFrame " + std::to_string(captureFrame > 0 ? captureFrame : frames - 1) +
                                          " -captureFile '" + png.string() + "'";
    const std::string command = "XDG_DATA_HOME='" + UserDataOf(folder, name.c_str()).string() + "' timeout -k 5 90 '" +
                                player + "' -batchmode -hostScript '" + scriptPath.string() + "' -frameLimit " +
                                std::to_string(frames) + capture + " " + options + " > '" + out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

// The same on fresh player data.
PlayerRun RunScript(const std::filesystem::path& folder, const std::string& name, const std::string& script, int frames,
                    int captureFrame = 0, const std::string& options = "", const std::string& player = MIREL_PLAYER)
{
    std::filesystem::remove_all(UserDataOf(folder, name.c_str()));
    return RunPreparedScript(folder, name, script, frames, captureFrame, options, player);
}

// A level's record in the stored profile, as the game's serializer reads it.
struct StoredLevel
{
    bool found = false;
    bool completed = false;
    int32_t stars = 0;
    int32_t bestScore = 0;
};

class PlayFromMenu : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    // The stored progress fields, named as the level record reads them: best score, stars and
    // completion.
    static StoredLevel FindLevel(const Ref<Game::Persistence::ProfileModel>& model, const char* id)
    {
        StoredLevel stored;
        if (model.IsNull())
            return stored;
        for (const Ref<Game::Persistence::LevelRecord>& level : *model->levels)
            if (!level->secondaryId.IsNull() && SR::ToUTF8(level->secondaryId.Get()) == id)
            {
                stored.found = true;
                stored.completed = level->flag;
                stored.stars = level->completions;
                stored.bestScore = level->stars;
            }
        return stored;
    }

    // Level 1 won: completed, with a score and its stars stored. The level has one star, above the
    // middle joint; both cars pass it, and it is stored once.
    static void ExpectLevelOneWonAndStored(const std::filesystem::path& userData, const PlayerRun& run)
    {
        ASSERT_EQ(run.status, 0) << run.log;
        const Ref<Game::Persistence::ProfileModel> model = player_process::ReadStoredProfile(userData);
        ASSERT_FALSE(model.IsNull()) << "the stored profile does not read\n" << run.log;
        const StoredLevel level = FindLevel(model, "W1L1");
        ASSERT_TRUE(level.found);
        EXPECT_TRUE(level.completed) << run.log;
        EXPECT_EQ(level.stars, 1);
        EXPECT_GT(level.bestScore, 0);
        EXPECT_TRUE(player_process::StoredFlag(model, "W1L1"))
            << "the tutorial followed to its end is not stored as done\n" << run.log;
    }

    // The run's last frame shows a level's building screen: its Drive button, where no menu screen
    // has one (a corner of the button, clear of its label). `failure` says what did not happen.
    static void ExpectBuildingScreen(const PlayerRun& run, const char* failure);
};

// The headless run, once for the suite's tests that read it.
struct HeadlessPlay
{
    RunFolder folder{"PlayFromMenu"};
    PlayerRun run;
    HeadlessPlay()
    {
        if (folder.made)
            run = RunPlayer(folder.path, "headless", kLastFrame, false);
    }
};

const HeadlessPlay& Headless()
{
    static const HeadlessPlay play;
    return play;
}

TEST_F(PlayFromMenu, HeadlessTheFirstLevelBuiltByDragsIsWonAndStoredWithItsStars)
{
    const HeadlessPlay& play = Headless();
    ASSERT_TRUE(play.folder.made);
    if (play.run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ExpectLevelOneWonAndStored(UserDataOf(play.folder.path, "headless"), play.run);
}

// The run's online services, as the service journal has them: the start signs in through the
// platform's back end once, and the won level's stars score (its one star) goes to the stars
// leaderboard once; no achievement is sent twice.
TEST_F(PlayFromMenu, HeadlessTheWonLevelsStarsScoreIsPostedOnceThroughThePlatformBackEnd)
{
    const HeadlessPlay& play = Headless();
    ASSERT_TRUE(play.folder.made);
    if (play.run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    std::vector<std::string> lines;
    std::istringstream journal(player_process::ReadAll(std::filesystem::path(play.folder.path) / "headless.journal"));
    for (std::string line; std::getline(journal, line);)
        if (line.rfind("GameCenter.", 0) == 0 || line.rfind("GameServices.", 0) == 0)
            lines.push_back(line);
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(count("GameServices.SetImplementation(implementation=\"JournalGameServicesBackend\")"), 1) << all;
    EXPECT_EQ(count("GameCenter.Authenticate(showLoginScreen=\"true\", player=[redacted])"), 1) << all;
    EXPECT_EQ(count(std::string("GameCenter.ReportScore(leaderboard=\"") + Game::ScoreEvaluator::kStarsLeaderboardId +
                    "\", score=\"1\", context=\"0\")"),
              1)
        << all;
    for (const std::string& line : lines)
    {
        if (line.rfind("GameCenter.ReportAchievement(", 0) == 0)
        {
            EXPECT_EQ(count(line), 1) << all;
        }
    }
}

// The won level's run reaches the player's lifetime statistics and the achievements: the stored
// statistics moved from a new player's zeros, and the result records of the win reported at least
// one achievement through the service.
TEST_F(PlayFromMenu, HeadlessTheWonLevelMovesThePlayersStatisticsAndAnAchievement)
{
    const HeadlessPlay& play = Headless();
    ASSERT_TRUE(play.folder.made);
    if (play.run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(play.run.status, 0) << play.run.log;
    const Ref<Game::Persistence::ProfileModel> model =
        player_process::ReadStoredProfile(UserDataOf(play.folder.path, "headless"));
    ASSERT_FALSE(model.IsNull());
    ASSERT_FALSE(model->statistics.IsNull());
    const Game::Persistence::StatisticsRecord& statistics = *model->statistics;
    const int64_t moved = int64_t(statistics.counter1) + statistics.counter2 + statistics.counter3 +
                          statistics.counter4 + statistics.counter5 + statistics.totalTime.ticks;
    EXPECT_GT(moved, 0) << "no statistic moved in the won run\n" << play.run.log;
    const std::string journal =
        player_process::ReadAll(std::filesystem::path(play.folder.path) / "headless.journal");
    EXPECT_TRUE(Contains(journal, std::string("GameCenter.ReportAchievement(achievement=\"") +
                                      Game::Online::AchievementIds::kHighValue))
        << journal;
}

// The run saved the profile and the level's bridge many times over: the save folder holds the
// saves alone, no temporary file of a write (nor a copy of what a write replaced) beside them.
TEST_F(PlayFromMenu, HeadlessTheSavesLeaveNoTemporaryFileBesideThem)
{
    const HeadlessPlay& play = Headless();
    ASSERT_TRUE(play.folder.made);
    if (play.run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(play.run.status, 0) << play.run.log;
    const std::filesystem::path documents = UserDataOf(play.folder.path, "headless") / "Mirel" / "Documents";
    ASSERT_TRUE(std::filesystem::exists(documents / Game::Persistence::ProfileStore::kProfileFileName));
    std::vector<std::string> saves;
    std::vector<std::string> temporaries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(documents))
    {
        const std::string name = entry.path().filename().string();
        static constexpr const char* kWriteSuffixes[] = {".tmp", ".new", ".lock"};
        const bool temporary = std::any_of(std::begin(kWriteSuffixes), std::end(kWriteSuffixes), [&](const char* suffix) {
            const size_t length = std::strlen(suffix);
            return name.size() > length && name.compare(name.size() - length, length, suffix) == 0;
        });
        (temporary ? temporaries : saves).push_back(name);
    }
    std::string listed;
    for (const std::string& name : temporaries)
        listed += name + "\n";
    EXPECT_TRUE(temporaries.empty()) << "left beside the saves:\n" << listed;
    // The level's bridge was saved too ("W1_<world>_<id>").
    EXPECT_TRUE(std::any_of(saves.begin(), saves.end(), [](const std::string& name) { return name.rfind("W1_", 0) == 0; }))
        << "no bridge save";
}

TEST_F(PlayFromMenu, HeadlessContinueFromTheResultLoadsTheSecondLevel)
{
    const HeadlessPlay& play = Headless();
    ASSERT_TRUE(play.folder.made);
    if (play.run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(play.run.status, 0) << play.run.log;
    // W1L2 opens for building, as the first level does: nothing drives before the player's bridge.
    ExpectBuildingScreen(play.run, "level 2 was not loaded for building");
    // Neither level's screens miss a key they use, and the second reports no rows of the first's
    // tutorial.
    EXPECT_EQ(CountOf(play.run.log, "KeyedValues: no such key"), 0u) << play.run.log;
    EXPECT_EQ(CountOf(play.run.log, "nothing fires the event"), 0u) << play.run.log;
    // The menu and both levels start in the one language chosen: its line tells a change, and
    // there is none.
    EXPECT_EQ(CountOf(play.run.log, "LanguageSelector: saved language"), 0u) << play.run.log;
}

using golden_frames::CompareFrames;
using golden_frames::DecodeFrame;
using golden_frames::FrameImage;

void PlayFromMenu::ExpectBuildingScreen(const PlayerRun& run, const char* failure)
{
    const FrameImage frame = DecodeFrame(run.png);
    ASSERT_TRUE(frame.width == 960 && frame.height == 540) << run.log;
    // Drive has the driving screen's Stop button's place.
    const uint8_t* pixel = frame.At(kStopCorner.x, kStopCorner.y);
    const uint8_t driveGreen[3] = {51, 158, 77};
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], driveGreen[c], kGoldenChannelStep) << failure << ", channel " << c
                                                                            << "\n" << run.log;
}

// Back on the level list after the result's Continue: level 1 played and won, level 2 selected.
// The two cards' backgrounds (between their goals and their best scores) are coloured apart. The
// script stops before level 2's tap; the frame is well after the menu has loaded again.
TEST_F(PlayFromMenu, HeadlessThePlayedAndTheSelectedLevelCardsAreColouredApart)
{
    constexpr int kListFrame = 1200;
    constexpr Point kPlayedCard{kLevelOne.x - 60, 240};
    constexpr Point kSelectedCard{kLevelTwo.x - 60, 240};
    RunFolder folder("PlayFromMenuLevelCards");
    ASSERT_TRUE(folder.made);
    const std::string play = PlayScript();
    const std::string toTheList = play.substr(0, play.find("\n" + std::to_string(kLevelTwoTick) + " ") + 1);
    const PlayerRun run = RunScript(folder.path, "cards", toTheList, kListFrame + 1);
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(run.status, 0) << run.log;
    const FrameImage frame = DecodeFrame(run.png);
    ASSERT_TRUE(frame.width == 960 && frame.height == 540) << run.log;
    const uint8_t* played = frame.At(kPlayedCard.x, kPlayedCard.y);
    const uint8_t* selected = frame.At(kSelectedCard.x, kSelectedCard.y);
    int step = 0;
    for (size_t c = 0; c < 3; ++c)
        step = std::max(step, std::abs(int(played[c]) - int(selected[c])));
    EXPECT_GT(step, 2 * kGoldenChannelStep) << "the played and the selected card look alike\n" << run.log;
}

// Three frames of the script against their golden pictures; with MIREL_UPDATE_GOLDEN_FRAMES=1 the
// captured frames become the golden pictures instead. A frame that differs is written with a
// picture of its differences beside the build's test output, and the failure names both.
TEST_F(PlayFromMenu, TheMenuTheBuiltBridgeAndTheResultMatchTheirGoldenFrames)
{
    struct Golden
    {
        const char* name;
        int frame;
    };
    const Golden goldens[] = {{"menu", kMenuFrame}, {"building", kBuildingFrame}, {"result", kResultFrame}};
    RunFolder folder("PlayFromMenuGolden");
    ASSERT_TRUE(folder.made);
    // The runs go side by side, each on its own player data; the frame captured is the last but one
    // of its run.
    std::vector<std::future<PlayerRun>> runs;
    for (const Golden& golden : goldens)
        runs.push_back(std::async(std::launch::async, [&folder, golden] {
            return RunPlayer(folder.path, golden.name, golden.frame + 1, false);
        }));
    for (size_t i = 0; i < std::size(goldens); ++i)
    {
        const Golden& golden = goldens[i];
        SCOPED_TRACE(golden.name);
        const PlayerRun run = runs[i].get();
        if (run.log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(run.status, 0) << run.log;
        const FrameImage actual = DecodeFrame(run.png);
        ASSERT_EQ(actual.width, 960) << run.log;
        ASSERT_EQ(actual.height, 540);
        const std::string failure =
            golden_frames::CheckGoldenFrame(run.png, MIREL_GOLDEN_FRAMES_DIR, MIREL_FRAMES_OUTPUT_DIR, golden.name);
        EXPECT_TRUE(failure.empty()) << "frame " << golden.frame << ": " << failure;
    }
}

// The whole script in a window, clicked as the mouse does it: the language, the menu, the level,
// the drags, Drive, the result's Continue and the second level, with level 1 stored as won (no
// golden frames: the window's picture is its driver's). A run that captures presents each frame
// as soon as it is drawn, so the window plays the script as fast as the headless player does.
TEST_F(PlayFromMenu, InAWindowTheFirstLevelIsBuiltWonAndContinuedToTheSecond)
{
    if (std::string(MIREL_XVFB_RUN).empty())
        GTEST_SKIP() << "xvfb-run is not installed";
    RunFolder folder("PlayFromMenuWindowed");
    ASSERT_TRUE(folder.made);
    const PlayerRun run = RunPlayer(folder.path, "windowed", kLastFrame, true);
    if (run.log.find("Mirel player: windowed") == std::string::npos)
        GTEST_SKIP() << "the virtual X server gave no usable window\n" << run.log;
    ExpectLevelOneWonAndStored(UserDataOf(folder.path, "windowed"), run);
    ExpectBuildingScreen(run, "level 2 was not loaded for building in the window");
}

// W1L1 tapped on the level list of a player whose data lacks the level's shared assets: the level
// refuses to open with the line that names the missing file (the one a start on that scene gives),
// and the level list is back as it was before the tap, with the player running on, and says in its
// notice box beside Back that the level could not be loaded.
TEST_F(PlayFromMenu, HeadlessALevelWhoseSharedAssetsAreMissingRefusesToOpenAndTheLevelListStays)
{
    constexpr int kRefusedFrame = 260; // well after the level's load delay and its refusal
    RunFolder folder("PlayFromMenuMissingAssets");
    ASSERT_TRUE(folder.made);
    // The player finds its data beside the path it was started by: a link to it beside a copy of
    // the data without the level's shared assets (and without the archive, which holds them too).
    const std::filesystem::path bundle = std::filesystem::path(folder.path) / "Player";
    std::filesystem::create_directories(bundle);
    std::error_code noLink;
    std::filesystem::create_hard_link(MIREL_PLAYER, bundle / "MirelPlayer", noLink);
    if (noLink)
        std::filesystem::copy(MIREL_PLAYER, bundle / "MirelPlayer");
    std::filesystem::copy(std::filesystem::path(MIREL_PLAYER).parent_path() / "Data", bundle / "Data",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(bundle / "Data" / "data.mirel3d");
    ASSERT_TRUE(std::filesystem::remove(bundle / "Data" / "sharedassets8.assets"));

    const std::string script = "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kPlayTick, kPlay) +
                               Tap(kOpenTick, kWorldOneOpen) + Tap(kLevelOneTick, kLevelOne);
    const PlayerRun run = RunScript(folder.path, "missing", script, kRefusedFrame + 1, kRefusedFrame, "",
                                    (bundle / "MirelPlayer").string());
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(CountOf(run.log, "The shared assets of the scene 'W1L1' were not found in the player data: "
                               "'sharedassets8.assets' is not a file."),
              1u)
        << run.log;
    // The level list, as the menu's golden picture has it before the tap, but for the notice.
    FrameImage frame = DecodeFrame(run.png);
    ASSERT_TRUE(frame.width == 960 && frame.height == 540) << run.log;
    const FrameImage levelList =
        DecodeFrame(player_process::ReadAll(std::filesystem::path(MIREL_GOLDEN_FRAMES_DIR) / "menu.png"));
    ASSERT_EQ(levelList.width, 960);
    // Inside the notice's dark red box, off its text.
    const uint8_t* notice = frame.At(285, 475);
    EXPECT_TRUE(notice[0] > 60 && notice[0] < 100 && notice[1] < 30 && notice[2] < 30)
        << "the level list does not say that the level could not be loaded";
    for (int y = 470; y < 520; ++y)
        for (int x = 280; x < 880; ++x)
            std::memcpy(const_cast<uint8_t*>(frame.At(x, y)), levelList.At(x, y), 4);
    FrameImage diff;
    EXPECT_LE(CompareFrames(frame, levelList, diff), int64_t(kGoldenPixelShare * 960.0 * 540.0))
        << "the level list is not shown after the refused level\n" << run.log;
}

// Pause on the second level, reached by the script above: its pause screen comes up with its
// controls, and Resume takes it back to its building screen.
constexpr Point kLevelTwoPause{880, 40};    // building and driving screens: Pause, top right
constexpr Point kResume{480, 190};          // pause screen
constexpr Point kResumeCorner{392, 212};    // inside Resume, off its label
constexpr Point kRestartCorner{282, 142};   // inside Restart, off its label
constexpr Point kMenuCorner{492, 142};      // inside Menu, off its label
constexpr Point kDriveCorner = kStopCorner; // building screen: Drive has Stop's place
constexpr int kLevelTwoPauseTick = 1180;
constexpr int kPausedFrame = 1300;
constexpr int kResumeTick = 1310;
constexpr int kResumedFrame = 1380;

// The buttons' colours as the screens' content gives them, in 0 ... 1 channels.
struct Colour
{
    float r, g, b;
};
constexpr Colour kGreen{0.2f, 0.62f, 0.3f};      // Resume, Drive
constexpr Colour kBlue{0.2f, 0.42f, 0.7f};       // Restart
constexpr Colour kGrey{0.3f, 0.33f, 0.38f};      // Menu
constexpr Colour kRed{0.72f, 0.24f, 0.2f};       // Stop, and the quit question's Quit
constexpr Colour kMenuBlue{0.22f, 0.45f, 0.78f}; // the title's Play, a world card's Open

// Whether a frame's pixel is within the golden step of a colour.
bool PixelIs(const FrameImage& frame, Point at, Colour colour)
{
    const uint8_t* pixel = frame.At(at.x, at.y);
    const float channels[3] = {colour.r, colour.g, colour.b};
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - int(channels[c] * 255.0f + 0.5f)) > kGoldenChannelStep)
            return false;
    return true;
}

// One headless run of a script on fresh player data, captured at its frame.
struct Capture
{
    const char* name;
    std::string script;
    int frame;
};

// The captures run side by side in `folder`: their 960-wide frames in order, or none when one run
// fails (a test failure) or EGL surfaceless is unavailable (`skipped`).
std::vector<FrameImage> RunCaptures(const std::string& folder, const std::vector<Capture>& captures, bool& skipped)
{
    skipped = false;
    std::vector<std::future<PlayerRun>> runs;
    for (const Capture& capture : captures)
        runs.push_back(std::async(std::launch::async, [&folder, &capture] {
            return RunScript(folder, capture.name, capture.script, capture.frame + 1);
        }));
    std::vector<PlayerRun> done;
    for (std::future<PlayerRun>& run : runs)
        done.push_back(run.get());
    std::vector<FrameImage> frames;
    for (size_t i = 0; i < done.size(); ++i)
    {
        if (done[i].log.find("no host graphics") != std::string::npos)
        {
            skipped = true;
            return {};
        }
        frames.push_back(DecodeFrame(done[i].png));
        if (done[i].status != 0 || frames.back().width != 960)
        {
            ADD_FAILURE() << captures[i].name << " ended with " << done[i].status << "\n" << done[i].log;
            return {};
        }
    }
    return frames;
}

TEST_F(PlayFromMenu, HeadlessPauseOnTheSecondLevelShowsThePauseScreenAndResumeTakesItBackToBuilding)
{
    RunFolder folder("PlayFromMenuPause");
    ASSERT_TRUE(folder.made);
    const std::string paused = PlayScript() + Tap(kLevelTwoPauseTick, kLevelTwoPause);
    std::future<PlayerRun> pausedRun =
        std::async(std::launch::async, [&] { return RunScript(folder.path, "paused", paused, kPausedFrame + 1); });
    const PlayerRun resumed = RunScript(folder.path, "resumed", paused + Tap(kResumeTick, kResume), kResumedFrame + 1);
    const PlayerRun pause = pausedRun.get();
    if (pause.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(pause.status, 0) << pause.log;
    ASSERT_EQ(resumed.status, 0) << resumed.log;

    const FrameImage pauseFrame = DecodeFrame(pause.png);
    ASSERT_TRUE(pauseFrame.width == 960 && pauseFrame.height == 540) << pause.log;
    EXPECT_TRUE(PixelIs(pauseFrame, kResumeCorner, kGreen)) << "no Resume on the pause screen\n" << pause.log;
    EXPECT_TRUE(PixelIs(pauseFrame, kRestartCorner, kBlue)) << "no Restart on the pause screen";
    EXPECT_TRUE(PixelIs(pauseFrame, kMenuCorner, kGrey)) << "no Menu on the pause screen";
    EXPECT_FALSE(PixelIs(pauseFrame, kDriveCorner, kGreen) || PixelIs(pauseFrame, kStopCorner, kRed))
        << "the level's own screen stays under the pause";

    const FrameImage resumedFrame = DecodeFrame(resumed.png);
    ASSERT_TRUE(resumedFrame.width == 960 && resumedFrame.height == 540) << resumed.log;
    EXPECT_TRUE(PixelIs(resumedFrame, kDriveCorner, kGreen)) << "no Drive after Resume\n" << resumed.log;
    EXPECT_FALSE(PixelIs(resumedFrame, kResumeCorner, kGreen)) << "the pause screen stays after Resume";
}


// A failed run from the menu, for a player who has done W1L1's tutorial: level 1 opened from the
// level list, its preset bridge taken away by a double tap on its middle joint, and Drive: the cars
// fall into the gap and the run fails. The fall plays on with the scene in view a moment after the
// fail; only then does the result's panel come up over it.
namespace failed_run
{
constexpr int kClearTick = 220;
constexpr int kDriveTick = 250;
// Frames: some 35 after the run has failed (near frame 795, when the driving screen goes), and
// well after the moment the fall is given (the panel comes near frame 887).
constexpr int kFallFrame = 830;
constexpr int kPanelFrame = 940;
// Two points of the result's panel, either side of the gap, where a level shows its sky and banks.
constexpr Point kPanelLeft{200, 100};
constexpr Point kPanelBottom{480, 440};
constexpr Colour kPanel{0.047f, 0.067f, 0.098f};

std::string Script()
{
    return "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kPlayTick, kPlay) + Tap(kOpenTick, kWorldOneOpen) +
           Tap(kLevelOneTick, kLevelOne) + DoubleTap(kClearTick, kMiddleJoint) + Tap(kDriveTick, kDrive);
}
} // namespace failed_run

// Paused on the second level before any drive, the pause screen has no replay to save and the
// saved replays list none to act on: Save replay, and the list's Play, Rename and Delete, are
// drawn disabled (faded) and take no tap; Resume, Replays and Back stay lit. The pause over the
// building screen shows no replay bar: nothing plays behind it.
TEST_F(PlayFromMenu, HeadlessPauseBeforeAnyDriveLeavesTheReplayButtonsWithNothingToActOnDisabled)
{
    constexpr Point kSaveReplay{185, 170}; // pause screen, inside Save replay, off its label
    constexpr Point kReplays{690, 190};    // pause screen
    constexpr Point kReplaysCorner{690, 170};
    constexpr int kReplaysTick = kResumeTick;
    constexpr int kListFrame = kReplaysTick + 40;
    constexpr Point kPlayCorner{155, 430}, kRenameCorner{325, 430}, kDeleteCorner{495, 430}, kBackCorner{665, 430};
    RunFolder folder("PlayFromMenuReplayButtons");
    ASSERT_TRUE(folder.made);
    const std::string paused = PlayScript() + Tap(kLevelTwoPauseTick, kLevelTwoPause);
    bool skipped = false;
    const std::vector<FrameImage> frames = RunCaptures(
        folder.path, {{"paused", paused, kPausedFrame}, {"list", paused + Tap(kReplaysTick, kReplays), kListFrame}},
        skipped);
    if (skipped)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(frames.size(), 2u);
    const FrameImage& pauseFrame = frames[0];
    const FrameImage& listFrame = frames[1];
    EXPECT_TRUE(PixelIs(pauseFrame, kResumeCorner, kGreen)) << "no pause screen";
    EXPECT_TRUE(PixelIs(pauseFrame, kReplaysCorner, kGrey)) << "Replays is not lit";
    EXPECT_FALSE(PixelIs(pauseFrame, kSaveReplay, kBlue)) << "Save replay is lit with no replay to save";
    constexpr Point kStepBackCorner{30, 470}; // the replay bar's Step back, off its label
    EXPECT_FALSE(PixelIs(pauseFrame, kStepBackCorner, kGrey)) << "a replay bar over the building screen";
    EXPECT_TRUE(PixelIs(listFrame, kBackCorner, kGrey)) << "no saved replays list";
    EXPECT_FALSE(PixelIs(listFrame, kPlayCorner, kGreen)) << "Play is lit on an empty list";
    EXPECT_FALSE(PixelIs(listFrame, kRenameCorner, kBlue)) << "Rename is lit on an empty list";
    EXPECT_FALSE(PixelIs(listFrame, kDeleteCorner, Colour{0.7f, 0.22f, 0.2f})) << "Delete is lit on an empty list";
}

// On the second level, a drive, Stop, Pause and Save replay: the dialog's name field, tapped,
// draws its caret after the name, as a desktop text field does (the player's keyboard is no phone's
// own input box that would show the caret instead).
TEST_F(PlayFromMenu, HeadlessTheReplayNameFieldDrawsItsCaret)
{
    constexpr Point kSaveReplay{270, 190}; // pause screen
    constexpr Point kNameField{480, 215};  // save dialog
    constexpr int kDriveTick = 1180, kStopTick = 1320, kPauseTick = 1360, kSaveTick = 1400, kFieldTick = 1420;
    constexpr int kFieldFrame = 1450;
    RunFolder folder("PlayFromMenuCaret");
    ASSERT_TRUE(folder.made);
    const std::string script = PlayScript() + Tap(kDriveTick, kDrive) + Tap(kStopTick, kDrive) +
                               Tap(kPauseTick, kLevelTwoPause) + Tap(kSaveTick, kSaveReplay) +
                               Tap(kFieldTick, kNameField);
    bool skipped = false;
    const std::vector<FrameImage> frames = RunCaptures(folder.path, {{"field", script, kFieldFrame}}, skipped);
    if (skipped)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(frames.size(), 1u);
    // The tallest dark column in the light field: the caret spans the line, no glyph does.
    int tallest = 0;
    for (int x = 262; x < 698; ++x)
    {
        int dark = 0;
        for (int y = 192; y < 238; ++y)
        {
            const uint8_t* pixel = frames[0].At(x, y);
            dark += int(pixel[0]) + int(pixel[1]) + int(pixel[2]) < 200 ? 1 : 0;
        }
        tallest = std::max(tallest, dark);
    }
    EXPECT_GE(tallest, 22) << "the name field draws no caret";
}

TEST_F(PlayFromMenu, HeadlessAFailedRunsFallPlaysOnBeforeTheResultPanel)
{
    namespace f = failed_run;
    RunFolder folder("PlayFromMenuFailedRun");
    ASSERT_TRUE(folder.made);
    for (const char* name : {"fall", "panel"})
        ASSERT_TRUE(player_process::WriteTutorialDoneProfile(UserDataOf(folder.path, name), "W1L1"));
    auto fallRun = std::async(std::launch::async, [&folder] {
        return RunPreparedScript(folder.path, "fall", f::Script(), f::kFallFrame + 1);
    });
    const PlayerRun panel = RunPreparedScript(folder.path, "panel", f::Script(), f::kPanelFrame + 1);
    const PlayerRun fall = fallRun.get();
    if (panel.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(fall.status, 0) << fall.log;
    ASSERT_EQ(panel.status, 0) << panel.log;
    const FrameImage fallFrame = DecodeFrame(fall.png);
    const FrameImage panelFrame = DecodeFrame(panel.png);
    ASSERT_TRUE(fallFrame.width == 960 && fallFrame.height == 540) << fall.log;
    ASSERT_TRUE(panelFrame.width == 960 && panelFrame.height == 540) << panel.log;
    EXPECT_TRUE(PixelIs(panelFrame, f::kPanelLeft, f::kPanel) && PixelIs(panelFrame, f::kPanelBottom, f::kPanel))
        << "no result panel after the fall\n" << panel.log;
    // The run has ended by then: the driving screen's Stop is gone.
    EXPECT_FALSE(PixelIs(fallFrame, kStopCorner, kRed)) << "the run has not failed yet\n" << fall.log;
    EXPECT_FALSE(PixelIs(fallFrame, f::kPanelLeft, f::kPanel) || PixelIs(fallFrame, f::kPanelBottom, f::kPanel))
        << "the result panel covers the fall\n" << fall.log;
}

// Escape, the engine's Cancel button (the keyboard's Escape, the phone's back key), is each
// screen's way back: from the world list to the title; on the title it asks before quitting, and
// Escape again keeps the game; on a level's building screen it pauses, and on the pause screen it
// resumes. Quit in the question ends the player cleanly, long before its frame limit.
namespace escape_key
{
std::string Escape(int tick)
{
    return std::to_string(tick) + " key escape\n";
}
constexpr int kToTitleTick = 130;
constexpr int kAskTick = 160;
constexpr int kKeepTick = 190;
constexpr int kAskAgainTick = 220;
constexpr int kQuitTick = 240;
constexpr int kQuitFrames = 400;
constexpr Point kQuit{385, 330};        // the question's Quit
constexpr Point kQuitCorner{310, 305};  // inside Quit, off its label
constexpr Point kPlayCorner{340, 225};  // inside the title's Play, off its label
constexpr Point kWorldsBack{30, 470};   // inside the world list's Back
constexpr int kPauseTick = 230;
constexpr int kResumeTick = 270;

std::string Menu()
{
    return "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kPlayTick, kPlay) + Escape(kToTitleTick);
}

std::string Level()
{
    return "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kPlayTick, kPlay) + Tap(kOpenTick, kWorldOneOpen) +
           Tap(kLevelOneTick, kLevelOne) + Escape(kPauseTick);
}
} // namespace escape_key

TEST_F(PlayFromMenu, HeadlessEscapeGoesBackOnEachScreenAndAsksBeforeQuittingOnTheTitle)
{
    namespace e = escape_key;
    RunFolder folder("PlayFromMenuEscape");
    ASSERT_TRUE(folder.made);
    const std::filesystem::path base(folder.path);
    struct Capture
    {
        const char* name;
        std::string script;
        int frame;
        bool tutorialDone;
    };
    const Capture captures[] = {
        {"title", e::Menu(), 150, false},
        {"asked", e::Menu() + e::Escape(e::kAskTick), 180, false},
        {"kept", e::Menu() + e::Escape(e::kAskTick) + e::Escape(e::kKeepTick), 210, false},
        {"paused", e::Level(), 260, true},
        {"resumed", e::Level() + e::Escape(e::kResumeTick), 300, true},
    };
    for (const Capture& capture : captures)
    {
        if (capture.tutorialDone)
        {
            ASSERT_TRUE(player_process::WriteTutorialDoneProfile(UserDataOf(base, capture.name), "W1L1"));
        }
    }
    std::vector<std::future<PlayerRun>> runs;
    for (const Capture& capture : captures)
        runs.push_back(std::async(std::launch::async, [&base, &capture] {
            return capture.tutorialDone ? RunPreparedScript(base, capture.name, capture.script, capture.frame + 1)
                                        : RunScript(base, capture.name, capture.script, capture.frame + 1);
        }));
    // The question answered Quit.
    const std::string quitScript = e::Menu() + e::Escape(e::kAskTick) + e::Escape(e::kKeepTick) +
                                   e::Escape(e::kAskAgainTick) + Tap(e::kQuitTick, e::kQuit);
    const PlayerRun quit = RunScript(base, "quit", quitScript, e::kQuitFrames, kNoCapture);
    std::vector<FrameImage> frames;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const PlayerRun run = runs[i].get();
        if (run.log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(run.status, 0) << captures[i].name << "\n" << run.log;
        frames.push_back(DecodeFrame(run.png));
        ASSERT_EQ(frames.back().width, 960) << captures[i].name << "\n" << run.log;
    }
    EXPECT_TRUE(PixelIs(frames[0], e::kPlayCorner, kMenuBlue)) << "Escape on the world list is not its Back";
    EXPECT_FALSE(PixelIs(frames[0], e::kWorldsBack, kMenuBlue)) << "the world list stays after Escape";
    EXPECT_FALSE(PixelIs(frames[0], e::kQuitCorner, kRed)) << "the title asks before its own Escape";
    EXPECT_TRUE(PixelIs(frames[1], e::kQuitCorner, kRed)) << "Escape on the title does not ask";
    EXPECT_FALSE(PixelIs(frames[2], e::kQuitCorner, kRed)) << "Escape does not take the question back";
    EXPECT_TRUE(PixelIs(frames[2], e::kPlayCorner, kMenuBlue)) << "the title is not back after the question";
    EXPECT_TRUE(PixelIs(frames[3], kResumeCorner, kGreen)) << "Escape on the building screen does not pause";
    EXPECT_FALSE(PixelIs(frames[3], kDriveCorner, kGreen)) << "the building screen stays under the pause";
    EXPECT_TRUE(PixelIs(frames[4], kDriveCorner, kGreen)) << "Escape on the pause screen does not resume";
    EXPECT_FALSE(PixelIs(frames[4], kResumeCorner, kGreen)) << "the pause screen stays after Escape";

    EXPECT_EQ(quit.status, 0) << quit.log;
    EXPECT_TRUE(Contains(quit.log, "Application quit requested")) << quit.log;
    // The run loop ends as at a frame limit, so that the displays and the host go before the process.
    EXPECT_TRUE(Contains(quit.log, "-> applicationWillTerminate()")) << quit.log;
    EXPECT_FALSE(Contains(quit.log, "Mirel player: " + std::to_string(e::kQuitFrames) + " frames run"))
        << "the player ran on to its frame limit after Quit\n" << quit.log;
}

// The Music slider of the options screen, dragged to 0 on a fresh start, silences the music of the
// level played next; the same steps without the drag play it. Both runs write their sound and
// capture the options screen just after the drag, whose music handle then sits at the slider's
// left end.
constexpr Point kOptions{480, 380};           // title
constexpr Point kMusicHandle{469, 180};       // options screen: the music slider's handle at 0.2
constexpr Point kLeftOfMusicSlider{380, 180}; // past the slider's left end
constexpr Point kMusicHandleAtZero{425, 180};
constexpr Point kOptionsBack{480, 415};
constexpr int kOptionsTick = 100;
constexpr int kMusicDragTick = 130;
constexpr int kOptionsBackTick = 160;
constexpr int kMusicPlayTick = 190;
constexpr int kMusicOpenTick = 220;
constexpr int kMusicLevelOneTick = 250;
constexpr int kOptionsFrame = 155;
constexpr int kMusicLastFrame = 640;
constexpr double kLevelSeconds = 4.0; // the end of the sound, all of it on the level's building screen

struct SoundOfRun
{
    PlayerRun run;
    double rms = -1.0; // over the last kLevelSeconds, every channel
};

// The steps from the first start to W1L1's building screen, the music slider dragged to 0 on the
// way when `muteMusic`, with the run's sound read back from its WAV file of 32-bit float samples.
SoundOfRun RunToTheFirstLevelWithSound(const std::filesystem::path& folder, const char* name, bool muteMusic)
{
    std::string script = "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kOptionsTick, kOptions);
    if (muteMusic)
    {
        const auto line = [](int tick, const char* phase, Point at) {
            return std::to_string(tick) + " touch 0 " + phase + " " + std::to_string(at.x) + " " +
                   std::to_string(at.y) + "\n";
        };
        constexpr int kSteps = 10;
        script += line(kMusicDragTick, "began", kMusicHandle);
        for (int i = 1; i <= kSteps; ++i)
            script += line(kMusicDragTick + i, "moved",
                           {kMusicHandle.x + (kLeftOfMusicSlider.x - kMusicHandle.x) * i / kSteps, kMusicHandle.y});
        script += line(kMusicDragTick + kSteps + 1, "ended", kLeftOfMusicSlider);
    }
    script += Tap(kOptionsBackTick, kOptionsBack) + Tap(kMusicPlayTick, kPlay) + Tap(kMusicOpenTick, kWorldOneOpen) +
              Tap(kMusicLevelOneTick, kLevelOne);
    const std::filesystem::path wav = folder / (std::string(name) + ".wav");
    SoundOfRun sound;
    sound.run = RunScript(folder, name, script, kMusicLastFrame, kOptionsFrame, "-audioOut '" + wav.string() + "'");
    const player_sound::Sound heard = player_sound::ReadSound(wav);
    const size_t count = heard.samples.size();
    const size_t window = size_t(kLevelSeconds * heard.rate) * heard.channels;
    if (count < window || window == 0)
        return sound;
    double sum = 0.0;
    for (size_t i = count - window; i < count; ++i)
        sum += double(heard.samples[i]) * double(heard.samples[i]);
    sound.rms = std::sqrt(sum / double(window));
    return sound;
}

TEST_F(PlayFromMenu, HeadlessTheMusicSliderAtZeroSilencesTheLevelsMusic)
{
    RunFolder folder("PlayFromMenuMusic");
    ASSERT_TRUE(folder.made);
    auto mutedRun = std::async(std::launch::async, [&folder] {
        return RunToTheFirstLevelWithSound(folder.path, "muted", true);
    });
    const SoundOfRun plain = RunToTheFirstLevelWithSound(folder.path, "plain", false);
    const SoundOfRun muted = mutedRun.get();
    if (plain.run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(plain.run.status, 0) << plain.run.log;
    ASSERT_EQ(muted.run.status, 0) << muted.run.log;
    // The drag took the handle to the slider's left end, as the player sees it.
    const FrameImage options = DecodeFrame(muted.run.png);
    ASSERT_TRUE(options.width == 960 && options.height == 540) << muted.run.log;
    const uint8_t* handle = options.At(kMusicHandleAtZero.x, kMusicHandleAtZero.y);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_GT(handle[c], 230) << "the music handle is not at 0, channel " << c;
    // The level plays its building music at the default volume, 0.2 (some 0.01 RMS), and none
    // once the slider was at 0.
    EXPECT_GT(plain.rms, 0.005) << plain.run.log;
    EXPECT_LT(muted.rms, 0.0005) << muted.run.log;
}


// The menus sound as they are played through: the menu's music from its first screen on, at the
// music option's default volume, and a click at every tap on a control, on each of the screens:
// language, title, options, worlds, shop and levels.
namespace menu_sounds
{
constexpr Point kShop{850, 495};     // world list: across from Back
constexpr Point kShopBack{110, 495}; // shop
struct ScreenTap
{
    const char* screen; // the screen the tap is on
    int tick;
    Point at;
};
constexpr ScreenTap kTaps[] = {{"language", kEnglishTick, kEnglish}, {"title", 100, kOptions},
                               {"options", 160, kOptionsBack},       {"title", 190, kPlay},
                               {"worlds", 220, kShop},               {"shop", 250, kShopBack},
                               {"worlds", 280, kWorldOneOpen}};
constexpr int kFrames = 340; // on the level list, before any level is tapped
// A headless run with a frame limit writes 1/60 s of sound a frame, and a tap sounds within a few
// frames of its tick.
constexpr double kSecondsPerTick = 1.0 / 60.0;
constexpr double kClickWindow = 0.25;
// Music alone, some 0.01 RMS at the default volume, with peaks of some 0.04; a click peaks far
// above it.
constexpr double kMinMusicRms = 0.004;
constexpr float kMinClickPeak = 0.15f;

} // namespace menu_sounds

TEST_F(PlayFromMenu, HeadlessTheMenusPlayTheirMusicAndEveryTapOnAControlClicks)
{
    namespace m = menu_sounds;
    RunFolder folder("PlayFromMenuSounds");
    ASSERT_TRUE(folder.made);
    std::string script = "screen 960 540 1\n";
    for (const m::ScreenTap& tap : m::kTaps)
        script += Tap(tap.tick, tap.at);
    const std::filesystem::path wav = std::filesystem::path(folder.path) / "menus.wav";
    const PlayerRun run = RunScript(folder.path, "menus", script, m::kFrames, 0, "-audioOut '" + wav.string() + "'");
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(run.status, 0) << run.log;
    const player_sound::Sound sound = player_sound::ReadSound(wav);
    ASSERT_GT(sound.rate, 0u) << run.log;
    // The music between the taps, clear of their clicks, and on the last screen.
    double from = 0.2;
    for (const m::ScreenTap& tap : m::kTaps)
    {
        const double at = tap.tick * m::kSecondsPerTick;
        EXPECT_GT(sound.Rms(from, at - 0.1 - from), m::kMinMusicRms) << "no music on the " << tap.screen << " screen";
        EXPECT_GT(sound.Peak(at - 0.05, m::kClickWindow), m::kMinClickPeak)
            << "no click for the tap on the " << tap.screen << " screen at tick " << tap.tick;
        from = at + m::kClickWindow;
    }
    EXPECT_GT(sound.Rms(from, m::kFrames * m::kSecondsPerTick - 0.1 - from), m::kMinMusicRms)
        << "no music on the level list";
}

// W1L1 won as above, then its replay watched from the result and left by Back, and Retry: the
// building screen after it holds no car of the replay, and the next drive is the first drive again,
// frame for frame, with no copy of the replay's cars left in the scene.
namespace watch_replay_and_retry
{
constexpr Point kWatchReplay{480, 315}; // result
constexpr Point kBack{480, 128};        // the result's replay screen
constexpr Point kRetry{310, 380};       // result
constexpr int kWatchTick = kContinueTick;
constexpr int kBackTick = 1110;
constexpr int kRetryTick = 1170;
constexpr int kSecondDriveTick = 1250;
// Captured frames: the replay playing under its screen; building after Retry; each drive as far
// after its own Drive.
constexpr int kReplayFrame = 1080;
constexpr int kBuildingFrame = 1230;
constexpr int kIntoDrive = 200;

// The play script up to the result, then the replay watched, Back, Retry and Drive again.
std::string Script()
{
    const std::string play = PlayScript();
    const std::string head = play.substr(0, play.find("\n" + std::to_string(kContinueTick) + " ") + 1);
    return head + Tap(kWatchTick, kWatchReplay) + Tap(kBackTick, kBack) + Tap(kRetryTick, kRetry) +
           Tap(kSecondDriveTick, kDrive);
}

PlayerRun Run(const std::filesystem::path& folder, const std::string& name, int captureFrame)
{
    return RunScript(folder, name, Script(), captureFrame + 1);
}
} // namespace watch_replay_and_retry

TEST_F(PlayFromMenu, HeadlessRetryAfterTheWatchedReplayBuildsAndDrivesWithoutItsCars)
{
    namespace w = watch_replay_and_retry;
    RunFolder folder("PlayFromMenuReplayRetry");
    ASSERT_TRUE(folder.made);
    struct Capture
    {
        const char* name;
        int frame;
    };
    const Capture captures[] = {{"replay", w::kReplayFrame},
                                {"building", w::kBuildingFrame},
                                {"firstDrive", kDriveTick + w::kIntoDrive},
                                {"secondDrive", w::kSecondDriveTick + w::kIntoDrive}};
    std::vector<std::future<PlayerRun>> runs;
    for (const Capture& capture : captures)
        runs.push_back(std::async(std::launch::async, [&folder, capture] {
            return w::Run(folder.path, capture.name, capture.frame);
        }));
    std::vector<PlayerRun> done;
    for (std::future<PlayerRun>& run : runs)
        done.push_back(run.get());
    if (done[0].log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    std::vector<FrameImage> frames;
    for (size_t i = 0; i < done.size(); ++i)
    {
        ASSERT_EQ(done[i].status, 0) << captures[i].name << "\n" << done[i].log;
        frames.push_back(DecodeFrame(done[i].png));
        ASSERT_EQ(frames[i].width, 960) << captures[i].name << "\n" << done[i].log;
    }
    // The replay's screen is up, its Back button where the script taps it.
    const uint8_t* back = frames[0].At(w::kBack.x, w::kBack.y - 20);
    const uint8_t backGreen[3] = {51, 158, 77};
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(back[c], backGreen[c], kGoldenChannelStep) << "no replay screen, channel " << c << "\n"
                                                               << done[0].log;

    EXPECT_EQ(car_pixels::CountCarPixels(frames[1]), 0) << "the replay's cars stay in the building scene\n"
                                                        << done[1].log;
    FrameImage diff;
    const int64_t allowed = int64_t(kGoldenPixelShare * 960.0 * 540.0);
    EXPECT_LE(CompareFrames(frames[3], frames[2], diff), allowed)
        << "the drive after Retry is not the first drive again\n" << done[3].log;
    EXPECT_GT(car_pixels::CountCarPixels(frames[3]), 0) << "the second drive shows no cars";
}

// The replay watched from W1L1's result frames the run as the live run's camera did, following the
// cars over the bridge, clear of the replay screen's panel above and its bar below: at three
// moments of the replay the cars are on screen, between the two and away from the frame's sides.
namespace replay_framing
{
constexpr int kPanelBottom = 178; // the replay screen's panel, from the top
constexpr int kBarTop = 450;      // the replay bar, at the bottom
constexpr int kSideMargin = 160;
constexpr int kMinCarPixels = 50;
constexpr int kFrames[] = {1160, 1230, 1300};

struct CarSpot
{
    int64_t count = 0;
    double x = 0.0, y = 0.0;
};

// How many car pixels the frame shows and their centre.
CarSpot FindCars(const FrameImage& frame)
{
    CarSpot spot;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            if (car_pixels::IsCarRed(frame.At(x, y)))
            {
                ++spot.count;
                spot.x += x;
                spot.y += y;
            }
    if (spot.count > 0)
    {
        spot.x /= double(spot.count);
        spot.y /= double(spot.count);
    }
    return spot;
}
} // namespace replay_framing

TEST_F(PlayFromMenu, HeadlessTheWatchedReplayFramesTheRunClearOfItsPanels)
{
    namespace r = replay_framing;
    namespace w = watch_replay_and_retry;
    RunFolder folder("PlayFromMenuReplayFraming");
    ASSERT_TRUE(folder.made);
    // The play script up to the result, then Watch replay and nothing more.
    const std::string play = PlayScript();
    const std::string script = play.substr(0, play.find("\n" + std::to_string(kContinueTick) + " ") + 1) +
                               Tap(w::kWatchTick, w::kWatchReplay);
    std::vector<std::future<PlayerRun>> runs;
    for (int frame : r::kFrames)
        runs.push_back(std::async(std::launch::async, [&folder, &script, frame] {
            return RunScript(folder.path, "replay" + std::to_string(frame), script, frame + 1);
        }));
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const PlayerRun run = runs[i].get();
        if (run.log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        SCOPED_TRACE("frame " + std::to_string(r::kFrames[i]));
        ASSERT_EQ(run.status, 0) << run.log;
        const FrameImage frame = DecodeFrame(run.png);
        ASSERT_EQ(frame.width, 960) << run.log;
        const r::CarSpot cars = r::FindCars(frame);
        ASSERT_GT(cars.count, r::kMinCarPixels) << "the replay's cars are not on screen";
        EXPECT_GT(cars.y, r::kPanelBottom);
        EXPECT_LT(cars.y, r::kBarTop);
        EXPECT_GT(cars.x, r::kSideMargin);
        EXPECT_LT(cars.x, 960 - r::kSideMargin);
    }
}

// W1L1 won as above, its achievement announced by the platform's completion banner over the
// result, clear of the result's heading; then Continue, Back to the world list and the title, and
// the title's Achievements: the platform's achievements page lists the won level's achievement
// completed under its title, not its id, and its Done takes the page away again, back to the
// title. The same in German: the banner and the page speak it.
namespace achievements_view
{
constexpr Point kLevelsBack{110, 495};   // level list
constexpr Point kWorldsBack{110, 495};   // world list
constexpr Point kAchievements{480, 475}; // title, under Options
constexpr Point kDone{900, 32};          // the achievements page, top right
constexpr int kLevelsBackTick = 1090;
constexpr int kWorldsBackTick = 1120;
constexpr int kAchievementsTick = 1150;
constexpr int kDoneTick = 1220;
// Captured frames: the banner over the result (the achievement is reported as the result comes
// up; the banner stays three seconds of game time), the page, and the title after Done.
constexpr int kBannerFrame = 960;
constexpr int kPageFrame = 1190;
constexpr int kTitleFrame = 1260;

constexpr Point kBannerEnd{230, 14};     // inside the banner's one line at the top, off its text
constexpr Point kResultHeading{230, 60}; // the result panel's heading row, left of its text
constexpr Colour kBanner{0.16f, 0.17f, 0.2f};
constexpr Point kGerman{610, 310}; // language screen, first start
constexpr Point kPageBackground{480, 300};
constexpr Colour kPageWhite{0.93f, 0.93f, 0.95f};
constexpr Point kFirstRowBar{880, 110}; // the end of the first row's progress bar
constexpr Point kTitlePlay{400, 240};   // title: inside Play, off its label

std::string Script()
{
    const std::string play = PlayScript();
    const std::string head = play.substr(0, play.find("\n" + std::to_string(kLevelTwoTick) + " ") + 1);
    return head + Tap(kLevelsBackTick, kLevelsBack) + Tap(kWorldsBackTick, kWorldsBack) +
           Tap(kAchievementsTick, kAchievements) + Tap(kDoneTick, kDone);
}

// The same with German chosen on the language screen.
std::string GermanScript()
{
    std::string script = Script();
    const std::string english = Tap(kEnglishTick, kEnglish);
    return script.replace(script.find(english), english.size(), Tap(kEnglishTick, kGerman));
}
} // namespace achievements_view

TEST_F(PlayFromMenu, HeadlessTheWonLevelsAchievementIsAnnouncedAndListedOnThePlatformsAchievementsPage)
{
    namespace a = achievements_view;
    RunFolder folder("PlayFromMenuAchievements");
    ASSERT_TRUE(folder.made);
    struct Capture
    {
        const char* name;
        int frame;
        bool german;
    };
    const Capture captures[] = {{"banner", a::kBannerFrame, false},
                                {"page", a::kPageFrame, false},
                                {"title", a::kTitleFrame, false},
                                {"banner-de", a::kBannerFrame, true},
                                {"page-de", a::kPageFrame, true}};
    std::vector<std::future<PlayerRun>> runs;
    for (const Capture& capture : captures)
        runs.push_back(std::async(std::launch::async, [&folder, capture] {
            return RunScript(folder.path, capture.name, capture.german ? a::GermanScript() : a::Script(),
                             capture.frame + 1);
        }));
    std::vector<PlayerRun> done;
    for (std::future<PlayerRun>& run : runs)
        done.push_back(run.get());
    if (done[0].log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    std::vector<FrameImage> frames;
    for (size_t i = 0; i < done.size(); ++i)
    {
        ASSERT_EQ(done[i].status, 0) << captures[i].name << "\n" << done[i].log;
        frames.push_back(DecodeFrame(done[i].png));
        ASSERT_EQ(frames[i].width, 960) << captures[i].name << "\n" << done[i].log;
    }
    // The banner's dark line at the top, above the result's heading.
    EXPECT_TRUE(PixelIs(frames[0], a::kBannerEnd, a::kBanner)) << "no completion banner over the result";
    EXPECT_FALSE(PixelIs(frames[0], a::kResultHeading, a::kBanner)) << "the banner covers the result's heading";
    // The German banner's line says something else than the English one (the same title under
    // another heading).
    int64_t differing = 0;
    for (int y = 2; y < 26; ++y)
        for (int x = 200; x < 760; ++x)
            differing += std::memcmp(frames[0].At(x, y), frames[3].At(x, y), 3) != 0 ? 1 : 0;
    EXPECT_TRUE(PixelIs(frames[3], a::kBannerEnd, a::kBanner)) << "no completion banner in German";
    EXPECT_GT(differing, 200) << "the banner stays English in German";
    // The page, as its golden picture has it: the achievement's row, its bar full and "Completed".
    EXPECT_TRUE(PixelIs(frames[1], a::kPageBackground, a::kPageWhite)) << "no achievements page\n" << done[1].log;
    EXPECT_TRUE(PixelIs(frames[1], a::kFirstRowBar, {0.0f, 0.48f, 1.0f})) << "the achievement is not complete";
    const std::string failure =
        golden_frames::CheckGoldenFrame(done[1].png, MIREL_GOLDEN_FRAMES_DIR, MIREL_FRAMES_OUTPUT_DIR, "achievements");
    EXPECT_TRUE(failure.empty()) << "frame " << a::kPageFrame << ": " << failure;
    const std::string germanFailure = golden_frames::CheckGoldenFrame(done[4].png, MIREL_GOLDEN_FRAMES_DIR,
                                                                      MIREL_FRAMES_OUTPUT_DIR, "achievements-de");
    EXPECT_TRUE(germanFailure.empty()) << "frame " << a::kPageFrame << " in German: " << germanFailure;
    // Done: the title again, and the page is gone.
    EXPECT_TRUE(PixelIs(frames[2], a::kTitlePlay, kMenuBlue)) << "no title after Done\n" << done[2].log;
    EXPECT_FALSE(PixelIs(frames[2], a::kPageBackground, a::kPageWhite)) << "the page stays after Done";
}

// The platform keeps the player's achievements in the data folder: W1L1 won, Quit, and a second
// start on the same folder lists the achievement completed on the title's achievements page; a
// damaged record is set aside and the page starts empty, and the run goes on.
TEST_F(PlayFromMenu, HeadlessTheWonLevelsAchievementIsKeptForTheNextStartOnTheSameDataFolder)
{
    namespace a = achievements_view;
    constexpr int kRestartAchievementsTick = 100;
    constexpr int kRestartPageFrame = 140;
    RunFolder folder("PlayFromMenuAchievementsKept");
    ASSERT_TRUE(folder.made);
    const PlayerRun won = RunScript(folder.path, "kept", a::Script(), a::kBannerFrame + 1);
    if (won.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(won.status, 0) << won.log;
    const std::filesystem::path record = UserDataOf(folder.path, "kept") / "Mirel" / "GameCenter.dat";
    ASSERT_TRUE(std::filesystem::exists(record)) << won.log;

    const std::string restart = "screen 960 540 1\n" + Tap(kRestartAchievementsTick, a::kAchievements);
    const PlayerRun again = RunPreparedScript(folder.path, "kept", restart, kRestartPageFrame + 1);
    ASSERT_EQ(again.status, 0) << again.log;
    const FrameImage page = DecodeFrame(again.png);
    EXPECT_TRUE(PixelIs(page, a::kPageBackground, a::kPageWhite)) << "no achievements page\n" << again.log;
    EXPECT_TRUE(PixelIs(page, a::kFirstRowBar, {0.0f, 0.48f, 1.0f})) << "the achievement is forgotten\n" << again.log;

    // Cut off in its middle, as a crash of a writer that wrote in place would leave it.
    const std::uintmax_t size = std::filesystem::file_size(record);
    std::filesystem::resize_file(record, size / 2);
    const PlayerRun damaged = RunPreparedScript(folder.path, "kept", restart, kRestartPageFrame + 1);
    ASSERT_EQ(damaged.status, 0) << damaged.log;
    const FrameImage empty = DecodeFrame(damaged.png);
    EXPECT_TRUE(PixelIs(empty, a::kPageBackground, a::kPageWhite)) << "no achievements page\n" << damaged.log;
    EXPECT_FALSE(PixelIs(empty, a::kFirstRowBar, {0.0f, 0.48f, 1.0f})) << "a damaged record's achievement is listed";
    EXPECT_TRUE(std::filesystem::exists(record.string() + ".damaged")) << damaged.log;
    EXPECT_NE(damaged.log.find("is damaged"), std::string::npos) << damaged.log;
}

// A second player started on the data folder that a first one runs on is told and ends, before it
// starts its engine, with a non-zero status; the first runs on to its end, and a player started
// after that runs.
TEST_F(PlayFromMenu, HeadlessASecondPlayerOnTheSameDataFolderIsToldAndEnds)
{
    RunFolder folder("PlayFromMenuSecondPlayer");
    ASSERT_TRUE(folder.made);
    const std::filesystem::path userData = UserDataOf(folder.path, "first");
    const std::filesystem::path lock = userData / "Mirel" / "player.lock";
    const auto run = [&](const char* name, int frames) {
        const std::filesystem::path script = std::filesystem::path(folder.path) / (std::string(name) + ".txt");
        const std::filesystem::path out = std::filesystem::path(folder.path) / (std::string(name) + ".log");
        std::ofstream(script) << "screen 960 540 1\n";
        const std::string command = "XDG_DATA_HOME='" + userData.string() + "' timeout -k 5 60 '" + MIREL_PLAYER +
                                    "' -batchmode -hostScript '" + script.string() + "' -frameLimit " +
                                    std::to_string(frames) + " > '" + out.string() + "' 2>&1";
        return player_process::RunPlayerCommand(command, out, {});
    };
    std::future<PlayerRun> first = std::async(std::launch::async, [&] { return run("first", 900); });
    // The first player holds the lock once it has written its process id into the lock file.
    for (int wait = 0; wait < 400 && (!std::filesystem::exists(lock) || std::filesystem::file_size(lock) == 0); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_GT(std::filesystem::file_size(lock), 0u) << "the first player took no lock";
    const PlayerRun second = run("second", 60);
    const PlayerRun firstRun = first.get();
    if (firstRun.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    EXPECT_EQ(second.status, 1) << second.log;
    EXPECT_NE(second.log.find("Another Mirel player (process "), std::string::npos) << second.log;
    EXPECT_NE(second.log.find("is running on the data folder"), std::string::npos) << second.log;
    EXPECT_EQ(second.log.find("Mirel player:"), std::string::npos) << "the second player started\n" << second.log;
    EXPECT_EQ(firstRun.status, 0) << firstRun.log;
    const PlayerRun third = run("third", 60);
    EXPECT_EQ(third.status, 0) << "the lock outlived the first player\n" << third.log;
}

// Escape on the title's achievements page closes it as its Done does, and the title under it takes
// no key while the page is up: after that Escape the title shows no question; the next Escape is
// the title's own and asks before quitting.
TEST_F(PlayFromMenu, HeadlessEscapeOnTheAchievementsPageClosesItAndTheTitleUnderItTakesNoKey)
{
    namespace a = achievements_view;
    namespace e = escape_key;
    constexpr int kAchievementsTick = 100;
    constexpr int kCloseTick = 150;
    constexpr int kAskTick = 190;
    RunFolder folder("PlayFromMenuAchievementsEscape");
    ASSERT_TRUE(folder.made);
    const std::string closed =
        "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kAchievementsTick, a::kAchievements) + e::Escape(kCloseTick);
    bool skipped = false;
    const std::vector<FrameImage> frames = RunCaptures(folder.path,
                                                       {{"page", closed, kCloseTick - 10},
                                                        {"closed", closed, kCloseTick + 20},
                                                        {"asked", closed + e::Escape(kAskTick), kAskTick + 20}},
                                                       skipped);
    if (skipped)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(PixelIs(frames[0], a::kPageBackground, a::kPageWhite)) << "no achievements page";
    EXPECT_FALSE(PixelIs(frames[1], a::kPageBackground, a::kPageWhite)) << "Escape does not close the page";
    EXPECT_FALSE(PixelIs(frames[1], e::kQuitCorner, kRed)) << "the title took the page's Escape and asks to quit";
    EXPECT_TRUE(PixelIs(frames[1], e::kPlayCorner, kMenuBlue)) << "the title is not back after the page";
    EXPECT_TRUE(PixelIs(frames[2], e::kQuitCorner, kRed)) << "Escape on the title after the page does not ask";
}

// At 640 x 480 (4:3) the menu fits the screen's width: the level list's row of six cards and its
// Back lie inside the frame with the background beside them, not cut at both sides.
TEST_F(PlayFromMenu, HeadlessAt640By480TheLevelListFitsTheScreen)
{
    RunFolder folder("PlayFromMenu640");
    ASSERT_TRUE(folder.made);
    constexpr Point kEnglish640{222, 271};
    constexpr Point kPlay640{320, 233};
    constexpr Point kWorldOneOpen640{220, 300};
    const std::string script = "screen 640 480 1\n" + Tap(kEnglishTick, kEnglish640) + Tap(kPlayTick, kPlay640) +
                               Tap(kOpenTick, kWorldOneOpen640);
    const PlayerRun run = RunScript(folder.path, "small", script, kMenuFrame + 11);
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(run.status, 0) << run.log;
    const FrameImage frame = DecodeFrame(run.png);
    ASSERT_TRUE(frame.width == 640 && frame.height == 480) << run.log;
    constexpr Colour kBackground{0.12f, 0.16f, 0.22f};
    constexpr Colour kSelectedCard{0.18f, 0.5f, 0.32f};
    constexpr Colour kCard{0.07f, 0.13f, 0.22f};
    struct Case
    {
        const char* what;
        Point inside, beyond;
        Colour colour;
    };
    const Case cases[] = {
        {"Back", {16, 390}, {2, 390}, kMenuBlue},
        {"the first card", {30, 240}, {2, 240}, kSelectedCard},
        {"the last card", {605, 240}, {637, 240}, kCard},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(PixelIs(frame, c.inside, c.colour)) << c.what << " is not where it fits\n" << run.log;
        EXPECT_TRUE(PixelIs(frame, c.beyond, kBackground)) << c.what << " runs off the screen";
    }
}

// The options screen marks the language in use apart from the other: its button green, the other
// the menu's blue; Deutsch tapped, the marks change places.
TEST_F(PlayFromMenu, HeadlessTheOptionsMarkTheLanguageInUse)
{
    constexpr Point kOptions{480, 380};       // title
    constexpr Point kGermanButton{630, 310};  // options screen
    constexpr Point kEnglishCorner{405, 290}; // inside English, off its label
    constexpr Point kGermanCorner{565, 290};  // inside Deutsch, off its label
    constexpr int kOptionsTick = 100;
    constexpr int kGermanTick = 140;
    RunFolder folder("PlayFromMenuLanguageMark");
    ASSERT_TRUE(folder.made);
    const std::string options = "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kOptionsTick, kOptions);
    bool skipped = false;
    const std::vector<FrameImage> frames = RunCaptures(
        folder.path,
        {{"english", options, kGermanTick - 1}, {"german", options + Tap(kGermanTick, kGermanButton), kGermanTick + 30}},
        skipped);
    if (skipped)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(frames.size(), 2u);
    const FrameImage& inEnglish = frames[0];
    const FrameImage& inGerman = frames[1];
    EXPECT_TRUE(PixelIs(inEnglish, kEnglishCorner, kGreen)) << "English in use is not marked";
    EXPECT_TRUE(PixelIs(inEnglish, kGermanCorner, kMenuBlue)) << "Deutsch is marked while English is in use";
    EXPECT_TRUE(PixelIs(inGerman, kGermanCorner, kGreen)) << "Deutsch in use is not marked";
    EXPECT_TRUE(PixelIs(inGerman, kEnglishCorner, kMenuBlue)) << "English stays marked after Deutsch";
}

// The same game played by the window's mouse, headless: every tap a click, and each drag let go
// exactly on the joint the tutorial's step names, as a mouse user does it. A link ends where the
// pointer lets go, so the steps accept the bridge they ask for and level 1 is won and stored.
std::string MouseScript()
{
    using host_script::MouseDoubleTap;
    using host_script::MouseDrag;
    using host_script::MouseTap;
    return "screen 960 540 1\n" + MouseTap(kEnglishTick, kEnglish) + MouseTap(kPlayTick, kPlay) +
           MouseTap(kOpenTick, kWorldOneOpen) + MouseTap(kLevelOneTick, kLevelOne) +
           MouseTap(kTutorialContinueTick, kTutorialContinue) + MouseDoubleTap(kClearTick, kMiddleJoint) +
           MouseDrag(kFirstDragTick, kNearBank, kMiddleJoint) +
           MouseDrag(kFirstDragTick + kDragTicks, kMiddleJoint, kFarBank) +
           MouseDrag(kFirstDragTick + 2 * kDragTicks, kLowAnchor, kMiddleJoint) + MouseTap(kDriveTick, kDrive) +
           MouseTap(kContinueTick, kContinue) + MouseTap(kLevelTwoTick, kLevelTwo);
}

TEST_F(PlayFromMenu, ByMouseTheDragsEndOnTheTutorialsJointsAndTheFirstLevelIsWon)
{
    RunFolder folder("PlayFromMenuMouse");
    ASSERT_TRUE(folder.made);
    const std::filesystem::path base(folder.path);
    const std::filesystem::path userData = UserDataOf(base, "mouse");
    const PlayerRun run = RunScript(base, "mouse", MouseScript(), kLastFrame);
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ExpectLevelOneWonAndStored(userData, run);
    ExpectBuildingScreen(run, "level 2 was not loaded after the mouse's run");
}


// The world list's second world is locked and costs 5000 coins; a new player has none. Buy there
// does nothing; the world list's Shop sells a pack of 6000 through the desktop's stand-in store,
// whose purchase answers half a second later while the shop shows it busy. Leaving the shop and
// coming back hands the shop the store's finished purchases again (a second delivery of the same
// purchase), which credits nothing more; Buy on world 2 then unlocks it for its price.
namespace shop_purchase
{
constexpr Point kWorldTwoBuy{630, 390}; // world list: the second world's Buy
constexpr Point kShop{850, 495};        // world list: across from Back
constexpr Point kPack{480, 210};        // shop: the coin pack
constexpr Point kShopBack{110, 495};    // shop
constexpr int kEarlyBuyTick = 130;
constexpr int kShopTick = 150;
constexpr int kPackTick = 175;
constexpr int kBusyFrame = 185; // before the store answers
constexpr int kBackTick = 230;
constexpr int kShopAgainTick = 255;
constexpr int kBackAgainTick = 280;
constexpr int kBuyTick = 305;
constexpr int kFrames = 340;

std::string Script()
{
    return "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kPlayTick, kPlay) +
           Tap(kEarlyBuyTick, kWorldTwoBuy) + Tap(kShopTick, kShop) + Tap(kPackTick, kPack) +
           Tap(kBackTick, kShopBack) + Tap(kShopAgainTick, kShop) + Tap(kBackAgainTick, kShopBack) +
           Tap(kBuyTick, kWorldTwoBuy);
}

int32_t Stored(const Ref<Game::Persistence::CheckedIntValue>& value)
{
    int32_t number = -1;
    return !value.IsNull() && value->TryGet(number) ? number : -1;
}

bool WorldUnlocked(const Ref<Game::Persistence::ProfileModel>& model, const char* id)
{
    for (const Ref<Game::Persistence::LevelGroupRecord>& group : *model->levelGroups)
        if (!group->id.IsNull() && SR::ToUTF8(group->id.Get()) == id)
            return group->flag;
    return false;
}
} // namespace shop_purchase

TEST_F(PlayFromMenu, HeadlessAPackBoughtInTheShopIsCreditedOnceAndBuysTheSecondWorld)
{
    namespace s = shop_purchase;
    RunFolder folder("PlayFromMenuShop");
    ASSERT_TRUE(folder.made);
    const PlayerRun run = RunScript(folder.path, "shop", s::Script(), s::kFrames, s::kBusyFrame);
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(run.status, 0) << run.log;
    // The shop took the purchase and was handed it twice, at the answer and on coming back.
    EXPECT_GE(CountOf(run.log, "Delivered: coins6000"), 2u) << run.log;
    const Ref<Game::Persistence::ProfileModel> model = player_process::ReadStoredProfile(UserDataOf(folder.path, "shop"));
    ASSERT_FALSE(model.IsNull()) << run.log;
    EXPECT_EQ(s::Stored(model->purchaseCount), 1);
    EXPECT_EQ(s::Stored(model->purchasedCurrency), 6000);
    // A new player's 100 coins, the pack's 6000, less world 2's price.
    EXPECT_EQ(s::Stored(model->currency), 100 + 6000 - 5000);
    EXPECT_TRUE(s::WorldUnlocked(model, "W2"));
}

// The shop's pack shows the store's price under its name, and a purchase that went through says so
// in a notice with OK; the simulated store's title naming no amount is no warning for a pack with
// its own amount. In German the price is written as German writes it, "1,00 €" for "1.00 €": the
// price lines differ in the separator's few pixels only.
TEST_F(PlayFromMenu, HeadlessTheShopShowsThePacksPriceAndSaysThatThePurchaseWentThrough)
{
    namespace s = shop_purchase;
    constexpr int kShopTick = 130;
    constexpr int kPackTick = 220;
    RunFolder folder("PlayFromMenuShopWords");
    ASSERT_TRUE(folder.made);
    const std::string shop = "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kPlayTick, kPlay) +
                             Tap(kShopTick, s::kShop);
    std::string german = shop;
    german.replace(german.find(Tap(kEnglishTick, kEnglish)), Tap(kEnglishTick, kEnglish).size(),
                   Tap(kEnglishTick, achievements_view::kGerman));
    bool skipped = false;
    const std::vector<FrameImage> frames =
        RunCaptures(folder.path,
                    {{"shop", shop, kShopTick + 70},
                     {"bought", shop + Tap(kPackTick, s::kPack), kPackTick + 110},
                     {"shop-de", german, kShopTick + 70}},
                    skipped);
    if (skipped)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(frames.size(), 3u);
    // Near-white text pixels in a band of the frame.
    const auto textPixels = [](const FrameImage& frame, int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += frame.At(x, y)[0] > 200 && frame.At(x, y)[1] > 200 && frame.At(x, y)[2] > 200 ? 1 : 0;
        return count;
    };
    EXPECT_GT(textPixels(frames[0], 400, 228, 560, 252), 20) << "the pack shows no price under its name";
    EXPECT_GT(textPixels(frames[2], 400, 228, 560, 252), 20) << "the pack shows no price in German";
    int differing = 0;
    for (int y = 228; y < 252; ++y)
        for (int x = 400; x < 560; ++x)
            differing += std::memcmp(frames[0].At(x, y), frames[2].At(x, y), 3) != 0 ? 1 : 0;
    EXPECT_GT(differing, 0) << "the German price is written as the English one";
    EXPECT_LT(differing, 120) << "the German price line says more than its separator";
    EXPECT_EQ(textPixels(frames[0], 240, 315, 720, 345), 0) << "a notice before any purchase";
    EXPECT_GT(textPixels(frames[1], 240, 315, 720, 345), 100) << "the purchase says nothing on screen";
    EXPECT_TRUE(PixelIs(frames[1], Point{400, 372}, kMenuBlue)) << "no OK under the purchase's notice";
    const std::string log = player_process::ReadAll(folder.path + "/bought.log");
    EXPECT_EQ(CountOf(log, "Delivered: coins6000"), 1u) << log;
    EXPECT_EQ(CountOf(log, "No amount in the title"), 0u) << log;
}

// The pack bought, Back to the world list and Buy on world 2 straight away: the card turns to its
// Open button at once, where Locked, the price and Buy stood, and the list's coin count below the
// cards goes from the 6100 the player held to the 1100 left.
namespace world_card
{
constexpr int kBuyTick = 255;
constexpr int kBeforeBuyFrame = 252;
constexpr int kAfterBuyFrame = 340;
// Inside world 2's Open button, left of where the price's label stands on the locked card; and
// inside its Buy button, below where Open reaches.
constexpr Point kOpenCorner{540, 330};
constexpr Point kBuyCorner{540, 410};
constexpr Colour kBuyOrange{0.75f, 0.5f, 0.15f};
// The coin count's place, right of its label between Back and Shop.
constexpr int kCoinsLeft = 485, kCoinsRight = 600, kCoinsTop = 478, kCoinsBottom = 512;

std::string Script()
{
    namespace s = shop_purchase;
    return "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kPlayTick, kPlay) + Tap(s::kShopTick, s::kShop) +
           Tap(s::kPackTick, s::kPack) + Tap(s::kBackTick, s::kShopBack) + Tap(kBuyTick, s::kWorldTwoBuy);
}

// The count's text pixels (near white) and the mask of where they are.
std::vector<bool> CoinTextPixels(const FrameImage& frame, int& count)
{
    std::vector<bool> mask;
    count = 0;
    for (int y = kCoinsTop; y < kCoinsBottom; ++y)
        for (int x = kCoinsLeft; x < kCoinsRight; ++x)
        {
            const uint8_t* pixel = frame.At(x, y);
            const bool text = pixel[0] > 150 && pixel[1] > 150 && pixel[2] > 150;
            mask.push_back(text);
            count += text;
        }
    return mask;
}
} // namespace world_card

TEST_F(PlayFromMenu, HeadlessAWorldBoughtOnItsCardShowsItOpenAtOnceAndTheListTheCoinsLeft)
{
    namespace w = world_card;
    RunFolder folder("PlayFromMenuWorldCard");
    ASSERT_TRUE(folder.made);
    auto beforeRun = std::async(std::launch::async, [&folder] {
        return RunScript(folder.path, "before", w::Script(), w::kBeforeBuyFrame + 1);
    });
    const PlayerRun after = RunScript(folder.path, "after", w::Script(), w::kAfterBuyFrame + 1);
    const PlayerRun before = beforeRun.get();
    if (after.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(before.status, 0) << before.log;
    ASSERT_EQ(after.status, 0) << after.log;
    const FrameImage beforeFrame = DecodeFrame(before.png);
    const FrameImage afterFrame = DecodeFrame(after.png);
    ASSERT_TRUE(beforeFrame.width == 960 && beforeFrame.height == 540) << before.log;
    ASSERT_TRUE(afterFrame.width == 960 && afterFrame.height == 540) << after.log;

    EXPECT_TRUE(PixelIs(beforeFrame, w::kBuyCorner, w::kBuyOrange)) << "world 2 is not for sale before Buy";
    EXPECT_TRUE(PixelIs(afterFrame, w::kOpenCorner, kMenuBlue)) << "world 2's card does not show Open after Buy";
    EXPECT_FALSE(PixelIs(afterFrame, w::kBuyCorner, w::kBuyOrange)) << "world 2's card still shows Buy";
    const Ref<Game::Persistence::ProfileModel> model =
        player_process::ReadStoredProfile(UserDataOf(folder.path, "after"));
    ASSERT_FALSE(model.IsNull()) << after.log;
    EXPECT_TRUE(shop_purchase::WorldUnlocked(model, "W2"));

    int beforeCount = 0, afterCount = 0;
    const std::vector<bool> beforeText = w::CoinTextPixels(beforeFrame, beforeCount);
    const std::vector<bool> afterText = w::CoinTextPixels(afterFrame, afterCount);
    // Four digits at the list's size are some 200 pixels of text.
    EXPECT_GT(beforeCount, 80) << "no coin count on the world list";
    EXPECT_GT(afterCount, 80) << "no coin count on the world list after Buy";
    int differing = 0;
    for (size_t i = 0; i < beforeText.size(); ++i)
        differing += beforeText[i] != afterText[i];
    EXPECT_GT(differing, 40) << "the coin count did not change with the purchase";
}


// Buy on world 2's card with the first start's 100 coins buys nothing and says so over the card,
// in the game's language, with a button that opens the shop.
TEST_F(PlayFromMenu, HeadlessAWorldBoughtWithTooFewCoinsSaysSoAndOffersTheShop)
{
    namespace s = shop_purchase;
    constexpr Point kGerman{610, 310};      // language screen, first start
    constexpr Point kNoticeShop{630, 332};  // world 2's card: the notice's Shop button
    constexpr Point kNoticeCorner{505, 275}; // inside the notice, off its text and button
    constexpr Colour kNoticeRed{0.3f, 0.12f, 0.12f};
    constexpr int kBuyTick = 150, kNoticeFrame = 190, kShopTick = 200, kShopFrame = 240;
    RunFolder folder("PlayFromMenuTooFewCoins");
    ASSERT_TRUE(folder.made);
    const std::string english = "screen 960 540 1\n" + Tap(kEnglishTick, kEnglish) + Tap(kPlayTick, kPlay);
    const std::string german = "screen 960 540 1\n" + Tap(kEnglishTick, kGerman) + Tap(kPlayTick, kPlay);
    const std::string buy = Tap(kBuyTick, s::kWorldTwoBuy);
    auto listRun = std::async(std::launch::async, [&] { return RunScript(folder.path, "list", english, kNoticeFrame + 1, kNoticeFrame); });
    auto germanRun = std::async(std::launch::async,
                                [&] { return RunScript(folder.path, "german", german + buy, kNoticeFrame + 1, kNoticeFrame); });
    auto shopRun = std::async(std::launch::async, [&] {
        return RunScript(folder.path, "shop", english + buy + Tap(kShopTick, kNoticeShop), kShopFrame + 1, kShopFrame);
    });
    const PlayerRun notice = RunScript(folder.path, "notice", english + buy, kNoticeFrame + 1, kNoticeFrame);
    const PlayerRun list = listRun.get();
    const PlayerRun inGerman = germanRun.get();
    const PlayerRun shop = shopRun.get();
    if (notice.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    for (const PlayerRun* run : {&list, &notice, &inGerman, &shop})
        ASSERT_EQ(run->status, 0) << run->log;
    const FrameImage listFrame = DecodeFrame(list.png);
    const FrameImage noticeFrame = DecodeFrame(notice.png);
    const FrameImage germanFrame = DecodeFrame(inGerman.png);
    const FrameImage shopFrame = DecodeFrame(shop.png);
    ASSERT_TRUE(listFrame.width == 960 && noticeFrame.width == 960 && germanFrame.width == 960 && shopFrame.width == 960);

    EXPECT_FALSE(PixelIs(listFrame, kNoticeCorner, kNoticeRed)) << "the notice shows before any Buy";
    EXPECT_TRUE(PixelIs(noticeFrame, kNoticeCorner, kNoticeRed)) << "Buy with too few coins says nothing";
    EXPECT_TRUE(PixelIs(germanFrame, kNoticeCorner, kNoticeRed));
    EXPECT_TRUE(PixelIs(noticeFrame, world_card::kBuyCorner, world_card::kBuyOrange)) << "world 2 was bought";
    // The notice's words in each language: the light text of its top row differs.
    int differing = 0, text = 0;
    for (int y = 280; y < 302; ++y)
        for (int x = 500; x < 760; ++x)
        {
            const bool a = noticeFrame.At(x, y)[1] > 150, b = germanFrame.At(x, y)[1] > 150;
            text += a;
            differing += a != b;
        }
    EXPECT_GT(text, 80) << "the notice has no text";
    EXPECT_GT(differing, 40) << "the notice is not in German";
    EXPECT_TRUE(PixelIs(shopFrame, s::kPack, kMenuBlue)) << "the notice's Shop does not open the shop";
    const Ref<Game::Persistence::ProfileModel> model = player_process::ReadStoredProfile(UserDataOf(folder.path, "notice"));
    EXPECT_TRUE(model.IsNull() || !shop_purchase::WorldUnlocked(model, "W2"));
}

// Every level card of both worlds shows every line of its goals in both languages: the crossing,
// the level's own goals, its stars and that every goal is needed, each goal's text wrapped or made
// smaller to fit (the counts are the lines the cards' boxes show, read off the frames). World 2 is
// bought with a pack from the shop first.
TEST_F(PlayFromMenu, HeadlessEveryLevelCardShowsEveryGoalInBothLanguages)
{
    namespace s = shop_purchase;
    static constexpr Point kGerman{610, 310};
    static constexpr Point kWorldTwoOpen{630, 360};
    static constexpr Point kPurchaseDone{480, 395}; // the shop's notice that the coins are delivered
    static constexpr int kWorldOneFrame = 190, kWorldTwoFrame = 420;
    struct Page
    {
        const char* name;
        bool german;
        bool worldTwo;
        int lines[6];
    };
    const Page pages[] = {
        {"en1", false, false, {5, 6, 5, 6, 5, 6}},
        {"de1", true, false, {5, 6, 5, 6, 5, 7}},
        {"en2", false, true, {5, 6, 5, 6, 5, 6}},
        {"de2", true, true, {5, 6, 5, 6, 5, 7}},
    };
    RunFolder folder("PlayFromMenuCardGoals");
    ASSERT_TRUE(folder.made);
    std::vector<std::future<PlayerRun>> runs;
    for (const Page& page : pages)
        runs.push_back(std::async(std::launch::async, [&folder, &page] {
            std::string script = "screen 960 540 1\n" + Tap(kEnglishTick, page.german ? kGerman : kEnglish) +
                                 Tap(kPlayTick, kPlay);
            if (page.worldTwo)
                script += Tap(150, s::kShop) + Tap(175, s::kPack) + Tap(300, kPurchaseDone) + Tap(330, s::kShopBack) +
                          Tap(350, s::kWorldTwoBuy) + Tap(370, kWorldTwoOpen);
            else
                script += Tap(kOpenTick, kWorldOneOpen);
            const int frame = page.worldTwo ? kWorldTwoFrame : kWorldOneFrame;
            return RunScript(folder.path, page.name, script, frame + 1, frame);
        }));
    for (size_t p = 0; p < std::size(pages); ++p)
    {
        const PlayerRun run = runs[p].get();
        if (run.log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(run.status, 0) << run.log;
        const FrameImage frame = DecodeFrame(run.png);
        ASSERT_TRUE(frame.width == 960 && frame.height == 540) << run.log;
        // The cards stand 148 points apart from x = 40; a card's goal box spans its width less 8,
        // from y = 158 to 258. A line is a run of rows with a pixel off the box's background.
        for (int card = 0; card < 6; ++card)
        {
            const int left = 44 + card * 148, right = left + 132;
            const uint8_t* background = frame.At(left, 160);
            int lines = 0;
            bool inLine = false;
            for (int y = 156; y < 262; ++y)
            {
                bool text = false;
                for (int x = left; x < right && !text; ++x)
                {
                    const uint8_t* pixel = frame.At(x, y);
                    text = std::abs(pixel[0] - background[0]) + std::abs(pixel[1] - background[1]) +
                               std::abs(pixel[2] - background[2]) >
                           60;
                }
                lines += text && !inLine;
                inLine = text;
            }
            EXPECT_EQ(lines, pages[p].lines[card]) << pages[p].name << ": level " << card + 1 << "'s card";
        }
    }
}
} // namespace
