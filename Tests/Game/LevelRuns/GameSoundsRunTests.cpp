// The player on TestGapDecks, whose preset puts three plain decks over the gap and starts the run:
// the cars start their engines and the decks break under them. Headless and in a window of a
// virtual X server (SDL's dummy audio driver behind the window), the player writes its sound to a
// WAV file; the level's log of the sounds played names the car start and the link break with the
// audio clock they started at, and the file sounds there. Also a world level of each vehicle set,
// whose vehicles drive on their idle throttle, starting its engines.
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/Game/LevelRuns/PlayerSound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using player_process::PlayerRun;
using player_process::RunFolder;
using player_sound::PlayedAt;

constexpr int kFrames = 320;

struct SoundRun
{
    PlayerRun run;
    player_sound::Sound heard;
};

// The run of `scene` with its sound in a WAV file of 32-bit float samples, the kit writer's format;
// `touches` are the host script's lines after its screen line.
SoundRun RunPlayer(const std::filesystem::path& folder, const char* name, bool windowed,
                   const char* scene = "TestGapDecks", const std::string& touches = "", int frames = kFrames)
{
    const std::filesystem::path script = folder / (std::string(name) + ".txt");
    const std::filesystem::path wav = folder / (std::string(name) + ".wav");
    const std::filesystem::path out = folder / (std::string(name) + ".log");
    const std::filesystem::path userData = folder / (std::string(name) + "-UserData");
    std::ofstream(script) << "screen 960 540 1\n" << touches;
    std::filesystem::remove_all(userData);
    const std::string launch =
        windowed ? std::string("env -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '") + MIREL_XVFB_RUN + "' -a '" +
                       MIREL_PLAYER + "'"
                 : std::string("'") + MIREL_PLAYER + "' -batchmode";
    const std::string command = "XDG_DATA_HOME='" + userData.string() + "' timeout -k 5 60 " + launch +
                                " -hostScript '" + script.string() + "' -frameLimit " + std::to_string(frames) +
                                " -firstScene " + scene + " -audioOut '" + wav.string() + "' > '" + out.string() +
                                "' 2>&1";
    SoundRun sound;
    sound.run = player_process::RunPlayerCommand(command, out, folder / "none.png");
    sound.heard = player_sound::ReadSound(wav);
    return sound;
}

void ExpectTheCarStartAndTheLinkBreakSound(const SoundRun& sound)
{
    ASSERT_EQ(sound.run.status, 0) << sound.run.log;
    ASSERT_FALSE(sound.heard.samples.empty()) << sound.run.log;
    EXPECT_EQ(sound.run.log.find("AudioController:"), std::string::npos) << sound.run.log;
    EXPECT_EQ(sound.run.log.find("AudioObject:"), std::string::npos) << sound.run.log;
    const double start = PlayedAt(sound.run.log, "VehicleEngineStart");
    const double breaks = PlayedAt(sound.run.log, "BridgeLinkBreak");
    ASSERT_GE(start, 0.0) << sound.run.log;
    ASSERT_GT(breaks, start) << sound.run.log;
    // Both sound in the file from the clock they started at; the break stands out above the music
    // of the second before it.
    EXPECT_GT(sound.heard.Peak(start, 0.1), 0.01f);
    EXPECT_GT(sound.heard.Peak(breaks, 0.1), 0.01f);
    EXPECT_GT(sound.heard.Peak(breaks, 0.2), 1.5f * sound.heard.Peak(breaks - 1.0, 0.9));
}

TEST(GameSoundsRun, HeadlessTheCarStartAndALinkBreakPlayThroughTheController)
{
    RunFolder folder("GameSoundsRun");
    ASSERT_TRUE(folder.made);
    const SoundRun sound = RunPlayer(folder.path, "headless", false);
    if (sound.run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ExpectTheCarStartAndTheLinkBreakSound(sound);
}

TEST(GameSoundsRun, InAWindowTheCarStartAndALinkBreakPlayThroughTheController)
{
    if (std::string(MIREL_XVFB_RUN).empty())
        GTEST_SKIP() << "xvfb-run is not installed";
    RunFolder folder("GameSoundsRun");
    ASSERT_TRUE(folder.made);
    const SoundRun sound = RunPlayer(folder.path, "windowed", true);
    if (sound.run.log.find("Mirel player: windowed") == std::string::npos)
        GTEST_SKIP() << "the virtual X server gave no usable window\n" << sound.run.log;
    ExpectTheCarStartAndTheLinkBreakSound(sound);
}

// The world levels' vehicles drive on their idle throttle (nobody holds one: the driving screen has
// no drive controls), and still start their engines: a level of each vehicle set, opened on its
// building screen with no bridge and driven by its Drive button, plays the engine's start and its
// loop through the controller once the vehicles drive, the start and the loop standing out above the
// music.
struct WorldLevelSound
{
    const char* level;
    const char* vehicles;
};

class WorldLevelEngineSound : public testing::TestWithParam<WorldLevelSound>
{
};

TEST_P(WorldLevelEngineSound, HeadlessTheIdleVehiclesStartTheirEngines)
{
    const WorldLevelSound& row = GetParam();
    RunFolder folder("GameSoundsRunWorld");
    ASSERT_TRUE(folder.made);
    // The building screen's Drive, bottom right.
    const std::string drive = "30 touch 0 began 860 500\n33 touch 0 ended 860 500\n";
    const SoundRun sound = RunPlayer(folder.path, row.level, false, row.level, drive, 180);
    if (sound.run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(sound.run.status, 0) << sound.run.log;
    ASSERT_FALSE(sound.heard.samples.empty()) << sound.run.log;
    const double start = PlayedAt(sound.run.log, "VehicleEngineStart");
    ASSERT_GT(start, 0.0) << row.vehicles << "\n" << sound.run.log;
    EXPECT_GE(PlayedAt(sound.run.log, "VehicleEngineLoop"), start) << sound.run.log;
    EXPECT_GT(sound.heard.Peak(start, 0.2), 2.0f * sound.heard.Peak(start - 0.6, 0.5));
    // The loop that follows is heard over the music as well, not lost under it.
    EXPECT_GT(sound.heard.Peak(start + 1.0, 0.8), 2.0f * sound.heard.Peak(start - 0.6, 0.5));
}

const WorldLevelSound kWorldLevels[] = {{"W1L2", "cars"}, {"W2L1", "trucks"}};

INSTANTIATE_TEST_SUITE_P(Worlds, WorldLevelEngineSound, testing::ValuesIn(kWorldLevels),
                         [](const testing::TestParamInfo<WorldLevelSound>& info) { return info.param.level; });

} // namespace
