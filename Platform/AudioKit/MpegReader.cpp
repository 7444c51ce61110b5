// The MPEG audio reader: our frame walk, then libmpg123 on the checked bytes.
#include "Platform/AudioKit/MpegReader.h"

#include <mpg123.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace Mirel::AudioKit
{
namespace
{
// Turns an in-memory MPEG audio file into interleaved float samples in two passes. The first pass
// skips a leading ID3v2 tag, then steps from header to header by computed frame length, holding
// each frame to the version, layer and rate of the first. Only when that walk reaches the end, or
// a closing 128-byte tag, does the second pass feed the same range to libmpg123 and collect its
// output. The result is built in a local and moved to the caller last, so a failure leaves only
// the error text.
constexpr size_t kId3v2HeaderSize = 10;
constexpr size_t kId3v1Size = 128;
constexpr size_t kFrameHeaderSize = 4;

// The fields ParseHeader derives from one header; length covers the whole frame, its four header
// bytes included, so adding it to a frame's offset gives the next frame's.
struct FrameHeader
{
    int version = 0; // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    int layer = 0;
    int sampleRate = 0;
    uint32_t length = 0;
};

// Free format is kept apart from a bad header because its header carries no bitrate, so the frame
// length cannot be computed, yet the bytes may still be MPEG audio.
enum class HeaderKind
{
    kValid,
    kNotAHeader,
    kFreeFormat,
};

// kbps by [MPEG-1 ? 0 : 1][layer - 1][index]; index 0 is free format, 15 is forbidden.
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};

// The caller must have checked that four bytes are readable at p. The header is filled only for
// kValid; the other two results return before any field is written.
HeaderKind ParseHeader(const uint8_t* p, FrameHeader& header)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return HeaderKind::kNotAHeader;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    // These are the reserved or forbidden values. Refusing them here also keeps the table lookups
    // below in range: three sample rates, layers 1 to 3 and bitrate indexes up to 14.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return HeaderKind::kNotAHeader;
    if (bitrateIndex == 0)
        return HeaderKind::kFreeFormat;
    header.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    // The layer bits count downwards: 3 is Layer I, 2 is Layer II and 1 is Layer III.
    header.layer = 4 - layerBits;
    // The lower versions halve and quarter the MPEG-1 rates, so index 0 gives 44100, 22050 or
    // 11025.
    header.sampleRate = kMpeg1Rates[rateIndex] / (header.version == 1 ? 1 : header.version == 2 ? 2 : 4);
    const uint32_t bitrate = uint32_t(kBitrates[header.version == 1 ? 0 : 1][header.layer - 1][bitrateIndex]) * 1000u;
    const uint32_t rate = uint32_t(header.sampleRate);
    if (header.layer == 1)
        header.length = (12u * bitrate / rate + uint32_t(padding)) * 4u;
    else if (header.layer == 3 && header.version != 1)
        header.length = 72u * bitrate / rate + uint32_t(padding);
    else
        header.length = 144u * bitrate / rate + uint32_t(padding);
    return HeaderKind::kValid;
}

Result Fail(Result result, std::string& error, std::string text)
{
    error = std::move(text);
    return result;
}

// Where the frames start: past an ID3v2 tag (and its footer) when there is one. False when the
// tag's size runs past the bytes.
bool SkipId3v2(const uint8_t* bytes, size_t size, size_t& start, bool& tagged)
{
    start = 0;
    tagged = size >= kId3v2HeaderSize && std::memcmp(bytes, "ID3", 3) == 0;
    if (!tagged)
        return true;
    uint32_t tagSize = 0;
    for (int i = 6; i < 10; ++i)
    {
        if ((bytes[i] & 0x80) != 0)
            return false;
        // Each size byte carries seven bits, so 00 00 02 01 means 2 * 128 + 1 = 257, and without a
        // footer the frames start at 267.
        tagSize = (tagSize << 7) | bytes[i];
    }
    const uint64_t footer = (bytes[5] & 0x10) != 0 ? kId3v2HeaderSize : 0;
    const uint64_t end = uint64_t(kId3v2HeaderSize) + tagSize + footer;
    if (end > size)
        return false;
    start = size_t(end);
    return true;
}

// Readers may run on several threads at once; call_once makes the others wait until the first has
// finished the initialisation.
void StartLibrary()
{
    // Needed by older libmpg123 releases, harmless in newer ones.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// Lets the unique_ptr in ReadMpeg release the decoder on every return path.
struct HandleCloser
{
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
} // namespace

// A cheap test that walks nothing: a tag is accepted without reading its size, and a free-format
// header also counts, which lets ReadMpeg report that case by name.
bool LooksLikeMpeg(const uint8_t* bytes, size_t size)
{
    if (size >= kId3v2HeaderSize && std::memcmp(bytes, "ID3", 3) == 0)
        return true;
    FrameHeader header;
    return size >= kFrameHeaderSize && ParseHeader(bytes, header) != HeaderKind::kNotAHeader;
}

Result ReadMpeg(const uint8_t* bytes, size_t size, PcmData& out, std::string& error)
{
    size_t start = 0;
    bool tagged = false;
    if (!SkipId3v2(bytes, size, start, tagged))
        return Fail(kErrFileBad, error, "the ID3v2 tag's size runs past the " + std::to_string(size) + " bytes of the file");
    // The subtraction cannot wrap, since SkipId3v2 succeeds only with start at or below size. From
    // here a tagged file without a frame counts as damaged, an untagged one as another format.
    if (size - start < kFrameHeaderSize)
        return Fail(tagged ? kErrFileBad : kErrFormat, error, "no MPEG frame header");
    FrameHeader first;
    const HeaderKind firstKind = ParseHeader(bytes + start, first);
    if (firstKind == HeaderKind::kFreeFormat)
        return Fail(kErrFormat, error, "free-format MPEG streams are not supported");
    if (firstKind == HeaderKind::kNotAHeader)
        return Fail(tagged ? kErrFileBad : kErrFormat, error, "no MPEG frame header at byte " + std::to_string(start));

    // The whole walk before any decoding: a frame that does not fit is a damaged file, whatever
    // the decoder would make of it.
    size_t at = start;
    size_t frameCount = 0;
    while (at < size)
    {
        const size_t left = size - at;
        // The closing tag is recognised only when exactly 128 bytes remain; breaking here leaves
        // it outside the range given to the decoder.
        if (left == kId3v1Size && std::memcmp(bytes + at, "TAG", 3) == 0)
            break;
        FrameHeader header;
        if (left < kFrameHeaderSize || ParseHeader(bytes + at, header) != HeaderKind::kValid)
            return Fail(kErrFileBad, error, "no MPEG frame header at byte " + std::to_string(at) + " of " +
                                                std::to_string(size));
        if (header.version != first.version || header.layer != first.layer || header.sampleRate != first.sampleRate)
            return Fail(kErrFileBad, error, "the frame at byte " + std::to_string(at) +
                                                " changes the stream's version, layer or sample rate");
        // Comparing with the bytes left, not with a summed offset, avoids overflow, and the lower
        // bound guarantees that the walk advances.
        if (header.length <= kFrameHeaderSize || header.length > left)
            return Fail(kErrFileBad, error, "the frame at byte " + std::to_string(at) + " needs " +
                                                std::to_string(header.length) + " bytes; " + std::to_string(left) +
                                                " remain");
        at += header.length;
        ++frameCount;
    }
    const size_t end = at;

    StartLibrary();
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> handle(mpg123_new(nullptr, &status));
    if (!handle)
        return Fail(kErrMemory, error, std::string("the MPEG decoder could not start: ") + mpg123_plain_strerror(status));
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted output formats so that the next call allows just 32-bit float at the
    // first frame's rate. The copy into float samples below depends on that.
    mpg123_format_none(handle.get());
    if (mpg123_format(handle.get(), first.sampleRate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK ||
        mpg123_open_feed(handle.get()) != MPG123_OK || mpg123_feed(handle.get(), bytes + start, end - start) != MPG123_OK)
        return Fail(kErrFileBad, error, std::string("the MPEG decoder refused the stream: ") +
                                            mpg123_strerror(handle.get()));

    PcmData result;
    result.sampleRate = first.sampleRate;
    result.format = kSoundFormatPCM16;
    result.bits = 16;
    // The whole stream was fed at once, so a request for more data means the end, just as
    // MPG123_DONE does.
    for (;;)
    {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t audioBytes = 0;
        status = mpg123_decode_frame(handle.get(), &frameNumber, &audio, &audioBytes);
        if (status == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            // The walk does not compare channel modes, so a switch between mono and stereo is
            // caught here; interleaved samples can hold only one channel count.
            if ((channels != 1 && channels != 2) || (result.channels != 0 && channels != result.channels))
                return Fail(kErrFileBad, error, "the stream changes to " + std::to_string(channels) + " channels");
            result.channels = channels;
            continue;
        }
        if (status == MPG123_NEED_MORE || status == MPG123_DONE)
            break;
        if (status != MPG123_OK)
            return Fail(kErrFileBad, error, std::string("the MPEG decoder failed: ") + mpg123_strerror(handle.get()));
        if (result.channels == 0 || audioBytes % (sizeof(float) * size_t(result.channels)) != 0)
            return Fail(kErrFileBad, error, "the MPEG decoder gave a partial frame");
        const size_t count = audioBytes / sizeof(float);
        const size_t was = result.samples.size();
        result.samples.resize(was + count);
        std::memcpy(result.samples.data() + was, audio, audioBytes);
    }
    if (result.channels == 0 || result.samples.empty())
        return Fail(kErrFileBad, error, "none of the " + std::to_string(frameCount) + " MPEG frames decoded");
    // Decoded peaks may pass full scale: 1.2 becomes 1.0, and a NaN or infinity becomes silence.
    for (float& sample : result.samples)
        sample = std::isfinite(sample) ? std::fmax(-1.0f, std::fmin(1.0f, sample)) : 0.0f;
    // A frame here is one sample per channel, not an MPEG frame: 2304 stereo floats make 1152.
    result.frames = uint32_t(result.samples.size() / size_t(result.channels));
    out = std::move(result);
    return kOk;
}
} // namespace Mirel::AudioKit
