#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

// Third-order spherical harmonics of an RGB signal (light probes, ambient light): nine
// coefficients per channel, red then green then blue. Within a channel: (0) constant, (1) y,
// (2) z, (3) x, (4) xy, (5) yz, (6) 3z^2 - 1, (7) xz, (8) x^2 - y^2. Plain value, any thread.
// Stored as its 27 floats in order, "float" fields "sh[ 0]" ... "sh[26]" (one-digit indices padded
// with a blank inside the brackets), in every transfer kind.
struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientCount = 9;
    static constexpr int kFloatCount = 3 * kCoefficientCount;

    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    // Lets stored counts of coefficient sets be checked against the bytes that remain.
    static constexpr size_t kMinimumStoredSize = 4 * kFloatCount;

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

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kNames[kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }
};
