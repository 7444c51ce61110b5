/*
 * Expands billboard instances into vertices and indices in the dynamic vertex buffer and draws
 * them, in batches or singly. BeginBillboardBatch puts a fresh batch in the holder, AddBillboard
 * appends to it, and FlushBillboardBatch takes it out, groups the instances by their
 * BillboardData, fills each group with geometry jobs and draws it as one chunk. DrawBillboard uses
 * the same fill routine for one instance. The jobs share the batch through its reference count.
 * The camera's keyword and shader vectors are set separately, and SavedBillboardState can put the
 * earlier ones back.
 */
#include "Runtime/Camera/Renderers/BillboardRendering.h"

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kMaxGroupInstances = 65535;
constexpr uint32_t kInstancesPerJob = 512;

FastPropertyName s_BillboardInfo("mirel_BillboardInfo");
FastPropertyName s_BillboardSize("mirel_BillboardSize");
FastPropertyName s_ImageTexCoords[kMaxBillboardImages] = {
    FastPropertyName("mirel_BillboardImageTexCoords0"),  FastPropertyName("mirel_BillboardImageTexCoords1"),
    FastPropertyName("mirel_BillboardImageTexCoords2"),  FastPropertyName("mirel_BillboardImageTexCoords3"),
    FastPropertyName("mirel_BillboardImageTexCoords4"),  FastPropertyName("mirel_BillboardImageTexCoords5"),
    FastPropertyName("mirel_BillboardImageTexCoords6"),  FastPropertyName("mirel_BillboardImageTexCoords7"),
    FastPropertyName("mirel_BillboardImageTexCoords8"),  FastPropertyName("mirel_BillboardImageTexCoords9"),
    FastPropertyName("mirel_BillboardImageTexCoords10"), FastPropertyName("mirel_BillboardImageTexCoords11"),
    FastPropertyName("mirel_BillboardImageTexCoords12"), FastPropertyName("mirel_BillboardImageTexCoords13"),
    FastPropertyName("mirel_BillboardImageTexCoords14"), FastPropertyName("mirel_BillboardImageTexCoords15"),
};

// Set by InitializeHolder and null again after CleanupHolder, so GetBillboardBatchHolder can
// return null outside that span.
BillboardBatchHolder* s_Holder = nullptr;

struct BuiltinSlots
{
    // A negative result means there is no such parameter; each reader and writer of these slots
    // checks for that before indexing.
    int32_t normal = FindVectorParam("mirel_BillboardNormal");
    int32_t tangent = FindVectorParam("mirel_BillboardTangent");
    int32_t cameraParams = FindVectorParam("mirel_BillboardCameraParams");
};

const BuiltinSlots& Slots()
{
    static const BuiltinSlots slots;
    return slots;
}

int32_t FaceCameraKeyword()
{
    return GetOrCreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS");
}

VertexFormat* GetBillboardVertexFormat()
{
    static VertexFormat* s_Format = nullptr;
    static uint32_t s_Generation = 0;
    VertexFormatCache* cache = GetVertexFormatCache();
    if (cache == nullptr)
        return nullptr;
    // The pointer is kept across calls but trusted for one cache generation only; once the
    // generation changes, the format is looked up again instead of reusing the old pointer.
    if (s_Format == nullptr || s_Generation != cache->GetGeneration())
    {
        ChannelFormats formats;
        // The defaults are copied first, so widening one channel leaves the shared table
        // unchanged.
        std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        formats[kShaderChannelTexCoord1].dimension = 4;
        ChannelInfoArray layout {};
        BuildDefaultChannelLayout(kBillboardChannelMask, formats, layout);
        s_Format = cache->GetVertexFormat(layout);
        s_Generation = cache->GetGeneration();
    }
    return s_Format;
}

VertexDeclaration* GetBillboardDeclaration(const ShaderChannelBindings& channels)
{
    VertexFormat* format = GetBillboardVertexFormat();
    return format != nullptr ? format->GetVertexDeclaration(channels.channelMask & kBillboardChannelMask, nullptr)
                             : nullptr;
}

// One geometry job of a group: instances [first, end) of the batch.
struct BillboardJobRecord
{
    // The device is given this member's address as the job's output, so the record must stay in
    // place until the job has run.
    GeometryJobOutput output;
    BillboardData* data;
    BillboardBatch* batch;
    // Vertex numbering counts from here, while first and end are positions in the whole batch.
    uint32_t groupStart;
    uint32_t first;
    uint32_t end;
};

void BillboardBatchJob(GeometryJobData* job)
{
    auto* record = static_cast<BillboardJobRecord*>(job->userData);
    // Without output memory the job skips the fill but still does the cleanup below, which keeps
    // the reference counts balanced.
    if (record->output.vertices != nullptr && record->output.indices != nullptr)
        FillBillboardGeometry(static_cast<BillboardVertex*>(record->output.vertices), record->output.indices,
                              *record->data, record->batch->instances.data(), record->groupStart, record->first,
                              record->end);
    record->data->Release();
    ReleaseBillboardBatch(record->batch);
    // The record was built with placement new in labelled memory, so it is destroyed by hand and
    // freed under the same label.
    record->~BillboardJobRecord();
    FreeWithLabel(record, kMemTempJobAlloc);
}

void ApplyBillboardProperties(GfxDevice& device, const BillboardData& data)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    SetBillboardShaderProperties(sheet, data);
    device.SetShaderProperties(sheet);
}

void InitializeHolder(void*)
{
    s_Holder = MIREL_NEW(BillboardBatchHolder, kMemTerrain);
}

void CleanupHolder(void*)
{
    // The holder has only a plain pointer to its batch, so a batch that was never flushed is
    // released before the holder goes.
    if (s_Holder != nullptr && s_Holder->batch != nullptr)
        ReleaseBillboardBatch(s_Holder->batch);
    MIREL_DELETE(s_Holder, kMemTerrain);
    s_Holder = nullptr;
}
} // namespace

BillboardData::BillboardData(MemoryLabel label)
    : ThreadSharedObject(label), imageTexCoords(label), vertices(label), indices(label)
{
}

BillboardBatch::BillboardBatch() : instances(kMemTempJobAlloc) {}

void SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& builtins, bool faceCameraPosition,
                              const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    const int32_t keyword = FaceCameraKeyword();
    if (faceCameraPosition)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);

    // The third row of the matrix is the camera's z axis in world space. The tangent is the
    // horizontal vector at right angles to it: a row of (0, 0, -1) gives tangent (1, 0, 0), normal
    // (0, 0, -1) and an angle of atan2(-1, 0), about -1.571, which the wrap below turns into
    // 4.712.
    const Vector3f forward(worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2));
    Vector3f tangent(-forward.z, 0.0f, forward.x);
    const float squared = tangent.x * tangent.x + tangent.z * tangent.z;
    // A camera looking almost straight up or down has next to no horizontal part, and normalizing
    // it would divide by nearly zero. The camera's x axis stands in. The limit is on the squared
    // length, so it applies up to a length of 0.001.
    if (squared <= 1e-6f)
        tangent = Vector3f(worldToCamera.Get(0, 0), worldToCamera.Get(0, 1), worldToCamera.Get(0, 2));
    else
        tangent = tangent / std::sqrt(squared);
    Vector3f normal(tangent.z, 0.0f, -tangent.x);
    const float normalLength = std::sqrt(normal.x * normal.x + normal.z * normal.z);
    if (normalLength > 0.0f)
        normal = normal / normalLength;
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += kTwoPi;
    // The sum can round up to the full turn itself.
    if (angle >= kTwoPi)
        angle = 0.0f;

    const BuiltinSlots& slots = Slots();
    if (slots.normal >= 0)
        builtins.Vector(slots.normal) = {normal.x, normal.y, normal.z, 0.0f};
    if (slots.tangent >= 0)
        builtins.Vector(slots.tangent) = {tangent.x, tangent.y, tangent.z, 0.0f};
    if (slots.cameraParams >= 0)
        builtins.Vector(slots.cameraParams) = {cameraPosition.x, cameraPosition.y, cameraPosition.z, angle};
}

SavedBillboardState::SavedBillboardState(ShaderKeywordSet& keywords, BuiltinShaderParamValues& builtins)
    : m_Keywords(keywords), m_Builtins(builtins), m_KeywordWasOn(keywords.IsEnabled(FaceCameraKeyword()))
{
    const BuiltinSlots& slots = Slots();
    const int32_t indices[3] = {slots.normal, slots.tangent, slots.cameraParams};
    // Entry order matches the slot list in Restore. An absent slot stores zeros, which Restore
    // never writes back.
    for (int32_t i = 0; i < 3; ++i)
        m_Saved[i] = indices[i] >= 0 ? builtins.Vector(indices[i]) : BuiltinShaderParamValues::Vector4 {};
}

void SavedBillboardState::Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                              const Vector3f& cameraPosition)
{
    // The saved values date from construction, so several calls in a row still restore to the
    // state before the first.
    SetBillboardCameraParams(m_Keywords, m_Builtins, faceCameraPosition, worldToCamera, cameraPosition);
    m_Changed = true;
}

void SavedBillboardState::Restore()
{
    // Without a Set since the last Restore nothing is written, so a repeated call can't overwrite
    // values that others have stored meanwhile.
    if (!m_Changed)
        return;
    const int32_t keyword = FaceCameraKeyword();
    if (m_KeywordWasOn)
        m_Keywords.Enable(keyword);
    else
        m_Keywords.Disable(keyword);
    const BuiltinSlots& slots = Slots();
    const int32_t indices[3] = {slots.normal, slots.tangent, slots.cameraParams};
    for (int32_t i = 0; i < 3; ++i)
        if (indices[i] >= 0)
            m_Builtins.Vector(indices[i]) = m_Saved[i];
    m_Changed = false;
}

void SetBillboardShaderProperties(ShaderPropertySheet& sheet, const BillboardData& data)
{
    // Images past kMaxBillboardImages are dropped, since there are only that many property names.
    const int32_t count = int32_t(std::min<size_t>(data.imageTexCoords.size(), kMaxBillboardImages));
    sheet.Reserve(size_t(count) + 2);
    // The second component is images per radian. With 8 images it is about 1.273, so an angle of
    // 1.571 scales to 2. No images gives 0 instead of a division by zero.
    const float info[4] = {float(count), count != 0 ? 1.0f / (kTwoPi / float(count)) : 0.0f, 0.0f, 0.0f};
    sheet.SetVector(s_BillboardInfo.index, info, false);
    const float size[4] = {data.size[0], data.size[1], data.size[2], 0.0f};
    sheet.SetVector(s_BillboardSize.index, size, false);
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector4f& rect = data.imageTexCoords[size_t(i)];
        const float value[4] = {rect.x, rect.y, rect.z, rect.w};
        sheet.SetVector(s_ImageTexCoords[i].index, value, false);
    }
}

uint32_t GetBillboardGroupLimit(uint32_t verticesPerBillboard)
{
    if (verticesPerBillboard == 0)
        return kMaxGroupInstances;
    // Indices are 16 bits wide, so a group may use at most 65536 vertices: 4 per billboard allows
    // 16384 instances. One vertex per billboard would allow 65536, which the cap lowers to 65535,
    // and a quotient of zero is raised to 1.
    return std::max(1u, std::min(kMaxGroupInstances, 65536u / verticesPerBillboard));
}

void FillBillboardGeometry(BillboardVertex* vertices, uint16_t* indices, const BillboardData& data,
                           const BillboardInstance* instances, uint32_t groupStart, uint32_t first, uint32_t end)
{
    const uint32_t vertexCount = uint32_t(data.vertices.size());
    const uint32_t indexCount = uint32_t(data.indices.size());
    const uint16_t* source = data.indices.data();
    const Vector2f* corners = data.vertices.data();
    for (uint32_t k = first; k < end; ++k)
    {
        // Index values count from the start of the group, because the whole group is drawn as one
        // range, but writing positions count from this job's first instance. With 4 vertices,
        // groupStart 10 and first 522, instance 523 gets base 2052 and is written from vertex 4 of
        // the job's output.
        const uint16_t base = uint16_t((k - groupStart) * vertexCount);
        uint16_t* out = indices + size_t(k - first) * indexCount;
        // Pairs of indices offset in both halves at once; an odd count's last index on its own.
        uint32_t i = 0;
        const uint32_t pairBase = uint32_t(base) | (uint32_t(base) << 16);
        for (; i + 1 < indexCount; i += 2)
        {
            uint32_t pair;
            // Copying avoids a 32-bit access through a pointer that is only sure to be aligned for
            // 16 bits.
            std::memcpy(&pair, source + i, sizeof(pair));
            // Neither half may carry into the other.
            const uint32_t low = (pair & 0xFFFFu) + (pairBase & 0xFFFFu);
            const uint32_t high = (pair >> 16) + (pairBase >> 16);
            // Each half returns to the place it came from, so the result doesn't depend on byte
            // order.
            pair = (low & 0xFFFFu) | ((high & 0xFFFFu) << 16);
            std::memcpy(out + i, &pair, sizeof(pair));
        }
        if (i < indexCount)
            out[i] = uint16_t(source[i] + base);

        const BillboardInstance& instance = instances[k];
        BillboardVertex* vertex = vertices + size_t(k - first) * vertexCount;
        for (uint32_t j = 0; j < vertexCount; ++j)
        {
            // Position and params are the same for each vertex of a billboard and only the corner
            // differs; no scaling or rotation is applied here.
            vertex[j].position = instance.position;
            vertex[j].corner = corners[j];
            std::memcpy(vertex[j].params, instance.params, sizeof(instance.params));
        }
    }
}

BillboardBatchHolder* GetBillboardBatchHolder()
{
    return s_Holder;
}

void RegisterBillboardModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&InitializeHolder, &CleanupHolder, 1, nullptr);
}

void BeginBillboardBatch(BillboardBatchHolder& holder, uint32_t expectedCount)
{
    // A batch left over from an unflushed frame is dropped rather than leaked.
    if (holder.batch != nullptr)
        ReleaseBillboardBatch(holder.batch);
    holder.batch = MIREL_NEW(BillboardBatch, kMemTempJobAlloc);
    // The count is only a hint, as AddBillboard grows the array when needed.
    holder.batch->instances.reserve(expectedCount);
}

bool AddBillboard(BillboardBatchHolder& holder, BillboardData* data, const Vector3f& position, float width,
                  float height, float rotation, float fourth)
{
    // The negated comparisons reject NaN along with zero and negative sizes. A null batch means no
    // BeginBillboardBatch since the last flush.
    if (!(width > 0.0f) || !(height > 0.0f) || holder.batch == nullptr || data == nullptr)
        return false;
    dynamic_array<BillboardInstance>& instances = holder.batch->instances;
    // Capacity doubles when full; the minimum of 1 gets an array with no capacity started, giving
    // 1, 2, 4 and so on.
    if (instances.size() == instances.capacity())
        instances.reserve(std::max<size_t>(1, instances.capacity() * 2));
    // The data pointer is stored without adding a reference, so the caller must keep the data
    // alive until the flush.
    instances.push_back(BillboardInstance {data, position, {width, height, rotation, fourth}});
    return true;
}

void FlushBillboardBatch(BillboardBatchHolder& holder, const ShaderChannelBindings& channels)
{
    BillboardBatch* batch = holder.batch;
    if (batch == nullptr)
        return;
    // From here the batch belongs to this call, and each way out releases it. A second flush finds
    // nothing, and AddBillboard returns false until a new batch begins.
    holder.batch = nullptr;
    dynamic_array<BillboardInstance>& instances = batch->instances;
    const uint32_t count = uint32_t(instances.size());
    GfxDevice* device = GetGfxDevicePtr();
    DynamicVBO* vbo = device != nullptr ? device->GetDynamicVBO() : nullptr;
    if (count == 0 || vbo == nullptr)
    {
        ReleaseBillboardBatch(batch);
        return;
    }
    // Instance positions go into the vertices unchanged, so the world matrix mustn't move them
    // again.
    device->SetWorldMatrix(Matrix4x4f::Identity());
    VertexDeclaration* declaration = GetBillboardDeclaration(channels);

    std::vector<GeometryJobData> jobs;
    uint32_t a = 0;
    while (a < count)
    {
        BillboardData* kind = instances[a].data;
        const uint32_t vertexCount = uint32_t(kind->vertices.size());
        const uint32_t indexCount = uint32_t(kind->indices.size());
        const uint32_t limit = GetBillboardGroupLimit(vertexCount);
        // The group: the instances of this kind moved up behind its first, in their order.
        uint32_t c = a + 1;
        for (uint32_t k = c; k < count && c - a < limit; ++k)
            if (instances[k].data == kind)
            {
                // Grouping is done in place. For kinds A B A C A the first pass swaps to A A B C A
                // and then to A A A C B, so the group is the first three and the next one starts
                // at C. Other kinds may change order among themselves.
                if (k != c)
                    std::swap(instances[k], instances[c]);
                ++c;
            }
        const uint32_t size = c - a;
        if (vertexCount == 0 || indexCount == 0)
        {
            // A kind without vertices or indices has nothing to draw, so its group is passed over
            // before any job is made.
            a = c;
            continue;
        }

        // The constant is a minimum share once there is more than one job, not a maximum: 1023
        // instances make one job, and 1301 make two, of 650 and 651, as the last job takes the
        // remainder.
        const uint32_t jobCount = size < kInstancesPerJob ? 1 : size / kInstancesPerJob;
        const uint32_t perJob = size / jobCount;
        const GeometryJobFence fence = device->AllocateGeometryJobFence();
        jobs.assign(jobCount, GeometryJobData());
        for (uint32_t j = 0; j < jobCount; ++j)
        {
            const uint32_t first = a + j * perJob;
            const uint32_t end = j + 1 == jobCount ? c : first + perJob;
            auto* record = new (MallocWithLabel(sizeof(BillboardJobRecord), kMemTempJobAlloc, 16, __FILE__, __LINE__))
                BillboardJobRecord {GeometryJobOutput(), kind, batch, a, first, end};
            // Each job gets its own references to the data and the batch, taken before scheduling
            // because the job drops them when it ends.
            kind->AddRef();
            // Relaxed order is enough here, since this call already holds a reference;
            // ReleaseBillboardBatch does the ordering needed before deletion.
            batch->refCount.fetch_add(1, std::memory_order_relaxed);
            GeometryJobData& job = jobs[j];
            job.fence = fence;
            job.output = &record->output;
            job.userData = record;
            job.vertexStride = kBillboardVertexStride;
            job.vertexCount = (end - first) * vertexCount;
            job.indexCount = (end - first) * indexCount;
        }
        DynamicVBOChunkHandle chunk;
        device->ScheduleDynamicVBOGeometryJobs(&BillboardBatchJob, jobs.data(), int32_t(jobCount), kPrimitiveTriangles,
                                               &chunk);
        // The wait ensures the geometry is written before it is drawn. It also keeps the swaps for
        // the next group from running beside jobs that read the same array.
        device->SyncGeometryJob(fence);
        // If the chunk has no memory, this group isn't drawn and the loop goes on to the next.
        if (chunk.vertices != nullptr && chunk.indices != nullptr)
        {
            // Size and image rectangles are set once per draw, which is why a group can hold only
            // one kind.
            ApplyBillboardProperties(*device, *kind);
            DynamicVBOChunkRange range;
            range.stride = kBillboardVertexStride;
            // The jobs' slices add up to the whole chunk, and their indices already count from the
            // group's start, so one range from zero covers them.
            range.firstVertex = 0;
            range.vertexCount = size * vertexCount;
            range.firstIndex = 0;
            range.indexCount = size * indexCount;
            vbo->DrawChunk(chunk, channels, kBillboardChannelMask, declaration, &range, 1);
        }
        a = c;
    }
    ReleaseBillboardBatch(batch);
}

void DrawBillboard(const ShaderChannelBindings& channels, const BillboardData& data, float width, float height,
                   float rotation, float fourth)
{
    if (!(width > 0.0f) || !(height > 0.0f))
        return;
    GfxDevice* device = GetGfxDevicePtr();
    DynamicVBO* vbo = device != nullptr ? device->GetDynamicVBO() : nullptr;
    const uint32_t vertexCount = uint32_t(data.vertices.size());
    const uint32_t indexCount = uint32_t(data.indices.size());
    if (vbo == nullptr || vertexCount == 0 || indexCount == 0)
        return;
    DynamicVBOChunkHandle chunk;
    if (!vbo->GetChunk(kBillboardVertexStride, vertexCount, indexCount, kPrimitiveTriangles, chunk))
        return;
    // The cast only satisfies the field's type; the fill routine reads the shape from its own
    // const parameter and doesn't use this pointer. The position is the origin and no world matrix
    // is set here, so placement comes from the matrix already on the device.
    const BillboardInstance instance {const_cast<BillboardData*>(&data), Vector3f(0.0f, 0.0f, 0.0f),
                                      {width, height, rotation, fourth}};
    FillBillboardGeometry(static_cast<BillboardVertex*>(chunk.vertices), chunk.indices, data, &instance, 0, 0, 1);
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);
    ApplyBillboardProperties(*device, data);
    vbo->DrawChunk(chunk, channels, kBillboardChannelMask, GetBillboardDeclaration(channels), nullptr, 0);
}

void ReleaseBillboardBatch(BillboardBatch* batch)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The
    // acquire-release order makes the other holders' earlier work on the batch visible before it
    // is deleted.
    if (batch == nullptr || batch->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    MIREL_DELETE(batch, kMemTempJobAlloc);
}
