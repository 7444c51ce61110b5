/*
 * Runs jobs that fill vertex and index memory for the device, and merges small meshes into single
 * draws. A geometry job is tied to a fence whose low bits pick its entry in the device's job
 * table; scheduling records there what memory was opened, and syncing the fence waits for the job
 * and then closes that memory. Dynamic batching keeps its own state in m_Batch and runs on the
 * calling thread as begin, any number of meshes, then end. Both draw on the device's DynamicVBO
 * for chunk memory, while ScheduleGeometryJobs writes into the buffers its jobs name.
 */
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/BatchIndexCopy.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Math/Vector3.h"

#include <chrono>
#include <cstring>
#include <numeric>
#include <optional>

namespace
{
// Fence indices below this fall inside the entry table from the first scheduling on.
constexpr uint32_t kMinGeometryJobEntries = 128;

// Nanoseconds of a clock that never steps back; only the difference of two readings means
// anything, as in the batch time EndDynamicBatch adds up.
int64_t HostTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// userData is a pair inside an entry's jobs list, not a copy, so that list must not change until
// the entry's job fence has been waited on.
void RunGeometryJob(void* userData)
{
    auto* job = static_cast<std::pair<GeometryJobFunc, GeometryJobData*>*>(userData);
    job->first(job->second);
}

// The for-each form: userData is the start of the entry's jobs list and index selects the pair, so
// one scheduled group covers all jobs of a chunk.
void RunChunkGeometryJob(void* userData, uint32_t index)
{
    RunGeometryJob(static_cast<std::pair<GeometryJobFunc, GeometryJobData*>*>(userData) + index);
}

// Next multiple at or above value: 36 with multiple 16 gives 48, and 48 stays 48. A multiple of 0,
// the stride of a job without vertices, leaves the value alone and avoids dividing by zero.
uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// Primitive count for the statistics. Leftover indices are dropped: 7 indices make 2 triangles,
// while a strip of 5 makes 3 and a strip of 2 none. Quads fall to the default and count 0, which
// is why EndDynamicBatch passes triangles in their place.
int32_t PrimitivesOf(int32_t topology, int32_t indices)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return indices / 3;
    case kPrimitiveTriangleStrip:
        return indices > 2 ? indices - 2 : 0;
    case kPrimitiveLines:
        return indices / 2;
    case kPrimitiveLineStrip:
        return indices > 1 ? indices - 1 : 0;
    case kPrimitivePoints:
        return indices;
    default:
        return 0;
    }
}
} // namespace

// Reserves a handle only. The entry it indexes gets its contents when a job is scheduled with the
// fence.
GeometryJobFence GfxDevice::AllocateGeometryJobFence()
{
    return m_GeometryJobs->fences.Allocate();
}

bool GfxDevice::IsGeometryJobFenceValid(GeometryJobFence fence) const
{
    return m_GeometryJobs->fences.IsValid(fence);
}

// Opens each job's buffers on the calling thread, then queues the job or runs it at once. The data
// array is used in place, so it must outlive the jobs; the buffers stay open until the fence is
// synced, even for a job that has already run here.
void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count)
{
    if (function == nullptr || data == nullptr || count <= 0)
        return;
    GeometryJobTable& table = *m_GeometryJobs;
    if (table.entries.size() < kMinGeometryJobEntries)
        table.entries.resize(kMinGeometryJobEntries);
    const bool threaded = GetJobSystem() != nullptr;
    // The dispatcher reaches the job system as it is made.
    std::optional<JobBatchDispatcher> batch;
    if (threaded)
        batch.emplace(0, 64);
    for (int32_t i = 0; i < count; ++i)
    {
        GeometryJobData& job = data[i];
        GeometryJobEntry& entry = table.At(job.fence & HandleAllocator::kIndexMask);
        // An entry still written by an earlier job is finished first.
        if (entry.jobFence.group != nullptr)
            SyncJobGroup(entry.jobFence);
        GeometryJobOutput output;
        if (job.vertexBuffer != nullptr)
        {
            // The entry remembers a buffer only when memory came back, so CompleteGeometryJob ends
            // just the writes that were really begun. The size is reported to the job either way,
            // and a null pointer tells it there is nothing to write to.
            output.vertices = BeginBufferWrite(job.vertexBuffer, job.vertexOffset, job.vertexBytes);
            if (output.vertices != nullptr)
            {
                entry.vertexBuffer = job.vertexBuffer;
                entry.vertexBytes = int32_t(job.vertexBytes);
            }
            output.vertexSize = uint32_t(job.vertexBytes);
        }
        if (job.indexBuffer != nullptr)
        {
            output.indices = static_cast<uint16_t*>(BeginBufferWrite(job.indexBuffer, job.indexOffset, job.indexBytes));
            if (output.indices != nullptr)
            {
                entry.indexBuffer = job.indexBuffer;
                entry.indexBytes = int32_t(job.indexBytes);
            }
            output.indexSize = uint32_t(job.indexBytes);
        }
        // Filled in before the job can start, since the job may read its destination from here.
        if (job.output != nullptr)
            *job.output = output;
        // The pair lives in the entry because the queued job gets a pointer to it. Replacing it is
        // possible only after the wait above.
        entry.jobs.assign(1, {function, &job});
        if (threaded && !job.runOnCallingThread)
            batch->ScheduleJob(entry.jobFence, RunGeometryJob, entry.jobs.data());
        else
            function(&job);
    }
    if (batch)
        batch->KickJobs();
}

// Places all jobs in one chunk of the dynamic vertex buffer. The whole group hangs on the first
// job's fence: that entry holds the job list, the job fence and the counts to release, so syncing
// data[0].fence is what waits for the jobs and gives the chunk back.
void GfxDevice::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count,
                                               int32_t topology, DynamicVBOChunkHandle* outChunk)
{
    if (function == nullptr || data == nullptr || count <= 0 || outChunk == nullptr)
        return;
    GeometryJobTable& table = *m_GeometryJobs;
    if (table.entries.size() < kMinGeometryJobEntries)
        table.entries.resize(kMinGeometryJobEntries);
    // The chunk has a single stride, so it takes the least common multiple of the jobs' strides:
    // 12 and 16 give 48. Jobs without vertices don't take part.
    uint32_t stride = 0;
    for (int32_t i = 0; i < count; ++i)
        if (data[i].vertexStride != 0)
            stride = stride == 0 ? data[i].vertexStride : std::lcm(stride, data[i].vertexStride);
    // Each job starts at a multiple of its own stride.
    uint64_t vertexBytes = 0;
    uint64_t indices = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t jobStride = data[i].vertexStride;
        if (jobStride != 0)
            vertexBytes = (vertexBytes + jobStride - 1) / jobStride * jobStride;
        vertexBytes += uint64_t(jobStride) * data[i].vertexCount;
        indices += data[i].indexCount;
    }
    // Bytes turned into whole chunk vertices, rounded up. With 3 vertices of 12 bytes and then 2
    // of 16, the first job ends at 36, the second starts at 48 and ends at 80, and 80 bytes need 2
    // vertices of 48.
    const uint64_t vertices = stride == 0 ? 0 : (vertexBytes + stride - 1) / stride;
    DynamicVBO* vbo = GetDynamicVBO();
    // The sums are 64-bit so that a total too large for the 32-bit request is caught here instead
    // of wrapping in the casts.
    if ((vertices != 0 || indices != 0) && vbo != nullptr && vertices <= 0xFFFFFFFFu && indices <= 0xFFFFFFFFu)
        vbo->GetChunk(stride, uint32_t(vertices), uint32_t(indices), topology, *outChunk);
    // CompleteGeometryJob releases the chunk through this copy.
    table.chunk = *outChunk;
    const bool hasMemory = outChunk->vertices != nullptr || outChunk->indices != nullptr;

    GeometryJobEntry& entry = table.At(data[0].fence & HandleAllocator::kIndexMask);
    if (entry.jobFence.group != nullptr)
        SyncJobGroup(entry.jobFence);
    // Counts are recorded only with memory behind them, because nonzero counts are what make
    // CompleteGeometryJob release the chunk.
    if (hasMemory)
    {
        entry.chunkVertexCount = uint32_t(vertices);
        entry.chunkIndexCount = uint32_t(indices);
    }
    entry.jobs.clear();
    entry.jobs.reserve(size_t(count));
    uint32_t vertexOffset = 0;
    uint32_t indexCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        GeometryJobData& job = data[i];
        GeometryJobOutput output;
        if (hasMemory)
        {
            // Must round exactly as the sizing pass above did, or the last job would run past the
            // reserved bytes. In the same example the second job gets offset 48.
            vertexOffset = RoundUp(vertexOffset, job.vertexStride);
            if (job.vertexCount != 0 && outChunk->vertices != nullptr)
                output.vertices = static_cast<uint8_t*>(outChunk->vertices) + vertexOffset;
            if (job.indexCount != 0 && outChunk->indices != nullptr)
                output.indices = outChunk->indices + indexCount;
            vertexOffset += job.vertexStride * job.vertexCount;
            indexCount += job.indexCount;
        }
        // Here the sizes are counts of vertices and indices, where ScheduleGeometryJobs reports
        // bytes. They are set even when there is no memory and the pointers are null.
        output.vertexSize = job.vertexCount;
        output.indexSize = job.indexCount;
        if (job.output != nullptr)
            *job.output = output;
        entry.jobs.push_back({function, &job});
    }
    if (GetJobSystem() != nullptr)
        ScheduleJobForEach(entry.jobFence, RunChunkGeometryJob, entry.jobs.data(), uint32_t(count), nullptr);
    else
        for (std::pair<GeometryJobFunc, GeometryJobData*>& job : entry.jobs)
            job.first(job.second);
}

// Waits for an entry's job and closes what scheduling opened: buffer writes, or the chunk, or
// nothing but the job itself. The wait comes first in each case, as a running job still writes to
// that memory. Clearing the pointers and counts afterwards lets the same entry be completed again
// without ending a write or releasing a chunk twice.
void GfxDevice::CompleteGeometryJob(GeometryJobEntry& entry)
{
    GeometryJobTable& table = *m_GeometryJobs;
    if (entry.vertexBuffer != nullptr || entry.indexBuffer != nullptr)
    {
        if (entry.jobFence.group != nullptr)
            SyncJobGroup(entry.jobFence);
        if (entry.vertexBuffer != nullptr)
            EndBufferWrite(entry.vertexBuffer, size_t(entry.vertexBytes));
        if (entry.indexBuffer != nullptr)
            EndBufferWrite(entry.indexBuffer, size_t(entry.indexBytes));
        entry.vertexBuffer = nullptr;
        entry.indexBuffer = nullptr;
    }
    else if (entry.chunkVertexCount != 0 || entry.chunkIndexCount != 0)
    {
        if (entry.jobFence.group != nullptr)
            SyncJobGroup(entry.jobFence);
        // Never made here: this also runs from the destructor, after the backend is gone.
        DynamicVBO* vbo = m_DynamicVBO;
        if (vbo != nullptr && vbo->IsChunkValid(table.chunk))
        {
            vbo->ReleaseChunk(table.chunk, entry.chunkVertexCount, entry.chunkIndexCount);
            table.chunk = DynamicVBOChunkHandle();
        }
        entry.chunkVertexCount = 0;
        entry.chunkIndexCount = 0;
    }
    else if (entry.jobFence.group != nullptr)
        SyncJobGroup(entry.jobFence);
}

// A fence that is stale or already synced is ignored. The index is taken from the fence value
// itself, so freeing the handle first loses nothing.
void GfxDevice::SyncGeometryJob(GeometryJobFence fence)
{
    GeometryJobTable& table = *m_GeometryJobs;
    if (!table.fences.IsValid(fence))
        return;
    table.fences.Free(fence);
    const uint32_t index = fence & HandleAllocator::kIndexMask;
    // A fence may have been allocated without any job scheduled on it, and then the table can be
    // too short to hold its entry.
    if (index < table.entries.size())
        CompleteGeometryJob(table.entries[index]);
}

// Walks the entries rather than the live fences, so work is finished whether or not its fence is
// still held. Every fence becomes free only after that.
void GfxDevice::SyncAllGeometryJobs()
{
    GeometryJobTable& table = *m_GeometryJobs;
    for (GeometryJobEntry& entry : table.entries)
        CompleteGeometryJob(entry);
    table.fences.FreeAll();
}

// Reserves the largest chunk the batch may need and resets the counters. Without a chunk the batch
// stays inactive, and DynamicBatchMesh and EndDynamicBatch then do nothing.
void GfxDevice::BeginDynamicBatch(const VertexChannelsLayout& layout, uint32_t channels, int32_t stride,
                                  VertexDeclaration* declaration, int32_t maxVertices, int32_t maxIndices,
                                  int32_t topology)
{
    DynamicBatchState& b = m_Batch;
    b.startTicks = HostTicks();
    b.layout = layout;
    b.channels = channels;
    b.stride = stride;
    b.declaration = declaration;
    b.maxVertices = maxVertices;
    // Quads are drawn as triangles, 6 indices for each 4: a limit of 8 becomes 12. Partial quads
    // are dropped.
    b.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    b.vertexCount = b.indexCount = b.objectCount = 0;
    b.topology = topology;
    b.chunk = DynamicVBOChunkHandle();
    b.active = false;
    DynamicVBO* vbo = GetDynamicVBO();
    if (vbo != nullptr && stride > 0 && maxVertices >= 0 && b.maxIndices >= 0)
        b.active = vbo->GetChunk(uint32_t(stride), uint32_t(maxVertices), uint32_t(b.maxIndices),
                                 topology == kPrimitiveQuads ? kPrimitiveTriangles : topology, b.chunk);
    b.vertexCursor = static_cast<uint8_t*>(b.chunk.vertices);
    b.indexCursor = b.chunk.indices;
}

// Appends one mesh to the open batch: indices renumbered to the batch's vertices, vertices moved
// to world space. A mesh that is refused leaves counts and cursors as they were, so the ones
// before and after it still draw.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& transform, const void* vertices, int32_t firstVertex,
                                 int32_t vertexCount, const uint16_t* indices, int32_t indexCount, uint32_t options)
{
    DynamicBatchState& b = m_Batch;
    // Vertices are required even for an empty mesh; indices may be null only when there are none.
    if (!b.active || vertices == nullptr || firstVertex < 0 || vertexCount < 0 || indexCount < 0)
        return;
    if (indexCount != 0 && indices == nullptr)
        return;
    const bool quads = b.topology == kPrimitiveQuads;
    const bool strip = b.topology == kPrimitiveTriangleStrip;
    const int32_t sourceIndices = quads ? indexCount / 4 * 6 : indexCount;
    // A strip after the first joins the previous one; the join needs an index already written.
    const bool join = strip && b.indexCount > 0;
    // Counted before anything is written, so that the limits below include the extra indices a
    // strip join costs.
    const int32_t outIndices = BatchIndicesWritten(sourceIndices, join ? 1 : 0, strip);
    // The chunk holds what the batch asked for; a mesh beyond it would write past its memory.
    if (b.vertexCount + vertexCount > b.maxVertices || b.indexCount + outIndices > b.maxIndices ||
        b.vertexCount + vertexCount > 0x10000)
        return;

    uint16_t* out = b.indexCursor;
    if (out != nullptr && sourceIndices > 0)
    {
        // Indices name the mesh's vertices; the batch holds them from firstVertex on.
        if (quads)
        {
            dynamic_array<uint16_t> triangles(kMemTempAlloc);
            triangles.resize_uninitialized(size_t(sourceIndices));
            uint16_t* t = triangles.data();
            // Splits each quad a, b, c, d into a, b, c and a, c, d, still in the mesh's own
            // numbering; the copy below rebases them. With 10 indices, two quads are taken and the
            // last 2 indices ignored, which matches the 12 counted in sourceIndices.
            for (int32_t q = 0; q + 3 < indexCount; q += 4)
            {
                const uint16_t a = indices[q], bb = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
                for (uint16_t index : {a, bb, c, a, c, d})
                    *t++ = index;
            }
            out += CopyBatchIndices(out, triangles.data(), 0, sourceIndices, firstVertex, b.vertexCount, false);
        }
        else if (join || !strip || b.vertexCount == 0)
            out += CopyBatchIndices(out, indices, 0, indexCount, firstVertex, b.vertexCount, strip);
        else
        {
            // A strip after vertices that brought no indices: nothing to join to.
            out += CopyBatchIndices(out, indices, 0, indexCount, firstVertex, b.vertexCount, false);
            // Repeats the last index to make the count even: 5 indices become 6. The repeat adds
            // only a triangle without area, and the next strip then starts at an even position,
            // where winding isn't flipped.
            if ((indexCount & 1) != 0)
            {
                const uint16_t last = out[-1];
                *out++ = last;
            }
        }
    }

    // Positions and normals to world space, tangents' direction too; other channels as they are.
    const int32_t stride = b.stride;
    const uint8_t* source = static_cast<const uint8_t*>(vertices) + size_t(firstVertex) * size_t(stride);
    uint8_t* destination = b.vertexCursor;
    const VertexChannelsLayout::Channel& position = b.layout.channels[kShaderChannelVertex];
    const VertexChannelsLayout::Channel& normal = b.layout.channels[kShaderChannelNormal];
    const VertexChannelsLayout::Channel& tangent = b.layout.channels[kShaderChannelTangent];
    // A channel is transformed only if the batch uses it and three floats fit inside the stride at
    // its offset; otherwise the plain copy stands.
    const bool hasPosition = (b.channels & (1u << kShaderChannelVertex)) != 0 && position.dimension >= 3 &&
                             position.offset + 12 <= stride;
    const bool hasNormal = (b.channels & (1u << kShaderChannelNormal)) != 0 && normal.dimension >= 3 &&
                           normal.offset + 12 <= stride;
    const bool hasTangent = (b.channels & (1u << kShaderChannelTangent)) != 0 && tangent.dimension >= 3 &&
                            tangent.offset + 12 <= stride;
    // A scaled transform (options 0x10) takes normals through the inverse transpose, as the
    // shader of an unbatched draw would.
    Matrix4x4f normalMatrix = transform;
    // When the inversion fails, the normals fall back to the plain transform.
    if ((options & 0x10) != 0 && Matrix4x4f::InvertAffine(transform, normalMatrix))
        normalMatrix.Transpose();
    else
        normalMatrix = transform;
    // Every channel as it is in one copy, then positions, normals and tangents written over it from
    // the source, so the batch's memory is only written, never read back.
    if (vertexCount > 0)
        std::memcpy(destination, source, size_t(vertexCount) * size_t(stride));
    const float* m = transform.GetPtr();
    const float* n = normalMatrix.GetPtr();
    // The matrix is column-major, with the translation in elements 12 to 14. Only points receive
    // it: moving by (10, 0, 0) turns position (1, 2, 3) into (11, 2, 3) but leaves a normal as it
    // is. Results are not normalized.
    auto apply = [stride, vertexCount](const uint8_t* from, uint8_t* to, const float* c, bool point) {
        const float tx = point ? c[12] : 0.0f;
        const float ty = point ? c[13] : 0.0f;
        const float tz = point ? c[14] : 0.0f;
        for (int32_t v = 0; v < vertexCount; ++v, from += stride, to += stride)
        {
            float p[3];
            // Copied through memcpy since nothing guarantees float alignment at the channel's
            // offset.
            std::memcpy(p, from, sizeof(p));
            const float x = c[0] * p[0] + c[4] * p[1] + c[8] * p[2] + tx;
            const float y = c[1] * p[0] + c[5] * p[1] + c[9] * p[2] + ty;
            const float z = c[2] * p[0] + c[6] * p[1] + c[10] * p[2] + tz;
            std::memcpy(to, &x, sizeof(x));
            std::memcpy(to + 4, &y, sizeof(y));
            std::memcpy(to + 8, &z, sizeof(z));
        }
    };
    if (hasPosition)
        apply(source + position.offset, destination + position.offset, m, true);
    if (hasNormal)
        apply(source + normal.offset, destination + normal.offset, n, false);
    // Tangents take the transform itself, not the inverse transpose, since they lie along the
    // surface. Only three floats are rewritten, so a fourth component keeps its copied value.
    if (hasTangent)
        apply(source + tangent.offset, destination + tangent.offset, m, false);
    destination += size_t(vertexCount) * size_t(stride);
    // Cursors and counts move together: vertexCount is the base added to the next mesh's indices,
    // and a nonzero indexCount is what makes the next strip join.
    b.indexCursor = out;
    b.vertexCursor = destination;
    b.indexCount += outIndices;
    b.vertexCount += vertexCount;
    ++b.objectCount;
}

// Closes the batch and draws it in one call. The transform type is still the caller's, though the
// matrix is not.
void GfxDevice::EndDynamicBatch(int32_t transformType)
{
    DynamicBatchState& b = m_Batch;
    if (!b.active)
        return;
    DynamicVBO* vbo = GetDynamicVBO();
    if (vbo != nullptr)
    {
        // Handed back with the counts really written, which may be below what was reserved, and
        // before the draw that uses them.
        vbo->ReleaseChunk(b.chunk, uint32_t(b.vertexCount), uint32_t(b.indexCount));
        Matrix4x4f identity;
        // The vertices are already in world space, so any other world matrix would transform them
        // twice.
        identity.SetIdentity();
        SetWorldMatrixAndType(identity, transformType);
        ShaderChannelBindings bindings;
        bindings.channelMask = b.channels;
        vbo->DrawChunk(b.chunk, bindings, b.channels, b.declaration, nullptr, 0);
    }
    b.chunk = DynamicVBOChunkHandle();
    const int32_t drawnTopology = b.topology == kPrimitiveQuads ? kPrimitiveTriangles : b.topology;
    // The time runs from BeginDynamicBatch, so it covers the mesh copies as well as the draw.
    m_Stats.dynamicBatchTime += uint64_t(HostTicks() - b.startTicks);
    m_Stats.dynamicBatch.Add(1, b.objectCount, PrimitivesOf(drawnTopology, b.indexCount), b.vertexCount);
    // Further meshes, or a second end, are ignored until the next BeginDynamicBatch.
    b.active = false;
}
