/*
 * Turns a mesh, or a render node carrying one, into a draw: the buffers are prepared for the
 * channels the bindings ask for, the sub-mesh index is clamped, and DrawPreparedSubMesh does the
 * rest. Direct mesh draws use the world matrix already on the device, while node draws set it from
 * the node. Clean-up releases the mesh data the node draws read, so it belongs after the last of
 * them.
 */
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Camera/Drawing/DrawPreparedSubMesh.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/MeshBatch/MeshBatch.h"

#include <algorithm>

namespace
{
// Compared as unsigned, so that a negative index names the last sub-mesh too.
int32_t ClampSubMesh(uint32_t count, int32_t index)
{
    // With 3 sub-meshes, 7 gives 2, and -1 turns into 4294967295 and gives 2 too. The test for 0
    // keeps count - 1 from wrapping round to a huge index.
    const uint32_t last = count == 0 ? 0 : count - 1;
    return int32_t(std::min(uint32_t(index), last));
}
} // namespace

void DrawMeshSubset(const ShaderChannelBindings& bindings, Mesh& mesh, int32_t subMeshIndex, Mesh* additional)
{
    MeshDrawRecord record;
    // A mesh that cannot be prepared, or has no index buffer, is skipped silently.
    if (!mesh.PrepareDrawBuffers(record, bindings.channelMask, additional) || record.indexBuffer == nullptr)
        return;
    DrawPreparedSubMesh(record, mesh, bindings, ClampSubMesh(mesh.GetSubMeshCount(), subMeshIndex));
}

void DrawMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const ShaderChannelBindings& bindings,
                        int32_t subMeshIndex)
{
    if (nodeIndex >= queue.count)
        return;
    const RenderNode& node = queue.nodes[nodeIndex];
    const MeshRenderData* data = queue.GetMeshData(node);
    if (data == nullptr || data->mesh == nullptr)
        return;
    const int32_t subMesh = ClampSubMesh(uint32_t(data->mesh->subMeshes.size()), subMeshIndex);
    MeshBuffers buffers;
    // Done before any device state is set, so a node that cannot be prepared leaves the device
    // untouched.
    if (!data->PrepareDrawBuffers(bindings.channelMask, buffers, 0))
        return;
    GfxDevice& device = GetGfxDevice();
    // The matrix is not put back afterwards; code drawing next has to set its own.
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.customProperties != nullptr)
        device.SetShaderProperties(*node.customProperties);
    DrawPreparedSubMesh(buffers, *data->mesh, bindings, subMesh);
}

void DrawMeshNodeBatch(const RenderNodeQueue& queue, const BatchList& list, const ShaderChannelBindings& bindings)
{
    DrawMeshBatchFromNodes(queue, list, bindings, false);
}

void CleanupMeshRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    if (nodeIndex >= queue.count)
        return;
    // A node without mesh data holds no references, so there is nothing to release.
    if (MeshRenderData* data = queue.GetMeshData(queue.nodes[nodeIndex]))
        data->Release();
}
