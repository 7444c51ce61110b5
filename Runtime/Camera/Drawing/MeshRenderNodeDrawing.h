#pragma once

#include <cstdint>

// The mesh drawing that sits above the mesh library: one sub-mesh of a mesh with the active pass,
// and the draw and clean-up routines of a mesh renderer's render nodes, which read the node's
// MeshRenderData alone, which the mesh renderers give their nodes. Main thread, or the thread
// driving the device.

class Mesh;
struct BatchList;
struct RenderNodeQueue;
struct ShaderChannelBindings;

// Draws one sub-mesh (an index past the last, or a negative one, draws the last) with the
// additional mesh's streams, when given, after the mesh's own.
void DrawMeshSubset(const ShaderChannelBindings& bindings, Mesh& mesh, int32_t subMeshIndex, Mesh* additional);
// A mesh node's sub-mesh under the node's matrix and per-renderer properties; nothing without the
// node's mesh data or anything to draw.
void DrawMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const ShaderChannelBindings& bindings,
                        int32_t subMeshIndex);
// A batch of mesh nodes, each under its own matrix and properties.
void DrawMeshNodeBatch(const RenderNodeQueue& queue, const BatchList& list, const ShaderChannelBindings& bindings);
// Gives back the references the node's mesh data holds.
void CleanupMeshRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);
