#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

// The 4x4 float matrix.

class Matrix3x3f;

// A 4x4 float matrix stored column by column: element (row r, column c) at index c * 4 + r, so
// the translation of an affine matrix is at 12, 13, 14 and its last row is (0, 0, 0, 1). Stored by
// other classes as "e00" "e01" ... "e33" (row by row). Plain value, any thread.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    // The upper-left block; the rest from the identity.
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    float Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    const float* GetPtr() const { return m_Data; }
    float* GetPtr() { return m_Data; }

    Vector3f GetAxisX() const { return {m_Data[0], m_Data[1], m_Data[2]}; }
    Vector3f GetAxisY() const { return {m_Data[4], m_Data[5], m_Data[6]}; }
    Vector3f GetAxisZ() const { return {m_Data[8], m_Data[9], m_Data[10]}; }
    Vector3f GetPosition() const { return {m_Data[12], m_Data[13], m_Data[14]}; }
    void SetPosition(const Vector3f& v)
    {
        m_Data[12] = v.x;
        m_Data[13] = v.y;
        m_Data[14] = v.z;
    }
    float GetAxisXLength() const;

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    // Columns with no translation.
    Matrix4x4f& SetAxes(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
    // Rows 0, 1 and 2; the rest from the identity.
    Matrix4x4f& SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetPositionAndAxes(const Vector3f& position, const Vector3f& xAxis, const Vector3f& yAxis,
                                   const Vector3f& zAxis);
    // Diagonal (v.x, v.y, v.z, 1).
    Matrix4x4f& SetScale(const Vector3f& scale);
    // The identity with translation v.
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    // Multiplies the whole columns 0, 1, 2 by v.x, v.y, v.z.
    Matrix4x4f& Scale(const Vector3f& scale);
    // this = this * translation(v).
    Matrix4x4f& Translate(const Vector3f& translation);

    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The inverse of SetTR: rotation by the conjugate, then translation by -position.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);

    // Note the order: top before bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float nearPlane, float farPlane);
    // Field of view in degrees.
    Matrix4x4f& SetPerspective(float fovy, float aspect, float nearPlane, float farPlane);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float nearPlane, float farPlane);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane);

    // this = this * other.
    Matrix4x4f& MultiplyInPlace(const Matrix4x4f& other);
    Matrix4x4f& Transpose();
    // Full 4x4 determinant, accumulated in double precision.
    float GetDeterminant() const;

    // General inverse; false and an all-zero output for a singular matrix.
    static bool Invert(const Matrix4x4f& in, Matrix4x4f& out);
    // Affine inverse; false and an all-zero output when det^2 < 1e-25.
    static bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);

    // 0 no scale, 1 uniform scale, 2 non-uniform, from the lengths of the axis columns.
    int ClassifyScale(float tolerance) const;

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return {m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]};
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return {m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z, m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z};
    }

    static Matrix4x4f Identity();
};

// out = a * b; out must be neither a nor b.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);
// Both treated as affine: out's upper 3x4 = a's 3x3 * b's 3x4 plus a's translation; last row
// (0, 0, 0, 1). out must be neither a nor b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// True when every element differs by at most the tolerance (NaN differences fail).
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);

// Array transforms. Strides are in bytes between consecutive vectors.
void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformDirections3x3Strided(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                                   size_t outStride, size_t count);
void TransformPoints3x4Strided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                               size_t count);

// A fixed stack of 16 matrices; the top is the entry at depth - 1. A new stack holds the identity
// at depth 1, so it always has a top. Push copies the matrix into the top's slot and grows the
// depth: the slot above then becomes the top, so a push followed by a pop gives back the top as it
// was pushed. A full stack refuses a push ("Matrix stack full depth reached") and a stack at depth 1
// a pop ("Matrix stack empty"); both log an error and change nothing. Main thread.
struct MatrixStack
{
    static constexpr int kMaxDepth = 16;
    Matrix4x4f matrices[kMaxDepth];
    int depth = 1;

    MatrixStack() { matrices[0].SetIdentity(); }

    void Push(const Matrix4x4f& matrix);
    void Pop();
    const Matrix4x4f& GetTop() const { return matrices[depth - 1]; }
    Matrix4x4f& GetTop() { return matrices[depth - 1]; }
};

// The program's three stacks behind the scripts' matrix push and pop, one each for the world, view
// and projection matrices; they live as long as the program.
MatrixStack& GetWorldMatrixStack();
MatrixStack& GetViewMatrixStack();
MatrixStack& GetProjectionMatrixStack();
