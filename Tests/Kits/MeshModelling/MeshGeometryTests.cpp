/*
 * Checks the kit's geometry routines and its two-dimensional bounding rectangle against values
 * that can be worked out by hand. Small axis-aligned inputs keep the arithmetic plain, and
 * ExpectNear compares vectors within a tolerance. Many cases sit on an edge: ties between axes,
 * collinear points, parallel segments, empty point lists and rectangles that touch.
 */
#include "Kits/MeshModelling/BoundingRect2D.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mesh_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Kits::MeshModelling::BoundingRect2D;
using Kits::MeshModelling::DominantAxis;
using Kits::MeshModelling::MeshMath;
using MirelEngine::Vector2;
using MirelEngine::Vector3;

class MeshGeometryTest : public MeshKitTest
{
};

TEST_F(MeshGeometryTest, TheDominantAxisPrefersTheLaterAxisOnTies)
{
    struct Case
    {
        Vector3 v;
        DominantAxis expected;
    };
    // Signs are ignored when the axes are compared, and an equal later axis replaces an earlier
    // one: 1, 1, 0 gives y, and 0, -2, 2 gives z. The zero vector ties throughout and so ends at
    // z, where a component that is not above zero counts as negative.
    const Case cases[] = {
        {{1, 1, 0}, DominantAxis::PosY}, {{0, -2, 2}, DominantAxis::PosZ}, {{0, 0, 0}, DominantAxis::NegZ},
        {{-3, 1, 1}, DominantAxis::NegX}, {{0, -1, 0.5f}, DominantAxis::NegY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeshMath::DominantAxisOf(c.v), c.expected);
}

TEST_F(MeshGeometryTest, PlanarProjectionUsesTheAxisReferenceVector)
{
    auto up = MeshMath::PlanarProject(ArrayOf<Vector3>({{2, 5, 3}}), DominantAxis::PosY, Vector3{0, 1, 0});
    // Looking along y drops that component, so (2, 5, 3) becomes (2, 3).
    ExpectNear((*up)[0], Vector2{2, 3});
    // Facing +z: u = Cross(z, y) = -x, v = Cross(u, z) = y.
    auto front = MeshMath::PlanarProject(ArrayOf<Vector3>({{2, 5, 3}}), Vector3{0, 0, 1});
    ExpectNear((*front)[0], Vector2{-2, 5});
}

TEST_F(MeshGeometryTest, NormalsOfTrianglesAndTriples)
{
    ExpectNear(MeshMath::Normal(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}), Vector3{0, 0, 1});
    // Collinear points have a zero cross product; the result is the zero vector, not a division by
    // zero length.
    ExpectNear(MeshMath::Normal(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{2, 0, 0}), Vector3{0, 0, 0});
    // Two triples facing +z and +x average without renormalising.
    auto six = ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // The sum (1, 0, 1) is divided by the two triples, which leaves a vector about 0.71 long.
    // Callers that need a unit normal must normalise it.
    ExpectNear(MeshMath::Normal(six), Vector3{0.5f, 0, 0.5f});
    // Two points do not make a whole triple.
    EXPECT_THROW(MeshMath::Normal(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}})), SR::ManagedException);
}

TEST_F(MeshGeometryTest, TwoDimensionalRoutines)
{
    // The comparison is strict: a difference equal to the tolerance already counts as unequal.
    EXPECT_FALSE(MeshMath::ApproxEqual2(Vector2{0, 0}, Vector2{0.001f, 0}, 0.001f));
    EXPECT_FLOAT_EQ(MeshMath::Max(3, 3, 1), 3);
    EXPECT_FLOAT_EQ(MeshMath::Max(1, 2, 2), 2);
    // A positive angle turns clockwise with y pointing up, from (1, 0) to (0, -1).
    ExpectNear(MeshMath::RotateAroundPoint(Vector2{1, 0}, Vector2{0, 0}, 90), Vector2{0, -1});
    // The offset from the pivot is (2, 0); doubled and added back to (1, 1) it gives (5, 1).
    ExpectNear(MeshMath::ScaleAroundPoint(Vector2{3, 1}, Vector2{1, 1}, Vector2{2, 2}), Vector2{5, 1});
    // With a tolerance of zero the components must be exact, so a tiny remainder from the cosine
    // of 90 degrees would fail.
    ExpectNear(MeshMath::PointOnSphere(1, 0, 90), Vector3{1, 0, 0}, 0.0f);
    ExpectNear(MeshMath::MirrorAcrossLine(Vector2{0, 1}, Vector2{0, 0}, Vector2{1, 0}), Vector2{0, -1}, 1e-4f);
    ExpectNear(MeshMath::MirrorAcrossLine(Vector2{0, 1}, Vector2{0, 0}, Vector2{2, 0}), Vector2{0, -3}, 1e-4f);
    Vector2 at{};
    EXPECT_TRUE(MeshMath::SegmentIntersection(Vector2{0, 0}, Vector2{2, 2}, Vector2{0, 2}, Vector2{2, 0}, at));
    ExpectNear(at, Vector2{1, 1});
    EXPECT_FALSE(MeshMath::SegmentIntersection(Vector2{0, 0}, Vector2{1, 0}, Vector2{0, 1}, Vector2{1, 1}, at));
    // The parallel pair also resets the output, which held (1, 1) from the crossing above.
    ExpectNear(at, Vector2{0, 0});
}

TEST_F(MeshGeometryTest, PointInPolygonCountsCrossingsOfPairsOrIndexedEdges)
{
    // This form reads the points two at a time as separate edges, so corners appear twice. The
    // indexed form below stores each corner once and names the edges by index pairs.
    auto square = ArrayOf<Vector2>({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 0}});
    EXPECT_TRUE(MeshMath::PointInPolygon(square, Vector2{0.5f, 0.5f}));
    EXPECT_FALSE(MeshMath::PointInPolygon(square, Vector2{1.5f, 0.5f}));
    auto corners = ArrayOf<Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_TRUE(MeshMath::PointInPolygon(corners, ArrayOf<int32_t>({0, 1, 1, 2, 2, 3, 3, 0}), Vector2{0.5f, 0.5f}));
    EXPECT_FALSE(MeshMath::PointInPolygon(ArrayOf<Vector2>({}), Vector2{0, 0}));
}

TEST_F(MeshGeometryTest, RayTriangleAndSegmentDistance)
{
    MirelEngine::Ray ray{};
    ray.RaySetOrigin(Vector3{0.25f, 0.25f, -1});
    ray.RaySetDirection(Vector3{0, 0, 1});
    float distance = -1;
    Vector3 point{};
    // The ray travels along +z and so meets this +z facing triangle from behind; the hit counts,
    // as this routine does not cull.
    EXPECT_TRUE(MeshMath::RayTriangle(ray, Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, distance, point));
    EXPECT_FLOAT_EQ(distance, 1.0f);
    ExpectNear(point, Vector3{0.25f, 0.25f, 0});
    // The ray now lies in the triangle's own plane. It runs across the triangle but is parallel to
    // it, which counts as a miss.
    ray.RaySetDirection(Vector3{1, 0, 0});
    ray.RaySetOrigin(Vector3{-1, 0.25f, 0});
    EXPECT_FALSE(MeshMath::RayTriangle(ray, Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, distance, point));
    EXPECT_FLOAT_EQ(MeshMath::DistanceToSegment(Vector3{0, 1, 0}, Vector3{-1, 0, 0}, Vector3{1, 0, 0}), 1.0f);
    // A segment of no length is treated as a point, giving the 3-4-5 distance.
    EXPECT_FLOAT_EQ(MeshMath::DistanceToSegment(Vector3{0, 3, 4}, Vector3{0, 0, 0}, Vector3{0, 0, 0}), 5.0f);
}

TEST_F(MeshGeometryTest, BoundingRectanglesOfPoints)
{
    Ref<BoundingRect2D> single(SR::New<BoundingRect2D>(ArrayOf<Vector2>({{2, 3}})));
    ExpectNear(single->center, Vector2{2, 3});
    ExpectNear(single->get_Size(), Vector2{0, 0});
    // The rectangle has zero size, so this holds because points on the border are inside.
    EXPECT_TRUE(single->ContainsPoint(Vector2{2, 3}));
    Ref<BoundingRect2D> empty(SR::New<BoundingRect2D>(ArrayOf<Vector2>({})));
    ExpectNear(empty->center, Vector2{0, 0});
    Ref<BoundingRect2D> box(SR::New<BoundingRect2D>(ArrayOf<Vector2>({{0, 0}, {4, 2}})));
    ExpectNear(box->center, Vector2{2, 1});
    ExpectNear(box->get_Extents(), Vector2{2, 1});
    auto corners = VectorOf(box->Corners());
    // The order is top left, top right, bottom left, bottom right, with y pointing up. It goes row
    // by row, not around the outline.
    ExpectNear(corners[0], Vector2{0, 2});
    ExpectNear(corners[1], Vector2{4, 2});
    ExpectNear(corners[2], Vector2{0, 0});
    ExpectNear(corners[3], Vector2{4, 0});
    box->set_Extents(Vector2{5, 5});
    ExpectNear(box->get_Size(), Vector2{4, 2});
    // Only points 0 and 2 count, so (1, 1) does not stretch the box, which runs from 3 to 5 on
    // both axes.
    Ref<BoundingRect2D> indexed(
        SR::New<BoundingRect2D>(ArrayOf<Vector2>({{5, 5}, {1, 1}, {3, 3}}), ArrayOf<int32_t>({0, 2})));
    ExpectNear(indexed->center, Vector2{4, 4});
    ExpectNear(indexed->get_Size(), Vector2{2, 2});
    // A count of 1 or less still takes the first point.
    ExpectNear(BoundingRect2D::CenterOf(ArrayOf<Vector2>({{5, 5}, {1, 1}}), 0), Vector2{5, 5});
}

TEST_F(MeshGeometryTest, RectanglesOverlapStrictlyAndSegmentsCrossThem)
{
    Ref<BoundingRect2D> a(SR::New<BoundingRect2D>(Vector2{0, 0}, Vector2{2, 2}));
    // Shares one border line with the first rectangle, which is not an overlap; a shift of 0.1
    // towards it is enough to make one.
    Ref<BoundingRect2D> touching(SR::New<BoundingRect2D>(Vector2{2, 0}, Vector2{2, 2}));
    Ref<BoundingRect2D> overlapping(SR::New<BoundingRect2D>(Vector2{1.9f, 0}, Vector2{2, 2}));
    EXPECT_FALSE(a->Intersects(*touching));
    EXPECT_TRUE(a->Intersects(*overlapping));
    // Both ends lie outside, so the test has to look at the borders in between and not just at the
    // end points.
    EXPECT_TRUE(a->IntersectsSegment(Vector2{-10, 0.5f}, Vector2{10, 0.5f}));
    EXPECT_FALSE(a->IntersectsSegment(Vector2{-10, 0.5f}, Vector2{-5, 0.5f}));
}
} // namespace
} // namespace mesh_test
