#pragma once

// The shadow tests' expectation of where a shadow falls: whether a ray or a segment from a point
// meets a box.
#include "Runtime/Math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Whether origin + t x direction meets the axis-aligned box of the centre and half extents for
// some t in [0, tMax], by slabs.
inline bool MeetsBox(const Vector3f& origin, const Vector3f& direction, float tMax, const Vector3f& centre,
                     const Vector3f& extent)
{
    float nearest = 0.0f;
    float farthest = tMax;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = (&origin.x)[axis] - (&centre.x)[axis];
        const float d = (&direction.x)[axis];
        const float e = (&extent.x)[axis];
        if (std::fabs(d) < 1e-9f)
        {
            if (std::fabs(o) > e)
                return false;
            continue;
        }
        float t0 = (-e - o) / d;
        float t1 = (e - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        nearest = std::max(nearest, t0);
        farthest = std::min(farthest, t1);
        if (nearest > farthest)
            return false;
    }
    return true;
}
