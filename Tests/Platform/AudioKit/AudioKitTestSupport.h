/*
 * Builds WAV files byte by byte in memory, plays them through a kit system and reads the written
 * output back, so expected values do not depend on the kit's own reader or writer. A test hands
 * MakeWav's bytes to KitSystem::MemorySound, passes the sound to Play, sets up the still paused
 * channel, then unpauses it and renders blocks. Tests that use a WAV writer output close the
 * system before they open the file with one of the readers. Both readers take samples from byte
 * 44, the length of the header that MakeWav writes too.
 */
#pragma once

// What the audio kit's tests share: WAV bytes written here (not by the kit), a system on a
// hand-pumped output, and the samples of a 16-bit WAV file read back by hand.
#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/Sound.h"
#include "Platform/AudioKit/System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace AudioKitTest
{
namespace Kit = Mirel::AudioKit;

// Appends the lowest `bytes` bytes, least significant first, as RIFF stores numbers: Put(out,
// 0x1234, 2) adds 0x34, then 0x12. Higher bytes are dropped, so a negative 16 or 24-bit sample
// keeps its two's complement form. `bytes` must not exceed 4, the width of value.
inline void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Needs four characters and writes no terminating zero, hence the trailing space in "fmt ".
inline void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

// A canonical WAV file: tag 1 (integer PCM of `bits`) or 3 (32-bit float), samples in -1..1.
inline std::vector<uint8_t> MakeWav(int channels, int rate, int bits, bool floatSamples, const std::vector<double>& samples)
{
    std::vector<uint8_t> data;
    for (double s : samples)
    {
        // Float wins over `bits`, which is then ignored. 8-bit WAV samples are unsigned around
        // 128, so -1, 0 and 1 become 1, 128 and 255.
        if (floatSamples)
        {
            const float f = float(s);
            uint32_t word;
            std::memcpy(&word, &f, 4);
            Put(data, word, 4);
        }
        else if (bits == 8)
            data.push_back(uint8_t(std::lround(s * 127.0) + 128));
        else
        {
            // Any width other than 8 or 16 is scaled as 24-bit. At 16 bits 0.25 gives 8191.75,
            // stored as 8192, and -1 gives -32767, stored as bytes 01 80.
            const double scale = bits == 16 ? 32767.0 : 8388607.0;
            Put(data, uint32_t(int32_t(std::lround(s * scale))), bits / 8);
        }
    }
    const int bytesPerSample = floatSamples ? 4 : bits / 8;
    std::vector<uint8_t> file;
    PutTag(file, "RIFF");
    // The RIFF size leaves out its own 8 bytes: 44 - 8 = 36 header bytes plus the data.
    Put(file, uint32_t(36 + data.size()), 4);
    PutTag(file, "WAVE");
    PutTag(file, "fmt ");
    Put(file, 16, 4);
    Put(file, floatSamples ? 3 : 1, 2);
    Put(file, uint32_t(channels), 2);
    Put(file, uint32_t(rate), 4);
    Put(file, uint32_t(rate * channels * bytesPerSample), 4);
    Put(file, uint32_t(channels * bytesPerSample), 2);
    Put(file, uint32_t(bytesPerSample * 8), 2);
    PutTag(file, "data");
    Put(file, uint32_t(data.size()), 4);
    for (uint8_t byte : data)
        file.push_back(byte);
    return file;
}

inline Kit::CreateSoundExInfo MemoryInfo(const std::vector<uint8_t>& bytes)
{
    Kit::CreateSoundExInfo info;
    info.cbSize = sizeof(info);
    info.length = uint32_t(bytes.size());
    return info;
}

// A system at 48 kHz stereo with 1024-frame blocks on the given output, ready to play.
class KitSystem
{
public:
    // Uses EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor. The output, format and real voice count are set before init. An empty wavPath
    // reaches init as null.
    explicit KitSystem(Kit::OutputType output, const std::string& wavPath = "", int realVoices = 32, int voices = 512)
    {
        EXPECT_EQ(Kit::System_Create(&system), Kit::kOk);
        EXPECT_EQ(system->setOutput(output), Kit::kOk);
        EXPECT_EQ(system->setSoftwareFormat(48000, Kit::kSoundFormatPCM16, 0, 6, Kit::kResamplerLinear), Kit::kOk);
        EXPECT_EQ(system->setSoftwareChannels(realVoices), Kit::kOk);
        EXPECT_EQ(system->init(voices, 0, wavPath.empty() ? nullptr : const_cast<char*>(wavPath.c_str())), Kit::kOk);
        EXPECT_EQ(system->getMasterChannelGroup(&master), Kit::kOk);
    }
    ~KitSystem()
    {
        if (system != nullptr)
            system->release();
    }
    KitSystem(const KitSystem&) = delete;
    KitSystem& operator=(const KitSystem&) = delete;

    Kit::Sound* MemorySound(const std::vector<uint8_t>& bytes, Kit::Mode mode = Kit::kMode2D | Kit::kModeLoopOff)
    {
        Kit::CreateSoundExInfo info = MemoryInfo(bytes);
        Kit::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | Kit::kModeOpenMemory, &info, &sound),
                  Kit::kOk);
        return sound;
    }

    // Starts the channel paused, so that volume, frequency, delay and callbacks are in place
    // before its first block. The caller must unpause it. A null group leaves the channel where
    // playSound put it.
    Kit::Channel* Play(Kit::Sound* sound, Kit::ChannelGroup* group = nullptr)
    {
        Kit::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(Kit::kChannelFree, sound, true, &channel), Kit::kOk);
        if (group != nullptr)
        {
            EXPECT_EQ(channel->setChannelGroup(group), Kit::kOk);
        }
        return channel;
    }

    // Joins the two 32-bit halves into one count of output frames. The high half is widened first,
    // since shifting a 32-bit value by 32 is undefined.
    uint64_t Clock()
    {
        uint32_t hi = 0;
        uint32_t lo = 0;
        system->getDSPClock(&hi, &lo);
        return (uint64_t(hi) << 32) | lo;
    }

    Kit::System* system = nullptr;
    Kit::ChannelGroup* master = nullptr;
};

// The interleaved samples of a canonical 16-bit WAV file, read without the kit.
inline std::vector<int16_t> ReadWav16(const std::string& path, int& channels)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    // Too short for the header: the result is empty and `channels` keeps the caller's value.
    if (bytes.size() < 44)
        return samples;
    channels = bytes[22] | (bytes[23] << 8);
    const uint32_t dataBytes = uint32_t(bytes[40]) | (uint32_t(bytes[41]) << 8) | (uint32_t(bytes[42]) << 16) |
                               (uint32_t(bytes[43]) << 24);
    // Stops at the declared data size or the end of the file, whichever comes first, and skips a
    // lone last byte.
    for (size_t i = 44; i + 1 < bytes.size() && i < 44 + size_t(dataBytes); i += 2)
        samples.push_back(int16_t(bytes[i] | (bytes[i + 1] << 8)));
    return samples;
}

// The interleaved samples of a WAV file the kit wrote, 16-bit PCM or float, in units of 16-bit
// full scale (float samples times 32767), read without the kit.
inline std::vector<double> ReadWrittenSamples(const std::string& path, int& channels)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> samples;
    channels = 0;
    if (bytes.size() < 44)
        return samples;
    const int format = bytes[20] | (bytes[21] << 8);
    channels = bytes[22] | (bytes[23] << 8);
    const int bits = bytes[34] | (bytes[35] << 8);
    const size_t sampleBytes = size_t(bits / 8);
    // Runs to the end of the file and does not use the declared data size. A bit depth below 8
    // gives sampleBytes 0, which would loop forever without the first test.
    for (size_t at = 44; sampleBytes > 0 && at + sampleBytes <= bytes.size(); at += sampleBytes)
    {
        if (format == 3)
        {
            float value = 0.0f;
            std::memcpy(&value, &bytes[at], 4);
            samples.push_back(double(value) * 32767.0);
        }
        else
            samples.push_back(double(int16_t(bytes[at] | (bytes[at + 1] << 8))));
    }
    return samples;
}

// TempDir ends with a separator, so the name is simply appended. Equal names share one file.
inline std::string TempPath(const char* name)
{
    return ::testing::TempDir() + name;
}
} // namespace AudioKitTest
