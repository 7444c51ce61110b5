#pragma once

// The blitter's row functions and pixel layouts; included only by the blitter's own files.
// ARGB32 is the hub: every integer format converts to and from an ARGB32 row, and the pairs that
// are common enough have a direct converter that gives the same result in one pass.
#include "Runtime/Math/Half.h"

#include <cstdint>

namespace ImageBlitterRows
{
// count pixels from source to destination.
using RowFunction = void (*)(const uint8_t* source, uint8_t* destination, int32_t count);

// One row function, or two through a row of ARGB32 pixels that the caller provides (count + 1
// pixels, reused for every row of a blit).
struct RowConverter
{
    RowFunction first = nullptr;
    RowFunction second = nullptr;
    uint8_t* hubRow = nullptr;

    bool NeedsHubRow() const { return second != nullptr; }
    void Run(const uint8_t* source, uint8_t* destination, int32_t count) const
    {
        if (second == nullptr)
        {
            first(source, destination, count);
            return;
        }
        first(source, hubRow, count);
        second(hubRow, destination, count);
    }
};

// False for a pair either of whose formats has no pixel layout.
bool FindRowConverter(int32_t from, int32_t to, RowConverter& converter);

// Positions are 16.16 fixed point: destination pixel i samples start + i x step.
using NearestRowScaler = void (*)(const uint8_t* row, uint8_t* destination, int32_t count, int64_t start,
                                  int64_t step);
// fractionY is the 16-bit weight of row1. Never reads past sourceWidth pixels of either row.
using BilinearRowScaler = void (*)(const uint8_t* row0, const uint8_t* row1, uint8_t* destination, int32_t count,
                                   int64_t start, int64_t step, uint32_t fractionY, int32_t sourceWidth);

// By pixel size (1-4 bytes); null for any other.
NearestRowScaler FindNearestRowScaler(int32_t bytesPerPixel);
// By integer format; null for float formats and formats without a layout.
BilinearRowScaler FindBilinearRowScaler(int32_t format);

// Where a float or half format keeps each channel (-1: it has none).
struct FloatLayout
{
    int32_t format;
    int32_t channels;
    bool half;
    int8_t index[4]; // R, G, B, A

    constexpr int32_t ValueBytes() const { return half ? 2 : 4; }
    constexpr int32_t PixelBytes() const { return channels * ValueBytes(); }
};
// Null for integer formats.
const FloatLayout* GetFloatLayout(int32_t format);

// Bilinear over one row pair of a float or half format; fractionY in [0, 1). Halves are decoded
// exactly and encoded truncating, as pixel access writes them.
void ScaleFloatRow(const FloatLayout& layout, const uint8_t* row0, const uint8_t* row1, uint8_t* destination,
                   int32_t count, int64_t start, int64_t step, float fractionY, int32_t sourceWidth);

// A channel of an integer pixel read as a little-endian word of the pixel's bytes.
struct ChannelBits
{
    uint8_t bits;
    uint8_t shift;

    constexpr uint32_t Mask() const { return bits == 0 ? 0u : ((1u << bits) - 1u) << shift; }
};
struct IntegerLayout
{
    int32_t format;
    int32_t bytes;
    ChannelBits r, g, b, a;
};
// Null for float formats and formats without a layout.
const IntegerLayout* GetIntegerLayout(int32_t format);

// Built on first use, then read-only: half to float for every half (exact: subnormals normalised,
// infinities and NaNs kept), and the rounding encoder's base per float sign and exponent (non-zero
// only for exponents 113-141, the halves' normal range below the top one).
struct BlitterHalfTables
{
    float halfToFloat[65536];
    uint16_t floatToHalfBase[512];
    // Pixel access's truncating encoder, for the float scaler's halves.
    HalfConversionTables truncating;
};
const BlitterHalfTables& GetBlitterHalfTables();

// The exponents outside the table's range: infinities and NaNs, overflow, subnormals, zero.
uint16_t EncodeHalfRoundedOutsideTable(uint32_t floatBits);

// Rounded to nearest; a mantissa that rounds up carries into the exponent.
inline uint16_t EncodeHalfRounded(const BlitterHalfTables& tables, uint32_t floatBits)
{
    const uint32_t signAndExponent = floatBits >> 23;
    if (((signAndExponent & 0xFF) - 113u) < 29u)
        return uint16_t(tables.floatToHalfBase[signAndExponent] + (((floatBits & 0x7FFFFF) + 4096) >> 13));
    return EncodeHalfRoundedOutsideTable(floatBits);
}
} // namespace ImageBlitterRows
