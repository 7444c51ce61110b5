// Our MPEG reader: frames from our own Layer I encoder decode back to the source, through the kit
// in each open mode, and cut or damaged files are refused before the decoder reads past them.
#include "Platform/AudioKit/MpegReader.h"

#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"
#include "Tools/ContentBuilder/Audio/MpegAudioEncoder.h"

#include <algorithm>
#include <thread>

using namespace AudioKitTest;
namespace CB = Mirel::ContentBuilder;

namespace
{
// Interleaved samples at 440 Hz. Channels after the first are inverted and at half level, so
// swapped or duplicated channels cannot pass the comparison.
std::vector<float> Sine(int channels, int rate, double seconds, double amplitude)
{
    const size_t frames = size_t(rate * seconds);
    std::vector<float> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            samples[i * size_t(channels) + size_t(ch)] =
                float(amplitude * (ch == 0 ? 1.0 : -0.5) * std::sin(2.0 * M_PI * 440.0 * double(i) / rate));
    return samples;
}

// The RMS difference between the source and the decoded output taken `lag` frames later.
double RmsDifference(const std::vector<float>& source, const std::vector<float>& decoded, int channels, size_t lag)
{
    const size_t frames = source.size() / size_t(channels);
    // Too little output counts as a difference of 1.0, far above the accepted 0.01, and keeps the
    // loop below from reading past the end.
    if (decoded.size() < (frames + lag) * size_t(channels))
        return 1.0;
    double sum = 0.0;
    for (size_t i = 0; i < frames * size_t(channels); ++i)
    {
        // The lag is in frames, so it is multiplied by the channel count: 10 frames of stereo skip
        // 20 samples.
        const double d = double(decoded[i + lag * size_t(channels)]) - double(source[i]);
        sum += d * d;
    }
    return std::sqrt(sum / double(frames * size_t(channels)));
}

// File callbacks over a byte vector named by its address.
struct OpenedBytes
{
    // Not owned: the vector must outlive the handle.
    const std::vector<uint8_t>* bytes;
    uint32_t position;
};

// `name` is not text here but the address of a vector, cast back to its type. The handle is
// allocated here and freed by BytesClose.
Kit::Result BytesOpen(const char* name, uint32_t* fileSize, void** handle, void**)
{
    auto* bytes = reinterpret_cast<const std::vector<uint8_t>*>(name);
    *fileSize = uint32_t(bytes->size());
    *handle = new OpenedBytes{bytes, 0};
    return Kit::kOk;
}

Kit::Result BytesClose(void* handle, void*)
{
    delete static_cast<OpenedBytes*>(handle);
    return Kit::kOk;
}

Kit::Result BytesRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void*)
{
    auto* opened = static_cast<OpenedBytes*>(handle);
    // Cuts the request to what is left. The subtraction cannot wrap, because reads stop at the end
    // and BytesSeek refuses positions beyond it.
    const uint32_t count = std::min(sizeBytes, uint32_t(opened->bytes->size()) - opened->position);
    std::memcpy(buffer, opened->bytes->data() + opened->position, count);
    opened->position += count;
    *bytesRead = count;
    // A short read still delivers its bytes and their count along with the end-of-file result. A
    // read that ends exactly at the last byte is a success.
    return count < sizeBytes ? Kit::kErrFileEOF : Kit::kOk;
}

Kit::Result BytesSeek(void* handle, uint32_t position, void*)
{
    auto* opened = static_cast<OpenedBytes*>(handle);
    // The position equal to the size is allowed, and the next read from there returns 0 bytes.
    if (position > opened->bytes->size())
        return Kit::kErrFileCouldNotSeek;
    opened->position = position;
    return Kit::kOk;
}

// Polls up to 5000 times with a sleep of 1 ms, so an open that hangs fails the test after some
// seconds. Any state other than loading, errors included, ends the wait and is returned.
Kit::OpenState WaitOpen(Kit::Sound* sound)
{
    Kit::OpenState state = Kit::kOpenStateLoading;
    for (int i = 0; i < 5000 && state == Kit::kOpenStateLoading; ++i)
    {
        sound->getOpenState(&state);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return state;
}
} // namespace

// Encodes and decodes in mono and stereo at two rates, then compares the signals after shifting by
// the codec's delay.
TEST(AudioKitMpegReader, ASineRoundTripsWithinOnePercentOfFullScale)
{
    struct Case
    {
        int channels;
        int rate;
    };
    const Case cases[] = {{1, 44100}, {2, 44100}, {2, 48000}, {1, 48000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        const std::vector<float> source = Sine(c.channels, c.rate, 0.5, 0.5);
        const std::vector<uint8_t> file = CB::EncodeMpegLayer1(source, c.channels, c.rate);
        ASSERT_TRUE(Kit::LooksLikeMpeg(file.data(), file.size()));
        Kit::PcmData pcm;
        std::string error;
        ASSERT_EQ(Kit::ReadMpeg(file.data(), file.size(), pcm, error), Kit::kOk) << error;
        EXPECT_EQ(pcm.channels, c.channels);
        EXPECT_EQ(pcm.sampleRate, c.rate);
        // `frames` counts per channel, while `samples` holds all channels interleaved.
        ASSERT_EQ(pcm.samples.size(), size_t(pcm.frames) * size_t(c.channels));
        // Against silence the same measure gives about 0.35 for mono and 0.28 for stereo, so 0.01
        // is a close match and the 0.1 below is well cleared.
        EXPECT_LT(RmsDifference(source, pcm.samples, c.channels, CB::kMpegLayer1Delay), 0.01);
        // The comparison is not met by any signal: silence of the same length is far off.
        EXPECT_GT(RmsDifference(source, std::vector<float>(pcm.samples.size(), 0.0f), c.channels, CB::kMpegLayer1Delay),
                  0.1);
    }
}

// Opens one file as a sample, a compressed sample and a stream, from memory and through callbacks,
// blocking or not, and expects the same sound each time.
TEST(AudioKitMpegReader, OpensThroughTheKitInEveryModeAndSource)
{
    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    const std::vector<float> source = Sine(2, 48000, 0.3, 0.5);
    const std::vector<uint8_t> file = CB::EncodeMpegLayer1(source, 2, 48000);
    struct Case
    {
        const char* name;
        Kit::Mode mode;
        bool callbacks;
        Kit::SoundType suggested;
    };
    // The suggested type is either unknown, so the kit has to recognise the data by itself, or
    // MPEG.
    const Case cases[] = {
        {"memory sample", Kit::kModeCreateSample | Kit::kModeOpenMemory, false, Kit::kSoundTypeUnknown},
        {"memory compressed", Kit::kModeCreateCompressedSample | Kit::kModeOpenMemory, false, Kit::kSoundTypeMpeg},
        {"callbacks stream", Kit::kModeCreateStream, true, Kit::kSoundTypeUnknown},
        {"callbacks non-blocking", Kit::kModeCreateSample | Kit::kModeNonBlocking, true, Kit::kSoundTypeMpeg},
        {"memory non-blocking", Kit::kModeCreateStream | Kit::kModeOpenMemory | Kit::kModeNonBlocking, false,
         Kit::kSoundTypeUnknown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Kit::CreateSoundExInfo info = MemoryInfo(file);
        info.suggestedSoundType = c.suggested;
        const char* name = reinterpret_cast<const char*>(file.data());
        if (c.callbacks)
        {
            // The length is 0 because BytesOpen reports the size. `name` changes from the file's
            // bytes to the address of the vector, which is what BytesOpen expects.
            info.length = 0;
            info.fileOpen = &BytesOpen;
            info.fileClose = &BytesClose;
            info.fileRead = &BytesRead;
            info.fileSeek = &BytesSeek;
            name = reinterpret_cast<const char*>(&file);
        }
        Kit::Sound* sound = nullptr;
        ASSERT_EQ(kit.system->createSound(name, c.mode | Kit::kMode2D, &info, &sound), Kit::kOk);
        // Used for the blocking modes too, where the first poll should already find the sound
        // ready.
        ASSERT_EQ(WaitOpen(sound), Kit::kOpenStateReady);
        Kit::SoundType type = Kit::kSoundTypeUnknown;
        int channels = 0;
        EXPECT_EQ(sound->getFormat(&type, nullptr, &channels, nullptr), Kit::kOk);
        EXPECT_EQ(type, Kit::kSoundTypeMpeg);
        EXPECT_EQ(channels, 2);
        uint32_t frames = 0;
        EXPECT_EQ(sound->getLength(&frames, Kit::kTimeUnitPCM), Kit::kOk);
        // Not an exact match: the decoded sound may be longer, since the codec delays the signal
        // and works in whole frames.
        EXPECT_GE(frames, uint32_t(source.size() / 2));
        Kit::Channel* channel = nullptr;
        EXPECT_EQ(kit.system->playSound(Kit::kChannelFree, sound, false, &channel), Kit::kOk);
        EXPECT_EQ(kit.system->RenderBlocks(2), Kit::kOk);
        // Two blocks are far less than the 0.3 seconds of sound, so this releases a sound whose
        // channel is still playing.
        EXPECT_EQ(sound->release(), Kit::kOk);
    }
    // Another container's suggestion is refused with the unsupported-format result, so the caller
    // may ask again without it.
    Kit::CreateSoundExInfo info = MemoryInfo(file);
    info.suggestedSoundType = Kit::kSoundTypeSampleBank;
    Kit::Sound* sound = nullptr;
    EXPECT_EQ(kit.system->createSound(reinterpret_cast<const char*>(file.data()), Kit::kModeOpenMemory, &info, &sound),
              Kit::kErrFormat);
}

// Separates two refusals: kErrFormat for data not taken as MPEG the reader supports, and
// kErrFileBad for data that is recognised but broken.
TEST(AudioKitMpegReader, CutOrDamagedFilesAreRefusedAsBad)
{
    const std::vector<uint8_t> file = CB::EncodeMpegLayer1(Sine(1, 44100, 0.1, 0.5), 1, 44100);
    // Makes sure the cuts and the edits at the second frame below fall inside the file.
    ASSERT_GT(file.size(), 1000u);
    struct Case
    {
        const char* name;
        Kit::Result expected;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut inside the last frame", Kit::kErrFileBad, {file.begin(), file.end() - 100}});
    // 300 bytes hold a whole header but not the 484 bytes of the first frame.
    cases.push_back({"cut inside the first frame", Kit::kErrFileBad, {file.begin(), file.begin() + 300}});
    // Three bytes are one short of a frame header, so nothing marks the data as MPEG and the
    // answer is the format error.
    cases.push_back({"cut inside the first header", Kit::kErrFormat, {file.begin(), file.begin() + 3}});
    // 448 kbit/s at 44.1 kHz: the first frame has 121 slots of 4 bytes.
    const size_t second = 484;
    // 12 * 448000 / 44100 = 121.9, cut to 121 slots, puts the second header at 121 * 4 = 484. If
    // the encoder's frame size changed, this would stop the test before the wrong bytes are
    // damaged.
    ASSERT_EQ(file[second], 0xFF);
    std::vector<uint8_t> broken = file;
    // Turns the 0xFF of the sync into 0.
    broken[second] ^= 0xFF;
    cases.push_back({"a frame without its sync", Kit::kErrFileBad, broken});
    broken = file;
    broken[second + 2] |= 0xF0; // bitrate index 15
    cases.push_back({"a forbidden bitrate", Kit::kErrFileBad, broken});
    // An ID3v2 size has 7 bits in each of four bytes, so 0x7F four times is 268435455, the largest
    // it can state.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    tagged.insert(tagged.end(), file.begin(), file.end());
    cases.push_back({"an ID3 tag longer than the file", Kit::kErrFileBad, tagged});
    // Ten header bytes and a stated size of 2 fill these 12 bytes exactly, so the audio would
    // start at the end of the data.
    std::vector<uint8_t> emptyTag = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 2, 0, 0};
    cases.push_back({"a tag and nothing after it", Kit::kErrFileBad, emptyTag});
    cases.push_back({"not MPEG at all", Kit::kErrFormat, std::vector<uint8_t>(200, 0x41)});
    std::vector<uint8_t> freeFormat = file;
    // Clears the bitrate index in the upper four bits. Index 0 means free format, where the header
    // does not give the frame size.
    freeFormat[2] &= 0x0F;
    cases.push_back({"a free-format stream", Kit::kErrFormat, freeFormat});

    KitSystem kit(Kit::kOutputTypeNoSoundNRT);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Kit::PcmData pcm;
        // A value no decode would set, so the check below shows that a refused file leaves the
        // channel count untouched.
        pcm.channels = -1;
        std::string error;
        EXPECT_EQ(Kit::ReadMpeg(c.bytes.data(), c.bytes.size(), pcm, error), c.expected);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(pcm.channels, -1);
        if (c.expected == Kit::kErrFileBad)
        {
            // Through the kit, with the MPEG type suggested as the clip loader does.
            Kit::CreateSoundExInfo info = MemoryInfo(c.bytes);
            info.suggestedSoundType = Kit::kSoundTypeMpeg;
            Kit::Sound* sound = nullptr;
            EXPECT_EQ(kit.system->createSound(reinterpret_cast<const char*>(c.bytes.data()), Kit::kModeOpenMemory, &info,
                                              &sound),
                      Kit::kErrFileBad);
            EXPECT_EQ(sound, nullptr);
        }
    }
    // A trailing ID3v1 tag is not damage.
    std::vector<uint8_t> withTag = file;
    // An ID3v1 tag is a fixed 128 bytes that begin with TAG. The resize fills the other 125 with
    // zeros.
    withTag.insert(withTag.end(), {'T', 'A', 'G'});
    withTag.resize(file.size() + 128, 0);
    Kit::PcmData pcm;
    std::string error;
    EXPECT_EQ(Kit::ReadMpeg(withTag.data(), withTag.size(), pcm, error), Kit::kOk) << error;
}
