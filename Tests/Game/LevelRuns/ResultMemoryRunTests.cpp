// The memory a won level's result screen adds to the headless player: W1L1 on the data of a player
// who has done its tutorial, its preset bridge driven from frame 30 and won. The same run is made
// twice, once to a frame of the drive and once well after the result screen has come up, and each
// run's peak resident memory is read from the kernel's account of the finished process. The
// result screen adds some text and panels; a headless player that let the driver queue flushed
// frames without bound held some 60 MiB more, as the game ran ahead of the rasterizer there.
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/Game/LevelRuns/StoredProfile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The drive button's tap; the result screen shows well before frame 820 of a run driven from
// frame 30 (its panel counts the score up for a second more).
constexpr const char* kDriveTap = "30 touch 0 began 860 500\n33 touch 0 ended 860 500\n";
constexpr int kDrivingFrames = 400;
constexpr int kResultFrames = 1500;
// An unbounded queue showed as 55 to 70 MiB; the screen's own text, meshes and sounds come to a
// few.
constexpr long kMostAddedKiB = 12 * 1024;

struct MeasuredRun
{
    int status = -1;
    long peakKiB = 0;
    std::string log;
};

// The player through the shell, waited for by itself so that the peak is this run's alone (the
// shell's account includes the player it waited for).
MeasuredRun RunMeasured(const std::filesystem::path& folder, const char* name, int frames)
{
    const std::filesystem::path userData = folder / (std::string(name) + "-UserData");
    const std::filesystem::path script = folder / (std::string(name) + ".txt");
    const std::filesystem::path out = folder / (std::string(name) + ".log");
    std::filesystem::remove_all(userData);
    MeasuredRun run;
    if (!player_process::WriteTutorialDoneProfile(userData, "W1L1"))
        return run;
    std::ofstream(script) << "screen 960 540 1\n" << kDriveTap;
    const std::string command = "XDG_DATA_HOME='" + userData.string() + "' timeout -k 5 60 '" + MIREL_PLAYER +
                                "' -batchmode -hostScript '" + script.string() + "' -frameLimit " +
                                std::to_string(frames) + " -firstScene W1L1 > '" + out.string() + "' 2>&1";
    const pid_t child = fork();
    if (child == 0)
    {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status))
    {
        run.status = WEXITSTATUS(status);
        run.peakKiB = usage.ru_maxrss;
    }
    run.log = player_process::ReadAll(out);
    return run;
}

class ResultMemoryRun : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

} // namespace

// One after the other, so that neither run slows the other: the step shows when the player runs
// fast.
TEST_F(ResultMemoryRun, TheResultScreenOfAWonLevelAddsLittleToThePlayersMemory)
{
    if (MIREL_PLAYER_SANITIZED)
        GTEST_SKIP() << "a sanitized player's memory is mostly the sanitizer's";
    player_process::RunFolder run("ResultMemoryRun");
    ASSERT_TRUE(run.made);
    const MeasuredRun driving = RunMeasured(run.path, "driving", kDrivingFrames);
    if (driving.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(driving.status, 0) << driving.log;
    const MeasuredRun result = RunMeasured(run.path, "result", kResultFrames);
    ASSERT_EQ(result.status, 0) << result.log;
    // The result screen came up and the run was won.
    EXPECT_NE(result.log.find("play LevelWon"), std::string::npos) << result.log;
    RecordProperty("driving_peak_kib", std::to_string(driving.peakKiB));
    RecordProperty("result_peak_kib", std::to_string(result.peakKiB));
    EXPECT_LT(result.peakKiB - driving.peakKiB, kMostAddedKiB)
        << "peak resident memory " << driving.peakKiB << " KiB while driving, " << result.peakKiB
        << " KiB with the result screen up";
}
