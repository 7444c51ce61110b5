/*
 * Checks that outlines are cut into the right number of triangles, and that caps built from closed
 * splines append vertices, UVs and indices consistently. The first test hands point arrays
 * straight to Triangulate and reuses one index list between calls, so each count also shows that
 * old results are gone. The second lets BuildCap sample a spline and starts from a vertex list
 * that is not empty, so index offsets are tested too. Both end with input that has no area and
 * must yield no triangles.
 */
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Ear clipping of shape outlines and the caps sampled from closed splines.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
using namespace Kits::Splines;

using CapTriangulation = SplineTest;

Ref<SplineMeshUtility::PointArray> Outline(const std::vector<Vector3>& points)
{
    // The script array has a fixed length, so it is made at full size and filled by index.
    Ref<SplineMeshUtility::PointArray> array = SplineMeshUtility::PointArray::New(int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        (*array)[int32_t(i)] = points[i];
    return array;
}

// Twice the signed area of triangle t in the XZ plane.
float Winding(const std::vector<Vector3>& p, const Ref<SplineMeshUtility::IndexList>& indices, int32_t t)
{
    // Here t is the position of a triangle's first index, not the triangle's number, so callers
    // step by 3. The sign of the result gives the winding, and zero means no area.
    const Vector3 a = p[size_t((*indices)[t])], b = p[size_t((*indices)[t + 1])], c = p[size_t((*indices)[t + 2])];
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

TEST_F(CapTriangulation, ClosingPointWindingsAndDegenerateOutlines)
{
    // Five points but four distinct corners: two triangles, six indices.
    const std::vector<Vector3> square = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    Ref<SplineMeshUtility::IndexList> indices;
    SplineMeshUtility::Triangulate(Outline(square), indices);
    ASSERT_EQ(indices->Count(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_LT((*indices)[i], 4) << "the repeated closing point is not used";
    // Only the sign matters later: a product above zero means that two triangles wind the same
    // way.
    const float sense = Winding(square, indices, 0);

    const std::vector<Vector3> reversed = {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    SplineMeshUtility::Triangulate(Outline(reversed), indices);
    // The list still held six indices from the first square, so six and not twelve shows that
    // Triangulate replaces its content.
    ASSERT_EQ(indices->Count(), 6);
    for (int32_t t = 0; t < 6; t += 3)
        EXPECT_GT(Winding(reversed, indices, t) * sense, 0.0f) << "both windings emit the same winding";

    // The corner at (2, 1) is a notch pointing inwards. Five corners still give 5 - 2 = 3
    // triangles, so nine indices.
    const std::vector<Vector3> concave = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {2, 0, 1}, {0, 0, 4}};
    SplineMeshUtility::Triangulate(Outline(concave), indices);
    EXPECT_EQ(indices->Count(), 9);

    SplineMeshUtility::Triangulate(Outline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), indices);
    // The nine indices of the concave outline must be cleared even though nothing replaces them.
    EXPECT_EQ(indices->Count(), 0) << "collinear points";
    SplineMeshUtility::Triangulate(Outline({{0, 0, 0}}), indices);
    EXPECT_EQ(indices->Count(), 0);
}

TEST_F(CapTriangulation, CapsSampleTheSplineWithBoxUVs)
{
    struct Case
    {
        std::vector<Vector3> corners;
        // Only x and y are compared. The second square has a constant z of 5, so its corner 2, (3,
        // 3, 5), gives u = 3 - 1 = 2 and v = 3 - 5 = -2.
        Vector3 uvOfCorner2;
    };
    // XZ plane: (x - min.x, z - min.z); XY plane: (x - min.x, y - min.z).
    const Case cases[] = {{{{1, 0, 1}, {3, 0, 1}, {3, 0, 3}, {1, 0, 3}}, {2, 2, 0}},
                          {{{1, 1, 5}, {3, 1, 5}, {3, 3, 5}, {1, 3, 5}}, {2, -2, 0}}};
    for (const Case& c : cases)
    {
        Ref<Spline> s(Mirel::ScriptRuntime::New<Spline>());
        // With both handles on the knot itself the sides are straight, each 2 long.
        for (const Vector3& p : c.corners)
            s->AddKnot(p, p, p);
        s->closed = true;
        // The spline is closed first, so that the side back to the first corner can count: 4 * 2 =
        // 8. A spacing of 2 then puts samples at 0, 2, 4 and 6, which are the corners.
        s->CalculateLength();
        Ref<SplineMeshUtility::PointList> vertices = SplineMeshUtility::PointList::New();
        // This vertex stands for earlier geometry. The cap's own vertices start at 1, and an index
        // of 0 would wrongly reach this one.
        vertices->Add(Vector3{9, 9, 9});
        Ref<SplineMeshUtility::UVList> uvs = SplineMeshUtility::UVList::New();
        Ref<SplineMeshUtility::IndexList> triangles = SplineMeshUtility::IndexList::New();
        Vector3 size;
        SplineMeshUtility::BuildCap(s, true, vertices, uvs, triangles, size, 2.0f, Vector3{0, 0, 0});
        ASSERT_EQ(vertices->Count(), 5) << "one sample a side, the end not repeated";
        EXPECT_EQ(triangles->Count(), 6);
        for (int32_t i = 0; i < triangles->Count(); ++i)
            EXPECT_GE((*triangles)[i], 1) << "indices count from the first vertex appended";
        // The UV list began empty, unlike the vertex list, so entry 2 here belongs to vertex 3,
        // the third corner.
        EXPECT_NEAR((*uvs)[2].x, c.uvOfCorner2.x, 1e-4f);
        EXPECT_NEAR((*uvs)[2].y, c.uvOfCorner2.y, 1e-4f);
    }
    Ref<Spline> point = Polyline({{0, 0, 0}}, true);
    // Confirms that the case really is a spline of zero length before BuildCap is asked to add
    // nothing for it.
    ASSERT_EQ(point->length, 0.0f);
    Ref<SplineMeshUtility::PointList> vertices = SplineMeshUtility::PointList::New();
    Ref<SplineMeshUtility::UVList> uvs = SplineMeshUtility::UVList::New();
    Ref<SplineMeshUtility::IndexList> triangles = SplineMeshUtility::IndexList::New();
    Vector3 size;
    SplineMeshUtility::BuildCap(point, true, vertices, uvs, triangles, size, 1.0f, Vector3{0, 0, 0});
    EXPECT_EQ(vertices->Count(), 0);
    EXPECT_EQ(triangles->Count(), 0);
}

} // namespace
} // namespace spline_test
