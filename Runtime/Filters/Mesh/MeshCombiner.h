#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// Mesh combining: one mesh built from many placed source meshes.

class Mesh;

// Mesh combining: one mesh built from many placed sources. CombineMeshes is the checked entry
// (script Mesh.CombineMeshes); static batching calls the two passes it is made of directly,
// vertices first, then indices. Main thread; the sources are only read, the target is rebuilt.
//
//   dynamic_array<CombineInstance> list(kMemTempAlloc);
//   CombineInstance& girder = list.push_back();
//   girder.mesh = girderMesh;
//   girder.transform = girderToLevel;
//   CombineMeshes(list, levelMesh, true, true);

// A texture-coordinate scale (x, y) and offset (z, w): u' = u * x + z, v' = v * y + w.
struct UVScaleOffset
{
    float x = 1.0f;
    float y = 1.0f;
    float z = 0.0f;
    float w = 0.0f;

    bool IsIdentity() const { return x == 1.0f && y == 1.0f && z == 0.0f && w == 0.0f; }
};

// One placed source of a combine. The record is shared by all three entry points; each reads the
// fields it needs.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    // A second mesh of the same vertex count: each channel it has is taken from it instead.
    Mesh* channelMesh = nullptr;
    // The sub-mesh of the source whose indices are taken.
    int32_t subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::Identity();
    // Applied to texture coordinates 1 and 2.
    UVScaleOffset lightmapScaleOffset;
    UVScaleOffset realtimeLightmapScaleOffset;
    // The instance's first vertex in the combined vertices, for the index pass when asked to.
    int32_t vertexOffset = 0;
};

using CombineInstanceList = dynamic_array<CombineInstance>;

// A mesh with CPU vertices, a sub-mesh index in range and no channel mesh or one of as many
// vertices. Only such instances take part in the passes.
bool IsValidCombineInstance(const CombineInstance& instance);

// Checks the list (null, foreign-target, bad sub-mesh, unreadable and invalid instances are
// reported and left out), then runs both passes into the target and recalculates its bounds.
// The target in its own list, an unreadable target or more vertices than a mesh can hold leave
// the target unchanged.
void CombineMeshes(const CombineInstanceList& instances, Mesh& target, bool mergeSubMeshes, bool useMatrices);

// Rebuilds the target's vertices (and skin) from the valid instances in list order, named
// `name`: positions and, with matrices, normals and tangents placed by each instance's matrix;
// texture coordinates 1 and 2 through the lightmap scale-offsets. False, with the target
// unchanged, when the target is among the instances or the total passes Mesh::kMaxVertexCount.
bool StaticBatchingCombineVertices(const CombineInstanceList& instances, const char* name, Mesh& target,
                                   bool useMatrices);

// Rebuilds the target's index lists from the valid instances: each instance's sub-mesh triangles
// moved by its first vertex (the instance's vertex offset, or the running count of the vertices
// before it), reversed when its matrix mirrors; into one sub-mesh, or one per instance of the
// list. False, with the target unchanged, when a moved index would not fit 16 bits.
bool StaticBatchingCombineIndices(const CombineInstanceList& instances, Mesh& target, bool mergeSubMeshes,
                                  bool useInstanceVertexOffsets);
