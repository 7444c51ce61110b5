/*
 * Checks the spline kit's numeric behaviour, from one segment up to a whole shape, against values
 * that can be worked out by hand from the knots. Test curves come from Arch or from the Polyline
 * and Shape helpers, and points are compared with Near. A lookup along a segment reads the sample
 * tables that the length pass fills and falls back to the plain cubic without them, so a curve has
 * to be measured after it is built. The suite names are aliases of one fixture, SplineTest.
 */
#include "Kits/Splines/Easing.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineKnot.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Kits/Splines/SplineShape.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using SplineKnotEvaluation = SplineTest;
using SplineInterpolation = SplineTest;
using SplineShapeSampling = SplineTest;
using SplineMatrixHelpers = SplineTest;
using SplineEasing = SplineTest;

// A curved segment: knot 0 at the origin, knot 1 at (4, 0, 0), handles raised.
Ref<Spline> Arch()
{
    // AddKnot takes the position, then the incoming and the outgoing handle, both as points and
    // not as offsets. The outer handles rest on their knots because an open segment does not use
    // them. Measuring before the return fills the sample tables that Interpolate needs.
    Ref<Spline> spline(SR::New<Spline>());
    spline->AddKnot(Vector3{0, 0, 0}, Vector3{0, 0, 0}, Vector3{1, 2, 0});
    spline->AddKnot(Vector3{4, 0, 0}, Vector3{3, 2, 0}, Vector3{4, 0, 0});
    spline->CalculateLength();
    return spline;
}

TEST_F(SplineKnotEvaluation, TableEndsHoldWhereTheCubicExtrapolates)
{
    Ref<Spline> spline = Arch();
    Ref<SplineKnot> first = spline->Knot(0);
    Ref<SplineKnot> next = spline->Knot(1);
    EXPECT_TRUE(Near(first->Interpolate(next, 0.0f), first->position));
    EXPECT_TRUE(Near(first->Interpolate(next, 1.0f), next->position));
    // Past the end: the table stops at its last sample, the cubic goes on.
    EXPECT_TRUE(Near(first->Interpolate(next, 1.5f), next->position));
    EXPECT_TRUE(Near(first->Interpolate(next, -0.5f), first->position));
    // At t = 1.5 the weights of the four control points are -0.125, 1.125, -3.375 and 3.375, which
    // gives (4.5, -4.5, 0), far from knot 1 at (4, 0, 0).
    const Vector3 extrapolated = first->Bezier(next, 1.5f);
    EXPECT_FALSE(Near(extrapolated, next->position, 0.1f));
    // Without a table (missing or empty) the point is the cubic's, extrapolation included.
    Ref<SplineKnot> bare = SplineKnot::New(first->position, first->handleIn, first->handleOut);
    EXPECT_TRUE(Near(bare->Interpolate(next, 1.5f), extrapolated));
    // A table of length zero has to count as no table, since it has no first sample to read.
    bare->sampleLengths = SplineKnot::FloatArray::New(0);
    EXPECT_TRUE(Near(bare->Interpolate(next, 0.3f), first->Bezier(next, 0.3f)));
}

// The segment is 8 long with both handles on their knots. At t = 0.25 the table gives x = 2, while
// the cubic gives 8 x 0.15625 = 1.25, so code that needs even spacing has to go through the table.
TEST_F(SplineKnotEvaluation, StraightSegmentIsEvenThroughTheTableAndNotThroughTheCubic)
{
    Ref<Spline> spline = Polyline({Vector3{0, 0, 0}, Vector3{8, 0, 0}});
    Ref<SplineKnot> a = spline->Knot(0);
    Ref<SplineKnot> b = spline->Knot(1);
    const float fractions[] = {0.1f, 0.25f, 0.5f, 0.8f};
    for (float t : fractions)
    {
        SCOPED_TRACE(t);
        EXPECT_TRUE(Near(a->Interpolate(b, t), Vector3{8.0f * t, 0, 0}));
        // Handles on the ends: smoothstep-like spacing, exact only at the middle.
        const float s = t * t * (3.0f - 2.0f * t);
        EXPECT_TRUE(Near(a->Bezier(b, t), Vector3{8.0f * s, 0, 0}));
    }
}

TEST_F(SplineKnotEvaluation, TangentIsTheCubicsDerivative)
{
    Ref<Spline> spline = Arch();
    Ref<SplineKnot> a = spline->Knot(0);
    Ref<SplineKnot> b = spline->Knot(1);
    const float fractions[] = {0.0f, 0.3f, 0.7f, 1.0f};
    for (float t : fractions)
    {
        SCOPED_TRACE(t);
        // The central difference steps outside 0 to 1 when t is 0 or 1. That works because Bezier
        // extrapolates; Interpolate would hold at the ends and halve the slope there.
        const float h = 1e-3f;
        const Vector3 numeric = (a->Bezier(b, t + h) - a->Bezier(b, t - h)) * (1.0f / (2.0f * h));
        EXPECT_TRUE(Near(a->Tangent(b, t), numeric, 2e-2f));
    }
}

TEST_F(SplineKnotEvaluation, KeyedCurvesGiveBackTheKnotAtItsTime)
{
    Ref<KnotAnimationCurves> curves(SR::New<KnotAnimationCurves>());
    Ref<SplineKnot> knot = SplineKnot::New(Vector3{1, 2, 3}, Vector3{4, 5, 6}, Vector3{7, 8, 9});
    curves->AddKeys(knot, 2.0f);
    Ref<SplineKnot> read = SplineKnot::New(Vector3{}, Vector3{}, Vector3{});
    curves->Evaluate(read, 2.0f);
    EXPECT_TRUE(Near(read->position, knot->position));
    EXPECT_TRUE(Near(read->handleIn, knot->handleIn));
    EXPECT_TRUE(Near(read->handleOut, knot->handleOut));
    // The constructor's key at time 0 is all zeros.
    curves->Evaluate(read, 0.0f);
    EXPECT_TRUE(Near(read->handleOut, Vector3{0, 0, 0}));
    // With the zero key gone, the key at time 2 is the one left, and an earlier time reads its
    // value instead of blending.
    curves->RemoveKeys(0);
    curves->Evaluate(read, 0.0f);
    EXPECT_TRUE(Near(read->position, knot->position));
}

// Without length lookup, alpha times the number of knots gives the knot index plus the fraction of
// its segment. With three knots, alpha 0.5 becomes 1.5: knot 1, halfway to knot 2, x = 15. Closed,
// 5/6 becomes 2.5, halfway from x = 20 back to 0. Alpha 1 on the closed spline reports knot 2 at
// the end of its segment, so the index stays inside the list.
TEST_F(SplineInterpolation, ByKnotAlphaIsAFractionOfTheKnotCount)
{
    struct Case
    {
        bool closed;
        float alpha;
        Vector3 point;
        int32_t knot;
    };
    // Knots at x = 0, 10, 20 (and back to 0 when closed).
    const Case cases[] = {
        {false, 0.0f, {0, 0, 0}, 0},        {false, 0.5f, {15, 0, 0}, 1},
        {false, 0.7f, {20, 0, 0}, 2},       // (n - 1) / n and beyond: the last knot
        {false, 2.0f / 3.0f, {20, 0, 0}, 2}, {false, 1.0f, {20, 0, 0}, 2},
        {true, 0.5f, {15, 0, 0}, 1},        {true, 1.0f, {0, 0, 0}, 2},
        {true, 5.0f / 6.0f, {10, 0, 0}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.closed << " " << c.alpha);
        Ref<Spline> spline = Polyline({Vector3{0, 0, 0}, Vector3{10, 0, 0}, Vector3{20, 0, 0}}, c.closed);
        int32_t knot = -1;
        EXPECT_TRUE(Near(spline->Interpolate(false, knot, c.alpha), c.point));
        EXPECT_EQ(knot, c.knot);
    }
}

TEST_F(SplineInterpolation, LengthPassBuildsTheTablesAndTheTotal)
{
    Ref<Spline> open = Polyline({Vector3{0, 0, 0}, Vector3{3, 4, 0}, Vector3{3, 4, 5}});
    EXPECT_NEAR(open->length, 10.0f, 1e-4f);
    EXPECT_NEAR(open->Knot(0)->lengthAtEnd, 5.0f, 1e-4f);
    EXPECT_NEAR(open->Knot(1)->segmentLength, 5.0f, 1e-4f);
    // The tables hold running totals from the start of the spline: the second one starts at 5, the
    // length of the 3-4-5 segment before it. Eleven samples bound ten steps.
    ASSERT_EQ(open->Knot(1)->sampleLengths->GetLength(), 11);
    EXPECT_NEAR((*open->Knot(1)->sampleLengths)[0], 5.0f, 1e-4f);
    EXPECT_TRUE(Near((*open->Knot(1)->samplePoints)[10], Vector3{3, 4, 5}));
    // By length: the middle of the whole curve is the knot between the two segments.
    int32_t knot = -1;
    EXPECT_TRUE(Near(open->Interpolate(true, knot, 0.5f), Vector3{3, 4, 0}));

    // Fewer than one segment measures nothing; a closed single knot loops onto itself.
    EXPECT_EQ(Polyline({Vector3{1, 1, 1}})->length, 0.0f);
    EXPECT_EQ(Polyline({})->length, 0.0f);
    Ref<Spline> loop(SR::New<Spline>());
    loop->AddKnot(Vector3{0, 0, 0}, Vector3{-1, 1, 0}, Vector3{1, 1, 0});
    loop->closed = true;
    EXPECT_GT(loop->CalculateLength(), 0.0f);
    EXPECT_EQ(loop->Knot(0)->sampleLengths->GetLength(), 11);
    // Zero or negative sample counts measure each segment by its chord.
    Ref<Spline> chord = Arch();
    // A count of -3 leaves two samples, the ends of the segment. The result is the chord from (0,
    // 0, 0) to (4, 0, 0), shorter than the arch itself.
    chord->subdivs = -3;
    EXPECT_NEAR(chord->CalculateLength(), 4.0f, 1e-4f);
    EXPECT_EQ(chord->Knot(0)->sampleLengths->GetLength(), 2);
}

TEST_F(SplineInterpolation, KnotDistanceOutsideTheListIsZero)
{
    Ref<Spline> spline = Polyline({Vector3{0, 0, 0}, Vector3{3, 4, 0}});
    EXPECT_NEAR(spline->KnotDistance(0, 1), 5.0f, 1e-5f);
    EXPECT_EQ(spline->KnotDistance(0, 2), 0.0f);
    EXPECT_EQ(spline->KnotDistance(-1, 0), 0.0f);
    int32_t knot = 7;
    EXPECT_TRUE(Near(Polyline({})->Interpolate(true, knot, 0.5f), Vector3{0, 0, 0}));
}

TEST_F(SplineInterpolation, TwistBlendsBetweenKnotsAndHoldsAtTheEnd)
{
    Ref<Spline> spline = Polyline({Vector3{0, 0, 0}, Vector3{10, 0, 0}, Vector3{20, 0, 0}});
    spline->Knot(1)->twist = 90.0f;
    spline->Knot(2)->twist = 30.0f;
    EXPECT_NEAR(spline->TwistAt(0.25f), 45.0f, 1e-3f);
    // The end is read slightly short of alpha 1: 0.0002 of a segment whose twist falls by 60
    // leaves 0.012 above 30. The tolerance of 0.01 is smaller than that, so a blend that reached
    // exactly 30 would fail here.
    EXPECT_NEAR(spline->TwistAt(1.0f), 30.0f + 60.0f * 0.0002f, 1e-2f);
    EXPECT_NEAR(spline->TwistAt(2.0f), spline->TwistAt(1.0f), 1e-5f);
    spline->twistMode = 1;
    // Alpha 0.125 of the length is a quarter of the first segment. Mode 1 eases with a cosine,
    // which gives about 13.2, where the linear mode would give 22.5.
    EXPECT_NEAR(spline->TwistAt(0.125f), 90.0f * (1.0f - std::cos(3.14159265f * 0.25f)) * 0.5f, 1e-3f);
    float twist = -1.0f;
    int32_t knot = -1;
    spline->twistMode = 0;
    spline->InterpolateTwist(true, knot, twist, 0.75f);
    EXPECT_NEAR(twist, 60.0f, 1e-3f);
}

TEST_F(SplineShapeSampling, OpenEndsContinueStraightAndClosedCurvesWrap)
{
    Ref<SplineShape> shape = Shape({Polyline({Vector3{0, 0, 0}, Vector3{10, 0, 0}}),
                                    Polyline({Vector3{0, 0, 0}, Vector3{10, 0, 0}, Vector3{10, 10, 0}}, true)});
    EXPECT_TRUE(Near(shape->SampleCurve(0, true, -0.5f), Vector3{-5, 0, 0}));
    EXPECT_TRUE(Near(shape->SampleCurve(0, true, 1.5f), Vector3{15, 0, 0}));
    EXPECT_TRUE(Near(shape->SampleCurve(0, true, 1.0f), Vector3{10, 0, 0}));
    const float wrapped[][2] = {{-0.25f, 0.75f}, {2.25f, 0.25f}, {-1.0f, 0.0f}};
    for (const auto& w : wrapped)
    {
        SCOPED_TRACE(w[0]);
        EXPECT_TRUE(Near(shape->SampleCurve(1, true, w[0]), shape->SampleCurve(1, true, w[1])));
    }
    // A curve index past the list samples the end of curve 0, whatever the alpha.
    EXPECT_TRUE(Near(shape->SampleCurve(5, true, -3.0f), Vector3{10, 0, 0}));
    float twist = 0.0f;
    EXPECT_TRUE(Near(shape->SampleCurveTwist(2, true, twist, 0.2f), Vector3{10, 0, 0}));
    // Through the spline's own extended query the same rules hold.
    int32_t knot = -1;
    EXPECT_TRUE(Near(shape->Curve(0)->InterpolateExtended(true, knot, -0.5f), Vector3{-5, 0, 0}));
    EXPECT_TRUE(Near(shape->Curve(1)->InterpolateExtended(true, knot, 1.25f),
                     shape->Curve(1)->InterpolateExtended(true, knot, 0.25f)));

    Ref<SplineShape> empty = Shape({});
    EXPECT_TRUE(Near(empty->SampleCurve(0, true, 0.5f), Vector3{0, 0, 0}));
    // A marker value: with no curves there is no twist to report, and the caller's variable has to
    // stay as it was.
    twist = 7.0f;
    empty->SampleCurveTwist(0, true, twist, 0.5f);
    EXPECT_EQ(twist, 7.0f);
}

// The second argument is the number of refinement passes after a scan in steps of 0.01; a negative
// number leaves the scan's result. The point ahead lies 0.01 further in alpha, which is 0.1 on a
// length of 10: 3.337 gives 3.437.
TEST_F(SplineShapeSampling, NearestPointRefinesOnTheSelectedCurve)
{
    Ref<SplineShape> shape = Shape({Polyline({Vector3{0, 0, 0}, Vector3{10, 0, 0}})});
    // Length-true, so that alpha is x / 10.
    shape->Curve(0)->constantSpeed = true;
    int32_t knot = -1;
    Vector3 ahead;
    float alpha = -1.0f;
    const Vector3 found = shape->FindNearestPoint(Vector3{3.337f, 2, 0}, 3, knot, ahead, alpha);
    EXPECT_TRUE(Near(found, Vector3{3.337f, 0, 0}, 1e-3f));
    EXPECT_NEAR(alpha, 0.3337f, 1e-4f);
    EXPECT_TRUE(Near(ahead, Vector3{3.437f, 0, 0}, 1e-3f));
    // No refinement: the nearest of the hundredths.
    shape->FindNearestPoint(Vector3{3.337f, 2, 0}, -4, knot, ahead, alpha);
    EXPECT_NEAR(alpha, 0.33f, 1e-5f);
}

// Handles follow the line between the midpoints of the adjoining segments, at half the smoothness
// times their difference: 0.5 x 0.5 x (2, 0, 2) = (0.5, 0, 0.5) either side of knot 1. An end knot
// has one midpoint, so its mirror image serves as the other: for knot 0, (-2, 0, 0) and (2, 0, 0)
// differ by 4, which gives a handle 1 long.
TEST_F(SplineShapeSampling, AutoCurveSetsOppositeHandlesAndTheLength)
{
    Ref<Spline> corner = Polyline({Vector3{0, 0, 0}, Vector3{4, 0, 0}, Vector3{4, 0, 4}});
    Ref<SplineShape> shape = Shape({corner});
    shape->smoothness = 0.5f;
    const float length = shape->AutoCurve(corner);
    EXPECT_EQ(length, corner->length);
    EXPECT_GT(length, 0.0f);
    // Knot 1 between midpoints (2, 0, 0) and (4, 0, 2): handles along their difference.
    EXPECT_TRUE(Near(corner->Knot(1)->handleIn, Vector3{3.5f, 0, -0.5f}));
    EXPECT_TRUE(Near(corner->Knot(1)->handleOut, Vector3{4.5f, 0, 0.5f}));
    // The start mirrors the first segment; the end continues the last one.
    EXPECT_TRUE(Near(corner->Knot(0)->handleOut, Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(corner->Knot(2)->handleOut, Vector3{4, 0, 5}));
    EXPECT_TRUE(Near(corner->Knot(2)->handleIn, Vector3{4, 0, 3}));
}

// An outline of n points gives n - 2 triangles, 4 for the six points of the L, and none below
// three points. Triangles that overlap or cross the notch would push the sum away from 3 x 1 + 1 x
// 2 = 5.
TEST_F(SplineShapeSampling, OutlinesTriangulateIntoTheirArea)
{
    struct Case
    {
        std::vector<Vector3> outline;
        int32_t triangles;
        float area;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, 2, 4.0f},
        {{{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, 2, 4.0f},                        // the other turn
        {{{0, 0, 0}, {3, 0, 0}, {3, 0, 1}, {1, 0, 1}, {1, 0, 3}, {0, 0, 3}}, 4, 5.0f},  // an L
        {{{0, 0, 0}, {1, 0, 0}}, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.outline.size());
        Ref<SplineMeshUtility::PointArray> points = SplineMeshUtility::PointArray::New(int32_t(c.outline.size()));
        for (size_t i = 0; i < c.outline.size(); ++i)
            (*points)[int32_t(i)] = c.outline[i];
        // Starts null: Triangulate supplies the list, and for the two-point outline it is empty
        // rather than null.
        Ref<SplineMeshUtility::IndexList> indices;
        SplineMeshUtility::Triangulate(points, indices);
        ASSERT_EQ(indices->Count(), c.triangles * 3);
        float area = 0.0f;
        for (int32_t t = 0; t < indices->Count(); t += 3)
        {
            const Vector3 a = (*points)[(*indices)[t]], b = (*points)[(*indices)[t + 1]], d = (*points)[(*indices)[t + 2]];
            // The magnitude has no sign, so outlines of either turn pass. It is also independent
            // of the plane, which matters because the second outline lies in z = 0 and the others
            // in y = 0.
            area += ME::Vector3MagnitudeStatic(ME::Vector3Cross(b - a, d - a)) * 0.5f;
        }
        EXPECT_NEAR(area, c.area, 1e-4f);
    }
    Vector3 lo, hi;
    EXPECT_TRUE(Near(SplineMeshUtility::PointBounds(nullptr, lo, hi), Vector3{0, 0, 0}));
}

// Gives the sixteen elements distinct values, so an edit to the wrong one shows. Memory order from
// m00 runs down the columns: m10 gets 2, m30 gets 4 and m33 gets 16.
ME::Matrix4x4 Numbered()
{
    ME::Matrix4x4 m;
    for (int i = 0; i < 16; ++i)
        (&m.m00)[i] = float(i + 1);
    return m;
}

TEST_F(SplineMatrixHelpers, FramesAndTranslationsEditInPlace)
{
    ME::Matrix4x4 m = Numbered();
    MatrixHelpers::SetTranslationRotation(m, Vector3{1, 2, 3}, ME::Quaternion{0, 0, 0, 1});
    ME::Matrix4x4 expected = ME::Matrix4x4GetIdentity();
    expected.m03 = 1;
    expected.m13 = 2;
    expected.m23 = 3;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((&m.m00)[i], (&expected.m00)[i]) << i;

    // Column 3's last element is never touched.
    m = Numbered();
    MatrixHelpers::SetTranslation(m, 7, 8, 9);
    MatrixHelpers::ClearTranslation(m);
    EXPECT_EQ(m.m03, 0.0f);
    EXPECT_EQ(m.m23, 0.0f);
    EXPECT_EQ(m.m33, 16.0f);
    EXPECT_EQ(m.m00, 1.0f);

    m = Numbered();
    // The translation is multiplied on the left, so row 0 gains 1 x row 3. On the right it would
    // change column 3 instead and leave m00 at 1.
    MatrixHelpers::Translate(m, 1, 0, 0);
    EXPECT_EQ(m.m00, 1.0f + 4.0f); // row 0 gains row 3
    EXPECT_EQ(m.m10, 2.0f);
}

// The usual rotation for column vectors has its minus sign at (1, 2), (2, 0) and (0, 1). Here
// those elements are positive, so putting in a standard rotation routine would reverse the
// direction of turning.
TEST_F(SplineMatrixHelpers, AxisRotationsUseTheKitsSigns)
{
    const float quarter = 3.14159265f / 2.0f;
    struct Case
    {
        void (*rotate)(ME::Matrix4x4&, float);
        int positiveRow, positiveColumn, negativeRow, negativeColumn;
    };
    const Case cases[] = {
        {&MatrixHelpers::RotateX, 1, 2, 2, 1},
        {&MatrixHelpers::RotateY, 2, 0, 0, 2},
        {&MatrixHelpers::RotateZ, 0, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
        c.rotate(m, quarter);
        EXPECT_NEAR(m.Matrix4x4GetItem(c.positiveRow, c.positiveColumn), 1.0f, 1e-6f);
        EXPECT_NEAR(m.Matrix4x4GetItem(c.negativeRow, c.negativeColumn), -1.0f, 1e-6f);
    }
    // Rotate is X, then Y, then Z, each pre-multiplied; zero angles change nothing.
    ME::Matrix4x4 m = Numbered();
    MatrixHelpers::Rotate(m, 0, 0, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((&m.m00)[i], float(i + 1));
    // The reference is built one axis at a time. Rotations about different axes do not commute, so
    // three unequal angles make a changed order show.
    ME::Matrix4x4 stepwise = Numbered();
    MatrixHelpers::RotateX(stepwise, 0.3f);
    MatrixHelpers::RotateY(stepwise, 0.5f);
    MatrixHelpers::RotateZ(stepwise, 0.7f);
    m = Numbered();
    MatrixHelpers::Rotate(m, 0.3f, 0.5f, 0.7f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ((&m.m00)[i], (&stepwise.m00)[i]);
    // m still holds the rotated numbers, so m22 = 1 and m03 = 0 show that the roll matrix replaces
    // the contents instead of multiplying them.
    MatrixHelpers::SetRollMatrix(m, quarter);
    EXPECT_NEAR(m.m01, 1.0f, 1e-6f);
    EXPECT_NEAR(m.m10, -1.0f, 1e-6f);
    EXPECT_EQ(m.m22, 1.0f);
    EXPECT_EQ(m.m03, 0.0f);
}

TEST_F(SplineEasing, EveryCurveButStepRunsFromStartToEndThroughTheMiddle)
{
    Ref<Easing> easing(SR::New<Easing>());
    const float a = 2.0f;
    const float b = 6.0f;
    for (int32_t kind = 0; kind <= 8; ++kind)
    {
        SCOPED_TRACE(kind);
        easing->SetKind(kind);
        // The exponential curve leaves 2^-10 at its ends.
        const float tolerance = kind == Easing::kExponential ? (b - a) * 1e-3f : 1e-5f;
        // For the exponential curve 4 x 2^-10 is about 0.0039, just inside its tolerance of 0.004.
        EXPECT_NEAR(easing->Ease(a, b, 0.0f), a, tolerance);
        EXPECT_NEAR(easing->Ease(a, b, 1.0f), b, tolerance);
        EXPECT_NEAR(easing->Ease(a, b, 0.5f), (a + b) * 0.5f, 1e-5f);
    }
    // The default curve is the step, for any kind outside the table.
    for (int32_t kind : {9, -1})
    {
        easing->SetKind(kind);
        EXPECT_EQ(easing->Ease(a, b, 0.49f), a);
        EXPECT_EQ(easing->Ease(a, b, 0.5f), b);
    }
    easing->SetKind(Easing::kBack);
    // The back curve dips below the start and rises above the end, so a caller cannot count on a
    // result between a and b.
    EXPECT_LT(easing->Ease(a, b, 0.1f), a);
    EXPECT_GT(easing->Ease(a, b, 0.9f), b);
    // Only linear clamps.
    easing->SetKind(Easing::kLinear);
    EXPECT_EQ(easing->Ease(a, b, 1.5f), b);
    // A new object holds kind 0.
    Ref<Easing> fresh(SR::New<Easing>());
    // Three is 2 + 4 x 0.25, the linear value, so a new object is linear until SetKind is called.
    EXPECT_EQ(fresh->Ease(a, b, 0.25f), 3.0f);
}

} // namespace
} // namespace spline_test
