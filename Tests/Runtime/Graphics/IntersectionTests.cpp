/*
 * Checks the intersection functions for boxes, spheres, planes and rays with hand-worked cases,
 * many of them against the cube [-1, 1]^3 and its six planes. A plane keeps points where
 * dot(normal, p) + distance >= 0, and a box is rejected when it lies wholly behind one plane.
 * PackPlanesForSimd arranges planes in groups of four, and random planes and boxes check that the
 * packed functions agree with the scalar answers. Many rows sit exactly on a boundary, because
 * whether touching counts differs from function to function.
 */
#include "Runtime/Graphics/Intersection.h"

#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// The inner sides of the cube [-1, 1]^3: x >= -1, x <= 1, y >= -1, y <= 1, z >= -1, z <= 1.
const Plane kCubePlanes[6] = {
    {{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, -1, 0}, 1}, {{0, 0, 1}, 1}, {{0, 0, -1}, 1},
};

// A small deterministic generator: the same boxes and planes on every run.
struct Lcg
{
    uint32_t state = 12345u;
    float Next(float low, float high)
    {
        // Unsigned overflow wraps modulo 2^32, which serves as the generator's modulus. The low 8
        // bits are dropped and the other 24 fit a float exactly, so the fraction lies in [0, 1)
        // and does not round up to 1.
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * float(state >> 8) / float(1u << 24);
    }
};
} // namespace

TEST(BoxIntersection, TouchingFacesOverlapOnlyUnderTheInclusiveTest)
{
    // An AABB is a centre and half sizes: this one spans -1 to 1, and the first row's box spans 1
    // to 3 in x, sharing just the face x = 1.
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const struct
    {
        AABB other;
        bool inclusive;
        // A box of no size still overlaps strictly when it lies in the interior, as the last row
        // shows.
        bool strict;
    } cases[] = {
        {AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), true, false},
        {AABB(Vector3f(0, -3, 0), Vector3f(1, 2, 1)), true, false},
        {AABB(Vector3f(1.5f, 0.5f, -0.5f), Vector3f(1, 1, 1)), true, true},
        {AABB(Vector3f(0, 0, 2.01f), Vector3f(1, 1, 1)), false, false},
        {AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), true, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IntersectAABBAABB(unit, c.other), c.inclusive) << c.other.m_Center.x << " " << c.other.m_Center.y;
        EXPECT_EQ(IntersectAABBAABBStrict(unit, c.other), c.strict) << c.other.m_Center.x << " " << c.other.m_Center.y;
        EXPECT_EQ(IntersectAABBAABB(c.other, unit), c.inclusive) << "symmetric";
    }
}

TEST(BoxIntersection, MinMaxOverlapAndItsCommonBox)
{
    const BoundsMinMax a(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    BoundsMinMax common;
    // The common box takes the larger minimum and the smaller maximum on each axis: x from 1 to 2,
    // y from 0 to 1. In z the boxes meet at 2 alone, so a result of zero thickness still counts as
    // an overlap.
    ASSERT_TRUE(IntersectionMinMaxAABB(a, BoundsMinMax(Vector3f(1, -1, 2), Vector3f(3, 1, 5)), common));
    EXPECT_EQ(common.m_Min, Vector3f(1, 0, 2));
    EXPECT_EQ(common.m_Max, Vector3f(2, 1, 2));
    EXPECT_TRUE(IntersectMinMaxAABB(a, BoundsMinMax(Vector3f(2, 2, 2), Vector3f(3, 3, 3))));
    // A recognisable value, to show that a failed call does not write its output.
    common = BoundsMinMax(Vector3f(7, 7, 7), Vector3f(7, 7, 7));
    EXPECT_FALSE(IntersectionMinMaxAABB(a, BoundsMinMax(Vector3f(0, 2.5f, 0), Vector3f(1, 3, 1)), common));
    EXPECT_EQ(common.m_Min, Vector3f(7, 7, 7)) << "untouched when they do not overlap";
}

TEST(BoxIntersection, SphereMustReachInsideTheBox)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere{Vector3f(0, 0, 0), 0.1f}));
    // The gap to the face x = 1 is 1.5, just below the radius of 1.6.
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere{Vector3f(2.5f, 0, 0), 1.6f}));
    // Exactly touching the face is no overlap.
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere{Vector3f(3, 0, 0), 2.0f}));
    // Near the corner the distance counts, not the axis gap.
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere{Vector3f(2, 2, 0), 1.4f}));
    // The nearest point of the box is (1, 1, 0), sqrt(2) or about 1.414 away, which lies between
    // the two radii; the gap on each axis is only 1.
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere{Vector3f(2, 2, 0), 1.42f}));
}

TEST(PlaneCulling, ABoxBehindOnePlaneFailsUnlessItsMaskBitIsClear)
{
    for (int plane = 0; plane < 6; ++plane)
    {
        // Centred 3 units beyond the face that plane bounds.
        Vector3f center(0, 0, 0);
        // Planes come in pairs, one pair an axis, with the lower bound first. Plane 3 bounds y
        // from above, so its box goes to y = 3 and violates that plane and no other.
        center[plane / 2] = plane % 2 == 0 ? -3.0f : 3.0f;
        const AABB box(center, Vector3f(0.5f, 0.5f, 0.5f));
        EXPECT_FALSE(IntersectAABBFrustum(box, kCubePlanes)) << plane;
        EXPECT_FALSE(IntersectAABBPlaneMask(box, kCubePlanes, 0x3Fu)) << plane;
        // Bit i of the mask stands for plane i. With that bit clear, none of the remaining planes
        // rejects the box.
        EXPECT_TRUE(IntersectAABBPlaneMask(box, kCubePlanes, 0x3Fu & ~(1u << plane))) << plane;
        EXPECT_TRUE(IntersectAABBPlaneMask(box, kCubePlanes, 0u)) << plane;
    }
    // Straddling a face, or reaching the face exactly, is inside.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(1.2f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), kCubePlanes));
    // The box ends at z = -2 + 1 = -1, exactly on the plane, so its greatest distance is 0 and it
    // is not rejected.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 0, -2), Vector3f(1, 1, 1)), kCubePlanes));
}

TEST(PlaneCulling, PackingRepeatsTheLastPlaneIntoTheFreeLanes)
{
    PackedPlanes packed[2];
    // Six planes need two groups of four lanes, hence 8. Testing a plane twice cannot change the
    // answer, while leftover values in the spare lanes could.
    ASSERT_EQ(PackPlanesForSimd(kCubePlanes, 6, packed), 8);
    for (int i = 0; i < 8; ++i)
    {
        const Plane& expected = kCubePlanes[i < 6 ? i : 5];
        const PackedPlanes& group = packed[i / 4];
        EXPECT_EQ(group.nx[i % 4], expected.normal.x) << i;
        EXPECT_EQ(group.ny[i % 4], expected.normal.y) << i;
        EXPECT_EQ(group.nz[i % 4], expected.normal.z) << i;
        EXPECT_EQ(group.d[i % 4], expected.distance) << i;
    }
    PackedPlanes one;
    EXPECT_EQ(PackPlanesForSimd(kCubePlanes, 4, &one), 4);
    EXPECT_EQ(PackPlanesForSimd(kCubePlanes, 1, &one), 4);
    EXPECT_EQ(one.d[3], kCubePlanes[0].distance);
}

TEST(PlaneCulling, PackedTestsGiveTheScalarAnswers)
{
    // One group, a frustum's two (given padded and as six), and three groups.
    for (const int planeCount : {1, 4, 6, 9})
    {
        Lcg random;
        random.state += uint32_t(planeCount);
        std::vector<Plane> planes(static_cast<size_t>(planeCount));
        for (Plane& plane : planes)
        {
            // Unit normals make plane distances comparable with the sphere's radius below. The
            // positive distances put the origin inside all planes, so boxes near it pass and there
            // is a region to hit.
            plane.normal = Normalize(Vector3f(random.Next(-1, 1), random.Next(-1, 1), random.Next(-1, 1)));
            plane.distance = random.Next(0.5f, 4.0f);
        }
        PackedPlanes packed[3];
        // Nine planes fill three groups and give 12 here. The tests below pass the padded count
        // and the real one, and both must give the same answer.
        const int padded = PackPlanesForSimd(planes.data(), planeCount, packed);
        int inside = 0;
        for (int i = 0; i < 4000; ++i)
        {
            const AABB box(Vector3f(random.Next(-8, 8), random.Next(-8, 8), random.Next(-8, 8)),
                           Vector3f(random.Next(0, 2), random.Next(0, 2), random.Next(0, 2)));
            const bool scalar = IntersectAABBPlanes(box, planes.data(), planeCount);
            ASSERT_EQ(IntersectAABBPackedPlanes(box, packed, padded), scalar) << planeCount << " planes, box " << i;
            ASSERT_EQ(IntersectAABBPackedPlanes(box, packed, planeCount), scalar) << planeCount << " planes, box " << i;
            inside += scalar ? 1 : 0;

            // The sphere's reference answer is worked out here: it is rejected when its centre is
            // more than a radius behind a plane.
            const Sphere sphere{box.m_Center, box.m_Extent.x};
            bool sphereInside = true;
            for (const Plane& plane : planes)
                sphereInside = sphereInside && plane.GetDistanceToPoint(sphere.center) >= -sphere.radius;
            ASSERT_EQ(IntersectSpherePackedPlanes(sphere, packed, padded), sphereInside) << planeCount << " " << i;
        }
        // Both answers occur often enough to mean something.
        EXPECT_GT(inside, 100) << planeCount;
        EXPECT_LT(inside, 3900) << planeCount;
    }
    EXPECT_TRUE(IntersectAABBPackedPlanes(AABB(), nullptr, 0)) << "no planes reject nothing";
}

TEST(PlaneCulling, OutsideDistanceIsTheNearestOfTheViolatedPlanes)
{
    // A point behind several planes gets the smallest violation, not its distance to the cube: (3,
    // -1.5, 0) is 2 past x = 1 and 0.5 past y = -1, which gives 0.5. A point inside or on the
    // planes gives 0.
    const struct
    {
        Vector3f point;
        float distance;
    } cases[] = {
        {{0, 0, 0}, 0.0f}, {{1, 1, 1}, 0.0f}, {{3, 0, 0}, 2.0f}, {{3, -1.5f, 0}, 0.5f}, {{0, 0, -5}, 4.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(PointOutsidePlanesDistance(c.point, kCubePlanes, 6), c.distance)
            << c.point.x << " " << c.point.y;
}

TEST(TransformedBoxTest, SphereAgainstBoxesUnderEachKindOfMatrix)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Matrix4x4f rigid;
    // A quarter turn's half about z.
    rigid.SetTR(Vector3f(10, 0, 0), Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
    Matrix4x4f uniform;
    uniform.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(2, 2, 2));
    Matrix4x4f stretched;
    stretched.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(4, 1, 1));
    // The y axis leans into x: the box reaches 6 along x, and the test takes the largest gap.
    Matrix4x4f sheared = stretched;
    // The corner of the sheared box is at (16, 1). The sphere at (16.8, 1.8) is 1.13 away from it
    // and still a hit, as neither gap of 0.8 exceeds the radius of 1.
    sheared.Get(0, 1) = 2.0f;

    // The flag tells the test which kind of scale the matrix holds. Stretched, the box ends at x =
    // 14, so a unit sphere at 14.9 hits and one at 15.1 misses. At the corner (14, 1) the true
    // distance counts: (14.7, 1.7) is 0.99 away, (14.8, 1.8) is 1.13.
    const struct
    {
        const char* name;
        const Matrix4x4f* matrix;
        uint32_t flags;
        Sphere sphere;
        bool hit;
    } cases[] = {
        // The rotated box reaches sqrt(2) along the world x axis.
        {"rigid reach", &rigid, 0, {{11.5f, 0, 0}, 0.1f}, true},
        {"rigid gap", &rigid, 0, {{11.6f, 0, 0}, 0.1f}, false},
        {"uniform reach", &uniform, kTransformedBoxUniformScale, {{12.9f, 0, 0}, 1.0f}, true},
        {"uniform gap", &uniform, kTransformedBoxUniformScale, {{13.1f, 0, 0}, 1.0f}, false},
        {"centre within", &stretched, kTransformedBoxNonUniformScale, {{10.5f, 0, 0}, 1.0f}, true},
        {"stretched reach", &stretched, kTransformedBoxNonUniformScale, {{14.9f, 0, 0}, 1.0f}, true},
        {"stretched gap", &stretched, kTransformedBoxNonUniformScale, {{15.1f, 0, 0}, 1.0f}, false},
        {"stretched corner", &stretched, kTransformedBoxNonUniformScale, {{14.7f, 1.7f, 0}, 1.0f}, true},
        {"stretched corner gap", &stretched, kTransformedBoxNonUniformScale, {{14.8f, 1.8f, 0}, 1.0f}, false},
        {"sheared reach", &sheared, kTransformedBoxNonUniformScale, {{14.0f, 1.5f, 0}, 1.0f}, true},
        {"sheared corner", &sheared, kTransformedBoxNonUniformScale, {{16.8f, 1.8f, 0}, 1.0f}, true},
        {"sheared beyond", &sheared, kTransformedBoxNonUniformScale, {{17.1f, 0, 0}, 1.0f}, false},
        {"sheared gap", &sheared, kTransformedBoxNonUniformScale, {{10, 0, 2.1f}, 1.0f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntersectSphereTransformedBox(box, *c.matrix, c.flags, c.sphere), c.hit) << c.name;
}

TEST(RayIntersection, TrianglesHitWithinTheirEdgesAndAheadOfTheRay)
{
    const Vector3f a(0, 0, 5), b(2, 0, 5), c(0, 2, 5);
    // The first two rays hit from opposite sides, so the facing does not matter. The point (1.5,
    // 1.5) lies past the slanted edge x + y = 2, the ray from z = 6 has the triangle behind it,
    // and the last one runs parallel to it.
    const struct
    {
        Ray ray;
        bool hit;
        float t;
    } cases[] = {
        {{{0.5f, 0.5f, 0}, {0, 0, 1}}, true, 5.0f},  {{{0.5f, 0.5f, 10}, {0, 0, -1}}, true, 5.0f},
        {{{1.5f, 1.5f, 0}, {0, 0, 1}}, false, 0.0f}, {{{-0.1f, 0.5f, 0}, {0, 0, 1}}, false, 0.0f},
        {{{0.5f, 0.5f, 6}, {0, 0, 1}}, false, 0.0f}, {{{0.5f, 0.5f, 0}, {1, 0, 0}}, false, 0.0f},
    };
    for (const auto& k : cases)
    {
        float t = -1.0f;
        EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c, t), k.hit) << k.ray.origin.x << " " << k.ray.origin.z;
        EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c), k.hit);
        if (k.hit)
        {
            EXPECT_FLOAT_EQ(t, k.t);
        }
    }
}

TEST(RayIntersection, PlanesAndSegments)
{
    // The plane is y = -2, where y + 2 = 0, so a ray straight down from y = 3 meets it after 5
    // units.
    const Plane floor{{0, 1, 0}, 2};
    float t = 0.0f;
    EXPECT_TRUE(IntersectRayPlane({{0, 3, 0}, {0, -1, 0}}, floor, t));
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_FALSE(IntersectRayPlane({{0, 3, 0}, {0, 1, 0}}, floor, t)) << "behind the origin";
    // |n·d| = 1e-7: nearly parallel, never a hit however far the plane would be met.
    EXPECT_FALSE(IntersectRayPlane({{0, 3, 0}, {0.99999994f, -1e-7f, 0}}, floor, t));
    EXPECT_FALSE(IntersectRayPlane({{0, -3, 0}, {0.99999994f, 1e-7f, 0}}, floor, t));

    Vector3f point;
    // The ends are at distances 2 and -2, so the plane is met halfway.
    EXPECT_TRUE(IntersectSegmentPlane({1, 0, 0}, {1, -4, 2}, floor, point));
    EXPECT_EQ(point, Vector3f(1, -2, 1));
    EXPECT_FALSE(IntersectSegmentPlane({1, 0, 0}, {1, -1, 0}, floor, point)) << "ends before the plane";
    // Both ends have distance 0, which leaves no single crossing point.
    EXPECT_FALSE(IntersectSegmentPlane({0, -2, 0}, {5, -2, 0}, floor, point)) << "in the plane";
}

TEST(RayIntersection, TriangleAreaIsHalfTheCrossProduct)
{
    EXPECT_FLOAT_EQ(TriangleArea({0, 0, 0}, {4, 0, 0}, {0, 3, 0}), 6.0f);
    // Legs of 4 along z and 3 along y, away from the origin: 4 * 3 / 2 = 6.
    EXPECT_FLOAT_EQ(TriangleArea({1, 1, 1}, {1, 1, 5}, {1, 4, 1}), 6.0f);
    EXPECT_FLOAT_EQ(TriangleArea({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), 0.0f);
}
