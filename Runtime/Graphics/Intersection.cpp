/*
 * Answers overlap questions with separating tests: a shape is rejected once some axis or plane is
 * found to part it from the other, and accepted otherwise. Plane culling exists in a scalar form
 * and a packed SSE form. PackPlanesForSimd must fill the groups before the packed tests read them,
 * and the three versions of the box sum must keep one order of additions to agree exactly. The
 * sphere test for transformed boxes falls back on the plain box test when the matrix allows it.
 * The ray and segment tests solve for a parameter along the direction. No state is kept between
 * calls.
 */
#include "Runtime/Graphics/Intersection.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace
{
// An absolute limit on unnormalised products, so its effect depends on the length of the
// directions and edges passed in.
constexpr float kRayEpsilon = 1e-6f;
// Compared with the cosine between unit axes, so axes up to about 0.006 degrees off a right angle
// still count as orthogonal.
constexpr float kOrthogonalityEpsilon = 1e-4f;

// The box's reach towards the plane's inner side: n·c + d + |n|·e (the order of the sums is the
// packed test's, so both give the same answers bit for bit).
inline float BoxPlaneReach(const AABB& box, const Plane& plane)
{
    // The box corner furthest along the normal decides: if even that one is behind the plane, the
    // whole box is. With normal (1,0,0), distance -5, centre x 3 and extent x 1, the reach is 3 -
    // 5 + 1 = -1, so the box is outside.
    const Vector3f& n = plane.normal;
    return n.x * box.m_Center.x + n.y * box.m_Center.y + n.z * box.m_Center.z + plane.distance +
           std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
}

inline __m128 AbsLanes(__m128 v)
{
    // -0.0f has only the sign bit set, and and-not clears that bit in each lane.
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}
} // namespace

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Centres 2 apart with extents 1 and 1 give 2 > 2, which is false, so touching boxes pass.
        // A NaN also fails this comparison and therefore counts as overlap.
        if (std::fabs(a.m_Center[axis] - b.m_Center[axis]) > a.m_Extent[axis] + b.m_Extent[axis])
            return false;
    }
    return true;
}

bool IntersectAABBAABBStrict(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Written as a negated less-than, not as >=, so that a NaN rejects the pair; touching
        // boxes are rejected as well.
        if (!(std::fabs(a.m_Center[axis] - b.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

bool IntersectMinMaxAABB(const BoundsMinMax& a, const BoundsMinMax& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // An empty box with minimum +inf and maximum -inf is rejected here against any finite box.
        if (a.m_Min[axis] > b.m_Max[axis] || a.m_Max[axis] < b.m_Min[axis])
            return false;
    }
    return true;
}

bool IntersectionMinMaxAABB(const BoundsMinMax& a, const BoundsMinMax& b, BoundsMinMax& out)
{
    // Without an overlap, out is left untouched.
    if (!IntersectMinMaxAABB(a, b))
        return false;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Each bound is computed from the same bound of the inputs, so out may be one of the input
        // boxes. Boxes that only touch give a common box of zero thickness on that axis.
        out.m_Min[axis] = std::max(a.m_Min[axis], b.m_Min[axis]);
        out.m_Max[axis] = std::min(a.m_Max[axis], b.m_Max[axis]);
    }
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    // Comparing squares avoids a square root. The comparison is strict, so a sphere that just
    // touches does not count and one of zero radius never passes.
    return SqrDistanceToAABB(box, sphere.center) < sphere.radius * sphere.radius;
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    // Each plane is tested alone, so a box beyond a corner of the volume can pass although it lies
    // outside; a true result means "not rejected". With no planes the box passes.
    for (int i = 0; i < count; ++i)
    {
        if (BoxPlaneReach(box, planes[i]) < 0.0f)
            return false;
    }
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* planes)
{
    return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    // The loop ends once no set bits remain, so planes must be readable up to the highest set bit.
    // Mask 5 (binary 101) tests planes 0 and 2 and stops.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
    {
        if ((mask & 1u) != 0 && BoxPlaneReach(box, planes[i]) < 0.0f)
            return false;
    }
    return true;
}

int PackPlanesForSimd(const Plane* planes, int count, PackedPlanes* out)
{
    // Nothing is written here, as there is no last plane to repeat.
    if (count <= 0)
        return 0;
    // Rounds up to whole groups: 6 planes become 8 lanes, and lanes 6 and 7 both take plane 5
    // through the min below. Out therefore needs room for the rounded count.
    const int padded = (count + 3) & ~3;
    for (int i = 0; i < padded; ++i)
    {
        const Plane& plane = planes[std::min(i, count - 1)];
        PackedPlanes& group = out[i >> 2];
        const int lane = i & 3;
        group.nx[lane] = plane.normal.x;
        group.ny[lane] = plane.normal.y;
        group.nz[lane] = plane.normal.z;
        group.d[lane] = plane.distance;
    }
    return padded;
}

namespace
{
// The four planes' reach as in BoxPlaneReach, one lane a plane, with the box's components
// broadcast.
inline __m128 PackedBoxReach(const PackedPlanes& group, __m128 cx, __m128 cy, __m128 cz, __m128 ex, __m128 ey,
                             __m128 ez)
{
    // The aligned loads depend on the alignas(16) of PackedPlanes; groups placed in memory without
    // that alignment would fault.
    const __m128 nx = _mm_load_ps(group.nx);
    const __m128 ny = _mm_load_ps(group.ny);
    const __m128 nz = _mm_load_ps(group.nz);
    __m128 reach = _mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy));
    reach = _mm_add_ps(reach, _mm_mul_ps(nz, cz));
    reach = _mm_add_ps(reach, _mm_load_ps(group.d));
    reach = _mm_add_ps(reach, _mm_mul_ps(AbsLanes(nx), ex));
    reach = _mm_add_ps(reach, _mm_mul_ps(AbsLanes(ny), ey));
    return _mm_add_ps(reach, _mm_mul_ps(AbsLanes(nz), ez));
}
} // namespace

bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes* packed, int count)
{
    // The box's six floats in two loads: (cx, cy, cz, ex) and (cz, ex, ey, ez).
    static_assert(sizeof(AABB) == 6 * sizeof(float), "the box is six floats in a row");
    // The second load starts at the third float, so the two overlap and neither reads past the
    // sixth. Changing the order of the centre and extent members would break the lane numbers
    // below.
    const float* p = reinterpret_cast<const float*>(&box);
    const __m128 low = _mm_loadu_ps(p);
    const __m128 high = _mm_loadu_ps(p + 2);
    const __m128 cx = _mm_shuffle_ps(low, low, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 cy = _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 cz = _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 ex = _mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 ey = _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 ez = _mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 zero = _mm_setzero_ps();
    // Six planes give two groups, handled in a single step; twelve give three, handled as a pair
    // and then a single one. With no planes the loop falls to its last branch and the box passes.
    const int groups = count > 0 ? (count + 3) >> 2 : 0;
    // Eight planes (a frustum's six, padded) a step, without a branch between their two groups:
    // the two chains of sums run side by side. The last step's answer is returned as it is, so a
    // frustum test is straight-line code with no branch on the answer to mispredict.
    int g = 0;
    for (;;)
    {
        __m128 outside;
        if (groups - g >= 2)
        {
            const __m128 first = PackedBoxReach(packed[g], cx, cy, cz, ex, ey, ez);
            const __m128 second = PackedBoxReach(packed[g + 1], cx, cy, cz, ex, ey, ez);
            outside = _mm_or_ps(_mm_cmplt_ps(first, zero), _mm_cmplt_ps(second, zero));
            g += 2;
        }
        else if (groups - g == 1)
        {
            outside = _mm_cmplt_ps(PackedBoxReach(packed[g], cx, cy, cz, ex, ey, ez), zero);
            g += 1;
        }
        else
            return true;
        // One bit per lane: a set bit means that some plane has the box wholly behind it.
        const int rejected = _mm_movemask_ps(outside);
        if (g >= groups)
            return rejected == 0;
        if (rejected != 0)
            return false;
    }
}

namespace
{
// One group's lanes held in registers, the absolute normals computed once.
struct PackedGroupLanes
{
    __m128 nx, ny, nz, d, ax, ay, az;

    // The member initialisers run in declaration order, so nx, ny and nz must stay declared before
    // ax, ay and az, which are computed from them.
    explicit PackedGroupLanes(const PackedPlanes& group)
        : nx(_mm_load_ps(group.nx)), ny(_mm_load_ps(group.ny)), nz(_mm_load_ps(group.nz)), d(_mm_load_ps(group.d)),
          ax(AbsLanes(nx)), ay(AbsLanes(ny)), az(AbsLanes(nz))
    {
    }

    // The sums of PackedBoxReach in the same order, so the answers are the same to the bit.
    __m128 Reach(__m128 cx, __m128 cy, __m128 cz, __m128 ex, __m128 ey, __m128 ez) const
    {
        __m128 reach = _mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy));
        reach = _mm_add_ps(reach, _mm_mul_ps(nz, cz));
        reach = _mm_add_ps(reach, d);
        reach = _mm_add_ps(reach, _mm_mul_ps(ax, ex));
        reach = _mm_add_ps(reach, _mm_mul_ps(ay, ey));
        return _mm_add_ps(reach, _mm_mul_ps(az, ez));
    }
};
} // namespace

int CompactAABBListPackedPlanes(const AABB* boxes, int32_t* indices, int count, const PackedPlanes* packed,
                                int planeCount)
{
    const int groups = planeCount > 0 ? (planeCount + 3) >> 2 : 0;
    // With no planes nothing can be rejected, so the list stays as it is; this also keeps
    // packed[0] from being read.
    if (groups == 0)
        return count;
    int kept = 0;
    if (groups > 2)
    {
        for (int i = 0; i < count; ++i)
        {
            // The index is read before the write, and kept never exceeds i, so compacting in place
            // cannot overwrite an entry still to be tested.
            const int32_t index = indices[i];
            indices[kept] = index;
            kept += IntersectAABBPackedPlanes(boxes[index], packed, planeCount) ? 1 : 0;
        }
        return kept;
    }
    // One or two groups: a second group of one is tested twice, which changes no answer.
    const PackedGroupLanes first(packed[0]);
    // With one group this is packed[0] again, so no group beyond the array is read.
    const PackedGroupLanes second(packed[groups - 1]);
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < count; ++i)
    {
        const int32_t index = indices[i];
        const float* p = reinterpret_cast<const float*>(&boxes[index]);
        const __m128 low = _mm_loadu_ps(p);
        const __m128 high = _mm_loadu_ps(p + 2);
        const __m128 cx = _mm_shuffle_ps(low, low, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 cy = _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 cz = _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 ex = _mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 ey = _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 ez = _mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 outside = _mm_or_ps(_mm_cmplt_ps(first.Reach(cx, cy, cz, ex, ey, ez), zero),
                                         _mm_cmplt_ps(second.Reach(cx, cy, cz, ex, ey, ez), zero));
        // The index is stored unconditionally and only the count depends on the answer, which
        // avoids a hard-to-predict branch. Indices 4, 7, 9 with box 7 outside: 7 is written to
        // slot 1, then 9 replaces it, and 2 is returned. Slots from the returned count on hold
        // leftovers.
        indices[kept] = index;
        kept += _mm_movemask_ps(outside) == 0 ? 1 : 0;
    }
    return kept;
}

bool IntersectSpherePackedPlanes(const Sphere& sphere, const PackedPlanes* packed, int count)
{
    const __m128 cx = _mm_set1_ps(sphere.center.x);
    const __m128 cy = _mm_set1_ps(sphere.center.y);
    const __m128 cz = _mm_set1_ps(sphere.center.z);
    // The distances are compared directly with the radius, so the normals must have unit length,
    // unlike in the box tests, where only the sign matters. With radius 2, a centre at distance -2
    // passes and one at -2.5 is rejected.
    const __m128 negativeRadius = _mm_set1_ps(-sphere.radius);
    for (int i = 0; i < count; i += 4)
    {
        const PackedPlanes& group = packed[i >> 2];
        __m128 distance = _mm_add_ps(_mm_mul_ps(_mm_load_ps(group.nx), cx), _mm_mul_ps(_mm_load_ps(group.ny), cy));
        distance = _mm_add_ps(distance, _mm_mul_ps(_mm_load_ps(group.nz), cz));
        distance = _mm_add_ps(distance, _mm_load_ps(group.d));
        if (_mm_movemask_ps(_mm_cmplt_ps(distance, negativeRadius)) != 0)
            return false;
    }
    return true;
}

float PointOutsidePlanesDistance(const Vector3f& point, const Plane* planes, int count)
{
    float nearest = 0.0f;
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(point);
        // The outside flag is needed because nearest starts at 0, which no negative distance
        // exceeds. Distances -3, -1 and 2 give nearest -1, so the function returns 1.
        if (distance < 0.0f && (!outside || distance > nearest))
        {
            nearest = distance;
            outside = true;
        }
    }
    return outside ? -nearest : 0.0f;
}

bool IntersectSphereTransformedBox(const AABB& box, const Matrix4x4f& matrix, uint32_t flags, const Sphere& sphere)
{
    const Vector3f axes[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
    // The non-uniform flag wins if both are set. With neither, the matrix axes are taken to be
    // orthonormal, so the dot products below undo the rotation without any scaling.
    if ((flags & kTransformedBoxNonUniformScale) == 0)
    {
        const Vector3f offset = sphere.center - matrix.GetPosition();
        Vector3f local(Dot(offset, axes[0]), Dot(offset, axes[1]), Dot(offset, axes[2]));
        float radius = sphere.radius;
        if ((flags & kTransformedBoxUniformScale) != 0)
        {
            // Each dot product carries the scale twice, once from the world offset and once from
            // the axis, hence the square. With scale 2, a world offset of 4 along x gives 8 / 4 =
            // 2 in box space, while a radius of 1 becomes 0.5. The scale must not be zero.
            const float scale = Magnitude(axes[0]);
            local *= 1.0f / (scale * scale);
            radius *= 1.0f / scale;
        }
        return IntersectAABBSphere(box, Sphere{local, radius});
    }

    const Vector3f worldCenter = matrix.MultiplyPoint3(box.m_Center);
    const Vector3f offset = sphere.center - worldCenter;
    // A sphere that contains the box's centre certainly overlaps it, so the axis work can be
    // skipped.
    if (SqrMagnitude(offset) < sphere.radius * sphere.radius)
        return true;

    // The box's half-axes in world space, then the directions the distances are measured along.
    const Vector3f halfAxes[3] = {axes[0] * box.m_Extent.x, axes[1] * box.m_Extent.y, axes[2] * box.m_Extent.z};
    Vector3f directions[3] = {Normalize(axes[0]), Normalize(axes[1]), Normalize(axes[2])};
    const float skew =
        std::max({std::fabs(Dot(directions[0], directions[1])), std::fabs(Dot(directions[0], directions[2])),
                  std::fabs(Dot(directions[1], directions[2]))});
    const bool orthogonal = skew <= kOrthogonalityEpsilon;
    if (!orthogonal)
    {
        // Sheared axes are replaced by a perpendicular set built from the first one, so that the
        // distances along them are independent. The half-axes keep their skew and are projected
        // onto this set below.
        directions[1] = Normalize(directions[1] - directions[0] * Dot(directions[1], directions[0]));
        directions[2] = Cross(directions[0], directions[1]);
    }
    Vector3f gaps;
    for (int k = 0; k < 3; ++k)
    {
        // With orthogonal axes the other two half-axes project to nothing, so the length alone is
        // the reach. Otherwise all three contribute to how far the box extends along the
        // direction.
        const float reach = orthogonal ? Magnitude(halfAxes[k])
                                       : std::fabs(Dot(halfAxes[0], directions[k])) +
                                             std::fabs(Dot(halfAxes[1], directions[k])) +
                                             std::fabs(Dot(halfAxes[2], directions[k]));
        // An offset of 5 with a reach of 3 leaves a gap of 2; a centre within the reach gives 0,
        // not a negative gap.
        gaps[k] = std::max(std::fabs(Dot(offset, directions[k])) - reach, 0.0f);
    }
    // At right angles the gaps are the components of the true distance to the box: gaps 3, 4, 0
    // mean distance 5.
    if (orthogonal)
        return Magnitude(gaps) < sphere.radius;
    // For a skewed box each gap is only a lower bound on the distance, so the largest is used;
    // this can accept a sphere that narrowly misses.
    return std::max({gaps.x, gaps.y, gaps.z}) < sphere.radius;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    const Vector3f edge1 = b - a;
    const Vector3f edge2 = c - a;
    const Vector3f p = Cross(ray.direction, edge2);
    const float determinant = Dot(edge1, p);
    // The determinant nears zero when the ray runs parallel to the triangle or the triangle has no
    // area. Testing its magnitude lets both faces be hit.
    if (std::fabs(determinant) < kRayEpsilon)
        return false;
    const float inverse = 1.0f / determinant;
    const Vector3f fromA = ray.origin - a;
    // u and v are the hit's weights for b and c. For the triangle (0,0,0), (1,0,0), (0,1,0) and a
    // ray from (0.25,0.25,-2) along (0,0,1), the determinant is -1, u and v are 0.25 and the
    // distance is 2.
    const float u = Dot(fromA, p) * inverse;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(fromA, edge1);
    const float v = Dot(ray.direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float distance = Dot(edge2, q) * inverse;
    if (distance < 0.0f)
        return false;
    // Set only on a hit, and measured in lengths of ray.direction, so it is a world distance only
    // for a unit direction.
    t = distance;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float denominator = Dot(plane.normal, ray.direction);
    if (std::fabs(denominator) <= kRayEpsilon)
        return false;
    // Unlike the triangle test, this writes t even when the plane lies behind the origin and the
    // result is false. With normal (0,1,0), distance -2, origin y 5 and direction (0,-1,0), t =
    // -(5 - 2) / -1 = 3.
    t = -(Dot(plane.normal, ray.origin) + plane.distance) / denominator;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    const Vector3f along = b - a;
    const float denominator = Dot(plane.normal, along);
    // The denominator is the change in plane distance from a to b, so a very short segment is
    // refused like a parallel one, and so is a segment lying in the plane.
    if (std::fabs(denominator) <= kRayEpsilon)
        return false;
    // Ends at distances 3 and -1 give -3 / -4 = 0.75, three quarters of the way to b. Both end
    // points count as crossings.
    const float t = -(Dot(plane.normal, a) + plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = a + along * t;
    return true;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The cross product's length is the area of the parallelogram on the two edges; perpendicular
    // edges of 3 and 4 give 12 / 2 = 6, and collinear points give 0.
    return 0.5f * Magnitude(Cross(b - a, c - a));
}
