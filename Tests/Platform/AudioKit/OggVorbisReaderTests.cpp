// Ogg Vorbis sounds: a sine made and encoded here plays back through the kit within 1 % of full
// scale from memory, from a file and through file callbacks in every load mode; cut or damaged
// files fail as damaged without a read outside them; tracker music and other streams are refused
// as unsupported.
#include "Platform/AudioKit/OggVorbisReader.h"
#include "Tools/ContentBuilder/Audio/VorbisEncoder.h"

#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"

#include <chrono>
#include <numbers>
#include <thread>

namespace ogg_vorbis_reader_tests
{
using namespace AudioKitTest;

namespace
{
// The round trip compares output with source frame by frame, which works only while the kit's
// output runs at this same rate.
constexpr int kRate = 48000;
// Frames the round trip counts per rendered block, used to work out how many blocks cover the
// whole sound.
constexpr uint32_t kBlock = 1024;

// frames × channels interleaved, at amplitude 0.5: channel c is a sine of hz[c], by default 440 Hz
// on the first channel and 660 Hz on the second.
std::vector<float> Sines(uint32_t frames, int channels, std::vector<double> hz = {440.0, 660.0})
{
    // Both factors are widened first, so the product is not taken in 32 bits. hz needs an entry
    // for each channel, as it is indexed unchecked: the default pair covers mono and stereo, and
    // six channels must bring their own list.
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (uint32_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            samples[size_t(n) * size_t(channels) + size_t(c)] =
                float(0.5 * std::sin(2.0 * std::numbers::pi * hz[size_t(c)] * n / kRate));
    return samples;
}

// Takes interleaved samples and derives the frame count from their number, so 48000 samples in two
// channels are 24000 frames. A failed encode is reported with the encoder's text, but the calling
// test goes on with whatever bytes came out.
std::vector<uint8_t> Encode(const std::vector<float>& samples, int channels)
{
    VorbisEncodeSettings settings;
    settings.channels = channels;
    settings.sampleRate = kRate;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(EncodeOggVorbis(samples.data(), uint32_t(samples.size() / size_t(channels)), settings, out, error))
        << error;
    return out;
}

// Root-mean-square difference of `channel` of two interleaved runs, in units of full scale.
double RmsDifference(const std::vector<float>& expected, const std::vector<float>& actual, int channels, int channel)
{
    double sum = 0.0;
    // The frame count comes from `expected` alone, so `actual` must be at least as long. At least
    // one frame is needed, as the mean divides by the count.
    const size_t frames = expected.size() / size_t(channels);
    for (size_t n = 0; n < frames; ++n)
    {
        const double d = double(expected[n * size_t(channels) + size_t(channel)]) -
                         double(actual[n * size_t(channels) + size_t(channel)]);
        sum += d * d;
    }
    return std::sqrt(sum / double(frames));
}

// Binary mode keeps the bytes from newline translation, and truncation drops what an earlier case
// left at the same path. The stream closes on return, so the bytes are written out before the kit
// opens the file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// File callbacks over stdio, as the engine's own ones stand over its files.
Kit::Result FileOpen(const char* name, uint32_t* fileSize, void** handle, void** userData)
{
    // A missing file is answered before any of the out values is written.
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return Kit::kErrFileNotFound;
    // The size is the position at the end of the file; the rewind after it makes the first read
    // start at byte 0.
    std::fseek(file, 0, SEEK_END);
    *fileSize = uint32_t(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    *handle = file;
    *userData = nullptr;
    return Kit::kOk;
}

Kit::Result FileClose(void* handle, void*)
{
    std::fclose(static_cast<std::FILE*>(handle));
    return Kit::kOk;
}

Kit::Result FileRead(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
{
    *read = uint32_t(std::fread(buffer, 1, size, static_cast<std::FILE*>(handle)));
    // A short read is told as end of file, yet *read still holds what was copied: asked for 1024
    // with 300 left, it gives 300 bytes and kErrFileEOF.
    return *read < size ? Kit::kErrFileEOF : Kit::kOk;
}

// The position counts from the start of the whole file, so in the resource file the Ogg data
// begins at position 333.
Kit::Result FileSeek(void* handle, uint32_t position, void*)
{
    return std::fseek(static_cast<std::FILE*>(handle), long(position), SEEK_SET) == 0 ? Kit::kOk
                                                                                        : Kit::kErrFileCouldNotSeek;
}

enum class Source
{
    Memory,
    File,
    // The Ogg bytes lie inside a larger resource file, reached by offset and length.
    CallbacksAtOffset,
};

// Opens the same Ogg bytes by the chosen route and hides the difference between blocking and
// non-blocking modes: both return only when the sound is ready or has failed.
Kit::Result Open(Kit::System* system, const std::vector<uint8_t>& ogg, Source source, Kit::Mode mode,
                 Kit::Sound** sound)
{
    Kit::CreateSoundExInfo info;
    info.cbSize = sizeof(info);
    Kit::Result result = Kit::kOk;
    // Outlives the open: a non-blocking one reads the name on the loading thread.
    static std::string path;
    if (source == Source::Memory)
    {
        // Encoded data may hold zero bytes, so the pointer cannot tell where it ends as a text
        // would; the length has to be given.
        info.length = uint32_t(ogg.size());
        result = system->createSound(reinterpret_cast<const char*>(ogg.data()), mode | Kit::kModeOpenMemory, &info,
                                     sound);
    }
    else if (source == Source::File)
    {
        path = TempPath("audiokit_sine.ogg");
        WriteFile(path, ogg);
        result = system->createSound(path.c_str(), mode, nullptr, sound);
    }
    else
    {
        // The layout is 333 filler bytes, the Ogg data, then 777 filler bytes. A reader that
        // ignored the offset or ran past the length would meet filler instead of Ogg pages.
        std::vector<uint8_t> resource(333, 0xA5);
        resource.insert(resource.end(), ogg.begin(), ogg.end());
        resource.insert(resource.end(), 777, 0x5A);
        path = TempPath("audiokit_sine.resource");
        WriteFile(path, resource);
        info.fileOffset = 333;
        info.length = uint32_t(ogg.size());
        info.fileOpen = &FileOpen;
        info.fileClose = &FileClose;
        info.fileRead = &FileRead;
        info.fileSeek = &FileSeek;
        result = system->createSound(path.c_str(), mode, &info, sound);
    }
    // A failed call leaves nothing to poll, and a blocking open has its final result already.
    if (result != Kit::kOk || (mode & Kit::kModeNonBlocking) == 0)
        return result;
    Kit::OpenState state = Kit::kOpenStateLoading;
    // The sleep of at least 1 ms a turn gives a load five seconds or more, and the loop ends as
    // soon as the state leaves loading.
    for (int i = 0; i < 5000 && state == Kit::kOpenStateLoading; ++i)
    {
        (*sound)->getOpenState(&state);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A load that failed and one still running after the wait both come back as kErrFileBad, so
    // the caller has one result to check.
    return state == Kit::kOpenStateReady ? Kit::kOk : Kit::kErrFileBad;
}
} // namespace

TEST(AudioKitOggVorbis, SineRoundTripsThroughEveryModeAndSourceWithinOnePercentOfFullScale)
{
    struct Case
    {
        const char* what;
        int channels;
        Source source;
        Kit::Mode mode;
    };
    // The three sources and the three creation modes each occur at least once, rather than in
    // every combination; the non-blocking open goes with the callbacks.
    const Case cases[] = {
        {"mono sample from memory", 1, Source::Memory, Kit::kModeCreateSample},
        {"stereo compressed sample from a file", 2, Source::File, Kit::kModeCreateCompressedSample},
        {"mono stream through callbacks at an offset", 1, Source::CallbacksAtOffset, Kit::kModeCreateStream},
        {"stereo sample opened without blocking", 2, Source::CallbacksAtOffset,
         Kit::kModeCreateSample | Kit::kModeNonBlocking},
    };
    constexpr uint32_t kFrames = 24000;
    // Rounded up, as 24000 is no multiple of 1024: (24000 + 1023) / 1024 gives 24 blocks, or 24576
    // frames, so the end of the sound is rendered too.
    constexpr int kBlocks = int((kFrames + kBlock - 1) / kBlock);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<float> source = Sines(kFrames, c.channels);
        const std::vector<uint8_t> ogg = Encode(source, c.channels);
        const std::string path = TempPath("audiokit_ogg_out.wav");
        {
            // The inner scope ends the system before the WAV is read back, so the writer has
            // finished with the file by then.
            KitSystem kit(Kit::kOutputTypeWavWriterNRT, path);
            Kit::Sound* sound = nullptr;
            ASSERT_EQ(Open(kit.system, ogg, c.source, c.mode | Kit::kMode2D | Kit::kModeLoopOff, &sound), Kit::kOk);
            Kit::SoundType type = Kit::kSoundTypeUnknown;
            int channels = 0;
            ASSERT_EQ(sound->getFormat(&type, nullptr, &channels, nullptr), Kit::kOk);
            EXPECT_EQ(type, Kit::kSoundTypeOggVorbis);
            EXPECT_EQ(channels, c.channels);
            uint32_t length = 0;
            ASSERT_EQ(sound->getLength(&length, Kit::kTimeUnitPCM), Kit::kOk);
            // The length must match exactly: Vorbis codes in whole blocks, and the padding they
            // add past the end must not count as sound.
            EXPECT_EQ(length, kFrames);
            Kit::Channel* channel = kit.Play(sound);
            ASSERT_EQ(channel->setPaused(false), Kit::kOk);
            ASSERT_EQ(kit.system->RenderBlocks(kBlocks), Kit::kOk);
            ASSERT_EQ(kit.system->close(), Kit::kOk);
        }
        int outputChannels = 0;
        const std::vector<int16_t> written = ReadWav16(path, outputChannels);
        ASSERT_EQ(outputChannels, 2);
        // The output may run on past the sound, since whole blocks are rendered. A shorter one
        // ends the test here, before the loop below could index past it.
        ASSERT_GE(written.size(), size_t(kFrames) * 2);
        // The output is stereo: a mono sound sounds on both sides.
        std::vector<float> played(size_t(kFrames) * 2);
        std::vector<float> expected(size_t(kFrames) * 2);
        for (size_t n = 0; n < kFrames; ++n)
            for (size_t side = 0; side < 2; ++side)
            {
                played[n * 2 + side] = float(written[n * 2 + side]) / 32767.0f;
                // For frame 10 a mono case expects source[10] on both sides, while a stereo case
                // expects source[20] on the left and source[21] on the right.
                expected[n * 2 + side] = source[n * size_t(c.channels) + (c.channels == 1 ? 0 : side)];
            }
        // The bound also catches errors of time and order. A 440 Hz sine one frame late already
        // differs by about 0.02 RMS, and swapped sides differ by about 0.5.
        for (int side = 0; side < 2; ++side)
            EXPECT_LT(RmsDifference(expected, played, 2, side), 0.01) << "side " << side;
    }
}

TEST(AudioKitOggVorbis, SixChannelsComeOutInTheKitsSpeakerOrder)
{
    // In these 0.2 s each of the six tones runs through whole cycles, from 12 at 60 Hz to 264 at
    // 1320 Hz. Two different ones therefore do not correlate, and their difference is sqrt(0.125 +
    // 0.125) = 0.5 RMS.
    constexpr uint32_t kFrames = 9600;
    // Each channel its own tone; the LFE's is low, as that channel is coded band-limited.
    const std::vector<float> source = Sines(kFrames, 6, {440.0, 660.0, 880.0, 60.0, 1100.0, 1320.0});
    // Encoded in the Vorbis order (L, C, R, rear L, rear R, LFE) from the kit's (L, R, C, LFE, rear L,
    // rear R), so that decoding must undo it.
    constexpr int kVorbisFromKit[6] = {0, 2, 1, 4, 5, 3};
    // The table is indexed by the Vorbis position and gives the kit's channel: position 1 takes
    // channel 2 (C) and position 5 takes channel 3 (LFE).
    std::vector<float> vorbisOrder(source.size());
    for (size_t n = 0; n < kFrames; ++n)
        for (size_t c = 0; c < 6; ++c)
            vorbisOrder[n * 6 + c] = source[n * 6 + size_t(kVorbisFromKit[c])];
    const std::vector<uint8_t> ogg = Encode(vorbisOrder, 6);
    Kit::PcmData pcm;
    std::string error;
    // The reader is called directly, so the channels are checked as decoded, before any mix to an
    // output could fold them together.
    ASSERT_EQ(Kit::ReadOggVorbis(ogg.data(), ogg.size(), pcm, error), Kit::kOk) << error;
    ASSERT_EQ(pcm.channels, 6);
    ASSERT_EQ(pcm.frames, kFrames);
    // Any two of the tones differ by about 0.5 RMS, so a channel out of place stands out far above
    // the coding error of the coarsest one (the LFE, about 0.07).
    for (int c = 0; c < 6; ++c)
        EXPECT_LT(RmsDifference(source, pcm.samples, 6, c), 0.1) << "channel " << c;
}

TEST(AudioKitOggVorbis, CutOrDamagedFilesAreBadFilesAndNeverReadOutside)
{
    const std::vector<uint8_t> good = Encode(Sines(96000, 1), 1);
    // The pages' starts, to cut and damage at known places.
    std::vector<size_t> pages;
    // An Ogg page has a 27-byte header whose last byte counts the lacing values that follow; their
    // sum is the body's length. With one value of 30 the page takes 27 + 1 + 30 = 58 bytes, and
    // the next starts at 58.
    for (size_t at = 0; at + 27 <= good.size();)
    {
        pages.push_back(at);
        size_t body = 0;
        for (size_t s = 0; s < good[at + 26]; ++s)
            body += good[at + 27 + s];
        at += 27 + good[at + 26] + body;
    }
    // The edits below index pages[3], so fewer than four pages must end the test here.
    ASSERT_GE(pages.size(), 4u);
    struct Case
    {
        std::string what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Keeps the first `size` bytes of the good file.
    const auto cut = [&](std::string what, size_t size) {
        cases.push_back({std::move(what), std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size))});
    };
    cut("inside the first page header", 20);
    cut("inside the first page's lacing table", 28);
    // The first page's packet starts at byte 28, so 12 bytes of it are left.
    cut("inside the identification header", 40);
    cut("after the headers", pages[2]);
    // The pages that remain are all whole; only the missing end of the stream shows that something
    // was cut.
    cut("at the last page's start", pages.back());
    cut("one byte short", good.size() - 1);
    cut("half way", good.size() / 2);
    const auto edited = [&](std::string what, auto edit) {
        std::vector<uint8_t> bytes = good;
        edit(bytes);
        cases.push_back({std::move(what), std::move(bytes)});
    };
    // XOR with a non-zero value always changes the byte. A page carries a checksum over its bytes,
    // so the change shows even where the data would still decode.
    edited("a flipped byte in the audio", [&](auto& b) { b[pages[3] + 60] ^= 0x5A; });
    edited("a flipped byte in the codebooks", [&](auto& b) { b[pages[1] + 200] ^= 0x5A; });
    // The last page ends where the file does, so raising its first lacing value to 255 puts the
    // end of its body past the last byte.
    edited("a page body longer than the file", [&](auto& b) { b[pages.back() + 27] = 0xFF; });
    // The stream before these bytes is whole, and the file is still refused.
    edited("trailing bytes that are no page", [](auto& b) { b.insert(b.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0}); });
    edited("a second capture pattern damaged", [&](auto& b) { b[pages[1]] = 'X'; });

    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Held in a block of exactly its size, so that a read past it is caught by the sanitizers.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        Kit::PcmData pcm;
        // A mark that shows whether a failing read touched the caller's data: it must still be -1
        // afterwards, and the samples still empty.
        pcm.channels = -1;
        std::string error;
        EXPECT_EQ(Kit::ReadOggVorbis(exact.get(), c.bytes.size(), pcm, error), Kit::kErrFileBad);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(pcm.channels, -1);
        EXPECT_TRUE(pcm.samples.empty());
        // The same bytes go through the system as well, which must pass on the reader's error and
        // hand out no sound.
        Kit::CreateSoundExInfo info = MemoryInfo(c.bytes);
        Kit::Sound* sound = nullptr;
        EXPECT_EQ(kit.system->createSound(reinterpret_cast<const char*>(c.bytes.data()),
                                          Kit::kModeOpenMemory | Kit::kModeCreateSample, &info, &sound),
                  Kit::kErrFileBad);
        EXPECT_EQ(sound, nullptr);
    }
}

TEST(AudioKitOggVorbis, TrackerMusicAndOtherStreamsAreUnsupportedFormats)
{
    // A zeroed buffer with just the signature in place, so nothing else can identify the format.
    // The furthest tag ends at 1084, well inside the 2048 bytes.
    const auto padded = [](size_t at, const char* tag) {
        std::vector<uint8_t> bytes(2048, 0);
        std::memcpy(bytes.data() + at, tag, std::strlen(tag));
        return bytes;
    };
    std::vector<uint8_t> theora = Encode(Sines(4800, 1), 1);
    // Overwrites the seven bytes that open the first packet, its type and codec name, with as many
    // of Theora's, so no size changes. The page's checksum is not redone, yet the expected answer
    // is the unsupported format: the kind of stream has to be settled before damage is reported.
    std::memcpy(theora.data() + 28, "\x80theora", 7);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        Kit::SoundType suggested;
    };
    const Case cases[] = {
        {"IT", padded(0, "IMPM"), Kit::kSoundTypeUnknown},
        {"XM", padded(0, "Extended Module: song"), Kit::kSoundTypeUnknown},
        {"S3M", padded(44, "SCRM"), Kit::kSoundTypeUnknown},
        {"MOD", padded(1080, "M.K."), Kit::kSoundTypeUnknown},
        {"8-channel MOD", padded(1080, "8CHN"), Kit::kSoundTypeUnknown},
        {"16-channel MOD", padded(1080, "16CH"), Kit::kSoundTypeUnknown},
        {"XM suggested as a sample bank", padded(0, "Extended Module: "), Kit::kSoundTypeSampleBank},
        {"tracker suggested, no signature", padded(0, "????"), Kit::kSoundTypeXM},
        {"Ogg suggested, no signature", padded(0, "????"), Kit::kSoundTypeOggVorbis},
        {"an Ogg stream that is not Vorbis", theora, Kit::kSoundTypeUnknown},
    };
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Kit::CreateSoundExInfo info = MemoryInfo(c.bytes);
        // A suggestion must neither hide a signature that says otherwise nor make up for one that
        // is not there.
        info.suggestedSoundType = c.suggested;
        Kit::Sound* sound = nullptr;
        EXPECT_EQ(kit.system->createSound(reinterpret_cast<const char*>(c.bytes.data()),
                                          Kit::kModeOpenMemory | Kit::kModeCreateSample, &info, &sound),
                  Kit::kErrFormat);
        EXPECT_EQ(sound, nullptr);
    }
}
} // namespace ogg_vorbis_reader_tests
