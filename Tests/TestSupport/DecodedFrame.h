#pragma once

// A frame the player captured, read back from its PNG bytes into RGBA pixels, for the suites that
// look at what was drawn.
#include "Runtime/Image/ImageDecoder.h"
#include "Runtime/Image/TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace test
{

struct DecodedFrame
{
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba; // bottom row first

    const uint8_t* At(int32_t x, int32_t yFromTop) const
    {
        return &rgba[(size_t(height - 1 - yFromTop) * size_t(width) + size_t(x)) * 4];
    }
};

// Empty (0 x 0) when the bytes are no PNG.
inline DecodedFrame DecodePngFrame(const void* bytes, size_t size)
{
    DecodedFrame frame;
    PngDecoder decoder;
    ImageDecoder::SetMemoryInput(decoder, bytes, size);
    if (size == 0 || decoder.HasFailed() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0)
        return frame;
    std::vector<uint8_t> rgba(size_t(decoder.GetWidth()) * size_t(decoder.GetHeight()) * 4);
    decoder.Decode(rgba.data(), decoder.GetWidth() * 4, true, kTexFormatRGBA32);
    if (decoder.HasFailed())
        return frame;
    frame.width = decoder.GetWidth();
    frame.height = decoder.GetHeight();
    frame.rgba = std::move(rgba);
    return frame;
}

} // namespace test
