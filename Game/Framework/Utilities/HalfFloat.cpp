#include "Game/Framework/Utilities/HalfFloat.h"

#include <algorithm>
#include <bit>

namespace Tarnwell
{
uint16_t HalfFloat::FromFloat(float value)
{
    // Every range's result is computed and the right one selected, without branches: a million
    // values of mixed magnitude would otherwise spend most of their time in mispredictions.
    const uint32_t a = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (a >> 16) & 0x8000u;
    const uint32_t m = a & 0x7FFFFFFFu;
    // Half of the 13 dropped mantissa bits, so that the shifts below round half away from zero.
    const uint32_t r = m + 0x1000u;

    // Subnormal halves: the mantissa with its implicit bit, shifted by 14 to 24; the shift is held
    // in range for the magnitudes whose result is not taken.
    const uint32_t e = m >> 23;
    const uint32_t shift = std::clamp<int32_t>(126 - int32_t(e), 1, 31);
    const uint32_t subnormal = (((a & 0x7FFFFFu) | 0x800000u) + (1u << (shift - 1))) >> shift;
    // Normal halves: the exponent rebased from 127 to 15.
    const uint32_t normal = (r - 0x38000000u) >> 13;
    // Infinity and NaN keep their top mantissa bits; finite floats too large for a half are
    // infinite, however close to the float's own limit.
    uint32_t result = m >= 0x7F800000u ? 0x7C00u | ((a >> 13) & 0x3FFu) : 0x7C00u;
    // What only the rounding lifts to 65536 stays at 65504.
    result = m < 0x47800000u ? 0x7BFFu : result;
    result = r < 0x47800000u ? normal : result;
    result = r < 0x38800000u ? subnormal : result;
    result = r < 0x33000000u ? 0u : result;
    return static_cast<uint16_t>(sign | result);
}

float HalfFloat::ToFloat(uint16_t bits)
{
    const uint32_t sign = uint32_t(bits & 0x8000u) << 16;
    const uint32_t exponent = bits & 0x7C00u;
    uint32_t mantissa = bits & 0x3FFu;
    if (exponent == 0x7C00u)
        return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    if (exponent != 0)
        return std::bit_cast<float>(sign | (((exponent + 0x1C000u) | mantissa) << 13));
    if (mantissa == 0)
        return std::bit_cast<float>(sign);
    uint32_t field = 0x1C400u;
    while ((mantissa & 0x400u) == 0)
    {
        mantissa <<= 1;
        field -= 0x400u;
    }
    return std::bit_cast<float>(sign | ((field | (mantissa & 0x3FFu)) << 13));
}
} // namespace Tarnwell
