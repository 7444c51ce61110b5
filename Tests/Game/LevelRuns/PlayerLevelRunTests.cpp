// The headless player itself on TestGapTruss, whose bridge preset puts the truss in and starts the
// run with no one at the controls, each run a process of its own with a frame captured. A run that
// captures a frame steps game time by one display refresh a frame from its first frame, so the
// frame is the same picture on every run, whatever the machine's load and however many job workers
// the engine made (one fewer than the processors the process may run on).
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace
{
constexpr int kCaptureFrame = 300;

using player_process::PlayerRun;
using player_process::RunFolder;

// The player headless on a 960 x 540 screen for the given frames, frame kCaptureFrame captured,
// each run on fresh saved data of its own (so that runs may go side by side); with `processors` (a taskset list, "0" or "0-3") the process may
// run on those processors only.
PlayerRun RunPlayer(const std::filesystem::path& folder, const std::string& name, int frames,
                    const std::string& processors = "")
{
    const std::filesystem::path script = folder / (name + ".txt");
    const std::filesystem::path png = folder / (name + ".png");
    const std::filesystem::path out = folder / (name + ".log");
    const std::filesystem::path userData = folder / (name + " UserData");
    std::ofstream(script) << "screen 960 540 1\n";
    std::filesystem::remove_all(userData);
    const std::string pinned = processors.empty() ? "" : "taskset -c " + processors + " ";
    const std::string command = "XDG_DATA_HOME='" + userData.string() + "' " + pinned +
                                "timeout -k 5 60 '" + MIREL_PLAYER + "' -batchmode -hostScript '" + script.string() +
                                "' -frameLimit " + std::to_string(frames) + " -firstScene TestGapTruss -captureFrame " +
                                std::to_string(kCaptureFrame) + " -captureFile '" + png.string() + "' > '" +
                                out.string() + "' 2>&1";
    return player_process::RunPlayerCommand(command, out, png);
}

// The processors this process may run on.
int UsableProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

// Frame 300, well into the preset's run: the same PNG bytes on two runs, on a run confined to one
// processor (no job workers) and on one with four processors (three workers). The runs go side by
// side; each steps the same game time a frame whatever the load the others put on the machine.
TEST(PlayerOnTestGapTruss, TheCapturedFrameIsTheSameOnEveryRunAndWorkerCount)
{
    RunFolder folder("PlayerLevelRun");
    ASSERT_TRUE(folder.made);

    struct Case
    {
        const char* name;
        const char* processors;
    };
    std::vector<Case> cases{{"first", ""}, {"second", ""}, {"one processor", "0"}};
    if (UsableProcessors() >= 4)
        cases.push_back({"four processors", "0-3"});
    std::vector<std::future<PlayerRun>> runs;
    for (const Case& c : cases)
        runs.push_back(std::async(std::launch::async, [&folder, c] {
            return RunPlayer(folder.path, c.name, kCaptureFrame + 2, c.processors);
        }));
    std::vector<PlayerRun> done;
    for (std::future<PlayerRun>& run : runs)
        done.push_back(run.get());

    const PlayerRun& first = done.front();
    if (first.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(first.status, 0) << first.log;
    ASSERT_FALSE(first.png.empty()) << first.log;
    for (std::size_t i = 1; i < done.size(); ++i)
    {
        ASSERT_EQ(done[i].status, 0) << cases[i].name << "\n" << done[i].log;
        EXPECT_TRUE(done[i].png == first.png) << "the " << cases[i].name << " run captured another picture";
    }
}

// The preset's run drives: every car's input relay finds the level's input source (no "No input
// source" error), the cars hold the throttle open as the golden runs' driver does, and the truss
// carries them to the goal: the run is won (the win sound plays, as the test level's log of the
// sounds played shows). The result comes the evaluator's delay of
// unscaled, real time after the cars arrive, so the run is given frames enough for a fast machine.
TEST(PlayerOnTestGapTruss, ThePresetRunDrivesItsCarsToAWin)
{
    RunFolder folder("PlayerLevelRun");
    ASSERT_TRUE(folder.made);
    const PlayerRun run = RunPlayer(folder.path, "win", 1800);
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.log.find("No input source for the input kind"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("AudioPlayLog: play LevelWon at dsp"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("AudioPlayLog: play LevelFailed"), std::string::npos) << run.log;
}

} // namespace
