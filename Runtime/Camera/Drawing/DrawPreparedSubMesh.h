#pragma once

#include <cstdint>

// One sub-mesh of a mesh drawn from its prepared draw record with one DrawBuffers on the current
// device: the shared single-item draw of the renderers (a lit pass's per-object draw, a node's
// draw routine, the per-item draws of a batch list). Main thread, or the thread driving the device.

class GfxDevice;
class Mesh;
class SharedMeshData;
struct MeshDrawRecord;
struct ShaderChannelBindings;

// The stages whose programs tessellate.
constexpr int32_t kShaderHullStage = 4;
constexpr int32_t kShaderDomainStage = 5;
// True when the active program has a hull stage, or else a domain stage.
bool IsTessellationActive(const GfxDevice& device);

// Clamps the sub-mesh index to the mesh's sub-meshes (an index past the last, or a negative one,
// names the last), takes its range (strips as lists while
// tessellating, quads as lists otherwise) and, when the range has vertices, draws it.
void DrawPreparedSubMesh(const MeshDrawRecord& record, const Mesh& mesh, const ShaderChannelBindings& bindings,
                         int32_t subMesh);
// The same over a mesh's shared data (a render node's mesh).
void DrawPreparedSubMesh(const MeshDrawRecord& record, const SharedMeshData& mesh,
                         const ShaderChannelBindings& bindings, int32_t subMesh);
