/*
 * Resizes an image by passing both pixel buffers to stb_image_resize, in one call that does all
 * the filtering. A table of format settings drives everything: IsResampleFormat asks whether a
 * format has a row, and ResampleImage takes the component type, channel count and alpha position
 * from that row. Supporting another format means adding a row, provided its pixels are plain bytes
 * or floats.
 */
#include "Runtime/Image/ImageResample.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageSize.h"

// The resizer is compiled here with our allocator and kept private to this file.
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
// Both macros must name the same label, since memory is returned to the allocator it came from.
// The cast only marks context as used.
#define STBIR_MALLOC(size, context) ((void)(context), MIREL_MALLOC(kMemTempAlloc, (size)))
#define STBIR_FREE(pointer, context) ((void)(context), MIREL_FREE(kMemTempAlloc, (pointer)))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// How the resizer must read one format; alphaChannel is the index of alpha in memory order, not a
// count.
struct ResampleSettings
{
    int32_t format;
    stbir_datatype type;
    int channels;
    int alphaChannel;
};

// ARGB32 stores alpha first, hence 0, where RGBA32 has 3. BGR24 shares RGB24's values because the
// filter treats the colour channels alike.
constexpr ResampleSettings kSettings[] = {
    {kTexFormatAlpha8, STBIR_TYPE_UINT8, 1, 0},
    {kTexFormatRGB24, STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE},
    {kTexFormatBGR24, STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE},
    {kTexFormatRGBA32, STBIR_TYPE_UINT8, 4, 3},
    {kTexFormatBGRA32, STBIR_TYPE_UINT8, 4, 3},
    {kTexFormatARGB32, STBIR_TYPE_UINT8, 4, 0},
    {kTexFormatRGBFloat, STBIR_TYPE_FLOAT, 3, STBIR_ALPHA_CHANNEL_NONE},
    {kTexFormatARGBFloat, STBIR_TYPE_FLOAT, 4, 0},
    {kTexFormatRGBAFloat, STBIR_TYPE_FLOAT, 4, 3},
};

const ResampleSettings* FindSettings(int32_t format)
{
    for (const ResampleSettings& settings : kSettings)
        if (settings.format == format)
            return &settings;
    return nullptr;
}

// Mitchell where the axis shrinks, the smoother cubic B-spline where it grows or stays.
stbir_filter AxisFilter(int32_t source, int32_t destination)
{
    return destination < source ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
}
} // namespace

bool IsResampleFormat(int32_t format)
{
    return FindSettings(format) != nullptr;
}

void ResampleImage(const ImageReference& source, const ImageReference& destination, bool sRGB)
{
    // One row describes both images, so differing formats are refused too; the destination is then
    // left untouched, without a log.
    const ResampleSettings* settings = FindSettings(source.GetFormat());
    if (settings == nullptr || destination.GetFormat() != source.GetFormat())
        return;
    // Row bytes go in as strides, so padded rows work. Each axis picks its own filter: 256 x 64
    // into 128 x 128 uses Mitchell across and the B-spline down.
    stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
                 destination.GetImageData(), destination.GetWidth(), destination.GetHeight(),
                 destination.GetRowBytes(), settings->type, settings->channels, settings->alphaChannel, 0,
                 STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, AxisFilter(source.GetWidth(), destination.GetWidth()),
                 AxisFilter(source.GetHeight(), destination.GetHeight()),
                 sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr);
}
