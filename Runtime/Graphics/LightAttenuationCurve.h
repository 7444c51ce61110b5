#pragma once

// The falloff of a point or spot light, t = distance^2 / range^2: 1 / (25 t + 1), faded linearly
// to 0 from t = 0.64000005 to 1, and 0 beyond. The two constants are the floats that make the
// curve exactly 0 at t = 1 (not the ones nearest 0.64 and 0.36). The attenuation texture and the
// forward lights' shaders sample it at d^2 / range^2.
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
