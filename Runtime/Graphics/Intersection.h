#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// The overlap tests that culling, lights, shadows and colliders share: boxes against boxes and
// spheres, boxes and spheres against culling planes (a plane at a time, or four at a time in the
// packed form), and rays and segments against planes and triangles. Every test returns at the first
// plane that rejects. Pure functions on caller-owned data; any thread.

// Four planes as four lanes: the four normal x, the four normal y, the four normal z and the four
// distances. A plane set is packed into groups of four, the last group filled up by repeating the
// last plane, so a repeated lane never changes an answer.
struct alignas(16) PackedPlanes
{
    float nx[4];
    float ny[4];
    float nz[4];
    float d[4];
};

// Centre form; faces that touch count as overlapping.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Centre form; touching faces do not overlap.
bool IntersectAABBAABBStrict(const AABB& a, const AABB& b);
// Min-max form; touching faces overlap.
bool IntersectMinMaxAABB(const BoundsMinMax& a, const BoundsMinMax& b);
// As IntersectMinMaxAABB; when they overlap, out is the common box.
bool IntersectionMinMaxAABB(const BoundsMinMax& a, const BoundsMinMax& b, BoundsMinMax& out);
// The sphere's centre lies closer to the box than its radius.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);

// False when the box lies wholly on the outer side of any plane (n·c + d + |n|·e < 0 per axis).
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
// The six planes of a frustum.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes);
// As IntersectAABBPlanes, testing plane i only when bit i of mask is set; mask 0 passes.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);

// Writes (count + 3) / 4 groups into out and returns count rounded up to a multiple of 4.
int PackPlanesForSimd(const Plane* planes, int count, PackedPlanes* out);
// The same answers as IntersectAABBPlanes, four planes per step; count is the number of planes
// (rounded up to whole groups).
bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes* packed, int count);
// The list form of IntersectAABBPackedPlanes: keeps, in order, the indices among indices[0, count)
// whose box (boxes[index]) is not outside the planes, and returns how many it kept. The same answers;
// up to eight planes stay in registers across the boxes.
int CompactAABBListPackedPlanes(const AABB* boxes, int32_t* indices, int count, const PackedPlanes* packed,
                                int planeCount);
// False when the centre lies further than the radius on the outer side of any plane.
bool IntersectSpherePackedPlanes(const Sphere& sphere, const PackedPlanes* packed, int count);

// How far the point lies outside the planes: among the planes it lies outside, the distance to the
// nearest; 0 when it is inside all of them.
float PointOutsidePlanesDistance(const Vector3f& point, const Plane* planes, int count);

// Flags of IntersectSphereTransformedBox.
enum TransformedBoxFlags : uint32_t
{
    // The matrix scales uniformly; the sphere is taken into the box's space by its x axis length.
    kTransformedBoxUniformScale = 0x01,
    // The matrix may scale unevenly or shear: the test runs along the world axes of the box.
    kTransformedBoxNonUniformScale = 0x02,
};
// The sphere (world space) against a box given in a local space with its local-to-world matrix.
bool IntersectSphereTransformedBox(const AABB& box, const Matrix4x4f& matrix, uint32_t flags, const Sphere& sphere);

// Möller-Trumbore: the ray meets the triangle at a distance t >= 0 along its direction.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// The ray meets the plane in front of its origin (t > 0); a ray (nearly) parallel to it never does.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
// The segment from a to b crosses the plane; point is where.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
