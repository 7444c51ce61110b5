// The player's sound, run as a process of its own on the build's data: headless it sets its audio
// system up on the null output without an error, and with "-audioOut" it writes a WAV file that
// holds the sound of the frames it played.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace
{
namespace fs = std::filesystem;

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// A folder of the run's own for the user data, the input script and the files the player writes.
class PlayerAudioRun : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string folder = (fs::temp_directory_path() / "PlayerAudioXXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_Root = folder;
        std::ofstream(m_Root / "screen.txt") << "screen 320 200 1\n";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    // The player headless with these options; its exit status and, in log, what it printed.
    int RunPlayer(const std::string& options, std::string& log)
    {
        const std::string command = "XDG_DATA_HOME=" + Quoted(m_Root / "UserData") + " timeout -k 5 60 " +
                                    Quoted(MIREL_PLAYER) + " -batchmode -hostScript " + Quoted(m_Root / "screen.txt") +
                                    " " + options + " > " + Quoted(m_Root / "player.txt") + " 2>&1";
        const int status = std::system(command.c_str());
        log = FileText(m_Root / "player.txt");
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path m_Root;
};

uint32_t U32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

uint16_t U16(const std::string& bytes, size_t at)
{
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// The canonical 44-byte header of the kit's writer, checked against the file's own size; the
// sample frames of its data, or -1 when it is not such a file.
int64_t WavSampleFrames(const std::string& bytes, uint32_t& rate)
{
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0)
        return -1;
    const uint16_t channels = U16(bytes, 22);
    const uint16_t blockAlign = U16(bytes, 32);
    const uint32_t dataBytes = U32(bytes, 40);
    rate = U32(bytes, 24);
    if (U32(bytes, 4) != bytes.size() - 8 || dataBytes != bytes.size() - 44 || channels == 0 || blockAlign == 0 ||
        rate == 0 || U32(bytes, 28) != rate * blockAlign || dataBytes % blockAlign != 0)
        return -1;
    return dataBytes / blockAlign;
}
} // namespace

// The start-up loads the audio manager from the global managers and sets its system up, and the
// scripts' configuration notice is found: no audio error and no missing audio method.
TEST_F(PlayerAudioRun, HeadlessStartsItsAudioWithoutAnError)
{
    std::string log;
    ASSERT_EQ(RunPlayer("-frameLimit 10", log), 0) << log;
    ASSERT_NE(log.find("frames run"), std::string::npos) << log;
    for (const char* line : {"FMOD failed", "Error executing", "Audio system is disabled",
                             "Unable to find method InvokeOnAudioConfigurationChanged",
                             "Unable to find type [MirelEngine.dll]MirelEngine.AudioSettings"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

// The file holds the sound of the frames played, 1/60 s of game time each: as far as the last
// frame's clock, less than one mixing block short.
TEST_F(PlayerAudioRun, AudioOutWritesAWavFileThatGrowsWithTheFramesPlayed)
{
    int64_t previous = 0;
    for (int frames : {20, 80})
    {
        SCOPED_TRACE(frames);
        const fs::path wav = m_Root / ("out" + std::to_string(frames) + ".wav");
        std::string log;
        ASSERT_EQ(RunPlayer("-frameLimit " + std::to_string(frames) + " -audioOut " + Quoted(wav), log), 0) << log;
        EXPECT_EQ(log.find("FMOD failed"), std::string::npos) << log;
        uint32_t rate = 0;
        const int64_t samples = WavSampleFrames(FileText(wav), rate);
        ASSERT_GT(samples, 0) << log;
        const double seconds = double(samples) / double(rate);
        EXPECT_LE(seconds, frames / 60.0);
        EXPECT_GE(seconds, (frames - 1) / 60.0 - 8192.0 / rate);
        EXPECT_GT(samples, previous);
        previous = samples;
    }
}

// The option without its file is refused before anything starts.
TEST_F(PlayerAudioRun, AudioOutWithoutAFileFailsTheStart)
{
    std::string log;
    EXPECT_EQ(RunPlayer("-frameLimit 2 -audioOut", log), 1);
    EXPECT_NE(log.find("-audioOut needs a file"), std::string::npos) << log;
}
