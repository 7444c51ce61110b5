/*
 * Exercises the per-frame vertex and index chunks of the dynamic VBO on a device that records its
 * buffers and draws. A chunk passes through GetChunk, which hands out write pointers, then
 * ReleaseChunk with the counts really written, then DrawChunk, all within one frame. Advancing the
 * frame invalidates the handles and lets the space be reused. The tests read the outcome from the
 * chunk's record, from the buffer bytes and from the recorded draws.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Gives access to members beyond the DynamicVBO interface, such as GetVertexBuffers. The cast is
// unchecked, so the device's VBO has to be a GenericDynamicVBO. Tests that choose a mode or
// minimum sizes set them on the device before calling this.
GenericDynamicVBO& VBOOf(RecordingGfxDevice& device)
{
    return *static_cast<GenericDynamicVBO*>(device.GetDynamicVBO());
}

ShaderChannelBindings PositionOnly()
{
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    return bindings;
}
} // namespace

TEST(DynamicVBOTests, QuadsWithoutIndicesBecomeATriangleListAtRelease)
{
    RecordingGfxDevice device;
    DynamicVBO& vbo = VBOOf(device);
    DynamicVBOChunkHandle chunk;
    // The arguments are stride, vertex count, index count and primitive. With no indices asked
    // for, the index pointer stays null and the quad indices are generated at release: 4 vertices
    // make one quad, hence 6 indices.
    ASSERT_TRUE(vbo.GetChunk(12, 4, 0, kPrimitiveQuads, chunk));
    EXPECT_NE(chunk.vertices, nullptr);
    EXPECT_EQ(chunk.indices, nullptr);
    vbo.ReleaseChunk(chunk, 4, 0);
    const DynamicVBOChunkRecord* record = vbo.GetChunkRecord(chunk, false);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->hasIndices);
    EXPECT_EQ(record->primitive, kPrimitiveTriangles);
    EXPECT_EQ(record->indexCount, 6u);
    ASSERT_NE(record->indexBuffer, nullptr);
    const std::vector<uint8_t>& bytes = *device.BufferBytes(record->indexBuffer);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(bytes.data());
    // Each quad is split along the diagonal from its first to its third vertex.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST(DynamicVBOTests, QuadIndicesTheProducerWroteAreConvertedAndNeverReadPastTheScratch)
{
    RecordingGfxDevice device;
    DynamicVBO& vbo = VBOOf(device);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 8, 4, kPrimitiveQuads, chunk));
    ASSERT_NE(chunk.indices, nullptr);
    // Starting at 4 tells converted indices from generated ones, which would start at 0.
    const uint16_t quad[4] = {4, 5, 6, 7};
    std::copy(quad, quad + 4, chunk.indices);
    // More indices claimed than were asked for: only the whole quads of the scratch count.
    vbo.ReleaseChunk(chunk, 8, 9);
    const DynamicVBOChunkRecord* record = vbo.GetChunkRecord(chunk, false);
    // Nine indices would hold two whole quads and give 12, but the four requested hold one and
    // give 6.
    EXPECT_EQ(record->indexCount, 6u);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(device.BufferBytes(record->indexBuffer)->data());
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
}

TEST(DynamicVBOTests, HandlesAreValidOnlyInTheirFrame)
{
    RecordingGfxDevice device;
    DynamicVBO& vbo = VBOOf(device);
    DynamicVBOChunkHandle none;
    EXPECT_FALSE(vbo.IsChunkValid(none));
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, kPrimitiveTriangles, chunk));
    EXPECT_TRUE(vbo.IsChunkValid(chunk));
    const uint32_t oldTag = chunk.frameTag;
    // The static AdvanceFrame yields the new frame's tag, and the device passes it on to its VBO.
    // A handle is valid only while its own tag matches.
    device.AdvanceDynamicVBOFrame(DynamicVBO::AdvanceFrame());
    EXPECT_FALSE(vbo.IsChunkValid(chunk));
    // An outdated handle may be passed in again: it is treated as a new request and receives the
    // current tag and a new id.
    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, kPrimitiveTriangles, chunk));
    EXPECT_TRUE(vbo.IsChunkValid(chunk));
    EXPECT_NE(chunk.frameTag, oldTag);
    // The per-frame counter restarted: the new chunk is the frame's first.
    EXPECT_EQ(chunk.id, 0u);
}

TEST(DynamicVBOTests, PackedModeSharesABufferAndGrowsByPowersOfTwo)
{
    RecordingGfxDevice device;
    // In this mode chunks are packed into shared buffers, whose minimum sizes are set below: 1 MiB
    // for vertices and 64 KiB for indices.
    device.dynamicVBOMode = 2;
    device.dynamicVBOMinVertexBytes = 0x100000;
    device.dynamicVBOMinIndexBytes = 0x10000;
    GenericDynamicVBO& vbo = VBOOf(device);
    device.AdvanceDynamicVBOFrame(DynamicVBO::AdvanceFrame());

    DynamicVBOChunkHandle a, b, c;
    ASSERT_TRUE(vbo.GetChunk(24, 3, 0, kPrimitiveTriangles, a));
    vbo.ReleaseChunk(a, 3, 0);
    ASSERT_TRUE(vbo.GetChunk(24, 2, 0, kPrimitiveTriangles, b));
    vbo.ReleaseChunk(b, 2, 0);
    ASSERT_EQ(vbo.GetVertexBuffers().size(), 1u);
    EXPECT_EQ(vbo.GetVertexBuffers()[0]->size, 0x100000u);
    // The first chunk took 3 * 24 = 72 bytes, so the second starts there. The write pointers must
    // lie the same distance apart as the offsets in the buffer.
    EXPECT_EQ(vbo.GetChunkRecord(b, false)->vertexByteOffset, 72u);
    EXPECT_EQ(static_cast<uint8_t*>(b.vertices) - static_cast<uint8_t*>(a.vertices), 72);

    // 1.5 MiB does not fit behind them: the next buffer, at 2 MiB, from offset 0.
    ASSERT_TRUE(vbo.GetChunk(24, 0x180000 / 24, 0, kPrimitiveTriangles, c));
    vbo.ReleaseChunk(c, 0x180000 / 24, 0);
    ASSERT_EQ(vbo.GetVertexBuffers().size(), 2u);
    EXPECT_EQ(vbo.GetVertexBuffers()[1]->size, 0x200000u);
    EXPECT_EQ(vbo.GetChunkRecord(c, false)->vertexByteOffset, 0u);

    // A new frame reuses the space from the start of buffer 0.
    device.AdvanceDynamicVBOFrame(DynamicVBO::AdvanceFrame());
    DynamicVBOChunkHandle d;
    ASSERT_TRUE(vbo.GetChunk(24, 1, 0, kPrimitiveTriangles, d));
    // The pointer is the same as in the previous frame, so a producer still writing through an old
    // handle's pointer would overwrite the new chunk.
    EXPECT_EQ(d.vertices, a.vertices);
}

TEST(DynamicVBOTests, AHandleAskedAgainInItsFrameGetsAFreshRecord)
{
    RecordingGfxDevice device;
    DynamicVBO& vbo = VBOOf(device);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, chunk));
    vbo.ReleaseChunk(chunk, 3, 3);
    const uint32_t id = chunk.id;
    // The second request in the same frame keeps the id but asks for no indices. The index buffer
    // of the first request must not survive in the record, or the draw would be indexed with
    // outdated data.
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, chunk));
    vbo.ReleaseChunk(chunk, 3, 0);
    EXPECT_EQ(chunk.id, id);
    EXPECT_EQ(vbo.GetChunkRecord(chunk, false)->indexBuffer, nullptr);
    vbo.DrawChunk(chunk, PositionOnly(), 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].indexBuffer, nullptr);
}

TEST(DynamicVBOTests, RefusedBufferSpaceGivesNullPointersAndDrawsNothing)
{
    RecordingGfxDevice device;
    device.bufferWritesSucceed = false;
    DynamicVBO& vbo = VBOOf(device);
    DynamicVBOChunkHandle chunk;
    // A caller has to check the result before writing, because both pointers are null after a
    // refusal. Drawing such a chunk is harmless and issues no call.
    EXPECT_FALSE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, chunk));
    EXPECT_EQ(chunk.vertices, nullptr);
    EXPECT_EQ(chunk.indices, nullptr);
    EXPECT_FALSE(vbo.WasLastChunkGranted());
    vbo.DrawChunk(chunk, PositionOnly(), 1, nullptr, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());
}

TEST(DynamicVBOTests, DrawsTheWholeChunkOrARangeInVerticesOfTheStride)
{
    RecordingGfxDevice device;
    device.dynamicVBOMode = 2;
    device.dynamicVBOMinVertexBytes = 0x10000;
    DynamicVBO& vbo = VBOOf(device);
    device.AdvanceDynamicVBOFrame(DynamicVBO::AdvanceFrame());
    DynamicVBOChunkHandle first, chunk;
    // This chunk only pushes the next one away from the buffer's start: 4 * 24 = 96 bytes, so the
    // next begins at vertex 96 / 24 = 4.
    ASSERT_TRUE(vbo.GetChunk(24, 4, 0, kPrimitiveTriangles, first));
    vbo.ReleaseChunk(first, 4, 0);
    ASSERT_TRUE(vbo.GetChunk(24, 6, 0, kPrimitiveTriangles, chunk));
    vbo.ReleaseChunk(chunk, 6, 0);

    vbo.DrawChunk(chunk, PositionOnly(), 1, nullptr, nullptr, 0);
    // The 48 is a byte offset within the chunk and the 3 a vertex count. 48 / 24 = 2 vertices are
    // added to the chunk's first vertex 4, which gives 6.
    const DynamicVBOChunkRange range{24, 48, 3, 0, 0};
    vbo.DrawChunk(chunk, PositionOnly(), 1, nullptr, &range, 1);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].ranges[0].firstVertex, 4u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 6u);
    EXPECT_EQ(device.draws[0].streams[0].stride, 24);
    // Two vertices after the chunk's first.
    EXPECT_EQ(device.draws[1].ranges[0].firstVertex, 6u);
    EXPECT_EQ(device.draws[1].ranges[0].vertexCount, 3u);
}

TEST(DynamicVBOTests, ZeroVerticesReleasedDrawsNothingAndMissingChannelsGetDefaultStreams)
{
    RecordingGfxDevice device;
    DynamicVBO& vbo = VBOOf(device);
    DynamicVBOChunkHandle empty, chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, empty));
    // Space for three vertices was granted, but the count given at release decides what is drawn.
    vbo.ReleaseChunk(empty, 0, 0);
    vbo.DrawChunk(empty, PositionOnly(), 1, nullptr, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());

    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, chunk));
    vbo.ReleaseChunk(chunk, 3, 0);
    ShaderChannelBindings withNormals = PositionOnly();
    // The chunk supplies no normals or colours here, yet the program's inputs 1 and 2 still need a
    // source, so the draw carries three streams.
    withNormals.Bind(kShaderChannelNormal, 2);
    withNormals.Bind(kShaderChannelColor, 1);
    vbo.DrawChunk(chunk, withNormals, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].streams.size(), 3u);
}

TEST(DynamicVBOTests, DestructionDeletesItsBuffersThroughTheDevice)
{
    RecordingGfxDevice device;
    {
        // The inner scope ends the VBO while the device is still alive, which its destructor
        // relies on to delete the buffers.
        GenericDynamicVBO vbo(device, 1, 0, 0);
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, chunk));
        vbo.ReleaseChunk(chunk, 3, 3);
        EXPECT_EQ(device.GetLiveBuffers(kGfxBufferVertex).size() + device.GetLiveBuffers(kGfxBufferIndex).size(), 2u);
        // Clearing the record here leaves only the destructor's calls to compare: one deletion for
        // the vertex buffer and one for the index buffer.
        device.ClearCalls();
    }
    EXPECT_EQ(device.CallNames(), (std::vector<std::string>{"DeleteBuffer", "DeleteBuffer"}));
    EXPECT_TRUE(device.GetLiveBuffers(kGfxBufferVertex).empty());
}
