#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Our sound bank: several encoded sounds in one file, opened as one sound whose subsounds are the
// entries. The layout, little-endian throughout, which the content builder's bank writer shares:
//
//   "MSBK"  magic
//   u32     entry count
//   per entry: u32 offset (from the bank's first byte), u32 length, u32 format (a SoundType:
//              kSoundTypeWav, kSoundTypeMpeg, kSoundTypeOggVorbis)
//   the entries' bytes
//
// Any thread.
namespace Mirel::AudioKit
{
constexpr char kSoundBankMagic[4] = {'M', 'S', 'B', 'K'};
constexpr size_t kSoundBankHeaderSize = 8;
constexpr size_t kSoundBankEntrySize = 12;

struct SoundBankEntry
{
    uint32_t offset = 0;
    uint32_t length = 0;
    SoundType format = kSoundTypeUnknown;
};

bool LooksLikeSoundBank(const uint8_t* bytes, size_t size);

// Reads the bank's table. kErrFormat for bytes that are not a bank, kErrFileBad for a table whose
// count, offsets or lengths do not fit the bytes; `error` then says why and `entries` is untouched.
Result ReadSoundBank(const uint8_t* bytes, size_t size, std::vector<SoundBankEntry>& entries, std::string& error);
} // namespace Mirel::AudioKit
