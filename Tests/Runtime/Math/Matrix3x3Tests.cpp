/*
 * Pins down the 3x3 matrix: its column-major storage, scaling, products and inverses, and the
 * builders that turn one direction into another or look along a direction. Expected values are
 * either written out in storage order through FromValues or derived from a property, such as a
 * rotation's inverse being its transpose. Tolerance 0 marks results that must match exactly, and
 * small tolerances those that go through trigonometry or division. Failure cases also check what
 * is left in the output, because the functions differ in that.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/MathTestUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Angles are in radians and use the default order of EulerToQuaternion.
Matrix3x3f RotationMatrix(const Vector3f& angles)
{
    Matrix3x3f m;
    QuaternionToMatrix(EulerToQuaternion(angles), m);
    return m;
}

// Takes the values in storage order, so each group of three is a column, not a row as it may look
// on the page.
Matrix3x3f FromValues(const float (&values)[9])
{
    Matrix3x3f m;
    for (int i = 0; i < 9; ++i)
        m[i] = values[i];
    return m;
}

TEST(Matrix3x3, LayoutIsColumnMajor)
{
    Matrix3x3f m;
    m.SetAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], static_cast<float>(i + 1));
    // Element (row, column) sits at row + 3 * column: Get(2, 0) is m[2] = 3 and Get(0, 2) is m[6]
    // = 7.
    EXPECT_EQ(m.Get(2, 0), 3.0f);
    EXPECT_EQ(m.Get(0, 2), 7.0f);
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3({1, 0, 0}), {1, 2, 3}, 0.0f));
}

TEST(Matrix3x3, ConstructsFromTheUpperLeftOf4x4)
{
    Matrix4x4f m4;
    for (int i = 0; i < 16; ++i)
        m4[i] = static_cast<float>(i);
    const Matrix3x3f m(m4);
    // A column of the 4x4 is four elements long, so 3, 7 and 11, its last row, are skipped along
    // with the whole fourth column.
    EXPECT_TRUE(MatricesNear(m, FromValues({0, 1, 2, 4, 5, 6, 8, 9, 10}), 0.0f));
}

TEST(Matrix3x3, ScaleMultipliesColumns)
{
    Matrix3x3f m;
    m.SetAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    // Scales as m * S, which stretches the axes: the third column (7, 8, 9) times -1 becomes (-7,
    // -8, -9). S * m would have scaled the rows.
    m.Scale({2, 3, -1});
    EXPECT_TRUE(MatricesNear(m, FromValues({2, 4, 6, 12, 15, 18, -7, -8, -9}), 0.0f));

    Matrix3x3f s;
    s.SetScale({2, 3, 4});
    EXPECT_TRUE(MatricesNear(s, FromValues({2, 0, 0, 0, 3, 0, 0, 0, 4}), 0.0f));
    EXPECT_TRUE(MatricesNear(Matrix3x3f::Identity(), FromValues({1, 0, 0, 0, 1, 0, 0, 0, 1}), 0.0f));
}

TEST(Matrix3x3, ProductAppliesTheRightFactorFirst)
{
    const Matrix3x3f a = RotationMatrix({0.3f, 1.0f, -0.5f});
    const Matrix3x3f b = RotationMatrix({-1.2f, 0.4f, 2.0f});
    const Vector3f v(1, -2, 0.5f);
    EXPECT_TRUE(VectorsNear((a * b).MultiplyVector3(v), a.MultiplyVector3(b.MultiplyVector3(v)), 1e-5f));
    Matrix3x3f c = a;
    c *= b;
    // The in-place product has to give the very same floats as operator*, hence tolerance 0.
    EXPECT_TRUE(MatricesNear(c, a * b, 0.0f));
}

TEST(Matrix3x3, InvertOfARotationIsItsTranspose)
{
    const Matrix3x3f r = RotationMatrix({0.3f, 1.0f, -0.5f});
    Matrix3x3f inverse = r;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f transposed = r;
    transposed.Transpose();
    EXPECT_TRUE(MatricesNear(inverse, transposed, 1e-6f));
    EXPECT_TRUE(MatricesNear(inverse * r, Matrix3x3f::Identity(), 1e-6f));
}

TEST(Matrix3x3, InvertOfASingularMatrixFailsWithZeros)
{
    Matrix3x3f m;
    // The second column is twice the first, so the determinant is 0. A failed Invert overwrites
    // the matrix with zeros, so a caller that still needs the old value must keep a copy.
    m.SetAxes({1, 2, 3}, {2, 4, 6}, {0, 1, 0});
    EXPECT_FALSE(m.Invert());
    Matrix3x3f zero;
    zero.SetZero();
    EXPECT_TRUE(MatricesNear(m, zero, 0.0f));
}

TEST(Matrix3x3, InvertTransposeGivesTheNormalMatrix)
{
    Matrix3x3f m = RotationMatrix({0.3f, 1.0f, -0.5f});
    m.Scale({2, 4, 8});
    Matrix3x3f normalMatrix = m;
    // For M and its inverse transpose N, (M t) . (N n) equals t . n, so a dot product of 0 stays
    // 0. With the uneven scale (2, 4, 8), transforming the normal by M itself would not keep this.
    ASSERT_TRUE(normalMatrix.InvertTranspose());
    // A normal stays perpendicular to a transformed tangent.
    const Vector3f tangent(1, 1, 0);
    const Vector3f normal(0, 0, 1);
    EXPECT_NEAR(Dot(m.MultiplyVector3(tangent), normalMatrix.MultiplyVector3(normal)), 0.0f, 1e-5f);

    Matrix3x3f s;
    s.SetScale({2, 4, 8});
    ASSERT_TRUE(s.InvertTranspose());
    EXPECT_TRUE(MatricesNear(s, FromValues({0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f}), 1e-7f));
}

// Opposite vectors have a zero cross product and so give no axis; one perpendicular to `from` has
// to be chosen. A half turn about a coordinate axis keeps that axis and negates the other two,
// which is the diagonal listed for each case.
TEST(Matrix3x3, FromToRotationMatrixOfOppositeVectorsIsAHalfTurn)
{
    struct Case
    {
        Vector3f from;
        Vector3f expectedDiagonal;
    };
    // Opposite y: about x. Opposite x: from x (0, 1, 0) since y^2 + z^2 is 0, hence about y.
    const Case cases[] = {
        {{0, 1, 0}, {1, -1, -1}},
        {{0, -1, 0}, {1, -1, -1}},
        {{1, 0, 0}, {-1, 1, -1}},
        {{0, 0, 1}, {1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f expected;
        expected.SetScale(c.expectedDiagonal);
        EXPECT_TRUE(MatricesNear(FromToRotationMatrix(c.from, -c.from), expected, 1e-6f));
    }
}

TEST(Matrix3x3, FromToRotationMatrixTurnsFromIntoTo)
{
    struct Case
    {
        Vector3f from;
        Vector3f to;
    };
    // The last pair is nearly opposite, with a dot product of about -0.999, and so comes close to
    // the half-turn case without being exactly in it.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {1, 1, 1}},
        {{1, 2, 3}, {-3, 0.5f, 1}},
        {{1, 1, 0}, {-1, -1.1f, 0}},
    };
    for (const Case& c : cases)
    {
        const Vector3f from = Normalize(c.from);
        const Vector3f to = Normalize(c.to);
        const Matrix3x3f m = FromToRotationMatrix(from, to);
        EXPECT_TRUE(VectorsNear(m.MultiplyVector3(from), to, 1e-5f));
        Matrix3x3f transposed = m;
        transposed.Transpose();
        // Having the transpose as inverse shows that the matrix neither stretches nor shears,
        // which one mapped vector could not show.
        EXPECT_TRUE(MatricesNear(transposed * m, Matrix3x3f::Identity(), 1e-5f));
    }
    EXPECT_TRUE(MatricesNear(FromToRotationMatrix({0, 1, 0}, {0, 1, 0}), Matrix3x3f::Identity(), 0.0f));
}

TEST(Matrix3x3, LookRotationToMatrixBuildsRightUpForward)
{
    Matrix3x3f m;
    // The lengths 2 and 3 must drop out. Right is up x forward: y x x = -z, the first column
    // expected below.
    ASSERT_TRUE(LookRotationToMatrix({2, 0, 0}, {0, 3, 0}, &m));
    Matrix3x3f expected;
    expected.SetAxes({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    EXPECT_TRUE(MatricesNear(m, expected, 1e-6f));

    // An up that is not perpendicular is straightened.
    ASSERT_TRUE(LookRotationToMatrix({0, 0, 1}, {0, 1, 1}, &m));
    EXPECT_TRUE(MatricesNear(m, Matrix3x3f::Identity(), 1e-6f));
}

TEST(Matrix3x3, LookRotationToMatrixFailures)
{
    struct Case
    {
        Vector3f forward;
        Vector3f up;
    };
    // A zero forward, and a forward parallel to up: false and the identity.
    const Case cases[] = {{{0, 0, 0}, {0, 1, 0}}, {{0, 5, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, 1, 0}}};
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        // Filled with sevens beforehand, so the identity found afterwards must have been written
        // by the failing call.
        m.SetScale({7, 7, 7});
        EXPECT_FALSE(LookRotationToMatrix(c.forward, c.up, &m));
        EXPECT_TRUE(MatricesNear(m, Matrix3x3f::Identity(), 0.0f));
    }

    // A NaN up gets past the length checks but not the unit-length check of the new up, and
    // leaves the output alone.
    Matrix3x3f m;
    m.SetScale({7, 7, 7});
    EXPECT_FALSE(LookRotationToMatrix({0, 0, 1}, {std::nanf(""), 1, 0}, &m));
    EXPECT_EQ(m[0], 7.0f);
}
} // namespace
