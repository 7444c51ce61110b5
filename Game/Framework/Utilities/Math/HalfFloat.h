#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Tarnwell.HalfFloat: an IEEE 754 binary16 number (1 sign bit, 5 exponent bits with bias 15, 10
// mantissa bits) held as its 16 bits. The conversions are pure and allocate nothing; any thread.
namespace Tarnwell
{
struct HalfFloat
{
    MIREL_VALUE_TYPE(HalfFloat, "Tarnwell", "HalfFloat")
    MIREL_FIELD(uint16_t, bits);

    HalfFloat() = default;
    // The conversions from and to float, both ways implicit as the number's own.
    HalfFloat(float value) : bits(FromFloat(value)) {}
    // Narrowed to a float first.
    explicit HalfFloat(double value) : HalfFloat(static_cast<float>(value)) {}
    operator float() const { return ToFloat(bits); }
    static HalfFloat op_Implicit(float value) { return HalfFloat(value); }
    static float op_Implicit(HalfFloat value) { return ToFloat(value.bits); }

    // Rounds half away from zero; a value that only rounding lifts to 65536 saturates at 65504,
    // infinities and NaNs keep their top mantissa bits.
    static uint16_t FromFloat(float value);
    // Exact.
    static float ToFloat(uint16_t bits);
    // The same conversions over arrays that do not overlap, for bulk data: as many values as the
    // shorter array holds; the results are those of the single conversions, bit for bit.
    static void FromFloats(std::span<const float> values, std::span<uint16_t> bits);
    static void ToFloats(std::span<const uint16_t> bits, std::span<float> values);
    MIREL_METHOD(FromFloat)
    MIREL_METHOD(ToFloat)
};
static_assert(sizeof(HalfFloat) == 2);
} // namespace Tarnwell
