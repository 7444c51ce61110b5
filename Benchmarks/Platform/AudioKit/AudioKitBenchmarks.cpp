// The kit's mixer with 32 real and 480 virtual voices (48 kHz, stereo, 1024-frame blocks) against
// a plain loop that mixes the same 32 voices, with the same linear resampling, into one buffer.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/Sound.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
namespace Kit = Mirel::AudioKit;

// Plays one looping mono clip 512 times through the kit at different pitches, then times the
// rendering of a block against PlainMix, which mixes the 32 loud voices by hand. Both sides start
// from the same 16-bit samples: MonoWav wraps them for the kit, and the float clip holds them for
// the loop. Frequency gives the pitch to both, so their steps agree. The voices have to be set up
// and the virtual ones counted before the comparison runs, since the reference covers only the
// loud voices.
constexpr int kRate = 48000;
constexpr uint32_t kBlock = 1024;
constexpr int kReal = 32;
constexpr int kVoices = 512;
constexpr int kClipRate = 44100;
constexpr int kClipFrames = 44100;

// Puts a 44-byte header before the samples. The header's numbers are written low byte first, but
// the samples are copied as they lie in memory, which relies on a little-endian host. For 44,100
// samples the data takes 88,200 bytes and the file 88,244; the size at offset 4 is 88,236 because
// it leaves out the first 8 bytes.
std::vector<uint8_t> MonoWav(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> file(44 + samples.size() * 2);
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    std::memcpy(file.data(), "RIFF", 4);
    put(4, uint32_t(file.size() - 8), 4);
    std::memcpy(file.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 1, 2);
    put(24, kClipRate, 4);
    put(28, kClipRate * 2, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    std::memcpy(file.data() + 36, "data", 4);
    put(40, uint32_t(samples.size() * 2), 4);
    std::memcpy(file.data() + 44, samples.data(), samples.size() * 2);
    return file;
}

// Spreads the voices evenly from 0.8 to just under 1.2 times the clip's rate: voice 0 gets 35,280
// Hz and voice 256 gets 44,100 Hz.
float Frequency(int voice)
{
    return float(kClipRate) * (0.8f + 0.4f * float(voice) / float(kVoices));
}

// The reference: each voice's fixed-point position and step, interpolated and added to both sides.
struct PlainVoice
{
    // Whole clip frames sit in the upper 32 bits and the fraction in the lower 32, for the step as
    // well.
    uint64_t position = 0;
    uint64_t step = 0;
};

void PlainMix(const std::vector<float>& clip, std::vector<PlainVoice>& voices, std::vector<float>& out)
{
    std::fill(out.begin(), out.end(), 0.0f);
    const uint64_t end = uint64_t(clip.size()) << 32;
    for (PlainVoice& voice : voices)
    {
        for (uint32_t k = 0; k < kBlock; ++k)
        {
            const uint32_t index = uint32_t(voice.position >> 32);
            const float f = float(uint32_t(voice.position)) * (1.0f / 4294967296.0f);
            const float a = clip[index];
            // The last frame blends towards the first, so the loop has no jump at its seam.
            const float b = index + 1 < clip.size() ? clip[index + 1] : clip[0];
            const float v = a + (b - a) * f;
            out[2 * k] += v;
            out[2 * k + 1] += v;
            voice.position += voice.step;
            // One subtraction is enough, as a step of about 1.1 frames at most is far shorter than
            // the clip. It also keeps the fraction.
            if (voice.position >= end)
                voice.position -= end;
        }
    }
}

void MixerVersusPlainLoop(benchmark::State& state)
{
    std::vector<int16_t> samples(kClipFrames);
    std::vector<float> clip(kClipFrames);
    for (int i = 0; i < kClipFrames; ++i)
    {
        // The two sines together reach 15,000 at most, so the rounded value fits 16 bits.
        samples[size_t(i)] = int16_t(std::lround(12000.0 * std::sin(i * 0.0627) + 3000.0 * std::sin(i * 0.91)));
        clip[size_t(i)] = float(samples[size_t(i)]) * (1.0f / 32768.0f);
    }
    const std::vector<uint8_t> file = MonoWav(samples);

    Kit::System* system = nullptr;
    Kit::System_Create(&system);
    system->setOutput(Kit::kOutputTypeNoSoundNRT);
    system->setSoftwareFormat(kRate, Kit::kSoundFormatPCMFloat, 0, 6, Kit::kResamplerLinear);
    system->setDSPBufferSize(kBlock, 4);
    system->setSoftwareChannels(kReal);
    system->init(kVoices, 0, nullptr);
    Kit::CreateSoundExInfo info;
    info.cbSize = sizeof(info);
    info.length = uint32_t(file.size());
    Kit::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(file.data()), Kit::kModeOpenMemory | Kit::kMode2D | Kit::kModeLoopNormal,
                        &info, &sound);
    std::vector<PlainVoice> plain;
    for (int i = 0; i < kVoices; ++i)
    {
        Kit::Channel* channel = nullptr;
        // Started paused, so that pitch and volume are in place before the voice plays.
        system->playSound(Kit::kChannelFree, sound, true, &channel);
        channel->setFrequency(Frequency(i));
        // The loud ones are real; the quiet 480 are virtual.
        const bool real = i % (kVoices / kReal) == 0;
        channel->setVolume(real ? 1.0f : 0.01f);
        channel->setPaused(false);
        // Voice 0 moves 35,280 / 48,000 = 0.735 clip frames per output frame, scaled here by 2^32.
        if (real)
            plain.push_back({0, uint64_t(std::llround(double(Frequency(i)) / kRate * 4294967296.0))});
    }
    std::vector<float> out(size_t(kBlock) * 2);
    system->RenderBlocks(2);
    int virtualCount = 0;
    for (int i = 0; i < kVoices; ++i)
    {
        Kit::Channel* channel = nullptr;
        system->getChannel(i, &channel);
        bool isVirtual = false;
        channel->isVirtual(&isVirtual);
        virtualCount += isVirtual;
    }
    if (virtualCount != kVoices - kReal)
        state.SkipWithError("the voice choice did not leave 480 virtual voices");

    uint64_t mixerAllocations = 0;
    CompareWithReference(
        state, {.ours = "kit", .reference = "plain", .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds,
                .roundsPerIteration = 16},
        [&] {
            // The count is read around the kit's call alone, so allocations made elsewhere in the
            // comparison do not enter the sum.
            const uint64_t before = GetThreadAllocationCount();
            system->RenderBlocks(1);
            mixerAllocations += GetThreadAllocationCount() - before;
        },
        [&] {
            PlainMix(clip, plain, out);
            benchmark::DoNotOptimize(out.data());
        });
    // The mixer thread's house rule, counted by the engine allocator's hooks: 0.
    state.counters["mixer_allocations"] = double(mixerAllocations);
    system->release();
}
} // namespace

BENCHMARK(MixerVersusPlainLoop)->Unit(benchmark::kMicrosecond);
