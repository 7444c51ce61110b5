/*
 * Checks centre-and-extent boxes (AABB) and min-and-max boxes (BoundsMinMax) against results
 * worked out by hand, largely on the shared box kBox. The point, containment and corner queries
 * come first, then the transforms by pose and by matrix. Inputs whose results are exact in binary
 * floating point are compared with EXPECT_EQ, while general rotations go through VectorsNear or a
 * small tolerance. Rotated boxes are judged as enclosing boxes, so a round trip may return a
 * larger extent than it was given.
 */
#include "Runtime/Geometry/AABB.h"

#include "Tests/Runtime/Math/MathTestUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Spans (0, 0, 2.5) to (2, 4, 3.5), the limits that the expected values below are measured from.
// The three extents differ, so a mix-up of axes shows.
const AABB kBox(Vector3f(1, 2, 3), Vector3f(1, 2, 0.5f));

TEST(AABB, ZeroIsAPointAtTheOrigin)
{
    EXPECT_EQ(AABB::Zero.m_Center, Vector3f::zero());
    EXPECT_EQ(AABB::Zero.m_Extent, Vector3f::zero());
}

TEST(AABB, ClosestPointAndSquaredDistance)
{
    struct Case
    {
        Vector3f point, closest;
        float squaredDistance;
    };
    const Case cases[] = {
        {{1.5f, 1, 3.25f}, {1.5f, 1, 3.25f}, 0},    // inside: the point itself
        {{2, 4, 3.5f}, {2, 4, 3.5f}, 0},            // on a corner
        {{5, 2, 3}, {2, 2, 3}, 9},                  // beyond one face
        {{-1, -1, 3}, {0, 0, 3}, 2},                // beyond an edge
        {{3, 6, 1.5f}, {2, 4, 2.5f}, 1 + 4 + 1},    // beyond a corner
    };
    for (const Case& c : cases)
    {
        // The output starts at a value no case expects, so a query that returns early for an
        // inside point without writing it fails.
        Vector3f closest(99, 99, 99);
        EXPECT_EQ(kBox.ClosestPointTo(c.point, &closest), c.squaredDistance);
        EXPECT_EQ(closest, c.closest);
        EXPECT_EQ(kBox.SquaredDistanceTo(c.point), c.squaredDistance);
    }
}

TEST(AABB, ContainsPointCountsTheSurfaceAsInside)
{
    struct Case
    {
        Vector3f point;
        bool expected;
    };
    // The upper corner (2, 4, 3.5) counts as inside, while x = 2.001 is already out. The last two
    // cases miss the z range 2.5 to 3.5 by 0.01 on either side.
    const Case cases[] = {
        {{1, 2, 3}, true},      {{0, 0, 2.5f}, true},  {{2, 4, 3.5f}, true},   {{2.001f, 2, 3}, false},
        {{1, -0.01f, 3}, false}, {{1, 2, 3.51f}, false}, {{1, 2, 2.49f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kBox.ContainsPoint(c.point), c.expected) << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST(AABB, LiesWithinAllowsTouchingFaces)
{
    const AABB point(Vector3f(4, 4, 4), Vector3f::zero());
    // A box without extent still lies within itself, since equal limits are allowed.
    EXPECT_TRUE(point.LiesWithin(point));
    EXPECT_TRUE(kBox.LiesWithin(kBox));
    // In x this box reaches 1.5 + 0.5 = 2, exactly kBox's limit. With an extent of 0.6 it would
    // reach 2.1 and stick out.
    EXPECT_TRUE(AABB(Vector3f(1.5f, 2, 3), Vector3f(0.5f, 1, 0.5f)).LiesWithin(kBox));
    EXPECT_FALSE(AABB(Vector3f(1.5f, 2, 3), Vector3f(0.6f, 1, 0.5f)).LiesWithin(kBox));
    // The size is kBox's own, but the shift in z puts the lower face at 2.4, below 2.5.
    EXPECT_FALSE(AABB(Vector3f(1, 2, 2.9f), Vector3f(1, 2, 0.5f)).LiesWithin(kBox));
    EXPECT_FALSE(kBox.LiesWithin(point));
}

TEST(AABB, CornersFollowTheBitsOfTheirIndex)
{
    Vector3f corners[8];
    kBox.Corners(corners);
    for (int k = 0; k < 8; ++k)
    {
        // Bit 0 picks the upper x, bit 1 the upper y and bit 2 the upper z: index 5 is binary 101
        // and gives (2, 0, 3.5).
        const Vector3f expected((k & 1) ? 2.0f : 0.0f, (k & 2) ? 4.0f : 0.0f, (k & 4) ? 3.5f : 2.5f);
        EXPECT_EQ(corners[k], expected) << k;
    }
}

// This order differs from AABB's: corners 2 and 3 are swapped, as are 6 and 7, so that neighbours
// in each ring share an edge. Code that indexes corners by bits cannot use this array unchanged.
TEST(BoundsMinMax, CornersGoRoundTheBottomThenTheTop)
{
    const BoundsMinMax box(Vector3f(-1, -2, -3), Vector3f(1, 2, 3));
    Vector3f corners[8];
    box.Corners(corners);
    const Vector3f expected[8] = {{-1, -2, -3}, {1, -2, -3}, {1, 2, -3}, {-1, 2, -3},
                                  {-1, -2, 3},  {1, -2, 3},  {1, 2, 3},  {-1, 2, 3}};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(corners[k], expected[k]) << k;
}

const float kHalfSqrt2 = std::sqrt(0.5f);
// Components are x, y, z, w. Half of 90 degrees has sine and cosine sqrt(0.5), which makes this a
// unit quaternion.
const Quaternionf kQuarterTurnAboutY(0, kHalfSqrt2, 0, kHalfSqrt2);

TEST(TransformAABBByPose, QuarterTurnAboutYSwapsXAndZExtents)
{
    // The rotation comes before the move: the centre (1, 2, 3) turns to (3, 2, -1), and adding
    // (10, 0, 0) gives (13, 2, -1).
    const AABB moved = TransformAABBByPose(kBox, Vector3f(10, 0, 0), kQuarterTurnAboutY);
    // (x, y, z) turns to (z, y, -x).
    EXPECT_TRUE(VectorsNear(moved.m_Center, Vector3f(13, 2, -1), 1e-5f));
    EXPECT_TRUE(VectorsNear(moved.m_Extent, Vector3f(0.5f, 2, 1), 1e-5f));

    const AABB same = TransformAABBByPose(kBox, Vector3f::zero(), Quaternionf::identity());
    EXPECT_EQ(same.m_Center, kBox.m_Center);
    EXPECT_EQ(same.m_Extent, kBox.m_Extent);
}

TEST(TransformAABBByPose, UntransformReturnsTheCentreAndAtLeastTheExtent)
{
    const Quaternionf rotations[] = {
        Quaternionf::identity(),
        kQuarterTurnAboutY,
        Normalize(Quaternionf(0.3f, -0.5f, 0.1f, 0.8f)),
    };
    const Vector3f position(-4, 7, 0.25f);
    for (const Quaternionf& rotation : rotations)
    {
        // Each of the two steps encloses a rotated box in an axis-aligned one, so for a slanted
        // rotation the extent grows and only a lower bound can be checked. The centre suffers no
        // such growth and must come back.
        const AABB back = UntransformAABBByPose(TransformAABBByPose(kBox, position, rotation), position, rotation);
        EXPECT_TRUE(VectorsNear(back.m_Center, kBox.m_Center, 1e-5f));
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(back.m_Extent[i], kBox.m_Extent[i] - 1e-5f) << i;
    }
}

TEST(TransformAABB, MatchesTheBoundsOfTheTransformedCorners)
{
    Matrix4x4f matrix;
    matrix.SetTRS(Vector3f(5, -1, 2), Normalize(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f)), Vector3f(2, 0.5f, 3));
    const AABB direct = TransformAABB(kBox, matrix);
    // The corner version serves as the reference: the direct computation must give the same tight
    // box, not merely one that contains it.
    const AABB byCorners = TransformAABBByCorners(kBox, matrix);
    EXPECT_TRUE(VectorsNear(direct.m_Center, byCorners.m_Center, 1e-5f));
    EXPECT_TRUE(VectorsNear(direct.m_Extent, byCorners.m_Extent, 1e-5f));
    EXPECT_TRUE(VectorsNear(direct.m_Center, matrix.MultiplyPoint3(kBox.m_Center), 1e-6f));

    Matrix4x4f scaleAndMove;
    // The negative y scale mirrors the box. The centre becomes (2 * 1 + 1, -1 * 2 + 1, 3 * 3 + 1)
    // = (3, -1, 10), while the extent takes the scale's absolute value, so y stays 2 instead of
    // turning negative.
    scaleAndMove.SetScale(Vector3f(2, -1, 3));
    scaleAndMove.SetPosition(Vector3f(1, 1, 1));
    const AABB mirrored = TransformAABB(kBox, scaleAndMove);
    EXPECT_EQ(mirrored.m_Center, Vector3f(3, -1, 10));
    EXPECT_EQ(mirrored.m_Extent, Vector3f(2, 2, 1.5f));
}

TEST(TransformBoundsMinMax, ReturnsTheCornersExtremes)
{
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, -1, 3));
    matrix.SetPosition(Vector3f(1, 1, 1));
    // These are kBox's limits in the other form. Under the scale of -1 the y range 0 to 4 maps to
    // 1 down to -3, so minimum and maximum must be sorted again after the transform.
    const BoundsMinMax box(Vector3f(0, 0, 2.5f), Vector3f(2, 4, 3.5f));
    const BoundsMinMax result = TransformBoundsMinMax(box, matrix);
    EXPECT_EQ(result.m_Min, Vector3f(1, -3, 8.5f));
    EXPECT_EQ(result.m_Max, Vector3f(5, 1, 11.5f));
}
} // namespace
