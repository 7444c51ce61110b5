#pragma once

// The sound of a player run, for the level-run suites that listen to it: the WAV file of 32-bit
// float samples that the player's -audioOut writes (the kit writer's format) read back, its
// loudness over a stretch of seconds, and the audio clock at which the level's log of the sounds
// played says a sound started.
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace player_sound
{

struct Sound
{
    std::vector<float> samples; // interleaved
    uint32_t rate = 0;
    uint16_t channels = 0;

    // The samples from `from` seconds for `length` seconds, every channel.
    template <class F>
    void Over(double from, double length, F&& take) const
    {
        const size_t frames = channels == 0 ? 0 : samples.size() / channels;
        const size_t begin = std::min(frames, size_t(std::max(0.0, from) * rate));
        const size_t end = std::min(frames, size_t(std::max(0.0, from + length) * rate));
        for (size_t i = begin * channels; i < end * channels; ++i)
            take(samples[i]);
    }
    double Rms(double from, double length) const
    {
        double sum = 0.0;
        size_t count = 0;
        Over(from, length, [&](float v) { sum += double(v) * v, ++count; });
        return count == 0 ? 0.0 : std::sqrt(sum / double(count));
    }
    // The loudest sample.
    float Peak(double from, double length) const
    {
        float peak = 0.0f;
        Over(from, length, [&](float v) { peak = std::max(peak, std::fabs(v)); });
        return peak;
    }
};

// The file's sound; without samples when it is no WAV file of 32-bit float samples.
inline Sound ReadSound(const std::filesystem::path& wav)
{
    Sound sound;
    const std::string bytes = player_process::ReadAll(wav);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0)
        return sound;
    uint16_t format = 0;
    std::memcpy(&format, bytes.data() + 20, 2);
    std::memcpy(&sound.channels, bytes.data() + 22, 2);
    std::memcpy(&sound.rate, bytes.data() + 24, 4);
    if (format != 3 || sound.channels == 0)
        return sound;
    sound.samples.resize((bytes.size() - 44) / sizeof(float));
    std::memcpy(sound.samples.data(), bytes.data() + 44, sound.samples.size() * sizeof(float));
    return sound;
}

// The audio clock at which the run's log says the sound `id` started, or -1.
inline double PlayedAt(const std::string& log, const std::string& id)
{
    const std::string line = "AudioPlayLog: play " + id + " at dsp ";
    const size_t at = log.find(line);
    return at == std::string::npos ? -1.0 : std::stod(log.substr(at + line.size()));
}

} // namespace player_sound
