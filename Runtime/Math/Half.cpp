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
