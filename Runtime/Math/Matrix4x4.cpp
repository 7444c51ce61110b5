/*
 * Builds, multiplies, inverts and classifies 4x4 float matrices, applies them to arrays of
 * vectors, and keeps the three matrix stacks shared by the program. Affine setters start from the
 * identity, so the last row is (0, 0, 0, 1), while the projection setters start from zero and fill
 * in what they need. Products are written straight into their output, so callers that reuse an
 * operand as the output must copy it first. Inverse routines report failure through their result
 * and a zeroed output; the stacks log an error and stay as they were.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Math/Matrix3x3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr float kPI = 3.14159265358979323846f;

void SetZeroElements(float* m, int count)
{
    for (int i = 0; i < count; ++i)
        m[i] = 0.0f;
}
} // namespace

// The identity has to come first: its 1 at (3, 3) keeps the widened matrix invertible whenever the
// 3x3 block is, which Matrix3x3f::Invert relies on.
Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    SetIdentity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
}

// Measures column 0 alone, so it stands for the matrix's scale only when that scale is uniform. A
// column (3, 4, 0) gives 5.
float Matrix4x4f::GetAxisXLength() const
{
    return std::sqrt(m_Data[0] * m_Data[0] + m_Data[1] * m_Data[1] + m_Data[2] * m_Data[2]);
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    SetZeroElements(m_Data, 16);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    return SetPositionAndAxes(Vector3f::zero(), xAxis, yAxis, zAxis);
}

// For unit, mutually perpendicular vectors this is the transpose, and so the inverse, of SetAxes
// with the same arguments.
Matrix4x4f& Matrix4x4f::SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    SetIdentity();
    const Vector3f* rows[3] = {&a, &b, &c};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Get(row, column) = (*rows[row])[column];
    return *this;
}

// The row loop stops at 3, which leaves the identity's last row in place.
Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& position, const Vector3f& xAxis, const Vector3f& yAxis,
                                           const Vector3f& zAxis)
{
    SetIdentity();
    const Vector3f* columns[4] = {&xAxis, &yAxis, &zAxis, &position};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = (*columns[column])[row];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetIdentity();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    SetPosition(translation);
    return *this;
}

// All four rows are scaled, so the result is exactly this * diag(scale, 1) even for a matrix that
// is not affine. Column 3 keeps the translation unscaled.
Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            Get(row, column) *= scale[column];
    return *this;
}

// The offset is measured along the matrix's own axes: with a uniform scale of 2, translating by
// (1, 0, 0) moves the position by 2. Only column 3 is written and only columns 0 to 2 are used as
// factors, so no copy is needed.
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& translation)
{
    for (int row = 0; row < 4; ++row)
        Get(row, 3) += Get(row, 0) * translation.x + Get(row, 1) * translation.y + Get(row, 2) * translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix(rotation, *this);
    // Set after the conversion, so the position stands whatever the conversion wrote to these
    // elements.
    SetPosition(position);
    return *this;
}

// A point is scaled first, then rotated, then moved; column 3 is left out of the loop so that the
// position is not scaled.
Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) *= scale[column];
    return *this;
}

// Undoing p' = R * p + t gives R^-1 * p - R^-1 * t. Translate supplies the second term by passing
// -position through the rotation already stored, which SetPosition would not do. The conjugate is
// the inverse only for a unit quaternion, and any scale given to SetTRS is not undone.
Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

// The view looks down -z: the -1 in the last row makes w equal to -z, and depth runs from -1 at
// the near plane to 1 at the far plane. With planes 1 and 3, the z row holds -2 and -3: z = -1
// gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1. Opposite planes must differ, or a division by
// zero follows.
Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float nearPlane, float farPlane)
{
    SetZero();
    Get(0, 0) = 2.0f * nearPlane / (right - left);
    Get(0, 2) = (left + right) / (right - left);
    Get(1, 1) = 2.0f * nearPlane / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(nearPlane + farPlane) / (farPlane - nearPlane);
    Get(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float nearPlane, float farPlane)
{
    // Degrees to radians, halved: 90 becomes about 0.785, whose cotangent is 1. An angle of 0
    // would make the sine below zero.
    const float halfAngle = fovy * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, nearPlane, farPlane);
    // Must follow SetPerspectiveCotan, which clears the matrix and puts the plain cotangent here.
    // With cotangent 1 and aspect 2 the element becomes 0.5, so a wider view fits into the same -1
    // to 1 range.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

// Uses the same depth mapping as SetFrustum, with the minus signs absorbed by nearPlane -
// farPlane. Equal x and y factors mean a square view.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float nearPlane, float farPlane)
{
    SetZero();
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (nearPlane + farPlane) / (nearPlane - farPlane);
    Get(2, 3) = 2.0f * nearPlane * farPlane / (nearPlane - farPlane);
    Get(3, 2) = -1.0f;
    return *this;
}

// Maps each range linearly onto -1 to 1: for left 0 and right 10, x is multiplied by 0.2 and
// shifted by -1. Depth also looks down -z, so z = -nearPlane gives -1. w stays 1, so size does not
// change with distance.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 2) = -2.0f / (farPlane - nearPlane);
    Get(2, 3) = -(nearPlane + farPlane) / (farPlane - nearPlane);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MultiplyInPlace(const Matrix4x4f& other)
{
    // The copy is needed because the product overwrites this matrix while still reading its left
    // operand. other is not copied, so it must be a different matrix.
    const Matrix4x4f a = *this;
    MultiplyMatrices4x4(a, other, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap(Get(row, column), Get(column, row));
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    double m[4][4];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = Get(row, column);

    // Laplace expansion along rows 0-1 and 2-3 through their 2x2 minors.
    const double a0 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const double a1 = m[0][0] * m[1][2] - m[0][2] * m[1][0];
    const double a2 = m[0][0] * m[1][3] - m[0][3] * m[1][0];
    const double a3 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    const double a4 = m[0][1] * m[1][3] - m[0][3] * m[1][1];
    const double a5 = m[0][2] * m[1][3] - m[0][3] * m[1][2];
    const double b0 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const double b1 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const double b2 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const double b3 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const double b4 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const double b5 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    // Each minor of rows 0-1 meets the minor of rows 2-3 from the two remaining columns, for
    // example a1 (columns 0, 2) with b4 (columns 1, 3). For diag(2, 3, 4, 1), a0 is 6 and b5 is 4,
    // giving 24.
    return static_cast<float>(a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0);
}

bool Matrix4x4f::Invert(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Gauss-Jordan on [M | I] with partial pivoting; in and out may be the same matrix.
    float rows[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            rows[row][column] = in.Get(row, column);
            rows[row][column + 4] = row == column ? 1.0f : 0.0f;
        }

    for (int column = 0; column < 4; ++column)
    {
        // Taking the largest remaining element in the column limits rounding error and finds a
        // usable row when the diagonal element is zero.
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(rows[row][column]) > std::fabs(rows[pivot][column]))
                pivot = row;
        // Only an exact zero counts as singular, so a nearly singular matrix still succeeds, with
        // very large elements. InvertAffine uses a threshold instead.
        if (rows[pivot][column] == 0.0f)
        {
            out.SetZero();
            return false;
        }
        if (pivot != column)
            std::swap(rows[pivot], rows[column]);

        // Taken before the loop, which turns the pivot itself into 1.
        const float inversePivot = 1.0f / rows[column][column];
        for (float& e : rows[column])
            e *= inversePivot;

        // Clearing the rows above the pivot as well as those below makes back substitution
        // unnecessary: the left half ends as the identity and the right half as the inverse.
        for (int row = 0; row < 4; ++row)
        {
            if (row == column)
                continue;
            // Saved first, because the loop below reduces this very element to zero.
            const float multiplier = rows[row][column];
            if (multiplier == 0.0f)
                continue;
            for (int k = 0; k < 8; ++k)
                rows[row][k] -= multiplier * rows[column][k];
        }
    }

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.Get(row, column) = rows[row][column + 4];
    return true;
}

// The last row of in is taken to be (0, 0, 0, 1) and never read. Everything needed is copied out
// before out is written, so both may be the same matrix.
bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    float m[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[row][column] = in.Get(row, column);
    const Vector3f translation = in.GetPosition();

    // Positive and negative products summed apart, which loses less to cancellation.
    float positive = 0.0f;
    float negative = 0.0f;
    const auto accumulate = [&](float t) {
        if (t >= 0.0f)
            positive += t;
        else
            negative += t;
    };
    accumulate(m[0][0] * m[1][1] * m[2][2]);
    accumulate(m[1][0] * m[2][1] * m[0][2]);
    accumulate(m[2][0] * m[0][1] * m[1][2]);
    accumulate(-m[2][0] * m[1][1] * m[0][2]);
    accumulate(-m[1][0] * m[0][1] * m[2][2]);
    accumulate(-m[0][0] * m[2][1] * m[1][2]);
    const float det = positive + negative;

    // Squaring ignores the sign, so mirrored matrices pass. The limit is a determinant of about
    // 3.2e-13: a uniform scale of 1e-4 passes with 1e-12, while 5e-5 fails with 1.25e-13.
    if (det * det < 1e-25f)
    {
        out.SetZero();
        return false;
    }

    const float inverseDet = 1.0f / det;
    float inverse[3][3];
    // Each element is the signed 2x2 minor of the transposed position, divided by the determinant.
    inverse[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inverseDet;
    inverse[0][1] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]) * inverseDet;
    inverse[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inverseDet;
    inverse[1][0] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]) * inverseDet;
    inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inverseDet;
    inverse[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]) * inverseDet;
    inverse[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inverseDet;
    inverse[2][1] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]) * inverseDet;
    inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inverseDet;

    out.SetIdentity();
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            out.Get(row, column) = inverse[row][column];
        // The old translation must go through the inverted block: a scale of 2 with translation 4
        // on x inverts to 0.5 and -2, so 1 maps to 6 and back to 1.
        out.Get(row, 3) = -(inverse[row][0] * translation.x + inverse[row][1] * translation.y +
                            inverse[row][2] * translation.z);
    }
    return true;
}

// With tolerance 0.01, axis lengths (1, 1, 1) give 0, (2, 2, 2) give 1 and (1, 1, 2) give 2.
// Lengths carry no sign, so mirroring goes unnoticed.
int Matrix4x4f::ClassifyScale(float tolerance) const
{
    const auto length = [this](int column) {
        const double x = Get(0, column), y = Get(1, column), z = Get(2, column);
        return std::sqrt(x * x + y * y + z * z);
    };
    const double lengths[3] = {length(0), length(1), length(2)};
    const double smallest = std::min({lengths[0], lengths[1], lengths[2]});
    const double largest = std::max({lengths[0], lengths[1], lengths[2]});
    const double t = tolerance;
    if (!(smallest < 1.0 - t) && !(largest > 1.0 + t))
        return 0;
    // The zero check guards the division, so a collapsed axis counts as non-uniform. The ratio is
    // at least 1 and the comparison strict, so a tolerance of 0 never yields 1.
    if (smallest != 0.0 && largest / smallest < 1.0 + t)
        return 1;
    return 2;
}

Matrix4x4f Matrix4x4f::Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) +
                                   a.Get(row, 2) * b.Get(2, column) + a.Get(row, 3) * b.Get(3, column);
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// Skips both last rows, so projection matrices need MultiplyMatrices4x4 instead.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            out.Get(row, column) =
                a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
    // The loop above has only rotated and scaled b's translation; a's own is added here.
    for (int row = 0; row < 3; ++row)
        out.Get(row, 3) += a.Get(row, 3);
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

// The tolerance is absolute, not relative to the size of the elements. Equal infinities also
// compare as different, since their difference is NaN.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    return true;
}

void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformDirections3x3Strided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

// Vectors are copied in and out byte-wise: strided buffers (vertex streams) need not be aligned
// for float, and in and out may be the same buffer.
void TransformDirections3x3Strided(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                                   size_t outStride, size_t count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    // Each vector is read whole before its result is written, so working in place with equal
    // strides never reads a changed input. Bytes between the output vectors are left alone.
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        // Translation is ignored and the result is not normalized, so any scale in m changes the
        // length.
        const Vector3f result = m.MultiplyVector3(v);
        std::memcpy(dst, &result, sizeof(result));
    }
}

void TransformPoints3x4Strided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                               size_t count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        // Adds the translation but does not divide by w, so this suits affine matrices, not
        // perspective ones.
        const Vector3f result = m.MultiplyPoint3(v);
        std::memcpy(dst, &result, sizeof(result));
    }
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    // A new stack starts at depth 1, so 15 pushes succeed and the next is refused.
    if (depth >= kMaxDepth)
    {
        LogMessage("Matrix stack full depth reached", 0, "", 0, kLogError, 0, 0, 0);
        return;
    }
    // The slot that becomes the top is not filled here and holds whatever was there before, so
    // write it through GetTop() before reading it.
    matrices[depth - 1] = matrix;
    ++depth;
}

void MatrixStack::Pop()
{
    if (depth <= 1)
    {
        LogMessage("Matrix stack empty", 0, "", 0, kLogError, 0, 0, 0);
        return;
    }
    // The dropped slot keeps its contents; lowering depth alone brings the pushed matrix back as
    // the top.
    --depth;
}

namespace
{
// Built during static initialization, so static constructors in other source files must not count
// on them being ready.
MatrixStack s_WorldMatrixStack;
MatrixStack s_ViewMatrixStack;
MatrixStack s_ProjectionMatrixStack;
} // namespace

// Returned by reference so that all callers share one stack; pushing on a copy would leave the
// shared one unchanged.
MatrixStack& GetWorldMatrixStack()
{
    return s_WorldMatrixStack;
}

MatrixStack& GetViewMatrixStack()
{
    return s_ViewMatrixStack;
}

MatrixStack& GetProjectionMatrixStack()
{
    return s_ProjectionMatrixStack;
}
