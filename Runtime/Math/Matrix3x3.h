#pragma once

#include "Runtime/Math/Vector3.h"

// The 3x3 float matrix.

class Matrix4x4f;

// A 3x3 float matrix stored column by column: element (row r, column c) at index c * 3 + r.
// Vectors are columns multiplied on the right. Plain value, any thread.
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    // The upper-left 3x3 of a 4x4 matrix.
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // The three vectors as columns 0, 1 and 2.
    Matrix3x3f& SetAxes(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
    // Diagonal (v.x, v.y, v.z).
    Matrix3x3f& SetScale(const Vector3f& scale);
    // Multiplies column 0 by v.x, column 1 by v.y and column 2 by v.z.
    Matrix3x3f& Scale(const Vector3f& scale);

    // Through the general 4x4 inverse; false (and an all-zero matrix) when singular.
    bool Invert();
    // Invert, then transpose: the normal matrix.
    bool InvertTranspose();
    Matrix3x3f& Transpose();

    // this = this * other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return {m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z, m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z};
    }

    static Matrix3x3f Identity();
};

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// Rotation order 4 (Z, then X, then Y) from radians.
Matrix3x3f EulerToMatrix(const Vector3f& angles);
// The rotation that turns the unit vector from into the unit vector to.
Matrix3x3f FromToRotationMatrix(const Vector3f& from, const Vector3f& to);
// Columns right (up x forward), new up and forward. False for a zero forward or a forward
// parallel to up (out becomes the identity), or when the new up is not of unit length (out
// untouched).
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);
