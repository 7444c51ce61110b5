/*
 * Checks the shape component and what is built on it: default and primitive outlines, frames and
 * nearest points, the animation clock, knot editing, outlines beside a spline, layer lists, mesh
 * lookup and materials. Most tests follow one path: build a shape from Polyline curves or add a
 * primitive to a game object, set its fields, call MakeShape or an editing method, then read the
 * knots back. Fields take effect when the method runs, so MakeShape is called again after a
 * change. Handles are points in the shape's space, and the World methods convert through its
 * transform.
 */
#include "Kits/Splines/DavoLoftTerrainCarve.h"
#include "Kits/Splines/ShapePrimitives.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

// The shape component's reads, frames, nearest points and clock, and the primitives.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using ShapeEvaluation = SplineTest;
using ShapePrimitives = SplineTest;

// The default shape is a circle of four knots. Its handles stand 2 x 0.5517862 = 1.1035724 from
// their knots, the radius times the factor that ArcHandleFactor gives for a quarter turn.
TEST_F(ShapeEvaluation, DefaultCircleMatrixAndArcFactor)
{
    Ref<SplineShape> shape = Shape({});
    shape->axis = SplineShape::kAxisZ;
    shape->defaultRadius = 2.0f;
    shape->MakeShape();
    const Spline& s = *shape->Curve(0);
    ASSERT_EQ(s.KnotCount(), 4);
    EXPECT_TRUE(s.closed);
    EXPECT_TRUE(Near(s.Knot(0)->position, Vector3{2, 0, 0}));
    EXPECT_TRUE(Near(s.Knot(2)->position, Vector3{-2, 0, 0}));
    EXPECT_TRUE(Near(s.Knot(0)->handleIn, Vector3{2, -1.1035724f, 0}));
    EXPECT_TRUE(Near(s.Knot(0)->handleOut, Vector3{2, 1.1035724f, 0}));

    shape->axis = SplineShape::kAxisY;
    // The probe has unequal x and y and no z, so the result shows where both axes of the drawing
    // plane go: for the y axis setting, x stays and y turns to -z.
    EXPECT_TRUE(Near(shape->GetMatrix().Matrix4x4MultiplyPoint3x4(Vector3{1, 2, 0}), Vector3{1, 0, -2}));
    shape->axis = SplineShape::kAxisX;
    EXPECT_TRUE(Near(shape->GetMatrix().Matrix4x4MultiplyPoint3x4(Vector3{1, 2, 0}), Vector3{0, -2, 1}));

    // The tolerance is tight enough to tell this factor from the common 4/3 x tan(angle / 4),
    // which is 0.5523 at a quarter turn. Changing the formula would move the handles of existing
    // round shapes.
    EXPECT_NEAR(SplineShape::ArcHandleFactor(1.5707964f), 0.5518f, 1e-4f);
    EXPECT_NEAR(SplineShape::ArcHandleFactor(0.7853982f), 0.2652f, 1e-4f);
}

TEST_F(ShapeEvaluation, OutOfRangeReadsAndClock)
{
    Ref<SplineShape> none = Shape({});
    EXPECT_TRUE(Near(none->SampleCurve(0, true, 0.3f), Vector3{0, 0, 0}));
    EXPECT_EQ(none->CalcLength(), 0.0f);
    Ref<SplineShape> two = Shape({Polyline({{0, 0, 0}, {10, 0, 0}}), Polyline({{0, 5, 0}, {1, 5, 0}})});
    // Two curves make 2 the first index past the list. Point and length reads both fall back to
    // curve 0, here its end and its length of 10, instead of failing.
    EXPECT_TRUE(Near(two->SampleCurve(2, true, 0.3f), Vector3{10, 0, 0}));
    EXPECT_EQ(two->GetSplineLength(7), 10.0f);
    // A straight spline along +x faces -x.
    EXPECT_TRUE(Near(ME::QuaternionRotateVector(two->GetRotation(0, 0.5f), Vector3{0, 0, 1}), Vector3{-1, 0, 0}));

    // Past an open end the frame faces back along the spline, before the start forward.
    float twist = 0.0f;
    ME::Quaternion rotation;
    const Vector3 past = two->InterpolateFrame(0, 1.5f, 1.6f, true, twist, rotation);
    EXPECT_TRUE(Near(past, Vector3{15, 0, 0}));
    EXPECT_TRUE(Near(ME::QuaternionRotateVector(rotation, Vector3{0, 0, 1}), Vector3{-1, 0, 0}));
    // The second alpha is again 0.1 further on, yet this frame is half a turn from the one past
    // the end, so an object carried across both ends does not keep one heading.
    two->InterpolateFrame(0, -0.5f, -0.4f, true, twist, rotation);
    EXPECT_TRUE(Near(ME::QuaternionRotateVector(rotation, Vector3{0, 0, 1}), Vector3{1, 0, 0}));
    // World forms: the shape moved by (0, 0, 3).
    two->get_transform()->set_position(Vector3{0, 0, 3});
    int32_t knot = 0;
    Vector3 ahead;
    float alpha = 0.0f;
    // The query goes into the shape's space and the answer comes back out: (4, 1, 3) becomes (4,
    // 1, 0), whose nearest point (4, 0, 0) returns as (4, 0, 3).
    EXPECT_TRUE(Near(two->FindNearestPointWorld(Vector3{4, 1, 3}, 5, knot, ahead, alpha), Vector3{4, 0, 3}, 1e-3f));

    two->animate = true;
    two->animLoopMode = SplineShape::kLoopClamp;
    for (int i = 0; i < 200; ++i)
        two->DoUpdate();
    // How far 200 updates get depends on the frame step, so this asks for the upper limit alone.
    // Setting the time to 5 below forces the clamp, which has to land on 1 exactly.
    EXPECT_LE(two->animCycleTime, 1.0f);
    two->animTime = 5.0f;
    two->DoUpdate();
    EXPECT_EQ(two->animCycleTime, 1.0f);
}

// Compares distances, not points or alphas, because two places on a helix can be almost equally
// near a probe. The brute-force search takes 10000 steps by length, so one step is about 1e-4 of
// the length, which is also the tolerance.
TEST_F(ShapeEvaluation, NearestPointAgreesWithABruteForceSearchOnAHelix)
{
    Ref<DavoShapeHelix> helix = AddScript<DavoShapeHelix>(MakeGameObject("Helix"));
    helix->turns = 2.0f;
    helix->height = 3.0f;
    helix->MakeShape();
    const Spline& s = *helix->Curve(0);
    const Vector3 probes[] = {{1.5f, 0.2f, 0.0f}, {0.0f, 1.0f, 2.0f}, {-0.5f, 2.5f, -0.3f}, {0.3f, -1.0f, 0.9f}};
    for (const Vector3& probe : probes)
    {
        int32_t knot = -1;
        Vector3 ahead;
        float alpha = -1.0f;
        const Vector3 found = helix->FindNearestPoint(probe, 5, knot, ahead, alpha);
        float best = INFINITY;
        for (int i = 0; i <= 10000; ++i)
        {
            int32_t k = 0;
            best = std::fmin(best, std::sqrt(ME::Vector3SqrMagnitudeStatic(s.Interpolate(true, k, float(i) / 10000.0f) - probe)));
        }
        EXPECT_NEAR(std::sqrt(ME::Vector3SqrMagnitudeStatic(found - probe)), best, 1e-4f * s.length);
    }
    int32_t knot = -1;
    Vector3 ahead;
    float alpha = -1.0f;
    helix->FindNearestPoint(Vector3{1, 0, 0}, -1, knot, ahead, alpha);
    EXPECT_NEAR(alpha * 100.0f, std::round(alpha * 100.0f), 1e-3f) << "no refinement: alpha on the 0.01 grid";
    // The XZ search returns a point flattened to y = 0, although the helix rises and the probe has
    // y = 1.
    const Vector3 flat = helix->FindNearestPointXZ(Vector3{0, 1, 2}, 5, knot, ahead, alpha);
    EXPECT_EQ(flat.y, 0.0f);
}

TEST_F(ShapePrimitives, CircleArcHelixAndLine)
{
    Ref<DavoShapeCircle> circle = AddScript<DavoShapeCircle>(MakeGameObject("Circle"));
    circle->axis = SplineShape::kAxisZ;
    circle->MakeShape();
    const Spline& c = *circle->Curve(0);
    const Vector3 expected[] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    ASSERT_EQ(c.KnotCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(Near(c.Knot(i)->position, expected[i]));
        EXPECT_NEAR(std::sqrt(ME::Vector3SqrMagnitudeStatic(c.Knot(i)->handleOut - c.Knot(i)->position)), 0.5517862f, 1e-6f);
    }
    // Ten chords a quarter fall just short (0.103 %); twenty measure the curve itself.
    EXPECT_NEAR(circle->Curve(0)->CalculateLength(20), 6.2831853f, 6.2831853f * 1e-3f);

    Ref<DavoShapeArc> arc = AddScript<DavoShapeArc>(MakeGameObject("Arc"));
    arc->MakeShape();
    EXPECT_EQ(arc->Curve(0)->KnotCount(), 4);
    EXPECT_FALSE(arc->Curve(0)->closed);
    arc->pie = true;
    // A start above the end runs through 0: from 300 to 60 degrees is a sweep of 120. The four arc
    // knots come first, so knot 3 sits at 60 degrees, (0.5, 0.866, 0), and the pie adds a fifth
    // knot and closes the outline.
    arc->from = 300.0f;
    arc->to = 60.0f;
    arc->axis = SplineShape::kAxisZ;
    arc->MakeShape();
    EXPECT_EQ(arc->Curve(0)->KnotCount(), 5);
    EXPECT_TRUE(arc->Curve(0)->closed);
    EXPECT_TRUE(Near(arc->Curve(0)->Knot(3)->position, Vector3{0.5f, 0.8660254f, 0}));

    Ref<DavoShapeHelix> helix = AddScript<DavoShapeHelix>(MakeGameObject("Helix"));
    // A tenth of a turn still gets the two knots that a segment needs. A negative number of turns
    // leaves the curve in place with no knots, so callers have to check KnotCount before reading
    // one.
    helix->turns = 0.1f;
    helix->MakeShape();
    EXPECT_EQ(helix->Curve(0)->KnotCount(), 2);
    helix->turns = -1.0f;
    helix->MakeShape();
    EXPECT_EQ(helix->Curve(0)->KnotCount(), 0);

    Ref<DavoShapeLine> line = AddScript<DavoShapeLine>(MakeGameObject("Line"));
    line->points = 0;
    line->MakeShape();
    // The raised minimum is written back to the field, so the component shows the number of points
    // it really built.
    EXPECT_EQ(line->points, 2);
    const Spline& l = *line->Curve(0);
    EXPECT_NEAR(std::sqrt(ME::Vector3SqrMagnitudeStatic(l.Knot(0)->handleOut - l.Knot(0)->position)), 0.25f, 1e-6f);
}

TEST_F(ShapePrimitives, EllipsePolygonRectangleAndStar)
{
    Ref<DavoShapeEllipse> ellipse = AddScript<DavoShapeEllipse>(MakeGameObject("Ellipse"));
    ellipse->axis = SplineShape::kAxisZ;
    ellipse->width = 2.0f;
    ellipse->length = 4.0f;
    ellipse->MakeShape();
    // Length lies along x and width along y, both as full extents, so 4 and 2 put the first two
    // knots at 2 and 1.
    EXPECT_TRUE(Near(ellipse->Curve(0)->Knot(0)->position, Vector3{2, 0, 0}));
    EXPECT_TRUE(Near(ellipse->Curve(0)->Knot(1)->position, Vector3{0, 1, 0}));

    Ref<DavoShapeNGon> polygon = AddScript<DavoShapeNGon>(MakeGameObject("NGon"));
    polygon->sides = 2;
    polygon->MakeShape();
    EXPECT_EQ(polygon->sides, 3);
    EXPECT_EQ(polygon->Curve(0)->KnotCount(), 3);
    polygon->fillet = 0.1f;
    polygon->MakeShape();
    // A fillet replaces a corner with two knots, the start and end of its rounding, so three
    // corners give six. The rectangle below goes from four to eight in the same way.
    EXPECT_EQ(polygon->Curve(0)->KnotCount(), 6);

    Ref<DavoShapeRectangle> rectangle = AddScript<DavoShapeRectangle>(MakeGameObject("Rectangle"));
    rectangle->fillet = -1.0f;
    rectangle->MakeShape();
    EXPECT_EQ(rectangle->fillet, 0.0f);
    EXPECT_EQ(rectangle->Curve(0)->KnotCount(), 4);
    rectangle->fillet = 0.1f;
    rectangle->MakeShape();
    EXPECT_EQ(rectangle->Curve(0)->KnotCount(), 8);
    EXPECT_TRUE(rectangle->Curve(0)->closed);

    Ref<ZazoRavivIdiz> star = AddScript<ZazoRavivIdiz>(MakeGameObject("Star"));
    star->axis = SplineShape::kAxisZ;
    star->MakeShape();
    const Spline& s = *star->Curve(0);
    ASSERT_EQ(s.KnotCount(), 12);
    EXPECT_TRUE(Near(s.Knot(0)->position, Vector3{1, 0, 0}));
    // The twelve knots stand 30 degrees apart and alternate between the radii 1 and 2, so knot 1
    // is 2 x (cos 30, sin 30). Its incoming handle rests on the knot, which keeps the edge
    // straight.
    EXPECT_TRUE(Near(s.Knot(1)->position, Vector3{2 * 0.8660254f, 1, 0}));
    EXPECT_TRUE(Near(s.Knot(1)->handleIn, s.Knot(1)->position));
    EXPECT_TRUE(s.closed);
}

} // namespace
} // namespace spline_test

namespace spline_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;
using ShapeEditing = SplineTest;

TEST_F(ShapeEditing, AutoCurveAndScale)
{
    Ref<SplineShape> shape = Shape({Polyline({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, true),
                                    Polyline({{0, 0, 0}, {2, 0, 0}})});
    shape->AutoCurve(shape->Curve(0));
    // Knot 0 of the closed curve has the segment midpoints (0.5, -0.5, 0) and (0.5, 0.5, 0) around
    // it. They differ by (0, 1, 0), and the smoothness in force here takes 0.375 of that to either
    // side.
    EXPECT_TRUE(Near(shape->Curve(0)->Knot(0)->handleIn, Vector3{1, -0.375f, 0}));
    EXPECT_TRUE(Near(shape->Curve(0)->Knot(0)->handleOut, Vector3{1, 0.375f, 0}));
    shape->smoothness = 1.0f;
    shape->AutoCurve(shape->Curve(1));
    const Spline& open = *shape->Curve(1);
    EXPECT_TRUE(Near(open.Knot(0)->handleIn, Vector3{-1, 0, 0}));
    EXPECT_TRUE(Near(open.Knot(0)->handleOut, Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(open.Knot(1)->handleIn, Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(open.Knot(1)->handleOut, Vector3{3, 0, 0}));

    // The first argument is the spline to start from, and the factor is multiplied by the vector
    // per axis: x = 2 becomes 2 x 2 x -1 = -4.
    shape->ScaleSplines(1, 2.0f, Vector3{-1, 1, 1});
    EXPECT_TRUE(Near(shape->Curve(0)->Knot(0)->position, Vector3{1, 0, 0})) << "before start: untouched";
    EXPECT_TRUE(Near(open.Knot(1)->position, Vector3{-4, 0, 0}));
}

TEST_F(ShapeEditing, KnotsAppendMoveAndAnimateWithTheirTracks)
{
    Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), Polyline({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}, true)});
    const Vector3 before = shape->GetKnotOutVec(0, 1);
    shape->AddKnot(0, Vector3{3, 0, 0});
    EXPECT_TRUE(Near(shape->GetKnotInVec(0, 3), Vector3{0, 0, 0})) << "appended with zero handles";
    EXPECT_TRUE(Near(shape->GetKnotOutVec(0, 1), before)) << "an open spline changes no other knot";
    shape->AddKnot(1, Vector3{0, 0, 2});
    EXPECT_FALSE(Near(shape->GetKnotOutVec(1, 2), Vector3{2, 0, 2})) << "a closed spline re-smooths the knot before";
    EXPECT_EQ(shape->AddKnot(5, Vector3{0, 0, 0}), 0.0f);

    shape->MoveKnot(1, 0, Vector3{1, 1, 1});
    EXPECT_TRUE(Near(shape->GetKnotPos(1, 0), Vector3{1, 1, 1}));
    Ref<DavoAnimatedKnot> ids(SR::New<DavoAnimatedKnot>());
    // Handles are numbered three to a knot, on through the splines. Number 17 is handle 2 of the
    // sixth knot; spline 0 now has four knots, so that is knot 1 of spline 1. Eight knots end at
    // number 23, which puts 27 out of range.
    ASSERT_TRUE(shape->FindHandleIds(3 * 5 + 2, ids));
    EXPECT_EQ(ids->spline, 1);
    EXPECT_EQ(ids->knot, 1);
    EXPECT_EQ(ids->handle, 2);
    {
        LogCapture log;
        EXPECT_FALSE(shape->FindHandleIds(3 * 9, ids));
        const std::string text = log.Text();
        // Compares the first line of the log alone, so text that the logger adds after the message
        // does not matter.
        EXPECT_EQ(text.substr(0, text.find('\n')), SplineShape::kHandleNotFound);
    }

    // A track driving knot 0's point of spline 0 is scaled with the knots and played by the clock.
    Ref<DavoVector3Track> track(SR::New<DavoVector3Track>());
    track->keyTimes = DavoVector3Track::FloatArray::New(1);
    // One key time goes with three points, and the first of them is the value that gets played.
    // Scaling by 3 turns (0, 1, 0) into (0, 3, 0). Knot 0 itself sits at the origin, which scaling
    // cannot move, so the position read after DoUpdate has to come from the scaled track.
    track->keyPoints = DavoVector3Track::PointArray::New(3);
    (*track->keyPoints)[0] = Vector3{0, 1, 0};
    Ref<DavoAnimatedKnot> entry(SR::New<DavoAnimatedKnot>());
    entry->handle = 1;
    entry->track = track;
    shape->Curve(0)->animations = Spline::AnimatedKnotList::New();
    shape->Curve(0)->animations->Add(entry);
    shape->ScaleShape(3.0f);
    EXPECT_TRUE(Near(shape->GetKnotPos(0, 3), Vector3{9, 0, 0}));
    shape->animate = true;
    shape->DoUpdate();
    EXPECT_TRUE(Near(shape->GetKnotPos(0, 0), Vector3{0, 3, 0}));

    shape->RotateSpline(0, true, Vector3{0, 90, 0});
    EXPECT_TRUE(Near(shape->GetKnotPos(0, 3), Vector3{0, 0, -9}, 1e-3f));
    shape->CentreShape(0, 1.0f, Vector3{1, 1, 1});
    // Centring works on the mean of the knots of both splines together, so the sum runs over the
    // whole shape; a single spline may still lie off the origin.
    Vector3 sum{0, 0, 0};
    int count = 0;
    for (int32_t i = 0; i < shape->CurveCount(); ++i)
        for (int32_t k = 0; k < shape->Curve(i)->KnotCount(); ++k, ++count)
            sum = sum + shape->GetKnotPos(i, k);
    EXPECT_TRUE(Near(sum * (1.0f / float(count)), Vector3{0, 0, 0}));
}

} // namespace
} // namespace spline_test

namespace spline_test
{
namespace
{
using namespace Kits::Splines;
using ShapeOutline = SplineTest;

TEST_F(ShapeOutline, OutlinesRunBesideTheSplineByHalfTheOffset)
{
    // An open straight run along +x: the outline lies half the offset to the side (-z for +x).
    Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}})});
    // The outline is appended as a new curve and its length is returned. Its knots match the
    // source one for one, which lets the loop below compare them by index.
    const float length = SplineShape::OutlineSpline(shape, 0, true, 2.0f);
    ASSERT_EQ(shape->CurveCount(), 2);
    const Spline& outline = *shape->Curve(1);
    ASSERT_EQ(outline.KnotCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(outline.Knot(i)->position, shape->Curve(0)->Knot(i)->position + Vector3{0, 0, -1}, 1e-3f));
    EXPECT_NEAR(length, 10.0f, 1e-3f);
    EXPECT_FALSE(outline.closed);

    // A closed square pushed outwards: corners mitred to sqrt(2) x half the offset.
    Ref<SplineShape> square = Shape({Polyline({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}}, true)});
    SplineShape::OutlineSpline(square, 0, true, 2.0f);
    const Spline& ring = *square->Curve(1);
    EXPECT_TRUE(ring.closed);
    const Vector3 corner = ring.Knot(0)->position;
    // Half the offset is 1 on both sides that meet at the corner, so the corner moves 1 along x
    // and 1 along z, a distance of sqrt(1 + 1). ME comes from the first block, as a reopened
    // unnamed namespace is the same one.
    EXPECT_NEAR(std::sqrt(ME::Vector3SqrMagnitudeStatic(corner - Vector3{0, 0, 0})), std::sqrt(2.0f), 1e-2f);
    EXPECT_NEAR(SplineShape::OutlineSegmentLength(square->Curve(0), 0, 0.0f, 1.0f, 0.0f), 4.0f, 1e-4f);

    // Without halve there is no offset.
    Ref<Spline> same(Mirel::ScriptRuntime::New<Spline>());
    DavoLoftTerrainCarve::BuildOutlineSpline(shape->Curve(0), same, false, 2.0f);
    EXPECT_TRUE(Near(same->Knot(1)->position, Vector3{5, 0, 0}));
}

// Tags are numbered by spline and knot: 10 to 12, 20 and 21, 30 to 32. Copying into spline 2 comes
// before copying into spline 1; the other way round, spline 2 would receive 10 and 11 through
// spline 1 and its expected values would change.
TEST_F(ShapeEditing, KnotTagsCopyFromThePreviousSplineOnly)
{
    Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), Polyline({{0, 1, 0}, {1, 1, 0}}),
                                    Polyline({{0, 2, 0}, {1, 2, 0}, {2, 2, 0}})});
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t k = 0; k < shape->Curve(i)->KnotCount(); ++k)
            shape->Curve(i)->Knot(k)->materialId = 10 * (i + 1) + k;
    shape->CopyKnotValues(0);
    shape->CopyKnotValues(3);
    EXPECT_EQ(shape->Curve(0)->Knot(2)->materialId, 12) << "no spline before the first, none past the end";
    shape->CopyKnotValues(2);
    EXPECT_EQ(shape->Curve(2)->Knot(0)->materialId, 20);
    EXPECT_EQ(shape->Curve(2)->Knot(1)->materialId, 21);
    EXPECT_EQ(shape->Curve(2)->Knot(2)->materialId, 32) << "past the shorter spline's knots";
    shape->CopyKnotValues(1);
    EXPECT_EQ(shape->Curve(1)->Knot(1)->materialId, 11);
}

// LimitHandles acts when the two handles of a segment are together longer than the segment and one
// is longer than the other. Lengths of 0.3 and 0.3 on a segment of 1 stay, and so do 0.8 and 0.8,
// since neither is the longer. Otherwise both inner handles end up 0.125 from their knots, and the
// outer handle of the knot with the longer one is replaced too: -0.25 is half of the other
// handle's (-0.5, 0, 0). A result still at (9, 9, 9) shows a handle left alone.
TEST_F(ShapeEditing, LimitHandlesShortensTheLongerSideOfAnOverlongSegment)
{
    struct Case
    {
        const char* name;
        Vector3 out0, in1;
        float factor;
        Vector3 in0, wantOut0, wantIn1, out1;
    };
    // Knots at (0,0,0) and (1,0,0); the other handles of each knot start at (9, 9, 9).
    const Vector3 keep{9, 9, 9};
    const Case cases[] = {
        {"short handles", {0.3f, 0, 0}, {0.7f, 0, 0}, 0.5f, keep, {0.3f, 0, 0}, {0.7f, 0, 0}, keep},
        {"equal lengths", {0.8f, 0, 0}, {0.2f, 0, 0}, 0.5f, keep, {0.8f, 0, 0}, {0.2f, 0, 0}, keep},
        // |w| 2 > |A| 0.5: v = (in1 - P0) x (0.5 x 0.5) = (0.125, 0, 0).
        {"outgoing longer", {2, 0, 0}, {0.5f, 0, 0}, 0.5f, {-0.25f, 0, 0}, {0.125f, 0, 0}, {0.875f, 0, 0}, keep},
        // |A| 2 > |w| 0.5: v = (out0 - P1) x (0.5 x 0.5) = (-0.125, 0, 0); u = out0 - P0.
        {"incoming longer", {0.5f, 0, 0}, {-1, 0, 0}, 0.5f, keep, {0.125f, 0, 0}, {0.875f, 0, 0}, {1.25f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Spline> spline = Polyline({{0, 0, 0}, {1, 0, 0}});
        spline->Knot(0)->handleIn = keep;
        spline->Knot(0)->handleOut = c.out0;
        spline->Knot(1)->handleIn = c.in1;
        spline->Knot(1)->handleOut = keep;
        SplineShape::LimitHandles(spline, 0, c.factor);
        SplineShape::LimitHandles(spline, 1, c.factor); // the last knot starts no segment
        EXPECT_TRUE(Near(spline->Knot(0)->handleIn, c.in0));
        EXPECT_TRUE(Near(spline->Knot(0)->handleOut, c.wantOut0));
        EXPECT_TRUE(Near(spline->Knot(1)->handleIn, c.wantIn1));
        EXPECT_TRUE(Near(spline->Knot(1)->handleOut, c.out1));
    }
}

TEST_F(ShapeEditing, WorldPointsBecomeKnotsInTheShapesSpace)
{
    Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {1, 0, 0}})});
    shape->get_transform()->set_position(Vector3{10, 0, 0});
    shape->get_transform()->set_localScale(Vector3{2, 2, 2});
    Ref<SplineShape::PointArray> world(SplineShape::PointArray::New(3));
    (*world)[0] = Vector3{10, 0, 0};
    (*world)[1] = Vector3{14, 0, 0};
    (*world)[2] = Vector3{14, 0, 4};
    // The call replaces the two old knots. The position is taken off before the scale is divided
    // out: (14, 0, 4) becomes (4, 0, 4) and then (2, 0, 2).
    shape->SetSplineFromWorldPoints(0, world, true);
    const Spline& s = *shape->Curve(0);
    ASSERT_EQ(s.KnotCount(), 3);
    EXPECT_TRUE(s.closed);
    EXPECT_TRUE(Near(s.Knot(1)->position, Vector3{2, 0, 0}));
    EXPECT_TRUE(Near(s.Knot(2)->position, Vector3{2, 0, 2}));
    EXPECT_FALSE(Near(s.Knot(1)->handleIn, s.Knot(1)->position)) << "handles from the automatic curve";
    shape->SetSplineFromWorldPoints(1, world, false);
    EXPECT_EQ(shape->CurveCount(), 1) << "no spline 1: nothing";
}

// Reads the stored settings before a line here sets one, so a changed initial value in the
// component shows up as a failure.
TEST_F(ShapeEvaluation, StoredSettingsKeepTheirDefaults)
{
    Ref<SplineShape> shape = Shape({});
    EXPECT_FLOAT_EQ(shape->settingColour5.a, 0.5f);
    EXPECT_FLOAT_EQ(shape->settingColour2.r, 0.1f);
    EXPECT_TRUE(Near(shape->settingVector1, Vector3{1, 1, 1}));
    EXPECT_TRUE(shape->settingFlag1 && shape->settingFlag8 && shape->settingFlag9);
    EXPECT_FALSE(shape->settingFlag4 || shape->settingFlag7 || shape->settingFlag10);
    EXPECT_EQ(shape->settingInt2, 4);
    EXPECT_EQ(shape->settingValue11, 0);
    EXPECT_FLOAT_EQ(shape->settingFloat4, 88.0f);
    EXPECT_FLOAT_EQ(shape->settingFloat9, 1.0f);
    EXPECT_FLOAT_EQ(shape->uvScale3.y, 1.0f);
    EXPECT_EQ(shape->GetHelpURL()->ToUTF8(), SplineShape::kHelpPage);
}

TEST_F(ShapeEvaluation, LayerListsAndPathLayerPlaces)
{
    Ref<LoftObject> loft = AddScript<LoftObject>(MakeGameObject("Loft"));
    Ref<FixedLayer> fixed = AddScript<FixedLayer>(loft->get_gameObject());
    fixed->layerName = System::String::New("fixed");
    Ref<SweptSectionLayer> swept = AddScript<SweptSectionLayer>(loft->get_gameObject());
    swept->layerName = System::String::New("road");
    // The swept layer stands in the array twice. Entries run from 0 to 2, so -1 and 3 lie outside
    // and give -1; index 0, where the fixed layer stands, gives -1 as well, and so does a null
    // loft.
    loft->layers = LoftObject::LayerArray::New(3);
    (*loft->layers)[0] = fixed;
    (*loft->layers)[1] = swept;
    (*loft->layers)[2] = swept;

    struct Case
    {
        int32_t index, want;
    };
    for (const Case c : {Case{-1, -1}, Case{0, -1}, Case{1, 0}, Case{2, 1}, Case{3, -1}})
        EXPECT_EQ(DavoShapeUtils::PathLayerIndex(loft, c.index), c.want) << c.index;
    EXPECT_EQ(DavoShapeUtils::PathLayerIndex(Ref<LoftObject>(), 0), -1);

    // The names start with the entry for no layer, so a layer's place in this list is one more
    // than its place among the layers. The swept layer appears once here, although the array holds
    // it twice.
    Ref<DavoShapeUtils::StringArray> names = DavoShapeUtils::ComponentNames(loft);
    ASSERT_EQ(names->GetLength(), 3);
    EXPECT_EQ((*names)[0]->ToUTF8(), DavoShapeUtils::kNoLayer);
    EXPECT_EQ((*names)[1]->ToUTF8(), "fixed");
    EXPECT_EQ((*names)[2]->ToUTF8(), "road");
    Ref<DavoShapeUtils::ContentArray> labels = DavoShapeUtils::ComponentLabels(loft);
    ASSERT_EQ(labels->GetLength(), 3);
    EXPECT_EQ((*labels)[2]->get_text()->ToUTF8(), "road");
    EXPECT_EQ(DavoShapeUtils::ComponentLabels(Ref<ME::Component>())->GetLength(), 1);

    // A column vector's x axis turns to (0, -1, 0) at a quarter turn.
    const ME::Matrix4x4 m = DavoShapeUtils::RotateZMatrix(1.5707964f);
    EXPECT_TRUE(Near(m.Matrix4x4MultiplyVector(Vector3{1, 0, 0}), Vector3{0, -1, 0}));
}

// The steps follow the order of preference: nothing gives null, a skinned renderer alone supplies
// its mesh, and a filter added later takes over. Meshes are compared by pointer, so an equal copy
// would not pass.
TEST_F(ShapeEvaluation, MeshLookupPrefersTheFilterOverTheSkinnedRenderer)
{
    Ref<ME::GameObject> object = MakeGameObject("Meshes");
    EXPECT_TRUE(SplineMeshUtility::GetSharedMesh(object).IsNull());
    EXPECT_TRUE(SplineMeshUtility::GetMesh(object).IsNull());
    Ref<ME::Mesh> skinned(SR::New<ME::Mesh>());
    object->AddComponent<ME::SkinnedMeshRenderer>()->set_sharedMesh(skinned);
    EXPECT_EQ(SplineMeshUtility::GetSharedMesh(object).Get(), skinned.Get());
    EXPECT_EQ(SplineMeshUtility::GetMesh(object).Get(), skinned.Get());
    Ref<ME::Mesh> filtered(SR::New<ME::Mesh>());
    Ref<ME::MeshFilter> filter = object->AddComponent<ME::MeshFilter>();
    filter->set_sharedMesh(filtered);
    EXPECT_EQ(SplineMeshUtility::GetSharedMesh(object).Get(), filtered.Get());
    // In play the filter's own instance, else the shared mesh.
    Ref<ME::Mesh> own = SplineMeshUtility::GetMesh(object);
    ASSERT_FALSE(own.IsNull());
    EXPECT_EQ(own.Get(), ME::Application::get_isPlaying() ? filter->get_mesh().Get() : filtered.Get());
}

using SplineShapeServices = SplineTest;

TEST_F(SplineShapeServices, KnotsFromPointsLengthsNearestPointsAndMaterials)
{
    Ref<SplineShape> shape = Shape({Polyline({Vector3{0, 0, 0}, Vector3{3, 0, 0}})});
    EXPECT_NEAR(shape->CalcLength(), 3.0f, 1e-4f);
    Ref<SplineShape::PointArray> points = SplineShape::PointArray::New(3);
    (*points)[0] = Vector3{0, 0, 0};
    (*points)[1] = Vector3{1, 0, 0};
    (*points)[2] = Vector3{2, 0, 0};
    for (int32_t bad : {-1, 1})
    {
        // A bad index is ignored as a whole: no curve is added, curve 0 keeps its two knots, and
        // the request to close does not reach it.
        shape->SetSplineFromPoints(bad, points, true);
        EXPECT_EQ(shape->CurveCount(), 1);
        EXPECT_EQ(shape->Curve(0)->KnotCount(), 2);
        EXPECT_FALSE(shape->Curve(0)->closed);
    }
    // An empty array is a valid request. It clears the knots and the length but keeps the curve,
    // so the next call can fill index 0 again.
    shape->SetSplineFromPoints(0, SplineShape::PointArray::New(0), false);
    EXPECT_EQ(shape->Curve(0)->KnotCount(), 0);
    EXPECT_EQ(shape->Curve(0)->length, 0.0f);
    EXPECT_EQ(shape->CalcLength(), 0.0f);

    shape->SetSplineFromPoints(0, points, false);
    EXPECT_NEAR(shape->CalcLength(), 2.0f, 1e-3f);
    shape->get_transform()->set_position(Vector3{10, 0, 0});
    int32_t knot = 0;
    Vector3 ahead{};
    float alpha = 0.0f;
    const Vector3 nearest = shape->FindNearestPointWorld(Vector3{11.5f, 4, 0}, 5, knot, ahead, alpha);
    EXPECT_TRUE(Near(nearest, Vector3{11.5f, 0, 0}, 1e-2f));
    // The point ahead lies further along the run, which goes towards +x, so its x has to exceed
    // that of the nearest point.
    EXPECT_GT(ahead.x, 11.5f);

    shape->meshType = SplineShape::kMeshBox;
    shape->material1 = Ref<ME::Material>(SR::New<ME::Material>());
    // One material in three slots is enough, because the mesh type decides how many the renderer
    // gets: one for a box, three for a fill. Changing meshType alone does nothing to the renderer
    // until ApplyMaterials runs again.
    shape->material2 = shape->material3 = shape->material1;
    shape->ApplyMaterials();
    EXPECT_EQ(shape->GetComponent<ME::Renderer>()->get_sharedMaterials()->GetLength(), 1);
    shape->meshType = SplineShape::kMeshFill;
    shape->ApplyMaterials();
    EXPECT_EQ(shape->GetComponent<ME::Renderer>()->get_sharedMaterials()->GetLength(), 3);
}

} // namespace
} // namespace spline_test
