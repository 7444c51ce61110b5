/*
 * Drives TreeWind with explicit clock times and compares direction, strength, phases, drift, gusts
 * and output vectors with values worked out here. The first Advance sets the starting time,
 * SetTarget begins a transition from there, and later Advance calls move along it. Parameters go
 * in through SetParameters before that first Advance. Random draws come from one shared source, so
 * the tests that depend on its sequence reset it first.
 */
#include "Runtime/Animation/TreeWind.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float kEast[3] = {1.0f, 0.0f, 0.0f};
const float kNorth[3] = {0.0f, 0.0f, 1.0f};
const float kWest[3] = {-1.0f, 0.0f, 0.0f};

// The outputs are a flat array with four floats per vector, so component 3 of vector 2 is element
// 11. Neither index is checked.
float Out(const TreeWind& wind, int vector, int component) { return wind.Outputs()[vector * 4 + component]; }

void ExpectDirection(const TreeWind& wind, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(wind.GetDirection()[0], x, tolerance);
    EXPECT_NEAR(wind.GetDirection()[1], y, tolerance);
    EXPECT_NEAR(wind.GetDirection()[2], z, tolerance);
}

// Entry i is scale * i, so interpolating between entries gives scale times the fractional
// position: Ramp(2) at position 4.5 is 9. Expected samples reduce to one product.
TreeWindCurve Ramp(float scale)
{
    TreeWindCurve curve;
    for (int i = 0; i < 10; ++i)
        curve[i] = scale * static_cast<float>(i);
    return curve;
}
} // namespace

TEST(TreeWind, QuarterTurnTakesThreeQuartersOfTheResponseAndPassesTheHalfWayDirection)
{
    TreeWind wind;
    wind.Advance(true, 0.0);
    // A new TreeWind points east, so north is a 90 degree turn. The duration depends on the size
    // of the turn: three quarters of the response here, all of it for a reversal.
    wind.SetTarget(kNorth, 0.0f);
    const double response = wind.GetParameters().directionResponse;
    EXPECT_DOUBLE_EQ(wind.GetDirectionEndTime(), 0.75 * response);

    wind.Advance(true, 0.375 * response);
    // 0.375 is half of 0.75, the middle of the turn. The expected point is the unit vector between
    // east and north, not the shorter (0.5, 0, 0.5) of a straight blend.
    const float half = std::sqrt(0.5f);
    ExpectDirection(wind, half, 0.0f, half);
    EXPECT_TRUE(wind.IsChanging());

    wind.Advance(true, 0.74 * response);
    // Still short of the target: a little of the start direction remains.
    EXPECT_GT(wind.GetDirection()[0], 1e-3f);
    wind.Advance(true, 0.75 * response);
    ExpectDirection(wind, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(wind.IsChanging());
    EXPECT_FLOAT_EQ(Out(wind, TreeWind::kWindVector, 2), 1.0f);
}

TEST(TreeWind, OppositeTurnHoldsStartThenPassesZeroThenTarget)
{
    TreeWind wind;
    wind.Advance(true, 0.0);
    wind.SetTarget(kWest, 0.0f);
    const double response = wind.GetParameters().directionResponse;
    EXPECT_DOUBLE_EQ(wind.GetDirectionEndTime(), response);
    // East and west cancel, so the sum has no length to normalise by. The middle must be exactly
    // zero; a NaN would fail this comparison.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wind.GetMiddleDirection()[i], 0.0f);

    wind.Advance(true, 0.25 * response);
    ExpectDirection(wind, 1.0f, 0.0f, 0.0f);
    wind.Advance(true, 0.5 * response);
    ExpectDirection(wind, 0.0f, 0.0f, 0.0f);
    wind.Advance(true, 0.75 * response);
    ExpectDirection(wind, -1.0f, 0.0f, 0.0f);
}

TEST(TreeWind, SameTargetStartsNoNewTransition)
{
    TreeWind wind;
    wind.Advance(true, 0.0);
    wind.SetTarget(kNorth, 0.5f);
    const double directionEnd = wind.GetDirectionEndTime();
    const double strengthEnd = wind.GetStrengthEndTime();
    wind.Advance(true, 0.5);
    wind.SetTarget(kNorth, 0.5f);
    // A transition restarted at 0.5 would end at another time, so exact equality shows that the
    // repeated target left both running ends alone.
    EXPECT_EQ(wind.GetDirectionEndTime(), directionEnd);
    EXPECT_EQ(wind.GetStrengthEndTime(), strengthEnd);
}

// Strength, phases, drift and the sampled outputs at fixed times, against the formulas evaluated
// here step by step.
TEST(TreeWind, ValuesAtFixedTimesFollowTheTransitionFormulas)
{
    TreeWindParameters parameters;
    parameters.strengthResponse = 4.0f;
    for (int n = 0; n < 10; ++n)
        parameters.frequencyCurves[n] = Ramp(static_cast<float>(n + 1));
    parameters.globalCurve = Ramp(0.5f);
    parameters.leafGroups[0].curves[0] = Ramp(2.0f);
    parameters.anchorDistance = 2.0f;
    parameters.anchorBase[1] = 1.0f;
    TreeWind wind;
    wind.SetParameters(parameters);
    wind.Advance(true, 0.0);
    wind.SetTarget(kEast, 0.8f);

    // f = 0.8: end = 4 * 0.8 + 4 * 0.5 * 0.2.
    const double end = 4.0 * 0.8 + 4.0 * 0.5 * 0.2;
    // The end is 3.2 + 0.4 = 3.6, so the first four times below lie inside the transition and 4.5
    // lies past it.
    EXPECT_NEAR(wind.GetStrengthEndTime(), end, 1e-6);

    double phase[10] = {};
    double drift = 0.0;
    double last = 0.0;
    for (const double now : {0.5, 1.25, 2.0, 3.0, 4.5})
    {
        wind.Advance(true, now);
        // The clamp holds the strength at 0.8 after the end. Unclamped, 4.5 / 3.6 = 1.25 would
        // give s = 0.78 and the strength would fall again.
        const double t = std::min(1.0, now / end);
        const double s = t * t * (3.0 - 2.0 * t);
        const double strength = 0.8 * s;
        EXPECT_NEAR(wind.GetStrength(), strength, 1e-5) << now;
        const double dt = now - last;
        last = now;
        // Ten entries span strength 0 to 1, hence the factor 9. At 2.0 the strength is about 0.466
        // and the position about 4.2, between entries 4 and 5. The highest position is 7.2, so i +
        // 1 stays inside the curve.
        const double c = 9.0 * strength;
        const int i = static_cast<int>(c);
        const double f = c - i;
        for (int n = 0; n < 10; ++n)
        {
            const double scale = n + 1;
            // Phases are running sums: each step adds dt times the rate at the strength reached by
            // this Advance, not at the previous one. The result therefore depends on where the
            // steps fall.
            phase[n] += dt * ((1.0 - f) * scale * i + f * scale * (i + 1));
            EXPECT_NEAR(wind.GetPhases()[n], phase[n], 1e-3) << now << " oscillator " << n;
        }
        // Drift follows the wind direction, which stays east, so only component 0 grows and
        // component 1 remains exactly zero.
        drift += dt * 0.05 * strength;
        EXPECT_NEAR(wind.GetDrift()[0], drift, 1e-5);
        EXPECT_EQ(wind.GetDrift()[1], 0.0f);
        EXPECT_NEAR(Out(wind, TreeWind::kWindVector, 3), strength, 1e-5);
        EXPECT_NEAR(Out(wind, TreeWind::kWindGlobal, 0), phase[0], 1e-3);
        EXPECT_NEAR(Out(wind, TreeWind::kWindGlobal, 1), 0.5 * c, 1e-4);
        EXPECT_NEAR(Out(wind, TreeWind::kWindGlobal, 2), 1.0 / 50.0, 1e-7);
        EXPECT_NEAR(Out(wind, TreeWind::kWindLeaf1Ripple, 1), 2.0 * c, 1e-4);
        // Twitch rate of leaf group 1: 10 * S0 / sample(frequency curve 5).
        EXPECT_NEAR(Out(wind, TreeWind::kWindLeaf1Twitch, 1), 10.0 * 20.0 / (6.0 * c), 1e-3);
        // Anchor: (0, 1, 0) + (1, 0, 0) * 2.
        EXPECT_NEAR(Out(wind, TreeWind::kWindBranchAnchor, 3), std::sqrt(5.0), 1e-5);
        EXPECT_NEAR(Out(wind, TreeWind::kWindBranchAnchor, 0), 2.0 / std::sqrt(5.0), 1e-5);
    }
}

TEST(TreeWind, FirstAdvanceMovesNothing)
{
    TreeWindParameters parameters;
    parameters.frequencyCurves[0].fill(3.0f);
    parameters.gustChance = 100.0f;
    TreeWind wind;
    wind.SetParameters(parameters);
    wind.SetGustsEnabled(true);
    // There is no earlier time to measure from, so this step has length zero. Counted from 0,
    // phase 0 would jump to 3 * 7 = 21.
    wind.Advance(true, 7.0);
    EXPECT_EQ(wind.GetPhases()[0], 0.0f);
    EXPECT_EQ(wind.GetDrift()[0], 0.0f);
    EXPECT_EQ(wind.GetGustValue(), 0.0f);
    float phases[10] = {1.0f};
    wind.AddPhaseSteps(phases);
    EXPECT_EQ(phases[0], 1.0f);
}

TEST(TreeWind, CurveSamplingAtTheEndsAndTheMiddle)
{
    struct Case
    {
        float strength;
        float expected;
    };
    TreeWindCurve curve = {1, 2, 3, 4, 10, 20, 30, 40, 50, 99};
    // Strength 0.5 is position 4.5, between the entries 10 and 20, hence 15. Strength 1 falls on
    // the last entry, which has no neighbour above it to blend with.
    const Case cases[] = {{0.0f, 1.0f}, {1.0f, 99.0f}, {0.5f, 15.0f}};
    for (const Case& c : cases)
    {
        TreeWindParameters parameters;
        parameters.globalCurve = curve;
        parameters.strengthResponse = 1.0f;
        TreeWind wind;
        wind.SetParameters(parameters);
        wind.Advance(true, 0.0);
        wind.SetTarget(kEast, c.strength);
        wind.Advance(true, 10.0);
        EXPECT_EQ(wind.GetStrength(), c.strength);
        EXPECT_FLOAT_EQ(Out(wind, TreeWind::kWindGlobal, 1), c.expected) << c.strength;
    }
}

TEST(TreeWind, ZeroStrengthResponseKeepsTheStartValue)
{
    TreeWindParameters parameters;
    parameters.strengthResponse = 0.0f;
    TreeWind wind;
    wind.SetParameters(parameters);
    wind.Advance(true, 0.0);
    wind.SetTarget(kEast, 0.7f);
    // Five seconds pass with a target of 0.7, yet the strength stays at its initial 0: a zero
    // response means no change, not an immediate jump.
    wind.Advance(true, 5.0);
    EXPECT_EQ(wind.GetStrength(), 0.0f);
}

TEST(TreeWind, DisabledGivesNeutralOutputsAndKeepsTime)
{
    TreeWindParameters parameters;
    parameters.anchorDistance = 3.0f;
    parameters.globalScale = 4.0f;
    TreeWind wind;
    wind.SetParameters(parameters);
    wind.Advance(true, 0.0);
    ASSERT_NEAR(Out(wind, TreeWind::kWindBranchAnchor, 3), 3.0f, 1e-6f);
    wind.Advance(false, 2.0);
    EXPECT_EQ(wind.GetLastTime(), 2.0);
    for (int v = 0; v < TreeWind::kOutputVectorCount; ++v)
        for (int k = 0; k < 4; ++k)
        {
            float expected = 0.0f;
            // Neutral is not all zeros: these components rest at 1. The globalScale of 4 shows in
            // none of the outputs while disabled.
            if ((v == TreeWind::kWindVector && k == 0) || (v == TreeWind::kWindGlobal && k >= 2) ||
                ((v == TreeWind::kWindLeaf1Ripple || v == TreeWind::kWindLeaf2Ripple) && k == 2) ||
                (v == TreeWind::kWindFrondRipple && k == 3))
                expected = 1.0f;
            // The anchor keeps its length of 3 although its x, y and z are zero.
            if (v == TreeWind::kWindBranchAnchor && k == 3)
                expected = 3.0f;
            EXPECT_FLOAT_EQ(Out(wind, v, k), expected) << TreeWind::kOutputPropertyNames[v] << " " << k;
        }
}

TEST(TreeWind, RandomSourceStartsFromItsFixedSeed)
{
    // Without the reset the first value would depend on draws made by earlier tests. After it the
    // low 23 bits are 0x4AC516 = 4900118, which scales to about 0.584.
    ResetTreeWindRandom();
    // First draw: w ^ (w >> 19) with w = 0x714ACB3F, low 23 bits scaled.
    EXPECT_FLOAT_EQ(TreeWindRandomDraw(), static_cast<float>(0x714AC516u & 0x7FFFFFu) * 1.1920930376e-7f);
    const float second = TreeWindRandomDraw();
    EXPECT_GE(second, 0.0f);
    // The upper bound is included: the largest 23 bit value, 8388607, times the scale gives 1.
    EXPECT_LE(second, 1.0f);
}

TEST(TreeWind, GustsFollowTheirChanceAndStayWithinTheHeadroom)
{
    for (const float chance : {0.0f, 100.0f})
    {
        // Both chances run on the same random sequence, so only the parameter differs between the
        // passes.
        ResetTreeWindRandom();
        TreeWindParameters parameters;
        parameters.gustChance = chance;
        parameters.strengthResponse = 1.0f;
        TreeWind wind;
        wind.SetParameters(parameters);
        wind.Advance(true, 0.0);
        wind.SetTarget(kEast, 0.7f);
        wind.Advance(true, 2.0);
        ASSERT_FLOAT_EQ(wind.GetStrength(), 0.7f);
        // Enabled once the strength has settled: a gust's headroom is taken from the strength at its
        // start.
        wind.SetGustsEnabled(true);
        float largest = 0.0f;
        for (int frame = 1; frame < 600; ++frame)
        {
            wind.Advance(true, 2.0 + frame / 30.0);
            largest = std::max(largest, wind.GetGustValue());
            // At strength 0.7 a gust may add at most 0.3. The loop checks this on each of 599
            // frames, about 20 seconds at 30 frames per second.
            EXPECT_LE(wind.GetStrength() + wind.GetGustValue(), 1.0f + 1e-6f) << frame;
        }
        if (chance == 0.0f)
            EXPECT_EQ(largest, 0.0f);
        else
            EXPECT_GT(largest, 0.1f);
    }
}

TEST(TreeWind, PhaseRecordClearsAndTakesTheLastSteps)
{
    WindPhaseRecord record;
    record.time = 3.0f;
    record.extra = 2.0f;
    for (float& phase : record.phases)
        phase = 1.0f;
    ClearWindPhaseRecord(record);
    EXPECT_EQ(record.time, 0.0f);
    EXPECT_EQ(record.extra, 0.0f);
    EXPECT_EQ(record.phases[9], 0.0f);

    TreeWindParameters parameters;
    parameters.frequencyCurves[2].fill(4.0f);
    TreeWind wind;
    wind.SetParameters(parameters);
    wind.Advance(true, 1.0);
    wind.Advance(true, 1.5);
    wind.AddPhaseSteps(record.phases);
    // The last step is 0.5 seconds at rate 4, so 2.0 is added to the cleared record. The strength
    // is still 0, but a constant curve gives 4 at any strength.
    EXPECT_FLOAT_EQ(record.phases[2], 2.0f);
    EXPECT_EQ(record.phases[1], 0.0f);
}
