#include "Runtime/UI/CanvasBatch.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasBatchBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

using Mirel::Material;

DrawBuffersRange CanvasDrawCall::GetRange() const
{
    DrawBuffersRange range;
    range.topology = topology;
    range.firstIndexByte = uint32_t(firstIndexByte);
    range.indexCount = uint32_t(indexCount);
    range.baseVertex = uint32_t(baseVertex);
    range.firstVertex = 0;
    range.vertexCount = uint32_t(vertexCount);
    return range;
}

namespace
{
constexpr uint64_t kMinEntriesPerSlice = 1024;
constexpr uint32_t kMaxSlices = 16;
int32_t s_MinEntriesForJobs = kCanvasMinEntriesForJobs;
// Buffer usage for buffers rewritten every build.
constexpr int32_t kDynamicBufferUsage = 1;

// What one instruction-building slice did.
struct CanvasSlice
{
    uint32_t firstEntry;
    // Where the slice writes its instructions: after the most the slices before it can make, so
    // that when every instruction is kept they are contiguous without being moved.
    uint32_t firstInstruction;
    uint32_t entryCount;
    uint32_t kept;
    uint32_t vertexCount;
    uint32_t indexCount;
    BoundsMinMax bounds;
    // What the depth walk sizes its lookup grid by.
    CanvasLookupExtents lookup;
    // Renderers with a sub-mesh of more vertices than a draw call addresses.
    dynamic_array<InstanceID> oversized;
};

// One build, from scheduling until the geometry job frees it: inputs, the slices' results and what
// later jobs add. Lives in job memory; each field is written by one job of the chain, before the
// jobs that read it run.
struct CanvasBuildJob
{
    CanvasBatchData* data;
    const CanvasEntry* entries;
    // Per entry, one bit per sub-mesh slot whose material is alive; null when the build runs on the
    // main thread, which then looks the materials up as it goes.
    const uint8_t* liveMaterials;
    uint32_t entryCount;
    CanvasBatchSettings settings;
    // White with the quantised group alpha.
    ColorRGBAf canvasColor;
    bool linear;
    // Room in the buffers, in vertices and indices.
    uint32_t vertexCapacity;
    uint32_t indexCapacity;
    // Room for entryCount * 8 instructions (the batch data's working memory); each slice writes
    // from its first instruction on.
    CanvasInstruction* instructions;
    uint32_t sliceCount;
    CanvasSlice slices[kMaxSlices];
    // After the combine step.
    uint32_t instructionCount;
    uint32_t vertexCount;
    uint32_t indexCount;
    BoundsMinMax bounds;
    CanvasLookupExtents lookup;
    // After the sort: the instructions' indices in key order.
    uint32_t* order;
    // After batch generation.
    CanvasGeometryItem* items;
    uint32_t itemCount;
    // The batch-generation job, which the geometry job waits for.
    JobGroupHandle batchJob;
    GeometryJobOutput output;
    GeometryJobData geometry;
};

// Property ids of the per-draw properties, looked up on the main thread before any job needs them.
struct CanvasPropertyIds
{
    int32_t mainTex;
    int32_t textureSampleAdd;
    int32_t useClipRect;
    int32_t clipRect;
};
CanvasPropertyIds s_PropertyIds;
bool s_PropertyIdsReady = false;

void PreparePropertyIds()
{
    if (s_PropertyIdsReady)
        return;
    s_PropertyIds.mainTex = GetPropertyID("_MainTex");
    s_PropertyIds.textureSampleAdd = GetPropertyID("_TextureSampleAdd");
    s_PropertyIds.useClipRect = GetPropertyID("_UseClipRect");
    s_PropertyIds.clipRect = GetPropertyID("_ClipRect");
    s_PropertyIdsReady = true;
}

// Byte to float, and byte to linear float, for vertex colours.
struct ColorTables
{
    float toFloat[256];
    float toLinear[256];
    ColorTables()
    {
        for (int i = 0; i < 256; ++i)
        {
            toFloat[i] = float(i) / 255.0f;
            toLinear[i] = GammaToLinear(toFloat[i]);
        }
    }
};

const ColorTables& GetColorTables()
{
    static const ColorTables tables;
    return tables;
}

// The batch data's working memory for count records of T, grown (never shrunk) as needed: a steady
// canvas allocates nothing. Owned by the build in flight.
template <class T>
T* GrowJobMemory(dynamic_array<CanvasJobMemoryBlock>& memory, size_t count)
{
    static_assert(alignof(T) <= alignof(CanvasJobMemoryBlock), "job memory is 16-byte aligned");
    const size_t blocks = (sizeof(T) * count + sizeof(CanvasJobMemoryBlock) - 1) / sizeof(CanvasJobMemoryBlock);
    if (memory.size() < blocks)
    {
        // Nothing in it is kept from one build to the next: freed first, not copied.
        memory = dynamic_array<CanvasJobMemoryBlock>(kMemRenderer);
        // Out of memory is fatal.
        if (!memory.resize_uninitialized(blocks))
            std::abort();
    }
    return reinterpret_cast<T*>(memory.data());
}

void Union(BoundsMinMax& into, const BoundsMinMax& box)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        into.m_Min[axis] = std::min(into.m_Min[axis], box.m_Min[axis]);
        into.m_Max[axis] = std::max(into.m_Max[axis], box.m_Max[axis]);
    }
}

// Whether the sub-mesh lies inside the mesh data: what the geometry job reads must exist.
bool SubMeshInside(const SharedMeshData& mesh, const SubMesh& subMesh)
{
    const uint64_t vertexEnd = uint64_t(subMesh.firstVertex) + subMesh.vertexCount;
    const uint64_t indexEnd = uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * 2;
    return vertexEnd <= mesh.vertexData.GetVertexCount() && indexEnd <= mesh.indexBuffer.size() &&
           (subMesh.firstByte & 1) == 0;
}

// Where each channel the writer reads starts and its stride; a missing channel (or one in another
// format) reads its default through a stride of 0.
struct ItemStreams
{
    const uint8_t* position;
    const uint8_t* normal;
    const uint8_t* color;
    const uint8_t* uv0;
    const uint8_t* uv1;
    const uint8_t* tangent;
    uint32_t positionStride;
    uint32_t normalStride;
    uint32_t colorStride;
    uint32_t uv0Stride;
    uint32_t uv1Stride;
    uint32_t tangentStride;
};

constexpr float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kDefaultNormal[3] = {0.0f, 0.0f, -1.0f};
constexpr float kDefaultTangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
constexpr uint8_t kWhite[4] = {255, 255, 255, 255};

inline void ResolveStream(const VertexData& vertices, int channel, uint8_t format, uint8_t minDimension,
                          uint32_t firstVertex, const void* fallback, const uint8_t*& pointer, uint32_t& stride)
{
    const ChannelInfo& info = vertices.GetChannels()[channel];
    const uint8_t* data = vertices.GetDataPtr();
    if (data == nullptr || ((vertices.GetChannelMask() >> channel) & 1u) == 0 || info.format != format ||
        info.dimension < minDimension)
    {
        pointer = static_cast<const uint8_t*>(fallback);
        stride = 0;
        return;
    }
    const StreamInfo& stream = vertices.GetStreams()[info.stream];
    stride = stream.stride;
    pointer = data + stream.offset + info.offset + size_t(firstVertex) * stride;
}

// The vertex loop, with the rotation of normals and tangents left out when the mesh has none
// (their transformed defaults are the same for every vertex) and the colour copied when the tint
// changes nothing.
template <bool kNormals, bool kTangents, bool kTinted>
void WriteVertices(const ItemStreams& in, uint32_t count, const float* m, const float* n, const float* constNormal,
                   const float* constTangent, const float* table, const ColorRGBAf& tint, CanvasVertex* out)
{
    for (uint32_t v = 0; v < count; ++v)
    {
        // Written field by field straight into the buffer: a whole vertex built first and copied
        // would be read back before its parts have left the store buffer.
        CanvasVertex& vertex = out[v];
        float p[3];
        std::memcpy(p, in.position + size_t(v) * in.positionStride, sizeof(p));
        vertex.position[0] = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        vertex.position[1] = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        vertex.position[2] = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
        if constexpr (kNormals)
        {
            float s[3];
            std::memcpy(s, in.normal + size_t(v) * in.normalStride, sizeof(s));
            vertex.normal[0] = n[0] * s[0] + n[3] * s[1] + n[6] * s[2];
            vertex.normal[1] = n[1] * s[0] + n[4] * s[1] + n[7] * s[2];
            vertex.normal[2] = n[2] * s[0] + n[5] * s[1] + n[8] * s[2];
        }
        else
            std::memcpy(vertex.normal, constNormal, sizeof(vertex.normal));
        const uint8_t* c = in.color + size_t(v) * in.colorStride;
        if constexpr (kTinted)
        {
            for (int k = 0; k < 3; ++k)
                vertex.color[k] = uint8_t(std::clamp(table[c[k]] * tint[k], 0.0f, 1.0f) * 255.0f + 0.5f);
            vertex.color[3] = uint8_t(std::clamp(float(c[3]) * (1.0f / 255.0f) * tint.a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        else
            std::memcpy(vertex.color, c, sizeof(vertex.color));
        std::memcpy(vertex.uv0, in.uv0 + size_t(v) * in.uv0Stride, sizeof(vertex.uv0));
        std::memcpy(vertex.uv1, in.uv1 + size_t(v) * in.uv1Stride, sizeof(vertex.uv1));
        if constexpr (kTangents)
        {
            float s[4];
            std::memcpy(s, in.tangent + size_t(v) * in.tangentStride, sizeof(s));
            vertex.tangent[0] = n[0] * s[0] + n[3] * s[1] + n[6] * s[2];
            vertex.tangent[1] = n[1] * s[0] + n[4] * s[1] + n[7] * s[2];
            vertex.tangent[2] = n[2] * s[0] + n[5] * s[1] + n[8] * s[2];
            vertex.tangent[3] = s[3];
        }
        else
            std::memcpy(vertex.tangent, constTangent, sizeof(vertex.tangent));
    }
}

using WriteVerticesFunction = void (*)(const ItemStreams&, uint32_t, const float*, const float*, const float*,
                                       const float*, const float*, const ColorRGBAf&, CanvasVertex*);
constexpr WriteVerticesFunction kWriteVertices[8] = {
    WriteVertices<false, false, false>, WriteVertices<false, false, true>, WriteVertices<false, true, false>,
    WriteVertices<false, true, true>,   WriteVertices<true, false, false>, WriteVertices<true, false, true>,
    WriteVertices<true, true, false>,   WriteVertices<true, true, true>,
};

// The normal matrix of an item (the upper 3x3 over the length of its first column) and the
// defaults it turns missing normals and tangents into; kept while the items' upper 3x3 stays the
// same bits, as it does for the elements of one canvas that are only moved.
struct NormalFrame
{
    float upper[9];
    float n[9];
    float constNormal[3];
    float constTangent[4];
    bool valid = false;
};

void UpdateNormalFrame(const float* m, NormalFrame& frame)
{
    const float upper[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    if (frame.valid && std::memcmp(upper, frame.upper, sizeof(upper)) == 0)
        return;
    std::memcpy(frame.upper, upper, sizeof(upper));
    const float axisLength = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float scale = axisLength > 1e-6f ? 1.0f / axisLength : 1.0f;
    for (int i = 0; i < 9; ++i)
        frame.n[i] = upper[i] * scale;
    const float* n = frame.n;
    for (int r = 0; r < 3; ++r)
    {
        frame.constNormal[r] = n[r] * kDefaultNormal[0] + n[3 + r] * kDefaultNormal[1] + n[6 + r] * kDefaultNormal[2];
        frame.constTangent[r] =
            n[r] * kDefaultTangent[0] + n[3 + r] * kDefaultTangent[1] + n[6 + r] * kDefaultTangent[2];
    }
    frame.constTangent[3] = kDefaultTangent[3];
    frame.valid = true;
}

void WriteItem(const CanvasGeometryItem& item, bool linear, CanvasVertex* out, uint16_t* indicesOut,
               uint32_t indexOffset, NormalFrame& frame)
{
    const SharedMeshData& mesh = *item.meshData;
    const VertexData& vertices = mesh.vertexData;
    const uint32_t first = item.subMesh.firstVertex;
    ItemStreams in;
    ResolveStream(vertices, kShaderChannelVertex, kChannelFormatFloat, 3, first, kZeros, in.position,
                  in.positionStride);
    ResolveStream(vertices, kShaderChannelNormal, kChannelFormatFloat, 3, first, kDefaultNormal, in.normal,
                  in.normalStride);
    ResolveStream(vertices, kShaderChannelColor, kChannelFormatColor, 4, first, kWhite, in.color, in.colorStride);
    ResolveStream(vertices, kShaderChannelTexCoord0, kChannelFormatFloat, 2, first, kZeros, in.uv0, in.uv0Stride);
    ResolveStream(vertices, kShaderChannelTexCoord1, kChannelFormatFloat, 2, first, kZeros, in.uv1, in.uv1Stride);
    ResolveStream(vertices, kShaderChannelTangent, kChannelFormatFloat, 4, first, kDefaultTangent, in.tangent,
                  in.tangentStride);

    const float* m = item.matrix.m_Data;
    UpdateNormalFrame(m, frame);
    const bool normals = in.normalStride != 0;
    const bool tangents = in.tangentStride != 0;
    const ColorRGBAf& tint = item.color;
    // A white, opaque tint in gamma space leaves the colour bytes as they are.
    const bool tinted = linear || tint.r != 1.0f || tint.g != 1.0f || tint.b != 1.0f || tint.a != 1.0f;
    const float* table = linear ? GetColorTables().toLinear : GetColorTables().toFloat;
    kWriteVertices[(normals ? 4 : 0) | (tangents ? 2 : 0) | (tinted ? 1 : 0)](
        in, item.subMesh.vertexCount, m, frame.n, frame.constNormal, frame.constTangent, table, tint, out);

    const uint8_t* indexBytes = mesh.indexBuffer.data() + item.subMesh.firstByte;
    const uint16_t rebase = uint16_t(indexOffset - first);
    for (uint32_t i = 0; i < item.subMesh.indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, indexBytes + size_t(i) * 2, sizeof(index));
        indicesOut[i] = uint16_t(index + rebase);
    }
}
} // namespace

void WriteCanvasGeometryItem(const CanvasGeometryItem& item, bool linear, CanvasVertex* out, uint16_t* indicesOut,
                             uint32_t indexOffset)
{
    NormalFrame frame;
    WriteItem(item, linear, out, indicesOut, indexOffset, frame);
}

namespace
{
// The items written in order; with releaseMeshes each item also gives back its mesh-data reference
// as soon as its geometry is written (or, past the room, at once), in the same pass over the items
// and their meshes.
void WriteItems(const CanvasGeometryItem* items, uint32_t count, bool linear, CanvasVertex* vertices,
                uint32_t vertexRoom, uint16_t* indices, uint32_t indexRoom, bool releaseMeshes)
{
    NormalFrame frame;
    uint32_t v = 0;
    uint32_t i = 0;
    bool full = false;
    for (uint32_t k = 0; k < count; ++k)
    {
        const CanvasGeometryItem& item = items[k];
        if (item.enabled != 0 && !full)
        {
            if (item.subMesh.vertexCount > vertexRoom - v || item.subMesh.indexCount > indexRoom - i)
            {
                full = true;
                if (!releaseMeshes)
                    break;
            }
            else
            {
                WriteItem(item, linear, vertices + v, indices + i, v - uint32_t(item.baseVertex), frame);
                v += item.subMesh.vertexCount;
                i += item.subMesh.indexCount;
            }
        }
        if (releaseMeshes && item.meshData != nullptr)
            item.meshData->Release();
    }
}
} // namespace

void WriteCanvasGeometryItems(const CanvasGeometryItem* items, uint32_t count, bool linear, CanvasVertex* vertices,
                              uint32_t vertexRoom, uint16_t* indices, uint32_t indexRoom)
{
    WriteItems(items, count, linear, vertices, vertexRoom, indices, indexRoom, false);
}

namespace
{
// --- Instruction building, one job per slice ---

// Whether material ids name live materials, by the object id map (main thread only). Neighbouring
// elements mostly share a material, so the last answer is kept.
struct MaterialLookup
{
    InstanceID lastId = 0;
    bool lastAlive = false;

    bool Alive(InstanceID id)
    {
        if (id == 0)
            return false;
        if (id != lastId)
        {
            Object* object = FindObjectInInstanceIDMap(id);
            lastAlive = object != nullptr && IsDerivedFrom(*object, Material::kClassID);
            lastId = id;
        }
        return lastAlive;
    }
};

void BuildCanvasInstructions(void* userData, uint32_t sliceIndex)
{
    CanvasBuildJob& job = *static_cast<CanvasBuildJob*>(userData);
    CanvasSlice& slice = job.slices[sliceIndex];
    CanvasInstruction* out = job.instructions + slice.firstInstruction;
    uint32_t kept = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    BoundsMinMax bounds = kEmptyCanvasBounds;
    const bool cullEmpty = job.settings.cull != 0;
    MaterialLookup materials;
    for (uint32_t e = slice.firstEntry, end = slice.firstEntry + slice.entryCount; e < end; ++e)
    {
        const CanvasEntry& entry = job.entries[e];
        const int32_t count = std::clamp(entry.instructionCount, 0, kCanvasMaxSubMeshes);
        const uint8_t* live = job.liveMaterials != nullptr ? job.liveMaterials + e : nullptr;
        // An entry without sub-meshes still yields one instruction: the placeholder of a nested
        // canvas is drawn (once: it stands for one canvas), anything else is dropped below.
        const int32_t slots = entry.nestedCanvas != 0 ? 1 : std::max(count, 1);
        for (int32_t k = 0; k < slots; ++k)
        {
            CanvasInstruction& n = out[kept];
            const bool inSlot = k < count;
            const SubMesh* subMesh = inSlot ? &entry.subMeshes[k] : nullptr;
            bool rendered;
            if (entry.nestedCanvas != 0)
                rendered = true;
            else
            {
                const bool hasArea =
                    !cullEmpty || (entry.rectLow[0] < entry.rectHigh[0] && entry.rectLow[1] < entry.rectHigh[1]);
                rendered = hasArea && entry.meshData != nullptr && subMesh != nullptr && subMesh->vertexCount != 0 &&
                           subMesh->indexCount != 0 && entry.cull == 0 && entry.color.a > 0.0f &&
                           entry.inheritedAlpha > 0.0f &&
                           (live != nullptr ? ((*live >> k) & 1) != 0 : materials.Alive(entry.materialIds[k])) &&
                           SubMeshInside(*entry.meshData, *subMesh);
                if (rendered && subMesh->vertexCount > kCanvasMaxDrawCallVertices)
                {
                    // Its 16-bit indices relative to one base vertex would wrap: left out, and
                    // the renderer named once.
                    rendered = false;
                    if (entry.rendererId != 0 &&
                        (slice.oversized.empty() || slice.oversized.back() != entry.rendererId))
                        slice.oversized.push_back(entry.rendererId);
                }
            }
            if (!rendered)
                continue;
            n.materialId = inSlot ? entry.materialIds[k] : 0;
            n.textureId = entry.textureId;
            n.texelWidth = entry.texelWidth;
            n.texelHeight = entry.texelHeight;
            n.textureWidth = entry.textureWidth;
            n.textureHeight = entry.textureHeight;
            n.meshData = entry.nestedCanvas != 0 ? nullptr : entry.meshData;
            if (subMesh != nullptr && entry.nestedCanvas == 0)
                n.subMesh = {subMesh->firstByte, subMesh->indexCount, subMesh->firstVertex, subMesh->vertexCount};
            else
                n.subMesh = {};
            n.instructionIndex = int32_t(slice.firstInstruction + kept);
            n.matrix = entry.localToCanvas;
            std::memcpy(n.rectLow, entry.rectLow, sizeof(n.rectLow));
            std::memcpy(n.rectHigh, entry.rectHigh, sizeof(n.rectHigh));
            n.canvasBounds = entry.canvasBounds;
            n.color = entry.color;
            n.inheritedAlpha = entry.inheritedAlpha;
            n.clipRect = entry.clipRect;
            n.alphaTexture = entry.alphaTexture;
            n.clip = entry.clip;
            n.nestedCanvas = entry.nestedCanvas;
            n.flat = entry.flat;
            n.cull = entry.cull;
            n.rendered = 1;
            // The entry's own reference keeps the data alive until this one is taken; it is given
            // back once the geometry is written.
            if (n.meshData != nullptr)
                n.meshData->AddRef();
            vertices += n.subMesh.vertexCount;
            indices += n.subMesh.indexCount;
            Union(bounds, n.canvasBounds);
            slice.lookup.Add(n);
            ++kept;
        }
    }
    slice.kept = kept;
    slice.vertexCount = vertices;
    slice.indexCount = indices;
    slice.bounds = bounds;
}

// After all slices: the kept instructions made contiguous from 0 and renumbered.
void CombineCanvasInstructions(void* userData)
{
    CanvasBuildJob& job = *static_cast<CanvasBuildJob*>(userData);
    uint32_t total = 0;
    job.vertexCount = 0;
    job.indexCount = 0;
    job.bounds = kEmptyCanvasBounds;
    job.lookup = CanvasLookupExtents();
    for (uint32_t s = 0; s < job.sliceCount; ++s)
    {
        CanvasSlice& slice = job.slices[s];
        // A slice whose instructions already follow the ones before it keeps them, and their
        // numbers, where they are.
        CanvasInstruction* from = job.instructions + slice.firstInstruction;
        if (from != job.instructions + total && slice.kept != 0)
        {
            std::memmove(static_cast<void*>(job.instructions + total), from, sizeof(CanvasInstruction) * slice.kept);
            for (uint32_t i = 0; i < slice.kept; ++i)
                job.instructions[total + i].instructionIndex = int32_t(total + i);
        }
        total += slice.kept;
        job.vertexCount += slice.vertexCount;
        job.indexCount += slice.indexCount;
        Union(job.bounds, slice.bounds);
        job.lookup.Merge(slice.lookup);
        job.data->oversizedRenderers.append(slice.oversized.data(), slice.oversized.size());
    }
    job.instructionCount = total;
}

// --- Depth assignment and sort ---

void SortCanvasInstructions(void* userData)
{
    CanvasBuildJob& job = *static_cast<CanvasBuildJob*>(userData);
    if (job.instructionCount == 0)
        return;
    float width = job.bounds.m_Max.x - job.bounds.m_Min.x;
    float height = job.bounds.m_Max.y - job.bounds.m_Min.y;
    const float largest = std::max(width, height) * job.settings.bucketFactor;
    // Truncated as an integer; a size beyond the int range (or none) leaves the minimum.
    const int32_t fromBounds = largest >= 1.0f && largest < 2147483520.0f ? int32_t(largest) : 0;
    const int32_t cellSize = std::max({job.settings.minimumCellSize, fromBounds, 1});
    job.order = GrowJobMemory<uint32_t>(job.data->orderMemory, job.instructionCount);
    CanvasBatchOrder(job.instructions, job.instructionCount, job.order, cellSize, nullptr, &job.lookup);
}

// --- Batches and draw calls ---

ColorRGBAf FinalColor(const CanvasBuildJob& job, const CanvasInstruction& n)
{
    // The canvas colour is white with an alpha already quantised to 8 bits.
    const float canvasAlpha = job.canvasColor.a;
    ColorRGBAf color = n.color;
    if (job.linear)
    {
        color.r = GammaToLinear(color.r);
        color.g = GammaToLinear(color.g);
        color.b = GammaToLinear(color.b);
    }
    color.a = canvasAlpha * n.color.a * n.inheritedAlpha;
    return color;
}

void SetDrawCallProperties(ShaderPropertySheet& sheet, const CanvasInstruction& n)
{
    sheet.Clear(true);
    sheet.Reserve(4);
    sheet.SetTextureWithAuxProperties(s_PropertyIds.mainTex, n.textureId, int32_t(n.textureWidth),
                                      int32_t(n.textureHeight), n.texelWidth, n.texelHeight);
    const float sampleAdd[4] = {n.alphaTexture != 0 ? 1.0f : 0.0f, n.alphaTexture != 0 ? 1.0f : 0.0f,
                                n.alphaTexture != 0 ? 1.0f : 0.0f, 0.0f};
    sheet.SetVector(s_PropertyIds.textureSampleAdd, sampleAdd, false);
    sheet.SetFloat(s_PropertyIds.useClipRect, false, n.clip != 0 ? 1.0f : 0.0f);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    float clip[4] = {-kInfinity, -kInfinity, kInfinity, kInfinity};
    if (n.clip != 0)
    {
        clip[0] = n.clipRect.x;
        clip[1] = n.clipRect.y;
        clip[2] = n.clipRect.x + n.clipRect.width;
        clip[3] = n.clipRect.y + n.clipRect.height;
    }
    sheet.SetVector(s_PropertyIds.clipRect, clip, false);
}

void GenerateCanvasBatches(void* userData)
{
    CanvasBuildJob& job = *static_cast<CanvasBuildJob*>(userData);
    CanvasBatchData& data = *job.data;
    const uint32_t count = job.instructionCount;
    if (count == 0)
        return;
    job.items = GrowJobMemory<CanvasGeometryItem>(data.itemMemory, count);
    // The instructions are read in key order where they were built instead of being copied into
    // that order first.
    const CanvasInstruction* instructions = job.instructions;
    const uint32_t* order = job.order;
    const auto sorted = [&](uint32_t i) -> const CanvasInstruction& { return instructions[order[i]]; };
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    uint32_t itemCount = 0;
    auto addItem = [&](const CanvasInstruction& n, int32_t baseVertex) {
        CanvasGeometryItem& item = job.items[itemCount++];
        item.meshData = n.meshData;
        item.subMesh = n.subMesh;
        // The buffers hold what the canvas's totals promised: geometry beyond them is neither
        // written nor drawn.
        item.enabled = n.rendered != 0 && n.nestedCanvas == 0 &&
                               n.subMesh.vertexCount <= job.vertexCapacity - vertexTotal &&
                               n.subMesh.indexCount <= job.indexCapacity - indexTotal
                           ? 1
                           : 0;
        if (item.enabled == 0)
            return;
        item.matrix = n.matrix;
        item.color = FinalColor(job, n);
        item.baseVertex = baseVertex;
        vertexTotal += n.subMesh.vertexCount;
        indexTotal += n.subMesh.indexCount;
        Union(data.bounds, n.canvasBounds);
    };
    uint32_t i = 0;
    while (i < count)
    {
        if (data.batches.size() <= size_t(data.batchCount))
            data.batches.resize(size_t(data.batchCount) + 1, CanvasBatch(), true);
        CanvasBatch& batch = data.batches[size_t(data.batchCount++)];
        batch = CanvasBatch();
        batch.firstDrawCall = data.drawCallCount;
        if (sorted(i).nestedCanvas != 0)
        {
            batch.kind = CanvasBatch::kNestedCanvas;
            batch.materialId = sorted(i).materialId;
            addItem(sorted(i), 0);
            ++i;
            continue;
        }
        const InstanceID material = sorted(i).materialId;
        batch.kind = CanvasBatch::kDraw;
        batch.materialId = material;
        while (i < count && sorted(i).nestedCanvas == 0 && sorted(i).materialId == material)
        {
            if (data.drawCalls.size() <= size_t(data.drawCallCount))
                data.drawCalls.resize(size_t(data.drawCallCount) + 1, CanvasDrawCall(), true);
            CanvasDrawCall& call = data.drawCalls[size_t(data.drawCallCount++)];
            if (call.properties == nullptr)
                call.properties = MIREL_NEW(ShaderPropertySheet, kMemShader, kMemShader);
            const CanvasInstruction& first = sorted(i);
            SetDrawCallProperties(*call.properties, first);
            call.topology = kPrimitiveTriangles;
            call.firstIndexByte = int32_t(indexTotal * 2);
            call.baseVertex = int32_t(vertexTotal);
            call.reserved = 0;
            addItem(first, call.baseVertex);
            ++i;
            while (i < count)
            {
                const CanvasInstruction& next = sorted(i);
                if (next.nestedCanvas != 0 || !CanvasInstructionsBatch(first, next))
                    break;
                if (next.rendered != 0 &&
                    vertexTotal - uint32_t(call.baseVertex) + next.subMesh.vertexCount > kCanvasMaxDrawCallVertices)
                    break;
                addItem(next, call.baseVertex);
                ++i;
            }
            call.indexCount = int32_t(indexTotal - uint32_t(call.firstIndexByte) / 2);
            call.vertexCount = int32_t(vertexTotal - uint32_t(call.baseVertex));
        }
        batch.drawCallCount = data.drawCallCount - batch.firstDrawCall;
    }
    job.itemCount = itemCount;
}

// meshesReleased: the writing gave back the items' mesh-data references already.
void FreeBuildJob(CanvasBuildJob* job, bool meshesReleased)
{
    // Every kept instruction holds a reference, passed on to its item.
    if (!meshesReleased)
        for (uint32_t i = 0; i < job->itemCount; ++i)
            if (job->items[i].meshData != nullptr)
                job->items[i].meshData->Release();
    job->~CanvasBuildJob();
    FreeWithLabel(job, kMemTempJobAlloc);
}

// Whether it wrote (and with that released the items' mesh-data references).
bool WriteCanvasGeometry(CanvasBuildJob& job)
{
    if (job.batchJob.group != nullptr)
        SyncJobGroup(job.batchJob);
    auto* vertices = static_cast<CanvasVertex*>(job.output.vertices);
    uint16_t* indices = job.output.indices;
    if (vertices == nullptr || indices == nullptr || job.itemCount == 0)
        return false;
    // Batch generation kept the enabled items within the totals; the mapped sizes are checked too.
    const uint32_t vertexRoom = std::min(job.vertexCapacity, uint32_t(job.output.vertexSize / kCanvasVertexStride));
    const uint32_t indexRoom = std::min(job.indexCapacity, uint32_t(job.output.indexSize / 2));
    WriteItems(job.items, job.itemCount, job.linear, vertices, vertexRoom, indices, indexRoom, true);
    return true;
}

void RunGeometryJob(GeometryJobData* data)
{
    auto* job = static_cast<CanvasBuildJob*>(data->userData);
    const bool released = WriteCanvasGeometry(*job);
    FreeBuildJob(job, released);
}

// Without a device the chain ends with the same job, with nothing mapped.
void RunGeometryJobWithoutDevice(void* userData)
{
    auto* job = static_cast<CanvasBuildJob*>(userData);
    job->batchJob.Clear();
    job->output = GeometryJobOutput();
    RunGeometryJob(&job->geometry);
}

// Reports the renderers the last build left out for their size, once per renderer.
void ReportOversizedRenderers(CanvasBatchData& data)
{
    for (InstanceID id : data.oversizedRenderers)
    {
        const Object* renderer = FindObjectInInstanceIDMap(id);
        const std::string message =
            std::string("Canvas element \"") + (renderer != nullptr ? renderer->GetName() : "") +
            "\" has a mesh part of more than 65535 vertices, which one draw call cannot address; it is not drawn.";
        LogMessageOnce(message.c_str(), kLogScriptingWarning, id);
    }
    data.oversizedRenderers.clear();
}

// Makes the declaration and buffers exist and grows the buffers to the totals.
void EnsureBuffers(GfxDevice& device, CanvasBatchData& data, uint32_t vertexTotal, uint32_t indexTotal)
{
    if (data.vertexDeclaration == nullptr)
    {
        ChannelInfoArray channels = {};
        BuildDefaultChannelLayout(kCanvasVertexChannelMask, kDefaultChannelFormats, channels);
        VertexChannelsLayout layout = {};
        for (int c = 0; c < kShaderChannelCount; ++c)
            layout.channels[c] = {channels[c].stream, channels[c].offset, channels[c].format, channels[c].dimension};
        data.vertexDeclaration = device.GetVertexDeclaration(layout);
    }
    if (data.vertexBuffer == nullptr)
    {
        data.vertexBuffer = device.CreateVertexBuffer();
        data.vertexBufferSize = 0;
    }
    if (data.indexBuffer == nullptr)
    {
        data.indexBuffer = device.CreateIndexBuffer();
        data.indexBufferSize = 0;
    }
    const size_t vertexBytes = size_t(vertexTotal) * kCanvasVertexStride;
    const size_t indexBytes = size_t(indexTotal) * 2;
    if (data.vertexBuffer != nullptr && data.vertexBufferSize < vertexBytes)
    {
        device.UpdateBuffer(data.vertexBuffer, kDynamicBufferUsage, 1, vertexBytes, nullptr, 0);
        data.vertexBufferSize = vertexBytes;
    }
    if (data.indexBuffer != nullptr && data.indexBufferSize < indexBytes)
    {
        device.UpdateBuffer(data.indexBuffer, kDynamicBufferUsage, 1, indexBytes, nullptr, 0);
        data.indexBufferSize = indexBytes;
    }
}
} // namespace

void ScheduleCanvasBatchJobs(CanvasBatchData& data, int32_t entryCount, const CanvasEntry* entries,
                             int32_t vertexTotal, int32_t indexTotal, const CanvasBatchSettings& settings,
                             float groupAlpha)
{
    WaitCanvasBatchJobs(data);
    data.batchCount = 0;
    data.drawCallCount = 0;
    data.bounds = kEmptyCanvasBounds;
    GfxDevice* device = GetGfxDevicePtr();
    const uint32_t vertices = vertexTotal > 0 ? uint32_t(vertexTotal) : 0;
    const uint32_t indices = indexTotal > 0 ? uint32_t(indexTotal) : 0;
    if (device != nullptr)
        EnsureBuffers(*device, data, vertices, indices);
    if (entryCount <= 0 || entries == nullptr || vertices == 0 || indices == 0)
        return;
    PreparePropertyIds();

    const uint32_t count = uint32_t(entryCount);
    auto* job = new (MallocWithLabel(sizeof(CanvasBuildJob), kMemTempJobAlloc, 16, __FILE__, __LINE__))
        CanvasBuildJob();
    // Room for 8 instructions an entry, then a byte an entry for the live materials.
    const size_t liveOffset = size_t(count) * kCanvasMaxSubMeshes;
    CanvasInstruction* instructions =
        GrowJobMemory<CanvasInstruction>(data.instructionMemory, liveOffset + (count + sizeof(CanvasInstruction) - 1) /
                                                                                   sizeof(CanvasInstruction));
    auto* live = reinterpret_cast<uint8_t*>(instructions + liveOffset);
    job->data = &data;
    job->entries = entries;
    job->liveMaterials = live;
    job->entryCount = count;
    job->settings = settings;
    if (!(job->settings.bucketFactor > 0.0f) || !std::isfinite(job->settings.bucketFactor))
        job->settings.bucketFactor = 0.1f;
    const float alpha = std::clamp(std::isnan(groupAlpha) ? 0.0f : groupAlpha, 0.0f, 1.0f);
    job->canvasColor = ColorRGBAf(1.0f, 1.0f, 1.0f, std::floor(alpha * 255.0f + 0.5f) / 255.0f);
    job->linear = GetActiveColorSpace() == 1;
    job->vertexCapacity = vertices;
    job->indexCapacity = indices;
    job->instructions = instructions;
    job->bounds = kEmptyCanvasBounds;

    // Measured against the same build without workers (CanvasBatchBenchmarks): at 3 and at 14
    // workers the jobs cost 10-35% more at 16,384 entries (and leave the data in the workers'
    // caches for the next build), break even at 32,768 and gain 5-8% at 65,536: only the
    // instruction building runs in parallel.
    const bool threaded = GetJobSystem() != nullptr && entryCount >= s_MinEntriesForJobs;
    BlockRange ranges[kMaxSlices];
    uint32_t sliceCount = 1;
    if (threaded)
        sliceCount = uint32_t(ConfigureBlockRangesWithMinIndicesPerJob(ranges, count, kMinEntriesPerSlice));
    else
        ranges[0] = BlockRange{0, count, 1};
    job->sliceCount = sliceCount;
    for (uint32_t s = 0; s < sliceCount; ++s)
    {
        CanvasSlice& slice = job->slices[s];
        slice.firstEntry = uint32_t(ranges[s].startIndex);
        slice.entryCount = uint32_t(ranges[s].itemCount);
        slice.firstInstruction = 0;
        slice.oversized.set_memory_label(kMemTempJobAlloc);
    }
    // Which materials are alive, here on the main thread: the id map is not read from workers. A
    // build on this thread looks them up as it makes the instructions, in the same pass over the
    // entries. The same pass finds where each slice writes: after the instructions the slices
    // before it can make at most.
    if (threaded)
    {
        MaterialLookup materials;
        uint32_t instructionsBefore = 0;
        for (uint32_t s = 0; s < sliceCount; ++s)
        {
            CanvasSlice& slice = job->slices[s];
            slice.firstInstruction = instructionsBefore;
            for (uint32_t e = slice.firstEntry, end = slice.firstEntry + slice.entryCount; e < end; ++e)
            {
                const CanvasEntry& entry = entries[e];
                const int32_t slots = std::clamp(entry.instructionCount, 0, kCanvasMaxSubMeshes);
                uint8_t bits = 0;
                for (int32_t k = 0; k < slots; ++k)
                    if (materials.Alive(entry.materialIds[k]))
                        bits = uint8_t(bits | (1u << k));
                live[e] = bits;
                // As the slice job counts them: a placeholder makes one, any other entry at least one.
                instructionsBefore += entry.nestedCanvas != 0 ? 1u : uint32_t(std::max(slots, 1));
            }
        }
    }
    else
        job->liveMaterials = nullptr;

    job->geometry.userData = job;
    job->geometry.output = &job->output;
    if (device != nullptr)
    {
        job->geometry.vertexBuffer = data.vertexBuffer;
        job->geometry.vertexBytes = size_t(vertices) * kCanvasVertexStride;
        job->geometry.indexBuffer = data.indexBuffer;
        job->geometry.indexBytes = size_t(indices) * 2;
        job->geometry.vertexStride = kCanvasVertexStride;
        job->geometry.vertexCount = vertices;
        job->geometry.indexCount = indices;
    }

    if (!threaded)
    {
        for (uint32_t s = 0; s < sliceCount; ++s)
            BuildCanvasInstructions(job, s);
        CombineCanvasInstructions(job);
        SortCanvasInstructions(job);
        GenerateCanvasBatches(job);
        if (device == nullptr)
        {
            RunGeometryJobWithoutDevice(job);
            return;
        }
    }
    else
    {
        JobGroupHandle built;
        ScheduleJobForEach(built, BuildCanvasInstructions, job, sliceCount, CombineCanvasInstructions);
        JobGroupHandle sortedHandle;
        ScheduleJobDepends(sortedHandle, SortCanvasInstructions, job, built);
        ScheduleJobDepends(data.batchJob, GenerateCanvasBatches, job, sortedHandle);
        job->batchJob = data.batchJob;
        if (device == nullptr)
        {
            // A fresh handle: scheduling into data.batchJob would first wait for what it names.
            JobGroupHandle last;
            ScheduleJobDepends(last, RunGeometryJobWithoutDevice, job, job->batchJob);
            data.batchJob = last;
            return;
        }
    }
    // A canvas too small to split is written here too: a worker would take longer to start on it
    // than the writing takes.
    job->geometry.runOnCallingThread = !threaded;
    job->geometry.fence = device->AllocateGeometryJobFence();
    data.geometryJob = job->geometry.fence;
    device->ScheduleGeometryJobs(RunGeometryJob, &job->geometry, 1);
}

int32_t SetCanvasMinEntriesForJobsForTesting(int32_t entries)
{
    const int32_t previous = s_MinEntriesForJobs;
    s_MinEntriesForJobs = entries;
    return previous;
}

void WaitCanvasBatchJobs(CanvasBatchData& data)
{
    if (data.batchJob.group != nullptr)
        SyncJobGroup(data.batchJob);
    if (data.geometryJob != 0)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->SyncGeometryJob(data.geometryJob);
        data.geometryJob = 0;
    }
    if (!data.oversizedRenderers.empty())
        ReportOversizedRenderers(data);
}

void ClearCanvasBatchData(CanvasBatchData& data)
{
    WaitCanvasBatchJobs(data);
    NotifyIntermediateUsers(data.batchRenderers, kIntermediateResourceDestroyed);
    for (CanvasDrawCall& call : data.drawCalls)
        if (call.properties != nullptr)
            call.properties->Release();
    data.drawCalls = dynamic_array<CanvasDrawCall>(kMemRenderer);
    data.batches = dynamic_array<CanvasBatch>(kMemRenderer);
    data.instructionMemory = dynamic_array<CanvasJobMemoryBlock>(kMemRenderer);
    data.orderMemory = dynamic_array<CanvasJobMemoryBlock>(kMemRenderer);
    data.itemMemory = dynamic_array<CanvasJobMemoryBlock>(kMemRenderer);
    data.batchCount = 0;
    data.drawCallCount = 0;
    data.bounds = kEmptyCanvasBounds;
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        if (data.vertexBuffer != nullptr)
            device->DeleteBuffer(data.vertexBuffer);
        if (data.indexBuffer != nullptr)
            device->DeleteBuffer(data.indexBuffer);
    }
    data.vertexBuffer = nullptr;
    data.indexBuffer = nullptr;
    data.vertexBufferSize = 0;
    data.indexBufferSize = 0;
    data.vertexDeclaration = nullptr;
}

Material* GetCanvasBatchMaterial(const CanvasBatch& batch)
{
    if (batch.kind != CanvasBatch::kDraw || batch.materialId == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(batch.materialId);
    return object != nullptr && IsDerivedFrom(*object, Material::kClassID) ? static_cast<Material*>(object) : nullptr;
}

Shader* GetCanvasBatchShader(const Material& material)
{
    // The material's own shader while it exists, else the fallback shader.
    return material.GetShader();
}
