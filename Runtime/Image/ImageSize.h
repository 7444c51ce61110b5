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
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    // Block edges 4, 5, 6, 8, 10 and 12: colour 48-53, with alpha 54-59.
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGBA_12x12 = 59,
};

// Sizes of texture images and their mip chains for the formats generated textures come in
// (8-bit alpha, 16-bit and 32-bit colour, the DXT1 and DXT5 blocks); any other code has no size
// (0) here. Every format's size is in TextureFormat.h. Any thread.

// The levels of a full chain: log2 of the largest dimension, plus one (1 for an empty size).
int CalculateMipMapCount(int width, int height, int depth = 1);
// Bytes of one level of that size.
uint64_t CalculateImageSize(int width, int height, int32_t format);
// Bytes of the first `levels` levels, each half the size of the one before (at least 1 texel).
uint64_t GetMipChainImageSize(int width, int height, int32_t format, int levels);
