#pragma once

#include "Runtime/Math/Vector3.h"

// A plane: the points p with Dot(normal, p) + distance = 0; the normal points to the inside
// (positive side). Plain value, any thread.
struct Plane
{
    Vector3f normal{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;

    // Signed distance of a point, in units of the normal's length.
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
