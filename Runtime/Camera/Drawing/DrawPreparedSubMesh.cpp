/*
 * Draws one sub-mesh from a prepared record of buffers: it picks the sub-mesh, derives its range
 * for the active shader stages and issues a single device draw.
 */
#include "Runtime/Camera/Drawing/DrawPreparedSubMesh.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

#include <algorithm>

bool IsTessellationActive(const GfxDevice& device)
{
    return device.IsShaderActive(kShaderHullStage) || device.IsShaderActive(kShaderDomainStage);
}

void DrawPreparedSubMesh(const MeshDrawRecord& record, const SharedMeshData& mesh,
                         const ShaderChannelBindings& bindings, int32_t subMesh)
{
    const uint32_t count = uint32_t(mesh.subMeshes.size());
    // Has to precede the clamp, where count - 1 would wrap for an empty mesh. With three
    // sub-meshes, both -1 and 7 select index 2.
    if (count == 0)
        return;
    // Compared as unsigned: a negative index names the last sub-mesh, as an index past it does.
    const uint32_t index = std::min(uint32_t(subMesh), count - 1);
    GfxDevice& device = GetGfxDevice();
    // The shader stages are queried now, so the pass must already be applied.
    const SubMeshDrawRange range = GetSubMeshRange(mesh.subMeshes[index], IsTessellationActive(device));
    if (range.vertexCount == 0)
        return;
    // Filled by position, so the order must follow the fields of DrawBuffersRange.
    const DrawBuffersRange draw = {range.topology,    range.firstByte,   range.indexCount, range.baseVertex,
                                   range.firstVertex, range.vertexCount, range.reserved};
    device.DrawBuffers(record.indexBuffer, record.streams, record.streamCount, &draw, 1, record.declaration,
                       bindings.channelMask);
}

void DrawPreparedSubMesh(const MeshDrawRecord& record, const Mesh& mesh, const ShaderChannelBindings& bindings,
                         int32_t subMesh)
{
    DrawPreparedSubMesh(record, mesh.GetSharedData(), bindings, subMesh);
}
