/*
 * Edits 4x4 matrices in place with two private helpers: one addresses an element by row and
 * column, the other multiplies a matrix from the left. Scale, Translate and the axis rotations go
 * through that left product, so they act after what the matrix already does and change its
 * translation too. The setters write elements directly, and no state is kept between calls.
 */
#include "Kits/Splines/MatrixHelpers.h"

#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
// The elements lie column after column from m00, so (0, 3) is index 0 + 4 * 3 = 12, the field m03.
float& At(ME::Matrix4x4& m, int row, int column)
{
    return (&m.m00)[row + 4 * column];
}

// m := r x m, through a local product.
void PreMultiply(ME::Matrix4x4& m, const ME::Matrix4x4& r)
{
    m = ME::Matrix4x4Multiply(r, m);
}

// The identity with (a, a) = (b, b) = cos, (a, b) = sin, (b, a) = -sin.
ME::Matrix4x4 AxisRotation(int a, int b, float angle)
{
    // With a = 1, b = 2 and a quarter turn, (0, 1, 0) goes to (0, 0, -1).
    ME::Matrix4x4 r = ME::Matrix4x4GetIdentity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    At(r, a, a) = c;
    At(r, a, b) = s;
    At(r, b, a) = -s;
    At(r, b, b) = c;
    return r;
}
} // namespace

void MatrixHelpers::SetFromArray(ME::Matrix4x4& m, const Mirel::ScriptRuntime::Ref<FloatArray>& values)
{
    if (values.IsNull() || values->GetLength() < 16)
        return;
    for (int i = 0; i < 16; ++i)
        (&m.m00)[i] = values->Data()[i];
}

void MatrixHelpers::Scale(ME::Matrix4x4& m, bool scaleTranslation, float x, float y, float z)
{
    ME::Matrix4x4 s = ME::Matrix4x4GetIdentity();
    s.m00 = x;
    s.m11 = y;
    s.m22 = z;
    PreMultiply(m, s);
    // The product has already scaled the translation once. For x = 2 and m03 = 3 it stands at 6
    // here, and the flag takes it to 12.
    if (scaleTranslation)
    {
        m.m03 *= x;
        m.m13 *= y;
        m.m23 *= z;
    }
}

ME::Vector3 MatrixHelpers::GetTranslation(const ME::Matrix4x4& m)
{
    return ME::Vector3{m.m03, m.m13, m.m23};
}

void MatrixHelpers::FromRows(ME::Matrix4x4& m, ME::Vector3 r0, ME::Vector3 r1, ME::Vector3 r2)
{
    m = ME::Matrix4x4GetIdentity();
    const ME::Vector3 rows[3] = {r0, r1, r2};
    for (int r = 0; r < 3; ++r)
    {
        At(m, r, 0) = rows[r].x;
        At(m, r, 1) = rows[r].y;
        At(m, r, 2) = rows[r].z;
        At(m, r, 3) = 0.0f;
    }
}

void MatrixHelpers::LookAt(ME::Matrix4x4& m, ME::Vector3 from, ME::Vector3 to)
{
    LookAt(m, from, to, ME::Vector3{0.0f, 1.0f, 0.0f});
}

void MatrixHelpers::LookAt(ME::Matrix4x4& m, ME::Vector3 from, ME::Vector3 to, ME::Vector3 up)
{
    const ME::Vector3 f = ME::Vector3NormalizeStatic(to - from);
    ME::Vector3 side = ME::Vector3Cross(up, f);
    // The cross product vanishes when the two directions are parallel, and normalising it would
    // then give no usable right vector.
    if (ME::Vector3SqrMagnitudeStatic(side) < 1e-10f)
    {
        // Looking along the up vector: z serves as up, or x when the look is along z as well.
        const ME::Vector3 other = std::fabs(f.z) < 0.9f ? ME::Vector3{0.0f, 0.0f, 1.0f} : ME::Vector3{1.0f, 0.0f, 0.0f};
        side = ME::Vector3Cross(other, f);
    }
    const ME::Vector3 right = ME::Vector3NormalizeStatic(side);
    const ME::Vector3 u = ME::Vector3NormalizeStatic(ME::Vector3Cross(f, right));
    m = ME::Matrix4x4GetIdentity();
    // A look along +z with y up gives right = (1, 0, 0) and u = (0, 1, 0), the identity.
    const ME::Vector3 columns[3] = {right, u, f};
    for (int c = 0; c < 3; ++c)
    {
        At(m, 0, c) = columns[c].x;
        At(m, 1, c) = columns[c].y;
        At(m, 2, c) = columns[c].z;
    }
}

void MatrixHelpers::ClearTranslation(ME::Matrix4x4& m)
{
    m.m03 = 0.0f;
    m.m13 = 0.0f;
    m.m23 = 0.0f;
}

void MatrixHelpers::SetTranslation(ME::Matrix4x4& m, float x, float y, float z)
{
    m.m03 = x;
    m.m13 = y;
    m.m23 = z;
}

void MatrixHelpers::SetTranslationRotation(ME::Matrix4x4& m, ME::Vector3 t, ME::Quaternion q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // The usual signs, opposite to the Rotate methods: a quarter turn about z gives m01 = -1 here
    // and +1 in RotateZ.
    m.m00 = 1.0f - 2.0f * (y * y + z * z);
    m.m01 = 2.0f * (x * y - w * z);
    m.m02 = 2.0f * (x * z + w * y);
    m.m10 = 2.0f * (x * y + w * z);
    m.m11 = 1.0f - 2.0f * (x * x + z * z);
    m.m12 = 2.0f * (y * z - w * x);
    m.m20 = 2.0f * (x * z - w * y);
    m.m21 = 2.0f * (y * z + w * x);
    m.m22 = 1.0f - 2.0f * (x * x + y * y);
    m.m30 = 0.0f;
    m.m31 = 0.0f;
    m.m32 = 0.0f;
    m.m33 = 1.0f;
    m.m03 = t.x;
    m.m13 = t.y;
    m.m23 = t.z;
}

void MatrixHelpers::Translate(ME::Matrix4x4& m, float x, float y, float z)
{
    ME::Matrix4x4 t = ME::Matrix4x4GetIdentity();
    SetTranslation(t, x, y, z);
    PreMultiply(m, t);
}

void MatrixHelpers::RotateX(ME::Matrix4x4& m, float angle)
{
    PreMultiply(m, AxisRotation(1, 2, angle));
}

void MatrixHelpers::RotateY(ME::Matrix4x4& m, float angle)
{
    // (0, 2) takes -sin and (2, 0) +sin: the pair reversed against the other two axes.
    PreMultiply(m, AxisRotation(2, 0, angle));
}

void MatrixHelpers::RotateZ(ME::Matrix4x4& m, float angle)
{
    PreMultiply(m, AxisRotation(0, 1, angle));
}

void MatrixHelpers::Rotate(ME::Matrix4x4& m, float x, float y, float z)
{
    // The result is Rz * Ry * Rx * m, so changing the order of the calls changes the orientation.
    RotateX(m, x);
    RotateY(m, y);
    RotateZ(m, z);
}

void MatrixHelpers::SetRollMatrix(ME::Matrix4x4& m, float angle)
{
    // Assigned, not multiplied: whatever m held, its translation included, is replaced.
    m = AxisRotation(0, 1, angle);
}

} // namespace Kits::Splines
