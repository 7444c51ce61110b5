#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// The render loops' flat record of what they draw: one RenderNode per visible renderer, prepared
// on the main thread and then read (never written) by the drawing code, with per-kind extra data
// beside the nodes. The queue owns neither the nodes nor the meshes they name.

class ShaderPropertySheet;
class SharedMeshData;
class SharedMeshRenderingData;
struct ShaderChannelBindings;
struct RenderNodeQueue;

enum RenderNodeKind : int32_t
{
    kRenderNodeMeshRenderer = 1,
    // Kinds above this one are custom renderers that answer with their shared mesh data only.
    kRenderNodeLastBuiltinKind = 9,
};

// Draws one node's sub-mesh with the pass's bindings.
using RenderNodeDrawFunction = void (*)(const RenderNodeQueue& queue, uint32_t nodeIndex,
                                        const ShaderChannelBindings& bindings, int32_t subMesh);

struct RenderNode
{
    Matrix4x4f worldMatrix;
    int32_t rendererKind = 0;
    // Byte offset of the node's extra data from the queue's extra-data base.
    uint32_t extraDataOffset = 0;
    // The combined mesh's instance id when the renderer belongs to a static batch, else 0.
    int32_t staticBatchID = 0;
    const ShaderPropertySheet* customProperties = nullptr;
    RenderNodeDrawFunction drawSingle = nullptr;
};

// The extra data of a mesh renderer's node (and, its first two fields, of a custom kind's).
struct MeshRenderNodeData
{
    const SharedMeshData* mesh = nullptr;
    SharedMeshRenderingData* rendering = nullptr;
    // The additional vertex streams' device copy, or null.
    SharedMeshRenderingData* additionalStreams = nullptr;
    int32_t staticBatchValue = 0;
};

struct RenderNodeQueue
{
    const RenderNode* nodes = nullptr;
    uint32_t count = 0;
    const uint8_t* extraData = nullptr;

    const MeshRenderNodeData* GetMeshData(const RenderNode& node) const
    {
        return reinterpret_cast<const MeshRenderNodeData*>(extraData + node.extraDataOffset);
    }
};
