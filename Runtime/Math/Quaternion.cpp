#include "Runtime/Math/Quaternion.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPI = 6.2831855f;

// Extracted angles are brought into [-0.0001, 6.2830853]; the small margin keeps angles that are
// zero up to rounding from jumping to a full turn.
float WrapEulerAngle(float angle)
{
    if (angle < -0.0001f)
        angle += kTwoPI;
    if (angle > 6.2830853f)
        angle -= kTwoPI;
    return angle;
}

// The rotation matrix of q in double precision, element (row, column).
void QuaternionToMatrixDouble(const Quaternionf& q, double m[3][3])
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1.0 - 2.0 * (y * y + z * z);
    m[1][0] = 2.0 * (x * y + w * z);
    m[2][0] = 2.0 * (x * z - w * y);
    m[0][1] = 2.0 * (x * y - w * z);
    m[1][1] = 1.0 - 2.0 * (x * x + z * z);
    m[2][1] = 2.0 * (y * z + w * x);
    m[0][2] = 2.0 * (x * z + w * y);
    m[1][2] = 2.0 * (y * z - w * x);
    m[2][2] = 1.0 - 2.0 * (x * x + y * y);
}

// Axes of each rotation order: applied first, second (the middle axis) and last.
struct OrderAxes
{
    int first;
    int middle;
    int last;
};

constexpr OrderAxes kOrderAxes[6] = {
    {0, 1, 2}, // X, Y, Z
    {0, 2, 1}, // X, Z, Y
    {1, 2, 0}, // Y, Z, X
    {1, 0, 2}, // Y, X, Z
    {2, 0, 1}, // Z, X, Y
    {2, 1, 0}, // Z, Y, X
};
} // namespace

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order)
{
    const Quaternionf qx(std::sin(angles.x * 0.5f), 0.0f, 0.0f, std::cos(angles.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(angles.y * 0.5f), 0.0f, std::cos(angles.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(angles.z * 0.5f), std::cos(angles.z * 0.5f));
    switch (order)
    {
        case kRotationOrderXYZ: return qz * qy * qx;
        case kRotationOrderXZY: return qy * qz * qx;
        case kRotationOrderYZX: return qx * qz * qy;
        case kRotationOrderYXZ: return qz * qx * qy;
        case kRotationOrderZXY: return qy * qx * qz;
        case kRotationOrderZYX: return qx * qy * qz;
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

// With a, b, c the axes applied first, middle and last, R = Rc(gamma) * Rb(beta) * Ra(alpha).
// For an even permutation (a, b, c) of (x, y, z) s = 1, for an odd one s = -1 (a reflection that
// flips the sense of every angle), and then
//   R[c][a] = -s sin(beta), R[c][b] = s cos(beta) sin(alpha), R[c][c] = cos(beta) cos(alpha),
//   R[b][a] = s cos(beta) sin(gamma), R[a][a] = cos(beta) cos(gamma).
// In gimbal lock cos(beta) = 0, alpha is set to 0 and R = Rc(gamma) * Rb(beta), whose column b
// gives R[a][b] = -s sin(gamma) and R[b][b] = cos(gamma).
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    MIREL_ASSERT(order >= 0 && order < 6);
    if (order < 0 || order >= 6)
        return Vector3f::zero();
    const OrderAxes axes = kOrderAxes[order];
    const int a = axes.first, b = axes.middle, c = axes.last;
    const double s = (b == (a + 1) % 3) ? 1.0 : -1.0;

    double m[3][3];
    QuaternionToMatrixDouble(q, m);

    // Half of the sine of the middle angle: a product term of the quaternion (w*y - x*z for
    // order 0), compared before any rounding through the matrix element.
    const double halfSine = -s * m[c][a] * 0.5;
    double angles[3];
    angles[b] = std::asin(std::clamp(2.0 * halfSine, -1.0, 1.0));
    if (std::fabs(halfSine) >= 0.499999)
    {
        angles[a] = 0.0;
        angles[c] = std::atan2(-s * m[a][b], m[b][b]);
    }
    else
    {
        angles[a] = std::atan2(s * m[c][b], m[c][c]);
        angles[c] = std::atan2(s * m[b][a], m[a][a]);
    }
    return {WrapEulerAngle(static_cast<float>(angles[0])), WrapEulerAngle(static_cast<float>(angles[1])),
            WrapEulerAngle(static_cast<float>(angles[2]))};
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    Quaternionf to = q2;
    float d = Dot(q1, q2);
    if (d < 0.0f)
    {
        to = -to;
        d = -d;
    }
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        return (q1 * std::sin((1.0f - t) * angle) + to * std::sin(t * angle)) / std::sin(angle);
    }
    // Nearly parallel: sin(angle) is too small to divide by, and a normalised lerp is as good.
    return Normalize(q1 + (to - q1) * t);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    *out = MatrixToQuaternion(m);
    return true;
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < 0.00001f || toLength < 0.00001f)
        return Quaternionf::identity();
    return MatrixToQuaternion(FromToRotationMatrix(from / fromLength, to / toLength));
}

Quaternionf QuaternionTripleProduct(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c)
{
    return a * b * c;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m.m_Data[0] = 1.0f - (yy + zz);
    m.m_Data[1] = xy + wz;
    m.m_Data[2] = xz - wy;
    m.m_Data[3] = xy - wz;
    m.m_Data[4] = 1.0f - (xx + zz);
    m.m_Data[5] = yz + wx;
    m.m_Data[6] = xz + wy;
    m.m_Data[7] = yz - wx;
    m.m_Data[8] = 1.0f - (xx + yy);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix(q, r);
    m = Matrix4x4f(r);
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const float f = 0.5f / s;
        q.x = f * (m.Get(2, 1) - m.Get(1, 2));
        q.y = f * (m.Get(0, 2) - m.Get(2, 0));
        q.z = f * (m.Get(1, 0) - m.Get(0, 1));
    }
    else
    {
        // Pivot on the largest diagonal element so that s stays well away from zero.
        constexpr int kNext[3] = {1, 2, 0};
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        const float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        const float f = 0.5f / s;
        q.w = f * (m.Get(k, j) - m.Get(j, k));
        q[j] = f * (m.Get(j, i) + m.Get(i, j));
        q[k] = f * (m.Get(k, i) + m.Get(i, k));
    }
    return Normalize(q);
}

Quaternionf MatrixToQuaternion(const Matrix4x4f& m)
{
    return MatrixToQuaternion(Matrix3x3f(m));
}
