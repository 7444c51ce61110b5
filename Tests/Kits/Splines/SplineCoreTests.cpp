/*
 * Checks the curve core from the bottom up: matrix edits and small math helpers first, then
 * splines read, measured and edited, and last the stored poses that animate them. Most expected
 * values come from straight polylines, whose lengths and points can be worked out by hand. A
 * spline's lengths and sample tables are filled by CalculateLength, so a test that changes knots,
 * subdivisions or the closed flag calls it again before relying on a length. Degenerate input,
 * such as coincident knots or a single one, must still give finite results.
 */
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineAnimation.h"
#include "Kits/Splines/SplineKnot.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The curve core: matrix edits, the small mesh and math helpers, splines and their key poses.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using MatrixEdits = SplineTest;
using MeshMathHelpers = SplineTest;
using SplineLookups = SplineTest;
using SplineEdits = SplineTest;
using SplinePoses = SplineTest;

Vector3 Column(const ME::Matrix4x4& m, int c)
{
    // The matrix lies in memory column by column, so column c starts at float 4 x c: column 2 is
    // floats 8, 9 and 10. The fourth float, the bottom row, is left out.
    const float* e = &m.m00 + 4 * c;
    return Vector3{e[0], e[1], e[2]};
}

TEST_F(MatrixEdits, ArraysScalesAndRotationSigns)
{
    ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
    Ref<MatrixHelpers::FloatArray> values = MatrixHelpers::FloatArray::New(15);
    for (int i = 0; i < 15; ++i)
        (*values)[i] = float(i + 1);
    MatrixHelpers::SetFromArray(m, values);
    EXPECT_EQ(m.m00, 1.0f) << "15 values leave the matrix as it was";
    // Values past the sixteenth are ignored, and the order is by column: value 1 goes to m10 and
    // value 4 to m01.
    values = MatrixHelpers::FloatArray::New(20);
    for (int i = 0; i < 20; ++i)
        (*values)[i] = float(i);
    MatrixHelpers::SetFromArray(m, values);
    EXPECT_EQ(m.m10, 1.0f);
    EXPECT_EQ(m.m01, 4.0f);
    EXPECT_EQ(m.m33, 15.0f);

    // Translate after Scale moves by the unscaled amounts; the translation option scales again.
    m = ME::Matrix4x4GetIdentity();
    MatrixHelpers::Scale(m, false, 2, 3, 4);
    MatrixHelpers::Translate(m, 1, 1, 1);
    EXPECT_TRUE(Near(MatrixHelpers::GetTranslation(m), Vector3{1, 1, 1}));
    // With the flag set the translation is scaled twice, so y becomes 1 x 3 x 3 = 9.
    MatrixHelpers::Scale(m, true, 2, 3, 4);
    EXPECT_TRUE(Near(MatrixHelpers::GetTranslation(m), Vector3{4, 9, 16}));

    const float h = 1.5707964f;
    ME::Matrix4x4 x = ME::Matrix4x4GetIdentity(), y = x, z = x, r = x;
    MatrixHelpers::RotateX(x, h);
    MatrixHelpers::RotateY(y, h);
    MatrixHelpers::RotateZ(z, h);
    MatrixHelpers::Rotate(r, 0, 0, h);
    // These signs are the transpose of the usual column-vector form, where a positive turn about x
    // has -sin in m12. Swapping them would reverse the direction of a turn.
    EXPECT_NEAR(x.m12, 1.0f, 1e-6f);
    EXPECT_NEAR(x.m21, -1.0f, 1e-6f);
    EXPECT_NEAR(y.m02, -1.0f, 1e-6f);
    EXPECT_NEAR(y.m20, 1.0f, 1e-6f);
    EXPECT_NEAR(z.m01, 1.0f, 1e-6f);
    EXPECT_NEAR(z.m10, -1.0f, 1e-6f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((&r.m00)[i], (&z.m00)[i]);
}

TEST_F(MatrixEdits, LookAtBuildsAnOrthonormalFrameEvenStraightUp)
{
    struct Case
    {
        Vector3 to;
        const char* what;
    };
    // Straight up and straight down are the hard cases: the view direction is parallel to the
    // world's up, so their cross product vanishes and can't supply the right axis.
    const Case cases[] = {{{0, 0, 5}, "ahead"}, {{3, 1, -2}, "oblique"}, {{0, 4, 0}, "straight above"},
                          {{0, -4, 0}, "straight below"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ME::Matrix4x4 m;
        MatrixHelpers::LookAt(m, Vector3{0, 0, 0}, c.to);
        const Vector3 right = Column(m, 0), up = Column(m, 1), f = Column(m, 2);
        EXPECT_TRUE(Near(f, ME::Vector3NormalizeStatic(c.to)));
        EXPECT_NEAR(std::sqrt(ME::Vector3SqrMagnitudeStatic(right)), 1.0f, 1e-5f);
        EXPECT_NEAR(std::sqrt(ME::Vector3SqrMagnitudeStatic(up)), 1.0f, 1e-5f);
        EXPECT_NEAR(ME::Vector3Dot(right, f), 0.0f, 1e-5f);
        EXPECT_NEAR(ME::Vector3Dot(up, f), 0.0f, 1e-5f);
        EXPECT_TRUE(Near(MatrixHelpers::GetTranslation(m), Vector3{0, 0, 0}));
    }
    ME::Matrix4x4 m;
    // A frame can be orthonormal and still be mirrored or rolled. Looking along +z must give the
    // plain x and y axes, which settles the signs.
    MatrixHelpers::LookAt(m, Vector3{0, 0, 0}, Vector3{0, 0, 1});
    EXPECT_TRUE(Near(Column(m, 0), Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(Column(m, 1), Vector3{0, 1, 0}));
}

TEST_F(MeshMathHelpers, ComparisonsWaveExtentsAndNearest)
{
    // On a tie the later axis wins: (1, 1, 0) gives 1 and three equal values give 2.
    EXPECT_EQ(SplineMeshUtility::LargestAxis(1, 1, 0), 1);
    EXPECT_EQ(SplineMeshUtility::LargestAxis(2, 2, 2), 2);
    EXPECT_EQ(SplineMeshUtility::LargestAxis(3, 1, 2), 0);
    EXPECT_EQ(SplineMeshUtility::MaxOf3(1, 5, 3), 5.0f);
    // The component is chosen by its size but returned with its sign.
    EXPECT_EQ(SplineMeshUtility::MaxAbsComponent(-5, 3, 1), -5.0f);
    EXPECT_TRUE(std::isfinite(SplineMeshUtility::Wave(0.3f, 0, 1, 0, 0, 0)));
    // With a fourth argument of 1, 0.25 is a quarter of the wave, where the sine peaks and the
    // result is the full 2. The call before passes 0 there and must still be finite.
    EXPECT_NEAR(SplineMeshUtility::Wave(0.25f, 0, 2, 1, 0, 0), 2.0f, 1e-5f);

    Ref<SplineMeshUtility::PointList> points = SplineMeshUtility::PointList::New();
    points->Add(Vector3{2, 3, 4});
    Vector3 lo, hi;
    EXPECT_TRUE(Near(SplineMeshUtility::Extents(points, lo, hi), Vector3{0, 0, 0}));
    EXPECT_TRUE(Near(lo, Vector3{2, 3, 4}));
    EXPECT_TRUE(Near(hi, Vector3{2, 3, 4}));

    points->Clear();
    points->Add(Vector3{3, 0, 0});
    points->Add(Vector3{10, 0, 0});
    EXPECT_EQ(SplineMeshUtility::FindNearest(points, false, false, 0, 0, 0, 4.0f, 1.0f), -1) << "3 units: 9 > 4";
    // The limit is a squared distance and is itself within reach: 9 accepts a point 3 away.
    EXPECT_EQ(SplineMeshUtility::FindNearest(points, false, false, 0, 0, 0, 9.0f, 1.0f), 0);
    // Mirrored x and halved scale: (-20, 0, 0) / 2 becomes (10, 0, 0).
    EXPECT_EQ(SplineMeshUtility::FindNearest(points, true, true, -20, 0, 0, 1.0f, 2.0f), 1);

    Ref<SplineMeshUtility::PointArray> control = SplineMeshUtility::PointArray::New(4);
    (*control)[0] = Vector3{0, 0, 0};
    (*control)[1] = Vector3{1, 2, 0};
    (*control)[2] = Vector3{3, 2, 0};
    (*control)[3] = Vector3{4, 0, 0};
    // A knot takes its position, then the handle in, then the handle out, so these two carry the
    // same four control points. At t 1.4 both forms must also agree beyond the end.
    Ref<SplineKnot> a = SplineKnot::New((*control)[0], (*control)[0], (*control)[1]);
    Ref<SplineKnot> b = SplineKnot::New((*control)[3], (*control)[2], (*control)[3]);
    for (float t : {0.0f, 0.3f, 1.0f, 1.4f})
        EXPECT_TRUE(Near(SplineMeshUtility::BezierPoint(control, t), a->Bezier(b, t)));
}

TEST_F(SplineLookups, ByKnotCountsKnotsOnOpenSplines)
{
    // Alpha is multiplied by the 3 knots here, not by the 2 segments: 0.7 gives 2.1, past the last
    // segment, and reads as the last knot, while 0.5 gives 1.5, the middle of segment 1.
    Ref<Spline> s = Polyline({{0, 0, 0}, {2, 0, 0}, {2, 4, 0}});
    int32_t knot = -1;
    EXPECT_TRUE(Near(s->Interpolate(false, knot, 0.7f), Vector3{2, 4, 0}));
    EXPECT_EQ(knot, 2);
    EXPECT_TRUE(Near(s->Interpolate(false, knot, 0.5f), s->InterpSegment(1, 0.5f)));
    EXPECT_EQ(knot, 1);
    Ref<Spline> loop = Polyline({{0, 0, 0}, {2, 0, 0}, {2, 4, 0}}, true);
    EXPECT_TRUE(Near(loop->Interpolate(false, knot, 1.0f), Vector3{0, 0, 0}));

    // A count below 1 is raised to 1, which leaves two sample lengths, the segment's start and
    // end. Straight edges need no more for 2 + 4 = 6.
    EXPECT_EQ(s->CalculateLength(-3), s->length);
    EXPECT_EQ(s->subdivs, 1);
    EXPECT_EQ(s->CalculateLength(0), 6.0f);
    EXPECT_EQ(s->Knot(0)->sampleLengths->GetLength(), 2);
    EXPECT_EQ(s->KnotDistance(0, 5), 0.0f);
}

TEST_F(SplineLookups, ByKnotReadsAFractionOfTheKnotsOrOfTheSegments)
{
    struct Case
    {
        bool closed;
        KnotAlpha reading;
        float alpha;
        int32_t segment;
        float t;
    };
    // OfKnots multiplies alpha by 3 for both splines, OfSegments by 2 when open and 3 when closed,
    // so on the open one 0.8 becomes 2.4 or 1.6. Alpha 1 gives t 1 on the last segment and not the
    // start of one after it.
    const Case cases[] = {
        {false, KnotAlpha::OfKnots, 0.5f, 1, 0.5f},    {false, KnotAlpha::OfKnots, 0.8f, 2, 0.4f},
        {false, KnotAlpha::OfKnots, 1.0f, 2, 1.0f},    {false, KnotAlpha::OfSegments, 0.5f, 1, 0.0f},
        {false, KnotAlpha::OfSegments, 0.8f, 1, 0.6f}, {false, KnotAlpha::OfSegments, 1.0f, 1, 1.0f},
        {true, KnotAlpha::OfKnots, 0.8f, 2, 0.4f},     {true, KnotAlpha::OfSegments, 0.8f, 2, 0.4f},
    };
    for (const Case& c : cases)
    {
        Ref<Spline> s = Polyline({{0, 0, 0}, {2, 0, 0}, {2, 4, 0}}, c.closed);
        int32_t segment = -1;
        float t = -1.0f;
        s->LocateByKnot(c.alpha, segment, t, c.reading);
        EXPECT_EQ(segment, c.segment) << c.closed << " " << int(c.reading) << " " << c.alpha;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.closed << " " << int(c.reading) << " " << c.alpha;
    }
    int32_t segment = -1;
    float t = -1.0f;
    Polyline({{1, 1, 1}})->LocateByKnot(0.5f, segment, t, KnotAlpha::OfSegments);
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(t, 0.0f);
}

TEST_F(SplineLookups, DegenerateLengthsAndTheSingleKnotLoop)
{
    Ref<Spline> empty(SR::New<Spline>());
    EXPECT_EQ(empty->CalculateLength(), 0.0f);
    Ref<Spline> one = Polyline({{1, 1, 1}});
    EXPECT_EQ(one->length, 0.0f);
    Ref<Spline> loop(SR::New<Spline>());
    // A single closed knot makes a segment from itself to itself, and its two handles pull that
    // into a loop with a length. Eleven samples are 10 subdivisions plus the start.
    loop->AddKnot(Vector3{0, 0, 0}, Vector3{2, 1, 0}, Vector3{0, 1, 0});
    loop->closed = true;
    EXPECT_GT(loop->CalculateLength(), 0.0f);
    EXPECT_EQ(loop->Knot(0)->lengthAtEnd, loop->length);
    EXPECT_EQ(loop->Knot(0)->sampleLengths->GetLength(), 11);
}

TEST_F(SplineLookups, CoincidentKnotsGiveFinitePoints)
{
    // Two knots on one point make a segment of no length, which is read as its start.
    for (bool constantSpeed : {false, true})
    {
        for (bool closed : {false, true})
        {
            // The first segment has length 0. Open, the total is 1; closed, the way back adds
            // another 1. The point at x 0.5 is then 0.5 of the way along, or 0.25.
            Ref<Spline> s = Polyline({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, closed);
            s->constantSpeed = constantSpeed;
            s->CalculateLength();
            EXPECT_NEAR(s->length, closed ? 2.0f : 1.0f, 1e-4f);
            int32_t knot = -1;
            for (float alpha : {0.0f, 0.25f, 0.5f, 1.0f})
            {
                const Vector3 p = s->Interpolate(true, knot, alpha);
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                    << "constant speed " << constantSpeed << " closed " << closed << " at " << alpha;
                EXPECT_TRUE(std::isfinite(s->TwistAt(alpha)));
            }
            EXPECT_TRUE(Near(s->Interpolate(true, knot, 0.0f), Vector3{0, 0, 0}));
            EXPECT_TRUE(Near(s->Interpolate(true, knot, closed ? 0.25f : 0.5f), Vector3{0.5f, 0, 0}, 1e-3f));
        }
    }
}

TEST_F(SplineLookups, ExtendedReadsContinueStraightOrWrap)
{
    Ref<Spline> open = Polyline({{0, 0, 0}, {10, 0, 0}});
    int32_t knot = -1;
    EXPECT_TRUE(Near(open->InterpolateExtended(true, knot, -0.5f), Vector3{-5, 0, 0}));
    EXPECT_EQ(knot, 0);
    EXPECT_TRUE(Near(open->InterpolateExtended(true, knot, 1.5f), Vector3{15, 0, 0}));
    Ref<Spline> loop = Polyline({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, true);
    for (float a : {0.25f, 0.75f})
    {
        const Vector3 in = loop->InterpolateExtended(true, knot, a);
        EXPECT_TRUE(Near(loop->InterpolateExtended(true, knot, a + 1.0f), in));
        EXPECT_TRUE(Near(loop->InterpolateExtended(true, knot, a - 1.0f), in));
    }
    // By length on a straight two-knot spline: 30 % along it.
    Ref<Spline> bent(SR::New<Spline>());
    // The handles crowd the curve towards its far end: read by plain t, 0.3 lies near x 6. Reading
    // by length needs the sample table, so CalculateLength follows the change of subdivs, and 200
    // steps bring the result within 0.001 of 3.
    bent->AddKnot(Vector3{0, 0, 0}, Vector3{0, 0, 0}, Vector3{9, 0, 0});
    bent->AddKnot(Vector3{10, 0, 0}, Vector3{9.5f, 0, 0}, Vector3{10, 0, 0});
    bent->subdivs = 200;
    bent->constantSpeed = true;
    bent->CalculateLength();
    EXPECT_TRUE(Near(bent->Interpolate(true, knot, 0.3f), Vector3{3, 0, 0}, 1e-3f));
}

TEST_F(SplineLookups, TwistAreaAndContainment)
{
    Ref<Spline> s = Polyline({{0, 0, 0}, {10, 0, 0}});
    s->Knot(0)->twist = 0.0f;
    s->Knot(1)->twist = 90.0f;
    EXPECT_NEAR(s->TwistAt(1.0f), 90.0f * 0.9999f, 1e-3f) << "open splines clamp to 0.9999";
    s->twistMode = 1;
    EXPECT_NEAR(s->TwistAt(0.5f), 45.0f, 1e-3f);
    EXPECT_NEAR(Spline::CosineLerp(0, 10, 0.25f), 10.0f * (1.0f - std::cos(3.14159265f * 0.25f)) * 0.5f, 1e-5f);

    Ref<Spline> square = Polyline({{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}}, true);
    // The sign depends on which way round the knots run, so the size is compared. Contains ignores
    // height, which is why a y of 7 is inside. Once open, the spline has no area and contains
    // nothing.
    EXPECT_NEAR(std::fabs(square->Area()), 4.0f, 1e-5f);
    EXPECT_TRUE(square->Contains(Vector3{1, 7, 1}));
    EXPECT_FALSE(square->Contains(Vector3{3, 0, 1}));
    square->closed = false;
    EXPECT_FALSE(square->Contains(Vector3{1, 0, 1}));
    EXPECT_EQ(square->Area(), 0.0f);
}

TEST_F(SplineEdits, ReverseCentreCopyAndMatrixKnots)
{
    Ref<Spline> s(SR::New<Spline>());
    s->AddKnot(Vector3{0, 0, 0}, Vector3{-1, 0, 0}, Vector3{1, 0, 0})->twist = 30.0f;
    s->AddKnot(Vector3{4, 0, 0}, Vector3{3, 0, 0}, Vector3{5, 0, 0})->option = true;
    s->CalculateLength();
    // The copy keeps the option flag and the segment's end length, but not the twist. Its sample
    // table is null until CalculateLength runs on it, and its animation is a separate object.
    Ref<Spline> copy = Spline::Copy(s);
    EXPECT_EQ(copy->KnotCount(), 2);
    EXPECT_TRUE(copy->Knot(1)->option);
    EXPECT_EQ(copy->Knot(0)->twist, 0.0f);
    EXPECT_EQ(copy->Knot(0)->lengthAtEnd, s->Knot(0)->lengthAtEnd);
    EXPECT_TRUE(copy->Knot(0)->sampleLengths.IsNull());
    EXPECT_NE(copy->splineAnim.GetObject(), s->splineAnim.GetObject());

    // Reversing swaps the handles as well as the order: the old handle out at 5 is now the handle
    // in. The twist of 30 is not carried along.
    EXPECT_NEAR(s->Reverse(), 4.0f, 1e-5f);
    EXPECT_TRUE(Near(s->Knot(0)->position, Vector3{4, 0, 0}));
    EXPECT_TRUE(Near(s->Knot(0)->handleIn, Vector3{5, 0, 0}));
    EXPECT_TRUE(Near(s->Knot(0)->handleOut, Vector3{3, 0, 0}));
    EXPECT_EQ(s->Knot(1)->twist, 0.0f);

    // The knots' middle, (2, 0, 0), goes to the origin before the scale of 2 is applied: the
    // position becomes (4 - 2) x 2 = 4 and the handle (1 - 2) x 2 = -2.
    s->Centre(Vector3{2, 2, 2});
    EXPECT_TRUE(Near(s->Knot(0)->position, Vector3{4, 0, 0}));
    EXPECT_TRUE(Near(s->Knot(1)->handleIn, Vector3{-2, 0, 0}));
    s->SetHeight(3.0f);
    EXPECT_EQ(s->Knot(1)->handleOut.y, 3.0f);

    ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
    MatrixHelpers::Translate(m, 0, 1, 0);
    // The matrix moves the handles too, so the handle out at (2, 0, 0) rises to y 1.
    Ref<SplineKnot> k = s->AddKnot(m, Vector3{1, 0, 0}, Vector3{0, 0, 0}, Vector3{2, 0, 0});
    EXPECT_TRUE(Near(k->handleOut, Vector3{2, 1, 0}));
}

TEST_F(SplinePoses, KeysAreAddedOverwrittenAndRestored)
{
    Ref<Spline> s = Polyline({{0, 0, 0}, {1, 0, 0}});
    DavoSplineAnim& anim = *s->splineAnim;
    anim.AddKey(s, 0.0f);
    EXPECT_EQ(anim.NumKeys(), 1);
    s->Knot(1)->position = Vector3{5, 0, 0};
    anim.AddKey(s, 1.0f);
    // A key at a time already taken is overwritten: the pose with x 3 replaces the one with 5 and
    // the count stays 2.
    s->Knot(1)->position = Vector3{3, 0, 0};
    anim.AddKey(s, 1.0f);
    EXPECT_EQ(anim.NumKeys(), 2);
    EXPECT_EQ(anim.FindKey(1.0f), 1);
    EXPECT_EQ(anim.FindKey(0.5f), -1);

    // SetState writes the stored pose into the spline's knots and returns the length that results.
    EXPECT_NEAR(anim.SetState(s, 0), 1.0f, 1e-5f);
    EXPECT_TRUE(Near(s->Knot(1)->position, Vector3{1, 0, 0}));
    EXPECT_NEAR(anim.SetState(s, 1), 3.0f, 1e-5f);
    EXPECT_TRUE(Near(s->Knot(1)->position, Vector3{3, 0, 0}));

    // The argument's type picks the overload: an integer is a key's index, ignored when out of
    // range, and a float is a key's time.
    anim.RemoveKey(5);
    EXPECT_EQ(anim.NumKeys(), 2);
    EXPECT_EQ(anim.GetKeyTime(5), 0.0f);
    anim.RemoveKey(1.0f);
    EXPECT_EQ(anim.NumKeys(), 1);
}

TEST_F(SplinePoses, VectorTrackFollowsItsKeysAndEdits)
{
    Ref<DavoVector3Track> track(SR::New<DavoVector3Track>());
    EXPECT_TRUE(Near(track->GetVector3(1.0f), Vector3{0, 0, 0}));
    track->Move(Vector3{1, 1, 1});
    track->keyTimes = DavoVector3Track::FloatArray::New(2);
    // Three points belong to each key. They are equal here, so the value eases between the keys
    // but is still half way at the middle, (0 + 4) / 2 = 2; outside the keys the nearest one
    // holds.
    track->keyPoints = DavoVector3Track::PointArray::New(6);
    (*track->keyTimes)[1] = 2.0f;
    const Vector3 points[6] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 0, 0}};
    for (int i = 0; i < 6; ++i)
        (*track->keyPoints)[i] = points[i];
    EXPECT_TRUE(Near(track->GetVector3(-1.0f), Vector3{0, 0, 0}));
    EXPECT_TRUE(Near(track->GetVector3(1.0f), Vector3{2, 0, 0}));
    EXPECT_TRUE(Near(track->GetVector3(3.0f), Vector3{4, 0, 0}));
    // Both edits change the stored points, so the end goes from 4 to 2 and then up by 1.
    track->Scale(0.5f);
    track->Move(Vector3{0, 1, 0});
    EXPECT_TRUE(Near(track->GetVector3(2.0f), Vector3{2, 1, 0}));
}

} // namespace
} // namespace spline_test
