/*
 * Checks vector normalisation, perpendicular vectors and bounds made from line segments. Most
 * expected values are exact results worked out by hand, and general inputs are checked through
 * unit length and a zero dot product instead. The segment tests build records from two end points,
 * then either compare their boxes with a list of boxes or merge them into one.
 */
#include "Runtime/Math/GeometryUtility.h"

#include "Tests/Runtime/Math/MathTestUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(OrthoNormalize, MakesAUnitPerpendicularPair)
{
    struct Case
    {
        Vector3f a, b, expectedA, expectedB;
    };
    // The first vector sets the direction and the second gives way. For (0, 0, 3) and (2, 0, 5), a
    // becomes (0, 0, 1), b loses its 5 along z, and the remaining (2, 0, 0) is scaled to (1, 0,
    // 0).
    const Case cases[] = {
        // A zero a becomes the x axis.
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 3}, {2, 0, 5}, {0, 0, 1}, {1, 0, 0}},
        {{2, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}},
        // b parallel to a: the fast perpendicular of a.
        {{0, 0, 2}, {0, 0, -7}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {3, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        // OrthoNormalize overwrites both arguments, so it works on copies of the table's vectors.
        Vector3f a = c.a;
        Vector3f b = c.b;
        OrthoNormalize(&a, &b);
        EXPECT_TRUE(VectorsNear(a, c.expectedA, 1e-6f));
        EXPECT_TRUE(VectorsNear(b, c.expectedB, 1e-6f));
    }

    // These two have a dot product of 11, so b is perpendicular at the end only if its part along
    // a was removed.
    Vector3f a(1, 2, 3);
    Vector3f b(-2, 0.5f, 4);
    OrthoNormalize(&a, &b);
    EXPECT_NEAR(Magnitude(a), 1.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(b), 1.0f, 1e-6f);
    EXPECT_NEAR(Dot(a, b), 0.0f, 1e-6f);
    EXPECT_TRUE(VectorsNear(a, Normalize(Vector3f(1, 2, 3)), 1e-6f));
}

TEST(OrthoNormalVectorFast, GivesAUnitPerpendicular)
{
    EXPECT_TRUE(VectorsNear(OrthoNormalVectorFast({0, 0, 1}), {0, -1, 0}, 0.0f));
    EXPECT_TRUE(VectorsNear(OrthoNormalVectorFast({1, 0, 0}), {0, 1, 0}, 0.0f));
    // The inputs are normalised first; the unit length expected below is checked for unit vectors
    // alone.
    for (const Vector3f& n : {Normalize(Vector3f(1, 1, 1)), Normalize(Vector3f(0.1f, -0.2f, -0.9f)),
                              Normalize(Vector3f(-3, 4, 0.5f))})
    {
        const Vector3f p = OrthoNormalVectorFast(n);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
    }
}

TEST(NormalizeRobust, TreatsTinyComponentsAsZeroAndNeverOverflows)
{
    struct Case
    {
        Vector3f v, expected;
        float expectedInverseLength;
    };
    // Squaring 3e30 overflows a float, so the vector has to be scaled before its length is taken:
    // (0, 3, 4) * 1e30 has length 5e30 and inverse 0.2e-30. Input that counts as zero gives the y
    // axis and an inverse length of 0, which callers can use to tell it from a real direction.
    const Case cases[] = {
        {{1e-20f, 3e-20f, 0}, {0, 1, 0}, 0.0f},
        {{0, 0, 0}, {0, 1, 0}, 0.0f},
        {{0, 3e30f, 4e30f}, {0, 0.6f, 0.8f}, 0.2e-30f},
        {{-3e30f, 0, 4e30f}, {-0.6f, 0, 0.8f}, 0.2e-30f},
        {{3, -4, 0}, {0.6f, -0.8f, 0}, 0.2f},
        {{-5, 0.000005f, 0}, {-1, 0, 0}, 0.2f},
        {{2, 2, 2}, {0.57735026f, 0.57735026f, 0.57735026f}, 0.28867513f},
    };
    for (const Case& c : cases)
    {
        // A negative start value cannot be mistaken for a result if the call leaves it unwritten.
        float inverseLength = -1.0f;
        const Vector3f n = NormalizeRobust(c.v, &inverseLength);
        EXPECT_TRUE(VectorsNear(n, c.expected, 1e-6f)) << c.v.x << " " << c.v.y << " " << c.v.z;
        // The tolerance scales with the expected value, because a fixed 1e-6 would accept anything
        // near 0.2e-30. Where 0 is expected it must be matched exactly.
        EXPECT_NEAR(inverseLength, c.expectedInverseLength, std::fabs(c.expectedInverseLength) * 1e-6f);
    }
}

// The leading field has the same constant in each record, so the results depend on the end points.
SegmentRecord Segment(const Vector3f& start, const Vector3f& end)
{
    return SegmentRecord{0xDEADBEEF, start, end};
}

TEST(SegmentBoundsIntersectAny, TestsTheSegmentsBoxAgainstEachBox)
{
    // Given as centre and half size: the first box spans x from 9 to 11, the second y from 4.5 to
    // 5.5.
    const AABB boxes[] = {
        AABB({10, 0, 0}, {1, 1, 1}),
        AABB({0, 5, 0}, {0.5f, 0.5f, 0.5f}),
    };
    struct Case
    {
        Vector3f start, end;
        size_t count;
        bool expected;
    };
    // In the fifth case the line is at z of about 3.9 when it reaches y = 4.5, far outside the
    // second box, but its bounds overlap that box in y from 4.5 to 4.6.
    const Case cases[] = {
        {{8, 0, 0}, {9, 0, 0}, 2, true},            // touches the first box's face
        {{0, 4, 0}, {0, 6, 0}, 2, true},            // through the second box
        {{0, 4, 0}, {0, 6, 0}, 1, false},           // the second box is not looked at
        {{0, 0, 0}, {8.9f, 0, 0}, 2, false},
        {{0, 0, 0}, {0, 4.6f, 4}, 2, true},         // only the bounds count, not the line
        {{0, 0, 0}, {0, 0, 0}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentBoundsIntersectAny(Segment(c.start, c.end), boxes, c.count), c.expected)
            << c.end.x << " " << c.end.y << " " << c.end.z << " " << c.count;
}

TEST(ComputeSegmentsBounds, CoversEveryEndPoint)
{
    // The extremes come from different end points, so both ends of both segments have to be
    // visited.
    const SegmentRecord segments[] = {
        Segment({1, -2, 3}, {-4, 5, 0}),
        Segment({0, 0, 9}, {2, -7, -1}),
    };
    const BoundsMinMax bounds = ComputeSegmentsBounds(segments, 2);
    EXPECT_EQ(bounds.m_Min, Vector3f(-4, -7, -1));
    EXPECT_EQ(bounds.m_Max, Vector3f(2, 5, 9));

    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // With no segments the result is an inverted box, which takes on the exact position of the
    // first point merged into it by minimum and maximum.
    const BoundsMinMax empty = ComputeSegmentsBounds(nullptr, 0);
    EXPECT_EQ(empty.m_Min, Vector3f(kInfinity, kInfinity, kInfinity));
    EXPECT_EQ(empty.m_Max, Vector3f(-kInfinity, -kInfinity, -kInfinity));
}
} // namespace
