#pragma once

#include <cstdint>

// The lookup tables of the table method for float-to-half conversion, indexed by the 8-bit
// exponent field of a single-precision float. Texture format conversion and the graphics backend
// keep one each and fill it on first use (filled == 0).
struct HalfConversionTables
{
    uint16_t base[256];
    uint8_t shift[256];
    uint8_t filled;
};

void InitializeHalfConversionTables(HalfConversionTables& tables);

// The half nearest to the float towards zero (truncating): denormal halves for tiny values, zero
// below them, infinity above the largest half; infinities and NaNs keep their sign and the top ten
// mantissa bits. The tables must be filled.
inline uint16_t FloatToHalf(const HalfConversionTables& tables, uint32_t floatBits)
{
    const uint32_t exponent = (floatBits >> 23) & 0xFF;
    return uint16_t(tables.base[exponent] | ((floatBits >> 16) & 0x8000) |
                    ((floatBits & 0x7FFFFF) >> tables.shift[exponent]));
}
uint16_t FloatToHalf(const HalfConversionTables& tables, float value);

// The float of a half's value, exactly: subnormal halves become normal floats, zeros, infinities and
// NaNs keep their sign (and a NaN its payload's top bits).
float HalfToFloat(uint16_t half);
