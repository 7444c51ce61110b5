#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// Drawing outside the render queue with whatever shader pass is active: a mesh now at a transform
// (the scripts' immediate mesh drawing), procedural geometry without a mesh (command buffers) and
// the text meshes of the screen-text and immediate-mode GUI code. Everything goes to the current
// graphics device; nothing is kept here. Main thread.

class Mesh;
struct ShaderChannelBindings;

namespace Graphics
{
// At the rotation and position (no scale), as DrawMeshNow does with transform type 0.
void DrawMeshNowWithMatrix(const ShaderChannelBindings& bindings, Mesh& mesh, const Vector3f& position,
                           const Quaternionf& rotation, int32_t subMeshIndex);
// Under the matrix, in the current camera's view while a camera renders; sub-mesh -1 draws every
// sub-mesh in order. The device's view and world matrices are as they were afterwards.
void DrawMeshNow(const ShaderChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMeshIndex);
// vertexCount vertices of the topology, instanceCount times, added to the frame's counters. More
// than one instance on a device without instancing is refused ("Can't do instanced
// Graphics.DrawProcedural").
void DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount);
// Counts from the arguments buffer at the offset. Refused without instancing or compute support
// ("Can't do indirect Graphics.DrawProcedural") and for buffer 0 ("Graphics.DrawProcedural with
// invalid buffer").
void DrawProceduralIndirect(int32_t topology, int32_t argumentsBuffer, uint32_t argumentsOffset);
} // namespace Graphics

// A text mesh: its first sub-mesh with the active pass.
void DrawMeshForGUI(const ShaderChannelBindings& bindings, Mesh& mesh, uint32_t channelMask);
