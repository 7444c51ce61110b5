/*
 * Checks the keyframe helpers against hand-computed slopes and against the curve's own evaluation.
 * Small builders turn plain numbers into keys and curves, a helper changes or samples them, and
 * the result is read back through GetKey, GetKeys or Evaluate. Smoothing and loop closing edit the
 * curve in place, while section cutting writes to a separate output curve and reports success
 * through its return value. Float, vector and quaternion curves are covered because infinite
 * slopes and sign flips act differently on them.
 */
#include "Runtime/Math/AnimationCurveUtility.h"
#include "Tests/Runtime/Math/MathTestUtilities.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace animation_curve_utility_tests
{
namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// Slopes default to flat, so a test spells out just the tangents its arithmetic depends on.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// The key check is an EXPECT because gtest's ASSERT macros return without a value and would not
// compile in a function that returns a curve.
AnimationCurve MakeCurve(const std::vector<Keyframe>& keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        EXPECT_GE(curve.AddKey(key), 0);
    return curve;
}

std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (const Keyframe& key : curve.GetKeys())
        times.push_back(key.time);
    return times;
}

KeyframeTpl<Quaternionf> QuatKey(float time, const Quaternionf& value)
{
    return KeyframeTpl<Quaternionf>(time, value);
}
} // namespace

TEST(InterpolateKeyframe, ValueAndTangentOfTheSegment)
{
    // The segment runs from (1, 2) leaving with slope 1 to (3, 0) arriving with slope -2. At t =
    // 1.5 the cubic is a quarter of the way through: 0.84375 * 2 + 0.140625 * 2 * 1 + -0.046875 *
    // 2 * -2 = 2.15625.
    const Keyframe left = Key(1.0f, 2.0f, 0.0f, 1.0f);
    const Keyframe right = Key(3.0f, 0.0f, -2.0f, 0.0f);
    const AnimationCurve curve = MakeCurve({left, right});
    AnimationCurve sampled = curve;
    for (float t : {1.0f, 1.5f, 2.2f, 3.0f})
    {
        const Keyframe key = InterpolateKeyframe(left, right, t);
        EXPECT_EQ(key.time, t);
        EXPECT_NEAR(key.value, sampled.Evaluate(t), 1e-5f) << t;
        // The slope matches the curve's own derivative.
        const float h = 0.001f;
        const float derivative = (sampled.Evaluate(t + h) - sampled.Evaluate(t - h)) / (2 * h);
        // At 1.0 and 3.0 one of the two difference samples falls outside the keys, so the estimate
        // says nothing about the segment's slope there.
        if (t > 1.0f && t < 3.0f)
        {
            EXPECT_NEAR(key.inSlope, derivative, 1e-3f) << t;
        }
        EXPECT_EQ(key.inSlope, key.outSlope);
    }
    // Outside the segment: the nearer end's value and flat slopes.
    const Keyframe before = InterpolateKeyframe(left, right, 0.5f);
    EXPECT_EQ(before.value, 2.0f);
    EXPECT_EQ(before.outSlope, 0.0f);
    const Keyframe after = InterpolateKeyframe(left, right, 4.0f);
    EXPECT_EQ(after.value, 0.0f);
    EXPECT_EQ(after.inSlope, 0.0f);
}

TEST(InterpolateKeyframe, TinySegmentGetsAVerticalTangent)
{
    // The segment is 1e-7 long and rises by 1, so the ordinary cubic slope at its middle would be
    // about 15,000,000. The expected constant is smaller, which shows that very short segments
    // take a branch of their own.
    const Keyframe key = InterpolateKeyframe(Key(0.0f, 0.0f), Key(0.0000001f, 1.0f), 0.00000005f);
    EXPECT_EQ(key.inSlope, 5729578.0f);
    EXPECT_EQ(key.outSlope, 5729578.0f);
}

TEST(InterpolateKeyframe, SteppedSegments)
{
    // An infinite slope leaving the left key holds its value for the whole segment. With flat
    // slopes the midpoint would be 2, yet 1 is expected, and the infinity is carried into the new
    // key so that it steps too.
    const Keyframe stepped = InterpolateKeyframe(Key(0.0f, 1.0f, 0.0f, kInf), Key(1.0f, 3.0f), 0.5f);
    EXPECT_EQ(stepped.value, 1.0f);
    EXPECT_EQ(stepped.inSlope, kInf);
    EXPECT_EQ(stepped.outSlope, kInf);

    KeyframeTpl<Vector3f> l(0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    const KeyframeTpl<Vector3f> r(1.0f, Vector3f(1.0f, 1.0f, 1.0f));
    // Stepping is decided per component for vectors: y holds 0, while x and z reach 0.5 with the
    // usual midpoint slope of 6 * 0.5 * 0.5 = 1.5.
    l.outSlope = Vector3f(0.0f, kInf, 0.0f);
    const KeyframeTpl<Vector3f> v = InterpolateKeyframe(l, r, 0.5f);
    EXPECT_TRUE(VectorsNear(v.value, Vector3f(0.5f, 0.0f, 0.5f), 1e-6f));
    EXPECT_EQ(v.inSlope.y, kInf);
    EXPECT_EQ(v.inSlope.x, 1.5f);

    KeyframeTpl<Quaternionf> ql(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    const KeyframeTpl<Quaternionf> qr(1.0f, Quaternionf(1.0f, 1.0f, 1.0f, 0.0f));
    // For quaternions one infinite component holds the whole value, since mixing held and blended
    // components would give a different rotation. The slopes are still worked out per component,
    // so x has 1.5 beside the infinite z.
    ql.outSlope = Quaternionf(0.0f, 0.0f, kInf, 0.0f);
    const KeyframeTpl<Quaternionf> q = InterpolateKeyframe(ql, qr, 0.5f);
    EXPECT_TRUE(q.value == ql.value);
    EXPECT_EQ(q.outSlope.z, kInf);
    EXPECT_EQ(q.outSlope.x, 1.5f);
}

TEST(ExtractCurveSection, CutsShiftsAndInterpolatesTheEnds)
{
    struct Case
    {
        // The expected times are relative to the requested start, not to the first key that
        // survives. For the range -1 to 0.5 the section begins at key 0, whose shifted time is 0 -
        // (-1) = 1. An end past the last key stops there, so 5.0 over keys up to 1.5 gives 1.5 -
        // 0.6 = 0.9.
        std::vector<float> keyTimes;
        float start;
        float end;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {{0.0f, 0.5f, 1.0f}, 0.2f, 0.8f, {0.0f, 0.3f, 0.6f}},
        {{0.0f, 1.0f}, -1.0f, 0.5f, {1.0f, 1.5f}},
        {{0.0f, 0.5f, 1.0f}, 0.0f, 1.0f, {0.0f, 0.5f, 1.0f}},
        // Ends within 0.001 of a key take the key itself.
        {{0.0f, 0.5f, 1.0f}, 0.0005f, 0.4995f, {-0.0005f, 0.4995f}},
        {{0.0f, 0.5f, 1.0f, 1.5f}, 0.6f, 5.0f, {0.0f, 0.4f, 0.9f}},
    };
    for (const Case& c : cases)
    {
        std::vector<Keyframe> keys;
        // Values of t * t with slopes of 2t are reproduced exactly by cubic segments, so a wrong
        // slope on an interpolated end key shows up as a wrong value between the keys.
        for (float t : c.keyTimes)
            keys.push_back(Key(t, t * t, 2.0f * t, 2.0f * t));
        const AnimationCurve source = MakeCurve(keys);
        AnimationCurve cut;
        ASSERT_TRUE(ExtractCurveSection(source, cut, c.start, c.end)) << c.start;
        const std::vector<float> times = Times(cut);
        ASSERT_EQ(times.size(), c.expected.size()) << c.start;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.expected[i], 1e-6f) << c.start << " key " << i;
        // The cut follows the source, shifted by the requested start.
        AnimationCurve original = source;
        for (float f : {0.0f, 0.3f, 0.7f, 1.0f})
        {
            // Samples run from the cut's first key to its last, which keeps the comparison clear
            // of whatever the curve does outside its keys.
            const float t = cut.GetKey(0).time + f * (cut.GetKey(cut.GetKeyCount() - 1).time - cut.GetKey(0).time);
            EXPECT_NEAR(cut.Evaluate(t), original.Evaluate(t + c.start), 1e-4f) << c.start << " at " << t;
        }
    }
}

TEST(ExtractCurveSection, EmptyResults)
{
    const AnimationCurve source = MakeCurve({Key(0.0f, 0.0f), Key(0.5f, 1.0f), Key(1.0f, 0.0f)});
    AnimationCurve cut = MakeCurve({Key(7.0f, 7.0f)});
    // Neither end is within 0.001 of a key, and the section between them is just 0.0005 long.
    EXPECT_FALSE(ExtractCurveSection(source, cut, 0.4f, 0.4005f));
    // Both ends clamp onto the last key.
    EXPECT_FALSE(ExtractCurveSection(source, cut, 2.0f, 3.0f));
    EXPECT_FALSE(ExtractCurveSection(AnimationCurve(), cut, 0.0f, 1.0f));
    // A NaN start leaves no valid time.
    EXPECT_FALSE(ExtractCurveSection(source, cut, std::numeric_limits<float>::quiet_NaN(), 1.0f));
}

TEST(ExtractCurveSection, VectorCurvesKeepEveryComponent)
{
    AnimationCurveVec3 source;
    for (int i = 0; i < 3; ++i)
    {
        // The components are straight lines with slopes 1, -1 and 2, so the cut keys at 0.5 and
        // 1.5 can be read off directly. The source key at 1 stays between them, which makes three
        // keys.
        KeyframeTpl<Vector3f> key(float(i), Vector3f(float(i), -float(i), 2.0f * float(i)));
        key.inSlope = key.outSlope = Vector3f(1.0f, -1.0f, 2.0f);
        source.AddKey(key);
    }
    AnimationCurveVec3 cut;
    ASSERT_TRUE(ExtractCurveSection(source, cut, 0.5f, 1.5f));
    ASSERT_EQ(cut.GetKeyCount(), 3);
    EXPECT_TRUE(VectorsNear(cut.GetKey(0).value, Vector3f(0.5f, -0.5f, 1.0f), 1e-6f));
    EXPECT_TRUE(VectorsNear(cut.GetKey(0).outSlope, Vector3f(1.0f, -1.0f, 2.0f), 1e-5f));
    EXPECT_TRUE(VectorsNear(cut.GetKey(2).value, Vector3f(1.5f, -1.5f, 3.0f), 1e-6f));
    EXPECT_FLOAT_EQ(cut.GetKey(2).time, 1.0f);
}

TEST(RecalculateSmoothTangent, AveragesNeighboursWrappingAroundTheEnds)
{
    struct Case
    {
        int index;
        // The bias weighs the incoming slope by (1 + bias) / 2 and the outgoing one by (1 - bias)
        // / 2. For key 1, bias 0 gives 0.5 * 2 + 0.5 * -1 = 0.5, while -1 and 1 pick one side
        // alone.
        float bias;
        float expected;
    };
    // Keys (0, 0), (1, 2), (3, 0), (4, 4): slopes into and out of key 1 are 2 and -1.
    const Case cases[] = {
        {1, 0.0f, 0.5f}, {1, -1.0f, -1.0f}, {1, 1.0f, 2.0f},
        // The first key looks back to the key before the last: (0 - 0) / (0 - 3) and (2 - 0) / 1.
        {0, 0.0f, 1.0f},
        // The last key looks on to the second: (4 - 0) / 1 and (2 - 4) / (1 - 4).
        {3, 0.0f, 0.5f * 4.0f + 0.5f * (2.0f / 3.0f)},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 2.0f), Key(3.0f, 0.0f), Key(4.0f, 4.0f)});
        // Sampled before the tangent changes, so that an evaluation still using the old slope
        // afterwards would be caught. With flat slopes this is 1.6875.
        const float before = curve.Evaluate(1.5f);
        RecalculateSmoothTangent(curve, c.index, c.bias);
        EXPECT_FLOAT_EQ(curve.GetKey(c.index).inSlope, c.expected) << c.index << " " << c.bias;
        EXPECT_FLOAT_EQ(curve.GetKey(c.index).outSlope, c.expected) << c.index << " " << c.bias;
        // Time 1.5 lies between keys 1 and 2, so new slopes on key 0 or key 3 do not move it.
        if (c.index == 1)
        {
            EXPECT_NE(curve.Evaluate(1.5f), before);
        }
    }
    // A lone key has no neighbours to average, so its slope of 3 must survive.
    AnimationCurve one = MakeCurve({Key(0.0f, 1.0f, 3.0f, 3.0f)});
    RecalculateSmoothTangent(one, 0, 0.0f);
    EXPECT_EQ(one.GetKey(0).inSlope, 3.0f);
}

TEST(AddLoopClosingKey, RepeatsTheFirstKeyAndSmoothsTheSeam)
{
    // The outgoing slope of 5 must be replaced by the smoothing. The closing key repeats the first
    // key's value but gets slopes of its own, so the two ends may differ.
    AnimationCurve curve = MakeCurve({Key(0.0f, 1.0f, 0.0f, 5.0f), Key(1.0f, 3.0f)});
    AddLoopClosingKey(curve, 2.0f);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(2).time, 2.0f);
    EXPECT_EQ(curve.GetKey(2).value, 1.0f);
    // Keys (0, 1), (1, 3), (2, 1). The ends pair with key 1 on both sides, in its own time:
    // the first key sees (1 - 3) / (0 - 1) and (3 - 1) / 1, the last (1 - 3) / 1 and (3 - 1) / (1 - 2).
    EXPECT_FLOAT_EQ(curve.GetKey(0).inSlope, 2.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 2.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -2.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).outSlope, -2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 0.0f);

    AnimationCurve empty;
    AddLoopClosingKey(empty, 1.0f);
    EXPECT_EQ(empty.GetKeyCount(), 0);
}

TEST(EnsureQuaternionContinuity, FlipsTheLastKeyOntoThePreviousHemisphere)
{
    // A quaternion and its negation describe the same rotation, but blending their components from
    // 1 to -1 passes through zero.
    AnimationCurveQuat curve;
    curve.AddKey(QuatKey(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    curve.AddKey(QuatKey(1.0f, Quaternionf(0.0f, 0.0f, 0.0f, -1.0f)));
    KeyframeTpl<Quaternionf>& last = curve.GetKey(1);
    // Arbitrary slopes that must be overwritten: once the value is flipped, both keys are equal
    // and the smoothed tangent is zero.
    last.inSlope = last.outSlope = Quaternionf(9.0f, 9.0f, 9.0f, 9.0f);
    EnsureQuaternionContinuity(curve);
    EXPECT_TRUE(curve.GetKey(1).value == Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(curve.GetKey(1).inSlope == Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(curve.EvaluateClamp(0.5f) == Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));

    // Already on one hemisphere: the value stays and the tangent is still smoothed.
    AnimationCurveQuat same;
    same.AddKey(QuatKey(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    same.AddKey(QuatKey(1.0f, Quaternionf(0.0f, 0.6f, 0.0f, 0.8f)));
    EnsureQuaternionContinuity(same);
    EXPECT_TRUE(same.GetKey(1).value == Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    // Its neighbours are key 0 on the left and key 1 (itself) on the right.
    EXPECT_NEAR(same.GetKey(1).inSlope.y, 0.3f, 1e-6f);
    // Key 1 as its own right neighbour adds a slope of zero, which halves the left slope: (0.8 -
    // 1) / 1 * 0.5 = -0.1.
    EXPECT_NEAR(same.GetKey(1).inSlope.w, -0.1f, 1e-6f);
}
} // namespace animation_curve_utility_tests
