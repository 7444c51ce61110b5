// Our sound bank: the content builder's writer and the kit's reader agree, each entry opens as a
// subsound of its own format, and a table that does not fit its bytes is refused before use.
#include "Platform/AudioKit/SoundBank.h"

#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"
#include "Tools/ContentBuilder/Audio/MpegAudioEncoder.h"
#include "Tools/ContentBuilder/Audio/SoundBankWriter.h"

using namespace AudioKitTest;
namespace CB = Mirel::ContentBuilder;

namespace
{
// Both tests rely on this order and content: entry 0 is a WAV of 2205 frames at 22050 Hz, entry 1
// an MPEG sound made from 4800 frames at 48000 Hz, each a tenth of a second.
std::vector<uint8_t> WavAndMpegBank()
{
    std::vector<float> tone(4800);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0));
    return CB::WriteSoundBank({{Kit::kSoundTypeWav, MakeWav(1, 22050, 16, false, std::vector<double>(2205, 0.25))},
                               {Kit::kSoundTypeMpeg, CB::EncodeMpegLayer1(tone, 1, 48000)}});
}

// Writes the lowest byte first, whatever the machine's own order: 1000000 (0x000F4240) becomes 40
// 42 0F 00. All four bytes must lie inside the vector.
void Put32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}
} // namespace

TEST(AudioKitSoundBank, EachEntryOpensAsASubsoundOfItsFormat)
{
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    const std::vector<uint8_t> bank = WavAndMpegBank();
    // As the clip loader opens a blocking clip: the bank's type suggested.
    for (Kit::SoundType suggested : {Kit::kSoundTypeSampleBank, Kit::kSoundTypeUnknown})
    {
        SCOPED_TRACE(int(suggested));
        Kit::CreateSoundExInfo info = MemoryInfo(bank);
        // Suggested or not, the type must lead to the same container, so both rounds make the same
        // checks.
        info.suggestedSoundType = suggested;
        Kit::Sound* container = nullptr;
        ASSERT_EQ(kit.system->createSound(reinterpret_cast<const char*>(bank.data()),
                                          Kit::kModeOpenMemory | Kit::kModeCreateSample, &info, &container),
                  Kit::kOk);
        int count = 0;
        EXPECT_EQ(container->getNumSubSounds(&count), Kit::kOk);
        EXPECT_EQ(count, 2);
        struct Expected
        {
            Kit::SoundType type;
            int rate;
            uint32_t minFrames;
        };
        const Expected expected[] = {{Kit::kSoundTypeWav, 22050, 2205}, {Kit::kSoundTypeMpeg, 48000, 4800}};
        for (int i = 0; i < 2; ++i)
        {
            Kit::Sound* subsound = nullptr;
            ASSERT_EQ(container->getSubSound(i, &subsound), Kit::kOk);
            ASSERT_NE(subsound, nullptr);
            Kit::SoundType type = Kit::kSoundTypeUnknown;
            EXPECT_EQ(subsound->getFormat(&type, nullptr, nullptr, nullptr), Kit::kOk);
            EXPECT_EQ(type, expected[i].type);
            float frequency = 0.0f;
            EXPECT_EQ(subsound->getDefaults(&frequency, nullptr, nullptr, nullptr), Kit::kOk);
            EXPECT_EQ(frequency, float(expected[i].rate));
            uint32_t frames = 0;
            EXPECT_EQ(subsound->getLength(&frames, Kit::kTimeUnitPCM), Kit::kOk);
            EXPECT_GE(frames, expected[i].minFrames);
            Kit::Channel* channel = nullptr;
            // Started unpaused, so both subsounds have live channels when the bank is released
            // below.
            EXPECT_EQ(kit.system->playSound(Kit::kChannelFree, subsound, false, &channel), Kit::kOk);
            // A subsound goes with its bank.
            EXPECT_EQ(subsound->release(), Kit::kErrInvalidParam);
        }
        Kit::Sound* missing = nullptr;
        // Valid indexes run from 0 to 1; 2 is the first past the end, and a negative one gets the
        // same answer.
        EXPECT_EQ(container->getSubSound(2, &missing), Kit::kErrSubsoundNotFound);
        EXPECT_EQ(container->getSubSound(-1, &missing), Kit::kErrSubsoundNotFound);
        EXPECT_EQ(kit.system->RenderBlocks(2), Kit::kOk);
        // Releasing the bank stops the channels of its subsounds and frees them.
        EXPECT_EQ(container->release(), Kit::kOk);
        // A block rendered after the release shows that the mixer no longer reaches for the freed
        // subsounds.
        EXPECT_EQ(kit.system->RenderBlocks(1), Kit::kOk);
    }

    // A sound that is no bank answers the unsupported format to the bank's type (the clip loader
    // then asks again without it) and has no subsounds.
    const std::vector<uint8_t> wav = MakeWav(1, 22050, 16, false, std::vector<double>(100, 0.25));
    Kit::CreateSoundExInfo info = MemoryInfo(wav);
    info.suggestedSoundType = Kit::kSoundTypeSampleBank;
    Kit::Sound* sound = nullptr;
    EXPECT_EQ(kit.system->createSound(reinterpret_cast<const char*>(wav.data()), Kit::kModeOpenMemory, &info, &sound),
              Kit::kErrFormat);
    // Only the suggestion changes between the two calls, so it alone accounts for the first
    // refusal.
    info.suggestedSoundType = Kit::kSoundTypeUnknown;
    ASSERT_EQ(kit.system->createSound(reinterpret_cast<const char*>(wav.data()), Kit::kModeOpenMemory, &info, &sound),
              Kit::kOk);
    // Starts at -1, so the 0 checked below must have been written by the call.
    int count = -1;
    EXPECT_EQ(sound->getNumSubSounds(&count), Kit::kOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sound->release(), Kit::kOk);
}

TEST(AudioKitSoundBank, ATableThatDoesNotFitItsBytesIsRefusedAsBad)
{
    const std::vector<uint8_t> bank = WavAndMpegBank();
    // Byte position of the second table entry, as entries follow the header directly. The cases
    // below patch an entry's offset at +0, its length at +4 and its format at +8; the entry count
    // is at byte 4 of the bank.
    const size_t entry1 = Kit::kSoundBankHeaderSize + Kit::kSoundBankEntrySize;
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
    };
    // The wrapping case guards the bounds check itself: 0xFFFFFFF0 plus a length of 16 or more
    // passes 2^32, and a 32-bit sum would come out small and seem to fit. In the last case the
    // table is sound but its MPEG bytes are called WAV, so the refusal has to come from decoding.
    const Case cases[] = {
        {"an offset past the end", entry1, uint32_t(bank.size()) + 1},
        {"a length past the end", entry1 + 4, uint32_t(bank.size())},
        {"an offset and length that wrap", entry1, 0xFFFFFFF0u},
        {"an offset inside the table", Kit::kSoundBankHeaderSize, 4},
        {"an empty entry", entry1 + 4, 0},
        {"a count past the table", 4, 1000000},
        {"no entries", 4, 0},
        {"an unknown format", entry1 + 8, 99},
        {"an entry the kit cannot decode", entry1 + 8, Kit::kSoundTypeWav},
    };
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> damaged = bank;
        // The rest of the bank stays good, so each refusal is due to the one patched value.
        Put32At(damaged, c.at, c.value);
        Kit::CreateSoundExInfo info = MemoryInfo(damaged);
        info.suggestedSoundType = Kit::kSoundTypeSampleBank;
        Kit::Sound* sound = nullptr;
        EXPECT_EQ(kit.system->createSound(reinterpret_cast<const char*>(damaged.data()), Kit::kModeOpenMemory, &info,
                                          &sound),
                  Kit::kErrFileBad);
        EXPECT_EQ(sound, nullptr);
    }
    // A bank cut inside its table.
    for (size_t size : {size_t(4), size_t(7), entry1 + 3})
    {
        SCOPED_TRACE(size);
        std::vector<Kit::SoundBankEntry> entries;
        std::string error;
        // The vector still holds the whole bank and only the size is cut, so the reader has to go
        // by the size. It ends in turn before the count, inside it, and three bytes into the
        // second entry. A failed read must leave no entries behind, not even the first, which is
        // complete in the last case.
        EXPECT_EQ(Kit::ReadSoundBank(bank.data(), size, entries, error), Kit::kErrFileBad);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(entries.empty());
    }
}
