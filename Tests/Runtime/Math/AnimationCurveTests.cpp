/*
 * Exercises animation curves of floats, vectors and quaternions in three areas: evaluation, key
 * editing and the stored binary form. The helpers build curves through AddKey and the
 * script-facing wrap setters, so a test sees the same conversions and sorting as a caller.
 * Evaluation remembers the last segment it used, and many tests therefore evaluate once to fill
 * that cache, change or re-query the curve, and compare with EvaluateWithoutCache or a worked
 * value. The stored-form tests turn a curve into bytes, read them back in either byte order or
 * through a type tree, and compare keys, wrap modes and rotation order.
 */
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Tests/Runtime/Math/MathTestUtilities.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// As a slope, positive infinity turns a segment into a step; as a time or value it makes the key
// invalid.
constexpr float kInf = std::numeric_limits<float>::infinity();
// Compares unequal even to itself, so results are tested with std::isnan and not with EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Script-facing wrap modes as the setters take them.
constexpr int kScriptDefault = 0;
// These numbers differ from the stored ones that the getters return: script clamp 1 is stored as
// 2, and script loop 2 is stored as 1.
constexpr int kScriptClamp = 1;
constexpr int kScriptLoop = 2;
constexpr int kScriptPingPong = 4;

// Slopes left at zero give flat tangents, so a segment between two such keys follows 3u^2 - 2u^3
// and not a straight line.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Keys may come in any order because AddKey sorts them, but two keys with the same time fail the
// expectation below, since AddKey answers -1 for the second. The wrap arguments are script values,
// which the setters convert.
AnimationCurve MakeCurve(const std::vector<Keyframe>& keys, int scriptPre = kScriptClamp, int scriptPost = kScriptClamp)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        EXPECT_GE(curve.AddKey(key), 0);
    curve.SetPreInfinity(scriptPre);
    curve.SetPostInfinity(scriptPost);
    return curve;
}

// Both slopes are flat, so the ramp is an S-curve: at 0.5 it gives 0.5, but at 0.25 it gives 3 *
// 0.0625 - 2 * 0.015625 = 0.15625. That asymmetry lets a test tell a wrapped 0.25 from a wrapped
// 0.75.
AnimationCurve UnitRamp(int scriptMode)
{
    return MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)}, scriptMode, scriptMode);
}

// Uneven keys with slopes on both sides, so that every segment is a real cubic.
AnimationCurve Wiggle(int scriptPre, int scriptPost)
{
    return MakeCurve({Key(0.0f, 1.0f, 0.0f, 2.0f), Key(0.7f, -0.5f, -1.0f, 0.5f), Key(1.3f, 0.25f, 3.0f, -2.0f),
                      Key(2.0f, 2.0f, 1.0f, 0.0f)},
                     scriptPre, scriptPost);
}

// The cubic Hermite segment between two keys, in double precision.
double Hermite(const Keyframe& l, const Keyframe& r, double t)
{
    // Slopes are per unit of time, so both are multiplied by the segment length before they are
    // weighted. The two keys need different times, or the division below has a zero divisor.
    const double dt = double(r.time) - double(l.time);
    const double u = (t - l.time) / dt;
    return l.value * (2 * u * u * u - 3 * u * u + 1) + dt * l.outSlope * (u * u * u - 2 * u * u + u) +
           dt * r.inSlope * (u * u * u - u * u) + r.value * (3 * u * u - 2 * u * u * u);
}

// Emits the low byte first, so the word 1 becomes the bytes 01 00 00 00 whatever the byte order of
// the machine.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    return bytes;
}

// The curve is taken by non-const reference because one transfer path serves both reading and
// writing. The bytes are copied out only after Finish, and a failed Finish is reported without
// stopping the test.
template <class Curve>
std::vector<uint8_t> WriteCurve(Curve& curve)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer;
    transfer.Begin(sink);
    transfer.TransferRoot(curve, "AnimationCurve");
    EXPECT_TRUE(transfer.Finish());
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Returns false when the reader found the data corrupt. The curve may already have been changed by
// then, so callers that expect failure still look at what it holds.
template <bool kSwap, class Curve>
bool ReadCurve(const std::vector<uint8_t>& bytes, Curve& curve)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(source, 0, bytes.size());
    transfer.TransferRoot(curve, "AnimationCurve");
    return !transfer.IsCorrupted();
}

// Every stored field of a curve is four bytes wide, so swapping each word gives the other order.
std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes)
{
    // Exchanges the outer and inner byte pairs of each word, so 01 00 00 00 becomes 00 00 00 01.
    // Applying it twice restores the input. A field of another width would break this shortcut.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

// Compares with ==, which suits infinite slopes but would fail on a NaN even after a faithful
// copy, so round-trip data must contain none. The ASSERT leaves only this helper when the counts
// differ; the calling test carries on.
template <class T>
void ExpectSameKeys(const AnimationCurveTpl<T>& a, const AnimationCurveTpl<T>& b)
{
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        EXPECT_EQ(a.GetKey(i).time, b.GetKey(i).time);
        EXPECT_TRUE(a.GetKey(i).value == b.GetKey(i).value);
        EXPECT_TRUE(a.GetKey(i).inSlope == b.GetKey(i).inSlope);
        EXPECT_TRUE(a.GetKey(i).outSlope == b.GetKey(i).outSlope);
    }
    EXPECT_EQ(a.GetPreInfinity(), b.GetPreInfinity());
    EXPECT_EQ(a.GetPostInfinity(), b.GetPostInfinity());
    EXPECT_EQ(a.GetRotationOrder(), b.GetRotationOrder());
}
} // namespace

TEST(AnimationCurve, NewCurveDefaults)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(curve.GetPreInfinity(), kCurveWrapClamp);
    EXPECT_EQ(curve.GetPostInfinity(), kCurveWrapClamp);
    EXPECT_EQ(curve.GetRotationOrder(), 4);
    // An empty curve reports an inverted range, lowest at plus infinity and highest at minus
    // infinity, so taking the minimum and maximum with a real time yields that time.
    EXPECT_EQ(curve.GetRange().first, kInf);
    EXPECT_EQ(curve.GetRange().second, -kInf);
    const Keyframe key(2.0f, 3.0f);
    EXPECT_EQ(key.inSlope, 0.0f);
    EXPECT_EQ(key.outSlope, 0.0f);
}

TEST(AnimationCurve, ScriptWrapModesConvertWhenSet)
{
    struct Case
    {
        int script;
        int32_t stored;
    };
    // Only 0, 1, 2 and 4 have a meaning of their own. The others here, 3, 5, 8 and -1, fall back
    // to the stored clamp value 2 instead of being kept or refused.
    const Case cases[] = {{0, 3}, {1, 2}, {2, 1}, {3, 2}, {4, 0}, {8, 2}, {-1, 2}, {5, 2}};
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(c.script);
        curve.SetPostInfinity(c.script);
        EXPECT_EQ(curve.GetPreInfinity(), c.stored) << c.script;
        EXPECT_EQ(curve.GetPostInfinity(), c.stored) << c.script;
    }
}

TEST(AnimationCurve, UnitRampInEveryWrapMode)
{
    struct Case
    {
        int scriptMode;
        float time;
        float expected;
    };
    // Loop takes -0.75 to 0.25, hence 0.15625, and takes the end time 1.0 back to 0.0. Ping-pong
    // runs backwards on the second pass, so 1.5 becomes 0.5, 2.0 becomes 0.0, and 1.0 stays on the
    // last key. Clamp holds the end values.
    const Case cases[] = {
        {kScriptClamp, 0.0f, 0.0f},      {kScriptClamp, 0.5f, 0.5f},     {kScriptClamp, 1.0f, 1.0f},
        {kScriptClamp, -3.0f, 0.0f},     {kScriptClamp, 7.0f, 1.0f},     {kScriptLoop, 0.5f, 0.5f},
        {kScriptLoop, 2.5f, 0.5f},       {kScriptLoop, 1.0f, 0.0f},      {kScriptLoop, -0.75f, 0.15625f},
        {kScriptLoop, 3.0f, 0.0f},       {kScriptPingPong, 1.5f, 0.5f},  {kScriptPingPong, 1.0f, 1.0f},
        {kScriptPingPong, 2.0f, 0.0f},   {kScriptPingPong, -0.25f, 0.15625f},
        {kScriptDefault, 2.5f, 0.5f},    {kScriptDefault, -0.75f, 0.15625f},
        // Stored mode 3 wraps only outside the range, so its last key keeps its own value.
        {kScriptDefault, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // A new curve for each case means the first Evaluate starts with nothing cached.
        AnimationCurve curve = UnitRamp(c.scriptMode);
        EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.expected) << c.scriptMode << " at " << c.time;
        // Again from a cache filled elsewhere.
        curve.Evaluate(0.25f);
        EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.expected) << c.scriptMode << " at " << c.time;
    }
}

TEST(AnimationCurve, KeysAreHitExactlyAndSegmentsAreCubicHermite)
{
    for (int mode : {kScriptClamp, kScriptLoop, kScriptPingPong, kScriptDefault})
    {
        AnimationCurve curve = Wiggle(mode, mode);
        // Stops before the last key on purpose: when looping, its time wraps to the first key, so
        // Evaluate would return 1 there and not the key's own 2.
        for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
        {
            const Keyframe& l = curve.GetKey(i);
            const Keyframe& r = curve.GetKey(i + 1);
            EXPECT_EQ(curve.Evaluate(l.time), l.value) << mode;
            EXPECT_EQ(curve.EvaluateWithoutCache(l.time), l.value) << mode;
            EXPECT_EQ(curve.EvaluateClamp(l.time), l.value) << mode;
            for (float f : {0.1f, 0.5f, 0.9f})
            {
                const float t = l.time + f * (r.time - l.time);
                EXPECT_NEAR(curve.Evaluate(t), Hermite(l, r, t), 1e-5) << mode << " at " << t;
                EXPECT_NEAR(curve.EvaluateClamp(t), Hermite(l, r, t), 1e-5) << mode << " at " << t;
            }
        }
    }
    // The worked value: out-slope 2 over a segment of length 2 lifts the midpoint to 1.
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f, 0.0f, 2.0f), Key(2.0f, 1.0f)});
    // Half of the rise from 0 to 1 gives 0.5, and the out-slope adds 2 * 2 * 0.125 = 0.5, where
    // 0.125 is the weight of the left slope at u = 0.5.
    EXPECT_NEAR(curve.Evaluate(1.0f), 1.0f, 1e-6f);
}

TEST(AnimationCurve, CachedEvaluationMatchesEvaluateWithoutCache)
{
    for (int pre : {kScriptClamp, kScriptLoop, kScriptPingPong, kScriptDefault})
    {
        for (int post : {kScriptClamp, kScriptLoop, kScriptPingPong, kScriptDefault})
        {
            AnimationCurve curve = Wiggle(pre, post);
            std::vector<float> times;
            // Samples run from -3 to about 5.22, well beyond both ends of the keys at 0 and 2. The
            // step skips 2.0 itself (1.9868, then 2.0005), where a looping curve returns its first
            // key but a clamped one its last.
            for (int i = 0; i <= 600; ++i)
                times.push_back(-3.0f + 0.0137f * float(i));
            // Forward, backward and jumping, so every route through the cache hint is taken.
            std::vector<float> order = times;
            order.insert(order.end(), times.rbegin(), times.rend());
            // 7919 leaves 106 when divided by 601, which shares no factor with 601, so every
            // sample is visited once more, in jumps that keep leaving the cached segment.
            for (size_t i = 0; i < times.size(); i += 1)
                order.push_back(times[(i * 7919) % times.size()]);
            for (float t : order)
            {
                const float uncached = curve.EvaluateWithoutCache(t);
                EXPECT_NEAR(curve.Evaluate(t), uncached, 2e-4f) << pre << "/" << post << " at " << t;
                // The clamp cache runs alongside without disturbing the evaluation cache.
                const float clamped = curve.EvaluateClamp(t);
                // EvaluateClamp ignores the wrap modes, so outside the keys it must hold the first
                // value 1 or the last value 2 exactly. Inside the range wrapping plays no part,
                // and the uncached result serves as the reference.
                const float held = t < 0.0f ? 1.0f : (t > 2.0f ? 2.0f : uncached);
                if (t >= 0.0f && t <= 2.0f)
                {
                    EXPECT_NEAR(clamped, held, 2e-4f) << t;
                }
                else
                {
                    EXPECT_EQ(clamped, held) << t;
                }
            }
        }
    }
}

TEST(AnimationCurve, VectorAndRotationCurvesFollowTheirComponents)
{
    const AnimationCurve a = Wiggle(kScriptClamp, kScriptClamp);
    // The key times must match those of the other curve, since a vector or quaternion key has one
    // time for all its components.
    const AnimationCurve b = MakeCurve({Key(0.0f, 3.0f, 0.0f, -1.0f), Key(0.7f, 3.5f), Key(1.3f, 1.0f, 0.5f, 0.5f),
                                        Key(2.0f, -2.0f, 2.0f, 0.0f)});
    AnimationCurveVec3 vec;
    AnimationCurveQuat quat;
    AnimationCurve components[4] = {a, b, a, b};
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        const Keyframe& ka = a.GetKey(i);
        const Keyframe& kb = b.GetKey(i);
        // The third component is the negated first one, so the vector result can be checked
        // against just two float curves.
        KeyframeTpl<Vector3f> v(ka.time, Vector3f(ka.value, kb.value, -ka.value));
        v.inSlope = Vector3f(ka.inSlope, kb.inSlope, -ka.inSlope);
        v.outSlope = Vector3f(ka.outSlope, kb.outSlope, -ka.outSlope);
        ASSERT_EQ(vec.AddKey(v), i);
        KeyframeTpl<Quaternionf> q(ka.time, Quaternionf(ka.value, kb.value, ka.value, kb.value));
        q.inSlope = Quaternionf(ka.inSlope, kb.inSlope, ka.inSlope, kb.inSlope);
        q.outSlope = Quaternionf(ka.outSlope, kb.outSlope, ka.outSlope, kb.outSlope);
        ASSERT_EQ(quat.AddKey(q), i);
    }
    for (int i = 0; i <= 100; ++i)
    {
        // Covers -0.5 to 2.5, so the held values at both ends are checked along with the interior.
        const float t = -0.5f + 0.03f * float(i);
        const float x = components[0].EvaluateClamp(t);
        const float y = components[1].EvaluateClamp(t);
        EXPECT_TRUE(VectorsNear(vec.EvaluateClamp(t), Vector3f(x, y, -x), 1e-5f)) << t;
        const Quaternionf q = quat.EvaluateClamp(t);
        // Not normalised: the raw interpolated components.
        EXPECT_NEAR(q.x, x, 1e-5f);
        EXPECT_NEAR(q.y, y, 1e-5f);
        EXPECT_NEAR(q.z, x, 1e-5f);
        EXPECT_NEAR(q.w, y, 1e-5f);
    }
}

TEST(AnimationCurve, OneKeyAndEmptyCurves)
{
    // With a single key the range has zero length and gives looping or ping-pong no period to wrap
    // by, so every time must return the key's value. The slopes of 2 must not extrapolate either.
    AnimationCurve one = MakeCurve({Key(1.0f, 4.0f, 2.0f, 2.0f)}, kScriptLoop, kScriptPingPong);
    AnimationCurveVec3 vec;
    vec.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 2.0f, 3.0f)));
    for (float t : {-100.0f, 0.0f, 1.0f, 1.5f, 1e9f})
    {
        EXPECT_EQ(one.Evaluate(t), 4.0f);
        EXPECT_EQ(one.EvaluateWithoutCache(t), 4.0f);
        EXPECT_EQ(one.EvaluateClamp(t), 4.0f);
        EXPECT_TRUE(vec.EvaluateClamp(t) == Vector3f(1.0f, 2.0f, 3.0f));
    }
    AnimationCurve empty;
    // With no keys the rotation result is all zeros, not an identity rotation, so a caller that
    // needs a valid rotation has to check the key count first.
    AnimationCurveQuat emptyRotation;
    for (float t : {-1.0f, 0.0f, 3.0f})
    {
        EXPECT_EQ(empty.Evaluate(t), 0.0f);
        EXPECT_EQ(empty.EvaluateWithoutCache(t), 0.0f);
        EXPECT_EQ(empty.EvaluateClamp(t), 0.0f);
        EXPECT_TRUE(emptyRotation.EvaluateClamp(t) == Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

TEST(AnimationCurve, PositiveInfiniteSlopeStepsTheSegment)
{
    // An infinite slope on either side of the segment is enough. The left value then holds right
    // up to the next key, and the jump to 5 happens exactly at time 1.
    for (bool onLeftOut : {true, false})
    {
        AnimationCurve stepped =
            onLeftOut ? MakeCurve({Key(0.0f, 2.0f, 0.0f, kInf), Key(1.0f, 5.0f)}) : MakeCurve({Key(0.0f, 2.0f), Key(1.0f, 5.0f, kInf, 0.0f)});
        for (float t : {0.0f, 0.25f, 0.5f, 0.999f})
        {
            EXPECT_EQ(stepped.Evaluate(t), 2.0f) << t;
            EXPECT_EQ(stepped.EvaluateWithoutCache(t), 2.0f) << t;
            EXPECT_EQ(stepped.EvaluateClamp(t), 2.0f) << t;
        }
        EXPECT_EQ(stepped.Evaluate(1.0f), 5.0f);
    }
    // Negative infinity is no step marker. It goes into the cubic and gives a non-finite result,
    // which EXPECT_NE accepts even when it is NaN.
    AnimationCurve negative = MakeCurve({Key(0.0f, 2.0f, 0.0f, -kInf), Key(1.0f, 5.0f)});
    EXPECT_NE(negative.Evaluate(0.5f), 2.0f);
    EXPECT_NE(negative.EvaluateClamp(0.5f), 2.0f);
}

TEST(AnimationCurve, VectorsStepPerComponentAndRotationsAsAWhole)
{
    AnimationCurveVec3 vec;
    KeyframeTpl<Vector3f> v0(0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    // Only x carries the marker, so x holds 0 while y and z reach 0.5 at the midpoint as usual.
    v0.outSlope = Vector3f(kInf, 0.0f, 0.0f);
    vec.AddKey(v0);
    vec.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(VectorsNear(vec.EvaluateClamp(0.5f), Vector3f(0.0f, 0.5f, 0.5f), 1e-6f));

    AnimationCurveQuat quat;
    KeyframeTpl<Quaternionf> q1(1.0f, Quaternionf(1.0f, 1.0f, 1.0f, 1.0f));
    // One infinite component makes all four hold the left key. Stepping z alone would give 0.5 in
    // the other three.
    q1.inSlope = Quaternionf(0.0f, 0.0f, kInf, 0.0f);
    quat.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)));
    quat.AddKey(q1);
    EXPECT_TRUE(quat.EvaluateClamp(0.5f) == Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST(AnimationCurve, VeryShortSegmentIsSolvedOverTheMinimumLength)
{
    // The keys are 0.00005 apart, half the minimum length. Dividing by the true length would give
    // u = 0.8 and a value of 0.896, far outside the tolerance below.
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(0.00005f, 1.0f)});
    // Solved over 0.0001: u = 0.4 of the stretched segment gives 3u^2 - 2u^3.
    EXPECT_NEAR(curve.EvaluateClamp(0.00004f), 0.352f, 1e-3f);
    EXPECT_NEAR(curve.Evaluate(0.00004f), 0.352f, 1e-3f);
}

TEST(AnimationCurve, AddKeyKeepsKeysSortedAndRefusesDuplicateTimes)
{
    // AddKey returns the index where the key landed, so adding time 2 between 1 and 3 gives 1, and
    // adding time 0 then gives 0.
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(Key(1.0f, 1.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(3.0f, 3.0f)), 1);
    EXPECT_EQ(curve.AddKey(Key(2.0f, 2.0f)), 1);
    EXPECT_EQ(curve.AddKey(Key(0.0f, 0.0f)), 0);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.5f), 2.5f);
    // The refused key must leave the existing one alone: the loop below still finds value 2 at
    // time 2, not 9.
    EXPECT_EQ(curve.AddKey(Key(2.0f, 9.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).time, float(i));
        EXPECT_EQ(curve.GetKey(i).value, float(i));
    }
    // A new key is seen at once, though the old segment was cached.
    EXPECT_EQ(curve.AddKey(Key(2.5f, 10.0f)), 3);
    EXPECT_EQ(curve.Evaluate(2.5f), 10.0f);
}

TEST(AnimationCurve, MoveKey)
{
    struct Case
    {
        int index;
        float time;
        int expected;
        std::vector<float> times;
    };
    // The result is the index after the move, counted as if the key were taken out and inserted
    // again. Moving key 1 to 2.5 leaves 0, 2 and 3, so it lands at index 2. A refused move gives
    // -1 and still leaves four keys.
    const Case cases[] = {
        {1, 1.5f, 1, {0.0f, 1.5f, 2.0f, 3.0f}},
        {1, 2.5f, 2, {0.0f, 2.0f, 2.5f, 3.0f}},
        {0, 5.0f, 3, {1.0f, 2.0f, 3.0f, 5.0f}},
        // Within 0.00001 of a neighbour: the key keeps its old time.
        {1, 2.000005f, 1, {0.0f, 1.0f, 2.0f, 3.0f}},
        {1, 2.999995f, 1, {0.0f, 1.0f, 2.0f, 3.0f}},
        // Exactly on the last remaining key: refused, and the curve keeps the key where it was.
        {1, 3.0f, -1, {0.0f, 1.0f, 2.0f, 3.0f}},
        {3, 0.0f, -1, {0.0f, 1.0f, 2.0f, 3.0f}},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 10.0f), Key(2.0f, 20.0f), Key(3.0f, 30.0f)});
        // Each key has a different value, so finding this one at the returned index proves that
        // the right key moved.
        const float movedValue = curve.GetKey(c.index).value;
        // Caches the first segment before the edit. If MoveKey left that cache in place, the
        // comparison with EvaluateWithoutCache at the end would show it.
        curve.Evaluate(0.5f);
        EXPECT_EQ(curve.MoveKey(c.index, Key(c.time, movedValue)), c.expected) << c.index << " to " << c.time;
        ASSERT_EQ(curve.GetKeyCount(), int(c.times.size()));
        for (int i = 0; i < curve.GetKeyCount(); ++i)
            EXPECT_EQ(curve.GetKey(i).time, c.times[size_t(i)]) << c.index << " to " << c.time;
        if (c.expected >= 0)
        {
            EXPECT_EQ(curve.GetKey(c.expected).value, movedValue);
        }
        EXPECT_NEAR(curve.Evaluate(0.5f), curve.EvaluateWithoutCache(0.5f), 1e-5f);
    }
}

TEST(AnimationCurve, RemoveKeysAndScaleTime)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f, 2.0f, 2.0f), Key(2.0f, 5.0f), Key(3.0f, 0.0f)});
    // Fills the cache with the segment from 2 to 3, which the next call removes.
    EXPECT_EQ(curve.Evaluate(2.5f), curve.EvaluateWithoutCache(2.5f));
    // The end index is exclusive, so 2 and 4 remove keys 2 and 3, while equal indices remove
    // nothing. Time 2.5 then lies past the last key and clamps to its value 1.
    curve.RemoveKeys(2, 4);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.Evaluate(2.5f), 1.0f);
    curve.RemoveKeys(0, 0);
    EXPECT_EQ(curve.GetKeyCount(), 2);

    AnimationCurve original = curve;
    // Slopes are divided by the factor that times are multiplied by, so 2 becomes 1. Slope times
    // segment length then stays the same, and the curve keeps its shape at doubled times.
    curve.ScaleTime(2.0f);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 1.0f);
    EXPECT_EQ(curve.GetKey(1).outSlope, 1.0f);
    for (float t : {0.1f, 0.4f, 0.8f})
        EXPECT_NEAR(curve.Evaluate(2.0f * t), original.Evaluate(t), 1e-6f);
}

TEST(AnimationCurve, StripInvalidKeysTestsTimesAndValuesOnly)
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 1.0f));
    curve.AddKey(Key(1.0f, kNaN));
    // Survives despite both infinite slopes, because a slope of positive infinity is a legitimate
    // step marker.
    curve.AddKey(Key(2.0f, 2.0f, kInf, -kInf));
    curve.AddKey(Key(3.0f, -kInf));
    curve.AddKey(Key(kInf, 4.0f));
    curve.StripInvalidKeys();
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, kInf);

    AnimationCurveVec3 vec;
    // One bad component is enough to drop the whole vector key.
    vec.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, kNaN, 0.0f)));
    vec.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 1.0f, 1.0f)));
    vec.StripInvalidKeys();
    ASSERT_EQ(vec.GetKeyCount(), 1);
    EXPECT_EQ(vec.GetKey(0).time, 1.0f);
}

TEST(AnimationCurve, FindClosestAndSegmentIndices)
{
    const AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 0.0f), Key(2.0f, 0.0f)});
    struct Case
    {
        float time;
        int closest;
        int segment;
    };
    // A tie goes to the lower index: 0.5 is closest to key 0 and 1.5 to key 1. An inner key
    // belongs to the segment on its left, so 1.0 gives segment 0. Times at or before the first
    // key, or at or after the last, have no segment and give -1.
    const Case cases[] = {{-1.0f, 0, -1}, {0.0f, 0, -1}, {0.4f, 0, 0}, {0.5f, 0, 0}, {0.6f, 1, 0},
                          {1.0f, 1, 0},   {1.5f, 1, 1},  {1.9f, 2, 1}, {2.0f, 2, -1}, {5.0f, 2, -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(curve.FindClosestKeyIndex(c.time), c.closest) << c.time;
        EXPECT_EQ(curve.FindSegmentIndex(c.time), c.segment) << c.time;
    }
    const AnimationCurve empty;
    EXPECT_EQ(empty.FindClosestKeyIndex(1.0f), -1);
    EXPECT_EQ(empty.FindSegmentIndex(1.0f), -1);
    EXPECT_EQ(curve.GetRange().first, 0.0f);
    EXPECT_EQ(curve.GetRange().second, 2.0f);
}

TEST(AnimationCurve, NaNTimeStaysInsideTheKeys)
{
    for (int mode : {kScriptClamp, kScriptLoop, kScriptPingPong, kScriptDefault})
    {
        AnimationCurve curve = Wiggle(mode, mode);
        // Only Evaluate has its result checked. The next two calls merely have to return, and the
        // last one shows that a NaN query leaves no bad state in the cache.
        EXPECT_TRUE(std::isnan(curve.Evaluate(kNaN)));
        curve.EvaluateWithoutCache(kNaN);
        curve.EvaluateClamp(kNaN);
        EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 1.0f);
    }
}

TEST(AnimationCurveStoredForm, TreeNamesEveryField)
{
    AnimationCurveVec3 curve;
    TypeTree tree;
    BuildTypeTree(curve, "AnimationCurve", tree, kNoTransferOptions);
    std::string dump;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        // Indents each node by two spaces per level, so the expected text checks nesting and order
        // as well as types and names. Renaming or reordering a stored field changes this text.
        const TypeTreeIterator it(&tree, i);
        dump += std::string(size_t(it.GetNode().m_Depth) * 2, ' ') + it.GetType() + " " + it.GetName() + "\n";
    }
    EXPECT_EQ(dump, "AnimationCurve Base\n"
                    "  vector m_Curve\n"
                    "    Array Array\n"
                    "      int size\n"
                    "      Keyframe data\n"
                    "        float time\n"
                    "        Vector3f value\n"
                    "          float x\n"
                    "          float y\n"
                    "          float z\n"
                    "        Vector3f inSlope\n"
                    "          float x\n"
                    "          float y\n"
                    "          float z\n"
                    "        Vector3f outSlope\n"
                    "          float x\n"
                    "          float y\n"
                    "          float z\n"
                    "  int m_PreInfinity\n"
                    "  int m_PostInfinity\n"
                    "  int m_RotationOrder\n");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
}

TEST(AnimationCurveStoredForm, FloatCurveBytes)
{
    AnimationCurve curve = MakeCurve({Key(0.5f, 2.0f, 0.0f, kInf)}, kScriptClamp, kScriptLoop);
    curve.SetRotationOrder(3);
    // The words are the key count, then time, value, in-slope and out-slope of the one key, then
    // the two wrap modes and the rotation order. Script clamp 1 and loop 2 appear as the stored 2
    // and 1.
    const std::vector<uint8_t> expected =
        Words({1, FloatBits(0.5f), FloatBits(2.0f), FloatBits(0.0f), FloatBits(kInf), 2, 1, 3});
    EXPECT_EQ(WriteCurve(curve), expected);

    AnimationCurve read;
    ASSERT_TRUE(ReadCurve<false>(expected, read));
    ExpectSameKeys(curve, read);
    AnimationCurve swapped;
    ASSERT_TRUE(ReadCurve<true>(SwapWords(expected), swapped));
    ExpectSameKeys(curve, swapped);
}

TEST(AnimationCurveStoredForm, RoundTripsEveryValueType)
{
    AnimationCurve floats = Wiggle(kScriptPingPong, kScriptLoop);
    AnimationCurveVec3 vec;
    AnimationCurveQuat quat;
    for (int i = 0; i < 3; ++i)
    {
        KeyframeTpl<Vector3f> v(float(i), Vector3f(1.0f + i, -2.0f, 3.5f * i));
        // An infinite component has to come back as the same infinity, or a stepped segment would
        // turn into a smooth one.
        v.outSlope = Vector3f(0.25f, kInf, -1.0f);
        vec.AddKey(v);
        KeyframeTpl<Quaternionf> q(float(i) * 0.5f, Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
        q.inSlope = Quaternionf(1.0f, 2.0f, 3.0f, 4.0f);
        quat.AddKey(q);
    }
    quat.SetRotationOrder(kRotationOrderXYZ);
    vec.SetPreInfinity(kScriptLoop);

    auto roundTrip = [](auto& curve) {
        using Curve = std::decay_t<decltype(curve)>;
        // Written once and read three ways below: directly, with each word swapped, and by
        // matching fields against a type tree.
        const std::vector<uint8_t> bytes = WriteCurve(curve);
        Curve native;
        EXPECT_TRUE(ReadCurve<false>(bytes, native));
        ExpectSameKeys(curve, native);
        Curve swapped;
        EXPECT_TRUE(ReadCurve<true>(SwapWords(bytes), swapped));
        ExpectSameKeys(curve, swapped);

        // Through the stored tree, as files of another layout are read.
        TypeTree tree;
        BuildTypeTree(curve, "AnimationCurve", tree, kNoTransferOptions);
        dynamic_array<uint8_t> data;
        data.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryCacheReader source(data);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, data.size(), tree.Root());
        Curve converted;
        read.TransferRoot(converted, "AnimationCurve");
        EXPECT_FALSE(read.IsCorrupted());
        ExpectSameKeys(curve, converted);

        // No references inside: the remap pass leaves the curve as it is.
        RecordingIDFunctor visitor;
        InstanceIdRemapTransfer remap(visitor, true);
        remap.TransferRoot(curve, "AnimationCurve");
        EXPECT_EQ(visitor.visits.size(), 0u);
    };
    roundTrip(floats);
    roundTrip(vec);
    roundTrip(quat);
}

TEST(AnimationCurveStoredForm, ReadReplacesKeysAndResetsCaches)
{
    AnimationCurve stored = MakeCurve({Key(0.0f, 5.0f), Key(1.0f, 6.0f)});
    const std::vector<uint8_t> bytes = WriteCurve(stored);
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    // Leaves the old segment in the evaluation cache. If the read did not reset it, the next
    // Evaluate would still give 0.5 and not 5.5, the midpoint between 5 and 6.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
    ASSERT_TRUE(ReadCurve<false>(bytes, curve));
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 5.5f);
    EXPECT_FLOAT_EQ(curve.EvaluateClamp(0.5f), 5.5f);
}

TEST(AnimationCurveStoredForm, CorruptCountsAllocateNothing)
{
    // A float key takes 16 bytes, so 0x10000000 keys come to 2^32 bytes, a size that wraps to 0 in
    // 32 bits. In the last case two keys need 32 bytes but only 28 follow the count.
    const std::vector<uint8_t> cases[] = {
        // A key count far beyond the bytes that follow.
        Words({0x10000000, FloatBits(0.0f), FloatBits(1.0f), 0, 0, 2, 2, 4}),
        Words({0xffffffff, 2, 2, 4}),
        // Two keys announced, one present.
        Words({2, FloatBits(0.0f), FloatBits(1.0f), 0, 0, 2, 2, 4}),
    };
    for (const std::vector<uint8_t>& bytes : cases)
    {
        // Created anew for each case and before the read, so every case has to log its own
        // message.
        const LogCapture log;
        AnimationCurve curve;
        EXPECT_FALSE(ReadCurve<false>(bytes, curve));
        EXPECT_NE(log.Text().find("is corrupted!"), std::string::npos);
        // One complete key may remain from the truncated data, and the curve must still be usable
        // for evaluation afterwards.
        EXPECT_LE(curve.GetKeyCount(), 1);
        curve.Evaluate(0.5f);
        curve.EvaluateClamp(0.5f);
        AnimationCurveQuat quat;
        // The bytes are deliberately left unswapped, so a count of 2 reads as 0x02000000 and
        // 0x10000000 reads as 16. A quaternion key takes 52 bytes, so even 16 keys are more than
        // the data can hold.
        ReadCurve<true>(bytes, quat);
        EXPECT_EQ(quat.GetKeyCount(), 0);
    }
}

TEST(AnimationCurveStoredForm, UnsortedKeysAndUnknownModesEvaluateInsideTheKeys)
{
    // Stored data need not be sorted, nor name a known wrap mode.
    const std::vector<uint8_t> bytes = Words({3, FloatBits(2.0f), FloatBits(1.0f), 0, 0, FloatBits(-5.0f),
                                              FloatBits(2.0f), 0, 0, FloatBits(1.0f), FloatBits(3.0f), 0, 0, 1, 7, 4});
    // The key times are read as 2, -5 and 1, so the last time less the first is -1, a negative
    // period for any wrap. The stored modes are 1, which loops, and 7, which the setters never
    // produce.
    AnimationCurve curve;
    ASSERT_TRUE(ReadCurve<false>(bytes, curve));
    ASSERT_EQ(curve.GetKeyCount(), 3);
    for (float t : {-20.0f, -3.0f, 0.0f, 1.5f, 2.0f, 9.0f, kNaN, kInf, -kInf})
    {
        // No result is checked here. The calls only have to finish for times in, between and
        // beyond the keys, including NaN and both infinities.
        curve.Evaluate(t);
        curve.EvaluateWithoutCache(t);
        curve.EvaluateClamp(t);
    }
}
