/*
 * Runs geometry jobs and dynamic batches against a device that records its calls, then checks the
 * bytes written and the calls made. Scheduling fills in each job's output pointers at once, but
 * the written contents may be read only after the job's fence is synced, which also ends the
 * buffer write. The job tests run both with a two-worker job system and without one. The batch
 * tests follow a begin, mesh, end sequence and inspect the single draw and the buffers that come
 * out of it.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Fills what it was given with its record's user value.
void FillJob(GeometryJobData* data)
{
    // The pointer itself carries the number and is never dereferenced.
    const uint8_t value = uint8_t(reinterpret_cast<uintptr_t>(data->userData));
    const GeometryJobOutput& out = *data->output;
    if (out.vertices != nullptr)
        std::memset(out.vertices, value, size_t(out.vertexSize) * data->vertexStride);
    if (out.indices != nullptr)
        for (uint32_t i = 0; i < out.indexSize; ++i)
            out.indices[i] = value;
}

void FillBufferJob(GeometryJobData* data)
{
    const GeometryJobOutput& out = *data->output;
    if (out.vertices != nullptr)
        std::memset(out.vertices, 0x5A, out.vertexSize);
}

class GeometryJobsTests : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // TearDown tests the same parameter, so the job system is destroyed only in the runs that
        // created it.
        if (GetParam())
            CreateJobSystemWithWorkerCount(2, "Mirel Job System", "Worker Thread");
    }
    void TearDown() override
    {
        if (GetParam())
            DestroyJobSystem();
    }
};
} // namespace

TEST_P(GeometryJobsTests, ChunkJobsShareOneChunkAlignedToEachStride)
{
    RecordingGfxDevice device;
    GeometryJobOutput outputs[2];
    GeometryJobData jobs[2];
    jobs[0].fence = device.AllocateGeometryJobFence();
    jobs[1].fence = device.AllocateGeometryJobFence();
    jobs[0].vertexStride = 12;
    jobs[0].vertexCount = 3;
    jobs[0].indexCount = 0;
    jobs[1].vertexStride = 16;
    jobs[1].vertexCount = 2;
    jobs[1].indexCount = 3;
    for (int i = 0; i < 2; ++i)
    {
        // The job writes through this pointer, so the outputs must stay alive until the fence has
        // been synced.
        jobs[i].output = &outputs[i];
        // Values 1 and 2 tell the two jobs' bytes apart, and both from zero.
        jobs[i].userData = reinterpret_cast<void*>(uintptr_t(i + 1));
    }
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(FillJob, jobs, 2, kPrimitiveTriangles, &chunk);
    ASSERT_NE(chunk.vertices, nullptr);
    EXPECT_EQ(outputs[0].vertices, chunk.vertices);
    // The first job ends at byte 36, and the next multiple of the second job's stride of 16 is 48.
    EXPECT_EQ(static_cast<uint8_t*>(outputs[1].vertices) - static_cast<uint8_t*>(chunk.vertices), 48);
    // A job that asks for no indices gets a null pointer and takes no room, so the second job's
    // indices begin at the start of the chunk.
    EXPECT_EQ(outputs[0].indices, nullptr);
    EXPECT_EQ(outputs[1].indices, chunk.indices);

    // Syncing the first fence has to finish the whole batch, since the second job's bytes are read
    // below without its own fence being synced.
    device.SyncGeometryJob(jobs[0].fence);
    EXPECT_FALSE(device.IsGeometryJobFenceValid(jobs[0].fence));
    DynamicVBO& vbo = *device.GetDynamicVBO();
    const DynamicVBOChunkRecord* record = vbo.GetChunkRecord(chunk, false);
    ASSERT_NE(record, nullptr);
    // 48 is the least common multiple of strides 12 and 16. The jobs use 48 + 32 = 80 bytes, which
    // takes two units of 48.
    EXPECT_EQ(record->stride, 48u);
    EXPECT_EQ(record->vertexCount, 2u);
    EXPECT_EQ(record->indexCount, 3u);
    const uint8_t* bytes = static_cast<const uint8_t*>(chunk.vertices);
    // Byte 35 is the last of the first job; 48 and 79 are the first and last of the second.
    EXPECT_EQ(bytes[35], 1);
    EXPECT_EQ(bytes[48], 2);
    EXPECT_EQ(bytes[79], 2);
}

TEST_P(GeometryJobsTests, BufferJobsAreUnmappedWhenSyncedAndStaleFencesDoNothing)
{
    RecordingGfxDevice device;
    GfxBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateBuffer(buffer, 0, 1, 64, nullptr, 0);
    GeometryJobOutput output;
    GeometryJobData job;
    job.fence = device.AllocateGeometryJobFence();
    job.output = &output;
    job.vertexBuffer = buffer;
    // The job owns bytes 16 to 47 of the 64, so byte 15 must still be zero after the sync.
    job.vertexOffset = 16;
    job.vertexBytes = 32;
    device.ClearCalls();
    device.ScheduleGeometryJobs(FillBufferJob, &job, 1);
    EXPECT_NE(output.vertices, nullptr);
    EXPECT_EQ(output.vertexSize, 32u);

    // Kept aside because job.fence is given a new value further down.
    const GeometryJobFence stale = job.fence;
    device.SyncGeometryJob(job.fence);
    EXPECT_EQ(device.CallNames({"BeginBufferWrite", "EndBufferWrite"}),
              (std::vector<std::string>{"BeginBufferWrite", "EndBufferWrite"}));
    EXPECT_EQ((*device.BufferBytes(buffer))[16], 0x5A);
    EXPECT_EQ((*device.BufferBytes(buffer))[15], 0);

    // The entry is reused under a new generation; the old handle must not complete it.
    const GeometryJobFence next = device.AllocateGeometryJobFence();
    // The low 24 bits match, so both handles name the same entry, and the difference between them
    // lies in the bits above.
    EXPECT_EQ(next & 0xFFFFFF, stale & 0xFFFFFF);
    job.fence = next;
    device.ScheduleGeometryJobs(FillBufferJob, &job, 1);
    // Cleared after scheduling, so an EndBufferWrite found from here on comes from a sync.
    device.ClearCalls();
    device.SyncGeometryJob(stale);
    EXPECT_TRUE(device.CallNames({"EndBufferWrite"}).empty());
    EXPECT_TRUE(device.IsGeometryJobFenceValid(next));
    device.SyncAllGeometryJobs();
    EXPECT_EQ(device.CallNames({"EndBufferWrite"}).size(), 1u);
    EXPECT_FALSE(device.IsGeometryJobFenceValid(next));
}

TEST_P(GeometryJobsTests, ABufferJobForTheCallingThreadIsWrittenBeforeTheScheduleReturns)
{
    RecordingGfxDevice device;
    GfxBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateBuffer(buffer, 0, 1, 16, nullptr, 0);
    GeometryJobOutput output;
    GeometryJobData job;
    job.fence = device.AllocateGeometryJobFence();
    job.output = &output;
    job.vertexBuffer = buffer;
    job.vertexBytes = 16;
    job.runOnCallingThread = true;
    // A lambda without captures converts to a plain function pointer, and a static variable can be
    // used in it without being captured.
    static std::thread::id s_Writer;
    device.ScheduleGeometryJobs(
        [](GeometryJobData* data) {
            s_Writer = std::this_thread::get_id();
            FillBufferJob(data);
        },
        &job, 1);
    EXPECT_EQ(s_Writer, std::this_thread::get_id());
    // Still mapped until the fence is synced, which unmaps what the job wrote.
    EXPECT_TRUE(device.IsGeometryJobFenceValid(job.fence));
    device.SyncGeometryJob(job.fence);
    // Byte 15 is the last of the 16 asked for, so this also shows that the job filled its range to
    // the end.
    EXPECT_EQ((*device.BufferBytes(buffer))[15], 0x5A);
    EXPECT_FALSE(device.IsGeometryJobFenceValid(job.fence));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWorkers, GeometryJobsTests, testing::Bool());

TEST(DynamicBatchTests, QuadBatchAsksForTrianglesAndCountsThem)
{
    RecordingGfxDevice device;
    VertexChannelsLayout layout{};
    layout.channels[0] = {0, 0, 0, 3};
    const float quadVertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint16_t quadIndices[4] = {0, 1, 2, 3};
    Matrix4x4f move;
    move.SetIdentity();
    // Element 12 is the x translation, so a vertex at x = 1 ends up at 11 in the batch.
    move[12] = 10;
    // Asks for 8 vertices of 12 bytes and 100 quad indices. Two quads of 4 vertices use up the
    // vertex room, although index room is left.
    device.BeginDynamicBatch(layout, 1, 12, nullptr, 8, 100, kPrimitiveQuads);
    ASSERT_TRUE(device.IsDynamicBatchActive());
    DynamicVBO& vbo = *device.GetDynamicVBO();
    device.DynamicBatchMesh(move, quadVertices, 0, 4, quadIndices, 4, 0);
    device.DynamicBatchMesh(move, quadVertices, 0, 4, quadIndices, 4, 0);
    // Beyond the eight vertices asked for: left out.
    device.DynamicBatchMesh(move, quadVertices, 0, 4, quadIndices, 4, 0);
    // Dropping earlier calls leaves just those made by EndDynamicBatch, whose order is then
    // checked: the world matrix has to be set before the draw.
    device.ClearCalls();
    device.EndDynamicBatch(0);
    EXPECT_FALSE(device.IsDynamicBatchActive());
    EXPECT_EQ(device.CallNames({"SetWorldMatrixAndType", "DrawBuffers"}),
              (std::vector<std::string>{"SetWorldMatrixAndType", "DrawBuffers"}));
    ASSERT_EQ(device.draws.size(), 1u);
    const DrawBuffersRange& range = device.draws[0].ranges[0];
    EXPECT_EQ(range.topology, kPrimitiveTriangles);
    // Each quad of 4 indices becomes two triangles, or 6 indices, so two quads give 12 indices and
    // 4 triangles.
    EXPECT_EQ(range.indexCount, 12u);
    EXPECT_EQ(range.vertexCount, 8u);
    const GfxBatchStats& stats = device.GetFrameStats().dynamicBatch;
    EXPECT_EQ(stats.triangles, 4);
    EXPECT_EQ(stats.objects, 2);
    EXPECT_EQ(stats.vertices, 8);

    // The request was for 100 / 4 * 6 indices, and the second quad's indices follow its vertices.
    auto& generic = static_cast<GenericDynamicVBO&>(vbo);
    const std::vector<uint8_t>& indexBytes = *device.BufferBytes(generic.GetIndexBuffers().back());
    // 100 / 4 * 6 = 150 indices of 2 bytes make 300 bytes; the buffer is sized for the request,
    // not for the 12 indices used.
    EXPECT_EQ(indexBytes.size(), 300u);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(indexBytes.data());
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    const float* positions = reinterpret_cast<const float*>(device.BufferBytes(generic.GetVertexBuffers().back())->data());
    // Float 3 is the x of the second vertex, 1 + 10. The matrix has thus been applied while
    // batching, not left to the draw.
    EXPECT_EQ(positions[3], 11.0f);
}

TEST(DynamicBatchTests, RefusedChunkMakesMeshAndEndDoNothing)
{
    RecordingGfxDevice device;
    // With buffer writes refused, the batch gets no chunk and never becomes active, and the mesh
    // and end calls that follow must cope with that.
    device.bufferWritesSucceed = false;
    VertexChannelsLayout layout{};
    const float vertices[3][3] = {};
    const uint16_t indices[3] = {0, 1, 2};
    device.BeginDynamicBatch(layout, 1, 12, nullptr, 3, 3, kPrimitiveTriangles);
    EXPECT_FALSE(device.IsDynamicBatchActive());
    device.ClearCalls();
    device.DynamicBatchMesh(Matrix4x4f::Identity(), vertices, 0, 3, indices, 3, 0);
    device.EndDynamicBatch(0);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_TRUE(device.CallNames({"SetWorldMatrixAndType"}).empty());
    EXPECT_EQ(device.GetFrameStats().dynamicBatch.draws, 0);
}
