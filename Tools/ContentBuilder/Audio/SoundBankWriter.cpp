// The sound bank writer.
#include "Tools/ContentBuilder/Audio/SoundBankWriter.h"

namespace Mirel::ContentBuilder
{
namespace
{
// Lays out a bank in one pass over the table and one over the data, with every number stored as
// four bytes, lowest first.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

std::vector<uint8_t> WriteSoundBank(const std::vector<SoundBankSource>& entries)
{
    namespace Kit = Mirel::AudioKit;
    std::vector<uint8_t> out(std::begin(Kit::kSoundBankMagic), std::end(Kit::kSoundBankMagic));
    Put32(out, uint32_t(entries.size()));
    // Offsets count from the start of the bank, so the first entry's data begins right after the
    // header and the whole table.
    uint32_t offset = uint32_t(Kit::kSoundBankHeaderSize + entries.size() * Kit::kSoundBankEntrySize);
    for (const SoundBankSource& entry : entries)
    {
        Put32(out, offset);
        Put32(out, uint32_t(entry.bytes.size()));
        Put32(out, uint32_t(entry.format));
        offset += uint32_t(entry.bytes.size());
    }
    // Must follow the table's order without gaps, since the offsets were summed that way.
    for (const SoundBankSource& entry : entries)
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    return out;
}
} // namespace Mirel::ContentBuilder
