#pragma once

// The high-quality resampling of ImageBuffer::CopyFrom (mode 3), over stb_image_resize; included
// only by the image buffer. Working memory comes from the calling thread's temporary allocator.
#include "Runtime/Image/ImageBuffer.h"

// The formats the resampler reads and writes as they are: Alpha8, RGB24, BGR24, RGBA32, BGRA32,
// ARGB32, RGBFloat, ARGBFloat, RGBAFloat.
bool IsResampleFormat(int32_t format);

// Source resampled into destination, both in the same resample format.
void ResampleImage(const ImageReference& source, const ImageReference& destination, bool sRGB);
