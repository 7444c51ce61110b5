#pragma once

// A 4D vector of floats: borders, UV rectangles, scale-and-offset pairs. Stored as "Vector4f" with
// "x", "y", "z" and "w". Plain value, any thread.
struct Vector4f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    // Exact comparison (but 0 == -0).
    constexpr bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
};
