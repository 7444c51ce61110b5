/*
 * Builds perpendicular and unit vectors, and computes or tests axis-aligned bounds of segments.
 * OrthoNormalize falls back on OrthoNormalVectorFast when its second vector has no usable
 * direction of its own. The routines keep no state between calls.
 */
#include "Runtime/Math/GeometryUtility.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float kOrthoEpsilon = 0.00001f;
}

void OrthoNormalize(Vector3f* a, Vector3f* b)
{
    // The first vector must be unit length before the projection is subtracted, and the second is
    // measured only afterwards, so a nearly parallel one counts as too short. For example (2, 0,
    // 0) and (3, 4, 0) become (1, 0, 0) and (0, 1, 0).
    const float lengthA = Magnitude(*a);
    *a = lengthA > kOrthoEpsilon ? *a / lengthA : Vector3f(1.0f, 0.0f, 0.0f);
    *b = *b - *a * Dot(*a, *b);
    const float lengthB = Magnitude(*b);
    *b = lengthB < kOrthoEpsilon ? OrthoNormalVectorFast(*a) : *b / lengthB;
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // Built from the two larger components, so the divisor stays well away from zero.
    if (std::fabs(n.z) > 0.70710677f)
    {
        // With |z| above 0.7071 the sum y² + z² is at least about 0.5; otherwise x² + y² is. This
        // relies on n being unit length.
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f NormalizeRobust(const Vector3f& v, float* outInverseLength)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(c[i]) <= kOrthoEpsilon)
            c[i] = 0.0f;
    }
    const float ax = std::fabs(c.x);
    const float ay = std::fabs(c.y);
    const float az = std::fabs(c.z);
    int dominant;
    // Ties go to x first, then to y.
    if (ay > ax && ay >= az)
        dominant = 1;
    else if (ax >= ay && ax >= az)
        dominant = 0;
    else
        dominant = 2;

    const float magnitude = std::fabs(c[dominant]);
    if (magnitude == 0.0f)
    {
        *outInverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the dominant magnitude first keeps every square at most 1.
    const int other1 = (dominant + 1) % 3;
    const int other2 = (dominant + 2) % 3;
    // For (3, 0, 4) z dominates: u = 0.75, w = 0 and k = 0.8, giving (0.6, 0, 0.8) and an inverse
    // length of 0.8 / 4 = 0.2.
    const double u = double(c[other1]) / double(magnitude);
    const double w = double(c[other2]) / double(magnitude);
    const double k = 1.0 / std::sqrt(u * u + w * w + 1.0);
    Vector3f result;
    // The ratios u and w carry their own signs, but the dominant component was divided out as a
    // magnitude, so its sign is restored here.
    result[dominant] = float(c[dominant] < 0.0f ? -k : k);
    result[other1] = float(u * k);
    result[other2] = float(w * k);
    *outInverseLength = float(k / double(magnitude));
    return result;
}

bool SegmentBoundsIntersectAny(const SegmentRecord& segment, const AABB* boxes, size_t count)
{
    const Vector3f center = (segment.start + segment.end) * 0.5f;
    const Vector3f delta = segment.end - segment.start;
    const Vector3f extent(std::fabs(delta.x) * 0.5f, std::fabs(delta.y) * 0.5f, std::fabs(delta.z) * 0.5f);
    for (size_t i = 0; i < count; ++i)
    {
        const AABB& box = boxes[i];
        bool overlaps = true;
        // Boxes overlap when their centres are no further apart than the summed half sizes on all
        // three axes; touching counts.
        for (int axis = 0; axis < 3 && overlaps; ++axis)
            overlaps = std::fabs(center[axis] - box.m_Center[axis]) <= extent[axis] + box.m_Extent[axis];
        if (overlaps)
            return true;
    }
    return false;
}

BoundsMinMax ComputeSegmentsBounds(const SegmentRecord* segments, size_t count)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Starting inverted lets the first point replace both corners.
    BoundsMinMax bounds(Vector3f(kInfinity, kInfinity, kInfinity), Vector3f(-kInfinity, -kInfinity, -kInfinity));
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& start = segments[i].start;
        const Vector3f& end = segments[i].end;
        for (int axis = 0; axis < 3; ++axis)
        {
            bounds.m_Min[axis] = std::fmin(bounds.m_Min[axis], std::fmin(start[axis], end[axis]));
            bounds.m_Max[axis] = std::fmax(bounds.m_Max[axis], std::fmax(start[axis], end[axis]));
        }
    }
    return bounds;
}
