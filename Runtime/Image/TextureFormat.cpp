/*
 * Classifies texture and render-texture formats by comparing their numeric values with ranges and
 * small tables, holding no state. The range tests work only while related formats keep adjacent
 * values, so renumbering or inserting one changes several answers at once. The predicates answer
 * different questions: values 60 and 61 are valid yet have 0 bytes per pixel and are not
 * compressed, so a zero size does not prove compression.
 */
#include "Runtime/Image/TextureFormat.h"

namespace
{
// Indexed by the values 0-61; block formats and the values without a layout hold 0.
constexpr int32_t kBytesPerPixel[] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,  // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,   // 10-19
    16, 2, 0, 12, 0, 0, 0, 0, 0, 0, // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 50-59
    0, 0,                           // 60-61
};
// This count also ends the last range in IsValidTextureFormat, so lengthening the table makes more
// values valid.
constexpr int32_t kTableFormatCount = int32_t(sizeof(kBytesPerPixel) / sizeof(kBytesPerPixel[0]));
static_assert(kTableFormatCount == 62);

// Indexed by value - 48.
constexpr int32_t kASTCBlockEdge[] = {4, 5, 6, 8, 10, 12, 4, 5, 6, 8, 10, 12};

bool InRange(int32_t format, int32_t first, int32_t last)
{
    return format >= first && format <= last;
}

// The 4 x 4 block families: DXT, ETC1, ATC, EAC and ETC2.
bool IsFourByFourBlockFormat(int32_t format)
{
    // The second range starts at ETC1, which leaves out the crunched and PVRTC values that
    // IsCompressedTextureFormat accepts.
    return InRange(format, kTexFormatDXT1, kTexFormatDXT5) || InRange(format, kTexFormatETC1_RGB8, kTexFormatATC_RGBA) ||
           InRange(format, kTexFormatEAC_R11, kTexFormatETC2_RGBA8);
}
} // namespace

bool IsCompressedTextureFormat(int32_t format)
{
    return InRange(format, kTexFormatDXT1, kTexFormatDXT5) ||
           InRange(format, kTexFormatDXT1Crunched, kTexFormatATC_RGBA) ||
           InRange(format, kTexFormatEAC_R11, kTexFormatASTC_12x12_RGBA);
}

int32_t GetTextureFormatBytesPerPixel(int32_t format)
{
    if (format == kTexFormatABGR32)
        return 4;
    // The range is checked before indexing, so -1 or 62 gives 0 instead of a read outside the
    // table.
    return InRange(format, 0, kTableFormatCount - 1) ? kBytesPerPixel[format] : 0;
}

int32_t GetTextureFormatMinBlockSize(int32_t format)
{
    if (format == kTexFormatPVRTC_2BPP_RGB || format == kTexFormatPVRTC_2BPP_RGBA)
        return 16;
    if (format == kTexFormatPVRTC_4BPP_RGB || format == kTexFormatPVRTC_4BPP_RGBA)
        return 8;
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

int32_t GetTextureFormatBlockSize(int32_t format)
{
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

int32_t GetTextureFormatASTCBlockSize(int32_t format)
{
    // The RGB formats come first and the RGBA ones repeat the same edges: 56 - 48 = 8 picks the
    // second 6.
    return InRange(format, kTexFormatASTC_4x4_RGB, kTexFormatASTC_12x12_RGBA)
               ? kASTCBlockEdge[format - kTexFormatASTC_4x4_RGB]
               : 0;
}

bool IsValidTextureFormat(int32_t format)
{
    // 23 falls between the ranges although the table gives it 12 bytes per pixel.
    return InRange(format, 1, 22) || InRange(format, kTexFormatPVRTC_2BPP_RGB, kTexFormatATC_RGBA) ||
           InRange(format, kTexFormatEAC_R11, kTableFormatCount - 1);
}

bool HasAlphaTextureFormat(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatARGB4444:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatARGBFloat:
    case kTexFormatR16:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatRGBA4444:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatPVRTC_2BPP_RGBA:
    case kTexFormatPVRTC_4BPP_RGBA:
    case kTexFormatATC_RGBA:
    case kTexFormatETC2_RGB8A1:
    case kTexFormatETC2_RGBA8:
        return true;
    default:
        // Only the second half of the ASTC run carries alpha.
        return InRange(format, kTexFormatASTC_4x4_RGBA, kTexFormatASTC_12x12_RGBA);
    }
}

bool IsHalfTextureFormat(int32_t format)
{
    return InRange(format, kTexFormatRHalf, kTexFormatRGBAHalf);
}

bool IsFloatTextureFormat(int32_t format)
{
    return format == kTexFormatARGBFloat || InRange(format, kTexFormatRFloat, kTexFormatRGBAFloat) ||
           format == kTexFormatRGBFloat;
}

bool IsDepthRenderTextureFormat(int32_t format)
{
    // These numbers belong to another enumeration: 3 is a depth format here but a 3-byte pixel
    // format in the table above.
    return format == 1 || format == 3;
}

bool IsHalfRenderTextureFormat(int32_t format)
{
    // Depth formats count as half too, so a caller that must tell them apart has to test for depth
    // first.
    return format == 2 || format == 13 || format == 15 || IsDepthRenderTextureFormat(format);
}

bool IsFloatRenderTextureFormat(int32_t format)
{
    return format == 11 || format == 12 || format == 14;
}
