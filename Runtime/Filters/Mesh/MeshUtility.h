#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// Index-buffer utilities for meshes, terrain and physics: triangle strips turned into triangle
// lists, a triangle list turned into one strip, and the welding of equal vertex positions before
// collision data is built. Plain functions over caller-owned arrays; any thread.

// Strip triangles whose three indices all differ. A strip of fewer than three indices has none.
int CountStripTriangles(const uint16_t* strip, uint32_t count);
// Writes the strip's non-degenerate triangles as a list, each keeping the first one's winding;
// the output holds 3 x CountStripTriangles indices.
void StripToTriangles16(const uint16_t* strip, uint32_t count, uint16_t* out);
void StripToTriangles32(const uint16_t* strip, uint32_t count, uint32_t* out);
void AppendStripAsTriangles16(const uint16_t* strip, uint32_t count, dynamic_array<uint16_t>& indices);
void AppendStripAsTriangles32(const uint16_t* strip, uint32_t count, dynamic_array<uint32_t>& indices);

// Replaces the first count indices' triangles (a list) by one strip that keeps every winding, joined
// by degenerate triangles. False, and the list as it was, for no indices, a count past the array,
// or triangles the stripifier cannot link (an edge shared by three or more).
bool StripifyTriangleList(dynamic_array<uint32_t>& indices, uint32_t count);

// Merges vertices with exactly equal positions: the positions shrink to the kept ones (in first
// occurrence order), every index is rewritten and remap[i] names vertex i's kept vertex. False,
// and nothing changed, when no vertex merges or an index names no vertex.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<int>& remap);
