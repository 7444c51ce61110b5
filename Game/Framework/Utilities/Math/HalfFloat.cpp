#include "Game/Framework/Utilities/Math/HalfFloat.h"

#include <algorithm>
#include <bit>
#include <cfloat>

// The subnormal halves are rounded by float additions, which must round once, to float precision.
static_assert(FLT_EVAL_METHOD == 0);

namespace Tarnwell
{
namespace
{
// Every range's result is computed and the right one taken by masks rather than by branches: a
// million values of mixed magnitude would otherwise spend most of their time in mispredictions, and
// compilers vectorise the bulk loops below only over code without branches. Signed 32-bit lanes
// throughout, the one width every vector unit compares and selects in.
inline int32_t Mask(bool condition)
{
    return -int32_t(condition);
}

inline int32_t Select(int32_t mask, int32_t whenSet, int32_t otherwise)
{
    return (whenSet & mask) | (otherwise & ~mask);
}

// The half's bits in the low 16 bits; the bits above them are not all zero.
inline uint32_t HalfBits(float value)
{
    const int32_t a = std::bit_cast<int32_t>(value);
    const int32_t m = a & 0x7FFFFFFF;
    // Subnormal halves (below 2^-14 after rounding): 0.5 + |value| leaves the float unit the half's
    // mantissa rounded in the bits of 2^-24 and up. It rounds ties to even; the lowest bit set
    // first, at least 13 bits below the half being rounded, turns a tie into a value just above it,
    // so that ties round away from zero, and moves nothing else across the rounding point.
    const int32_t subnormal = std::bit_cast<int32_t>(std::bit_cast<float>(m | 1) + 0.5f);
    // Normal halves: rounded by adding half of the 13 dropped bits, the exponent rebased from 127 to
    // 15. What only the rounding lifts to 65536 is held at 65504; above it, the magnitude is mapped
    // to where the same arithmetic gives infinity, with the top mantissa bits of a NaN.
    const int32_t held = Select(Mask(m < 0x47800000), std::min(m, 0x477FEFFF), std::max(m, 0x7F800000) - 0x38001000);
    const int32_t normal = (held - 0x37FFF000) >> 13;
    const int32_t magnitude = Select(Mask(m < 0x387FF000), subnormal, normal);
    return (uint32_t(a ^ m) >> 16) | uint32_t(magnitude);
}

inline float FloatOfHalf(uint16_t bits)
{
    const int32_t h = bits;
    const int32_t shifted = (h & 0x7FFF) << 13;
    const int32_t exponent = shifted & 0x0F800000;
    // The exponent rebased from 15 to 127, and for infinities and NaNs once more, to the float's
    // all-ones exponent.
    int32_t magnitude = shifted + 0x38000000 + (0x38000000 & Mask(exponent == 0x0F800000));
    // A subnormal's mantissa M read as the normal 2^-14 (1 + M 2^-10), less 2^-14: M 2^-24 exactly.
    const int32_t subnormal = std::bit_cast<int32_t>(std::bit_cast<float>(shifted + 0x38800000) - 0x1p-14f);
    magnitude = Select(Mask(exponent == 0), subnormal, magnitude);
    return std::bit_cast<float>(magnitude | ((h & 0x8000) << 16));
}

// The bulk loops run over blocks of a fixed length, which compilers vectorise at the project's
// optimisation level without run-time alias checks; the halves of a block are computed at 32 bits
// and narrowed in a second pass, so that the first keeps one lane width.
constexpr size_t kBlock = 128;

[[gnu::always_inline]] inline void HalvesOf(const float* __restrict values, uint16_t* __restrict bits, size_t count)
{
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
    {
        uint32_t wide[kBlock];
        for (size_t j = 0; j < kBlock; ++j)
            wide[j] = HalfBits(values[i + j]);
        for (size_t j = 0; j < kBlock; ++j)
            bits[i + j] = uint16_t(wide[j]);
    }
    for (; i < count; ++i)
        bits[i] = uint16_t(HalfBits(values[i]));
}

[[gnu::always_inline]] inline void FloatsOf(const uint16_t* __restrict bits, float* __restrict values, size_t count)
{
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
        for (size_t j = 0; j < kBlock; ++j)
            values[i + j] = FloatOfHalf(bits[i + j]);
    for (; i < count; ++i)
        values[i] = FloatOfHalf(bits[i]);
}

void HalvesPortable(const float* values, uint16_t* bits, size_t count)
{
    HalvesOf(values, bits, count);
}

void FloatsPortable(const uint16_t* bits, float* values, size_t count)
{
    FloatsOf(bits, values, count);
}

#if defined(__x86_64__)
// The same loops over 8 lanes where the processor has AVX2: integer and exactly rounded float
// operations only, so the results are the portable loops' bit for bit.
[[gnu::target("avx2")]] void HalvesAvx2(const float* values, uint16_t* bits, size_t count)
{
    HalvesOf(values, bits, count);
}

[[gnu::target("avx2")]] void FloatsAvx2(const uint16_t* bits, float* values, size_t count)
{
    FloatsOf(bits, values, count);
}

bool HasAvx2()
{
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }();
    return supported;
}
#else
constexpr auto HalvesAvx2 = HalvesPortable;
constexpr auto FloatsAvx2 = FloatsPortable;

bool HasAvx2()
{
    return false;
}
#endif

template <class In, class Out>
void Convert(std::span<const In> in, std::span<Out> out, void (*portable)(const In*, Out*, size_t),
             void (*avx2)(const In*, Out*, size_t))
{
    (HasAvx2() ? avx2 : portable)(in.data(), out.data(), std::min(in.size(), out.size()));
}
} // namespace

uint16_t HalfFloat::FromFloat(float value)
{
    return uint16_t(HalfBits(value));
}

float HalfFloat::ToFloat(uint16_t bits)
{
    return FloatOfHalf(bits);
}

void HalfFloat::FromFloats(std::span<const float> values, std::span<uint16_t> bits)
{
    Convert(values, bits, HalvesPortable, HalvesAvx2);
}

void HalfFloat::ToFloats(std::span<const uint16_t> bits, std::span<float> values)
{
    Convert(bits, values, FloatsPortable, FloatsAvx2);
}
} // namespace Tarnwell
