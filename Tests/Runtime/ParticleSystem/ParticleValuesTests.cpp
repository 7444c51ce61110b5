// Particle values: the random generator and seeds, the cubic solver, the polynomial forms of short
// curves with their integrals, MinMaxCurve's states, ranges and stored form, and the 8-bit colours.
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Keyframe = AnimationCurve::Keyframe;

AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.begin(), keys.end());
    return curve;
}

// With the default slopes of 0 a segment starts and ends flat. A straight line needs its own slope
// at both keys, as in Key(0, 0, 1, 1) and Key(1, 1, 1, 1) for a rise of 1 over a time of 1.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// The sequence is fixed by literal values because effects with a stored seed depend on it: a
// change to the seeding or to the generator would make them look different.
TEST(ParticleRandom, SeedsAndValuesFollowTheirFixedSequences)
{
    XorshiftRandom random;
    random.Seed(0);
    EXPECT_EQ(random.Next(), 1900725526u);
    EXPECT_EQ(random.Next(), 1900725046u);
    EXPECT_EQ(random.Next(), 559298752u);
    // Never seeded is seeded with 0.
    XorshiftRandom unseeded;
    EXPECT_EQ(unseeded.Next(), 1900725526u);
    // ToFloat uses the low 23 bits. With all of them set the result is exactly 1, so the range
    // includes 1, and 0x800000, which has just the next bit set, gives 0.
    EXPECT_EQ(XorshiftRandom::ToFloat(0x7FFFFFu), 1.0f);
    EXPECT_EQ(XorshiftRandom::ToFloat(0x800000u), 0.0f);
    EXPECT_EQ(GetNextRandomSeed(), 4920u);
    // Consecutive seeds differ by one, so components that ask for a seed in turn get different
    // ones.
    EXPECT_EQ(GetNextRandomSeed(), 4921u);
}

// The coefficients are given from the cubic term down, so 1, -6, 11, -6 is (x - 1)(x - 2)(x - 3).
// When leading ones are 0, the solver has to go down to a quadratic, a line or a constant instead
// of dividing by them.
TEST(SolveCubic, FindsTheRealRoots)
{
    struct Case
    {
        float a, b, c, d;
        std::vector<float> roots;
    };
    const Case cases[] = {
        {1, -6, 11, -6, {1, 2, 3}}, // three real roots
        {1, 0, 1, 0, {0}},          // one real root
        {1, 0, 0, 0, {0, 0, 0}},    // the triple root at 0
        {2, 0, 0, -16, {2}},
        {0, 1, 0, -4, {-2, 2}},     // a quadratic
        {0, 1, 0, 4, {}},
        {0, 0, 2, 4, {-2}},         // a line
        {0, 0, 0, 4, {}},
    };
    for (const Case& c : cases)
    {
        // Three is the most a cubic can have, so the caller always provides room for three and
        // reads as many as the count says.
        float roots[3];
        const int count = SolveCubic(c.a, c.b, c.c, c.d, roots);
        std::vector<float> found(roots, roots + count);
        std::sort(found.begin(), found.end());
        // A single real root may come with the two of a non-negative remainder, so only the real
        // roots named are checked, each once.
        if (c.roots.empty())
        {
            EXPECT_EQ(count, 0) << c.a << " " << c.b << " " << c.c << " " << c.d;
            continue;
        }
        for (float expected : c.roots)
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](float r) { return std::fabs(r - expected) < 1e-3f; }))
                << "root " << expected << " of " << c.a << " " << c.b << " " << c.c << " " << c.d;
        for (float r : found)
            EXPECT_TRUE(std::isfinite(r));
    }
}

// The polynomial form has two segments that meet at splitTime. It takes curves of up to three keys
// that start at 0, or a single key; for the rest Build returns false and the caller has to keep
// using the keyframes.
TEST(PolynomialCurve, ShortCurvesBuildAndLongOrOffsetOnesAreRefused)
{
    PolynomialCurve form;
    const AnimationCurve ramp = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)});
    // The scale is multiplied into the coefficients during the build, so the ramp from 0 to 1
    // evaluates to 2t.
    ASSERT_TRUE(form.Build(ramp, 2.0f));
    EXPECT_EQ(form.splitTime, 1.0f);
    // Two keys need one segment. It is stored in both places with the split at 1, so that
    // evaluation gives the same result whichever side of the split it picks.
    EXPECT_TRUE(std::equal(form.segments[0], form.segments[0] + 4, form.segments[1]));
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_NEAR(form.Evaluate(t), 2.0f * t, 1e-5f) << t;

    const AnimationCurve three = Curve({Key(0, 0), Key(0.4f, 2), Key(1, 0)});
    ASSERT_TRUE(form.Build(three, 1.0f));
    // With three keys the split falls on the time of the middle one.
    EXPECT_EQ(form.splitTime, 0.4f);
    AnimationCurve reference = three;
    for (float t : {0.1f, 0.4f, 0.7f, 1.0f})
        EXPECT_NEAR(form.Evaluate(t), reference.Evaluate(t), 1e-5f) << t;

    PolynomialCurve untouched;
    // A marker: a refused build must leave the form as it was, which is checked after both
    // refusals.
    untouched.splitTime = 0.5f;
    // Four keys make three segments, one more than the form has.
    EXPECT_FALSE(untouched.Build(Curve({Key(0, 0), Key(0.3f, 1), Key(0.6f, 1), Key(1, 0)}), 1.0f));
    // The first key is slightly after 0, which leaves a stretch before it that the two segments do
    // not cover.
    EXPECT_FALSE(untouched.Build(Curve({Key(0.0002f, 0), Key(1, 1)}), 1.0f));
    EXPECT_EQ(untouched.splitTime, 0.5f);
    // A single key is a constant, 4 x 0.5 = 2, at each time, so its own time of 0.3 does not
    // matter.
    ASSERT_TRUE(form.Build(Curve({Key(0.3f, 4)}), 0.5f));
    EXPECT_EQ(form.Evaluate(0.0f), 2.0f);
    EXPECT_EQ(form.Evaluate(1.0f), 2.0f);
}

TEST(PolynomialCurve, IntegralsAndTheirRanges)
{
    PolynomialCurve form;
    AnimationCurve curve;
    PolynomialCurve::MakeConstant(form, curve, 3.0f);
    // Integrate changes the coefficients in place, after which the form no longer gives the value
    // itself. The copy keeps the original for the double integral, which has to start from it and
    // not from the first integral.
    PolynomialCurve integral = form;
    integral.Integrate();
    // The integral of 3 is 3t, which is 1.5 at 0.5, and its range over 0 to 1 runs from 0 to 3.
    EXPECT_NEAR(integral.EvaluateIntegral(0.5f), 1.5f, 1e-6f);
    const auto range = integral.GetIntegralRange();
    EXPECT_NEAR(range.first, 0.0f, 1e-6f);
    EXPECT_NEAR(range.second, 3.0f, 1e-5f);
    PolynomialCurve twice = form;
    twice.DoubleIntegrate();
    // Integrated twice, 3 becomes 3t x t / 2, which is 1.5 at 1.
    EXPECT_NEAR(twice.EvaluateDoubleIntegral(1.0f), 1.5f, 1e-5f);
    const auto doubleRange = twice.GetDoubleIntegralRange();
    EXPECT_NEAR(doubleRange.first, 0.0f, 1e-6f);
    EXPECT_NEAR(doubleRange.second, 1.5f, 1e-3f);

    // A value crossing zero: the integral of 1 - 2t turns at 0.5 (0.25) and ends at 0.
    ASSERT_TRUE(form.Build(Curve({Key(0, 1, -2, -2), Key(1, -1, -2, -2)}), 1.0f));
    integral = form;
    integral.Integrate();
    // The integral t - t x t is 0 at both ends, so looking at the ends alone would give an empty
    // range. The peak of 0.25 is found just by also testing where the value itself crosses zero.
    const auto turning = integral.GetIntegralRange();
    EXPECT_NEAR(turning.first, 0.0f, 1e-5f);
    EXPECT_NEAR(turning.second, 0.25f, 1e-5f);
}

// Unlike the two-segment form, this one accepts keys that do not reach 0 and 1. It holds the first
// value up to 0.2 and the last from 0.7 on, which with the part between makes three segments.
TEST(PiecewisePolynomialCurve, OffsetKeysGetConstantEndSegments)
{
    const AnimationCurve curve = Curve({Key(0.2f, 1, 2, 2), Key(0.7f, 2, 2, 2)});
    EXPECT_TRUE(PiecewisePolynomialCurve::Fits(curve));
    PiecewisePolynomialCurve form;
    form.Build(curve, 1.0f);
    ASSERT_EQ(form.segmentCount, 3);
    EXPECT_EQ(form.segmentEnd[0], 0.2f);
    EXPECT_EQ(form.segmentEnd[1], 0.7f);
    // The last segment ends a little above 1, so a time of exactly 1 still falls inside it.
    EXPECT_EQ(form.segmentEnd[2], 1.01f);
    EXPECT_NEAR(form.Evaluate(0.1f), 1.0f, 1e-6f);
    // Halfway between the keys the line has risen from 1 by 2 x 0.25.
    EXPECT_NEAR(form.Evaluate(0.45f), 1.5f, 1e-5f);
    EXPECT_NEAR(form.Evaluate(1.0f), 2.0f, 1e-6f);

    // The integral against a midpoint sum of the value.
    PiecewisePolynomialCurve integral = form;
    integral.Integrate();
    double sum = 0.0;
    constexpr int kSteps = 10000;
    // The sum approaches 0.2 x 1 + 0.5 x 1.5 + 0.3 x 2 = 1.55. It covers all three segments, so a
    // segment that starts without the area gathered before it would be noticed.
    for (int i = 0; i < kSteps; ++i)
        sum += form.Evaluate((float(i) + 0.5f) / kSteps) / kSteps;
    EXPECT_NEAR(integral.EvaluateIntegral(1.0f), sum, 1e-3);

    // Nine segments do not fit.
    AnimationCurve many;
    for (int i = 0; i < 9; ++i)
        many.AddKey(Key(0.1f + 0.1f * float(i), 1.0f));
    EXPECT_FALSE(PiecewisePolynomialCurve::Fits(many));
}

// Goes through the states on one object. SetState also rebuilds the polynomial forms, so the
// curves and the scalar are set before it; where a curve is changed with no new state,
// BuildOptimized has to be called by hand.
TEST(MinMaxCurve, StatesEvaluateAsTheirFormsSay)
{
    MinMaxCurve value;
    EXPECT_EQ(value.Evaluate(0.3f, 0.7f), 1.0f);
    EXPECT_FALSE(value.isOptimized);
    EXPECT_EQ(value.maxPoly.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(value.minPoly.Evaluate(0.5f), 0.0f);
    // Outside the random states the min side is built from the curve too.
    EXPECT_TRUE(value.BuildOptimized());
    EXPECT_EQ(value.minPoly.Evaluate(0.5f), 1.0f);

    // Two constants: only the first keys count.
    value.minCurve = Curve({Key(0, 2), Key(1, 10)});
    value.maxCurve = Curve({Key(0, 4), Key(1, 20)});
    value.scalar = 0.5f;
    value.SetState(kMinMaxStateTwoScalars);
    // The first keys are 2 and 4, the blend at 0.25 is 2.5, and the scalar of 0.5 makes it 1.25.
    // The last keys of 10 and 20 must not show at any time.
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_FLOAT_EQ(value.Evaluate(t, 0.25f), 1.25f) << t;

    // One curve: the random value plays no part, optimised or not.
    value.maxCurve = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)});
    value.SetState(kMinMaxStateCurve);
    EXPECT_TRUE(value.isOptimized);
    EXPECT_FLOAT_EQ(value.Evaluate(0.5f, 0.0f), value.Evaluate(0.5f, 1.0f));
    // The ramp gives 0.5 at this time, and the scalar is still 0.5.
    EXPECT_NEAR(value.Evaluate(0.5f, 0.3f), 0.25f, 1e-6f);
    // The same ramp with four keys is too long for the polynomial form. isOptimized turns false
    // and Evaluate has to fall back to the keyframes with the same result.
    value.maxCurve = Curve({Key(0, 0, 1, 1), Key(0.3f, 0.3f, 1, 1), Key(0.6f, 0.6f, 1, 1), Key(1, 1, 1, 1)});
    value.BuildOptimized();
    EXPECT_FALSE(value.isOptimized);
    EXPECT_NEAR(value.Evaluate(0.5f, 0.3f), 0.25f, 1e-5f);

    // Two curves blend by the random value.
    value.minCurve = Curve({Key(0, 0), Key(1, 0)});
    value.maxCurve = Curve({Key(0, 4), Key(1, 4)});
    value.scalar = 1.0f;
    value.SetState(kMinMaxStateTwoCurves);
    // A quarter of the way from 0 to 4 with a scalar of 1.
    EXPECT_FLOAT_EQ(value.Evaluate(0.5f, 0.25f), 1.0f);
}

// The range is the curve's smallest and largest value, each multiplied by the scalar. With a
// negative scalar the first number is the larger one: 1 and 3 times -1 give -1 and -3. Code that
// needs a lower and an upper bound has to order them itself.
TEST(MinMaxCurve, RangesFollowTheScalarWithoutReordering)
{
    MinMaxCurve value;
    value.SetScalar(-2.0f);
    EXPECT_EQ(value.GetValueRange(), (std::pair<float, float>{-2.0f, -2.0f}));
    value.maxCurve = Curve({Key(0, 1, 2, 2), Key(1, 3, 2, 2)});
    value.SetScalar(-1.0f);
    // The state is set after SetScalar, so that the range is taken from the curve and not from the
    // constant.
    value.SetState(kMinMaxStateCurve);
    const auto range = value.GetValueRange();
    EXPECT_NEAR(range.first, -1.0f, 1e-6f);
    EXPECT_NEAR(range.second, -3.0f, 1e-6f);

    MinMaxCurve constant;
    constant.SetScalar(4.0f);
    const auto integral = constant.GetIntegralRange();
    EXPECT_NEAR(integral.first, 0.0f, 1e-6f);
    EXPECT_NEAR(integral.second, 4.0f, 1e-5f);
    const auto twice = constant.GetDoubleIntegralRange();
    // A constant of 4 integrated twice is 2t x t, which ends at 2.
    EXPECT_NEAR(twice.second, 2.0f, 1e-3f);
}

// Gives the bytes as a standard vector so that two results can be compared as a whole. The
// argument is not const because reading and writing go through the same transfer function.
std::vector<uint8_t> Write(MinMaxCurve& value)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer;
    transfer.Begin(sink);
    transfer.TransferRoot(value, "MinMaxCurve");
    // The bytes are copied out after Finish, which completes the write and reports whether it
    // succeeded.
    EXPECT_TRUE(transfer.Finish());
    return std::vector<uint8_t>(data.begin(), data.end());
}

MinMaxCurve Read(const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<false> transfer;
    // The whole byte range is handed over; a read that went past it would mark the transfer as
    // corrupted, which is checked after the root.
    transfer.Init(source, 0, bytes.size());
    MinMaxCurve value;
    transfer.TransferRoot(value, "MinMaxCurve");
    EXPECT_FALSE(transfer.IsCorrupted());
    return value;
}

// Writes, reads and writes again, then repeats the read with a key that holds NaN. The second part
// expects the curve to be replaced by the default while the scalar is kept.
TEST(MinMaxCurve, TheStoredFormRoundTripsAndUnusableKeysReadAsTheDefault)
{
    MinMaxCurve value;
    value.maxCurve = Curve({Key(0, 2), Key(0.5f, 5), Key(1, 3)});
    value.scalar = 1.5f;
    // The state is assigned directly, without SetState, so the written object's polynomial forms
    // are out of date. That isOptimized is true below means that the read built its own.
    value.minMaxState = kMinMaxStateCurve;
    const std::vector<uint8_t> bytes = Write(value);
    EXPECT_EQ(bytes.size() % 4, 0u);
    const MinMaxCurve read = Read(bytes);
    EXPECT_EQ(read.scalar, 1.5f);
    EXPECT_EQ(read.minMaxState, kMinMaxStateCurve);
    EXPECT_TRUE(read.isOptimized);
    // The middle key of 5 times the scalar of 1.5.
    EXPECT_NEAR(read.Evaluate(0.5f, 0.0f), 7.5f, 1e-5f);
    EXPECT_EQ(Write(const_cast<MinMaxCurve&>(read)), bytes);

    value.maxCurve.GetKey(1).value = std::numeric_limits<float>::quiet_NaN();
    // The key was changed through a reference, so whatever the curve has cached from the old value
    // has to be dropped by hand.
    value.maxCurve.ResetCaches();
    // Created before the read, so that the one message expected for the unusable key is caught by
    // it.
    LogCapture log;
    const MinMaxCurve repaired = Read(Write(value));
    EXPECT_EQ(log.Prints().size(), 1u);
    EXPECT_TRUE(repaired.isOptimized);
    // The default curve is a constant 1, and multiplied by the stored scalar it gives 1.5 at each
    // time.
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_FLOAT_EQ(repaired.Evaluate(t, 0.0f), 1.5f) << t;
}
} // namespace

namespace
{
// Colour and alpha keys share the entries of m_Keys but have their own times and counts. Times are
// 16-bit, with 65535 standing for 1.
Gradient TwoKeys(ColorRGBA32 from, ColorRGBA32 to)
{
    Gradient gradient;
    gradient.m_Keys[0] = from;
    gradient.m_Keys[1] = to;
    gradient.m_ColorKeyTimes[0] = gradient.m_AlphaKeyTimes[0] = 0;
    gradient.m_ColorKeyTimes[1] = gradient.m_AlphaKeyTimes[1] = 65535;
    gradient.m_NumColorKeys = gradient.m_NumAlphaKeys = 2;
    return gradient;
}

int ChannelDistance(ColorRGBA32 a, ColorRGBA32 b)
{
    // The 8-bit channels are widened to int before subtracting, so a difference can be negative
    // and abs works on it as intended.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// Blend weights run from 0 to 256, not 255: at 256 the second colour comes out exactly and at 0
// the first. Results are rounded down, so an even blend of 255 and 0 at 128 gives 127 in both
// channels.
TEST(ParticleColors, BlendAndMultiplyInEightBits)
{
    EXPECT_EQ(Blend8(ColorRGBA32(255, 0, 0, 0), ColorRGBA32(0, 255, 0, 0), 128), ColorRGBA32(127, 127, 0, 0));
    EXPECT_EQ(Blend8(ColorRGBA32(10, 20, 30, 40), ColorRGBA32(200, 0, 30, 255), 256), ColorRGBA32(200, 0, 30, 255));
    EXPECT_EQ(Blend8(ColorRGBA32(10, 20, 30, 40), ColorRGBA32(200, 0, 30, 255), 0), ColorRGBA32(10, 20, 30, 40));
    const ColorRGBA32 half(128, 128, 128, 128);
    // Multiplying by 255 must change nothing, or colours would get darker with each multiplication
    // by white. 128 x 128 / 255 is about 64.25 and gives 64.
    EXPECT_EQ(MultiplyColor8(half, ColorRGBA32(255, 255, 255, 255)), half);
    EXPECT_EQ(MultiplyColor8(half, half), ColorRGBA32(64, 64, 64, 64));
    EXPECT_EQ(MultiplyColor8(half, ColorRGBA32(0, 0, 0, 0)), ColorRGBA32(0, 0, 0, 0));
    XorshiftRandom random;
    random.Seed(7 + 3);
    // RandomByte matches a generator seeded with the sum of its two arguments, here 10, of whose
    // first value it takes bits 15 to 22.
    EXPECT_EQ(RandomByte(7, 3), (random.Next() >> 15) & 0xFFu);
}

// The baked table has to give the same colours as the gradient itself, within one step per channel
// for rounding. Times outside 0 to 1 are tried as well and have to give the colour of the nearest
// end.
TEST(ParticleColors, GradientsAndTheirTablesAgree)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    const Gradient defaults;
    // The same table is baked into repeatedly, so each bake has to replace what the one before
    // left.
    OptimizedGradient table;
    BakeOptimizedGradient(defaults, &table);
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f})
    {
        EXPECT_EQ(EvaluateGradient8(defaults, t), white) << t;
        EXPECT_EQ(EvaluateOptimizedGradient(table, t), white) << t;
    }

    const Gradient redToBlue = TwoKeys(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
    BakeOptimizedGradient(redToBlue, &table);
    for (float t : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f})
        EXPECT_LE(ChannelDistance(EvaluateGradient8(redToBlue, t), EvaluateOptimizedGradient(table, t)), 1) << t;
    const ColorRGBA32 middle = EvaluateGradient8(redToBlue, 0.5f);
    EXPECT_NEAR(middle.r, 127, 1);
    EXPECT_NEAR(middle.b, 127, 1);

    Gradient oneKey = redToBlue;
    oneKey.m_NumColorKeys = 1;
    // With fewer than two colour keys the colour falls back to white, even though the first key is
    // still red.
    EXPECT_EQ(EvaluateGradient8(oneKey, 0.3f), white);

    Gradient threeAlphas = redToBlue;
    // The alpha keys at 0, about a half and 1 are merged with the colour keys at 0 and 1. Times
    // that coincide share an entry, so the table has three and not five.
    threeAlphas.m_NumAlphaKeys = 3;
    threeAlphas.m_AlphaKeyTimes[1] = 32768;
    threeAlphas.m_AlphaKeyTimes[2] = 65535;
    BakeOptimizedGradient(threeAlphas, &table);
    EXPECT_EQ(table.count, 3u);
}

TEST(ParticleColors, MinMaxGradientStates)
{
    MinMaxGradient value;
    // In the default state the random value of 200 plays no part.
    EXPECT_EQ(value.Evaluate(0.5f, 200), ColorRGBA32(255, 255, 255, 255));
    value.minColor = ColorRGBA32(0, 0, 0, 255);
    value.maxColor = ColorRGBA32(255, 255, 255, 255);
    value.minMaxState = kMinMaxGradientTwoColors;
    for (uint32_t a : {0u, 1u, 128u, 255u})
    {
        // The weight is divided by 256 while the random byte ends at 255, so the upper colour is
        // approached but not reached: 255 gives 254, and 128 gives 127.
        const uint8_t level = uint8_t(255 * a / 256);
        EXPECT_EQ(value.Evaluate(0.0f, a), ColorRGBA32(level, level, level, 255)) << a;
    }

    value.maxGradient = TwoKeys(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
    value.minGradient = TwoKeys(ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 255, 0, 255));
    // 9 is not a named state. Data could still hold such a number, so the direct and the table
    // evaluation have to treat it alike.
    for (int16_t state : {int16_t(kMinMaxGradientGradient), int16_t(kMinMaxGradientTwoGradients), int16_t(9)})
    {
        value.minMaxState = state;
        OptimizedGradient maxTable;
        OptimizedGradient minTable;
        // The tables are built again for each state, since which of them is needed may depend on
        // it.
        value.BuildOptimized(maxTable, minTable);
        for (float t : {0.0f, 0.4f, 1.0f})
            EXPECT_LE(ChannelDistance(value.Evaluate(t, 100), value.EvaluateOptimized(maxTable, minTable, t, 100)), 1)
                << state << " " << t;
    }
}
} // namespace
