/*
 * Works out frustum corners, slices of them, spot pyramids and bounding spheres, and clips
 * polygons to planes and boxes. The corner arrays share one order, which the slicing, the sphere
 * and the face table depend on. Polygon clipping is the common step: the box clip repeats it for
 * six planes, feeding each result into the next, while the projected bounds need it once per
 * polygon. Nothing is kept between calls; results go to the caller's storage and scratch arrays
 * come from the temporary allocator.
 */
#include "Runtime/Graphics/FrustumGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kProjectionEpsilon = 1e-7f;
constexpr float kSlabEpsilon = 1e-10f;
constexpr float kSlabInfinity = 1e30f;

// Corner i + 4 must be corner i moved from z -1 to z 1, since slicing pairs them that way.
constexpr Vector3f kDeviceCorners[8] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
};

// The frustum's six faces as quads of corner indices: near, far, then the four sides.
constexpr int kFrustumFaces[6][4] = {
    {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7},
};

Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // For a w near 0 the origin is returned instead of dividing by it.
    if (std::fabs(w) <= kProjectionEpsilon)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}

bool SphereHolds(const Vector3f& center, float radius, const Vector3f& p)
{
    return SqrMagnitude(p - center) <= radius * radius;
}

// The determinant of the 4 x 4 matrix whose rows are the given ones.
float Determinant4(const float rows[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m.GetDeterminant();
}

// The sphere through four points: the centre's coordinates as ratios of determinants.
void Circumsphere(const Vector3f p[4], Vector3f& center, float& radius)
{
    float a[4][4], dx[4][4], dy[4][4], dz[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const float s = SqrMagnitude(p[i]);
        const float rowA[4] = {p[i].x, p[i].y, p[i].z, 1.0f};
        const float rowX[4] = {s, p[i].y, p[i].z, 1.0f};
        const float rowY[4] = {s, p[i].x, p[i].z, 1.0f};
        const float rowZ[4] = {s, p[i].x, p[i].y, 1.0f};
        std::copy(rowA, rowA + 4, a[i]);
        std::copy(rowX, rowX + 4, dx[i]);
        std::copy(rowY, rowY + 4, dy[i]);
        std::copy(rowZ, rowZ + 4, dz[i]);
    }
    // The four points must not lie in one plane, where this determinant is 0. For (0,0,0),
    // (2,0,0), (0,2,0) and (0,0,2) it is -8, so twiceA is -16; the x determinant is -16 and the
    // centre comes out as (1, 1, 1).
    const float twiceA = 2.0f * Determinant4(a);
    center = Vector3f(Determinant4(dx) / twiceA, -Determinant4(dy) / twiceA, Determinant4(dz) / twiceA);
    radius = Magnitude(p[0] - center);
}

// Where the ray leaves the box, or else where it enters it, when either lies ahead of its origin.
bool SlabExitOrEntry(const Vector3f& origin, const Vector3f& direction, const BoundsMinMax& box, Vector3f& point)
{
    // The ray is inside the box between these two distances. Each axis narrows the interval, and
    // an empty one means a miss.
    float entry = -kSlabInfinity;
    float exit = kSlabInfinity;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(direction[axis]) < kSlabEpsilon)
        {
            // A ray parallel to this pair of faces either misses the box or is not limited by
            // them.
            if (origin[axis] < box.m_Min[axis] || origin[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        const float inverse = 1.0f / direction[axis];
        float t0 = (box.m_Min[axis] - origin[axis]) * inverse;
        float t1 = (box.m_Max[axis] - origin[axis]) * inverse;
        if (t0 > t1)
            std::swap(t0, t1);
        entry = std::max(entry, t0);
        exit = std::min(exit, t1);
        if (entry > exit)
            return false;
    }
    // With a box from 0 to 10, an origin at 4 and a direction of -1 along x, the distances are 4
    // and -6. Swapped, they give entry -6 and exit 4, so the point is at x 0.
    if (exit >= 0.0f)
        point = origin + direction * exit;
    else if (entry >= 0.0f)
        point = origin + direction * entry;
    else
        return false;
    return true;
}

// Polygons packed end to end: a polygon starts at the sum of the counts before it, so points and
// counts must change together.
struct PolygonSet
{
    dynamic_array<Vector3f> points{kMemTempAlloc};
    dynamic_array<int> counts{kMemTempAlloc};
};
} // namespace

void ExtractFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f corners[8])
{
    for (int i = 0; i < 8; ++i)
        corners[i] = ProjectPoint(inverseViewProjection, kDeviceCorners[i]);
}

void SliceFrustumCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // Fractions run from 0 at the near corner to 1 at the far one and are not clamped. With
        // 0.25 and 0.5, an edge from z 0 to z 100 gives 25 and 50.
        out[i] = Lerp(corners[i], corners[i + 4], nearFraction);
        out[i + 4] = Lerp(corners[i], corners[i + 4], farFraction);
    }
}

void GetSpotPyramid(const Matrix4x4f& matrix, float distance, float ratio, Vector3f out[5])
{
    const Vector3f apex = matrix.GetPosition();
    const Vector3f x = matrix.GetAxisX();
    const Vector3f y = matrix.GetAxisY();
    const Vector3f base = apex + matrix.GetAxisZ() * distance;
    // The ratio is distance over half the base's width, so it must not be 0. Distance 10 and ratio
    // 2 give 5, a 10 x 10 base when the axes have unit length.
    const float half = distance / ratio;
    out[0] = apex;
    out[1] = base + (-x - y) * half;
    out[2] = base + (x - y) * half;
    out[3] = base + (x + y) * half;
    out[4] = base + (y - x) * half;
}

void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& center, float& radius)
{
    // Only these four corners are examined. In a frustum symmetric about its axis, the far sphere
    // and the four-point sphere are centred on that axis, so they reach the other corners too.
    const Vector3f& near0 = corners[0];
    const Vector3f& near3 = corners[3];
    const Vector3f& far5 = corners[5];
    const Vector3f& far7 = corners[7];

    // No smaller sphere holds both far points, so if this one also holds the near points the
    // search is over.
    center = (far5 + far7) * 0.5f;
    radius = Magnitude(far7 - far5) * 0.5f;
    if (SphereHolds(center, radius, near0) && SphereHolds(center, radius, near3))
        return;
    center = (near0 + near3) * 0.5f;
    radius = Magnitude(near3 - near0) * 0.5f;
    if (SphereHolds(center, radius, far5) && SphereHolds(center, radius, far7))
        return;
    const Vector3f points[4] = {near0, near3, far5, far7};
    Circumsphere(points, center, radius);
}

bool ClipPolygonByPlane(int count, const Vector3f* points, const Plane& plane, Vector3f* out, int& outCount,
                        Vector3f* cutPoints, int& cutCount)
{
    // outCount starts afresh, but cutCount continues from the caller's value, so the cuts of
    // several polygons gather in one array.
    outCount = 0;
    if (count <= 2)
        return false;
    // Starting from the last point makes the closing edge the first one tested.
    Vector3f previous = points[count - 1];
    float previousDistance = plane.GetDistanceToPoint(previous);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& current = points[i];
        const float distance = plane.GetDistanceToPoint(current);
        const bool previousInside = previousDistance >= 0.0f;
        const bool currentInside = distance >= 0.0f;
        if (previousInside != currentInside)
        {
            // One distance is negative and the other is not, so the divisor cannot be 0. Distances
            // of 3 and -1 give 3 / 4, three quarters of the way to current. The cut is stored
            // before current, which keeps the outline in order.
            const Vector3f cut = Lerp(previous, current, previousDistance / (previousDistance - distance));
            out[outCount++] = cut;
            if (cutPoints != nullptr)
                cutPoints[cutCount++] = cut;
        }
        if (currentInside)
            out[outCount++] = current;
        previous = current;
        previousDistance = distance;
    }
    return outCount != 0;
}

void ClipAndExtrudeFrustumToBox(const Vector3f corners[8], const Vector3f& direction, const BoundsMinMax& box,
                                dynamic_array<Vector3f>& points)
{
    // The normals point into the box, so a distance of 0 or more is inside. With m_Min.y at 2, a
    // point at y 5 is 3 from the first plane.
    const Plane boxPlanes[6] = {
        {{0, 1, 0}, -box.m_Min.y}, {{0, -1, 0}, box.m_Max.y}, {{1, 0, 0}, -box.m_Min.x},
        {{-1, 0, 0}, box.m_Max.x}, {{0, 0, 1}, -box.m_Min.z}, {{0, 0, -1}, box.m_Max.z},
    };

    // The polygons as one run of points and one count each, clipped from one set into the other.
    // The polygon of cut points is unordered (each cut point comes twice, from the two faces that
    // share the cut edge), so a clip may give it up to twice its points: room is made for that.
    PolygonSet sets[2];
    for (int face = 0; face < 6; ++face)
    {
        for (int k = 0; k < 4; ++k)
            sets[0].points.push_back(corners[kFrustumFaces[face][k]]);
        sets[0].counts.push_back(4);
    }

    dynamic_array<Vector3f> cuts(kMemTempAlloc);
    int current = 0;
    for (int planeIndex = 0; planeIndex < 6; ++planeIndex)
    {
        const PolygonSet& source = sets[current];
        PolygonSet& target = sets[1 - current];
        target.points.clear();
        target.counts.clear();
        // One slot per source point is enough: a polygon has as many edges as points, and an edge
        // is cut at most once.
        cuts.resize_uninitialized(source.points.size());
        int cutCount = 0;
        size_t offset = 0;
        for (const int count : source.counts)
        {
            const size_t start = target.points.size();
            target.points.resize_uninitialized(start + size_t(count) * 2);
            int clippedCount = 0;
            if (ClipPolygonByPlane(count, source.points.data() + offset, boxPlanes[planeIndex],
                                   target.points.data() + start, clippedCount, cuts.data(), cutCount))
                target.counts.push_back(clippedCount);
            // Gives back the unused room. A polygon clipped away has a count of 0, so it leaves
            // neither points nor a count.
            target.points.resize_uninitialized(start + size_t(clippedCount));
            offset += size_t(count);
        }
        // The cut points close the clipped frustum along this face of the box.
        if (cutCount > 0 && planeIndex < 5)
        {
            // Left out for the sixth plane: no clip follows, and the clipped faces already contain
            // these points.
            target.points.append(cuts.data(), size_t(cutCount));
            target.counts.push_back(cutCount);
        }
        current = 1 - current;
    }

    const Vector3f towardsCasters = -direction;
    for (const Vector3f& point : sets[current].points)
    {
        // Points are appended after whatever the caller's array holds, and repeated points are not
        // merged.
        points.push_back(point);
        Vector3f extruded;
        if (SlabExitOrEntry(point, towardsCasters, box, extruded))
            points.push_back(extruded);
    }
}

void ProjectedBoundsOfClippedPolygons(const Vector3f* const* polygons, const int* counts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& matrix, BoundsMinMax& box)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Starts inverted so that the first point sets both ends. If no point survives the clip, the
    // box stays inverted, with its minimum above its maximum.
    box.m_Min = Vector3f(kInfinity, kInfinity, kInfinity);
    box.m_Max = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    dynamic_array<Vector3f> clipped(kMemTempAlloc);
    for (int p = 0; p < polygonCount; ++p)
    {
        if (counts[p] <= 2)
            continue;
        // A plane adds at most one point to a convex polygon: a triangle with one corner cut off
        // has 4. The polygons must therefore be convex.
        clipped.resize_uninitialized(size_t(counts[p]) + 1);
        int clippedCount = 0;
        int noCuts = 0;
        ClipPolygonByPlane(counts[p], polygons[p], plane, clipped.data(), clippedCount, nullptr, noCuts);
        for (int k = 0; k < clippedCount; ++k)
        {
            const Vector3f projected = ProjectPoint(matrix, clipped[size_t(k)]);
            for (int axis = 0; axis < 3; ++axis)
            {
                box.m_Min[axis] = std::min(box.m_Min[axis], projected[axis]);
                box.m_Max[axis] = std::max(box.m_Max[axis], projected[axis]);
            }
        }
    }
    // Only x and y are limited to the -1 to 1 range; z keeps its full extent.
    box.m_Min.x = std::max(box.m_Min.x, -1.0f);
    box.m_Min.y = std::max(box.m_Min.y, -1.0f);
    box.m_Max.x = std::min(box.m_Max.x, 1.0f);
    box.m_Max.y = std::min(box.m_Max.y, 1.0f);
}
