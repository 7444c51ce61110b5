/*
 * Builds rotations from an axis and an angle, and compares vectors, rotations and matrices within
 * an absolute tolerance per component. The comparisons return an AssertionResult, so a test wraps
 * them in EXPECT_TRUE or ASSERT_TRUE and a failure prints the values that differ.
 */
#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Helpers for the math suites: rotations and near-comparisons of vectors, rotations and matrices.

constexpr float kTestPI = 3.14159265358979323846f;

// The rotation by `radians` about `axis` (any length).
inline Quaternionf AxisAngle(const Vector3f& axis, float radians)
{
    const Vector3f n = Normalize(axis);
    // A quaternion holds the half angle: a quarter turn about z gives (0, 0, 0.7071, 0.7071).
    const float s = std::sin(radians * 0.5f);
    return {n.x * s, n.y * s, n.z * s, std::cos(radians * 0.5f)};
}

inline ::testing::AssertionResult VectorsNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    // The test is written as !(difference <= tolerance) so that a NaN on either side fails. Equal
    // infinities fail too, since their difference is NaN. A tolerance of 0 asks for equal values,
    // though 0 and -0 still match.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                                 << ", " << b.y << ", " << b.z << ")";
    return ::testing::AssertionSuccess();
}

// q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // Tracks the largest component difference against b and against -b; the smaller of the two
    // decides, so one sign has to fit all four components.
    float same = 0.0f;
    float opposite = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        same = std::max(same, std::fabs(a[i] - b[i]));
        opposite = std::max(opposite, std::fabs(a[i] + b[i]));
    }
    if (std::min(same, opposite) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

inline ::testing::AssertionResult MatricesNear(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance)
{
    // Elements are compared in storage order, so the index in the message counts down the columns:
    // element 5 is row 2, column 1.
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}
