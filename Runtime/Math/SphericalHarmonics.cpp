/*
 * Accumulates lighting into the coefficients of an RGB signal. The Add methods sum onto what is
 * already there, so a new total must start from zeroed coefficients, as Clear leaves them.
 */
#include "Runtime/Math/SphericalHarmonics.h"

void SphericalHarmonicsL2::Clear()
{
    for (float& value : sh)
        value = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBAf& color)
{
    for (int channel = 0; channel < 3; ++channel)
        GetCoefficient(channel, 0) += color[channel];
}

// The direction must be of unit length because the z * z - 1/3 term has x * x + y * y + z * z = 1
// built in.
void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    const float x = direction.x;
    const float y = direction.y;
    const float z = direction.z;

    // The real basis, normalised: sqrt(1/(4 pi)), sqrt(3)/(2 sqrt(pi)), sqrt(15)/(2 sqrt(pi)),
    // 3 sqrt(5)/(4 sqrt(pi)) and sqrt(15)/(4 sqrt(pi)).
    const float basis[kCoefficientCount] = {
        0.2820948f,
        -0.4886025f * y,
        0.4886025f * z,
        -0.4886025f * x,
        1.0925485f * x * y,
        -1.0925485f * y * z,
        0.9461747f * (z * z - 1.0f / 3.0f),
        -1.0925485f * x * z,
        0.5462742f * (x * x - y * y),
    };
    // The basis normalisation again, times the cosine lobe's convolution factor per band.
    constexpr float kConvolution[kCoefficientCount] = {
        0.28209478f, -0.3257350f, 0.3257350f, -0.3257350f, 0.2731371f,
        -0.2731371f, 0.0788479f,  -0.2731371f, 0.1365686f,
    };
    // 16 pi / 17.
    constexpr float kNormalization = 2.956793f;

    for (int channel = 0; channel < 3; ++channel)
    {
        // For a colour channel of 1, coefficient 0 gains 0.2820948 * 0.28209478 * 2.956793, about
        // 0.235, and coefficient 1 about 0.471 * y. The minus signs in the two tables cancel, so
        // they must change together.
        const float scale = color[channel] * kNormalization;
        for (int i = 0; i < kCoefficientCount; ++i)
            GetCoefficient(channel, i) += scale * basis[i] * kConvolution[i];
    }
}
