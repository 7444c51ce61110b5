#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Our PCM WAV reader: RIFF/WAVE files of 8-, 16- or 24-bit integer or 32-bit float samples, mono or
// stereo, decoded into interleaved floats. Every chunk size and count is checked against the bytes
// that remain before anything is trusted or allocated; a refused file leaves a reason. Any thread.
namespace Mirel::AudioKit
{
struct PcmData
{
    int channels = 0;
    int sampleRate = 0;
    // The stored sample format and bit depth (what Sound::getFormat reports).
    SoundFormat format = kSoundFormatNone;
    int bits = 0;
    uint32_t frames = 0;
    // frames × channels floats in -1..1, interleaved; non-finite stored floats read as 0.
    std::vector<float> samples;
};

// Reads a whole WAV file held in memory. kErrFormat for bytes that are not a WAV file of the
// encodings above, kErrFileBad for a damaged one; `error` then says why and `out` is untouched.
Result ReadWav(const uint8_t* bytes, size_t size, PcmData& out, std::string& error);

// Decodes headerless PCM (the raw open mode): whole frames only; a trailing partial frame is dropped.
Result ReadRawPcm(const uint8_t* bytes, size_t size, int channels, int sampleRate, SoundFormat format, PcmData& out,
                  std::string& error);
} // namespace Mirel::AudioKit
