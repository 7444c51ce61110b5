#include "Runtime/Math/Half.h"

#include <cstring>

void InitializeHalfConversionTables(HalfConversionTables& tables)
{
    for (int i = 0; i < 256; ++i)
    {
        const int e = i - 127;
        if (e < -24)
        {
            // Below the smallest half denormal: zero.
            tables.base[i] = 0;
            tables.shift[i] = 24;
        }
        else if (e < -14)
        {
            // Half denormals: the implicit leading bit lands inside the mantissa.
            tables.base[i] = uint16_t(0x0400 >> (-e - 14));
            tables.shift[i] = uint8_t(-e - 1);
        }
        else if (e <= 15)
        {
            tables.base[i] = uint16_t((e + 15) << 10);
            tables.shift[i] = 13;
        }
        else if (e < 128)
        {
            // Too large for a half: infinity.
            tables.base[i] = 0x7C00;
            tables.shift[i] = 24;
        }
        else
        {
            // Infinity and NaN keep their mantissa bits.
            tables.base[i] = 0x7C00;
            tables.shift[i] = 13;
        }
    }
    tables.filled = 1;
}

uint16_t FloatToHalf(const HalfConversionTables& tables, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return FloatToHalf(tables, bits);
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // A subnormal half is a normal float: shift the leading bit up to the implicit place.
        uint32_t floatExponent = 113;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            --floatExponent;
        }
        bits = sign | (floatExponent << 23) | ((mantissa & 0x3FF) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
