#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

// Third-order spherical harmonics of an RGB signal (light probes, ambient light): nine
// coefficients per channel, red then green then blue. Within a channel: (0) constant, (1) y,
// (2) z, (3) x, (4) xy, (5) yz, (6) 3z^2 - 1, (7) xz, (8) x^2 - y^2. Plain value, any thread.
struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientCount = 9;
    static constexpr int kFloatCount = 3 * kCoefficientCount;

    float sh[kFloatCount] = {};

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void Clear();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds the colour to each channel's constant coefficient, unscaled.
    void AddAmbientLight(const ColorRGBAf& color);
    // The light arriving from a unit-length direction, already convolved with the cosine lobe so
    // that evaluating the result gives irradiance.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
};
