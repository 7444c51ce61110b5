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

// Sizes of texture images and their mip chains for the formats generated textures come in
// (8-bit alpha, 16-bit and 32-bit colour, the DXT1 and DXT5 blocks); any other code has no size
// (0) here. Every format's size is in TextureFormat.h. Any thread.

// The levels of a full chain: log2 of the largest dimension, plus one (1 for an empty size).
int CalculateMipMapCount(int width, int height, int depth = 1);
// Bytes of one level of that size.
uint64_t CalculateImageSize(int width, int height, int32_t format);
// Bytes of the first `levels` levels, each half the size of the one before (at least 1 texel).
uint64_t GetMipChainImageSize(int width, int height, int32_t format, int levels);
