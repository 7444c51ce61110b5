// Decodes arbitrary bytes as PNG or JPEG into any target format, as texture loading does: the
// header's size (capped) sizes the destination, which is followed by guard bytes. Whatever the
// input: a decoder that fails reports no size, nothing is written past the rows it was given, and
// a decoder that succeeds keeps the header's size.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Image/ImageDecoder.h"
#include "Runtime/Image/ImageSize.h"

#include <cstdint>
#include <vector>

namespace
{
// Enough for every code path, small enough for quick runs.
constexpr uint64_t kMaxPixels = 1 << 20;
constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xA5;

const int32_t kFormats[] = {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGRA32, kTexFormatRGB24,
                            kTexFormatBGR24,  kTexFormatAlpha8, kTexFormatDXT5};

int32_t BytesPerPixel(int32_t format)
{
    return format == kTexFormatRGB24 || format == kTexFormatBGR24 ? 3 : format == kTexFormatAlpha8 ? 1 : 4;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    const int32_t format = kFormats[(selector >> 1) % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const bool flip = (selector & 0x40) != 0;

    PngDecoder png;
    png.SetCrcStrict((selector & 0x80) != 0);
    JpegDecoder jpeg;
    ImageDecoder& decoder = (selector & 1) != 0 ? static_cast<ImageDecoder&>(jpeg) : png;
    ImageDecoder::SetMemoryInput(decoder, input.data(), input.size());
    if (decoder.HasFailed())
    {
        fuzz::Require(decoder.GetWidth() == 0 && decoder.GetHeight() == 0);
        return 0;
    }
    const int32_t width = decoder.GetWidth(), height = decoder.GetHeight();
    fuzz::Require(width >= 0 && height >= 0);
    if (uint64_t(width) * uint64_t(height) > kMaxPixels)
        return 0;
    const int32_t rowBytes = width * BytesPerPixel(format);
    std::vector<uint8_t> destination(size_t(rowBytes) * size_t(height) + kGuardBytes, kGuard);
    decoder.Decode(destination.data(), rowBytes, flip, format);
    for (size_t i = destination.size() - kGuardBytes; i < destination.size(); ++i)
        fuzz::Require(destination[i] == kGuard);
    if (decoder.HasFailed())
        fuzz::Require(decoder.GetWidth() == 0 && decoder.GetHeight() == 0);
    else
        fuzz::Require(decoder.GetWidth() == width && decoder.GetHeight() == height);
    return 0;
}
