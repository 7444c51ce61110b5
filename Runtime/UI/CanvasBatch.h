#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/IntermediateUsers.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <limits>

// A canvas's batches: its entries (one per canvas renderer below it, plus pop entries and the
// placeholders of nested canvases, in hierarchy order) become draw instructions, are given depths
// on a spatial grid so that instructions which do not overlap may be reordered, are sorted by
// depth, material and texture, and are cut into batches and draw calls. All vertices and 16-bit
// indices of the canvas then go into one vertex buffer and one index buffer.
//
// The canvas calls ScheduleCanvasBatchJobs from its update on the main thread; the work runs as a
// chain of job-system jobs and ends in a geometry job on the device's queue. Until the next
// WaitCanvasBatchJobs the entries must not change and the batch data belongs to the jobs:
//
//   WaitCanvasBatchJobs(canvas.batchData);          // before entries are synced again
//   ... sync renderers into entries ...
//   ScheduleCanvasBatchJobs(canvas.batchData, entryCount, entries, vertexTotal, indexTotal,
//                           settings, groupAlpha);
//   ...
//   WaitCanvasBatchJobs(canvas.batchData);          // before drawing the batches
//   for batch in batchData.batches[0 .. batchCount): draw its draw calls

class ShaderPropertySheet;
class Shader;
namespace Mirel
{
class Material;
}

// Sub-mesh slots of one entry: at most this many instructions per element.
constexpr int32_t kCanvasMaxSubMeshes = 8;
// One draw call addresses at most this many vertices: its indices are 16-bit, relative to its base
// vertex.
constexpr uint32_t kCanvasMaxDrawCallVertices = 65535;
// The vertex written for the device: position, normal (3 floats each), colour (4 bytes), first and
// second texture coordinate (2 floats each), tangent (4 floats).
constexpr uint32_t kCanvasVertexStride = 60;
// Channels 0 (position), 1 (normal), 2 (colour), 3 and 4 (texture coordinates) and 7 (tangent).
constexpr uint32_t kCanvasVertexChannelMask = 159;

// An empty box: min +infinity, max -infinity, so that any union with it is the other box.
inline constexpr BoundsMinMax kEmptyCanvasBounds{
    Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity()),
    Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity())};

inline Matrix4x4f CanvasIdentityMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// One element of a canvas's entry list. A plain record, copied by value when the list grows; the
// list is a growable array, 16-byte aligned. The canvas renderer fills it when it syncs (main
// thread, never while the canvas's batch jobs run).
struct alignas(16) CanvasEntry
{
    // One material per sub-mesh slot (0: none).
    InstanceID materialIds[kCanvasMaxSubMeshes] = {};
    // Copies of the mesh's sub-mesh records; the builder reads the first index's byte offset in
    // the mesh's 16-bit index data, the index count, the first vertex and the vertex count.
    SubMesh subMeshes[kCanvasMaxSubMeshes];
    // min(material count, sub-mesh count, 8).
    int32_t instructionCount = 0;
    TextureId textureId = 0;
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
    // The mesh's vertex and index data, or null. The entry holds one reference, which whoever fills
    // the entry takes and returns; the batch jobs take their own.
    SharedMeshData* meshData = nullptr;
    // The entry's own position in the list.
    int32_t entryIndex = 0;
    // The element's world matrix followed by the root canvas's world-to-local matrix.
    Matrix4x4f localToCanvas = CanvasIdentityMatrix();
    BoundsMinMax localBounds = kEmptyCanvasBounds;
    // The local bounds through the matrix.
    BoundsMinMax canvasBounds = kEmptyCanvasBounds;
    // (min x, min y, -max x, -max y) and (max x, max y, -min x, -min y) of the canvas bounds.
    float rectLow[4] = {};
    float rectHigh[4] = {};
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // The product of the canvas-group alphas between the element and its canvas.
    float inheritedAlpha = 1.0f;
    Rectf clipRect;
    // The texture holds alpha only.
    uint8_t alphaTexture = 0;
    // Rect clipping is on.
    uint8_t clip = 0;
    // The placeholder of a nested canvas.
    uint8_t nestedCanvas = 0;
    // The element lies in the canvas plane (|min z| and |max z| of the canvas bounds <= 0.001).
    uint8_t flat = 1;
    // The renderer's cull property is set.
    uint8_t cull = 0;
    // The canvas renderer the entry belongs to (0: none): the object a warning names.
    InstanceID rendererId = 0;
};

// One batch: a run of draw calls with one material, or the place where a nested canvas is drawn.
struct CanvasBatch
{
    enum Kind : int32_t
    {
        kDraw = 0,
        kNestedCanvas = 1,
    };
    int32_t kind = kDraw;
    InstanceID materialId = 0;
    // Into the batch data's draw calls.
    int32_t firstDrawCall = 0;
    int32_t drawCallCount = 0;
};

// One draw call: its per-draw properties ("_MainTex" with its companions, "_TextureSampleAdd",
// "_UseClipRect", "_ClipRect") and its range of the canvas's buffers.
struct CanvasDrawCall
{
    // Owned by the batch data, reused from build to build; released by ClearCanvasBatchData.
    ShaderPropertySheet* properties = nullptr;
    // Always 0: triangles.
    int32_t topology = kPrimitiveTriangles;
    // Byte offset of the first index in the index buffer.
    int32_t firstIndexByte = 0;
    int32_t indexCount = 0;
    // The call's first vertex in the vertex buffer; its indices are relative to it.
    int32_t baseVertex = 0;
    int32_t reserved = 0;
    int32_t vertexCount = 0;

    // The range as the device draws it.
    DrawBuffersRange GetRange() const;
};

// What the canvas update passes to a build.
struct CanvasBatchSettings
{
    // Cull elements with no area: set for every canvas whose effective render mode is not world
    // space.
    uint8_t cull = 1;
    // The root canvas's sorting bucket size, 0 replaced by 0.1.
    float bucketFactor = 0.1f;
    // The smallest grid cell, from the canvas's size (120 without a rect transform).
    int32_t minimumCellSize = 120;
};

// A unit of the batch jobs' working memory.
struct alignas(16) CanvasJobMemoryBlock
{
    uint8_t bytes[16];
};

// One canvas's batches, draw calls and buffers; part of the canvas and as long-lived. Main thread,
// except while a build is in flight (from ScheduleCanvasBatchJobs to WaitCanvasBatchJobs), when the
// jobs own the batch and draw-call arrays.
struct CanvasBatchData
{
    dynamic_array<CanvasBatch> batches{kMemRenderer};
    int32_t batchCount = 0;
    // Kept between builds so that the property sheets are reused.
    dynamic_array<CanvasDrawCall> drawCalls{kMemRenderer};
    int32_t drawCallCount = 0;
    // The canvas geometry's bounds (min +infinity, max -infinity when empty).
    BoundsMinMax bounds = kEmptyCanvasBounds;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    // Byte capacities the buffers have been grown to.
    size_t vertexBufferSize = 0;
    size_t indexBufferSize = 0;
    VertexDeclaration* vertexDeclaration = nullptr;
    uint32_t vertexStride = kCanvasVertexStride;
    // The last scheduled chain's batch-generation job.
    JobGroupHandle batchJob;
    // The last scheduled geometry job (0: none).
    GeometryJobFence geometryJob = 0;
    // Canvas renderers whose instructions were too large to draw, found by the last build; reported
    // (once each) by the next WaitCanvasBatchJobs.
    dynamic_array<InstanceID> oversizedRenderers{kMemRenderer};
    // The jobs' instructions (room for 8 an entry), their order after the sort and the geometry
    // items, kept between builds.
    dynamic_array<CanvasJobMemoryBlock> instructionMemory{kMemRenderer};
    dynamic_array<CanvasJobMemoryBlock> orderMemory{kMemRenderer};
    dynamic_array<CanvasJobMemoryBlock> itemMemory{kMemRenderer};
    // The camera renderers made from these batches this frame; told when the buffers and draw
    // calls go, so that none draws from freed buffers.
    IntermediateUserList batchRenderers;
};

// The fewest entries whose build is split into jobs; a smaller canvas is built on the calling
// thread even with workers, where waking them and moving the data between processors costs more
// than the split saves.
constexpr int32_t kCanvasMinEntriesForJobs = 64 * 1024;

// Schedules the build of a canvas's batches from its entries. The vertex and index totals are the
// canvas's running sums over its entries; groupAlpha is the canvas's own inherited canvas-group
// alpha. An entry count, vertex total or index total of 0 leaves the canvas with nothing to draw
// and schedules no job. Below the job threshold, or without workers, the build runs before this
// returns, with the same result. Main thread.
void ScheduleCanvasBatchJobs(CanvasBatchData& data, int32_t entryCount, const CanvasEntry* entries,
                             int32_t vertexTotal, int32_t indexTotal, const CanvasBatchSettings& settings,
                             float groupAlpha);
// Sets the fewest entries whose build is split into jobs (kCanvasMinEntriesForJobs unless told);
// returns the previous value. Tests lower it to run small canvases through the jobs.
int32_t SetCanvasMinEntriesForJobsForTesting(int32_t entries);
// Waits for the last build's jobs, then lets the device finish its geometry job. Drawing and the
// next sync call it first. Main thread.
void WaitCanvasBatchJobs(CanvasBatchData& data);
// Tells the batch renderers, then releases the property sheets, the pending geometry job and the
// buffers, frees both arrays and zeroes every count: on canvas destruction and device loss. The next
// build recreates the buffers. Main thread.
void ClearCanvasBatchData(CanvasBatchData& data);

// The material a draw batch is drawn with, or null when it has been destroyed since the build (the
// batch is then skipped). Main thread.
Mirel::Material* GetCanvasBatchMaterial(const CanvasBatch& batch);
// The shader to draw a batch's material with: its own, or the fallback shader when the material's
// shader is gone; null when there is neither (nothing to draw). Main thread.
Shader* GetCanvasBatchShader(const Mirel::Material& material);
