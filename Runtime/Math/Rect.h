#pragma once

// An axis-aligned rectangle of floats: the corner with the smallest coordinates and the size.
// Plain value, any thread.
struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    // Exact comparison (but 0 == -0).
    constexpr bool operator==(const Rectf& r) const
    {
        return x == r.x && y == r.y && width == r.width && height == r.height;
    }
};
