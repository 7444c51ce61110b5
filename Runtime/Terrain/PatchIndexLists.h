#pragma once

// The index lists of a terrain patch: one triangle strip for each of the 16 ways a patch's edges
// meet coarser neighbours, built once per run and shared by every patch of every terrain.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class RuntimeCallbackRegistry;

// Vertex (x, z) of the 17 x 17 patch grid has number 17 * x + z. Edge mask bits: 1 the -X edge
// (x = 0), 2 the +X edge (x = 16), 4 the +Z edge (z = 16), 8 the -Z edge (z = 0); a set bit keeps
// all 17 vertices of that edge, a clear bit only the even ones, so the edge meets a neighbour of
// half the resolution without a crack.
namespace PatchIndexLists
{
constexpr int32_t kEdgeMaskCount = 16;
constexpr int32_t kFullEdges = 15;
}

// The triangle list (index triples, one winding) for the mask's low 4 bits: 512 triangles for 15,
// 8 fewer per clear bit. out is replaced.
void BuildPatchTriangles(uint32_t mask, dynamic_array<int32_t>& out);

// The shared strip of the mask's low 4 bits, built on first request; count gets its length. A list
// that does not become one strip stays empty (count 0) for the rest of the run. Main thread.
const uint16_t* GetPatchIndices(uint32_t mask, uint32_t& count);

// Frees every built strip (the runtime's clean-up); later requests build them anew.
void ReleasePatchIndices();
void RegisterPatchIndexLists(RuntimeCallbackRegistry& registry);
