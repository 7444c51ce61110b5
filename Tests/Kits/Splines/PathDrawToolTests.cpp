/*
 * Drives the drawing tools through Step, which takes the press, the release, whether the ray hit
 * and the hit point, so no mouse is needed. A press on a hit creates a numbered object whose
 * spline starts with two knots, drag steps move the last knot or add new ones by distance
 * travelled, and the release finishes the shape or destroys it. Objects that are checked after the
 * release are taken from the tool before it.
 */
#include "Kits/Splines/SplineKnot.h"
#include "Kits/Splines/Tools/PathDrawTool.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// The mouse-drawn shape tools, driven frame by frame with the button and the ray's hit.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using SplineShapeDrawTools = SplineTest;

// Presses at the first point, drags through the rest, releases at the last.
void Stroke(ShapeDrawTool& tool, const std::vector<Vector3>& points)
{
    // The points must not be empty. The last one is sent twice, once as a drag and once with the
    // release.
    tool.Step(true, false, true, points.front());
    for (size_t i = 1; i < points.size(); ++i)
        tool.Step(false, false, true, points[i]);
    tool.Step(false, true, true, points.back());
}

TEST_F(SplineShapeDrawTools, AClickWithoutADragDestroysItsObject)
{
    Ref<PathDrawTool> tool = AddScript<PathDrawTool>(MakeGameObject("Pen"));
    // A press whose ray hits nothing starts no drawing.
    tool->Step(true, false, false, Vector3{});
    EXPECT_FALSE(tool->drawing);
    tool->Step(true, false, true, Vector3{1, 0, 1});
    ASSERT_TRUE(tool->drawing);
    // Kept here because the release sets the tool's own reference to null.
    Ref<ME::GameObject> drawn = tool->currentObject;
    EXPECT_EQ(drawn->get_name()->ToUTF8(), "Pen_0");
    // The press lays both knots at once: the first stays and the second follows the drag.
    EXPECT_EQ(tool->currentSpline->KnotCount(), 2);
    EXPECT_FALSE(tool->CanFinish());
    tool->Step(false, true, true, Vector3{1, 0, 1});
    EXPECT_FALSE(tool->drawing);
    EXPECT_TRUE(tool->currentObject.IsNull());
    // The frame's own Update would read the mouse, which these tests have none of.
    tool->set_enabled(false);
    // The object is checked only once a frame has run after the release.
    Frame();
    EXPECT_FALSE(ME::IsAlive(Ref<ME::Object>(drawn.Get())));
}

TEST_F(SplineShapeDrawTools, KnotsNeedMoreThanTheSpacingAndTheExcessCarriesOver)
{
    Ref<PathDrawTool> tool = AddScript<PathDrawTool>(MakeGameObject("Pen"));
    tool->closeShapes = false;
    // Without an offset the knots lie exactly on the hit points, so positions can be compared
    // directly.
    tool->surfaceOffset = 0.0f;
    tool->Step(true, false, true, Vector3{0, 0, 0});
    tool->Step(false, false, true, Vector3{1, 0, 0});
    // Exactly the spacing: the last knot moves, none is added.
    EXPECT_EQ(tool->currentSpline->KnotCount(), 2);
    EXPECT_TRUE(Near(tool->currentSpline->Knot(1)->position, Vector3{1, 0, 0}));
    tool->Step(false, false, true, Vector3{1.5f, 0, 0});
    EXPECT_EQ(tool->currentSpline->KnotCount(), 3);
    // The distance reached 1.5, more than the spacing of 1, so a knot was added and 0.5 is left
    // over. The step to 2.0 brings it to exactly 1.0, which is not enough; the step to 2.1 brings
    // it to 1.1 and adds the fourth knot.
    EXPECT_NEAR(tool->distanceSinceKnot, 0.5f, 1e-5f);
    tool->Step(false, false, true, Vector3{2.0f, 0, 0});
    EXPECT_EQ(tool->currentSpline->KnotCount(), 3);
    tool->Step(false, false, true, Vector3{2.1f, 0, 0});
    EXPECT_EQ(tool->currentSpline->KnotCount(), 4);
}

TEST_F(SplineShapeDrawTools, StrokesCloseNearTheirStartAndNamesCount)
{
    struct Case
    {
        bool closeShapes;
        std::vector<Vector3> corners;
        // Knots the release removes, so that a closed spline does not hold its start twice.
        int32_t knotsDropped;
        // In the cases below openOutline is false only where a stroke outside closed-shape mode
        // closed by itself.
        bool closed, openOutline;
    };
    // Drawn in steps of 0.05; the loop ends 0.03 from its start, the line far from it.
    const std::vector<Vector3> loop = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 0, 0.03f}};
    const std::vector<Vector3> line = {{0, 0, 0}, {4, 0, 0}};
    const Case cases[] = {
        // Closed-shape mode: the last knot lies within half a spacing of the first and goes.
        {true, loop, 1, true, true},
        {true, line, 0, true, true},
        {false, loop, 1, true, false},
        {false, line, 0, false, true},
    };
    // One tool draws all the cases, so the number in the object's name has to rise with each
    // stroke.
    Ref<PathDrawTool> tool = AddScript<PathDrawTool>(MakeGameObject("Pen"));
    tool->surfaceOffset = 0.0f;
    int32_t index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index);
        tool->closeShapes = c.closeShapes;
        tool->Step(true, false, true, c.corners.front());
        // Shape and spline are held from the press on, since the checks after the release still
        // need them.
        Ref<SplineShape> shape = tool->currentShape;
        Ref<Spline> spline = tool->currentSpline;
        EXPECT_EQ(tool->currentObject->get_name()->ToUTF8(), "Pen_" + std::to_string(index));
        for (size_t k = 1; k < c.corners.size(); ++k)
        {
            const Vector3 from = c.corners[k - 1], to = c.corners[k];
            // Adding 0.5 rounds to the nearest count: a side of 2 gives 40 steps, the last side of
            // 1.97 gives 39. The final step of each side lands on its corner.
            const int steps = int((to - from).Vector3Magnitude() / 0.05f + 0.5f);
            for (int i = 1; i <= steps; ++i)
                tool->Step(false, false, true, from + (to - from) * (float(i) / float(steps)));
        }
        const int32_t drawn = spline->KnotCount();
        // Enough knots must exist for the closing case to drop one and still leave an outline.
        EXPECT_GT(drawn, 3);
        tool->Step(false, true, true, c.corners.back());
        EXPECT_EQ(spline->KnotCount(), drawn - c.knotsDropped);
        EXPECT_EQ(spline->closed, c.closed);
        EXPECT_EQ(shape->openOutline, c.openOutline);
        EXPECT_TRUE(shape->drawnShape);
        EXPECT_TRUE(ME::IsAlive(Ref<ME::Object>(shape.Get())));
        ++index;
    }
}

TEST_F(SplineShapeDrawTools, TheMeshToolKeepsOneSplineAndBuildsItsMesh)
{
    Ref<PathMeshDrawTool> tool = AddScript<PathMeshDrawTool>(MakeGameObject("Brush"));
    tool->surfaceOffset = 0.0f;
    tool->Step(true, false, true, Vector3{0, 0, 0});
    Ref<SplineShape> shape = tool->currentShape;
    EXPECT_EQ(shape->CurveCount(), 1);
    EXPECT_TRUE(shape->makeMesh);
    EXPECT_EQ(shape->meshType, SplineShape::kMeshBox);
    // Stroke presses again although the first press was never released. The shape taken from that
    // first press must still have one curve and must be the one that gets the mesh.
    Stroke(*tool, {{0, 0, 0}, {1.5f, 0, 0}, {3.0f, 0, 0}});
    EXPECT_EQ(shape->CurveCount(), 1);
    EXPECT_FALSE(shape->mesh.IsNull());
}

} // namespace
} // namespace spline_test
