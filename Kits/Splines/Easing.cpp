/*
 * Blends from a to b along a curve that is picked once and then called through a delegate. The
 * constructor stores the linear curve, so Ease has something to invoke before SetKind is called.
 * Select binds the matching method to this object and returns the delegate without storing it.
 * Apart from the step, the line and the cosine, the curves split at t = 0.5: u = 2t covers 0 to 1
 * in one half and 1 to 2 in the other, and both halves meet at a + d, the midpoint.
 */
#include "Kits/Splines/Easing.h"

#include <algorithm>
#include <cmath>

namespace Kits::Splines
{
namespace
{
constexpr float kPi = 3.14159265f;
// Overshoot of the back curve (about 10 %) and one more.
constexpr float kBackS = 2.5949094f;
constexpr float kBackS1 = 3.5949094f;
} // namespace

Easing::Easing()
{
    curve = Select(kLinear);
}

Ref<EaseFunction> Easing::Select(int32_t kind)
{
    Ref<Easing> self(this);
    switch (kind)
    {
    case kLinear: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Linear>(self));
    case kSine: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Sine>(self));
    case kQuadratic: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Quadratic>(self));
    case kCubic: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Cubic>(self));
    case kQuartic: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Quartic>(self));
    case kQuintic: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Quintic>(self));
    case kExponential: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Exponential>(self));
    case kCircular: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Circular>(self));
    case kBack: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Back>(self));
    default: return Ref<EaseFunction>(EaseFunction::Bind<&Easing::Step>(self));
    }
}

float Easing::Step(float a, float b, float t)
{
    return t < 0.5f ? a : b;
}

float Easing::Sine(float a, float b, float t)
{
    const float d = (b - a) * 0.5f;
    // The cosine falls from 1 to -1, so t = 0 gives a, 0.5 gives a + d and 1 gives b.
    return -d * (std::cos(kPi * t) - 1.0f) + a;
}

float Easing::Quadratic(float a, float b, float t)
{
    const float d = (b - a) * 0.5f;
    const float u = 2.0f * t;
    if (u < 1.0f)
        return d * u * u + a;
    return -d * ((u - 1.0f) * (u - 3.0f) - 1.0f) + a;
}

float Easing::Exponential(float a, float b, float t)
{
    const float d = (b - a) * 0.5f;
    const float u = 2.0f * t;
    if (u < 1.0f)
        return d * std::pow(2.0f, 10.0f * (u - 1.0f)) + a;
    // The powers never reach 0: t = 0 gives a + (b - a) / 2048, and t = 1 stops equally short of
    // b.
    return d * (2.0f - std::pow(2.0f, -10.0f * (u - 1.0f))) + a;
}

float Easing::Circular(float a, float b, float t)
{
    const float d = (b - a) * 0.5f;
    const float u = 2.0f * t;
    // The roots need t between -0.5 and 1.5; beyond that their argument is negative and the result
    // is NaN.
    if (u < 1.0f)
        return -d * (std::sqrt(1.0f - u * u) - 1.0f) + a;
    const float v = u - 2.0f;
    return d * (std::sqrt(1.0f - v * v) + 1.0f) + a;
}

float Easing::Cubic(float a, float b, float t)
{
    const float d = (b - a) * 0.5f;
    const float u = 2.0f * t;
    if (u < 1.0f)
        return d * u * u * u + a;
    const float v = u - 2.0f;
    return d * (v * v * v + 2.0f) + a;
}

float Easing::Quartic(float a, float b, float t)
{
    const float d = (b - a) * 0.5f;
    const float u = 2.0f * t;
    if (u < 1.0f)
        return d * u * u * u * u + a;
    const float v = u - 2.0f;
    // An even power loses the sign of v, hence the negated form: v = -1 gives -d * (1 - 2) = d.
    return -d * (v * v * v * v - 2.0f) + a;
}

float Easing::Quintic(float a, float b, float t)
{
    const float d = (b - a) * 0.5f;
    const float u = 2.0f * t;
    if (u < 1.0f)
        return d * u * u * u * u * u + a;
    const float v = u - 2.0f;
    return d * (v * v * v * v * v + 2.0f) + a;
}

float Easing::Back(float a, float b, float t)
{
    const float d = (b - a) * 0.5f;
    const float u = 2.0f * t;
    // The constants differ by 1, so u = 1 gives d. From 0 to 1, t = 0.25 yields about -0.1, below
    // the start.
    if (u < 1.0f)
        return d * u * u * (kBackS1 * u - kBackS) + a;
    const float v = u - 2.0f;
    return d * (v * v * (kBackS1 * v + kBackS) + 2.0f) + a;
}

float Easing::Linear(float a, float b, float t)
{
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

} // namespace Kits::Splines
