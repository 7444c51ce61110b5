/*
 * Builds, combines and inverts 3x3 float matrices, and makes rotations from Euler angles, a pair
 * of vectors or a viewing direction. The setters overwrite all nine elements and return the matrix
 * itself, so calls can be chained. Inversion is handed to the 4x4 code, while the rotation
 * builders do their own arithmetic and branch off for directions that define no unique rotation.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <utility>

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    const Vector3f* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = (*axes[column])[row];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

// Equals this * diag(scale), so the scale acts on a vector before the old matrix does.
Matrix3x3f& Matrix3x3f::Scale(const Vector3f& scale)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) *= scale[column];
    return *this;
}

// Widening adds an identity row and column, which leave the inverse of the 3x3 block unchanged. On
// failure the zeroed 4x4 output is copied back too, so the old values are lost.
bool Matrix3x3f::Invert()
{
    // One inverse routine for both sizes, so that 3x3 and 4x4 results agree to the bit.
    Matrix4x4f m(*this);
    Matrix4x4f inverse;
    const bool invertible = Matrix4x4f::Invert(m, inverse);
    *this = Matrix3x3f(inverse);
    return invertible;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool invertible = Invert();
    Transpose();
    return invertible;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

Matrix3x3f Matrix3x3f::Identity()
{
    Matrix3x3f m;
    m.SetIdentity();
    return m;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out.Get(row, column) =
                a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
    return out;
}

// The product Ry * Rx * Rz written out. For angles (0, pi/2, 0), sy is 1 and cy about 0, so column
// 2 is about (1, 0, 0): z turns onto x.
Matrix3x3f EulerToMatrix(const Vector3f& angles)
{
    const float sx = std::sin(angles.x), cx = std::cos(angles.x);
    const float sy = std::sin(angles.y), cy = std::cos(angles.y);
    const float sz = std::sin(angles.z), cz = std::cos(angles.z);
    Matrix3x3f m;
    m.m_Data[0] = cy * cz + sx * sy * sz;
    m.m_Data[1] = cx * sz;
    m.m_Data[2] = sx * cy * sz - sy * cz;
    m.m_Data[3] = sx * sy * cz - cy * sz;
    m.m_Data[4] = cx * cz;
    m.m_Data[5] = sx * cy * cz + sy * sz;
    m.m_Data[6] = cx * sy;
    m.m_Data[7] = -sx;
    m.m_Data[8] = cx * cy;
    return m;
}

Matrix3x3f FromToRotationMatrix(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    const float e = Dot(from, to);
    if (e > 0.999999f)
        return m.SetIdentity();

    if (e < -0.999999f)
    {
        // Opposite vectors: any axis perpendicular to from will do; take the one least parallel.
        const Vector3f other = from.y * from.y + from.z * from.z < 0.000001f ? Vector3f::yAxis() : Vector3f::xAxis();
        const Vector3f u = Normalize(Cross(from, other));
        const Vector3f n = Cross(u, from);
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                m.Get(row, column) = 2.0f * n[row] * n[column] - (row == column ? 1.0f : 0.0f);
        return m;
    }

    const Vector3f v = Cross(from, to);
    // For unit vectors Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e). The near-parallel cases
    // had to return earlier because v shrinks to zero there. From x to y, e is 0, v is (0, 0, 1)
    // and h is 1, so column 0 becomes (0, 1, 0).
    const float h = (1.0f - e) / Dot(v, v);
    const float cross[3][3] = {{0.0f, -v.z, v.y}, {v.z, 0.0f, -v.x}, {-v.y, v.x, 0.0f}};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) = (row == column ? e : 0.0f) + cross[row][column] + h * v[row] * v[column];
    return m;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 0.00001f)
    {
        out->SetIdentity();
        return false;
    }
    const Vector3f z = forward / forwardLength;

    Vector3f right = Cross(up, z);
    const float rightLength = Magnitude(right);
    if (rightLength < 0.00001f)
    {
        out->SetIdentity();
        return false;
    }
    // Normalizing here means up need be neither of unit length nor perpendicular to forward.
    right = right / rightLength;

    const Vector3f newUp = Cross(z, right);
    const float error = SqrMagnitude(newUp) - 1.0f;
    // Written so that a NaN fails as well.
    if (!(std::fabs(error) <= 0.000001f))
        return false;

    out->SetAxes(right, newUp, z);
    return true;
}
