#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

// The batched draw of a list of mesh renderers that share one material pass. The walk goes over
// the list once and draws each run of consecutive items one of three ways: one draw for items of
// the same static batch (meshes combined ahead of time), one dynamic batch for small meshes
// transformed on the CPU into a shared buffer, or one draw per item. The list order, set by the
// render loop, decides how well it batches. Main thread (the thread that drives the current
// device); the meshes, renderers and nodes are only read.
//
//   BatchInstance items[2] = {...};            // world matrix, renderer, sub-mesh, transform type
//   BatchList list = {items, 2, true};
//   DrawMeshBatch(list, pass.bindings, false);

class BaseRenderer;
class Mesh;
class MeshRenderer;
class SharedMeshData;
struct MeshDrawRecord;
struct RenderNode;
struct RenderNodeQueue;
struct ShaderChannelBindings;
struct VertexDataInfo;

// Transform types of a batch item.
enum BatchTransformType : uint32_t
{
    kBatchTransformScaled = 2,
    // Odd negative scale: mirrored, so never dynamically batched.
    kBatchTransformOddNegativeScale = 4,
};

// One item of a batch list.
struct BatchInstance
{
    Matrix4x4f worldMatrix;
    union
    {
        // The list form's renderer.
        MeshRenderer* renderer = nullptr;
        // The list form's renderer of another type: a sprite batch's sprite renderers.
        BaseRenderer* otherRenderer;
    };
    // The node form's index into the render-node queue.
    uint32_t nodeIndex = 0;
    uint32_t subMeshIndex = 0;
    uint32_t transformType = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(BatchInstance) == 88);

struct BatchList
{
    BatchInstance* items = nullptr;
    uint32_t count = 0;
    bool dynamicBatchingAllowed = false;
};

// The limits of the walk.
constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
constexpr uint32_t kDynamicBatchMaxVertexChannelProduct = 900;
constexpr uint32_t kDynamicBatchMaxFirstItemIndices = 31999;
constexpr uint32_t kDynamicBatchMaxVertices = 0xFFFF;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;

void DrawMeshBatch(const BatchList& list, const ShaderChannelBindings& bindings, bool useCopiedProperties);
// The render nodes' form: the items name nodes of the queue.
void DrawMeshBatchFromNodes(const RenderNodeQueue& queue, const BatchList& list,
                            const ShaderChannelBindings& bindings, bool useCopiedProperties);

// False when vertexCount is above 300 or the mesh has no vertex data; else whether
// vertexCount x the channels' count stays within 900.
bool CanDynamicBatchMesh(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount);
bool CanDynamicBatchSharedMesh(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount);
// min(index, sub-mesh count - 1); 0 for a mesh without sub-meshes.
uint32_t ClampSubMeshIndex(const Mesh& mesh, uint32_t index);

// One draw of the items' sub-meshes of a combined mesh from its prepared record, the first item's
// matrix as the world; the list form also counts the static batch.
void DrawStaticBatch(const Mesh& mesh, const MeshDrawRecord& record, const BatchInstance* first, uint32_t count,
                     const ShaderChannelBindings& bindings);
void DrawStaticBatchFromNodes(const RenderNode& node, const SharedMeshData& mesh, const MeshDrawRecord& record,
                              const BatchInstance* first, uint32_t count, const ShaderChannelBindings& bindings);

// The channels of the mask from vertexCount vertices (from firstVertex) of the source, packed in
// channel order: positions (and normals, tangents) transformed, colour and texture coordinates
// copied as bytes (they must lie back to back in the source, as channel order packs them).
// Options: TransformVerticesFlags. Returns the bytes written.
size_t CopyBatchVertices(void* destination, const Matrix4x4f& transform, const VertexDataInfo& source,
                         uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, uint32_t options);

// Sprite vertices (20 bytes each) transformed into the vertex cursor, with normals when format
// bit 1 is set and tangents when bits 1 and 7 are; the indices, plus indexOffset, into the index
// cursor. Both cursors advance.
void CopySpriteBatchGeometry(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t formatFlags,
                             const void* sourceVertices, const Matrix4x4f& transform, uint32_t vertexCount,
                             const uint16_t* sourceIndices, uint32_t indexCount, uint32_t color, uint16_t indexOffset);
