#pragma once

#include <cstdint>

// The engine's texture format codes. Stored in texture assets: the numbers never change.
enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    // Four 32-bit floats, alpha first.
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    // 16-bit single channel.
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    // Three 32-bit floats: an image layout only, no texture is made in it.
    kTexFormatRGBFloat = 23,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_2BPP_RGB = 30,
    kTexFormatPVRTC_2BPP_RGBA = 31,
    kTexFormatPVRTC_4BPP_RGB = 32,
    kTexFormatPVRTC_4BPP_RGBA = 33,
    kTexFormatETC1_RGB8 = 34,
    kTexFormatATC_RGB = 35,
    kTexFormatATC_RGBA = 36,
    kTexFormatEAC_R11 = 41,
    kTexFormatEAC_R11_SIGNED = 42,
    kTexFormatEAC_RG11 = 43,
    kTexFormatEAC_RG11_SIGNED = 44,
    kTexFormatETC2_RGB8 = 45,
    kTexFormatETC2_RGB8A1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_4x4_RGB = 48,
    kTexFormatASTC_5x5_RGB = 49,
    kTexFormatASTC_6x6_RGB = 50,
    kTexFormatASTC_8x8_RGB = 51,
    kTexFormatASTC_10x10_RGB = 52,
    kTexFormatASTC_12x12_RGB = 53,
    kTexFormatASTC_4x4_RGBA = 54,
    kTexFormatASTC_5x5_RGBA = 55,
    kTexFormatASTC_6x6_RGBA = 56,
    kTexFormatASTC_8x8_RGBA = 57,
    kTexFormatASTC_10x10_RGBA = 58,
    kTexFormatASTC_12x12_RGBA = 59,
    // Bytes A, B, G, R: an image layout the blitter writes, not a texture format.
    kTexFormatABGR32 = 1000,
};

// Byte sizes of images and mip chains by format, and the level count of a full chain. Pure
// functions; any thread. Sizes are 64-bit and saturate at the largest value, so no width and
// height a caller passes can wrap them (16384 x 16384 RGBAFloat alone is 4 GiB); callers that
// allocate refuse a size of 2^31 or more.

// width x bytes per pixel; 0 for block formats and for width <= 0.
uint64_t GetTextureFormatRowBytes(int32_t width, int32_t format);
// Bytes of one image. DXT, ATC and ASTC count whole blocks; PVRTC, ETC and EAC go by their bit
// rate over at least their minimum extent (16 x 8, 8 x 8, 4 x 4), without padding to whole
// blocks, so (5, 5, ETC1_RGB8) is 13. Formats without a size rule (22, 60, 61, crunch) give 0.
uint64_t GetTextureFormatImageSize(int32_t width, int32_t height, int32_t format);
// The sum of the first mipCount levels' image sizes, each level max(width >> i, 1) by
// max(height >> i, 1); 0 when width or height is 0 or mipCount <= 0.
uint64_t GetMipChainImageSize(int32_t width, int32_t height, int32_t format, int32_t mipCount);
// GetMipChainImageSize over CalculateMipMapCount(width, height, 1) levels.
uint64_t GetFullMipChainImageSize(int32_t width, int32_t height, int32_t format);
// The levels of a full chain: the highest set bit of the largest size, plus one; the sizes are
// taken as unsigned, so (0, 0, 0) gives 0 and (65536, 1, 1) gives 17.
int32_t CalculateMipMapCount(int32_t width, int32_t height, int32_t depth = 1);
