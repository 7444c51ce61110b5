#pragma once

// Pixel reads and writes on the raw memory of one image, for the texture classes: they find the
// mip level and pass its data, size and format; rows are width x bytes per pixel apart and row 0
// comes first in memory. Also the sRGB curve, the "_HDR" decode values and normal-map unpacking.
// Pure functions of their arguments, any thread; failures are logged as errors.
//
//   ColorRGBAf c = GetImagePixel(data, 64, 64, kTexFormatRGBA32, /*clamp*/ true, x, y);
//   std::vector<ColorRGBA32> block(16 * 16);
//   if (GetImagePixels32(data, 64, 64, kTexFormatRGBA32, 8, 8, 16, 16, block.data())) { ... }
//
// Coordinates outside the image are clamped to the edge (clamp true) or wrapped (clamp false).
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// One pixel of an uncompressed format as floats; channels the format lacks read 1. Any other
// format logs the read message and gives the default colour.
ColorRGBAf ReadPixelFloat(const uint8_t* pixel, int32_t format);
// One pixel stored in an uncompressed format: channels clamped to 0..1 and rounded for the integer
// formats, halves truncated (65520 is 0x7BFF, not infinity), floats stored as they are. Any other
// format logs the write message and writes nothing.
void WritePixelFloat(uint8_t* pixel, const ColorRGBAf& colour, int32_t format);

// The pixel at (x, y). DXT, crunch, PVRTC, ATC and EAC data log the read message and give white.
ColorRGBAf GetImagePixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, int32_t x,
                         int32_t y);
// Bilinear between the four texels around (width x u, height x v); u = 0 is the centre of texel 0.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp,
                                 float u, float v);
// The blockWidth x blockHeight rectangle at (x, y), row by row from row y, into colours. False,
// logged and nothing written for an empty or out-of-bounds rectangle or an unreadable format.
bool GetImagePixels(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, ColorRGBAf* colours);
// The same checks and reads as GetImagePixels, as 32-bit colours.
bool GetImagePixels32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                      int32_t blockWidth, int32_t blockHeight, ColorRGBA32* colours);
// Writes one pixel of the image (nothing for an image without pixels).
void SetImagePixel(const ImageBuffer& image, int32_t x, int32_t y, bool clamp, const ColorRGBAf& colour);
// Writes the blockWidth x blockHeight rectangle at (x, y) from colourCount colours, row by row.
// False, logged and nothing written for a compressed format, an empty or out-of-bounds rectangle,
// too few colours or a format without rectangle writes.
bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, int32_t colourCount, const ColorRGBAf* colours);

// The sRGB curve from encoded to linear; values above 1 follow a 2.2 power.
float GammaToLinear(float value);

// The four floats of a texture's "_HDR" property.
struct TextureDecodeValues
{
    float x, y, z, w;
};
// By the texture's usage mode (its stored m_LightmapFormat); linear when the project renders in
// linear space and the texture is sampled as sRGB. Modes without values of their own give
// (1, 0.01, 0, 0).
TextureDecodeValues GetTextureDecodeValues(int32_t usageMode, bool linear);
TextureDecodeValues GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool linear, float intensity);

// A normal map stored with X in byte 3 and Y in byte 1 of each 4-byte pixel becomes X, Y, Z in
// bytes 0-2 with byte 3 at 255. Images of other pixel sizes are left as they are.
void UnpackNormalMapXY(const ImageBuffer& image);
