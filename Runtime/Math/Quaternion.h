#pragma once

#include "Runtime/Math/Vector3.h"

// The quaternion rotation and its operations.

class Matrix3x3f;
class Matrix4x4f;

// A rotation as (x, y, z, w); the identity is (0, 0, 0, 1) and products are Hamilton products.
// Stored with the fields "x", "y", "z", "w". Plain value, any thread.
struct Quaternionf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Quaternionf operator+(const Quaternionf& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
    constexpr Quaternionf operator-(const Quaternionf& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
    constexpr Quaternionf operator-() const { return {-x, -y, -z, -w}; }
    constexpr Quaternionf operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Quaternionf operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    // Hamilton product: the rotation q applied first, then this one.
    constexpr Quaternionf operator*(const Quaternionf& q) const
    {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Exact comparison of the four components.
    constexpr bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    constexpr bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static constexpr Quaternionf identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
};

constexpr float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

constexpr Quaternionf Conjugate(const Quaternionf& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}

inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}

// Unit length, or the identity when the length is below 1e-5.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < 1e-5f)
        return Quaternionf::identity();
    return q / length;
}

// v rotated by q through the rotation matrix of q (q is not normalised first).
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

// The order in which the three axis rotations of Euler angles are applied to a vector.
enum RotationOrder : int
{
    kRotationOrderXYZ = 0, // qz * qy * qx
    kRotationOrderXZY = 1, // qy * qz * qx
    kRotationOrderYZX = 2, // qx * qz * qy
    kRotationOrderYXZ = 3, // qz * qx * qy
    kRotationOrderZXY = 4, // qy * qx * qz, the default
    kRotationOrderZYX = 5, // qx * qy * qz
    kRotationOrderDefault = kRotationOrderZXY,
};

// Angles in radians. An order outside 0 to 5 yields (0, 0, 0, 0).
Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order = kRotationOrderDefault);
// q of unit length, order 0 to 5: angles in [-0.0001, 6.2830853] whose quaternion is q or -q.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order = kRotationOrderDefault);

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// False (out untouched) for a zero forward or a forward parallel to up.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out);
// The identity when either vector is shorter than 0.00001.
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);
// a * b * c.
Quaternionf QuaternionTripleProduct(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c);

// The rotation matrix of q (not normalised first); the 4x4 form has no translation.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
// Unit-length result.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
// From the upper 3x3.
Quaternionf MatrixToQuaternion(const Matrix4x4f& m);
