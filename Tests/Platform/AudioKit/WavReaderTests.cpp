// Our WAV reader: every supported encoding decodes to the values written, and damaged or
// unsupported files are refused with a reason before anything is trusted.
#include "Platform/AudioKit/WavReader.h"

#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"

namespace wav_reader_tests
{
using namespace AudioKitTest;

namespace
{
// Writes the value lowest byte first, the order WAV size fields use. There is no bounds check, so
// at + 4 must not exceed the vector's size.
void Put32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}
} // namespace

TEST(AudioKitWavReader, DecodesEachEncodingToTheValuesWritten)
{
    struct Case
    {
        int channels;
        int bits;
        bool floatSamples;
        Kit::SoundFormat format;
        // Each integer tolerance is two quantisation steps: 1/64 is 2/128 for 8 bits, 1/16384 is
        // 2/32768 for 16 bits. Float samples get only the 1e-7 added at the comparison.
        double tolerance;
    };
    const Case cases[] = {
        {1, 8, false, Kit::kSoundFormatPCM8, 1.0 / 64},      {2, 16, false, Kit::kSoundFormatPCM16, 1.0 / 16384},
        {1, 24, false, Kit::kSoundFormatPCM24, 1.0 / 4194304}, {2, 32, true, Kit::kSoundFormatPCMFloat, 0.0},
    };
    // Six values divide evenly into both layouts, giving 6 mono frames or 3 stereo ones. Negative
    // full scale is included; +1.0 is not, since signed 16-bit PCM stops one step short of it.
    const std::vector<double> values = {0.0, 0.5, -0.5, 0.25, -1.0, 0.75};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        const std::vector<uint8_t> file = MakeWav(c.channels, 22050, c.bits, c.floatSamples, values);
        Kit::PcmData pcm;
        std::string error;
        ASSERT_EQ(Kit::ReadWav(file.data(), file.size(), pcm, error), Kit::kOk) << error;
        EXPECT_EQ(pcm.channels, c.channels);
        EXPECT_EQ(pcm.sampleRate, 22050);
        EXPECT_EQ(pcm.format, c.format);
        EXPECT_EQ(pcm.frames, values.size() / size_t(c.channels));
        ASSERT_EQ(pcm.samples.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(pcm.samples[i], values[i], c.tolerance + 1e-7) << i;
    }
}

TEST(AudioKitWavReader, RefusesDamagedAndUnsupportedFiles)
{
    // The edits below rely on this layout: fmt chunk header at 12 and body at 20, data chunk
    // header at 36, samples from 44. Four 16-bit samples make 52 bytes.
    const std::vector<uint8_t> good = MakeWav(1, 48000, 16, false, {0.1, 0.2, 0.3, 0.4});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        Kit::Result result;
    };
    std::vector<Case> cases;
    // Starts from a fresh copy of the good file each time, so a case carries its own damage and
    // none from the cases before it.
    auto edited = [&](const char* what, Kit::Result result, auto edit) {
        std::vector<uint8_t> bytes = good;
        edit(bytes);
        cases.push_back({what, bytes, result});
    };
    edited("not a RIFF file", Kit::kErrFormat, [](auto& b) { b[0] = 'X'; });
    edited("truncated in the data", Kit::kErrFileBad, [](auto& b) { b.resize(b.size() - 3); });
    // Forty bytes keep the data chunk's id but cut off its four-byte size.
    edited("truncated in a chunk header", Kit::kErrFileBad, [](auto& b) { b.resize(40); });
    edited("oversized RIFF size", Kit::kErrFileBad, [](auto& b) { Put32At(b, 4, 0xFFFFFFF0u); });
    edited("oversized fmt chunk", Kit::kErrFileBad, [](auto& b) { Put32At(b, 16, 0x7FFFFFFFu); });
    edited("oversized data chunk", Kit::kErrFileBad, [](auto& b) { Put32At(b, 40, 1000u); });
    edited("fmt chunk too short", Kit::kErrFileBad, [](auto& b) { Put32At(b, 16, 14u); });
    // Seven bytes are three and a half 2-byte frames. The RIFF size is set to 43 before the last
    // byte goes, matching the final 51 bytes, so the partial frame is what gets refused.
    edited("data not whole frames", Kit::kErrFileBad, [](auto& b) {
        Put32At(b, 40, 7u);
        Put32At(b, 4, uint32_t(b.size() - 8 - 1));
        b.pop_back();
    });
    // Block align still says 2 here, yet the expected result is the format error, so the channel
    // count has to be judged before block align.
    edited("three channels", Kit::kErrFormat, [](auto& b) { b[22] = 3; });
    edited("32-bit integers", Kit::kErrFormat, [](auto& b) { b[34] = 32; });
    edited("compressed encoding", Kit::kErrFormat, [](auto& b) { b[20] = 2; });
    edited("zero sample rate", Kit::kErrFormat, [](auto& b) { Put32At(b, 24, 0u); });
    edited("block align mismatch", Kit::kErrFileBad, [](auto& b) { b[32] = 4; });
    // Moves the 24-byte fmt chunk behind the data chunk. The total length is unchanged, so the
    // RIFF size still holds and only the order is wrong.
    edited("data before fmt", Kit::kErrFileBad, [](auto& b) {
        std::vector<uint8_t> swapped(b.begin(), b.begin() + 12);
        swapped.insert(swapped.end(), b.begin() + 36, b.end());
        swapped.insert(swapped.end(), b.begin() + 12, b.begin() + 36);
        b = swapped;
    });
    cases.push_back({"empty", {}, Kit::kErrFormat});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Kit::PcmData pcm;
        // A marker value: a refused file must leave the caller's output as it was, so 9 has to
        // survive the call.
        pcm.channels = 9;
        std::string error;
        EXPECT_EQ(Kit::ReadWav(c.bytes.data(), c.bytes.size(), pcm, error), c.result);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(pcm.channels, 9) << "the output was touched";
    }
}

TEST(AudioKitWavReader, SkipsUnknownChunksAndTheirPadding)
{
    std::vector<uint8_t> file = MakeWav(1, 8000, 16, false, {0.5, -0.5});
    // An odd-sized "LIST" chunk with its pad byte, between fmt and data.
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is the end of the fmt chunk. A reader that skipped only the 3 body bytes would
    // take the pad byte as the start of the next chunk id and miss the data.
    file.insert(file.begin() + 36, list.begin(), list.end());
    // The RIFF size must grow with the insertion: 48 + 12 bytes gives 60, so the field becomes 52.
    Put32At(file, 4, uint32_t(file.size() - 8));
    Kit::PcmData pcm;
    std::string error;
    ASSERT_EQ(Kit::ReadWav(file.data(), file.size(), pcm, error), Kit::kOk) << error;
    ASSERT_EQ(pcm.frames, 2u);
    EXPECT_NEAR(pcm.samples[1], -0.5, 1e-4);
}
} // namespace wav_reader_tests
