/*
 * Provides inline 3D vector arithmetic on three floats. The plain operators return new vectors and
 * the compound ones change the vector in place. Lengths are built on Dot: SqrMagnitude returns it
 * directly, Magnitude takes its root, and Normalize divides by that.
 */
#pragma once

#include <cmath>

// A 3D vector of floats: positions, directions, scales and Euler angles. Plain value, any thread.
struct Vector3f
{
    // The three fields must stay adjacent and in this order: operator[] steps from x, so index 0,
    // 1 and 2 mean x, y and z.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector3f operator+(const Vector3f& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3f operator-(const Vector3f& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vector3f operator-() const { return {-x, -y, -z}; }
    constexpr Vector3f operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3f operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    // The factor is taken by value, so v *= v.x scales all three components by the old x.
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Exact comparison: change tests compare stored values bit for bit (but 0 == -0).
    constexpr bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    // A vector with a NaN component differs even from itself.
    constexpr bool operator!=(const Vector3f& v) const { return !(*this == v); }

    static constexpr Vector3f zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3f one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3f xAxis() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3f yAxis() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3f zAxis() { return {0.0f, 0.0f, 1.0f}; }
};

constexpr Vector3f operator*(float s, const Vector3f& v)
{
    return v * s;
}

// Component-wise product.
constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

constexpr float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Perpendicular to both inputs; swapping them flips the sign, and parallel inputs give zero.
// xAxis() with yAxis() gives zAxis().
constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Saves the square root when lengths are only compared; the limit must then be squared too.
constexpr float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}

inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}

// The caller makes sure the vector is not of zero length.
inline Vector3f Normalize(const Vector3f& v)
{
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8); a zero vector would divide 0 by 0 and give
    // NaN.
    return v / Magnitude(v);
}
