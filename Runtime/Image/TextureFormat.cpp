#include "Runtime/Image/TextureFormat.h"

#include <algorithm>
#include <limits>

namespace
{
// a x b x c, or the largest value when that does not fit.
uint64_t SaturatingProduct(uint64_t a, uint64_t b, uint64_t c)
{
    uint64_t ab = 0, abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc))
        return std::numeric_limits<uint64_t>::max();
    return abc;
}

struct BlockLayout
{
    int32_t width;
    int32_t height;
    int32_t bytes;
};

// The block of a compressed format; {0, 0, 0} for any other.
BlockLayout GetBlockLayout(int32_t format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatDXT1Crunched:
    case kTexFormatETC1_RGB8:
    case kTexFormatATC_RGB:
    case kTexFormatEAC_R11:
    case kTexFormatEAC_R11_SIGNED:
    case kTexFormatETC2_RGB8:
    case kTexFormatETC2_RGB8A1:
        return {4, 4, 8};
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatDXT5Crunched:
    case kTexFormatATC_RGBA:
    case kTexFormatEAC_RG11:
    case kTexFormatEAC_RG11_SIGNED:
    case kTexFormatETC2_RGBA8:
        return {4, 4, 16};
    case kTexFormatPVRTC_2BPP_RGB:
    case kTexFormatPVRTC_2BPP_RGBA:
        return {8, 4, 8};
    case kTexFormatPVRTC_4BPP_RGB:
    case kTexFormatPVRTC_4BPP_RGBA:
        return {4, 4, 8};
    default:
        break;
    }
    if (format >= kTexFormatASTC_4x4_RGB && format <= kTexFormatASTC_12x12_RGBA)
    {
        constexpr int32_t kEdges[6] = {4, 5, 6, 8, 10, 12};
        const int32_t edge = kEdges[(format - kTexFormatASTC_4x4_RGB) % 6];
        return {edge, edge, 16};
    }
    return {0, 0, 0};
}
} // namespace

bool IsCompressedTextureFormat(int32_t format)
{
    return GetBlockLayout(format).bytes != 0;
}

int32_t GetTextureFormatBytesPerPixel(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return 1;
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatR16:
    case kTexFormatRGBA4444:
    case kTexFormatRHalf:
        return 2;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        return 3;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    case kTexFormatRGHalf:
    case kTexFormatRFloat:
        return 4;
    case kTexFormatRGBAHalf:
    case kTexFormatRGFloat:
        return 8;
    case kTexFormatARGBFloat:
    case kTexFormatRGBAFloat:
        return 16;
    default:
        return 0;
    }
}

uint64_t GetTextureFormatImageSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const BlockLayout block = GetBlockLayout(format);
    if (block.bytes == 0)
        return SaturatingProduct(uint64_t(width), uint64_t(height), uint64_t(GetTextureFormatBytesPerPixel(format)));
    const int32_t minimum = GetTextureFormatMinBlockSize(format);
    const bool pvrtc = format >= kTexFormatPVRTC_2BPP_RGB && format <= kTexFormatPVRTC_4BPP_RGBA;
    if (pvrtc)
    {
        // PVRTC stores at least 16 x 8 (2-bit) or 8 x 8 (4-bit) pixels.
        width = std::max(width, minimum);
        height = std::max(height, 8);
    }
    const uint64_t across = (uint64_t(width) + uint64_t(block.width) - 1) / uint64_t(block.width);
    const uint64_t down = (uint64_t(height) + uint64_t(block.height) - 1) / uint64_t(block.height);
    return SaturatingProduct(across, down, uint64_t(block.bytes));
}

uint64_t GetTextureFormatRowBytes(int32_t width, int32_t format)
{
    if (width <= 0)
        return 0;
    const BlockLayout block = GetBlockLayout(format);
    if (block.bytes == 0)
        return uint64_t(width) * uint64_t(GetTextureFormatBytesPerPixel(format));
    return (uint64_t(width) + uint64_t(block.width) - 1) / uint64_t(block.width) * uint64_t(block.bytes);
}

int32_t GetTextureFormatMinBlockSize(int32_t format)
{
    if (format == kTexFormatPVRTC_2BPP_RGB || format == kTexFormatPVRTC_2BPP_RGBA)
        return 16;
    if (format == kTexFormatPVRTC_4BPP_RGB || format == kTexFormatPVRTC_4BPP_RGBA)
        return 8;
    return IsCompressedTextureFormat(format) ? 4 : 1;
}
