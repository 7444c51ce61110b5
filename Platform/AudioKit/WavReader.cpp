// The PCM WAV reader and the raw PCM decoder.
#include "Platform/AudioKit/WavReader.h"

#include <cmath>
#include <cstring>

namespace Mirel::AudioKit
{
namespace
{
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int BytesPerSample(SoundFormat format)
{
    switch (format)
    {
    case kSoundFormatPCM8: return 1;
    case kSoundFormatPCM16: return 2;
    case kSoundFormatPCM24: return 3;
    case kSoundFormatPCM32:
    case kSoundFormatPCMFloat: return 4;
    default: return 0;
    }
}

void Decode(const uint8_t* p, size_t count, SoundFormat format, float* out)
{
    switch (format)
    {
    case kSoundFormatPCM8:
        for (size_t i = 0; i < count; ++i)
            out[i] = float(int(p[i]) - 128) * (1.0f / 128.0f);
        break;
    case kSoundFormatPCM16:
        for (size_t i = 0; i < count; ++i)
            out[i] = float(int16_t(Read16(p + 2 * i))) * (1.0f / 32768.0f);
        break;
    case kSoundFormatPCM24:
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* s = p + 3 * i;
            const int32_t value = int32_t((uint32_t(s[0]) << 8) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 24)) >> 8;
            out[i] = float(value) * (1.0f / 8388608.0f);
        }
        break;
    case kSoundFormatPCM32:
        for (size_t i = 0; i < count; ++i)
            out[i] = float(double(int32_t(Read32(p + 4 * i))) * (1.0 / 2147483648.0));
        break;
    case kSoundFormatPCMFloat:
        for (size_t i = 0; i < count; ++i)
        {
            float value;
            std::memcpy(&value, p + 4 * i, 4);
            out[i] = std::isfinite(value) ? value : 0.0f;
        }
        break;
    default: break;
    }
}

Result Fail(Result result, std::string& error, std::string text)
{
    error = std::move(text);
    return result;
}

Result Fill(const uint8_t* data, uint64_t dataBytes, int channels, int rate, SoundFormat format, int bits,
            PcmData& out)
{
    const uint64_t frameBytes = uint64_t(channels) * uint64_t(BytesPerSample(format));
    const uint64_t frames = dataBytes / frameBytes;
    PcmData result;
    result.channels = channels;
    result.sampleRate = rate;
    result.format = format;
    result.bits = bits;
    result.frames = uint32_t(frames);
    result.samples.resize(size_t(frames * uint64_t(channels)));
    Decode(data, result.samples.size(), format, result.samples.data());
    out = std::move(result);
    return kOk;
}
} // namespace

Result ReadWav(const uint8_t* bytes, size_t size, PcmData& out, std::string& error)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(kErrFormat, error, "not a RIFF WAVE file");
    const uint32_t riffSize = Read32(bytes + 4);
    if (riffSize < 4 || uint64_t(riffSize) > size - 8)
        return Fail(kErrFileBad, error, "the RIFF size " + std::to_string(riffSize) + " exceeds the " +
                                            std::to_string(size - 8) + " bytes that follow it");
    // Trailing bytes past the RIFF chunk are not part of the file.
    const size_t end = size_t(riffSize) + 8;
    size_t at = 12;
    bool haveFormat = false;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    SoundFormat format = kSoundFormatNone;
    while (end - at >= 8)
    {
        const uint8_t* header = bytes + at;
        const uint32_t chunkSize = Read32(header + 4);
        const std::string id(reinterpret_cast<const char*>(header), 4);
        at += 8;
        if (uint64_t(chunkSize) > end - at)
            return Fail(kErrFileBad, error, "chunk '" + id + "' of " + std::to_string(chunkSize) + " bytes exceeds the " +
                                                std::to_string(end - at) + " bytes left");
        const uint8_t* body = bytes + at;
        if (id == "fmt ")
        {
            if (chunkSize < 16)
                return Fail(kErrFileBad, error, "the fmt chunk has " + std::to_string(chunkSize) + " bytes, fewer than 16");
            uint16_t tag = Read16(body);
            channels = Read16(body + 2);
            const uint32_t storedRate = Read32(body + 4);
            const uint16_t blockAlign = Read16(body + 12);
            bits = Read16(body + 14);
            if (tag == kFormatExtensible)
            {
                if (chunkSize < 40)
                    return Fail(kErrFileBad, error, "the extensible fmt chunk has fewer than 40 bytes");
                tag = Read16(body + 24);
            }
            if (tag == kFormatPcm && bits == 8)
                format = kSoundFormatPCM8;
            else if (tag == kFormatPcm && bits == 16)
                format = kSoundFormatPCM16;
            else if (tag == kFormatPcm && bits == 24)
                format = kSoundFormatPCM24;
            else if (tag == kFormatFloat && bits == 32)
                format = kSoundFormatPCMFloat;
            else
                return Fail(kErrFormat, error, "unsupported sample encoding " + std::to_string(tag) + " of " +
                                                   std::to_string(bits) + " bits");
            if (channels != 1 && channels != 2)
                return Fail(kErrFormat, error, "unsupported channel count " + std::to_string(channels));
            if (storedRate < uint32_t(kMinSampleRate) || storedRate > uint32_t(kMaxSampleRate))
                return Fail(kErrFormat, error, "sample rate " + std::to_string(storedRate) + " out of range");
            rate = int(storedRate);
            if (blockAlign != channels * BytesPerSample(format))
                return Fail(kErrFileBad, error, "block align " + std::to_string(blockAlign) + " does not match " +
                                                    std::to_string(channels) + " channels of " + std::to_string(bits) +
                                                    " bits");
            haveFormat = true;
        }
        else if (id == "data")
        {
            if (!haveFormat)
                return Fail(kErrFileBad, error, "the data chunk comes before any fmt chunk");
            if (chunkSize % uint32_t(channels * BytesPerSample(format)) != 0)
                return Fail(kErrFileBad, error, "the data chunk of " + std::to_string(chunkSize) +
                                                    " bytes is not a whole number of frames");
            return Fill(body, chunkSize, channels, rate, format, bits, out);
        }
        // Chunks are padded to even sizes; the pad of a last chunk may be missing.
        at += chunkSize;
        if ((chunkSize & 1) != 0 && at < end)
            ++at;
    }
    if (end - at != 0)
        return Fail(kErrFileBad, error, "a chunk header is cut off after " + std::to_string(at) + " bytes");
    return Fail(kErrFileBad, error, haveFormat ? "no data chunk" : "no fmt chunk");
}

Result ReadRawPcm(const uint8_t* bytes, size_t size, int channels, int sampleRate, SoundFormat format, PcmData& out,
                  std::string& error)
{
    if (channels < 1 || channels > 8)
        return Fail(kErrInvalidParam, error, "raw channel count " + std::to_string(channels) + " out of range");
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate)
        return Fail(kErrInvalidParam, error, "raw sample rate " + std::to_string(sampleRate) + " out of range");
    if (BytesPerSample(format) == 0)
        return Fail(kErrFormat, error, "raw sample format " + std::to_string(int(format)) + " unsupported");
    return Fill(bytes, size, channels, sampleRate, format, BytesPerSample(format) * 8, out);
}
} // namespace Mirel::AudioKit
