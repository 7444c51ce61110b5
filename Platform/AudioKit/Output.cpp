// The null output (blocks rendered and dropped) and the WAV-file output (16-bit or float PCM).
#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Mirel::AudioKit
{
namespace
{
// Provides two sinks for rendered blocks behind the Output interface: one drops them, the other
// stores them in a WAV file. The file's header is written first with a data size of zero, each
// block is then appended and counted, and closing goes back to fill in the two size fields. Until
// that close the header does not describe the data that follows it.
class NullOutput final : public Output
{
public:
    explicit NullOutput(bool realtime)
        : m_Realtime(realtime)
    {
    }
    bool Realtime() const override { return m_Realtime; }
    void Write(const float*, uint32_t) override {}

private:
    bool m_Realtime;
};

// Shifts give the little-endian order WAV requires on any host: 0x1234 is stored as 34 12.
void Put16(uint8_t* p, uint16_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// Owns the open file from construction on. The scratch buffer is sized once for maxFrames and
// never grows, so no Write may pass more frames than that.
class WavFileOutput final : public Output
{
public:
    WavFileOutput(std::FILE* file, int channels, bool floatSamples, bool realtime, uint32_t maxFrames)
        : m_File(file), m_Channels(channels), m_Float(floatSamples), m_Realtime(realtime),
          m_Scratch(size_t(maxFrames) * size_t(channels) * (floatSamples ? 4 : 2))
    {
    }
    ~WavFileOutput() override { Close(); }

    bool Realtime() const override { return m_Realtime; }

    void Write(const float* block, uint32_t frames) override
    {
        if (m_File == nullptr)
            return;
        const size_t samples = size_t(frames) * size_t(m_Channels);
        uint8_t* out = m_Scratch.data();
        if (m_Float)
            std::memcpy(out, block, samples * 4);
        else
            for (size_t i = 0; i < samples; ++i)
            {
                // Clamping first keeps the scaled value inside 16 bits: 1.5 is stored as 32767 and
                // -1.5 as -32767.
                const float clamped = std::clamp(block[i], -1.0f, 1.0f);
                Put16(out + 2 * i, uint16_t(int16_t(std::lrint(clamped * 32767.0f))));
            }
        const size_t bytes = samples * (m_Float ? 4 : 2);
        // The RIFF sizes are 32 bits: a file that would pass them stops growing.
        if (m_DataBytes + bytes > 0xFFFFFFF0ull - 64)
            return;
        if (std::fwrite(out, 1, bytes, m_File) == bytes)
            m_DataBytes += bytes;
    }

    // The null check makes a second call harmless, which the destructor relies on after an
    // explicit Close.
    void Close() override
    {
        if (m_File == nullptr)
            return;
        uint8_t sizes[4];
        // The RIFF size leaves out its own first 8 bytes, so 100 bytes of data give 136 here and
        // 100 in the data field.
        Put32(sizes, uint32_t(m_DataBytes + kHeaderBytes - 8));
        std::fseek(m_File, 4, SEEK_SET);
        std::fwrite(sizes, 1, 4, m_File);
        Put32(sizes, uint32_t(m_DataBytes));
        std::fseek(m_File, kHeaderBytes - 4, SEEK_SET);
        std::fwrite(sizes, 1, 4, m_File);
        std::fclose(m_File);
        m_File = nullptr;
    }

    static constexpr long kHeaderBytes = 44;

private:
    std::FILE* m_File;
    int m_Channels;
    bool m_Float;
    bool m_Realtime;
    std::vector<uint8_t> m_Scratch;
    // Kept in 64 bits so that the sum in Write's limit check cannot wrap.
    uint64_t m_DataBytes = 0;
};
} // namespace

std::unique_ptr<Output> CreateNullOutput(bool realtime)
{
    return std::make_unique<NullOutput>(realtime);
}

// Opening with "wb" empties an existing file. The output is assigned only on success.
Result CreateWavFileOutput(const char* path, int sampleRate, int channels, bool floatSamples, bool realtime,
                           uint32_t maxFrames, std::unique_ptr<Output>& output)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        KitNote("cannot write %s", path);
        return kErrOutputInit;
    }
    const int bytesPerSample = floatSamples ? 4 : 2;
    uint8_t header[WavFileOutput::kHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    Put32(header + 4, WavFileOutput::kHeaderBytes - 8);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    // Format tag 3 is IEEE float and 1 is integer PCM.
    Put16(header + 20, floatSamples ? 3 : 1);
    Put16(header + 22, uint16_t(channels));
    Put32(header + 24, uint32_t(sampleRate));
    // Bytes per second: 48000 Hz, stereo, 16-bit gives 192000.
    Put32(header + 28, uint32_t(sampleRate * channels * bytesPerSample));
    Put16(header + 32, uint16_t(channels * bytesPerSample));
    Put16(header + 34, uint16_t(bytesPerSample * 8));
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, 0);
    if (std::fwrite(header, 1, sizeof(header), file) != sizeof(header))
    {
        // No WavFileOutput owns the file yet, so it must be closed here.
        std::fclose(file);
        return kErrOutputInit;
    }
    output = std::make_unique<WavFileOutput>(file, channels, floatSamples, realtime, maxFrames);
    return kOk;
}
} // namespace Mirel::AudioKit
