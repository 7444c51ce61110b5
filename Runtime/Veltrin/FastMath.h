#pragma once

// Fixed polynomial approximations the humanoid hot paths use instead of library calls: sine and
// cosine by turns, arc sine, arc cosine, arctangent (and the two-argument form), exp2 and log2, and
// a power built from the last two. Each is a handful of IEEE adds and multiplies, so every machine
// gives the same bits. Their largest errors against the library functions over their ranges are
// checked by the tests.

#include "Runtime/Veltrin/Math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace veltrin::fastmath
{
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;

// Nearest integer through adding and subtracting 2^23 with the sign of x (|x| below 2^23).
inline float RoundNearest(float x)
{
    const float shift = std::copysign(8388608.0f, x);
    volatile float sum = x + shift;
    return sum - shift;
}

// cos(2 pi x) for an angle x in turns.
inline float CosTurns(float x)
{
    const float r = 0.25f - std::fabs(x - RoundNearest(x));
    const float r2 = r * r;
    return r * (6.2831855f - 41.283184f * r2 + 76.03546f * r2 * r2);
}
inline float SinTurns(float x)
{
    return CosTurns(x - 0.25f);
}
inline float Sin(float radians)
{
    return SinTurns(radians * 0.15915494f);
}
inline float Cos(float radians)
{
    return CosTurns(radians * 0.15915494f);
}
// Sine over cosine of the same angle.
inline float Tan(float radians)
{
    return Sin(radians) / Cos(radians);
}

// Arc sine over [-1, 1]; inputs outside are clamped.
inline float Asin(float s)
{
    const float a = std::fmin(std::fabs(s), 1.0f);
    const float r = 1.57046f - std::sqrt(1.0f - a) * (1.57046f - 0.202755f * a + 0.0472596f * a * a);
    return std::copysign(r, s);
}
inline float Acos(float x)
{
    return kHalfPi - Asin(x);
}

// Arctangent of r in [0, 1].
inline float AtanUnit(float r)
{
    return r * (0.97056276f - 0.18951416f * r * r);
}
inline float Atan2(float y, float x)
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float larger = std::fmax(std::fmax(ax, ay), 1.17549435e-38f);
    const float a = AtanUnit(std::fmin(ax, ay) / larger);
    float r = ay > ax ? kHalfPi - a : a;
    if (x < 0.0f)
        r = kPi - r;
    return y < 0.0f ? -r : r;
}
inline float Atan(float x)
{
    return Atan2(x, 1.0f);
}

// log2 of a positive finite x; 0 and negative inputs give -127.
inline float Log2(float x)
{
    if (!(x > 0.0f))
        return -127.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const int32_t exponent = int32_t((bits >> 23) & 0xFFu) - 127;
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float mantissa;
    std::memcpy(&mantissa, &mantissaBits, 4);
    const float m = mantissa - 1.0f;
    return float(exponent) + (1.4379071f * m + m * m * (0.19438113f * m - 0.6322882f));
}
// 2^x with the exponent floored at -127 (where the result is 0).
inline float Exp2(float x)
{
    if (x >= 128.0f)
        return INFINITY;
    const float clamped = std::fmax(x, -127.0f);
    const float whole = std::floor(clamped);
    const float f = clamped - whole;
    const float fraction = 1.0f + 0.6822701f * f + 0.31772992f * f * f;
    const int32_t exponent = int32_t(whole);
    if (exponent <= -127)
        return 0.0f;
    const uint32_t scaleBits = uint32_t(exponent + 127) << 23;
    float scale;
    std::memcpy(&scale, &scaleBits, 4);
    return fraction * scale;
}
// base^exponent for a base of at least 0 (0 for a base of 0 and a positive exponent).
inline float Pow(float base, float exponent)
{
    if (exponent == 0.0f)
        return 1.0f;
    if (!(base > 0.0f))
        return 0.0f;
    return Exp2(exponent * Log2(base));
}
} // namespace veltrin::fastmath
