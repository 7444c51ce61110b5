/*
 * Evaluates small hand-made tracks and checks the values, the cached segment and the effect of key
 * edits. A control holds key times beside an array of keys; a search finds the segment around a
 * time, and coefficients stored on the keys give the value there. They have to be computed once
 * times, values and tangents are set, and the Bezier and Hermite forms each have their own call
 * for it. The edits on vector tracks renew them by themselves.
 */
#include "Kits/Splines/Keyed/KeyedControl.h"
#include "Kits/Splines/SplineAnimation.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Keyed float and vector controls: the segment search and its cache, both float forms, the
// vector segments and the key edits.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using KeyedSegments = SplineTest;
using KeyedFloatControls = SplineTest;
using KeyedVectorControls = SplineTest;

Ref<KeyedControl::FloatArray> KeyTimes(std::vector<float> values)
{
    Ref<KeyedControl::FloatArray> times = KeyedControl::FloatArray::New(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*times)[int32_t(i)] = values[i];
    return times;
}

// Coefficients are left uncomputed, so a test can set tangents first and then pick the form to
// compute.
Ref<KeyedFloatControl> FloatControl(std::vector<float> times, std::vector<float> values)
{
    Ref<KeyedFloatControl> control(SR::New<KeyedFloatControl>());
    control->times = KeyTimes(times);
    control->keys = KeyedFloatControl::KeyArray::New(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
    {
        Ref<FloatKey> key(SR::New<FloatKey>());
        key->value = values[i];
        (*control->keys)[int32_t(i)] = key;
    }
    return control;
}

Ref<DavoVector3Track> VectorControl(std::vector<float> times, std::vector<Vector3> values)
{
    Ref<DavoVector3Track> control(SR::New<DavoVector3Track>());
    control->times = KeyTimes(times);
    control->keys = DavoVector3Track::KeyArray::New(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
    {
        Ref<VectorKey> key(SR::New<VectorKey>());
        key->value = values[i];
        (*control->keys)[int32_t(i)] = key;
    }
    control->ComputeBezierCoefficients();
    return control;
}

TEST_F(KeyedSegments, SearchClampsTheEndsUsesTheCacheAndBisects)
{
    Ref<KeyedFloatControl> control = FloatControl({0, 1, 2, 3, 4}, {0, 0, 0, 0, 0});
    struct Case
    {
        float t;
        int32_t cached, segment;
    };
    // At times[1] the answer is 0 whatever the cache; a cache that holds t wins over the
    // bisection, which answers the lower segment at a shared time.
    const Case cases[] = {{-5, 3, 0},   {1, 2, 0},    {4, 0, 3},    {9, 0, 3}, {2.5f, 2, 2},
                          {2.5f, 0, 2}, {3.5f, 1, 3}, {1.5f, 3, 1}, {2, 2, 2}, {2, 0, 1}};
    for (const Case& c : cases)
    {
        // The cache is planted before each search, so no row depends on the one before. For time 2
        // a cached segment 2, from 2 to 3, is kept, while a cached 0 does not hold it and the
        // bisection gives 1.
        control->lastSegment = c.cached;
        EXPECT_EQ(control->FindSegment(c.t), c.segment) << c.t << " cached " << c.cached;
    }
    control->times = KeyTimes({0});
    EXPECT_THROW(control->FindSegment(0.0f), SR::ManagedException);
    control->times = KeyTimes({});
    EXPECT_THROW(control->FindSegment(0.0f), SR::ManagedException);
}

TEST_F(KeyedFloatControls, OneKeyHoldsAndTheEndsClamp)
{
    Ref<KeyedFloatControl> single = FloatControl({2}, {7});
    // Odd starting values show that a control with one key returns it without writing its value or
    // cached segment; no coefficients are needed either.
    single->value = -1.0f;
    single->lastSegment = 5;
    for (float t : {-100.0f, 2.0f, 100.0f})
        EXPECT_EQ(single->GetFloat(t), 7.0f);
    EXPECT_EQ(single->EvaluateHermite(0.0f), 7.0f);
    EXPECT_EQ(single->value, -1.0f);
    EXPECT_EQ(single->lastSegment, 5);

    Ref<KeyedFloatControl> control = FloatControl({0, 1, 3}, {10, 20, 40});
    control->ComputeBezierCoefficients();
    EXPECT_EQ(control->GetFloat(-1.0f), 10.0f);
    EXPECT_EQ(control->GetFloat(1.0f), 20.0f);
    EXPECT_EQ(control->lastSegment, 0);
    EXPECT_EQ(control->GetFloat(5.0f), 40.0f);
    // Three keys make two segments. Time 1 is the end of segment 0, time 5 clamps to the end of
    // segment 1, and here the result is stored in value, unlike with a single key.
    EXPECT_EQ(control->lastSegment, 1);
    EXPECT_EQ(control->value, 40.0f);
}

TEST_F(KeyedFloatControls, BezierAndHermiteFormsFollowTheirTangents)
{
    // Slopes of 1 per second in ticks; the incoming one is added, so a straight line stores it negated.
    Ref<KeyedFloatControl> bezier = FloatControl({0, 1}, {0, 1});
    (*bezier->keys)[0]->outTangent = 1.0f / KeyedControl::TicksPerSecond;
    (*bezier->keys)[1]->inTangent = -1.0f / KeyedControl::TicksPerSecond;
    bezier->ComputeBezierCoefficients();
    for (float t : {0.25f, 0.5f, 0.8f})
        EXPECT_NEAR(bezier->GetFloat(t), t, 1e-5f);
    EXPECT_NEAR(bezier->EvaluateSegment(0, 0.5f), 0.5f, 1e-5f);
    bezier->ComputeBezierCoefficients(1.0f);
    EXPECT_NEAR(bezier->GetFloat(0.5f), 0.5f, 1e-3f);
    EXPECT_NE(bezier->GetFloat(0.25f), 0.25f);

    // Handles one second long with half a unit of rise: a slope of 0.5 on a 0 to 1 rise over 2 s.
    Ref<KeyedFloatControl> hermite = FloatControl({0, 2}, {0, 1});
    (*hermite->keys)[0]->outLength = 1.0f;
    (*hermite->keys)[0]->outTangent = 0.5f;
    (*hermite->keys)[1]->inLength = 1.0f;
    (*hermite->keys)[1]->inTangent = 0.5f;
    hermite->ComputeHermiteCoefficients();
    hermite->lastSegment = 0;
    for (float t : {0.5f, 1.0f, 1.5f})
        EXPECT_NEAR(hermite->EvaluateHermite(t), t * 0.5f, 1e-5f);
    // Zero-length handles give flat ends, still through both keys.
    (*hermite->keys)[0]->outLength = 0.0f;
    (*hermite->keys)[1]->inLength = 0.0f;
    // The lengths take effect only through the coefficients, so these are computed again; midway
    // the flat-ended curve still gives half the rise.
    hermite->ComputeHermiteCoefficients();
    EXPECT_NEAR(hermite->EvaluateHermite(2.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(hermite->EvaluateHermite(1.0f), 0.5f, 1e-5f);
    // The Hermite form leaves the cached segment as it finds it, where GetFloat stores the one it
    // used.
    hermite->lastSegment = 7;
    hermite->EvaluateHermite(1.0f);
    EXPECT_EQ(hermite->lastSegment, 7);
}

TEST_F(KeyedFloatControls, KeysAtOneTimeGiveFiniteValues)
{
    Ref<KeyedFloatControl> control = FloatControl({0, 0, 1}, {3, 5, 9});
    control->ComputeBezierCoefficients();
    // The first two keys share time 0, so the segment between them has no duration to divide by.
    // At that time the second key's 5 is given, before it the first key's 3.
    EXPECT_EQ(control->GetFloat(0.0f), 5.0f);
    EXPECT_EQ(control->GetFloat(-1.0f), 3.0f);
    control->ComputeHermiteCoefficients();
    EXPECT_TRUE(std::isfinite((*control->keys)[0]->c0));
    EXPECT_TRUE(std::isfinite((*control->keys)[0]->c1));
    EXPECT_TRUE(std::isfinite(control->EvaluateHermite(0.0f)));
}

TEST_F(KeyedFloatControls, KeyFromBezierReadsTheSecondComponentsScaled)
{
    Ref<FloatKey> key(SR::New<FloatKey>());
    using V2 = ME::Vector2;
    // Scaled by 100, the components are start 1, first handle 2, end 4 and second handle 3, in
    // that argument order. Even spacing makes a straight segment: c3 = 3 * (2 - 1) = 3, c2 = 3 *
    // (1 - 4 + 3) = 0 and c1 = 4 - 9 + 6 - 1 = 0. The 9s and the 123 must not enter.
    KeyedFloatControl::SetKeyFromBezier(key, V2{9, 0.01f}, V2{9, 123}, V2{9, 0.02f}, V2{9, 0.04f}, V2{9, 0.03f});
    EXPECT_NEAR(key->value, 1.0f, 1e-5f);
    EXPECT_NEAR(key->c3, 3.0f, 1e-5f);
    EXPECT_NEAR(key->c2, 0.0f, 1e-5f);
    EXPECT_NEAR(key->c1, 0.0f, 1e-5f);
}

TEST_F(KeyedVectorControls, SegmentsAndKeyEditsRecompute)
{
    Ref<DavoVector3Track> control = VectorControl({0, 1}, {Vector3{0, 0, 0}, Vector3{1, 2, 0}});
    EXPECT_TRUE(Near(control->GetVector(0.5f), Vector3{0.5f, 1.0f, 0.0f}));
    EXPECT_TRUE(Near(control->GetVector(1.0f), Vector3{1, 2, 0}));
    EXPECT_TRUE(Near(control->value, Vector3{1, 2, 0}));
    EXPECT_TRUE(Near(control->GetVector(-3.0f), Vector3{0, 0, 0}));

    // The end key goes from (1, 2, 0) to (2, 6, 0), and with the coefficients renewed by the edit
    // the middle reads (1, 3, 0).
    control->ScaleKeys(2.0f, 3.0f, 4.0f);
    EXPECT_TRUE(Near(control->GetVector(0.5f), Vector3{1.0f, 3.0f, 0.0f}));
    control->ScaleKeys(0.5f);
    EXPECT_TRUE(Near(control->GetVector(1.0f), Vector3{1.0f, 3.0f, 0.0f}));

    // The tangents move with the values, so the segment bulges far out.
    Ref<DavoVector3Track> moved = VectorControl({0, 1}, {Vector3{0, 0, 0}, Vector3{1, 0, 0}});
    moved->TranslateKeys(Vector3{1, 0, 0});
    EXPECT_TRUE(Near((*moved->keys)[0]->inTangent, Vector3{1, 0, 0}));
    EXPECT_TRUE(Near((*moved->keys)[1]->outTangent, Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(moved->GetVector(0.0f), Vector3{1, 0, 0}));
    // The moved keys are 1 and 2, so the middle alone would be 1.5; the other 1200 comes from the
    // tangents of 1, which count per tick.
    EXPECT_NEAR(moved->GetVector(0.5f).x, 1201.5f, 0.05f);

    Ref<DavoVector3Track> transformed = VectorControl({0, 1}, {Vector3{0, 0, 0}, Vector3{1, 0, 0}});
    ME::Matrix4x4 shift = ME::Matrix4x4GetIdentity();
    shift.m03 = 1.0f;
    // The matrix moves by 1 along X and gives the same 1201.5, so the tangents are transformed as
    // points, translation included, rather than as directions.
    transformed->TransformKeys(shift);
    EXPECT_NEAR(transformed->GetVector(0.5f).x, 1201.5f, 0.05f);
}

} // namespace
} // namespace spline_test
