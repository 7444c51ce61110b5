#include "Game/Framework/Utilities/HalfFloat.h"

#include <bit>

namespace Tarnwell
{
uint16_t HalfFloat::FromFloat(float value)
{
    const uint32_t a = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (a >> 16) & 0x8000u;
    const uint32_t m = a & 0x7FFFFFFFu;
    // Half of the 13 dropped mantissa bits, so that the shifts below round half away from zero.
    const uint32_t r = m + 0x1000u;
    if (r < 0x33000000u)
        return static_cast<uint16_t>(sign);
    if (r < 0x38800000u)
    {
        const uint32_t e = m >> 23;
        const uint32_t shift = 126u - e; // 14 to 24
        const uint32_t mantissa = (a & 0x7FFFFFu) | 0x800000u;
        return static_cast<uint16_t>(sign | ((mantissa + (1u << (shift - 1))) >> shift));
    }
    if (r < 0x47800000u)
        return static_cast<uint16_t>(sign | ((r - 0x38000000u) >> 13));
    if (m < 0x47800000u)
        return static_cast<uint16_t>(sign | 0x7BFFu);
    if (r >= 0x7F800000u)
        return static_cast<uint16_t>(sign | 0x7C00u | ((a & 0x7FFFFFu) >> 13));
    return static_cast<uint16_t>(sign | 0x7C00u);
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
