/*
 * Exercises how the device client carries resources to its backend: buffers, textures, vertex
 * declarations, dynamic chunks, skinning and compute objects. A test calls the client, lets Drain
 * replay the written commands on its own thread, and then compares what the backend received with
 * what was sent. Several tests run twice, once through the command stream and once with flags 0,
 * where the client forwards directly. Client objects are proxies, so checks against the backend go
 * through RealBufferOf or RealPoseBufferOf, and in threaded mode only after a Drain.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedBuffer.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/Threaded/ThreadedVertexDeclaration.h"
#include "Tests/Runtime/GfxDevice/Threaded/GfxDeviceClientFixture.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// A named namespace: the test sources of one target are compiled together.
namespace ClientResourcesTests
{
// The device that makes what the plain one leaves null, and keeps the bytes compute calls hand it.
class ResourceDevice : public ObjectMakingGfxDevice
{
public:
    using ObjectMakingGfxDevice::ObjectMakingGfxDevice;

    // Copies the matrices, because the pointer is only known to be good during the call while the
    // test reads them later.
    void UpdateSkinPoseBuffer(GfxSkinPoseBuffer* buffer, const Matrix4x4f* poses, int32_t boneCount) override
    {
        RecordingGfxDevice::UpdateSkinPoseBuffer(buffer, poses, boneCount);
        lastPoses.assign(poses, poses + boneCount);
    }
    void SkinOnGPU(const SkinMeshInfo& skin) override
    {
        RecordingGfxDevice::SkinOnGPU(skin);
        // A shallow copy: the buffer pointers inside still refer to the backend's objects, which
        // is what the skinning test compares.
        lastSkin = skin;
    }
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        // lastBytes is shared by the program code, compute buffer data and constant values, so it
        // holds whichever came last. Check it before the next such call. Null code with size 0
        // gives an empty vector.
        lastBytes.assign(code, code + size);
        // Goes through the object-making base and not the recording one, since that is where a
        // real program comes from for the later dispatch to name.
        return ObjectMakingGfxDevice::CreateComputeProgram(code, size);
    }
    void DispatchComputeProgram(ComputeProgram* program, int32_t x, int32_t y, int32_t z) override
    {
        RecordingGfxDevice::DispatchComputeProgram(program, x, y, z);
        dispatched = program;
    }
    void SetComputeBufferData(int32_t buffer, const void* data, size_t size) override
    {
        RecordingGfxDevice::SetComputeBufferData(buffer, data, size);
        lastBytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outIdentifiers) override
    {
        RecordingGfxDevice::CreateComputeConstantBuffers(count, sizes, outIdentifiers);
        // Makes the backend's identifiers predictable from the sizes: 16 and 32 bytes give 516 and
        // 532. They differ from what the client hands out, so a test can tell whether the worker
        // translated them.
        for (int32_t i = 0; i < count; ++i)
            outIdentifiers[i] = 500 + int32_t(sizes[i]);
    }
    void DestroyComputeConstantBuffers(int32_t count, int32_t* identifiers) override
    {
        RecordingGfxDevice::DestroyComputeConstantBuffers(count, identifiers);
        // Keeps the identifiers as they reached the backend, for comparison with the ones it made.
        destroyedIds.assign(identifiers, identifiers + count);
    }
    void UpdateComputeConstantBuffers(int32_t count, const int32_t* identifiers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindPoints) override
    {
        RecordingGfxDevice::UpdateComputeConstantBuffers(count, identifiers, dirtyMask, data, sizes, offsets,
                                                         bindPoints);
        updatedIds.assign(identifiers, identifiers + count);
        // Keeps only the last block, so count must be at least 1. With offsets {0, 16} and sizes
        // {16, 32} it copies bytes 16 to 47 of the data, which shows that the offsets survived the
        // trip.
        lastBytes.assign(data + offsets[count - 1], data + offsets[count - 1] + sizes[count - 1]);
    }

    std::vector<Matrix4x4f> lastPoses;
    SkinMeshInfo lastSkin;
    ComputeProgram* dispatched = nullptr;
    std::vector<uint8_t> lastBytes;
    std::vector<int32_t> updatedIds;
    std::vector<int32_t> destroyedIds;
};

// Set by MakeBackend and cleared in TearDown. It is a view for the tests, which never delete the
// device through it.
ResourceDevice* g_Backend = nullptr;

// Passed to CreateGfxDeviceClient as the backend factory. It runs during that call, so g_Backend
// is ready when Make goes on to clear the recorded calls.
GfxDevice* MakeBackend(int32_t renderer)
{
    g_Backend = MIREL_NEW(ResourceDevice, kMemGfxDevice, renderer);
    return g_Backend;
}

// Makes bytes whose position can be recognised. The term i * 7 alone repeats every 256 bytes, so i
// >> 8 shifts each further block: with seed 3 the bytes start 3, 10, 17, and byte 256 is 4 instead
// of 3 again. Data displaced by a whole block therefore fails the comparison.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
    return bytes;
}

// Clients over the recording device. Threaded clients here have a worker without its thread:
// Drain() replays on the test's thread everything the client wrote, so each test sees the
// backend's calls in order without waiting.
class ClientResourcesTest : public testing::Test
{
protected:
    // Also called by hand at the end of each pass in the two-mode tests, and then once more by the
    // framework. Clearing m_Client makes that second call do nothing.
    void TearDown() override
    {
        if (m_Client != nullptr)
        {
            // Pending commands, such as deletions written at the end of a test, must reach the
            // backend while the client, its worker and the stream still exist.
            Drain();
            MIREL_DELETE(m_Client, kMemGfxDevice);
        }
        m_Client = nullptr;
        g_Backend = nullptr;
    }
    GfxDeviceClient* Make(uint32_t flags)
    {
        LogCapture quiet;
        m_Client = static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererOpenGLES3x, flags, &MakeBackend));
        // Replays what creating the client wrote and then drops those records, so a test starts
        // with an empty list and m_Executed level with the client's count.
        Drain();
        g_Backend->ClearCalls();
        return m_Client;
    }
    // Both flags are needed: the first makes the client write commands, the second leaves their
    // execution to Drain.
    GfxDeviceClient* MakeRecording() { return Make(kGfxClientThreaded | kGfxClientNoWorkerThread); }
    // Performs every command written so far.
    void Drain()
    {
        // A client without a command stream has nothing to replay, so a test can call Drain the
        // same way in both modes.
        if (m_Client == nullptr || m_Client->GetCommandStream() == nullptr)
            return;
        // Written data has to be submitted before the worker side can read it, and here the reader
        // is this same thread.
        m_Client->GetCommandStream()->WriteSubmitData();
        // One ExecuteCommand per recorded command, no more, since with no other thread writing
        // there would be nothing further to read. The assertion inside leaves only Drain, not the
        // calling test.
        while (m_Executed < m_Client->GetRecordedCommandCount())
        {
            ASSERT_TRUE(m_Client->GetWorker()->ExecuteCommand());
            ++m_Executed;
        }
    }
    uint64_t Written() const { return m_Client->GetRecordedCommandCount(); }
    GfxDeviceClient* m_Client = nullptr;
    // Commands replayed so far for the current client. It carries over between Drain calls, and it
    // must go back to 0 before another client is made in the same test, because the new client's
    // count starts over.
    uint64_t m_Executed = 0;
};

TEST_F(ClientResourcesTest, BufferProxiesAreMadeFilledAndDeletedThreadedAndForwarded)
{
    for (const uint32_t flags : {uint32_t(kGfxClientThreaded | kGfxClientNoWorkerThread), 0u})
    {
        SCOPED_TRACE(flags);
        GfxDeviceClient& client = *Make(flags);
        GfxBuffer* buffer = client.CreateVertexBuffer();
        GfxBuffer* indices = client.CreateIndexBuffer();
        ASSERT_NE(buffer, nullptr);
        // The client keeps its own live list, which holds the proxy; the backend's list, checked
        // further down, holds the real buffer.
        EXPECT_EQ(client.GetLiveBuffers(kGfxBufferVertex), std::vector<GfxBuffer*>{buffer});
        const std::vector<uint8_t> bytes = Pattern(24, 3);
        client.UpdateBuffer(buffer, 1, 2, bytes.size(), bytes.data(), 0);
        // No data, just a size: the backend's buffer must still come out 12 bytes long.
        client.UpdateBuffer(indices, 1, 2, 12, nullptr, 0);
        client.SetBufferName(buffer, "Spline");
        // In threaded mode the real buffers come into being during this replay, so RealBufferOf
        // has to wait until after it.
        Drain();
        GfxBuffer* real = RealBufferOf(buffer);
        ASSERT_NE(g_Backend->BufferBytes(real), nullptr);
        EXPECT_EQ(*g_Backend->BufferBytes(real), bytes);
        EXPECT_EQ(g_Backend->BufferBytes(RealBufferOf(indices))->size(), 12u);
        EXPECT_EQ(g_Backend->GetLiveBuffers(kGfxBufferIndex), std::vector<GfxBuffer*>{RealBufferOf(indices)});
        ASSERT_EQ(g_Backend->CallsOf("SetBufferName").size(), 1u);
        EXPECT_NE(g_Backend->CallsOf("SetBufferName")[0].arguments.find("\"Spline\""), std::string::npos);

        // The proxy goes with the backend's buffer (the sanitizer checks it is freed).
        client.DeleteBuffer(buffer);
        client.DeleteBuffer(indices);
        Drain();
        EXPECT_TRUE(client.GetLiveBuffers(kGfxBufferVertex).empty());
        EXPECT_TRUE(g_Backend->GetLiveBuffers(kGfxBufferVertex).empty());
        EXPECT_EQ(g_Backend->CallsOf("DeleteBuffer").size(), 2u);
        // Ends this client so the next pass makes a fresh one. Both steps are needed, as TearDown
        // does not reset the count of replayed commands.
        TearDown();
        m_Executed = 0;
    }
}

TEST_F(ClientResourcesTest, StagedWritesSendWhatWasWrittenAndTheWorkerRefusesRangesPastTheBuffer)
{
    GfxDeviceClient& client = *MakeRecording();
    GfxBuffer* buffer = client.CreateVertexBuffer();
    client.UpdateBuffer(buffer, 0, 0, 1000, nullptr, 0);
    Drain();
    // Taken after the set-up commands, so the later comparisons count the writes alone.
    const uint64_t before = Written();

    // Offset and size 0: the whole buffer is staged on the client; nothing is written yet.
    uint8_t* staged = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(staged, nullptr);
    EXPECT_EQ(static_cast<ThreadedBuffer*>(buffer)->stagingSize, 1000u);
    EXPECT_EQ(Written(), before);
    const std::vector<uint8_t> bytes = Pattern(1000, 9);
    std::memcpy(staged, bytes.data(), bytes.size());
    // Sends the staged bytes as one command and gives up the staging block, which is why staged
    // must not be used after this.
    client.EndBufferWrite(buffer, 1000);
    EXPECT_EQ(static_cast<ThreadedBuffer*>(buffer)->staging, nullptr);
    Drain();
    EXPECT_EQ(*g_Backend->BufferBytes(RealBufferOf(buffer)), bytes);

    // Nothing written: nothing sent, and the block is given back.
    ASSERT_NE(client.BeginBufferWrite(buffer, 100, 10), nullptr);
    client.EndBufferWrite(buffer, 0);
    EXPECT_EQ(static_cast<ThreadedBuffer*>(buffer)->staging, nullptr);
    EXPECT_EQ(static_cast<ThreadedBuffer*>(buffer)->stagingSize, 0u);
    // The one extra command is the 1000-byte write. Neither BeginBufferWrite call nor the
    // abandoned write added any.
    EXPECT_EQ(Written(), before + 1);

    // 16 bytes at offset 16 of a 24-byte buffer: refused by the worker, the buffer unchanged.
    GfxBuffer* small = client.CreateVertexBuffer();
    const std::vector<uint8_t> original = Pattern(24, 1);
    client.UpdateBuffer(small, 0, 0, original.size(), original.data(), 0);
    Drain();
    g_Backend->ClearCalls();
    // The client stages the block without objecting, though 16 + 16 = 32 exceeds the 24 bytes. The
    // range is judged when the worker replays the write.
    uint8_t* tail = static_cast<uint8_t*>(client.BeginBufferWrite(small, 16, 16));
    ASSERT_NE(tail, nullptr);
    std::memset(tail, 0xEE, 16);
    {
        // The capture has to span Drain as well, since the refusal is logged during the replay.
        LogCapture log;
        client.EndBufferWrite(small, 16);
        Drain();
        EXPECT_NE(log.Text().find("Illegal offset/size in BeginBufferWrite()"), std::string::npos);
    }
    EXPECT_EQ(*g_Backend->BufferBytes(RealBufferOf(small)), original);
    // The range is rejected before the backend is asked to map anything, so not even a failed
    // attempt is recorded.
    EXPECT_TRUE(g_Backend->CallsOf("BeginBufferWrite").empty());
    client.DeleteBuffer(buffer);
    client.DeleteBuffer(small);
}

TEST_F(ClientResourcesTest, UploadByAddressCarriesOnlyTheAddress)
{
    GfxDeviceClient& client = *MakeRecording();
    const std::vector<uint8_t> pixels = Pattern(4096, 5);
    constexpr TextureId kTexture = 0xABCD;
    client.UploadTexture2D(kTexture, kTexDim2D, pixels.data(), pixels.size(), 32, 32, 4, 1, 1, 0);
    // Serves as a landmark: finding its id straight after the address proves that no pixel data
    // was put in between.
    client.AddSetPassCall();
    client.GetCommandStream()->WriteSubmitData();

    // The id, the 40-byte record, the 8-aligned address, and at once the next command.
    const uint8_t* ring = client.GetCommandStream()->GetBuffer();
    size_t at = 0;
    // Steps through the first 256 bytes in 4-byte words, because creating the client may have
    // written commands ahead of this one.
    for (; at + 8 <= 256; at += 4)
    {
        uint32_t words[2];
        std::memcpy(words, ring + at, 8);
        // Both the command id and the texture have to match, so a stray word equal to the id is
        // not taken for the command.
        if (words[0] == kGfxCmd_UploadTexture2D && words[1] == kTexture)
            break;
    }
    ASSERT_LT(at + 8, 256u);
    // Passes the 4-byte id and the 40-byte record, then rounds up to a multiple of 8. For at = 0
    // that is 44 rounded to 48; for at = 4 it is exactly 48.
    const size_t addressAt = (at + 4 + 40 + 7) & ~size_t(7);
    uint64_t address = 0;
    std::memcpy(&address, ring + addressAt, 8);
    EXPECT_EQ(address, uint64_t(reinterpret_cast<uintptr_t>(pixels.data())));
    uint32_t next = 0;
    std::memcpy(&next, ring + addressAt + 8, 4);
    EXPECT_EQ(next, uint32_t(kGfxCmd_AddSetPassCall));

    Drain();
    ASSERT_EQ(g_Backend->CallsOf("UploadTexture2D").size(), 1u);
    char text[32];
    // Builds the address text the way the recorder prints pointers, so it can be searched for in
    // the arguments.
    std::snprintf(text, sizeof(text), "%p", static_cast<const void*>(pixels.data()));
    EXPECT_NE(g_Backend->CallsOf("UploadTexture2D")[0].arguments.find(text), std::string::npos);
}

TEST_F(ClientResourcesTest, DeclarationsAreAskedOncePerLayoutAndDrawsReachTheBackendWithRealObjects)
{
    for (const uint32_t flags : {uint32_t(kGfxClientThreaded | kGfxClientNoWorkerThread), 0u})
    {
        SCOPED_TRACE(flags);
        GfxDeviceClient& client = *Make(flags);
        VertexChannelsLayout layout{};
        layout.channels[0] = {0, 0, 0, 3};
        VertexChannelsLayout other = layout;
        // One more channel is enough to make this a different layout, which must get a declaration
        // of its own.
        other.channels[1] = {0, 12, 0, 3};
        const uint64_t before = m_Client->GetRecordedCommandCount();
        VertexDeclaration* declaration = client.GetVertexDeclaration(layout);
        EXPECT_EQ(client.GetVertexDeclaration(layout), declaration);
        EXPECT_NE(client.GetVertexDeclaration(other), declaration);
        // Three requests but two layouts: the repeated one is answered by the client from what it
        // already has. When forwarding, nothing is written at all.
        EXPECT_EQ(Written() - before, flags != 0 ? 2u : 0u);

        GfxBuffer* a = client.CreateVertexBuffer();
        GfxBuffer* b = client.CreateVertexBuffer();
        const VertexStreamSource streams[2] = {{a, 12}, {b, 8}};
        DrawBuffersRange ranges[2];
        ranges[0].vertexCount = 3;
        ranges[1].firstVertex = 3;
        ranges[1].vertexCount = 6;
        ranges[1].topology = kPrimitiveLines;
        client.DrawBuffers(nullptr, streams, 2, ranges, 2, declaration, 0x5);
        {
            LogCapture log;
            // One stream more than the limit. The draw is refused with a message, and the single
            // recorded draw checked below shows it never reached the backend.
            const VertexStreamSource five[5] = {{a, 4}, {a, 4}, {a, 4}, {a, 4}, {a, 4}};
            client.DrawBuffers(nullptr, five, 5, ranges, 1, declaration, 0x1);
            EXPECT_NE(log.Text().find("at most 4"), std::string::npos);
        }
        Drain();
        // Holds in both modes, so the reuse of declarations does not depend on the command stream.
        EXPECT_EQ(g_Backend->CallsOf("GetVertexDeclaration").size(), 2u);
        ASSERT_EQ(g_Backend->draws.size(), 1u);
        const RecordingGfxDevice::Draw& draw = g_Backend->draws[0];
        EXPECT_EQ(draw.indexBuffer, nullptr);
        ASSERT_EQ(draw.streams.size(), 2u);
        EXPECT_EQ(draw.streams[0].buffer, RealBufferOf(a));
        EXPECT_EQ(draw.streams[1].buffer, RealBufferOf(b));
        EXPECT_EQ(draw.streams[1].stride, 8);
        ASSERT_EQ(draw.ranges.size(), 2u);
        EXPECT_EQ(draw.ranges[1].vertexCount, 6u);
        EXPECT_EQ(draw.ranges[1].topology, kPrimitiveLines);
        // The first declaration the backend made belongs to the first layout asked for. The
        // client's own handle has been exchanged for it on the way.
        EXPECT_EQ(draw.declaration, &g_Backend->declarations[0]);
        EXPECT_EQ(draw.channels, 0x5u);
        client.DeleteBuffer(a);
        client.DeleteBuffer(b);
        TearDown();
        m_Executed = 0;
    }
}

TEST_F(ClientResourcesTest, DynamicChunksSendOnlyWhatCanBeDrawn)
{
    GfxDeviceClient& client = *MakeRecording();
    DynamicVBO* vbo = client.GetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    // The cast gives access to the staged byte and index counts, which the general interface does
    // not offer.
    auto* threaded = static_cast<ThreadedDynamicVBO*>(vbo);
    ShaderChannelBindings bindings;
    bindings.channelMask = 1;

    // Indices reserved but none written: the chunk cannot be drawn, nothing travels.
    DynamicVBOChunkHandle handle;
    const uint64_t before = Written();
    ASSERT_TRUE(vbo->GetChunk(16, 4, 6, kPrimitiveTriangles, handle));
    EXPECT_NE(handle.vertices, nullptr);
    EXPECT_NE(handle.indices, nullptr);
    vbo->ReleaseChunk(handle, 4, 0);
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(threaded->GetStagedVertexBytes(), 0u);
    EXPECT_EQ(threaded->GetStagedIndexCount(), 0u);
    // Releasing with no vertices leaves nothing to draw either, so the DrawChunk after it must not
    // write a command.
    vbo->ReleaseChunk(handle, 0, 0);
    vbo->DrawChunk(handle, bindings, 1, nullptr, nullptr, 0);
    EXPECT_EQ(Written(), before);

    // 100 vertices without indices: the bytes reach the backend's own chunk and are drawn there.
    VertexChannelsLayout layout{};
    VertexDeclaration* declaration = client.GetVertexDeclaration(layout);
    ASSERT_TRUE(vbo->GetChunk(32, 100, 0, kPrimitiveTriangles, handle));
    EXPECT_EQ(handle.indices, nullptr);
    // 100 vertices of 32 bytes each, filling the requested chunk exactly.
    const std::vector<uint8_t> vertices = Pattern(3200, 11);
    std::memcpy(handle.vertices, vertices.data(), vertices.size());
    vbo->ReleaseChunk(handle, 100, 0);
    // While timed, the draw marks the target it renders to.
    client.SetBackBufferActive();
    client.BeginStatsTimer();
    vbo->DrawChunk(handle, bindings, 1, declaration, nullptr, 0);
    // Checked before Drain on purpose: the client marks its own surface while recording the draw,
    // without waiting for the backend.
    EXPECT_EQ(AsClientSurface(client.GetBackBufferColorSurface())->loadState, kSurfaceLoadRendered);
    client.EndStatsTimer();
    Drain();
    ASSERT_EQ(g_Backend->draws.size(), 1u);
    const RecordingGfxDevice::Draw& draw = g_Backend->draws[0];
    ASSERT_EQ(draw.streams.size(), 1u);
    const std::vector<uint8_t>* drawn = g_Backend->BufferBytes(draw.streams[0].buffer);
    ASSERT_NE(drawn, nullptr);
    // The backend's dynamic buffer may be larger than the chunk, so only its first 3200 bytes are
    // compared.
    ASSERT_GE(drawn->size(), vertices.size());
    EXPECT_TRUE(std::equal(vertices.begin(), vertices.end(), drawn->begin()));
    ASSERT_EQ(draw.ranges.size(), 1u);
    EXPECT_EQ(draw.ranges[0].vertexCount, 100u);
    EXPECT_EQ(draw.declaration, &g_Backend->declarations[0]);

    // An invalid backend drops a committed chunk and its draw, and the stream stays in step.
    g_Backend->valid = false;
    g_Backend->ClearCalls();
    // 256 vertices of 40 bytes make 10240 bytes that the worker must still read past although it
    // does not use them.
    ASSERT_TRUE(vbo->GetChunk(40, 256, 0, kPrimitiveTriangles, handle));
    vbo->ReleaseChunk(handle, 256, 0);
    vbo->DrawChunk(handle, bindings, 1, declaration, nullptr, 0);
    // A probe for the stream position: were the dropped chunk's bytes left unread, the worker
    // would take them for the next command and this call would not arrive.
    client.AddSetPassCall();
    Drain();
    EXPECT_TRUE(g_Backend->draws.empty());
    EXPECT_EQ(g_Backend->CallsOf("AddSetPassCall").size(), 1u);
    // Restored because TearDown replays whatever is still pending on this backend.
    g_Backend->valid = true;
}

TEST_F(ClientResourcesTest, GeometryJobsFillStagedBuffersThatTravelAtTheirFence)
{
    GfxDeviceClient& client = *MakeRecording();
    GfxBuffer* buffer = client.CreateVertexBuffer();
    // The buffer gets its 64 bytes first, so the job's output has somewhere to go when it is sent.
    client.UpdateBuffer(buffer, 0, 0, 64, nullptr, 0);
    GeometryJobOutput output;
    GeometryJobData job;
    job.fence = client.AllocateGeometryJobFence();
    // The job finds its destination through this record, so output and job, both locals here, must
    // stay alive until the fence has been synchronised.
    job.output = &output;
    job.vertexBuffer = buffer;
    job.vertexBytes = 64;
    client.ScheduleGeometryJobs(
        [](GeometryJobData* data) {
            // Points at staging memory on the client's side, not at the backend's buffer; the
            // bytes move across when the fence is reached.
            auto* out = static_cast<uint8_t*>(data->output->vertices);
            // Writes 1 to 64 and no zero, so a byte that was never filled cannot pass for a
            // written one.
            for (int i = 0; i < 64; ++i)
                out[i] = uint8_t(i + 1);
        },
        &job, 1);
    // Waits for the job and sends its output. Without it Drain would have no vertex data to
    // replay.
    client.SyncGeometryJob(job.fence);
    Drain();
    const std::vector<uint8_t>& bytes = *g_Backend->BufferBytes(RealBufferOf(buffer));
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[63], 64);
    client.DeleteBuffer(buffer);
}

TEST_F(ClientResourcesTest, SkinningPassesRealObjectsAndPosesThreadedAndForwarded)
{
    for (const uint32_t flags : {uint32_t(kGfxClientThreaded | kGfxClientNoWorkerThread), 0u})
    {
        SCOPED_TRACE(flags);
        GfxDeviceClient& client = *Make(flags);
        GfxSkinPoseBuffer* poses = client.CreateSkinPoseBuffer();
        GfxBuffer* source = client.CreateVertexBuffer();
        GfxBuffer* destination = client.CreateVertexBuffer();
        Matrix4x4f bones[3];
        for (int i = 0; i < 3; ++i)
        {
            bones[i].SetIdentity();
            // Gives each bone a different value, so the check on the third matrix also proves that
            // the order and the count survived.
            bones[i].m_Data[12] = float(i);
        }
        client.UpdateSkinPoseBuffer(poses, bones, 3);
        // Comes from the client's own object and is already right before Drain. The backend's pose
        // buffer reports 0 in this suite, so 3 cannot have come from there.
        EXPECT_EQ(poses->GetBoneCapacity(), 3);
        SkinMeshInfo skin;
        skin.source = {source, 24};
        skin.destination = destination;
        skin.poseBuffer = poses;
        skin.vertexCount = 7;
        skin.bonesPerVertex = 2;
        skin.channelMask = 3;
        skin.lastThisFrame = true;
        client.SkinOnGPU(skin);
        Drain();
        ASSERT_EQ(g_Backend->poseBuffers.size(), 1u);
        // The backend's object sits behind the client's handle, and the skinning call below must
        // carry the former.
        EXPECT_EQ(RealPoseBufferOf(poses), &g_Backend->poseBuffers[0]);
        ASSERT_EQ(g_Backend->lastPoses.size(), 3u);
        EXPECT_EQ(g_Backend->lastPoses[2].m_Data[12], 2.0f);
        const SkinMeshInfo& got = g_Backend->lastSkin;
        EXPECT_EQ(got.source.buffer, RealBufferOf(source));
        EXPECT_EQ(got.source.stride, 24);
        EXPECT_EQ(got.destination, RealBufferOf(destination));
        EXPECT_EQ(got.poseBuffer, &g_Backend->poseBuffers[0]);
        // Left unset in the request; translating the other pointers must not turn a null one into
        // something else.
        EXPECT_EQ(got.boneBuffer, nullptr);
        EXPECT_EQ(got.vertexCount, 7);
        EXPECT_EQ(got.bonesPerVertex, 2);
        EXPECT_EQ(got.channelMask, 3u);
        EXPECT_TRUE(got.lastThisFrame);
        client.DeleteSkinPoseBuffer(poses);
        client.DeleteBuffer(source);
        client.DeleteBuffer(destination);
        Drain();
        EXPECT_EQ(g_Backend->CallsOf("DeleteSkinPoseBuffer").size(), 1u);
        TearDown();
        m_Executed = 0;
    }
}

TEST_F(ClientResourcesTest, ComputeWorkTravelsWithClientHandlesResolvedOnTheWorker)
{
    GfxDeviceClient& client = *MakeRecording();
    // Compute data always travels streamed, even 16 bytes: size word, one chunk, the marker.
    const std::vector<uint8_t> data = Pattern(16, 2);
    client.SetComputeBufferData(4, data.data(), data.size());
    client.GetCommandStream()->WriteSubmitData();
    const uint8_t* ring = client.GetCommandStream()->GetBuffer();
    for (size_t at = 0; at + 4 <= 256; at += 4)
    {
        uint32_t word = 0;
        std::memcpy(&word, ring + at, 4);
        if (word != kGfxCmd_SetComputeBufferData)
            continue;
        // Passes the first 8 bytes of the command, rounds up to 8 and skips 12 more to reach the
        // data: for at = 0 that is byte 20, for at = 4 byte 28. The marker is then expected right
        // behind the 16 data bytes.
        const size_t chunk = ((at + 8 + 7) & ~size_t(7)) + 8 + 4;
        EXPECT_EQ(std::memcmp(ring + chunk, data.data(), 16), 0);
        std::memcpy(&word, ring + chunk + 16, 4);
        EXPECT_EQ(word, InterThreadStream::kStreamingChunkMarker);
        break;
    }
    Drain();
    EXPECT_EQ(g_Backend->lastBytes, data);

    const std::vector<uint8_t> code = Pattern(100, 7);
    ComputeProgram* program = client.CreateComputeProgram(code.data(), code.size());
    ASSERT_NE(program, nullptr);
    // The dispatch is written before the backend has made the program. It can name the client's
    // handle because the creation is replayed first.
    client.DispatchComputeProgram(program, 2, 3, 4);
    const uint32_t sizes[2] = {16, 32};
    int32_t ids[2] = {};
    client.CreateComputeConstantBuffers(2, sizes, ids);
    // The client hands out identifiers at once, nonzero and distinct, without waiting for the
    // backend to create anything.
    EXPECT_NE(ids[0], 0);
    EXPECT_NE(ids[0], ids[1]);
    const std::vector<uint8_t> values = Pattern(48, 4);
    const uint32_t offsets[2] = {0, 16};
    const int32_t bindPoints[2] = {0, 1};
    // The mask 3 sets bits 0 and 1, marking both buffers as changed.
    client.UpdateComputeConstantBuffers(2, ids, 3, values.data(), sizes, offsets, bindPoints);
    Drain();
    // The second block alone, bytes 16 to 47 of the values, since the backend keeps the last one.
    EXPECT_EQ(g_Backend->lastBytes, std::vector<uint8_t>(values.begin() + 16, values.end()));
    EXPECT_EQ(g_Backend->dispatched, &g_Backend->programs[0]);
    // The backend's own numbers, 500 + 16 and 500 + 32, so the worker has replaced the client's
    // identifiers.
    EXPECT_EQ(g_Backend->updatedIds, (std::vector<int32_t>{516, 532}));

    client.DestroyComputeConstantBuffers(2, ids);
    // The caller's identifiers are zeroed immediately, even though the backend's buffers are not
    // destroyed until the replay.
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 0);
    client.DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
    ComputeProgram* none = nullptr;
    // Destroying a null program and dispatching one both have to be dropped on the client, without
    // a command.
    const uint64_t before = Written();
    client.DestroyComputeProgram(none);
    client.DispatchComputeProgram(nullptr, 1, 1, 1);
    EXPECT_EQ(Written(), before);
    Drain();
    EXPECT_EQ(g_Backend->destroyedIds, (std::vector<int32_t>{516, 532}));
    EXPECT_EQ(g_Backend->CallsOf("DestroyComputeProgram").size(), 1u);
}

// What each operation of this family does while the calling thread holds the backend: family S
// reaches the backend there and writes nothing, family T still writes its command. (A worker
// without its thread: one with its thread would perform the threaded commands at once, on the
// backend the calling thread holds.)
TEST_F(ClientResourcesTest, WhileTheBackendIsHeldSerialisedOperationsForwardAndThreadedOnesRecord)
{
    MakeRecording();
    GfxDeviceClient& client = *m_Client;
    GfxBuffer* buffer = client.CreateVertexBuffer();
    GfxSkinPoseBuffer* poses = client.CreateSkinPoseBuffer();
    // Forwarded operations need the backend's real buffer, which must therefore exist before the
    // calling thread takes the backend over.
    Drain();
    Matrix4x4f bone;
    // Besides being a pose, this matrix is a handy block of 64 readable bytes for the uploads
    // below, which take at most 16.
    bone.SetIdentity();
    VertexChannelsLayout layout{};
    struct Operation
    {
        const char* name;
        char family;
        std::function<void()> call;
    };
    // Filled by the CreateComputeProgram entry and used by the DestroyComputeProgram entry after
    // it, so the order of the table matters.
    ComputeProgram* program = nullptr;
    const std::vector<Operation> operations = {
        {"CreateIndexBuffer", 'S', [&] { client.DeleteBuffer(client.CreateIndexBuffer()); }},
        {"UpdateBuffer", 'S', [&] { client.UpdateBuffer(buffer, 0, 0, 8, &bone, 0); }},
        {"BeginBufferWrite", 'S',
         [&] { client.EndBufferWrite(buffer, client.BeginBufferWrite(buffer, 0, 8) ? 8 : 0); }},
        {"SetBufferName", 'S', [&] { client.SetBufferName(buffer, "b"); }},
        {"SetTextureName", 'S', [&] { client.SetTextureName(3, "t"); }},
        {"RegisterNativeTexture", 'S', [&] { client.RegisterNativeTexture(3, &bone, kTexDim2D); }},
        {"UnregisterNativeTexture", 'S', [&] { client.UnregisterNativeTexture(3); }},
        {"SetComputeBufferData", 'S', [&] { client.SetComputeBufferData(1, &bone, 16); }},
        {"CopyComputeBufferCount", 'S', [&] { client.CopyComputeBufferCount(1, 2, 0); }},
        {"SetRandomWriteTargetBuffer", 'S', [&] { client.SetRandomWriteTargetBuffer(0, 1); }},
        {"ClearRandomWriteTargets", 'S', [&] { client.ClearRandomWriteTargets(); }},
        {"CreateComputeProgram", 'S', [&] { program = client.CreateComputeProgram(nullptr, 0); }},
        {"DestroyComputeProgram", 'S', [&] { client.DestroyComputeProgram(program); }},
        {"CreateComputeBuffer", 'S', [&] { client.CreateComputeBuffer(9, 4, 4, 0); }},
        {"DestroyComputeBuffer", 'S', [&] { client.DestroyComputeBuffer(9); }},
        {"DrawNullGeometryIndirect", 'S', [&] { client.DrawNullGeometryIndirect(0, 1, 0); }},
        {"GetVertexDeclaration", 'T', [&] { client.GetVertexDeclaration(layout); }},
        {"DrawBuffers", 'T', [&] { client.DrawBuffers(nullptr, nullptr, 0, nullptr, 0, nullptr, 0); }},
        {"AddStaticBatchStats", 'T', [&] { client.AddStaticBatchStats(1, 2, 3); }},
        {"AddDynamicBatchStats", 'T', [&] { client.AddDynamicBatchStats(1, 2, 3); }},
        {"AddSetPassCall", 'T', [&] { client.AddSetPassCall(); }},
        {"UpdateSkinPoseBuffer", 'T', [&] { client.UpdateSkinPoseBuffer(poses, &bone, 1); }},
        {"AdvanceDynamicVBOFrame", 'T', [&] { client.AdvanceDynamicVBOFrame(5); }},
    };
    client.AcquireContextOwnership();
    for (const Operation& operation : operations)
    {
        SCOPED_TRACE(operation.name);
        g_Backend->ClearCalls();
        const uint64_t before = Written();
        operation.call();
        if (operation.family == 'S')
        {
            EXPECT_EQ(Written(), before);
            const std::vector<std::string> names = g_Backend->CallNames();
            // Looks for the name among all the calls, because an entry may make several; the first
            // one, for example, both creates and deletes an index buffer.
            EXPECT_NE(std::find(names.begin(), names.end(), operation.name), names.end());
        }
        else
        {
            // At least one command, not exactly one, so an operation is free to write more. Its
            // absence from the backend's calls shows that it was not forwarded.
            EXPECT_GT(Written(), before);
            EXPECT_TRUE(g_Backend->CallsOf(operation.name).empty());
        }
    }
    // The backend must be given back before Drain, since replaying the recorded commands uses it.
    client.ReleaseContextOwnership();
    client.DeleteSkinPoseBuffer(poses);
    client.DeleteBuffer(buffer);
    Drain();
    // The commands held back during ownership now arrive, once each. Clearing the calls in the
    // loop did not lose them, as they had not yet been performed.
    EXPECT_EQ(g_Backend->CallsOf("AdvanceDynamicVBOFrame").size(), 1u);
    EXPECT_EQ(g_Backend->CallsOf("UpdateSkinPoseBuffer").size(), 1u);
}
} // namespace ClientResourcesTests
