// The headless player on two world levels driven with no bridge, the Drive button tapped: on W1L3
// the car falls into the water, which splashes (a burst of particles the frame after) with the
// splash's sound; on W1L4 the truck slams into the far bank's face, is wrecked there and explodes
// (the explosion's burst) with the explosion's sound. The level's log of the sounds played gives the audio
// clock each started at, and the player's WAV output sounds there. A frame captured well into the
// splash's life shows its particles.
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/Game/LevelRuns/PlayerSound.h"
#include "Tests/TestSupport/DecodedFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using player_process::PlayerRun;
using player_process::RunFolder;
using player_sound::PlayedAt;

constexpr const char* kBurstLine = "ParticleBurst: ";

struct EffectRun
{
    PlayerRun run;
    player_sound::Sound heard;
};

// The level from its building screen, Drive tapped, its sound in a WAV file of 32-bit float
// samples (the kit writer's format).
EffectRun RunLevel(const std::filesystem::path& folder, const char* level, int frames)
{
    const std::filesystem::path script = folder / "drive.txt";
    const std::filesystem::path wav = folder / (std::string(level) + ".wav");
    const std::filesystem::path out = folder / (std::string(level) + ".log");
    std::ofstream(script) << "screen 960 540 1\n60 touch 0 began 860 500\n62 touch 0 ended 860 500\n";
    std::filesystem::remove_all(folder / "UserData");
    const std::string command = "XDG_DATA_HOME='" + (folder / "UserData").string() + "' timeout -k 5 60 '" +
                                MIREL_PLAYER + "' -batchmode -hostScript '" + script.string() + "' -frameLimit " +
                                std::to_string(frames) + " -firstScene " + level + " -audioOut '" + wav.string() +
                                "' > '" + out.string() + "' 2>&1";
    EffectRun effect;
    effect.run = player_process::RunPlayerCommand(command, out, folder / "none.png");
    effect.heard = player_sound::ReadSound(wav);
    return effect;
}

// The particles the first burst of that prefab showed the frame after it was placed, or -1.
int BurstParticles(const std::string& log, const std::string& prefab)
{
    const std::string line = kBurstLine + prefab + "(Clone) ";
    const size_t at = log.find(line);
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + line.size()));
}

struct EffectCase
{
    const char* level;
    int frames;
    const char* burst;
    const char* sound;
};

TEST(LevelEffectsRun, TheSplashAndTheWreckBurstWithTheirSounds)
{
    const EffectCase cases[] = {
        {"W1L3", 700, "SplashBurst", "WaterSplash"},
        {"W1L4", 900, "ExplosionBurst", "VehicleExplosion"},
    };
    RunFolder folder("LevelEffectsRun");
    ASSERT_TRUE(folder.made);
    for (const EffectCase& c : cases)
    {
        SCOPED_TRACE(c.level);
        const EffectRun effect = RunLevel(folder.path, c.level, c.frames);
        if (effect.run.log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(effect.run.status, 0) << effect.run.log;
        EXPECT_EQ(effect.run.log.find("AudioController:"), std::string::npos) << effect.run.log;
        EXPECT_EQ(effect.run.log.find("xception"), std::string::npos) << effect.run.log;
        EXPECT_GT(BurstParticles(effect.run.log, c.burst), 0) << effect.run.log;
        ASSERT_FALSE(effect.heard.samples.empty()) << effect.run.log;
        const double at = PlayedAt(effect.run.log, c.sound);
        ASSERT_GE(at, 0.0) << effect.run.log;
        EXPECT_GT(effect.heard.Peak(at, 0.2), 0.01f);
    }
}

// W1L3 driven with no bridge and captured at 960 x 540: the car falls in near frame 555 (a
// captured run steps a refresh a frame), so frame 600 is some 45 frames into the splash's 72.
constexpr int kSplashCaptureFrame = 600;
// Rows between the sky's clouds and the driving screen's buttons: nothing there but the splash is
// near white.
constexpr int kSplashTop = 120;
constexpr int kSplashBottom = 450;

bool IsSplashWhite(const uint8_t* pixel)
{
    return pixel[0] > 200 && pixel[1] > 210 && pixel[2] > 225;
}

TEST(LevelEffectsRun, TheSplashIsDrawnWellIntoItsLife)
{
    RunFolder folder("LevelSplashFrame");
    ASSERT_TRUE(folder.made);
    const std::filesystem::path base(folder.path);
    std::ofstream(base / "drive.txt") << "screen 960 540 1\n60 touch 0 began 860 500\n62 touch 0 ended 860 500\n";
    const std::string command = "XDG_DATA_HOME='" + (base / "UserData").string() + "' timeout -k 5 60 '" +
                                MIREL_PLAYER + "' -batchmode -hostScript '" + (base / "drive.txt").string() +
                                "' -firstScene W1L3 -frameLimit " + std::to_string(kSplashCaptureFrame + 1) +
                                " -captureFrame " + std::to_string(kSplashCaptureFrame) + " -captureFile '" +
                                (base / "frame.png").string() + "' > '" + (base / "run.log").string() + "' 2>&1";
    const PlayerRun run = player_process::RunPlayerCommand(command, base / "run.log", base / "frame.png");
    if (run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_GT(BurstParticles(run.log, "SplashBurst"), 0) << run.log;
    const test::DecodedFrame frame = test::DecodePngFrame(run.png.data(), run.png.size());
    ASSERT_TRUE(frame.width == 960 && frame.height == 540) << run.log;
    int splash = 0;
    for (int y = kSplashTop; y < kSplashBottom; ++y)
        for (int x = 0; x < frame.width; ++x)
            splash += IsSplashWhite(frame.At(x, y));
    // Some 1,400 pixels; a splash drawn only in its first frames leaves none.
    EXPECT_GT(splash, 300);
}

} // namespace
