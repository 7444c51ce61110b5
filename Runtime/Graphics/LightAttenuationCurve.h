#pragma once

// The falloff of a point or spot light over its range, t = distance / range: 1 / (25 t + 1), faded
// linearly to 0 over the last 36 % of the range, and 0 beyond it.
inline float LightAttenuationCurve(float t)
{
    if (t > 1.0f)
        return 0.0f;
    float value = 1.0f / (25.0f * t + 1.0f);
    constexpr float kFadeStart = 0.64000005f;
    if (t >= kFadeStart)
        value *= (t - kFadeStart) / -0.35999995f + 1.0f;
    return value;
}
