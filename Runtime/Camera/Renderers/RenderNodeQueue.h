#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// The render loops' flat record of what they draw: one RenderNode per visible renderer, prepared
// on the main thread (BaseRenderer::AddToRenderNodeQueue) and then read, never written, by the
// drawing code, with per-kind extra data beside the nodes. A node copies what it needs or holds it
// by reference count (material data, the custom property sheet); Cleanup gives those back.

class BaseRenderer;
class ShaderPropertySheet;
class SharedMaterialData;
class SharedMeshData;
class SharedMeshRenderingData;
struct BatchList;
struct ShaderChannelBindings;
struct RenderNodeQueue;
// A mesh renderer's node data (Runtime/Filters/Mesh/MeshRenderer.h), opaque to the queue.
struct MeshRenderData;

// Node types: the renderer type, which splits draw batches.
enum RenderNodeKind : int32_t
{
    kRenderNodeMeshRenderer = 1,
    kRenderNodeSkinnedMeshRenderer = 2,
    // Kinds above this one are custom renderers that answer with their shared mesh data only.
    kRenderNodeLastBuiltinKind = 9,
};

enum RenderNodeFlags : uint8_t
{
    kRenderNodeCanBatch = 1 << 0,
    kRenderNodeTwoSidedShadows = 1 << 1,
    kRenderNodeReceiveShadows = 1 << 2,
};

// Draws one node's sub-set with the pass's bindings.
using RenderNodeDrawFunction = void (*)(const RenderNodeQueue& queue, uint32_t nodeIndex,
                                        const ShaderChannelBindings& bindings, int32_t subsetIndex);
// Draws the nodes a batch list names, all of one renderer type and pass.
using RenderNodeBatchFunction = void (*)(const RenderNodeQueue& queue, const BatchList& list,
                                         const ShaderChannelBindings& bindings);
// Releases the node's renderer-specific extra data.
using RenderNodeCleanupFunction = void (*)(RenderNodeQueue& queue, uint32_t nodeIndex);

struct RenderNode
{
    // The scene node list the renderer came from and its index there; -1 when the caller has none.
    int32_t listIndex;
    int32_t sceneIndex;
    Matrix4x4f worldMatrix;
    int32_t transformType;
    int32_t materialCount;
    int32_t customPropertiesHash;
    int32_t meshSortID;
    // The combined mesh's instance id when the renderer belongs to a static batch, else 0.
    int32_t staticBatchKey;
    float lightmapST[4];
    float dynamicLightmapST[4];
    // Baked then realtime index; loops compare the pair as one value.
    union
    {
        uint16_t lightmapIndices[2];
        uint32_t lightmapIndexPair;
    };
    int32_t reflectionProbeUsage;
    int64_t probeData;
    int32_t probeIndex;
    AABB worldBounds;
    // Offsets into the queue's extra data: materialCount RenderNodeMaterial entries, then
    // materialCount i32 sub-set indices.
    uint32_t materialsOffset;
    uint32_t subsetIndicesOffset;
    // Renderer-specific data (a mesh renderer's MeshRenderData), -1 when none.
    int32_t customDataOffset;
    RenderNodeDrawFunction renderCallback;
    RenderNodeBatchFunction renderBatchCallback;
    RenderNodeCleanupFunction cleanupCallback;
    uint8_t flags;
    int32_t nodeType;
    // 1 for a node a non-renderer drawable appended; renderer then points at that drawable.
    int32_t isCustomRenderable;
    BaseRenderer* renderer;
    // Held with one reference, null when none.
    ShaderPropertySheet* customProperties;
};

// One material of a node, in the queue's extra data.
struct RenderNodeMaterial
{
    // Acquired: one reference, released by RenderNodeQueue::Cleanup.
    SharedMaterialData* material;
    // The value of the shader tag the caller asked for, -1 when the material lacks it.
    int32_t tagValue;
};

// The nodes and their extra data, each a growable array under the queue's label. Extra data is
// addressed by offset only: the byte array moves when it grows. Filled on one thread; once
// filled, any thread may read it and one may clean it up.
struct RenderNodeQueue
{
    explicit RenderNodeQueue(MemoryLabel label = kMemRenderer) : nodeLabel(label), extraLabel(label) {}
    ~RenderNodeQueue() { Cleanup(); }
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // A new, uninitialised node at the end; capacity doubles when full, starting at 1.
    RenderNode* AddNode();
    void Reserve(uint32_t nodeCount);
    // The offset of n new bytes at the end of the extra data, aligned to kExtraDataAlignment;
    // capacity becomes the larger of twice the old one and the new size.
    uint32_t AllocateExtraData(uint32_t bytes);
    static constexpr uint32_t kExtraDataAlignment = 16;
    // Runs every node's clean-up callback, releases its custom properties and its materials, then
    // frees both arrays.
    void Cleanup();

    template <class T>
    T* GetExtra(uint32_t offset) { return reinterpret_cast<T*>(extraData + offset); }
    template <class T>
    const T* GetExtra(uint32_t offset) const { return reinterpret_cast<const T*>(extraData + offset); }

    RenderNodeMaterial* GetMaterials(const RenderNode& node) { return GetExtra<RenderNodeMaterial>(node.materialsOffset); }
    const RenderNodeMaterial* GetMaterials(const RenderNode& node) const
    {
        return GetExtra<RenderNodeMaterial>(node.materialsOffset);
    }
    const int32_t* GetSubsetIndices(const RenderNode& node) const { return GetExtra<int32_t>(node.subsetIndicesOffset); }
    // Null when the node has no custom data.
    const MeshRenderData* GetMeshData(const RenderNode& node) const
    {
        return node.customDataOffset < 0 ? nullptr : GetExtra<MeshRenderData>(uint32_t(node.customDataOffset));
    }
    MeshRenderData* GetMeshData(const RenderNode& node)
    {
        return node.customDataOffset < 0 ? nullptr : GetExtra<MeshRenderData>(uint32_t(node.customDataOffset));
    }

    RenderNode* nodes = nullptr;
    MemoryLabel nodeLabel;
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint8_t* extraData = nullptr;
    MemoryLabel extraLabel;
    uint32_t extraSize = 0;
    uint32_t extraCapacity = 0;
};
