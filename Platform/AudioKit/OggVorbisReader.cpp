// The Ogg Vorbis reader: the page walk that bounds the file, the memory cursor libvorbisfile reads
// through, and the decode into the kit's interleaved floats.
#include "Platform/AudioKit/OggVorbisReader.h"

// The header's static callback tables go unused here (we read from memory only).
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace Mirel::AudioKit
{
namespace
{
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
constexpr int kMaxChannels = 8;
constexpr size_t kPageHeaderBytes = 27;
constexpr uint8_t kPageEndOfStream = 0x04;
// A Vorbis packet may decode to thousands of frames from a few bytes, so the decoded size is not
// bounded by the file's: past this many samples (a gigabyte of floats) the file is refused rather
// than decoded into memory the sound could never hold.
constexpr size_t kMaxDecodedSamples = size_t(1) << 28;

// The Vorbis speaker order of each channel count, as the kit's (the WAV order: front left, front
// right, centre, LFE, rears, sides) takes it: out[i] = in[kVorbisOrder[channels - 1][i]].
constexpr int kVorbisOrder[kMaxChannels][kMaxChannels] = {
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 1, 2, 3},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 5, 3, 4},
    {0, 2, 1, 6, 5, 3, 4},
    {0, 2, 1, 7, 5, 6, 3, 4},
};

// The page checksum: CRC-32 of polynomial 0x04C11DB7, unreflected, from 0, over the page with its
// checksum field taken as zero. libogg drops a page that fails it without a word, so a damaged page
// would only be a gap in the sound; checked here, it makes the file a damaged one.
struct PageCrcTable
{
    uint32_t entries[256];
    constexpr PageCrcTable() : entries()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
            entries[i] = r;
        }
    }
};
constexpr PageCrcTable kPageCrc;

uint32_t PageChecksum(const uint8_t* page, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
        crc = (crc << 8) ^ kPageCrc.entries[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

Result Fail(Result result, std::string& error, std::string text)
{
    error = std::move(text);
    return result;
}

// The only road from libvorbisfile to the bytes: every read and seek is clamped to them.
struct MemoryCursor
{
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

size_t CursorRead(void* buffer, size_t itemSize, size_t count, void* source)
{
    auto* cursor = static_cast<MemoryCursor*>(source);
    if (itemSize == 0)
        return 0;
    const size_t items = std::min(count, (cursor->size - cursor->at) / itemSize);
    std::memcpy(buffer, cursor->bytes + cursor->at, items * itemSize);
    cursor->at += items * itemSize;
    return items;
}

int CursorSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* cursor = static_cast<MemoryCursor*>(source);
    const int64_t size = int64_t(cursor->size);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(cursor->at);
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base))
        return -1;
    cursor->at = size_t(base + offset);
    return 0;
}

long CursorTell(void* source)
{
    return long(static_cast<MemoryCursor*>(source)->at);
}

// Walks every page from the start: each header, lacing table and body must lie inside the bytes
// and pass the checksum, the first page must open a Vorbis stream, and the last must end it. A
// file cut anywhere fails here, before the decoder, which would otherwise play what came before
// the cut.
Result CheckPages(const uint8_t* bytes, size_t size, std::string& error)
{
    if (size < 4 || std::memcmp(bytes, "OggS", 4) != 0)
        return Fail(kErrFormat, error, "not an Ogg file");
    size_t at = 0;
    uint8_t lastFlags = 0;
    while (at < size)
    {
        const size_t left = size - at;
        if (left < kPageHeaderBytes)
            return Fail(kErrFileBad, error, "the page header at byte " + std::to_string(at) + " is cut off after " +
                                                std::to_string(left) + " bytes");
        const uint8_t* page = bytes + at;
        if (std::memcmp(page, "OggS", 4) != 0)
            return Fail(kErrFileBad, error, "no Ogg page at byte " + std::to_string(at));
        if (page[4] != 0)
            return Fail(kErrFileBad, error, "the page at byte " + std::to_string(at) + " has stream version " +
                                                std::to_string(page[4]));
        const size_t segments = page[26];
        if (left - kPageHeaderBytes < segments)
            return Fail(kErrFileBad, error, "the lacing table of the page at byte " + std::to_string(at) +
                                                " is cut off");
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s)
            body += page[kPageHeaderBytes + s];
        const size_t headerBytes = kPageHeaderBytes + segments;
        if (left - headerBytes < body)
            return Fail(kErrFileBad, error, "the page at byte " + std::to_string(at) + " of " + std::to_string(body) +
                                                " bytes exceeds the " + std::to_string(left - headerBytes) +
                                                " bytes left");
        // What the stream is comes first: another codec's stream is unsupported, not damaged.
        if (at == 0 && (body < 7 || std::memcmp(page + headerBytes, "\x01vorbis", 7) != 0))
            return Fail(kErrFormat, error, "the Ogg stream is not Vorbis");
        const uint32_t stored = uint32_t(page[22]) | (uint32_t(page[23]) << 8) | (uint32_t(page[24]) << 16) |
                                (uint32_t(page[25]) << 24);
        if (PageChecksum(page, headerBytes + body) != stored)
            return Fail(kErrFileBad, error, "the page at byte " + std::to_string(at) + " fails its checksum");
        lastFlags = page[5];
        at += headerBytes + body;
    }
    if ((lastFlags & kPageEndOfStream) == 0)
        return Fail(kErrFileBad, error, "the file ends before the end of its stream (truncated)");
    return kOk;
}

const char* DecoderText(long code)
{
    switch (code)
    {
    case OV_HOLE: return "a page is missing or damaged";
    case OV_EREAD: return "a read failed";
    case OV_ENOTVORBIS: return "no Vorbis stream";
    case OV_EBADHEADER: return "a damaged Vorbis header";
    case OV_EVERSION: return "an unknown Vorbis version";
    case OV_EBADPACKET: return "a damaged packet";
    case OV_EBADLINK: return "a damaged link";
    default: return "a decoder fault";
    }
}

// Decodes every link; the file is closed by the caller.
Result Decode(OggVorbis_File& file, PcmData& result, std::string& error)
{
    int current = -1;
    for (;;)
    {
        float** planes = nullptr;
        int link = 0;
        const long frames = ov_read_float(&file, &planes, 4096, &link);
        if (frames == 0)
            break;
        if (frames < 0)
            return Fail(kErrFileBad, error, std::string("decoding stopped at ") + DecoderText(frames) + " after " +
                                                std::to_string(result.frames) + " frames");
        if (link != current)
        {
            const vorbis_info* info = ov_info(&file, link);
            if (info == nullptr || info->channels != result.channels || info->rate != long(result.sampleRate))
                return Fail(kErrFormat, error, "link " + std::to_string(link) +
                                                   " changes the channel count or the sample rate");
            current = link;
        }
        const size_t channels = size_t(result.channels);
        if (size_t(frames) * channels > kMaxDecodedSamples - result.samples.size())
            return Fail(kErrFileBad, error, "the stream decodes to more than " + std::to_string(kMaxDecodedSamples) +
                                                " samples");
        const size_t start = result.samples.size();
        result.samples.resize(start + size_t(frames) * channels);
        const int* order = kVorbisOrder[channels - 1];
        float* out = result.samples.data() + start;
        for (long n = 0; n < frames; ++n)
            for (size_t c = 0; c < channels; ++c)
            {
                const float value = planes[order[c]][n];
                *out++ = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
            }
        result.frames += uint32_t(frames);
    }
    return kOk;
}
} // namespace

Result ReadOggVorbis(const uint8_t* bytes, size_t size, PcmData& out, std::string& error)
{
    const Result pages = CheckPages(bytes, size, error);
    if (pages != kOk)
        return pages;
    // The page walk saw the Vorbis signature: whatever the decoder refuses now is damage.
    MemoryCursor cursor{bytes, size, 0};
    const ov_callbacks callbacks{CursorRead, CursorSeek, nullptr, CursorTell};
    OggVorbis_File file;
    const int opened = ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks);
    if (opened != 0)
        return Fail(kErrFileBad, error, std::string("the stream does not open: ") + DecoderText(opened));
    const vorbis_info* info = ov_info(&file, -1);
    PcmData result;
    Result decoded = kOk;
    if (info == nullptr || info->channels < 1 || info->channels > kMaxChannels)
        decoded = Fail(kErrFormat, error, "unsupported channel count " + std::to_string(info ? info->channels : 0));
    else if (info->rate < kMinSampleRate || info->rate > kMaxSampleRate)
        decoded = Fail(kErrFormat, error, "sample rate " + std::to_string(info->rate) + " out of range");
    else
    {
        result.channels = info->channels;
        result.sampleRate = int(info->rate);
        result.format = kSoundFormatPCM16;
        result.bits = 16;
        decoded = Decode(file, result, error);
    }
    ov_clear(&file);
    if (decoded != kOk)
        return decoded;
    out = std::move(result);
    return kOk;
}
} // namespace Mirel::AudioKit
