#pragma once

#include <cstdint>

// Sizes of texture images and their mip chains by the engine's texture format codes. Only the
// formats that generated textures come in are known here (8-bit alpha, 16-bit and 32-bit colour,
// the DXT blocks); any other code has no size (0). Any thread.
enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatRGB565 = 7,
    kTexFormatDXT1 = 10,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
};

// The levels of a full chain: log2 of the largest dimension, plus one (1 for an empty size).
int CalculateMipMapCount(int width, int height, int depth = 1);
// Bytes of one level of that size.
uint64_t CalculateImageSize(int width, int height, int32_t format);
// Bytes of the first `levels` levels, each half the size of the one before (at least 1 texel).
uint64_t GetMipChainImageSize(int width, int height, int32_t format, int levels);
