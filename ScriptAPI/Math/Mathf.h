#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Time.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The scalar helpers of the script API. Trigonometry, powers and logarithms run in double
// precision and round back to float; square root, absolute value, ceiling and floor stay in single
// precision; Round goes through double and sends halves to the even neighbour. The colour-space
// curves, the next power of two and the noise are internal calls. Any thread; no state.
namespace MirelEngine
{

// The limits the epsilon is chosen from: with flush-to-zero the smallest normal float.
struct FloatLimits
{
    static constexpr float minNormal = 1.17549435e-38f;
    static constexpr float minDenormal = 1.4e-45f;
    static constexpr bool flushToZero = true;
};

class Mathf : public System::Object
{
    MIREL_CLASS(Mathf, System::Object, "MirelEngine", "Mathf")

    // The Mathf epsilon: 1.17549435e-38 (bits 0x00800000).
    static constexpr float minPositiveFloat = FloatLimits::flushToZero ? FloatLimits::minNormal : FloatLimits::minDenormal;

    static float GammaToLinearSpace(float value) { return s_GammaToLinearSpace(value); }
    static float LinearToGammaSpace(float value) { return s_LinearToGammaSpace(value); }
    static int32_t NextPowerOfTwo(int32_t value) { return s_NextPowerOfTwo(value); }
    static float PerlinNoise(float x, float y) { return s_PerlinNoise(x, y); }

    MIREL_BOUND_MEMBER(s_GammaToLinearSpace, float(float), "MirelEngine.Mathf::GammaToLinearSpace(System.Single)");
    MIREL_BOUND_MEMBER(s_LinearToGammaSpace, float(float), "MirelEngine.Mathf::LinearToGammaSpace(System.Single)");
    MIREL_BOUND_MEMBER(s_NextPowerOfTwo, int32_t(int32_t), "MirelEngine.Mathf::NextPowerOfTwo(System.Int32)");
    MIREL_BOUND_MEMBER(s_PerlinNoise, float(float, float), "MirelEngine.Mathf::PerlinNoise(System.Single,System.Single)");
};

inline float MathfSin(float x) { return float(std::sin(double(x))); }
inline float MathfCos(float x) { return float(std::cos(double(x))); }
inline float MathfTan(float x) { return float(std::tan(double(x))); }
inline float MathfAcos(float x) { return float(std::acos(double(x))); }
inline float MathfAtan2(float y, float x) { return float(std::atan2(double(y), double(x))); }
inline float MathfSqrt(float x) { return std::sqrt(x); }
inline float MathfAbs(float x) { return std::fabs(x); }
// Two's complement negation: the most negative int stays itself.
inline int32_t MathfAbsInt(int32_t x) { return x >= 0 ? x : int32_t(0u - uint32_t(x)); }
inline float MathfPow(float base, float exponent) { return float(std::pow(double(base), double(exponent))); }
inline float MathfExp(float x) { return float(std::exp(double(x))); }
inline float MathfLog(float x) { return float(std::log(double(x))); }
inline float MathfLogBase(float x, float base)
{
    const double quotient = std::log(double(x)) / std::log(double(base));
    return quotient == 0.0 ? 0.0f : float(quotient);
}
inline float MathfCeil(float x) { return std::ceil(x); }
inline float MathfFloor(float x) { return std::floor(x); }

// Halves to the even neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2.
inline double MathfRoundDouble(float value)
{
    const double x = double(value);
    double integral;
    const double fraction = std::modf(x, &integral);
    if (x >= 0.0)
        return fraction != 0.5 ? std::floor(x + 0.5) : (std::fmod(integral, 2.0) == 0.0 ? integral : integral + 1.0);
    return fraction != -0.5 ? std::ceil(x - 0.5) : (std::fmod(integral, 2.0) == 0.0 ? integral : integral - 1.0);
}

// Saturating conversion to int; NaN gives 0.
inline int32_t MathfSaturateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

inline float MathfRound(float x) { return float(MathfRoundDouble(x)); }
inline int32_t MathfRoundToInt(float x) { return MathfSaturateToInt(MathfRoundDouble(x)); }
inline int32_t MathfCeilToInt(float x) { return MathfSaturateToInt(std::ceil(double(x))); }
inline int32_t MathfFloorToInt(float x) { return MathfSaturateToInt(std::floor(double(x))); }

// b when they are equal or either is NaN.
inline float MathfMin(float a, float b) { return a < b ? a : b; }
inline float MathfMax(float a, float b) { return a > b ? a : b; }
inline int32_t MathfMinInt(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t MathfMaxInt(int32_t a, int32_t b) { return a < b ? b : a; }

// 0 for an empty array; a NaN after the first element is never taken. A null array raises
// NullReferenceException.
float MathfMinOfArray(Ref<Mirel::ScriptRuntime::ManagedArray<float>> values);
float MathfMaxOfArray(Ref<Mirel::ScriptRuntime::ManagedArray<float>> values);

// The lower bound is tested first, so with min > max a value below min gives min.
inline float MathfClamp(float value, float min, float max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
inline int32_t MathfClampInt(int32_t value, int32_t min, int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
// NaN stays NaN.
inline float MathfClamp01(float x)
{
    if (x < 0.0f)
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}
inline float MathfLerp(float a, float b, float t)
{
    const float clamped = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (b - a) * clamped + a;
}
// The sign of 0 and -0 is 1; NaN gives -1.
inline float MathfSign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }
inline float MathfRepeat(float t, float length) { return t - std::floor(t / length) * length; }
inline float MathfTriangleWave(float t, float length)
{
    const float u = MathfRepeat(t, 2.0f * length);
    return length - std::fabs(u - length);
}
// In (-180, 180].
inline float MathfAngleDelta(float current, float target)
{
    const float d = MathfRepeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}
inline float MathfAngleLerp(float a, float b, float t) { return a + MathfAngleDelta(a, b) * MathfClamp01(t); }
inline float MathfStepTowards(float current, float target, float maxDelta)
{
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + MathfSign(target - current) * maxDelta;
}
inline float MathfStepTowardsAngle(float current, float target, float maxDelta)
{
    const float d = MathfAngleDelta(current, target);
    if (-maxDelta < d && d < maxDelta)
        return target;
    return MathfStepTowards(current, current + d, maxDelta);
}
// |b - a| below a relative tolerance, or below 8 epsilons near zero.
inline bool MathfApproximately(float a, float b)
{
    const float absA = std::fabs(a);
    const float absB = std::fabs(b);
    const float larger = absA > absB ? absA : absB;
    const float relative = 9.99999997e-07f * larger;
    const float floor = 8.0f * Mathf::minPositiveFloat;
    return std::fabs(b - a) < (relative > floor ? relative : floor);
}
inline float MathfInverseLerp(float a, float b, float value)
{
    if (a == b)
        return 0.0f;
    const float r = (value - a) / (b - a);
    if (r < 0.0f)
        return 0.0f;
    return r < 1.0f ? r : 1.0f;
}

// A critically damped spring step toward target; velocity is carried between calls.
float MathfDampedFollow(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);
// The same without a speed limit over the frame's delta time.
inline float MathfDampedFollow(float current, float target, float& velocity, float smoothTime)
{
    return MathfDampedFollow(current, target, velocity, smoothTime, std::numeric_limits<float>::infinity(),
                             Time::get_deltaTime());
}

} // namespace MirelEngine
