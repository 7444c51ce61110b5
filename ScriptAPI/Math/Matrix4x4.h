/*
 * Gives script code a 4x4 float matrix with arithmetic done in place on its own fields. Access by
 * row, by column or by both reduces to one flat index, which is range-checked in a single
 * accessor, while the transforms read the fields by name and the matrix product walks raw pointers
 * from the first field. All of that relies on the sixteen fields lying in column order without
 * gaps, so the declaration order is part of the contract with the bound calls, and the asserts
 * after the struct guard it.
 */
#pragma once

#include "ScriptAPI/Math/Quaternion.h"

// MirelEngine.Matrix4x4: sixteen floats column by column (element (r, c) at r + 4c), the layout of
// "MirelEngine.Matrix4x4&". Products, transforms and element access are inline and make no native
// call; the inverse and the TRS build are internal calls. Any thread.
namespace MirelEngine
{

struct Matrix4x4
{
    MIREL_VALUE_TYPE(Matrix4x4, "MirelEngine", "Matrix4x4")
    MIREL_FIELD(float, m00);
    // The row digit comes first in a name and runs fastest in memory: m10 is element 1, m01 is
    // element 4.
    MIREL_FIELD(float, m10);
    MIREL_FIELD(float, m20);
    MIREL_FIELD(float, m30);
    MIREL_FIELD(float, m01);
    MIREL_FIELD(float, m11);
    MIREL_FIELD(float, m21);
    MIREL_FIELD(float, m31);
    MIREL_FIELD(float, m02);
    MIREL_FIELD(float, m12);
    MIREL_FIELD(float, m22);
    MIREL_FIELD(float, m32);
    MIREL_FIELD(float, m03);
    MIREL_FIELD(float, m13);
    MIREL_FIELD(float, m23);
    MIREL_FIELD(float, m33);

    // The address of m00 stands for the start of all sixteen floats, so index 9 reads m12. A
    // negative index raises as well.
    float Matrix4x4GetItemIndex(int32_t index) const { return ComponentAt<16>(&m00, index, "Invalid matrix index!"); }
    void Matrix4x4SetItemIndex(int32_t index, float value) { ComponentAt<16>(&m00, index, "Invalid matrix index!") = value; }
    // The range check applies to the combined index: (2, 3) becomes 14, which is m23, and (0, 4)
    // becomes 16 and raises.
    float Matrix4x4GetItem(int32_t row, int32_t column) const { return Matrix4x4GetItemIndex(row + column * 4); }
    void Matrix4x4SetItem(int32_t row, int32_t column, float value) { Matrix4x4SetItemIndex(row + column * 4, value); }
    // A column is four neighbouring elements: i = 2 reads 8 to 11.
    Vector4 Matrix4x4GetColumn(int32_t i) const
    {
        return Vector4{Matrix4x4GetItemIndex(4 * i), Matrix4x4GetItemIndex(4 * i + 1), Matrix4x4GetItemIndex(4 * i + 2),
                       Matrix4x4GetItemIndex(4 * i + 3)};
    }
    // A row steps by four: i = 2 reads 2, 6, 10 and 14.
    Vector4 Matrix4x4GetRow(int32_t i) const
    {
        return Vector4{Matrix4x4GetItemIndex(i), Matrix4x4GetItemIndex(i + 4), Matrix4x4GetItemIndex(i + 8),
                       Matrix4x4GetItemIndex(i + 12)};
    }
    // With i = 4 the first index is already 16, so the call raises before an element has changed.
    void Matrix4x4SetColumn(int32_t i, const Vector4& v)
    {
        Matrix4x4SetItemIndex(4 * i, v.x);
        Matrix4x4SetItemIndex(4 * i + 1, v.y);
        Matrix4x4SetItemIndex(4 * i + 2, v.z);
        Matrix4x4SetItemIndex(4 * i + 3, v.w);
    }
    void Matrix4x4SetRow(int32_t i, const Vector4& v)
    {
        Matrix4x4SetItemIndex(i, v.x);
        Matrix4x4SetItemIndex(i + 4, v.y);
        Matrix4x4SetItemIndex(i + 8, v.z);
        Matrix4x4SetItemIndex(i + 12, v.w);
    }
    // Takes v as a point with w = 1 and leaves out the bottom row, which is enough for affine
    // matrices. With an identity upper 3x3 and m03 = 5, the point (1, 2, 3) becomes (6, 2, 3).
    Vector3 Matrix4x4MultiplyPoint3x4(const Vector3& v) const
    {
        return Vector3{m03 + (m00 * v.x + m01 * v.y + m02 * v.z), m13 + (m10 * v.x + m11 * v.y + m12 * v.z),
                       m23 + (m20 * v.x + m21 * v.y + m22 * v.z)};
    }
    // With the projective divide; w = 0 is not tested.
    Vector3 Matrix4x4MultiplyPoint(const Vector3& v) const
    {
        const Vector3 p = Matrix4x4MultiplyPoint3x4(v);
        // The bottom row gives the homogeneous coordinate. For a row of 0, 0, 0, 1 the factor is 1
        // and the result equals that of Matrix4x4MultiplyPoint3x4; a coordinate of 2 halves the
        // point.
        const float w = 1.0f / (m33 + (m30 * v.x + m31 * v.y + m32 * v.z));
        return Vector3{p.x * w, p.y * w, p.z * w};
    }
    // For directions: the translation column m03, m13, m23 is left out, so moving the matrix does
    // not change the result.
    Vector3 Matrix4x4MultiplyVector(const Vector3& v) const
    {
        return Vector3{m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z};
    }
    Matrix4x4 Matrix4x4Inverse() const;
    void Matrix4x4SetTRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    bool Matrix4x4EqualsObject(System::Object* other) const;
    int32_t Matrix4x4GetHashCode() const
    {
        // Each column's hash is shifted differently before the XOR, so that equal columns do not
        // simply cancel out and their order has an influence.
        return Matrix4x4GetColumn(0).Vector4GetHashCode() ^ HashShiftLeft(Matrix4x4GetColumn(1).Vector4GetHashCode(), 2) ^
               HashShiftRight(Matrix4x4GetColumn(2).Vector4GetHashCode(), 2) ^
               HashShiftRight(Matrix4x4GetColumn(3).Vector4GetHashCode(), 1);
    }
    Ref<System::String> Matrix4x4ToString() const;

    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

    using M = Mirel::ScriptRuntime::BindingMatrix4x4;
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using Q = Mirel::ScriptRuntime::BindingQuaternion;
    // The const pointer is the input and the last one receives the result; the call itself returns
    // nothing.
    MIREL_BOUND_MEMBER(s_Inverse, void(const M*, M*),
                       "MirelEngine.Matrix4x4::INTERNAL_CALL_Inverse(MirelEngine.Matrix4x4&,MirelEngine.Matrix4x4&)");
    MIREL_BOUND_MEMBER(s_TRS, void(const V3*, const Q*, const V3*, M*),
                       "MirelEngine.Matrix4x4::INTERNAL_CALL_TRS(MirelEngine.Vector3&,MirelEngine.Quaternion&,MirelEngine.Vector3&,"
                       "MirelEngine.Matrix4x4&)");
};
static_assert(sizeof(Matrix4x4) == 64);
MIREL_BINDING_SAME_SIZE(Matrix4x4, Mirel::ScriptRuntime::BindingMatrix4x4);
// m12 is row 1, column 2, so 1 + 4 * 2 = 9. Declared row by row it would sit at 6 and the build
// would stop here.
static_assert(offsetof(Matrix4x4, m12) == 9 * sizeof(float) && offsetof(Matrix4x4, m33) == 15 * sizeof(float));

inline Matrix4x4 Matrix4x4Zero()
{
    return Matrix4x4{};
}
inline Matrix4x4 Matrix4x4GetIdentity()
{
    Matrix4x4 m{};
    m.m00 = 1.0f;
    m.m11 = 1.0f;
    m.m22 = 1.0f;
    m.m33 = 1.0f;
    return m;
}
// Each product rounded to float and summed left to right (the build keeps contraction off).
inline Matrix4x4 Matrix4x4Multiply(const Matrix4x4& a, const Matrix4x4& b)
{
    const float* l = &a.m00;
    const float* r = &b.m00;
    // The product is built apart from both operands, so it can be assigned back to either of them.
    // The loops write all sixteen elements.
    Matrix4x4 result;
    float* out = &result.m00;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            // Row of a times column of b, so the product applies b first and then a. For row 1,
            // column 2: out[9] = l[1] * r[8] + l[5] * r[9] + l[9] * r[10] + l[13] * r[11].
            out[row + 4 * column] = l[row] * r[4 * column] + l[row + 4] * r[1 + 4 * column] +
                                    l[row + 8] * r[2 + 4 * column] + l[row + 12] * r[3 + 4 * column];
        }
    }
    return result;
}
// No divide by the resulting w. An input w of 1 adds the translation column, a w of 0 drops it.
inline Vector4 Matrix4x4MultiplyVector4(const Matrix4x4& m, const Vector4& v)
{
    return Vector4{m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
                   m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w, m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}
// A singular matrix gives the all-zero matrix.
Matrix4x4 Matrix4x4InverseStatic(const Matrix4x4& m);

inline Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4Multiply(a, b); }
inline Vector4 operator*(const Matrix4x4& m, const Vector4& v) { return Matrix4x4MultiplyVector4(m, v); }

} // namespace MirelEngine
