#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>

// The 2D scene queries: rays, 3D rays and moving circles cast against the 2D colliders through the
// world's own queries, filtered by layer mask, depth (the world z of a collider's transform) and
// the trigger setting, one hit per collider, sorted; and the colliders under a point.

class Collider2D;
struct Ray;

// One collider a query met: the cast shape's position at the hit (for a ray the hit point), the
// contact point, the surface normal, the distance and the fraction along the query, 0 at its start.
// The script record has this layout with the collider replaced by its twin.
struct RaycastHit2D
{
    Vector2f centroid{0.0f, 0.0f};
    Vector2f point{0.0f, 0.0f};
    Vector2f normal{0.0f, 0.0f};
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

// Main thread, against the current world; without one every query finds nothing. An infinite
// distance counts as 100000 and the copied fractions are then scaled by 100000. Depth ranges with
// infinite ends are made finite, and swapped when the minimum is not below the maximum.
namespace Physics2DQueries
{
// The hits along the ray, nearest first, the first min(capacity, count) copied and their number
// answered. Colliders holding the origin come first at fraction 0 when start-inside hits are on
// (forced, or the setting).
int32_t Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask, float minDepth,
                float maxDepth, bool forceStartInside, RaycastHit2D* hits, int32_t capacity);
// Every collider the 3D ray meets in the plane of its transform's z, in the order of z along the ray.
int32_t GetRayIntersection(const Ray& ray, float distance, int32_t layerMask, dynamic_array<RaycastHit2D>& hits);
// The first hits of a circle of the radius moved along the direction; a radius of 0.0001 or less
// finds nothing.
int32_t CircleCast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
                   RaycastHit2D* hits, int32_t capacity, float radius, float minDepth, float maxDepth);
// The colliders whose shapes hold the point, in ascending z.
int32_t OverlapPointColliders(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                              dynamic_array<Collider2D*>& colliders);
} // namespace Physics2DQueries
