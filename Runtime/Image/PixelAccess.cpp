/*
 * Reads and writes pixels of raw image data, singly or by rectangle, and holds helpers for texture
 * decode values and normal maps. Uncompressed pixels are found by offset and converted by
 * ReadPixelFloat and WritePixelFloat; compressed ones are read by decoding the blocks around them
 * into a temporary buffer, which is freed once the colours are copied out. Writing to compressed
 * formats is refused. The rectangle functions finish their checks before storing anything, so
 * false means that the destination is unchanged. Raw data comes without a length, so the caller
 * must pass a whole image of the stated width, height and format.
 */
#include "Runtime/Image/PixelAccess.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/TextureDecompression.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Math/Half.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kReadUnsupported =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
    "supported compressed formats.";
const char* const kWriteUnsupported =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// The answer of GetImagePixel and GetImagePixelBilinear when a compressed format cannot be
// decoded.
constexpr ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Copied bytewise because a pixel address need not be aligned for a 16-bit load; the value is in
// the machine's byte order.
uint16_t Load16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

void Store16(uint8_t* p, uint32_t value)
{
    const uint16_t half = uint16_t(value);
    std::memcpy(p, &half, sizeof(half));
}

// index counts floats, not bytes: index 2 reads bytes 8 to 11.
float LoadFloat(const uint8_t* p, int index)
{
    float value;
    std::memcpy(&value, p + index * 4, sizeof(value));
    return value;
}

void StoreFloat(uint8_t* p, int index, float value)
{
    std::memcpy(p + index * 4, &value, sizeof(value));
}

float LoadHalf(const uint8_t* p, int index)
{
    return HalfToFloat(Load16(p + index * 2));
}

// Single pixels truncate; the blitter keeps its own rounding conversion.
void StoreHalf(uint8_t* p, int index, float value)
{
    // Built on the first call and shared afterwards; the language makes this initialization happen
    // once even when several threads arrive together.
    static const HalfConversionTables s_Tables = [] {
        HalfConversionTables tables{};
        InitializeHalfConversionTables(tables);
        return tables;
    }();
    Store16(p + index * 2, FloatToHalf(s_Tables, value));
}

// NaN quantizes to 0, as a negative value does.
uint32_t Quantize(float value, uint32_t max)
{
    // The negated comparison is what catches NaN, which fails every ordering test; value < 0.0f
    // would let it through to the integer cast, where the result is undefined.
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return max;
    // Rounds to the nearest step: 0.5 with max 15 is 7.5 + 0.5, so 8. The tests above keep the
    // result within 0 to max, which the bit packing in WritePixelFloat relies on.
    return uint32_t(value * float(max) + 0.5f);
}

// The engine's float-to-byte colour rule (at or below 0 is 0, above 1 is 255, else v x 255 + 0.5
// truncated), kept here because the image library sits below the object model that holds it.
uint8_t ToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    return uint8_t(value * 255.0f + 0.5f);
}

ColorRGBA32 ToColorRGBA32(const ColorRGBAf& c)
{
    return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

// Clamped to 0 .. size - 1, or wrapped into it; a size of 0 gives 0.
int32_t ResolveCoordinate(int32_t c, int32_t size, bool clamp)
{
    if (size <= 0)
        return 0;
    if (clamp)
        return std::clamp(c, 0, size - 1);
    // Wrapping is done in 64 bits so that coordinates near the 32-bit limits cannot overflow.
    int64_t wrapped = c;
    // Adds enough whole sizes to make the value non-negative, since % keeps the sign of a negative
    // operand. With size 4, -5 / 4 is -1, so 2 x 4 is added and 3 % 4 gives 3; -4 becomes 4 and
    // gives 0.
    if (wrapped < 0)
        wrapped += (1 - wrapped / size) * int64_t(size);
    return int32_t(wrapped % size);
}

// floor(value) as an integer; values beyond any image saturate and NaN gives 0.
int32_t FloorToInt(float value)
{
    // Only NaN differs from itself.
    if (!(value == value))
        return 0;
    const float floored = std::floor(value);
    // The limits are 2^30 either way, which leaves room for the + 1 that GetImagePixelBilinear
    // adds to the result in 32 bits.
    if (floored <= -1073741824.0f)
        return -1073741824;
    if (floored >= 1073741824.0f)
        return 1073741824;
    return int32_t(floored);
}

// Rows of raw image data are width x bytes per pixel apart.
int64_t PixelOffset(int32_t width, int32_t format, int32_t x, int32_t y)
{
    // Computed in 64 bits, as a large image can pass 2^31 bytes. In a 10 pixel wide RGB24 image,
    // (3, 2) lies at (2 x 10 + 3) x 3 = 69.
    return (int64_t(y) * int64_t(width) + int64_t(x)) * int64_t(GetTextureFormatBytesPerPixel(format));
}

// Relies on the four PVRTC codes being consecutive, 30 to 33.
bool IsPVRTCFormat(int32_t format)
{
    return format >= kTexFormatPVRTC_2BPP_RGB && format <= kTexFormatPVRTC_4BPP_RGBA;
}

// ETC1, ETC2 and ASTC decode for any rectangle; PVRTC only as a whole image.
bool IsRegionDecompressible(int32_t format)
{
    // The range covers codes 45 to 47. DXT, ATC and the EAC formats fail this test, so the pixel
    // reads refuse them.
    return format == kTexFormatETC1_RGB8 || (format >= kTexFormatETC2_RGB8 && format <= kTexFormatETC2_RGBA8) ||
           GetTextureFormatASTCBlockSize(format) != 0;
}

// A region decoded to RGBA32 pixels: whole blocks around it, rowPixels wide, with the region's
// first pixel at (originX, originY). The pixels come from the temporary allocator.
struct DecodedRegion
{
    // Owned by whoever filled the region; it has no destructor, so each successful decode needs
    // one FreeDecodedRegion.
    uint8_t* pixels = nullptr;
    int32_t rowPixels = 0;
    int32_t originX = 0;
    int32_t originY = 0;
};

// The one road from the pixel reads to the region decoder. The decoder widens the region to whole
// blocks of edge E (the whole image for PVRTC, E = width), so its block gives pixels, its width gives
// rowPixels and the origin is (x mod E, y mod E). The data is the whole image, of the size its format
// gives; a decoder that refuses the data has said why.
bool DecodeRegionForPixelRead(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x,
                              int32_t y, int32_t regionWidth, int32_t regionHeight, DecodedRegion& region)
{
    const uint64_t dataSize = GetTextureFormatImageSize(width, height, format);
    const DecompressedImageRegion decoded = DecompressImageRegion(
        data, size_t(dataSize), width, height, format, x, y, regionWidth, regionHeight);
    // Nothing has been stored in region at this point, so the caller has nothing to free after
    // false.
    if (decoded.pixels == nullptr)
        return false;
    region.pixels = decoded.pixels;
    region.rowPixels = decoded.width;
    // With 4 x 4 blocks, a region at (6, 9) is decoded from (4, 8), so its first pixel is at (2,
    // 1) in the decoded buffer.
    region.originX = x % decoded.blockEdge;
    region.originY = y % decoded.blockEdge;
    return true;
}

void FreeDecodedRegion(DecodedRegion& region)
{
    // The label must be the one the decoder allocated with.
    FreeWithLabel(region.pixels, kMemTempAlloc);
    region.pixels = nullptr;
}

const uint8_t* DecodedPixel(const DecodedRegion& region, int32_t i, int32_t j)
{
    // i and j count from the region's corner, not the image's. With rowPixels 8 and origin (2, 1),
    // pixel (1, 0) is at (1 x 8 + 2 + 1) x 4 = 44 bytes.
    return region.pixels + (int64_t(region.originY + j) * region.rowPixels + region.originX + i) * 4;
}

// The checks shared by the rectangle reads, in their order; false once one has been logged.
bool CheckReadRectangle(int32_t width, int32_t height, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        MIREL_LOG_ERROR("Width and height must be positive");
        return false;
    }
    // Each test that applies overwrites the text of the one before; the last is what is logged.
    char message[255];
    // message stays uninitialized until a test fails, so it may be logged only when this is true.
    bool outOfBounds = false;
    if (x < 0)
    {
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
        outOfBounds = true;
    }
    if (y < 0)
    {
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
        outOfBounds = true;
    }
    // The sum is made in 64 bits; in 32 bits a large x plus blockWidth could wrap to a negative
    // number and pass.
    if (int64_t(x) + blockWidth > width)
    {
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth,
                      width);
        outOfBounds = true;
    }
    if (int64_t(y) + blockHeight > height)
    {
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight,
                      height);
        outOfBounds = true;
    }
    if (outOfBounds)
        MIREL_LOG_ERROR("%s", message);
    return !outOfBounds;
}

// Decodes the rectangle of a decompressible format (already checked) and hands each pixel's four
// bytes to store(i, j, bytes). False when the format cannot be decoded for this rectangle.
template <class Store>
bool ReadDecodedRectangle(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                          int32_t blockWidth, int32_t blockHeight, Store store)
{
    // PVRTC is accepted only for exactly this rectangle, even though a smaller one would lie
    // inside the image.
    const bool wholeImage = x == 0 && y == 0 && blockWidth == width && blockHeight == height;
    if (!IsRegionDecompressible(format) && !(IsPVRTCFormat(format) && wholeImage))
    {
        MIREL_LOG_ERROR("%s", kReadUnsupported);
        return false;
    }
    DecodedRegion region;
    if (!DecodeRegionForPixelRead(data, width, height, format, x, y, blockWidth, blockHeight, region))
        return false;
    // store receives positions within the rectangle, starting at (0, 0), row by row.
    for (int32_t j = 0; j < blockHeight; ++j)
        for (int32_t i = 0; i < blockWidth; ++i)
            store(i, j, DecodedPixel(region, i, j));
    // The byte pointers given to store die here, so store must copy what it needs and not keep
    // them.
    FreeDecodedRegion(region);
    return true;
}
} // namespace

// Converts the pixel at p to floats, the counterpart of WritePixelFloat. Channels that the format
// lacks come back as 1, not 0: an RFloat pixel of 0.25 reads as (0.25, 1, 1, 1). Float and half
// values pass through without clamping. The caller must make sure that p has a full pixel behind
// it.
ColorRGBAf ReadPixelFloat(const uint8_t* p, int32_t format)
{
    // Reciprocals of 15, 31 and 63, the largest values of 4, 5 and 6 bits.
    constexpr float k4Bit = 0.06666667f;
    constexpr float k5Bit = 0.032258064f;
    constexpr float k6Bit = 0.015873017f;
    const auto byte = [](uint8_t value) { return float(value) / 255.0f; };
    switch (format)
    {
    case kTexFormatAlpha8: return {1.0f, 1.0f, 1.0f, byte(p[0])};
    case kTexFormatRGB24: return {byte(p[0]), byte(p[1]), byte(p[2]), 1.0f};
    case kTexFormatBGR24: return {byte(p[2]), byte(p[1]), byte(p[0]), 1.0f};
    case kTexFormatRGBA32: return {byte(p[0]), byte(p[1]), byte(p[2]), byte(p[3])};
    case kTexFormatARGB32: return {byte(p[1]), byte(p[2]), byte(p[3]), byte(p[0])};
    case kTexFormatBGRA32: return {byte(p[2]), byte(p[1]), byte(p[0]), byte(p[3])};
    case kTexFormatARGB4444:
    {
        // Alpha is in the top four bits, then red, green and blue: 0xF00F is opaque blue.
        const uint16_t v = Load16(p);
        return {float((v >> 8) & 15) * k4Bit, float((v >> 4) & 15) * k4Bit, float(v & 15) * k4Bit,
                float(v >> 12) * k4Bit};
    }
    case kTexFormatRGBA4444:
    {
        // Here red is on top and alpha at the bottom, so the same 0xF00F would be opaque red.
        const uint16_t v = Load16(p);
        return {float(v >> 12) * k4Bit, float((v >> 8) & 15) * k4Bit, float((v >> 4) & 15) * k4Bit,
                float(v & 15) * k4Bit};
    }
    case kTexFormatRGB565:
    {
        // Five bits of red on top, six of green, five of blue: 0xF800 is pure red.
        const uint16_t v = Load16(p);
        return {float(v >> 11) * k5Bit, float((v >> 5) & 63) * k6Bit, float(v & 31) * k5Bit, 1.0f};
    }
    case kTexFormatRHalf: return {LoadHalf(p, 0), 1.0f, 1.0f, 1.0f};
    case kTexFormatRGHalf: return {LoadHalf(p, 0), LoadHalf(p, 1), 1.0f, 1.0f};
    case kTexFormatRGBAHalf: return {LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3)};
    case kTexFormatRFloat: return {LoadFloat(p, 0), 1.0f, 1.0f, 1.0f};
    case kTexFormatRGFloat: return {LoadFloat(p, 0), LoadFloat(p, 1), 1.0f, 1.0f};
    case kTexFormatRGBFloat: return {LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f};
    case kTexFormatRGBAFloat: return {LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3)};
    case kTexFormatARGBFloat: return {LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0)};
    default:
        // An unknown format is logged without touching p; the caller gets a default colour and no
        // other sign of the failure.
        MIREL_LOG_ERROR("%s", kReadUnsupported);
        return {};
    }
}

// Stores a colour at p in the given format and drops the channels that the format has no room for.
// Integer formats go through Quantize, which clamps to 0 to 1; float and half formats keep values
// outside that range. An unsupported format is logged and leaves p as it was.
void WritePixelFloat(uint8_t* p, const ColorRGBAf& c, int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = uint8_t(Quantize(c.a, 255)); break;
    case kTexFormatARGB4444:
        // No field can spill into its neighbour, as Quantize stops at 15. Red 1, green 0.5, blue 0
        // and alpha 1 pack to 0xFF80.
        Store16(p, (Quantize(c.a, 15) << 12) | (Quantize(c.r, 15) << 8) | (Quantize(c.g, 15) << 4) | Quantize(c.b, 15));
        break;
    case kTexFormatRGBA4444:
        Store16(p, (Quantize(c.r, 15) << 12) | (Quantize(c.g, 15) << 8) | (Quantize(c.b, 15) << 4) | Quantize(c.a, 15));
        break;
    // Green has the extra bit, so 0.5 becomes 32 of 63; red 1, green 0.5 and blue 0 pack to
    // 0xFC00.
    case kTexFormatRGB565: Store16(p, (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31)); break;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    case kTexFormatABGR32:
    {
        // The six 8-bit layouts share one quantization and differ only in the byte order copied
        // below. The three-byte formats must copy just 3 bytes, or they would overwrite the start
        // of the next pixel.
        const uint8_t r = uint8_t(Quantize(c.r, 255)), g = uint8_t(Quantize(c.g, 255)), b = uint8_t(Quantize(c.b, 255)),
                      a = uint8_t(Quantize(c.a, 255));
        const uint8_t rgb[3] = {r, g, b};
        const uint8_t bgr[3] = {b, g, r};
        const uint8_t rgba[4] = {r, g, b, a};
        const uint8_t argb[4] = {a, r, g, b};
        const uint8_t bgra[4] = {b, g, r, a};
        const uint8_t abgr[4] = {a, b, g, r};
        switch (format)
        {
        case kTexFormatRGB24: std::memcpy(p, rgb, 3); break;
        case kTexFormatBGR24: std::memcpy(p, bgr, 3); break;
        case kTexFormatRGBA32: std::memcpy(p, rgba, 4); break;
        case kTexFormatARGB32: std::memcpy(p, argb, 4); break;
        case kTexFormatBGRA32: std::memcpy(p, bgra, 4); break;
        // Only ABGR32 is left here, since the outer cases admit no other format.
        default: std::memcpy(p, abgr, 4); break;
        }
        break;
    }
    case kTexFormatRHalf: StoreHalf(p, 0, c.r); break;
    case kTexFormatRGHalf:
        StoreHalf(p, 0, c.r);
        StoreHalf(p, 1, c.g);
        break;
    case kTexFormatRGBAHalf:
        StoreHalf(p, 0, c.r);
        StoreHalf(p, 1, c.g);
        StoreHalf(p, 2, c.b);
        StoreHalf(p, 3, c.a);
        break;
    case kTexFormatRFloat: StoreFloat(p, 0, c.r); break;
    case kTexFormatRGFloat:
        StoreFloat(p, 0, c.r);
        StoreFloat(p, 1, c.g);
        break;
    case kTexFormatRGBFloat:
        StoreFloat(p, 0, c.r);
        StoreFloat(p, 1, c.g);
        StoreFloat(p, 2, c.b);
        break;
    case kTexFormatRGBAFloat:
        StoreFloat(p, 0, c.r);
        StoreFloat(p, 1, c.g);
        StoreFloat(p, 2, c.b);
        StoreFloat(p, 3, c.a);
        break;
    case kTexFormatARGBFloat:
        StoreFloat(p, 0, c.a);
        StoreFloat(p, 1, c.r);
        StoreFloat(p, 2, c.g);
        StoreFloat(p, 3, c.b);
        break;
    default: MIREL_LOG_ERROR("%s", kWriteUnsupported); break;
    }
}

ColorRGBAf GetImagePixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, int32_t x,
                         int32_t y)
{
    // Resolved before any format test, so both the decoder and the offset below get coordinates
    // inside a non-empty image.
    x = ResolveCoordinate(x, width, clamp);
    y = ResolveCoordinate(y, height, clamp);
    if (IsRegionDecompressible(format))
    {
        DecodedRegion region;
        // Even one pixel costs a decode of its block plus an allocation and a free; for many
        // pixels, GetImagePixels decodes once for the whole rectangle.
        if (!DecodeRegionForPixelRead(data, width, height, format, x, y, 1, 1, region))
            return kWhite;
        const uint8_t* p = DecodedPixel(region, 0, 0);
        const ColorRGBAf colour(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
        // The colour has been copied out by now, so the buffer can go.
        FreeDecodedRegion(region);
        return colour;
    }
    // PVRTC ends here as well, because it decodes only as a whole image.
    if (IsCompressedTextureFormat(format))
    {
        MIREL_LOG_ERROR("%s", kReadUnsupported);
        return kWhite;
    }
    return ReadPixelFloat(data + PixelOffset(width, format, x, y), format);
}

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp,
                                 float u, float v)
{
    // Tested once up front; otherwise the four GetImagePixel calls below would each log the same
    // error.
    if (IsCompressedTextureFormat(format) && !IsRegionDecompressible(format))
    {
        MIREL_LOG_ERROR("%s", kReadUnsupported);
        return kWhite;
    }
    // There is no half-pixel shift: with width 4, u = 0.5 gives x = 2 and lands exactly on pixel
    // 2, with no share of pixel 3.
    const float x = float(width) * u;
    const float y = float(height) * v;
    // Rounding down, rather than toward zero, keeps the weights right for negative positions: x =
    // -0.25 gives x0 = -1 and fx = 0.75.
    const int32_t x0 = FloorToInt(x);
    const int32_t y0 = FloorToInt(y);
    const float fx = x - float(x0);
    const float fy = y - float(y0);

    // Starts white so that a failed GetImagePixels below, which writes nothing, still yields
    // white.
    ColorRGBAf texels[4] = {kWhite, kWhite, kWhite, kWhite};
    // When all four pixels lie inside the image, clamping and wrapping make no difference, so one
    // 2 x 2 decode replaces four single ones. GetImagePixels fills texels row by row, the same
    // order as the other branch.
    if (IsRegionDecompressible(format) && x0 >= 0 && x0 + 1 < width && y0 >= 0 && y0 + 1 < height)
        GetImagePixels(data, width, height, format, x0, y0, 2, 2, texels);
    else
    {
        // At the border each pixel is resolved by itself: with width 4 and x0 = 3, the right
        // neighbour is pixel 3 when clamping and pixel 0 when wrapping.
        texels[0] = GetImagePixel(data, width, height, format, clamp, x0, y0);
        texels[1] = GetImagePixel(data, width, height, format, clamp, x0 + 1, y0);
        texels[2] = GetImagePixel(data, width, height, format, clamp, x0, y0 + 1);
        texels[3] = GetImagePixel(data, width, height, format, clamp, x0 + 1, y0 + 1);
    }
    ColorRGBAf result;
    // Blends along x in both rows, then between the rows: with fx = 0.25 and fy = 0 the result is
    // 0.75 of texels[0] and 0.25 of texels[1].
    for (int channel = 0; channel < 4; ++channel)
        result[channel] = (texels[0][channel] * (1.0f - fx) + texels[1][channel] * fx) * (1.0f - fy) +
                          (texels[2][channel] * (1.0f - fx) + texels[3][channel] * fx) * fy;
    return result;
}

// Fills colours row by row from the rectangle's first row; the caller must provide room for
// blockWidth x blockHeight entries. Compressed data is decoded once for the whole rectangle, and
// other formats go through ReadPixelFloat, apart from RGB565.
bool GetImagePixels(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, ColorRGBAf* colours)
{
    if (!CheckReadRectangle(width, height, x, y, blockWidth, blockHeight))
        return false;
    const int64_t count = int64_t(blockWidth) * blockHeight;
    if (IsCompressedTextureFormat(format))
        return ReadDecodedRectangle(data, width, height, format, x, y, blockWidth, blockHeight,
                                    [&](int32_t i, int32_t j, const uint8_t* p) {
                                        colours[int64_t(j) * blockWidth + i] =
                                            ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
                                    });
    // This list is narrower than what ReadPixelFloat can convert: RHalf or BGR24, for example, is
    // refused here. Checking before the loop gives one log line instead of one per pixel.
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB565:
        break;
    default:
        MIREL_LOG_ERROR("%s", kReadUnsupported);
        return false;
    }
    for (int64_t index = 0; index < count; ++index)
    {
        // With blockWidth 3, index 7 is column 1 of row 2.
        const int32_t i = int32_t(index % blockWidth);
        const int32_t j = int32_t(index / blockWidth);
        const uint8_t* p = data + PixelOffset(width, format, x + i, y + j);
        if (format == kTexFormatRGB565)
        {
            // Divided, not multiplied by the reciprocals ReadPixelFloat uses.
            const uint16_t value = Load16(p);
            colours[index] = ColorRGBAf(float(value >> 11) / 31.0f, float((value >> 5) & 63) / 63.0f,
                                        float(value & 31) / 31.0f, 1.0f);
        }
        else
            colours[index] = ReadPixelFloat(p, format);
    }
    return true;
}

// The byte version of GetImagePixels, with the same checks and the same row order. 8-bit channels
// are copied directly, without a trip through floats, so their values come out exactly.
bool GetImagePixels32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                      int32_t blockWidth, int32_t blockHeight, ColorRGBA32* colours)
{
    if (!CheckReadRectangle(width, height, x, y, blockWidth, blockHeight))
        return false;
    const int64_t count = int64_t(blockWidth) * blockHeight;
    if (IsCompressedTextureFormat(format))
        return ReadDecodedRectangle(data, width, height, format, x, y, blockWidth, blockHeight,
                                    [&](int32_t i, int32_t j, const uint8_t* p) {
                                        colours[int64_t(j) * blockWidth + i] = ColorRGBA32(p[0], p[1], p[2], p[3]);
                                    });
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    case kTexFormatRGB565:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
        break;
    default:
        MIREL_LOG_ERROR("%s", kReadUnsupported);
        return false;
    }
    for (int64_t index = 0; index < count; ++index)
    {
        const int32_t i = int32_t(index % blockWidth);
        const int32_t j = int32_t(index / blockWidth);
        const uint8_t* p = data + PixelOffset(width, format, x + i, y + j);
        switch (format)
        {
        case kTexFormatAlpha8: colours[index] = ColorRGBA32(255, 255, 255, p[0]); break;
        case kTexFormatRGB24: colours[index] = ColorRGBA32(p[0], p[1], p[2], 255); break;
        case kTexFormatRGBA32: colours[index] = ColorRGBA32(p[0], p[1], p[2], p[3]); break;
        case kTexFormatARGB32: colours[index] = ColorRGBA32(p[1], p[2], p[3], p[0]); break;
        case kTexFormatBGRA32: colours[index] = ColorRGBA32(p[2], p[1], p[0], p[3]); break;
        case kTexFormatRGB565:
        {
            // Widens 5 and 6 bits to 8 by repeating the top bits at the bottom, so 0 stays 0 and
            // the maximum becomes 255: red 31 gives 248 | 7 = 255, red 16 gives 128 | 4 = 132.
            const uint16_t value = Load16(p);
            const uint32_t r = value >> 11, g = (value >> 5) & 63, b = value & 31;
            colours[index] = ColorRGBA32(uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255);
            break;
        }
        // Only RGBAHalf and RGBAFloat reach this; ToByte clamps them, so a value of 3.0 is stored
        // as 255.
        default: colours[index] = ToColorRGBA32(ReadPixelFloat(p, format)); break;
        }
    }
    return true;
}

void SetImagePixel(const ImageBuffer& image, int32_t x, int32_t y, bool clamp, const ColorRGBAf& colour)
{
    // An image without pixels has nowhere to write, whatever the coordinates resolve to.
    if (image.GetImageData() == nullptr || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return;
    x = ResolveCoordinate(x, image.GetWidth(), clamp);
    y = ResolveCoordinate(y, image.GetHeight(), clamp);
    // Goes through the image's own row pointer, so rows with padding work, unlike PixelOffset,
    // which assumes tightly packed rows.
    uint8_t* pixel = image.GetRowPtr(y) + int64_t(x) * GetTextureFormatBytesPerPixel(image.GetFormat());
    WritePixelFloat(pixel, colour, image.GetFormat());
}

// Writes a rectangle of colours, given row by row, into raw data. The checks run in a fixed order
// and the first that fails is the one logged, so a compressed format is reported before a bad
// size.
bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, int32_t colourCount, const ColorRGBAf* colours)
{
    if (IsCompressedTextureFormat(format))
    {
        MIREL_LOG_ERROR("%s", kWriteUnsupported);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        MIREL_LOG_ERROR("Width and height must be positive");
        return false;
    }
    const int64_t count = int64_t(blockWidth) * blockHeight;
    // A longer array is accepted and its surplus ignored. The count is 64-bit, so a huge rectangle
    // cannot wrap to a small number and pass.
    if (colourCount < count)
    {
        MIREL_LOG_ERROR("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        MIREL_LOG_ERROR("Texture rectangle is out of bounds");
        return false;
    }
    // Also narrower than WritePixelFloat: BGRA32, which the rectangle reads accept, is refused
    // here.
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
        break;
    default:
        MIREL_LOG_ERROR("%s", kWriteUnsupported);
        return false;
    }
    for (int64_t index = 0; index < count; ++index)
    {
        const int32_t i = int32_t(index % blockWidth);
        const int32_t j = int32_t(index / blockWidth);
        WritePixelFloat(data + PixelOffset(width, format, x + i, y + j), colours[index], format);
    }
    return true;
}

// The sRGB curve up to 1 and a plain power of 2.2 above it: 0.5 gives about 0.214, and 2 gives
// about 4.595. Negative input takes the straight segment and stays negative.
float GammaToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    // Returns exactly 1, with no rounding from pow.
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

namespace
{
// 2 ^ 2.2 and 5 ^ 2.2 as single-precision constants.
constexpr float kTwoToTheGamma = 4.5947938f;
constexpr float kFiveToTheGamma = 34.493244f;
} // namespace

// Picks the four decode constants for a usage mode. In linear space the factors 2 and 5 are
// replaced by their 2.2 powers, and modes 2 and 5 also change the second value from 1 to 2.2. Mode
// 4 and the unlisted modes ignore linear.
TextureDecodeValues GetTextureDecodeValues(int32_t usageMode, bool linear)
{
    switch (usageMode)
    {
    case 1:
    case 7: return {linear ? kTwoToTheGamma : 2.0f, 0.01f, 0.0f, 0.0f};
    case 2:
    case 5: return linear ? TextureDecodeValues{kFiveToTheGamma, 2.2f, 0.0f, 0.0f} : TextureDecodeValues{5.0f, 1.0f, 0.0f, 0.0f};
    case 4: return {2.0f, 0.01f, -1.0f, 0.0f};
    default: return {1.0f, 0.01f, 0.0f, 0.0f};
    }
}

// The same table scaled by an intensity; at intensity 1 it agrees with GetTextureDecodeValues, up
// to float rounding. Mode 4 and the unlisted modes ignore the intensity as well as linear.
TextureDecodeValues GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool linear, float intensity)
{
    switch (usageMode)
    {
    case 0: return {linear ? GammaToLinear(intensity) : intensity, 0.01f, 0.0f, 0.0f};
    case 1:
    case 7:
    {
        // Doubled before the conversion, which is not the same as scaling afterwards, because
        // GammaToLinear is not a pure power below 1: intensity 0.5 gives exactly 1 here, against
        // about 0.98 for the converted 0.5 times 2 ^ 2.2.
        const float doubled = 2.0f * intensity;
        return {linear ? GammaToLinear(doubled) : doubled, 0.01f, 0.0f, 0.0f};
    }
    case 2:
    case 5:
        if (linear)
            return {GammaToLinear(intensity) * kFiveToTheGamma, 2.2f, 0.0f, 0.0f};
        return {5.0f * intensity, 1.0f, 0.0f, 0.0f};
    case 4: return {2.0f, 0.01f, -1.0f, 0.0f};
    default: return {1.0f, 0.01f, 0.0f, 0.0f};
    }
}

// Rebuilds a normal in place from two stored channels: x is taken from the fourth byte and y from
// the second. Afterwards the bytes hold x, y, z and 255. Run it once per image, since a second
// pass would read the 255 as x.
void UnpackNormalMapXY(const ImageBuffer& image)
{
    // Only 4-byte pixels have the two channels; walking another layout 4 bytes at a time would run
    // past its rows.
    if (image.GetImageData() == nullptr || GetTextureFormatBytesPerPixel(image.GetFormat()) != 4)
        return;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        // Fetched anew for each row, so padding between rows is skipped.
        uint8_t* p = image.GetRowPtr(y);
        for (int32_t x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            // Maps a byte to -1 to 1: 0 gives -1, 255 gives 1 and 128 gives about 0.004.
            const float nx = 2.0f * float(p[3]) / 255.0f - 1.0f;
            const float ny = 2.0f * float(p[1]) / 255.0f - 1.0f;
            // A unit normal has z^2 = 1 - x^2 - y^2. Rounded or filtered input can make this
            // negative, as when both bytes are 255 and it is -1; z is then 0, as the root would be
            // NaN.
            const float squared = 1.0f - nx * nx - ny * ny;
            // z is scaled by 255 alone, without the offset that x and y have: bytes 128 and 128
            // give 254.
            const uint32_t z = squared < 0.0f ? 0 : std::min(255u, uint32_t(std::sqrt(squared) * 255.0f));
            // Must come before p[3] is overwritten, as that byte is the only copy of x.
            p[0] = p[3];
            p[2] = uint8_t(z);
            p[3] = 255;
        }
    }
}
