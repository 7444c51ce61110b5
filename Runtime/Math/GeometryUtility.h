#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

// Small vector and bounds routines shared by lighting, physics, particles and textures. Pure
// functions on caller-owned data; any thread.

// Makes *a unit length ((1, 0, 0) when it is shorter than 0.00001), then *b unit length and
// perpendicular to it (any perpendicular when b is parallel to a or too short).
void OrthoNormalize(Vector3f* a, Vector3f* b);
// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);

// Normalises without overflow for huge vectors, treating components of at most 0.00001 as zero.
// A vector with nothing left gives (0, 1, 0) and an inverse length of 0.
Vector3f NormalizeRobust(const Vector3f& v, float* outInverseLength);

// One ray segment as the raycast batching of the physics module hands it in.
struct SegmentRecord
{
    // Not used by the bounds routines.
    uint32_t tag;
    Vector3f start;
    Vector3f end;
};

// True when the segment's bounding box overlaps any of the boxes (the first one found stops the
// search).
bool SegmentBoundsIntersectAny(const SegmentRecord& segment, const AABB* boxes, size_t count);
// The bounds of every start and end point; the empty box (minimum +inf, maximum -inf) for none.
BoundsMinMax ComputeSegmentsBounds(const SegmentRecord* segments, size_t count);
