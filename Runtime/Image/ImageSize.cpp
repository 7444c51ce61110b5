#include "Runtime/Image/ImageSize.h"

#include <algorithm>

int CalculateMipMapCount(int width, int height, int depth)
{
    int largest = std::max(std::max(width, height), depth);
    int levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

uint64_t CalculateImageSize(int width, int height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t texels = uint64_t(width) * uint64_t(height);
    // Four by four texels per block, a whole block even for a smaller level.
    const uint64_t blocks = uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4);
    switch (format)
    {
    case kTexFormatAlpha8:
        return texels;
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatRGBA4444:
        return texels * 2;
    case kTexFormatRGB24:
        return texels * 3;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
        return texels * 4;
    case kTexFormatDXT1:
        return blocks * 8;
    case kTexFormatDXT5:
        return blocks * 16;
    default:
        return 0;
    }
}

uint64_t GetMipChainImageSize(int width, int height, int32_t format, int levels)
{
    uint64_t total = 0;
    for (int level = 0; level < levels; ++level)
    {
        total += CalculateImageSize(width, height, format);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return total;
}
