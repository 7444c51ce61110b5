#pragma once

#include <cstdint>

// A 2D vector of floats: screen positions, hotspots, sizes. Stored as "Vector2f" with "x" and "y".
// Plain value, any thread.
struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // Exact comparison (but 0 == -0).
    constexpr bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }

    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr uint64_t kMinimumStoredSize = 8;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
