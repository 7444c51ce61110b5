#pragma once

// The row engine behind ImageBuffer's copies, blits, clears and flips: converts between any two
// uncompressed image formats and scales with nearest or bilinear sampling, one loop over the
// destination rows calling at most three row functions picked by format. Runs on the caller's
// thread; the only shared state is the half-float tables, built once. A blit allocates its row
// buffers once, never per row.
//
//   BlitImage(source, destination, kBlitBilinear);   // scale and convert in one pass
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

enum BlitMode : int32_t
{
    kBlitCopy = 0,
    kBlitNearest = 1,
    kBlitBilinear = 2,
};

// Bytes of one pixel of an image format (1-8, 13-21, 23, 1000); 0 for any other value.
int32_t GetImageFormatBytesPerPixel(int32_t format);
// The formats an ImageBuffer holds pixels of.
inline bool IsImageFormat(int32_t format)
{
    return GetImageFormatBytesPerPixel(format) != 0;
}
// Float and half formats: the blitter's float path.
bool IsFloatImageFormat(int32_t format);

// Source into destination. Copy and convert without scaling covers the overlap of the two sizes;
// nearest and bilinear scale to the destination's size (equal sizes copy). Nothing happens when
// either image is empty or not in an image format.
void BlitImage(const ImageReference& source, const ImageReference& destination, int32_t mode);

// Every pixel's channels selected by channelMask (bit 0: R, G and B; bit 1: A) set from colour;
// float and half images are refused with the log.
void ClearImage(const ImageReference& image, ColorRGBA32 colour, int32_t channelMask);

// Rows i and height - 1 - i swapped.
void FlipImageVertically(const ImageReference& image);

// The blitter's half conversions: exact decoding, and encoding rounded to nearest (ties away from
// zero in the mantissa), overflow to infinity. Pixel access truncates instead (Runtime/Math/Half);
// the two rules differ on purpose.
float HalfToFloatExact(uint16_t half);
uint16_t FloatToHalfRounded(float value);
