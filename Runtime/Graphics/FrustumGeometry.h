#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

// Frustum shapes for culling, lights and shadows: the corners of a view frustum and of slices of
// it, a spot light's pyramid, bounding spheres of slices, convex polygon clipping, the frustum
// clipped to a box and extruded towards a light, and projected bounds of clipped polygons.
// Frustum corners come eight at a time in the order of normalised device space (-1,-1,-1),
// (1,-1,-1), (1,1,-1), (-1,1,-1), (-1,-1,1), (1,-1,1), (1,1,1), (-1,1,1): the near quad first, then
// the far quad. Pure functions on caller-owned data; any thread.

// Each device-space corner through the matrix, divided by w; a corner whose |w| <= 1e-7 is (0,0,0).
void ExtractFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f corners[8]);
// Near corner i of the slice lies nearFraction of the way from near corner i to far corner i, and
// far corner i farFraction of the way.
void SliceFrustumCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f out[8]);
// out[0] is the apex (the matrix position), out[1..4] the base corners at distance along the z
// axis, half as wide as distance / ratio along the x and y axes.
void GetSpotPyramid(const Matrix4x4f& matrix, float distance, float ratio, Vector3f out[5]);
// A sphere holding near corners 0 and 3 and far corners 5 and 7 of a slice.
void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& center, float& radius);

// Clips a convex polygon to the plane's inner side (n·p + d >= 0). out takes up to count + 1
// points; the points where edges cross the plane are also appended to cutPoints at cutCount (which
// grows), when cutPoints is not null. Polygons of 2 or fewer points give nothing. True when the
// output is not empty.
bool ClipPolygonByPlane(int count, const Vector3f* points, const Plane& plane, Vector3f* out, int& outCount,
                        Vector3f* cutPoints, int& cutCount);
// The frustum's faces clipped to the box, and each remaining point's shadow on the box's far side
// along direction: the points that bound what may cast shadows into the frustum, appended to points.
void ClipAndExtrudeFrustumToBox(const Vector3f corners[8], const Vector3f& direction, const BoundsMinMax& box,
                                dynamic_array<Vector3f>& points);
// Clips each polygon to the plane, projects what is left through the matrix (with the w division)
// and returns the bounds of the projected points, x and y kept to [-1, 1]. With no point left the
// box is empty (minimum +inf, maximum -inf).
void ProjectedBoundsOfClippedPolygons(const Vector3f* const* polygons, const int* counts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& matrix, BoundsMinMax& box);
