/*
 * Checks how L2 spherical harmonics, nine coefficients for each of three colour channels,
 * accumulate light. The tests add directional or ambient light, or another set, and then compare
 * coefficients read through GetCoefficient or straight from the sh array. The directional tests
 * rely on a new object starting at zero, because additions accumulate and these tests clear
 * nothing first.
 */
#include "Runtime/Math/SphericalHarmonics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(SphericalHarmonicsL2, DirectionalLightAlongYTouchesOnlyItsBands)
{
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(1.0f, 0.0f, 0.0f));
    // (16 pi / 17) * Yi * Ki reduces to these seventeenths for a light along +y.
    const float expectedRed[9] = {4.0f / 17.0f, 8.0f / 17.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.25f / 17.0f, 0.0f,
                                  -3.75f / 17.0f};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(sh.GetCoefficient(0, i), expectedRed[i], 1e-5f) << i;
        EXPECT_EQ(sh.GetCoefficient(1, i), 0.0f) << i;
        EXPECT_EQ(sh.GetCoefficient(2, i), 0.0f) << i;
    }
    // Terms with a factor x or z vanish for a light along +y, so these five are compared without a
    // tolerance.
    for (int i : {2, 3, 4, 5, 7})
        EXPECT_EQ(sh.GetCoefficient(0, i), 0.0f) << i;
}

// Directions are taken as given: a light at an object's centre passes (0, 0, 0), which leaves only
// the constant and the z^2 - 1/3 terms (no NaN), and a longer direction scales the linear band.
TEST(SphericalHarmonicsL2, DirectionalLightTakesTheDirectionAsGiven)
{
    SphericalHarmonicsL2 none;
    none.AddDirectionalLight(Vector3f(0.0f, 0.0f, 0.0f), ColorRGBAf(1.0f, 1.0f, 1.0f));
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_FALSE(std::isnan(none.GetCoefficient(0, i))) << i;
        // With a zero direction the z^2 - 1/3 term still yields -1/3, so coefficient 6 stays
        // nonzero beside the constant one.
        EXPECT_EQ(none.GetCoefficient(0, i) != 0.0f, i == 0 || i == 6) << i;
    }
    SphericalHarmonicsL2 unit;
    SphericalHarmonicsL2 twice;
    unit.AddDirectionalLight(Vector3f(1.0f, 0.0f, 0.0f), ColorRGBAf(1.0f, 0.0f, 0.0f));
    twice.AddDirectionalLight(Vector3f(2.0f, 0.0f, 0.0f), ColorRGBAf(1.0f, 0.0f, 0.0f));
    // Coefficient 3 is the linear x term, so x = 2 doubles it. Coefficient 0 does not depend on
    // the direction and must match exactly.
    EXPECT_NEAR(twice.GetCoefficient(0, 3), 2.0f * unit.GetCoefficient(0, 3), 1e-6f);
    EXPECT_EQ(twice.GetCoefficient(0, 0), unit.GetCoefficient(0, 0));
}

TEST(SphericalHarmonicsL2, DirectionalLightScalesPerChannelAndSignsByDirection)
{
    SphericalHarmonicsL2 up;
    SphericalHarmonicsL2 down;
    const ColorRGBAf color(0.5f, 1.0f, 2.0f);
    up.AddDirectionalLight(Vector3f(0.6f, 0.0f, 0.8f), color);
    down.AddDirectionalLight(Vector3f(-0.6f, 0.0f, -0.8f), color);
    for (int channel = 0; channel < 3; ++channel)
    {
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_NEAR(up.GetCoefficient(channel, i), up.GetCoefficient(0, i) * color[channel] / 0.5f, 1e-6f);
            // Odd bands (1 to 3) flip with the direction, even ones do not.
            const float sign = (i >= 1 && i <= 3) ? -1.0f : 1.0f;
            EXPECT_NEAR(down.GetCoefficient(channel, i), sign * up.GetCoefficient(channel, i), 1e-6f);
        }
    }
    // xz term: -1.0925485 * 0.48 * -0.2731371 * 16 pi / 17 for red.
    EXPECT_NEAR(up.GetCoefficient(0, 7), 0.5f * 2.956793f * 1.0925485f * 0.48f * 0.2731371f, 1e-6f);
}

TEST(SphericalHarmonicsL2, AccumulatesElementWise)
{
    SphericalHarmonicsL2 a;
    SphericalHarmonicsL2 b;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        a.sh[i] = float(i);
        b.sh[i] = 1.0f;
    }
    a.Add(b);
    a.AddWeighted(b, 0.5f);
    a.AddAmbientLight(ColorRGBAf(10.0f, 20.0f, 30.0f, 99.0f));
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        // Add contributes 1 and AddWeighted 1 * 0.5. Ambient light reaches just the first of each
        // channel's nine coefficients: index 9 gives 9 + 1.5 + 20 = 30.5. The alpha of 99 must not
        // show up. These sums are exact in float, hence EXPECT_EQ.
        float expected = float(i) + 1.5f;
        if (i == 0 || i == 9 || i == 18)
            expected += 10.0f * float(i / 9 + 1);
        EXPECT_EQ(a.sh[i], expected) << i;
    }
    a.Clear();
    for (float value : a.sh)
        EXPECT_EQ(value, 0.0f);
}
} // namespace
