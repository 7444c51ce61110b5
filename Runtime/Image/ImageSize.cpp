/*
 * Computes how many bytes an image or mip chain takes in a given format, and how many levels a
 * full chain has. GetTextureFormatImageSize picks the rule for the format: whole blocks, a bit
 * rate with a minimum extent, or rows of pixels. The chain functions sum its results level by
 * level. Arithmetic that could overflow goes through the saturating helpers, so an oversized
 * result sticks at the maximum instead of wrapping to a small one.
 */
#include "Runtime/Image/ImageSize.h"

#include "Runtime/Image/TextureFormat.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace
{
// Doubles as the overflow mark: adding to it or multiplying it by 1 or more gives it again.
constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();

uint64_t SaturatingProduct(uint64_t a, uint64_t b, uint64_t c = 1)
{
    uint64_t ab = 0, abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc))
        return kSaturated;
    return abc;
}

uint64_t SaturatingSum(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kSaturated : sum;
}

// Bytes of a family stored at a fixed bit rate over at least minWidth x minHeight pixels.
uint64_t BitRateSize(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight, uint64_t bitsPerPixel)
{
    // A 1 x 1 image at 2 bits with a 16 x 8 minimum counts 16 x 8 x 2 = 256 bits, 32 bytes.
    const uint64_t bits = SaturatingProduct(uint64_t(std::max(width, minWidth)), uint64_t(std::max(height, minHeight)),
                                            bitsPerPixel);
    // The mark is tested first because adding 7 to it would wrap and give 0 bytes.
    return bits == kSaturated ? kSaturated : (bits + 7) / 8;
}
} // namespace

uint64_t GetTextureFormatRowBytes(int32_t width, int32_t format)
{
    // A negative width would turn into a huge unsigned number in the cast below.
    if (width <= 0)
        return 0;
    return uint64_t(width) * uint64_t(GetTextureFormatBytesPerPixel(format));
}

uint64_t GetTextureFormatImageSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Partial 4 x 4 blocks count whole: 5 x 5 needs 2 x 2 = 4 blocks, 32 bytes in DXT1 and 64 in
    // DXT5. Each factor is at most 2^29, so this plain product cannot overflow.
    const uint64_t blocks = ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4);
    switch (format)
    {
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA:
        return SaturatingProduct(blocks, 16);
    case kTexFormatDXT1:
    case kTexFormatATC_RGB:
        return SaturatingProduct(blocks, 8);
    case kTexFormatPVRTC_2BPP_RGB:
    case kTexFormatPVRTC_2BPP_RGBA:
        return BitRateSize(width, height, 16, 8, 2);
    case kTexFormatPVRTC_4BPP_RGB:
    case kTexFormatPVRTC_4BPP_RGBA:
        return BitRateSize(width, height, 8, 8, 4);
    case kTexFormatETC1_RGB8:
    case kTexFormatEAC_R11:
    case kTexFormatEAC_R11_SIGNED:
    case kTexFormatETC2_RGB8:
    case kTexFormatETC2_RGB8A1:
        return BitRateSize(width, height, 4, 4, 4);
    case kTexFormatEAC_RG11:
    case kTexFormatEAC_RG11_SIGNED:
    case kTexFormatETC2_RGBA8:
        return BitRateSize(width, height, 4, 4, 8);
    default:
        break;
    }
    // An ASTC block takes 16 bytes whatever its edge: 10 x 10 pixels with edge 6 need 2 x 2
    // blocks, 64 bytes.
    if (const int32_t edge = GetTextureFormatASTCBlockSize(format); edge != 0)
    {
        const uint64_t across = (uint64_t(width) + uint64_t(edge) - 1) / uint64_t(edge);
        const uint64_t down = (uint64_t(height) + uint64_t(edge) - 1) / uint64_t(edge);
        return SaturatingProduct(across, down, 16);
    }
    // The packed 16-bit value 21 has 2 bytes per pixel in the table, so it needs no case of its own.
    return SaturatingProduct(uint64_t(height), GetTextureFormatRowBytes(width, format));
}

uint64_t GetMipChainImageSize(int32_t width, int32_t height, int32_t format, int32_t mipCount)
{
    if (width == 0 || height == 0 || mipCount <= 0)
        return 0;
    uint64_t total = 0;
    for (int32_t level = 0; level < mipCount; ++level)
    {
        // Past bit 31 every level is 1 x 1 (or negative sizes shift to -1, clamped to 1 too); a
        // stored count can be large, so the remaining levels are counted at once.
        const int32_t shift = std::min(level, 31);
        const int32_t w = std::max(width >> shift, 1);
        const int32_t h = std::max(height >> shift, 1);
        const uint64_t size = GetTextureFormatImageSize(w, h, format);
        // From here each level has the same size. For 4 x 4 RGBA32 with 5 levels, 64 + 16 is
        // already summed at level 2, and the remaining 3 levels add 3 x 4, giving 92.
        if (w == 1 && h == 1)
            return SaturatingSum(total, SaturatingProduct(size, uint64_t(mipCount - level)));
        total = SaturatingSum(total, size);
    }
    return total;
}

uint64_t GetFullMipChainImageSize(int32_t width, int32_t height, int32_t format)
{
    return GetMipChainImageSize(width, height, format, CalculateMipMapCount(width, height, 1));
}

int32_t CalculateMipMapCount(int32_t width, int32_t height, int32_t depth)
{
    // 300 x 200 has 300 as its largest size, which needs 9 bits, so 9 levels. A negative size has
    // its top bit set as unsigned and gives 32.
    const uint32_t largest = std::max({uint32_t(width), uint32_t(height), uint32_t(depth)});
    return int32_t(std::bit_width(largest));
}
