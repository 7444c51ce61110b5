/*
 * Checks the frustum corner, slicing, clipping and projection functions against shapes small
 * enough to work out by hand, mostly the cube [-1, 1]^3 and a square. Corner arrays hold four near
 * corners, then four far ones in the same order, so corners i and i + 4 lie on one edge. Planes
 * keep the side where dot(normal, p) + distance is positive. The clipping tests build up from one
 * polygon and one plane to a frustum in a box and to the projected bounds of several polygons.
 */
#include "Runtime/Graphics/FrustumGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const Vector3f kCubeCorners[8] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what, int index = -1)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what << " " << index;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what << " " << index;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what << " " << index;
}

} // namespace

TEST(FrustumCorners, IdentityGivesTheUnitCubeNearQuadFirst)
{
    Vector3f corners[8];
    ExtractFrustumCorners(Matrix4x4f::Identity(), corners);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], kCubeCorners[i]) << i;

    // w = z + 1: the near corners have w = 0 and come out as the origin, the far ones are halved.
    Matrix4x4f projective = Matrix4x4f::Identity();
    // A far corner has w = 1 + 1 = 2, so (1, 1, 1) becomes (0.5, 0.5, 0.5); a near corner has w =
    // -1 + 1 = 0, where a plain division would give infinities.
    projective.Get(3, 2) = 1.0f;
    ExtractFrustumCorners(projective, corners);
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f expected = i < 4 ? Vector3f(0, 0, 0) : kCubeCorners[i] * 0.5f;
        ExpectNear(corners[i], expected, "projective", i);
    }
}

TEST(FrustumCorners, SlicesAndSpotPyramid)
{
    Vector3f slice[8];
    // The fractions run along each edge from near to far: -1 + 2 * 0.25 = -0.5 and -1 + 2 * 0.75 =
    // 0.5.
    SliceFrustumCorners(kCubeCorners, 0.25f, 0.75f, slice);
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(slice[i], Vector3f(kCubeCorners[i].x, kCubeCorners[i].y, -0.5f), "near", i);
        ExpectNear(slice[i + 4], Vector3f(kCubeCorners[i].x, kCubeCorners[i].y, 0.5f), "far", i);
    }

    Matrix4x4f spot;
    spot.SetTranslate(Vector3f(1, 2, 3));
    Vector3f pyramid[5];
    GetSpotPyramid(spot, 4.0f, 2.0f, pyramid);
    // The apex comes first, at the matrix's translation; the base follows at z = 3 + 4 = 7,
    // reaching 2 to each side of x = 1 and y = 2.
    const Vector3f expected[5] = {{1, 2, 3}, {-1, 0, 7}, {3, 0, 7}, {3, 4, 7}, {-1, 4, 7}};
    for (int i = 0; i < 5; ++i)
        ExpectNear(pyramid[i], expected[i], "pyramid", i);
}

TEST(FrustumCorners, SliceSphereTakesTheFirstCandidateHoldingAllFourCorners)
{
    // Only near corners 0 and 3 and far corners 5 and 7 count; the others are far away on purpose.
    const Vector3f away(100, 100, 100);
    const struct
    {
        const char* name;
        Vector3f near0, near3, far5, far7;
        Vector3f center;
        float radius;
    } cases[] = {
        {"far segment", {1, 0, -4}, {-1, 1, -5}, {0, -10, -5}, {0, 10, -5}, {0, 0, -5}, 10.0f},
        {"near segment", {0, -10, 0}, {0, 10, 0}, {1, 0, -1}, {-1, 0.5f, -1}, {0, 0, 0}, 10.0f},
    };
    for (const auto& c : cases)
    {
        // If one of the other four corners were read, its 100s would push the sphere far beyond
        // the expected radius of 10.
        const Vector3f corners[8] = {c.near0, away, away, c.near3, away, c.far5, away, c.far7};
        Vector3f center;
        float radius = 0.0f;
        BoundingSphereOfFrustumSlice(corners, center, radius);
        ExpectNear(center, c.center, c.name);
        EXPECT_NEAR(radius, c.radius, 1e-5f) << c.name;
    }

    // Neither diagonal suffices for the cube: the sphere through the four corners is its own.
    Vector3f center;
    float radius = 0.0f;
    // The far pair gives centre (0, 0, 1) and radius sqrt(2), but near corner 0 is sqrt(6) away
    // from it. The four corners do not share a plane, so exactly one sphere passes through them.
    BoundingSphereOfFrustumSlice(kCubeCorners, center, radius);
    ExpectNear(center, Vector3f(0, 0, 0), "circumsphere");
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5f);
}

TEST(PolygonClipping, KeepsTheInnerSideAndCollectsTheCuts)
{
    const Vector3f square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // Clipping a convex polygon by one plane adds at most one vertex, so four corners need room
    // for five.
    Vector3f out[5];
    Vector3f cuts[4] = {{9, 9, 9}};
    int outCount = -1;
    // One cut point is already collected: new ones come after it.
    int cutCount = 1;
    // The plane keeps x <= 1. The edge from (0, 0, 0) to (2, 0, 0) has end distances 1 and -1, so
    // it is cut halfway, at (1, 0, 0).
    ASSERT_TRUE(ClipPolygonByPlane(4, square, Plane{{-1, 0, 0}, 1}, out, outCount, cuts, cutCount));
    const Vector3f expected[4] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    ASSERT_EQ(outCount, 4);
    for (int i = 0; i < 4; ++i)
        ExpectNear(out[i], expected[i], "clipped", i);
    ASSERT_EQ(cutCount, 3);
    EXPECT_EQ(cuts[0], Vector3f(9, 9, 9));
    ExpectNear(cuts[1], Vector3f(1, 0, 0), "cut");
    ExpectNear(cuts[2], Vector3f(1, 2, 0), "cut");

    int none = 0;
    // This plane keeps x >= 5, so nothing is left and the old count of 4 must become 0. No edge
    // crosses the plane in these three calls, which pass no cut array.
    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane{{1, 0, 0}, -5}, out, outCount, nullptr, none));
    EXPECT_EQ(outCount, 0);
    EXPECT_FALSE(ClipPolygonByPlane(2, square, Plane{{1, 0, 0}, 5}, out, outCount, nullptr, none)) << "a segment";
    EXPECT_EQ(outCount, 0);
    ASSERT_TRUE(ClipPolygonByPlane(4, square, Plane{{1, 0, 0}, 5}, out, outCount, nullptr, none));
    EXPECT_EQ(outCount, 4) << "wholly inside";
}

TEST(PolygonClipping, FrustumInsideTheBoxIsExtrudedToTheBoxFace)
{
    const BoundsMinMax box(Vector3f(-2, -2, -2), Vector3f(2, 2, 2));
    dynamic_array<Vector3f> points;
    ClipAndExtrudeFrustumToBox(kCubeCorners, Vector3f(0, 0, 1), box, points);
    // Six faces of four corners, each with its point on the far side from the light.
    ASSERT_EQ(points.size(), 48u);
    // Points come in pairs, a face corner and then its extrusion, which moves against the given
    // direction (0, 0, 1) to z = -2. A corner is repeated for each of its three faces: 8 * 3 * 2 =
    // 48.
    for (size_t i = 0; i < points.size(); i += 2)
    {
        ExpectNear(points[i + 1], Vector3f(points[i].x, points[i].y, -2.0f), "extruded", int(i));
        EXPECT_EQ(std::fabs(points[i].x), 1.0f) << i;
    }
}

TEST(PolygonClipping, FrustumCrossingTheBoxKeepsToIt)
{
    const BoundsMinMax box(Vector3f(-2, -2, 0), Vector3f(2, 0.5f, 2));
    dynamic_array<Vector3f> points;
    // Extruding against (0, -1, 0) goes up, to the box's top at y = 0.5. The box is wider than the
    // frustum in x, so there the frustum's own sides remain the limits.
    ClipAndExtrudeFrustumToBox(kCubeCorners, Vector3f(0, -1, 0), box, points);
    ASSERT_FALSE(points.empty());
    bool onCutFace = false;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector3f& p = points[i];
        EXPECT_GE(p.z, -1e-5f) << i;
        EXPECT_LE(p.y, 0.5f + 1e-5f) << i;
        EXPECT_GE(p.x, -1.0f - 1e-5f) << i;
        EXPECT_LE(p.x, 1.0f + 1e-5f) << i;
        // The cube's corners have z = -1 or 1 and extrusion runs along y, so a point at z = 0 can
        // only come from clipping by that box face.
        onCutFace = onCutFace || std::fabs(p.z) < 1e-5f;
    }
    EXPECT_TRUE(onCutFace) << "the cut along z = 0 closes the clipped frustum";
}

TEST(PolygonClipping, ProjectedBoundsOfWhatThePlaneKeeps)
{
    const Vector3f square[4] = {{-3, -3, 0.5f}, {3, -3, 0.5f}, {3, 3, 0.5f}, {-3, 3, 0.5f}};
    const Vector3f segment[2] = {{-9, -9, 9}, {9, 9, 9}};
    const Vector3f* polygons[2] = {square, segment};
    const int counts[2] = {4, 2};
    BoundsMinMax box;

    // Clipped to x >= 0, then limited to [-1, 1] in x and y; a two-point polygon adds nothing.
    ProjectedBoundsOfClippedPolygons(polygons, counts, 2, Plane{{1, 0, 0}, 0}, Matrix4x4f::Identity(), box);
    EXPECT_EQ(box.m_Min, Vector3f(0, -1, 0.5f));
    EXPECT_EQ(box.m_Max, Vector3f(1, 1, 0.5f));

    Matrix4x4f halving = Matrix4x4f::Identity();
    halving.Get(3, 3) = 6.0f;
    ProjectedBoundsOfClippedPolygons(polygons, counts, 1, Plane{{0, 0, 1}, 0}, halving, box);
    ExpectNear(box.m_Min, Vector3f(-0.5f, -0.5f, 0.5f / 6.0f), "w divided");
    ExpectNear(box.m_Max, Vector3f(0.5f, 0.5f, 0.5f / 6.0f), "w divided");

    // This plane keeps z <= -1. The box still holds the previous result and must come back as an
    // inverted, empty range instead.
    ProjectedBoundsOfClippedPolygons(polygons, counts, 2, Plane{{0, 0, -1}, -1}, Matrix4x4f::Identity(), box);
    EXPECT_EQ(box.m_Min.z, std::numeric_limits<float>::infinity()) << "nothing left";
    EXPECT_EQ(box.m_Max.z, -std::numeric_limits<float>::infinity());
}
