/*
 * Turns a light's stored settings into the values rendering reads: linear colour, spot cone terms
 * and the vertex-light block. ComputeDerivedValues does the whole set and ends in
 * ComputeVertexLightParameters, which also needs the current matrix for position and direction.
 * Nothing recomputes by itself, so a changed setting shows up in the derived values only after
 * another call.
 */
#include "Runtime/Lighting/SharedLightData.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Image/PixelAccess.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr float kPi = 3.1415927f;
// The quadratic attenuation of a range of 0 would be infinite; the largest float keeps a light
// that reaches nothing from poisoning the forward loop's arithmetic.
constexpr float kMaxQuadraticAttenuation = FLT_MAX;

void SetFour(float (&out)[4], float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}
} // namespace

float LightLinearToGamma(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    // For example, 0.5 becomes 1.055 x 0.749 - 0.055, about 0.735.
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666669f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    // Values above 1 are not clamped, so bright colours keep their order: 4 becomes about 1.88.
    return std::pow(value, 0.45454547f);
}

void SharedLightData::ResetToDefaults()
{
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_CullingMask = 0xFFFFFFFFu;
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    // These two match the 30 degree default angle: half of it is 15 degrees, whose cotangent is
    // 3.732 and whose inverse cosine is 1.035. Change them together with the angle.
    spotCotangent = 3.7320508f;
    spotInverseCosine = 1.0352762f;
    m_RenderMode = 0;
    m_Lightmapping = 4;
    hasCookie = false;
    m_DrawHalo = false;
    linearColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Shadows.Reset();
}

void SharedLightData::ComputeVertexLightParameters(bool linear)
{
    VertexLightParameters& v = vertexLight;
    v.type = m_Type;
    const Vector3f position = GetPosition();
    const Vector3f forward = GetForward();
    const float range = m_Range;
    // A range of 10 gives 25 / 100 = 0.25; a range of 0 divides to infinity and is cut to the
    // largest float.
    const float quadratic = std::fmin(25.0f / (range * range), kMaxQuadraticAttenuation);
    switch (m_Type)
    {
        case kLightSpot:
            SetFour(v.position, position.x, position.y, position.z, 1.0f);
            SetFour(v.spotDirection, forward.x, forward.y, forward.z, 0.0f);
            v.quadraticAttenuation = quadratic;
            v.spotAngle = m_SpotAngle;
            break;
        case kLightDirectional:
            // A directional light has no place, so its axis goes in the position slot and w = 0
            // tells a direction from a point.
            SetFour(v.position, forward.x, forward.y, forward.z, 0.0f);
            SetFour(v.spotDirection, 1.0f, 0.0f, 0.0f, 0.0f);
            v.quadraticAttenuation = 0.0f;
            v.spotAngle = -1.0f;
            break;
        case kLightPoint:
            SetFour(v.position, position.x, position.y, position.z, 1.0f);
            SetFour(v.spotDirection, 1.0f, 0.0f, 0.0f, 0.0f);
            v.quadraticAttenuation = quadratic;
            v.spotAngle = -1.0f;
            break;
        case kLightArea:
            // An area light leaves position, direction, attenuation and angle as they were; type,
            // colour and range are still written.
            break;
        default:
            LogMessage("Unsupported light type", 0, __FILE__, __LINE__, kLogError, ownerInstanceID, 0, 0);
            break;
    }

    // Intensity is applied before the conversion, and the order matters: 0.5 at intensity 2
    // converts as 1.0 and stays 1.0, whereas converting 0.5 first would give about 0.43. Alpha is
    // scaled but never converted.
    ColorRGBAf color(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
                     m_Color.a * m_Intensity);
    if (linear)
    {
        color.r = GammaToLinear(color.r);
        color.g = GammaToLinear(color.g);
        color.b = GammaToLinear(color.b);
    }
    SetFour(v.color, color.r, color.g, color.b, color.a);
    v.range = range;
}

void SharedLightData::ComputeDerivedValues(bool linear)
{
    // Converted whatever the active colour space.
    linearColor = ColorRGBAf(GammaToLinear(m_Color.r * m_Intensity), GammaToLinear(m_Color.g * m_Intensity),
                             GammaToLinear(m_Color.b * m_Intensity), m_Color.a * m_Intensity);

    // Half the full cone, in radians: 30 degrees gives 15 degrees, about 0.262.
    const float halfAngle = m_SpotAngle * 0.5f / 360.0f * 2.0f * kPi;
    const float cosine = std::cos(halfAngle);
    spotCotangent = cosine / std::sin(halfAngle);
    spotInverseCosine = 1.0f / cosine;

    ComputeVertexLightParameters(linear);
}
