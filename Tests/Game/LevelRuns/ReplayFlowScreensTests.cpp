#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/LevelRuns/CarPixels.h"
#include "Tests/Game/LevelRuns/LevelFraming.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/Game/LevelRuns/StoredProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The headless player on the first world level with its replay screens, driven by scripted taps
// (points from the top left of the 960 x 540 reference canvas): a run driven and paused plays its
// replay behind the pause screen, and the bar's step buttons seek it; saved under the save dialog's
// default name, the replay is in the level's list and the stored profile; selected, it plays from
// the list; it takes a typed name; deleted, the list and the profile are as before the save; a
// damaged one is not played. The result's watch-replay button pauses the result with the run's
// replay. Captures are compared whole: the same inputs give the same picture, so two captures of
// one script differ only where something moved between their frames. The player is one who has
// done the level's tutorial, which would otherwise hold the drive button back for its steps.
namespace
{
using player_process::PlayerRun;
using player_process::RunFolder;

std::string Tap(int tick, int x, int y)
{
    const std::string point = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(tick) + " touch 0 began" + point + std::to_string(tick + 3) + " touch 0 ended" + point;
}

// The building screen's drive button, the driving screen's pause button (where the building
// screen's is); the pause screen's save-replay and replays buttons, the save dialog's save button.
const std::string kDrive = Tap(30, 860, 500);
constexpr int kPauseTick = 200;
const std::string kPauseWhileDriving = Tap(kPauseTick, 880, 40);
const std::string kPauseWhileBuilding = Tap(30, 880, 40);
const std::string kOpenSave = Tap(230, 270, 190);
const std::string kSave = Tap(270, 370, 305);
const std::string kOpenList = Tap(300, 690, 190);
// In the list: the first row, then the play and delete buttons; the delete confirmation's button.
const std::string kFirstRow = Tap(330, 300, 142);
// The ticks from the pause's tap to the play button's, so that both playbacks start as far apart.
constexpr int kPlayAfterPause = 160;
const std::string kPlay = Tap(kPauseTick + kPlayAfterPause, 225, 450);
const std::string kDelete = Tap(360, 565, 450);
const std::string kConfirmDelete = Tap(400, 370, 330);
// The list's rename button; in its dialog a tap on the text field, the old name erased, a new one
// typed, and the dialog's rename button.
const std::string kRename = Tap(360, 395, 450);
std::string TypedName(const char* name)
{
    std::string lines = Tap(380, 480, 215);
    for (int i = 0; i < 12; ++i)
        lines += std::to_string(400 + i) + " key backspace\n";
    return lines + "420 text " + name + "\n" + Tap(450, 370, 305);
}
// In the rename dialog a tap on the text field, Control-A over its name, a new name typed over the
// selection, and the dialog's rename button; the lines up to Control-A alone.
const std::string kSelectName = Tap(380, 480, 215) + "400 key ctrl+a\n";
std::string NameTypedOverSelection(const char* name)
{
    return kSelectName + "420 text " + name + "\n" + Tap(450, 370, 305);
}
// The result shows well before frame 860 of a run driven from frame 30; its watch-replay button.
const std::string kWatchReplay = Tap(860, 480, 315);

// The replay bar's step buttons.
const std::string kStepBack = Tap(240, 95, 490);
const std::string kStepForward = Tap(260, 865, 490);

// The save dialog's default name in the English table.
constexpr const char* kDefaultName = "My replay";

struct Run
{
    const char* name;
    std::string touches;
    int captureFrame;
    // Starts on the player data the folder already holds for the name, instead of fresh data.
    bool keepUserData = false;
};

struct Result
{
    PlayerRun run;
    std::string profile;
};

// The runs side by side, each with its own player data; the results by name, with the stored
// profile's bytes.
std::map<std::string, Result> RunPlayers(const std::filesystem::path& folder, const std::vector<Run>& runs)
{
    std::vector<std::pair<std::string, std::future<Result>>> pending;
    // Fresh player data made here, on the test's thread, which has the script runtime.
    for (const Run& r : runs)
        if (!r.keepUserData)
        {
            const std::filesystem::path userData = folder / (std::string(r.name) + "-UserData");
            std::filesystem::remove_all(userData);
            EXPECT_TRUE(player_process::WriteTutorialDoneProfile(userData, "W1L1")) << userData;
        }
    for (const Run& r : runs)
        pending.emplace_back(r.name, std::async(std::launch::async, [&folder, r] {
                                 const std::filesystem::path script = folder / (std::string(r.name) + ".txt");
                                 const std::filesystem::path png = folder / (std::string(r.name) + ".png");
                                 const std::filesystem::path out = folder / (std::string(r.name) + ".log");
                                 const std::filesystem::path userData = folder / (std::string(r.name) + "-UserData");
                                 std::ofstream(script) << "screen 960 540 1\n" << r.touches;
                                 const std::string command =
                                     "XDG_DATA_HOME='" + userData.string() + "' timeout -k 5 60 '" + MIREL_PLAYER +
                                     "' -batchmode -hostScript '" + script.string() + "' -frameLimit " +
                                     std::to_string(r.captureFrame + 2) + " -firstScene W1L1 -captureFrame " +
                                     std::to_string(r.captureFrame) + " -captureFile '" + png.string() + "' > '" +
                                     out.string() + "' 2>&1";
                                 Result result{player_process::RunPlayerCommand(command, out, png), {}};
                                 result.profile = player_process::ReadAll(userData / "Mirel" / "Documents" / "profile.dat");
                                 return result;
                             }));
    std::map<std::string, Result> results;
    for (auto& [name, future] : pending)
        results.emplace(name, future.get());
    return results;
}

// The pixels in which two captures of W1L1 differ, leaving out the boxes its grid hint's two points
// move in while building (from the cars' bank at (0, 0) and onto the far bank at (6, 1), one grid
// cell and back), as its building camera frames them.
int64_t DifferingOutsideTheGridHint(const std::string& a, const std::string& b)
{
    const test::DecodedFrame x = test::DecodePngFrame(a.data(), a.size());
    const test::DecodedFrame y = test::DecodePngFrame(b.data(), b.size());
    if (x.width != y.width || x.height != y.height || x.width == 0)
        return -1;
    // Grid x runs against the screen's x and grid y against its rows.
    const host_script::Point nearLow = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 1.65f, -0.6f);
    const host_script::Point nearHigh = level_framing::ScreenPoint(level_framing::kW1L1Anchors, -0.6f, 1.6f);
    const host_script::Point farLow = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 6.6f, -0.6f);
    const host_script::Point farHigh = level_framing::ScreenPoint(level_framing::kW1L1Anchors, 4.35f, 1.6f);
    auto inHint = [&](int px, int py) {
        return py >= nearHigh.y && py <= nearLow.y &&
               ((px >= nearLow.x && px <= nearHigh.x) || (px >= farLow.x && px <= farHigh.x));
    };
    int64_t differing = 0;
    for (int py = 0; py < x.height; ++py)
        for (int px = 0; px < x.width; ++px)
            differing += !inHint(px, py) && !std::equal(x.At(px, py), x.At(px, py) + 3, y.At(px, py));
    return differing;
}

bool Unavailable(const std::map<std::string, Result>& results)
{
    return results.begin()->second.run.log.find("no host graphics") != std::string::npos;
}

class ReplayFlowScreens : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

} // namespace

// Paused while driving, the level plays the run's recording: two captures of the pause differ.
// Paused while building there is no recording, and two captures of that pause are the same but
// for the grid hint, which goes on drawing the eye behind the pause screen.
TEST_F(ReplayFlowScreens, APausedRunPlaysItsReplayBehindThePauseScreen)
{
    RunFolder folder("ReplayFlowPause");
    ASSERT_TRUE(folder.made);
    const std::string driven = kDrive + kPauseWhileDriving;
    const auto results = RunPlayers(folder.path, {{"drivenEarly", driven, 250},
                                                  {"drivenLater", driven, 300},
                                                  {"builtEarly", kPauseWhileBuilding, 250},
                                                  {"builtLater", kPauseWhileBuilding, 300}});
    if (Unavailable(results))
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    for (const auto& [name, result] : results)
    {
        ASSERT_EQ(result.run.status, 0) << name << "\n" << result.run.log;
        ASSERT_FALSE(result.run.png.empty()) << name << "\n" << result.run.log;
        EXPECT_EQ(result.run.log.find("Exception"), std::string::npos) << name << "\n" << result.run.log;
        EXPECT_EQ(result.run.log.find("Missing dependency"), std::string::npos) << name << "\n" << result.run.log;
    }
    EXPECT_TRUE(results.at("drivenEarly").run.png != results.at("drivenLater").run.png)
        << "the paused run shows no replay playing";
    EXPECT_EQ(DifferingOutsideTheGridHint(results.at("builtEarly").run.png, results.at("builtLater").run.png), 0)
        << "the pause without a recording is not still";
    EXPECT_TRUE(results.at("drivenLater").run.png != results.at("builtLater").run.png);
    // The pause's panel keeps clear of the middle of the scene, where the replay's cars are.
    const std::string& png = results.at("drivenLater").run.png;
    EXPECT_GT(car_pixels::CountCarPixels(test::DecodePngFrame(png.data(), png.size())), 0)
        << "the pause screen hides the replay's cars";
}

// A step seeks the replay by a twentieth of its length and holds it there: two later captures are
// the same, and back then forward holds it at another time than back alone.
TEST_F(ReplayFlowScreens, TheStepButtonsSeekTheReplayBackAndForthAndHoldIt)
{
    RunFolder folder("ReplayFlowSteps");
    ASSERT_TRUE(folder.made);
    const std::string paused = kDrive + kPauseWhileDriving;
    const auto results = RunPlayers(folder.path, {{"playing", paused, 300},
                                                  {"backEarly", paused + kStepBack, 300},
                                                  {"backLater", paused + kStepBack, 340},
                                                  {"backForwardEarly", paused + kStepBack + kStepForward, 300},
                                                  {"backForwardLater", paused + kStepBack + kStepForward, 340}});
    if (Unavailable(results))
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    for (const auto& [name, result] : results)
    {
        ASSERT_EQ(result.run.status, 0) << name << "\n" << result.run.log;
        ASSERT_FALSE(result.run.png.empty()) << name << "\n" << result.run.log;
        EXPECT_EQ(result.run.log.find("Exception"), std::string::npos) << name << "\n" << result.run.log;
    }
    EXPECT_TRUE(results.at("backEarly").run.png != results.at("playing").run.png) << "the step back did nothing";
    EXPECT_TRUE(results.at("backEarly").run.png == results.at("backLater").run.png)
        << "the replay goes on after a step";
    EXPECT_TRUE(results.at("backForwardEarly").run.png == results.at("backForwardLater").run.png)
        << "the replay goes on after a step";
    EXPECT_TRUE(results.at("backForwardEarly").run.png != results.at("backEarly").run.png)
        << "the step forward did nothing";
}

// Saved under the default name, the replay is in the stored profile and its row in the list;
// selected and played, the list gives way to the saved replay playing from its start; renamed in
// the rename dialog, the profile holds the typed name in place of the old; deleted, the list shows no row
// (the same picture as the list before any save) and the profile no longer holds it.
TEST_F(ReplayFlowScreens, ASavedReplayIsListedPlayedRenamedAndDeletedFromTheList)
{
    RunFolder folder("ReplayFlowList");
    ASSERT_TRUE(folder.made);
    const std::string paused = kDrive + kPauseWhileDriving;
    const std::string saved = paused + kOpenSave + kSave + kOpenList;
    const auto results = RunPlayers(folder.path, {{"empty", paused + kOpenList, 460},
                                                  {"listed", saved, 360},
                                                  {"emptyEarly", paused + kOpenList, 360},
                                                  {"paused", paused, 260},
                                                  {"played", saved + kFirstRow + kPlay, 260 + kPlayAfterPause},
                                                  {"deleted", saved + kFirstRow + kDelete + kConfirmDelete, 460},
                                                  {"renamed", saved + kFirstRow + kRename + TypedName("Crossing"), 500},
                                                  {"renamedOverSelection",
                                                   saved + kFirstRow + kRename + NameTypedOverSelection("Crossing"), 500},
                                                  {"nameSelected", saved + kFirstRow + kRename + kSelectName, 415},
                                                  {"nameFocused", saved + kFirstRow + kRename + Tap(380, 480, 215), 415}});
    if (Unavailable(results))
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    for (const auto& [name, result] : results)
    {
        ASSERT_EQ(result.run.status, 0) << name << "\n" << result.run.log;
        ASSERT_FALSE(result.run.png.empty()) << name << "\n" << result.run.log;
        EXPECT_EQ(result.run.log.find("Exception"), std::string::npos) << name << "\n" << result.run.log;
        EXPECT_EQ(result.run.log.find("not saved"), std::string::npos) << name << "\n" << result.run.log;
    }
    EXPECT_NE(results.at("listed").profile.find(kDefaultName), std::string::npos)
        << "the save dialog stored no replay under its default name\n" << results.at("listed").run.log;
    EXPECT_EQ(results.at("empty").profile.find(kDefaultName), std::string::npos);
    EXPECT_TRUE(results.at("listed").run.png != results.at("emptyEarly").run.png) << "the list shows no row";

    // The saved replay is the run's: played from the list, it shows the pause screen as the pause's
    // own playback showed it as many ticks after its start.
    EXPECT_TRUE(results.at("played").run.png == results.at("paused").run.png)
        << "the list's play did not play the saved run from its start\n" << results.at("played").run.log;

    EXPECT_NE(results.at("renamed").profile.find("Crossing"), std::string::npos)
        << "the typed name was not given to the replay\n" << results.at("renamed").run.log;
    EXPECT_EQ(results.at("renamed").profile.find(kDefaultName), std::string::npos);
    // Control-A selects the whole name, drawn in the selection's light blue, and typing replaces it.
    EXPECT_NE(results.at("renamedOverSelection").profile.find("Crossing"), std::string::npos)
        << results.at("renamedOverSelection").run.log;
    EXPECT_EQ(results.at("renamedOverSelection").profile.find(kDefaultName), std::string::npos)
        << "the typed name did not replace the selected one";
    const auto selectionPixels = [](const std::string& png) {
        const test::DecodedFrame frame = test::DecodePngFrame(png.data(), png.size());
        int64_t count = 0;
        for (int y = 195; y < 235 && y < frame.height; ++y)
            for (int x = 300; x < 660 && x < frame.width; ++x)
            {
                const uint8_t* p = frame.At(x, y);
                count += p[2] > 230 && p[0] > 150 && p[0] < 215 && p[1] > 190 && p[1] < 235 ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT(selectionPixels(results.at("nameSelected").run.png), 200) << "no selection drawn over the name";
    EXPECT_LT(selectionPixels(results.at("nameFocused").run.png), 20);

    EXPECT_EQ(results.at("deleted").profile.find(kDefaultName), std::string::npos)
        << "the deleted replay is still in the stored profile";
    EXPECT_TRUE(results.at("deleted").run.png == results.at("empty").run.png)
        << "the list still shows the deleted replay\n" << results.at("deleted").run.log;
}

// Return confirms the save and rename dialogs as their buttons do, and takes no blank name; a tap
// on the dimmed rename button of a blank name leaves the focus in the text field, so that what is
// typed next is the name.
TEST_F(ReplayFlowScreens, ReturnConfirmsTheNameDialogsAndADimmedTapKeepsTheField)
{
    RunFolder folder("ReplayFlowReturn");
    ASSERT_TRUE(folder.made);
    const std::string paused = kDrive + kPauseWhileDriving;
    const std::string saved = paused + kOpenSave + kSave + kOpenList;
    std::string erased = kFirstRow + kRename + Tap(380, 480, 215);
    for (int i = 0; i < 12; ++i)
        erased += std::to_string(390 + i) + " key backspace\n";
    const auto results = RunPlayers(
        folder.path,
        {{"savedByReturn", paused + kOpenSave + Tap(240, 480, 215) + "250 key ctrl+a\n252 text Bridge run\n260 key return\n", 300},
         {"renamedAfterDimmedTap", saved + erased + Tap(405, 370, 305) + "420 text Crossing\n430 key return\n", 480},
         {"blankNotTaken", saved + erased + "420 key return\n", 480}});
    if (Unavailable(results))
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    for (const auto& [name, result] : results)
        ASSERT_EQ(result.run.status, 0) << name << "\n" << result.run.log;
    EXPECT_NE(results.at("savedByReturn").profile.find("Bridge run"), std::string::npos)
        << "Return did not save the replay under the typed name\n" << results.at("savedByReturn").run.log;
    EXPECT_NE(results.at("renamedAfterDimmedTap").profile.find("Crossing"), std::string::npos)
        << "the name typed after the dimmed tap did not reach the field, or Return did not rename\n"
        << results.at("renamedAfterDimmedTap").run.log;
    EXPECT_EQ(results.at("renamedAfterDimmedTap").profile.find(kDefaultName), std::string::npos);
    EXPECT_NE(results.at("blankNotTaken").profile.find(kDefaultName), std::string::npos)
        << "a blank name was taken\n" << results.at("blankNotTaken").run.log;
}

// The result's watch-replay button pauses the result with the run's replay playing, and the
// result's pause has a save of its own.
TEST_F(ReplayFlowScreens, TheResultsWatchReplayButtonPlaysTheRunBehindItsPause)
{
    RunFolder folder("ReplayFlowResult");
    ASSERT_TRUE(folder.made);
    const std::string watched = kDrive + kWatchReplay;
    const auto results = RunPlayers(folder.path, {{"result", kDrive, 940},
                                                  {"watchedEarly", watched, 900},
                                                  {"watchedLater", watched, 940},
                                                  {"saved", watched + Tap(960, 270, 128) + Tap(1000, 370, 305), 1030}});
    if (Unavailable(results))
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    for (const auto& [name, result] : results)
    {
        ASSERT_EQ(result.run.status, 0) << name << "\n" << result.run.log;
        ASSERT_FALSE(result.run.png.empty()) << name << "\n" << result.run.log;
        EXPECT_EQ(result.run.log.find("Exception"), std::string::npos) << name << "\n" << result.run.log;
    }
    EXPECT_TRUE(results.at("watchedLater").run.png != results.at("result").run.png)
        << "the watch-replay button left the result as it was";
    EXPECT_TRUE(results.at("watchedEarly").run.png != results.at("watchedLater").run.png)
        << "the result's pause shows no replay playing";
    EXPECT_NE(results.at("saved").profile.find(kDefaultName), std::string::npos)
        << "the result's pause saved no replay\n" << results.at("saved").run.log;
}

// A saved replay whose file no longer reads is marked damaged in the list, and its play button
// plays nothing.
TEST_F(ReplayFlowScreens, ADamagedReplayIsNotPlayedFromTheList)
{
    RunFolder folder("ReplayFlowDamaged");
    ASSERT_TRUE(folder.made);
    const std::string paused = kDrive + kPauseWhileDriving;
    const auto saved = RunPlayers(folder.path, {{"damaged", paused + kOpenSave + kSave, 300}});
    if (Unavailable(saved))
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(saved.at("damaged").run.status, 0) << saved.at("damaged").run.log;
    ASSERT_NE(saved.at("damaged").profile.find(kDefaultName), std::string::npos) << saved.at("damaged").run.log;

    // The level's entry files lie beside the profile; the replay's is the largest (the other is
    // the level's saved bridge).
    const std::filesystem::path documents =
        std::filesystem::path(folder.path) / "damaged-UserData" / "Mirel" / "Documents";
    std::filesystem::path replayFile;
    for (const auto& file : std::filesystem::directory_iterator(documents))
        if (file.path().filename().string().rfind("W1_", 0) == 0 &&
            (replayFile.empty() || file.file_size() > std::filesystem::file_size(replayFile)))
            replayFile = file.path();
    ASSERT_FALSE(replayFile.empty());
    std::ofstream(replayFile, std::ios::binary | std::ios::trunc) << "not a replay";

    const auto played =
        RunPlayers(folder.path, {{"damaged", paused + kOpenList + kFirstRow + kPlay, 420, true}});
    const Result& result = played.at("damaged");
    ASSERT_EQ(result.run.status, 0) << result.run.log;
    EXPECT_NE(result.run.log.find("The selected replay is damaged and is not played"), std::string::npos)
        << result.run.log;
    EXPECT_EQ(result.run.log.find("Exception"), std::string::npos) << result.run.log;
    EXPECT_NE(result.profile.find(kDefaultName), std::string::npos) << "the damaged entry was dropped";
}
