// The sound bank's table reader.
#include "Platform/AudioKit/SoundBank.h"

#include <cstring>

namespace Mirel::AudioKit
{
namespace
{
// Checks a sound bank's header and entry table and turns the table into offsets, lengths and
// formats, without touching the encoded sounds. Read32 puts the little-endian fields together byte
// by byte, so alignment and the machine's byte order do not matter. ReadSoundBank works from the
// magic to the count to each entry and stops at the first fault.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
} // namespace

bool LooksLikeSoundBank(const uint8_t* bytes, size_t size)
{
    return size >= sizeof(kSoundBankMagic) && std::memcmp(bytes, kSoundBankMagic, sizeof(kSoundBankMagic)) == 0;
}

Result ReadSoundBank(const uint8_t* bytes, size_t size, std::vector<SoundBankEntry>& entries, std::string& error)
{
    if (!LooksLikeSoundBank(bytes, size))
    {
        error = "not a sound bank";
        return kErrFormat;
    }
    if (size < kSoundBankHeaderSize)
    {
        error = "the sound bank's header is cut off";
        return kErrFileBad;
    }
    // The size test above keeps the subtraction below from wrapping, and dividing avoids an
    // overflowing product. A 32-byte bank has room for (32 - 8) / 12 = 2 entries.
    const uint32_t count = Read32(bytes + 4);
    // Checked before anything is allocated for the table.
    if (count == 0 || uint64_t(count) > (size - kSoundBankHeaderSize) / kSoundBankEntrySize)
    {
        error = "the sound bank's " + std::to_string(count) + " entries do not fit its " + std::to_string(size) + " bytes";
        return kErrFileBad;
    }
    const uint64_t tableEnd = kSoundBankHeaderSize + uint64_t(count) * kSoundBankEntrySize;
    // Filled apart from entries, so a bad entry leaves the caller's vector as it was.
    std::vector<SoundBankEntry> read(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* at = bytes + kSoundBankHeaderSize + size_t(i) * kSoundBankEntrySize;
        SoundBankEntry& entry = read[i];
        entry.offset = Read32(at);
        entry.length = Read32(at + 4);
        entry.format = SoundType(Read32(at + 8));
        // The sum is 64-bit, since two uint32_t values could wrap to a small end. An entry may not
        // begin inside the table, but entries may overlap one another.
        if (entry.length == 0 || entry.offset < tableEnd || uint64_t(entry.offset) + entry.length > size)
        {
            error = "sound bank entry " + std::to_string(i) + " (" + std::to_string(entry.length) + " bytes at " +
                    std::to_string(entry.offset) + ") lies outside the bank's " + std::to_string(size) + " bytes";
            return kErrFileBad;
        }
        if (entry.format != kSoundTypeWav && entry.format != kSoundTypeMpeg && entry.format != kSoundTypeOggVorbis)
        {
            error = "sound bank entry " + std::to_string(i) + " has the unknown format " + std::to_string(int(entry.format));
            return kErrFileBad;
        }
    }
    entries = std::move(read);
    return kOk;
}
} // namespace Mirel::AudioKit
