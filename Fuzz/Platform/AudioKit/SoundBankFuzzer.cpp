// A sound bank is outside input: any bytes either read as a table whose every entry lies inside the
// bank, after the table, with a known format, or are refused with a reason and leave the entries as
// they were.
#include "Fuzz/FuzzTarget.h"
#include "Platform/AudioKit/SoundBank.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Kit = Mirel::AudioKit;
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<Kit::SoundBankEntry> entries;
    std::string error;
    if (Kit::ReadSoundBank(bytes.data(), bytes.size(), entries, error) != Kit::kOk)
    {
        fuzz::Require(!error.empty());
        fuzz::Require(entries.empty());
        return 0;
    }
    const uint64_t tableEnd = Kit::kSoundBankHeaderSize + uint64_t(entries.size()) * Kit::kSoundBankEntrySize;
    fuzz::Require(!entries.empty() && tableEnd <= size);
    for (const Kit::SoundBankEntry& entry : entries)
    {
        fuzz::Require(entry.length > 0 && entry.offset >= tableEnd);
        fuzz::Require(uint64_t(entry.offset) + entry.length <= size);
        fuzz::Require(entry.format == Kit::kSoundTypeWav || entry.format == Kit::kSoundTypeMpeg ||
                      entry.format == Kit::kSoundTypeOggVorbis);
    }
    return 0;
}
