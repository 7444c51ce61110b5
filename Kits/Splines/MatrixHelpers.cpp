#include "Kits/Splines/MatrixHelpers.h"

#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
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
    RotateX(m, x);
    RotateY(m, y);
    RotateZ(m, z);
}

void MatrixHelpers::SetRollMatrix(ME::Matrix4x4& m, float angle)
{
    m = AxisRotation(0, 1, angle);
}

} // namespace Kits::Splines
