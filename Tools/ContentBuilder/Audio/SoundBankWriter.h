#pragma once

#include "Platform/AudioKit/SoundBank.h"

#include <cstdint>
#include <vector>

// Writes the audio kit's sound bank (the layout in Platform/AudioKit/SoundBank.h): the entries'
// encoded files, each kept byte for byte, behind a table of their offsets, lengths and formats.
// Build time and tests.
namespace Mirel::ContentBuilder
{
struct SoundBankSource
{
    Mirel::AudioKit::SoundType format = Mirel::AudioKit::kSoundTypeWav;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> WriteSoundBank(const std::vector<SoundBankSource>& entries);
} // namespace Mirel::ContentBuilder
