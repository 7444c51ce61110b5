/*
 * Pins down the 4x4 matrix and the code around it: storage layout, transforms built from position,
 * rotation and scale, general and affine products and inverses, projections, strided array
 * transforms and the matrix stack. The expected values come from hand-worked elements or from a
 * second route to the same result, such as the general inverse checking the affine one. Most
 * transforms share kRotation. Outputs of calls that are expected to fail start as the identity, so
 * that the zeros demanded afterwards must have been written. The stack tests also read the log,
 * where refused pushes and pops are reported.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/MathTestUtilities.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace
{
// Turns about all three axes by different angles, so that a swapped axis or a wrong sign shows up.
const Quaternionf kRotation = EulerToQuaternion({0.3f, 1.0f, -0.5f});

Matrix4x4f TRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f m;
    m.SetTRS(position, rotation, scale);
    return m;
}

Matrix4x4f ScaleMatrix(const Vector3f& scale)
{
    Matrix4x4f m;
    m.SetScale(scale);
    return m;
}

Matrix4x4f Zero()
{
    Matrix4x4f m;
    m.SetZero();
    return m;
}

TEST(Matrix4x4, LayoutIsColumnMajorWithTranslationAt12)
{
    Matrix4x4f m;
    m.SetTranslate({5, 6, 7});
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[13], 6.0f);
    EXPECT_EQ(m[14], 7.0f);
    // Element (row, column) sits at row + 4 * column, so Get(1, 3) is m[13].
    EXPECT_EQ(m.Get(1, 3), 6.0f);

    Matrix4x4f rows;
    // The same nine numbers go in as rows and as axes. Axes are columns, so one matrix is the
    // transpose of the other: the 2 sits at (0, 1) in the first and at (1, 0) in the second.
    rows.SetRows({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    Matrix4x4f axes;
    axes.SetAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    EXPECT_EQ(rows.Get(0, 1), 2.0f);
    EXPECT_EQ(axes.Get(1, 0), 2.0f);
    EXPECT_TRUE(MatricesNear(rows.Transpose(), axes, 0.0f));

    Matrix4x4f full;
    full.SetPositionAndAxes({10, 11, 12}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(full[i], expected[i]) << i;
}

TEST(Matrix4x4, ConvertsTo3x3AndBack)
{
    Matrix3x3f m3;
    m3.SetAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    const Matrix4x4f m4(m3);
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m4[i], expected[i]) << i;
    EXPECT_TRUE(MatricesNear(Matrix3x3f(m4), m3, 0.0f));
}

TEST(Matrix4x4, ScaleAndTranslateWorkOnWholeColumns)
{
    Matrix4x4f m;
    // The last row becomes 4, 8, 12, 16 instead of 0, 0, 0, 1, so code that assumed an affine
    // matrix and skipped that row would fail here.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    Matrix4x4f scaled = m;
    scaled.Scale({2, 3, 4});
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(scaled.Get(row, 0), 2 * m.Get(row, 0));
        EXPECT_EQ(scaled.Get(row, 1), 3 * m.Get(row, 1));
        EXPECT_EQ(scaled.Get(row, 2), 4 * m.Get(row, 2));
        EXPECT_EQ(scaled.Get(row, 3), m.Get(row, 3));
    }

    Matrix4x4f translated = m;
    // Translate multiplies on the right, adding the first three columns weighted by the vector to
    // the fourth. Row 3 becomes 16 + 4 * 1 + 8 * -1 + 12 * 2 = 36.
    translated.Translate({1, -1, 2});
    Matrix4x4f translation;
    translation.SetTranslate({1, -1, 2});
    EXPECT_TRUE(MatricesNear(translated, m * translation, 0.0f));
}

TEST(Matrix4x4, SetTRSTransformsScaleThenRotationThenTranslation)
{
    const Vector3f position(1, 2, 3);
    // Uneven and with one mirrored axis, so applying the rotation before the scale would give
    // another point.
    const Vector3f scale(2, -1, 0.5f);
    const Matrix4x4f m = TRS(position, kRotation, scale);
    const Vector3f p(0.3f, -0.7f, 1.5f);
    EXPECT_TRUE(VectorsNear(m.MultiplyPoint3(p), RotateVectorByQuat(kRotation, Scale(p, scale)) + position, 1e-5f));
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_EQ(m[15], 1.0f);

    Matrix4x4f tr;
    tr.SetTR(position, kRotation);
    // SetTR must equal SetTRS with unit scale to the last digit, so a change to the arithmetic of
    // one has to be carried over to the other.
    EXPECT_TRUE(MatricesNear(tr, TRS(position, kRotation, Vector3f::one()), 0.0f));
}

TEST(Matrix4x4, SetTRInverseUndoesSetTR)
{
    Matrix4x4f tr;
    tr.SetTR({1, 2, 3}, kRotation);
    Matrix4x4f inverse;
    // Takes the position and rotation of the forward transform, not values inverted by the caller.
    // The product is checked from both sides.
    inverse.SetTRInverse({1, 2, 3}, kRotation);
    EXPECT_TRUE(MatricesNear(inverse * tr, Matrix4x4f::Identity(), 1e-6f));
    EXPECT_TRUE(MatricesNear(tr * inverse, Matrix4x4f::Identity(), 1e-6f));
}

TEST(Matrix4x4, ProductsAgree)
{
    const Matrix4x4f a = TRS({1, 2, 3}, kRotation, {2, 3, 4});
    const Matrix4x4f b = TRS({-4, 0.5f, 2}, EulerToQuaternion({1, -2, 0.5f}), {0.5f, 1, 1});
    const Vector3f p(0.3f, -0.7f, 1.5f);
    const Matrix4x4f product = a * b;
    EXPECT_TRUE(VectorsNear(product.MultiplyPoint3(p), a.MultiplyPoint3(b.MultiplyPoint3(p)), 1e-5f));

    Matrix4x4f inPlace = a;
    // Computes inPlace * b, not b * inPlace, and must give the same floats as operator*.
    inPlace.MultiplyInPlace(b);
    EXPECT_TRUE(MatricesNear(inPlace, product, 0.0f));

    Matrix4x4f affine;
    MultiplyMatrices3x4(a, b, affine);
    EXPECT_TRUE(MatricesNear(affine, product, 1e-5f));
    EXPECT_EQ(affine[15], 1.0f);

    // Only the affine product ignores the last rows.
    Matrix4x4f projective = b;
    // A full product would carry this 5 into row 3 and also add 5 times the translation (1, 2, 3)
    // of a to the first column. MultiplyMatrices3x4 takes both last rows as 0, 0, 0, 1, so its
    // result stays that of b.
    projective.Get(3, 0) = 5.0f;
    MultiplyMatrices3x4(a, projective, affine);
    EXPECT_EQ(affine.Get(3, 0), 0.0f);
    EXPECT_TRUE(MatricesNear(affine, product, 1e-5f));
}

TEST(Matrix4x4, InvertGivesTheInverse)
{
    Matrix4x4f projection;
    projection.SetPerspective(60, 1.5f, 0.3f, 1000);
    // A permutation puts zeros on the diagonal and needs pivoting.
    Matrix4x4f permutation;
    permutation.SetZero();
    permutation.Get(0, 1) = permutation.Get(1, 2) = permutation.Get(2, 0) = permutation.Get(3, 3) = 1.0f;
    const Matrix4x4f cases[] = {TRS({1, 2, 3}, kRotation, {2, 3, 4}), projection, permutation};
    for (const Matrix4x4f& m : cases)
    {
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::Invert(m, inverse));
        EXPECT_TRUE(MatricesNear(inverse * m, Matrix4x4f::Identity(), 1e-4f));
        Matrix4x4f same = m;
        // Source and destination may be the same matrix; the result must then be identical to the
        // one written to a separate output.
        ASSERT_TRUE(Matrix4x4f::Invert(same, same));
        EXPECT_TRUE(MatricesNear(same, inverse, 0.0f));
    }
}

TEST(Matrix4x4, InvertOfASingularMatrixFailsWithZeros)
{
    Matrix4x4f zeroColumn = TRS({1, 2, 3}, kRotation, {2, 3, 4});
    // Clears the second column, which makes the determinant 0 while leaving the rest an ordinary
    // transform.
    zeroColumn.Get(0, 1) = zeroColumn.Get(1, 1) = zeroColumn.Get(2, 1) = 0.0f;
    Matrix4x4f inverse = Matrix4x4f::Identity();
    EXPECT_FALSE(Matrix4x4f::Invert(zeroColumn, inverse));
    EXPECT_TRUE(MatricesNear(inverse, Zero(), 0.0f));
}

// For a matrix whose last row is 0, 0, 0, 1 both inverses agree, up to the rounding of their
// different calculations.
TEST(Matrix4x4, InvertAffineMatchesTheGeneralInverse)
{
    const Matrix4x4f m = TRS({1, 2, 3}, kRotation, {2, 3, 4});
    Matrix4x4f affine;
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, affine));
    Matrix4x4f general;
    ASSERT_TRUE(Matrix4x4f::Invert(m, general));
    EXPECT_TRUE(MatricesNear(affine, general, 1e-5f));
    EXPECT_EQ(affine[15], 1.0f);
}

TEST(Matrix4x4, InvertAffineFailsBelowTheDeterminantThreshold)
{
    struct Case
    {
        float scaleX;
        bool invertible;
    };
    // det^2 against 1e-25.
    const Case cases[] = {{1e-13f, false}, {3.1e-13f, false}, {3.2e-13f, true}, {1e-6f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        Matrix4x4f inverse = Matrix4x4f::Identity();
        EXPECT_EQ(Matrix4x4f::InvertAffine(ScaleMatrix({c.scaleX, 1, 1}), inverse), c.invertible) << c.scaleX;
        if (c.invertible)
            EXPECT_FLOAT_EQ(inverse[0], 1.0f / c.scaleX);
        else
            EXPECT_TRUE(MatricesNear(inverse, Zero(), 0.0f));
    }
}

TEST(Matrix4x4, GetDeterminant)
{
    Matrix4x4f permutation;
    permutation.SetZero();
    permutation.Get(0, 1) = permutation.Get(1, 0) = permutation.Get(2, 2) = permutation.Get(3, 3) = 1.0f;
    Matrix4x4f singular = Matrix4x4f::Identity();
    // With (3, 3) also cleared, the whole last row is 0.
    singular.Get(3, 0) = singular.Get(3, 3) = 0.0f;
    Matrix4x4f projective = Matrix4x4f::Identity();
    // Two entries outside the affine part: the determinant is 1 * 1 - 2 * 3 = -5, which an
    // affine-only formula would miss.
    projective.Get(3, 0) = 2.0f;
    projective.Get(0, 3) = 3.0f;
    struct Case
    {
        Matrix4x4f m;
        float expected;
    };
    // A rotation and a translation leave the determinant alone, so the first is 2 * 3 * 4 = 24 and
    // mirroring one axis negates it. The permutation swaps two columns, giving -1.
    const Case cases[] = {
        {TRS({1, 2, 3}, kRotation, {2, 3, 4}), 24.0f},
        {TRS({1, 2, 3}, kRotation, {2, -3, 4}), -24.0f},
        {permutation, -1.0f},
        {singular, 0.0f},
        {projective, -5.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.m.GetDeterminant(), c.expected, 1e-4f);
}

TEST(Matrix4x4, ClassifyScale)
{
    struct Case
    {
        Matrix4x4f m;
        int expected;
    };
    // 0 stands for unit scale, 1 for uniform and 2 for the rest. A mirrored axis still counts as
    // uniform, so the class says nothing about handedness. All-zero scale gives 2 although its
    // axes are equally long. Deviations of 0.00005 stay within the epsilon of 0.0001 passed below.
    const Case cases[] = {
        {TRS({1, 2, 3}, kRotation, {1, 1, 1}), 0},
        {TRS({1, 2, 3}, kRotation, {1.00005f, 1, 0.99995f}), 0},
        {ScaleMatrix({2, 2, 2}), 1},
        {TRS({1, 2, 3}, kRotation, {0.5f, 0.5f, 0.5f}), 1},
        {ScaleMatrix({-2, 2, 2}), 1},
        {ScaleMatrix({1, 2, 1}), 2},
        {ScaleMatrix({0, 0, 0}), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m.ClassifyScale(0.0001f), c.expected);
    EXPECT_FLOAT_EQ(TRS({1, 2, 3}, kRotation, {3, 1, 1}).GetAxisXLength(), 3.0f);
}

TEST(Matrix4x4, Projections)
{
    struct Element
    {
        int row;
        int column;
        float value;
    };
    const auto check = [](const Matrix4x4f& m, std::initializer_list<Element> elements) {
        // Every element not listed is 0.
        Matrix4x4f expected = Zero();
        for (const Element& e : elements)
            expected.Get(e.row, e.column) = e.value;
        EXPECT_TRUE(MatricesNear(m, expected, 1e-6f));
    };

    Matrix4x4f m;
    // Field of view in degrees, then aspect, near and far. The cotangent of 45 degrees is 1 for y
    // and is divided by the aspect 2 for x. Depth uses -(far + near) / (far - near) = -101/99 and
    // -2 * far * near / (far - near) = -200/99.
    m.SetPerspective(90, 2, 1, 100);
    check(m, {{0, 0, 0.5f}, {1, 1, 1.0f}, {2, 2, -101.0f / 99.0f}, {2, 3, -200.0f / 99.0f}, {3, 2, -1.0f}});
    // Takes the cotangent itself and no aspect, so x and y get the same 3.
    m.SetPerspectiveCotan(3, 1, 100);
    check(m, {{0, 0, 3.0f}, {1, 1, 3.0f}, {2, 2, -101.0f / 99.0f}, {2, 3, -200.0f / 99.0f}, {3, 2, -1.0f}});

    // Top (3) comes before bottom (-1).
    m.SetFrustum(-1, 3, 3, -1, 1, 10);
    check(m, {{0, 0, 0.5f},
              {0, 2, 0.5f},
              {1, 1, 0.5f},
              {1, 2, 0.5f},
              {2, 2, -11.0f / 9.0f},
              {2, 3, -20.0f / 9.0f},
              {3, 2, -1.0f}});

    // Here bottom (-2) does come before top (6), unlike in SetFrustum. The height 8 gives 2 / 8 =
    // 0.25 and -(6 + -2) / 8 = -0.5; depth gives -2 / 10 and -(11 + 1) / 10.
    m.SetOrtho(-1, 3, -2, 6, 1, 11);
    check(m, {{0, 0, 0.5f}, {0, 3, -0.5f}, {1, 1, 0.25f}, {1, 3, -0.5f}, {2, 2, -0.2f}, {2, 3, -1.2f}, {3, 3, 1.0f}});
}

// Clip depth runs from -1 at the near plane to 1 at the far plane. The field of view is the
// vertical one: element (1, 1) is the cotangent of half of 60 degrees, whatever the aspect.
TEST(Matrix4x4, PerspectiveMapsTheNearAndFarPlanesToTheClipRange)
{
    Matrix4x4f m;
    m.SetPerspective(60, 1.5f, 0.5f, 50);
    for (const auto& [depth, expected] : {std::pair{0.5f, -1.0f}, std::pair{50.0f, 1.0f}})
    {
        // Clip z / clip w for a point in front of the camera, which looks down -z.
        const float clipZ = m.Get(2, 2) * -depth + m.Get(2, 3);
        const float clipW = m.Get(3, 2) * -depth;
        EXPECT_NEAR(clipZ / clipW, expected, 1e-5f);
    }
    EXPECT_NEAR(m.Get(1, 1), 1.0f / std::tan(30.0f * kTestPI / 180.0f), 1e-5f);
}

TEST(Matrix4x4, CompareApproximately)
{
    const Matrix4x4f a = TRS({1, 2, 3}, kRotation, {2, 3, 4});
    Matrix4x4f b = a;
    // Element 7 belongs to the last row and is 0, so the difference is exactly 0.25 and shows that
    // the tolerance is inclusive.
    b[7] += 0.25f;
    EXPECT_TRUE(CompareApproximately(a, b, 0.25f));
    EXPECT_FALSE(CompareApproximately(a, b, 0.2f));
    b = a;
    // A NaN must fail however large the tolerance.
    b[9] = std::nanf("");
    EXPECT_FALSE(CompareApproximately(a, b, 1e6f));
}

// Strides are in bytes and separate for source and destination. The pad of 9 in the source would
// end up in the results if its stride were ignored, and the pad of 0 in the destination must
// survive, so that each write covers just the three floats of the vector.
TEST(Matrix4x4, ArrayTransformsHonourStrides)
{
    struct Vertex
    {
        Vector3f position;
        float pad;
    };
    const Matrix4x4f m = TRS({1, 2, 3}, kRotation, {2, 3, 4});
    const Vertex vertices[3] = {{{1, 0, 0}, 9}, {{0.5f, -2, 3}, 9}, {{-1, 4, 0.25f}, 9}};

    Vertex points[3] = {};
    TransformPoints3x4Strided(m, vertices, sizeof(Vertex), points, sizeof(Vertex), 3);
    Vector3f directions[3];
    // Directions take the 3x3 part alone, so the translation (1, 2, 3) does not show up in them.
    // The packed variant must agree exactly with the strided one.
    TransformDirections3x3Strided(m, vertices, sizeof(Vertex), directions, sizeof(Vector3f), 3);
    const Vector3f packed[3] = {vertices[0].position, vertices[1].position, vertices[2].position};
    Vector3f directionsPacked[3];
    TransformDirections3x3(m, packed, directionsPacked, 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(VectorsNear(points[i].position, m.MultiplyPoint3(vertices[i].position), 0.0f));
        EXPECT_EQ(points[i].pad, 0.0f);
        EXPECT_TRUE(VectorsNear(directions[i], m.MultiplyVector3(vertices[i].position), 0.0f));
        EXPECT_TRUE(VectorsNear(directionsPacked[i], directions[i], 0.0f));
    }
}

// The depth counts entries, so the top is matrices[depth - 1]. The fields are set directly here to
// test GetTop apart from Push.
TEST(Matrix4x4, MatrixStackTopIsTheLastEntry)
{
    MatrixStack stack;
    stack.matrices[0].SetIdentity();
    stack.matrices[1].SetTranslate({1, 2, 3});
    stack.depth = 2;
    EXPECT_EQ(stack.GetTop().GetPosition(), Vector3f(1, 2, 3));
}

// A new stack already holds one entry, the identity, and never goes below it. Refused calls log a
// message and leave the depth as it was.
TEST(Matrix4x4, MatrixStackRefusesPushesPastItsDepthAndPopsOfItsLastEntry)
{
    MatrixStack stack;
    EXPECT_EQ(stack.depth, 1);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Compared byte for byte, without the tolerance that MatricesNear would allow.
    EXPECT_EQ(std::memcmp(&stack.GetTop(), &identity, sizeof(identity)), 0);
    {
        LogCapture capture;
        stack.Pop();
        EXPECT_TRUE(Contains(capture.Text(), "Matrix stack empty")) << capture.Text();
        EXPECT_EQ(stack.depth, 1);
    }
    // A push then a pop gives back exactly the matrix pushed.
    Matrix4x4f pushed;
    pushed.SetTRS({1, 2, 3}, EulerToQuaternion({0.3f, 0.2f, 0.1f}), {2, 2, 2});
    stack.Push(pushed);
    // Pop brings back the matrix handed to Push, not the identity that was on top before it.
    stack.Pop();
    EXPECT_EQ(std::memcmp(&stack.GetTop(), &pushed, sizeof(pushed)), 0);

    // Starts at 1 because one entry is already there: kMaxDepth - 1 pushes fill the stack, and the
    // next is refused.
    for (int i = 1; i < MatrixStack::kMaxDepth; ++i)
        stack.Push(pushed);
    EXPECT_EQ(stack.depth, MatrixStack::kMaxDepth);
    LogCapture capture;
    stack.Push(pushed);
    EXPECT_TRUE(Contains(capture.Text(), "Matrix stack full depth reached")) << capture.Text();
    EXPECT_EQ(stack.depth, MatrixStack::kMaxDepth);
}
} // namespace
