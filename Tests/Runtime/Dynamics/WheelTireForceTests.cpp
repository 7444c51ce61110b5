#include "Runtime/Dynamics/Colliders/WheelTireForce.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The wheel collider's reset curves: forward, then sideways.
const WheelFrictionCurve kCurves[2] = {{0.4f, 1.0f, 0.8f, 0.5f, 1.0f}, {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}};
} // namespace

TEST(WheelTireForce, CurvesRiseToTheExtremumAndSettleAtTheAsymptote)
{
    struct Case
    {
        float slip;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.2f, 0.625f},  // t = 0.5: 0.5 + 0.25 - 0.125
        {-0.2f, 0.625f}, // the absolute slip
        {0.4f, 1.0f},    // exactly at the extremum
        {0.6f, 0.75f},   // halfway down: 1 - 0.5 * 0.5
        {0.8f, 0.5f},
        {5.0f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateWheelFrictionCurve(kCurves[0], c.slip), c.expected, 1e-6f) << c.slip;
}

TEST(WheelTireForce, TheFrictionEllipseLimitsBothForcesTogether)
{
    // Both slips at their extremum slips: q = 2, both forces divided by the square root of 2.
    const TireForces both = WheelTireForce(kCurves, 1.0f, 0.4f, 0.2f, 0.3f, 1000.0f);
    EXPECT_NEAR(both.longitudinalForce, 1000.0f / std::sqrt(2.0f), 1e-2f);
    EXPECT_NEAR(both.lateralForce, -1000.0f / std::sqrt(2.0f), 1e-2f);
    EXPECT_NEAR(both.wheelTorque, -both.longitudinalForce * 0.3f, 1e-3f);
    EXPECT_EQ(both.aligningMoment, 0.0f);
    // Inside the ellipse nothing is scaled; stiffness scales afterwards.
    WheelFrictionCurve stiff[2] = {kCurves[0], kCurves[1]};
    stiff[0].stiffness = 2.0f;
    const TireForces one = WheelTireForce(stiff, 1.0f, -0.4f, 0.0f, 0.5f, 100.0f);
    EXPECT_NEAR(one.longitudinalForce, -200.0f, 1e-3f);
    EXPECT_EQ(one.lateralForce, 0.0f);
    EXPECT_NEAR(one.wheelTorque, 100.0f, 1e-3f);
}

TEST(WheelTireForce, AZeroExtremumValueAddsNothingToTheEllipse)
{
    // A sideways curve stored with a zero extremum still has its asymptote beyond it: the forward
    // force alone fills the ellipse, and neither force is lost, infinite or not a number.
    WheelFrictionCurve curves[2] = {kCurves[0], kCurves[1]};
    curves[1].extremumValue = 0.0f;
    const TireForces forces = WheelTireForce(curves, 1.0f, 0.4f, 1.0f, 0.3f, 1000.0f);
    EXPECT_NEAR(forces.longitudinalForce, 1000.0f, 1e-3f);
    EXPECT_NEAR(forces.lateralForce, -750.0f, 1e-3f);
    // Both curves stored as zeros: no force at all.
    const WheelFrictionCurve zeros[2] = {};
    const TireForces none = WheelTireForce(zeros, 1.0f, 1.0f, -1.0f, 0.3f, 1000.0f);
    EXPECT_EQ(none.longitudinalForce, 0.0f);
    EXPECT_EQ(none.lateralForce, 0.0f);
    EXPECT_FALSE(std::isnan(none.wheelTorque));
}
