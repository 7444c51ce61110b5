/*
 * Checks that SVG text turns into the expected knots, handles and curves, and that a path can be
 * exported and read back. The tests make an empty shape with a chosen axis, run text through a new
 * converter and read the curves from the shape. The axis is set before the import, since it
 * decides the plane the drawing lands in. Expected points have x mirrored, and malformed text must
 * leave the shape as it was.
 */
#include "Kits/Splines/Import/DavoShapeXmlImporter.h"
#include "Kits/Splines/Import/DavoSvgConverter.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// SVG drawing elements into shapes and shapes back out as SVG paths.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class SvgImport : public SplineTest
{
protected:
    Ref<SplineShape> Empty(int32_t axis)
    {
        Ref<SplineShape> shape = Shape({});
        shape->axis = axis;
        return shape;
    }
};

float Import(const std::string& text, const Ref<SplineShape>& shape, bool keep = false, int32_t start = 0)
{
    Ref<DavoSvgConverter> converter(SR::New<DavoSvgConverter>());
    return converter->Import(text, shape, keep, start, 1.0f);
}

void ExpectSameKnots(const Spline& a, const Spline& b)
{
    // ASSERT_EQ leaves this helper only, not the calling test; it keeps the loop from indexing
    // past the shorter curve.
    ASSERT_EQ(a.KnotCount(), b.KnotCount());
    EXPECT_EQ(a.closed, b.closed);
    for (int32_t i = 0; i < a.KnotCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Near(a.Knot(i)->position, b.Knot(i)->position));
        EXPECT_TRUE(Near(a.Knot(i)->handleIn, b.Knot(i)->handleIn));
        EXPECT_TRUE(Near(a.Knot(i)->handleOut, b.Knot(i)->handleOut));
    }
}

TEST_F(SvgImport, PathDataMatchesTheSameShapeInKitXml)
{
    Ref<SplineShape> svg = Empty(SplineShape::kAxisZ);
    // In L0-0 the minus starts the second number. The line ends on the first point, so it adds no
    // fourth knot.
    Import("<svg><path d=\"M 0,0 L 10,10 20,20 C 25,20 30,25 30,30 L0-0 Z\"/></svg>", svg);
    ASSERT_EQ(svg->CurveCount(), 1);
    // Mirrored first axis: SVG (x, y) lands at (-x, y, 0).
    Ref<SplineShape> xml = Empty(SplineShape::kAxisZ);
    Ref<DavoShapeXmlImporter> importer(SR::New<DavoShapeXmlImporter>());
    // Both handles of a straight segment sit at its end: knot 0's outvec is -20,20, the same as
    // knot 1's position and invec.
    importer->Import("<shape><spline closed=\"1\">"
                     "<knot p=\"0,0,0\" invec=\"0,0,0\" outvec=\"-20,20,0\"/>"
                     "<knot p=\"-20,20,0\" invec=\"-20,20,0\" outvec=\"-25,20,0\"/>"
                     "<knot p=\"-30,30,0\" invec=\"-30,25,0\" outvec=\"0,0,0\"/>"
                     "</spline></shape>",
                     xml, false, 0, 1.0f);
    ExpectSameKnots(*svg->Curve(0), *xml->Curve(0));
    EXPECT_TRUE(Near(svg->Curve(0)->Knot(1)->position, Vector3{-20, 20, 0})) << "one knot for L 10,10 20,20";

    // Export and read back.
    const std::string exported = DavoSvgConverter::Export(svg, 0, 1, 1.0f, 1, 0, 0, 1);
    Ref<SplineShape> back = Empty(SplineShape::kAxisZ);
    Import(exported, back);
    ASSERT_EQ(back->CurveCount(), 1);
    // Export negates y and import mirrors x: the points come back as (x, -y).
    const Spline& b = *back->Curve(0);
    // Knot 2 is stored as (-30, 30, 0), exported as (-30, -30) and mirrored in x on import.
    EXPECT_TRUE(Near(b.Knot(2)->position, Vector3{30, -30, 0}));
    EXPECT_TRUE(b.closed);
}

TEST_F(SvgImport, ElementsAxesAndPlacement)
{
    Ref<SplineShape> shape = Empty(SplineShape::kAxisY);
    Import("<svg><g><circle cx=\"1\" cy=\"2\" r=\"2\"/></g><rect x=\"0\" y=\"0\" width=\"2\" height=\"1\"/>"
           "<polygon points=\"0,0 4,0 4,4\"/><ellipse cx=\"0\" cy=\"0\" rx=\"3\" ry=\"1\"/></svg>",
           shape);
    // Curves follow document order, and the circle nested in the group is curve 0.
    ASSERT_EQ(shape->CurveCount(), 4);
    const Spline& circle = *shape->Curve(0);
    // The first knot lies at cx + r = 1 + 2 = 3, mirrored to -3, with cy = 2 on z.
    EXPECT_TRUE(Near(circle.Knot(0)->position, Vector3{-3, 0, 2})) << "(x, y) to (x, 0, y), then x mirrored";
    EXPECT_NEAR(std::sqrt(ME::Vector3SqrMagnitudeStatic(circle.Knot(0)->handleOut - circle.Knot(0)->position)), 1.1035724f,
                1e-5f);
    EXPECT_EQ(shape->Curve(1)->KnotCount(), 4);
    EXPECT_EQ(shape->Curve(2)->KnotCount(), 3);
    EXPECT_TRUE(shape->Curve(3)->closed);

    // Kept splines stay; new ones append at the start index.
    Import("<svg><rect width=\"1\" height=\"1\"/></svg>", shape, true, 4);
    ASSERT_EQ(shape->CurveCount(), 5);
    EXPECT_EQ(shape->Curve(0)->KnotCount(), 4);
}

TEST_F(SvgImport, PathsWithoutAMoveAndMalformedData)
{
    Ref<SplineShape> shape = Empty(SplineShape::kAxisZ);
    Import("<svg><path d=\"L 5,0 l 0,5\"/></svg>", shape);
    ASSERT_EQ(shape->CurveCount(), 1);
    // The knots are (0, 0), (5, 0) and (5, 5) before x is mirrored.
    ASSERT_EQ(shape->Curve(0)->KnotCount(), 3) << "started at the current point";
    EXPECT_TRUE(Near(shape->Curve(0)->Knot(2)->position, Vector3{-5, 5, 0}));

    // In turn: half a pair, two pairs where a curve needs three, a letter for a number, a radius
    // that is no number, and an odd count of polygon values.
    const char* broken[] = {
        "<svg><path d=\"M 0,0 L 1\"/></svg>",
        "<svg><path d=\"M 0,0 C 1,2,3,4\"/></svg>",
        "<svg><path d=\"M 0,0 L 1,x\"/></svg>",
        "<svg><circle r=\"abc\"/></svg>",
        "<svg><polygon points=\"1,2 3\"/></svg>",
    };
    for (const char* text : broken)
    {
        SCOPED_TRACE(text);
        Ref<SplineShape> kept = Empty(SplineShape::kAxisZ);
        kept->splines->Add(Polyline({{0, 0, 0}, {1, 0, 0}}));
        // keep is false here, so the old curve survives because the import gave up, not because it
        // was asked to stay.
        EXPECT_NEAR(Import(text, kept), 1.0f, 1e-5f);
        ASSERT_EQ(kept->CurveCount(), 1);
        EXPECT_EQ(kept->Curve(0)->KnotCount(), 2);
    }
    std::vector<float> numbers;
    // A second dot or a minus starts a new number and exponents are read, so 1.5.5-2e1 gives 1.5,
    // 0.5 and -20. The trailing space adds nothing.
    EXPECT_TRUE(DavoSvgConverter::ParseNumbers("1.5.5-2e1,3 ", numbers));
    EXPECT_EQ(numbers, (std::vector<float>{1.5f, 0.5f, -20.0f, 3.0f}));
}

TEST_F(SvgImport, RelativeMovesKnotEveryPairAbsoluteMovesTakeTheFirst)
{
    struct Case
    {
        const char* data;
        std::vector<Vector3> knots; // after the final mirror of x
    };
    // Relative pairs add up: 10,10 then 20,0 then 0,20 visits (10, 10), (30, 10) and (30, 30).
    // After M 1,1 the move m 1,1 gives (2, 2).
    const Case cases[] = {
        {"m 10,10", {{-10, 10, 0}}},
        {"m 10,10 20,0 0,20", {{-10, 10, 0}, {-30, 10, 0}, {-30, 30, 0}}},
        {"M 10,10 20,0 0,20", {{-10, 10, 0}}},
        {"M 1,1 m 1,1 2,0", {{-2, 2, 0}, {-4, 2, 0}}},
        {"m 1,1 2,0 l 0,3", {{-1, 1, 0}, {-3, 1, 0}, {-3, 4, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.data);
        Ref<SplineShape> shape = Empty(SplineShape::kAxisZ);
        Import(std::string("<svg><path d=\"") + c.data + "\"/></svg>", shape);
        // Reading the last curve makes the check independent of whether an earlier M leaves a
        // curve of its own.
        const Spline& s = *shape->Curve(shape->CurveCount() - 1);
        ASSERT_EQ(s.KnotCount(), int32_t(c.knots.size()));
        for (size_t k = 0; k < c.knots.size(); ++k)
            EXPECT_TRUE(Near(s.Knot(int32_t(k))->position, c.knots[k])) << k;
    }
    // An odd number of values after a relative move is malformed: the shape stays as it was.
    Ref<SplineShape> kept = Empty(SplineShape::kAxisZ);
    kept->splines->Add(Polyline({{0, 0, 0}, {1, 0, 0}}));
    Import("<svg><path d=\"m 1,1 2\"/></svg>", kept);
    ASSERT_EQ(kept->CurveCount(), 1);
    EXPECT_EQ(kept->Curve(0)->KnotCount(), 2);
}

} // namespace
} // namespace spline_test
