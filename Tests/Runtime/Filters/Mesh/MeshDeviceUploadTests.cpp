#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mesh_device_upload_tests
{
namespace
{
constexpr uint32_t kPosition = 1u << kShaderChannelVertex;
constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
constexpr uint32_t kUV1 = 1u << kShaderChannelTexCoord1;
constexpr uint32_t kTangent = 1u << kShaderChannelTangent;

class MeshDeviceUploadTest : public MeshTest
{
protected:
    MeshDeviceUploadTest() : m_DefaultChannels(GetGraphicsCaps().defaultChannelMask) { SetGfxDevice(&device); }
    ~MeshDeviceUploadTest() override
    {
        GetGraphicsCaps().defaultChannelMask = m_DefaultChannels;
        SetGfxDevice(nullptr);
    }

    // count vertices with the channels of mask laid out in the streams given, each channel's
    // values from its vertex number.
    Mesh& MakeStreamedMesh(uint32_t count, uint32_t mask, const StreamMasks& split)
    {
        Mesh& mesh = MakeMesh();
        mesh.ResizeVertices(count, mask, 0, kDefaultChannelFormats, split);
        std::vector<Vector3f> positions(count);
        for (uint32_t i = 0; i < count; ++i)
            positions[i] = Vector3f(float(i), 0, 0);
        mesh.SetVertices(positions.data(), count);
        if (mask & kColor)
        {
            std::vector<ColorRGBA32> colors(count, ColorRGBA32(10, 20, 30, 255));
            mesh.SetColors32(colors.data(), count);
        }
        if (mask & kUV0)
        {
            std::vector<float> uv(count * 2, 0.25f);
            mesh.SetUV(0, uv.data(), count);
        }
        return mesh;
    }

    static std::string Text(const void* pointer)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", pointer);
        return text;
    }
    // The buffers UpdateBuffer was given since the calls were last cleared, in order.
    std::vector<std::string> Updated() const
    {
        std::vector<std::string> buffers;
        for (const GfxDeviceCall& call : device.CallsOf("UpdateBuffer"))
            buffers.push_back(call.arguments.substr(0, call.arguments.find(',')));
        return buffers;
    }
    size_t Deletions(const void* buffer) const
    {
        size_t count = 0;
        for (const GfxDeviceCall& call : device.CallsOf("DeleteBuffer"))
            count += call.arguments == Text(buffer) ? 1 : 0;
        return count;
    }
    std::vector<uint16_t> IndicesOf(GfxBuffer* buffer)
    {
        const std::vector<uint8_t>* bytes = device.BufferBytes(buffer);
        std::vector<uint16_t> indices(bytes != nullptr ? bytes->size() / 2 : 0);
        if (!indices.empty())
            std::memcpy(indices.data(), bytes->data(), indices.size() * 2);
        return indices;
    }

    RecordingGfxDevice device;

private:
    int32_t m_DefaultChannels;
};

const StreamMasks kTwoStreams = {kPosition | kNormal | kTangent, kColor | kUV0 | kUV1, 0, 0};
} // namespace

TEST_F(MeshDeviceUploadTest, StripsAndQuadsUploadTheirTriangleListsAfterTheMeshsIndices)
{
    struct Case
    {
        const char* name;
        int topology;
        std::vector<int32_t> indices;
        std::vector<uint16_t> lists;
    };
    const Case cases[] = {
        // Odd triangles of a strip swap their first two indices; triangles with a repeated index go.
        {"strip of four", kPrimitiveTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"strip with a repeat", kPrimitiveTriangleStrip, {0, 1, 1, 2, 3}, {1, 2, 3}},
        {"two quads", kPrimitiveQuads, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"triangles need none", kPrimitiveTriangles, {0, 1, 2}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = MakeStreamedMesh(8, kPosition, kDefaultStreamSplit);
        ASSERT_TRUE(mesh.SetTriangles(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, 0));
        device.ClearCalls();
        mesh.UploadToDevice();
        std::vector<uint16_t> expected(c.indices.begin(), c.indices.end());
        expected.insert(expected.end(), c.lists.begin(), c.lists.end());
        EXPECT_EQ(IndicesOf(mesh.GetSharedRenderingData()->indexBuffer), expected);
        if (!c.lists.empty())
        {
            const SubMeshDrawRange range = mesh.GetSubMeshDrawRange(0, c.topology == kPrimitiveTriangleStrip);
            EXPECT_EQ(range.topology, kPrimitiveTriangles);
            EXPECT_EQ(range.firstByte, c.indices.size() * 2);
            EXPECT_EQ(range.indexCount, c.lists.size());
        }
        // The mesh's own bytes go to the device as they are, marked as staying valid; a copy with
        // the lists is a temporary.
        const std::vector<GfxDeviceCall> updates = device.CallsOf("UpdateBuffer");
        ASSERT_FALSE(updates.empty());
        const std::string& indexUpdate = updates.back().arguments;
        EXPECT_EQ(indexUpdate.substr(indexUpdate.rfind(' ') + 1), c.lists.empty() ? "1" : "0");
    }
}

TEST_F(MeshDeviceUploadTest, VerticesWithoutIndicesDrawWithoutAnIndexBuffer)
{
    Mesh& mesh = MakeStreamedMesh(3, kPosition, kDefaultStreamSplit);
    MeshDrawRecord record;
    EXPECT_TRUE(mesh.PrepareDrawBuffers(record, kPosition, nullptr));
    EXPECT_EQ(record.indexBuffer, nullptr);
    EXPECT_EQ(record.streamCount, 1);
    EXPECT_EQ(device.CallsOf("CreateIndexBuffer").size(), 0u);
    // Indices removed again give their buffer back.
    const int32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetTriangles(triangle, 3, 0, kPrimitiveTriangles, 0));
    ASSERT_TRUE(mesh.PrepareDrawBuffers(record, kPosition, nullptr));
    GfxBuffer* indices = record.indexBuffer;
    ASSERT_NE(indices, nullptr);
    ASSERT_TRUE(mesh.SetTriangles(nullptr, 0, 0, kPrimitiveTriangles, 0));
    EXPECT_TRUE(mesh.PrepareDrawBuffers(record, kPosition, nullptr));
    EXPECT_EQ(record.indexBuffer, nullptr);
    EXPECT_EQ(Deletions(indices), 1u);
}

TEST_F(MeshDeviceUploadTest, OnlyTheStreamsOfChangedChannelsUpload)
{
    Mesh& mesh = MakeStreamedMesh(4, kPosition | kColor, kTwoStreams);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh.SetTriangles(triangles, 6, 0, kPrimitiveTriangles, 0));
    mesh.UploadToDevice();
    const SharedMeshRenderingData& rendering = *mesh.GetSharedRenderingData();
    const std::string positions = Text(rendering.streams[0].buffer);
    const std::string colors = Text(rendering.streams[1].buffer);
    const std::string indices = Text(rendering.indexBuffer);
    ASSERT_NE(rendering.streams[1].buffer, nullptr);

    struct Case
    {
        const char* name;
        void (*edit)(Mesh&);
        std::vector<std::string> uploaded;
    };
    const Case cases[] = {
        {"colours",
         [](Mesh& m) {
             const ColorRGBA32 red[4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
             m.SetColors32(red, 4);
         },
         {colors}},
        {"positions",
         [](Mesh& m) {
             const Vector3f moved[4] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
             m.SetVertices(moved, 4);
         },
         {positions}},
        {"indices",
         [](Mesh& m) {
             const int32_t flipped[6] = {0, 2, 1, 0, 3, 2};
             m.SetTriangles(flipped, 6, 0, kPrimitiveTriangles, 0);
         },
         {indices}},
        {"nothing", [](Mesh&) {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.edit(mesh);
        device.ClearCalls();
        MeshDrawRecord record;
        ASSERT_TRUE(mesh.PrepareDrawBuffers(record, kPosition | kColor, nullptr));
        EXPECT_EQ(Updated(), c.uploaded);
    }
    // The colour stream on the device holds the last colours.
    const std::vector<uint8_t>& bytes = *device.BufferBytes(mesh.GetSharedRenderingData()->streams[1].buffer);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
}

TEST_F(MeshDeviceUploadTest, AReplacedRecordKeepsTheBuffersItHoldsUntilItIsReleased)
{
    Mesh& mesh = MakeStreamedMesh(4, kPosition | kColor, kTwoStreams);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh.SetTriangles(triangles, 6, 0, kPrimitiveTriangles, 0));
    mesh.UploadToDevice();
    // A render node holds the record while the mesh changes.
    SharedMeshRenderingData* held = mesh.AcquireSharedRenderingData();
    GfxBuffer* positions = held->streams[0].buffer;
    GfxBuffer* colors = held->streams[1].buffer;

    // The edit gives the mesh a new record over the same buffers.
    const ColorRGBA32 red[4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    mesh.SetColors32(red, 4);
    mesh.UploadToDevice();
    const SharedMeshRenderingData* current = mesh.GetSharedRenderingData();
    EXPECT_NE(current, held);
    EXPECT_EQ(current->streams[1].buffer, colors);
    EXPECT_EQ(current->vertexFormat, held->vertexFormat);

    // Colours removed: the new record lets the colour buffer go, the held one still draws from it.
    mesh.RemoveChannel(kShaderChannelColor);
    mesh.UploadToDevice();
    EXPECT_EQ(mesh.GetSharedRenderingData()->streams[1].buffer, nullptr);
    EXPECT_EQ(Deletions(colors), 0u);
    ASSERT_NE(device.BufferBytes(colors), nullptr);
    EXPECT_EQ(held->streams[1].buffer, colors);

    // More vertices: the held record keeps the old bytes, the mesh writes a buffer of its own.
    std::vector<Vector3f> more(8, Vector3f(7, 7, 7));
    mesh.SetVertices(more.data(), 8);
    mesh.UploadToDevice();
    EXPECT_NE(mesh.GetSharedRenderingData()->streams[0].buffer, positions);
    ASSERT_NE(device.BufferBytes(positions), nullptr);
    EXPECT_EQ(device.BufferBytes(positions)->size(), 4u * held->streams[0].stride);

    // The last holder deletes.
    held->Release();
    EXPECT_EQ(Deletions(colors), 1u);
    EXPECT_EQ(Deletions(positions), 1u);
    EXPECT_EQ(device.BufferBytes(colors), nullptr);

    // A mesh destroyed while its record is held: the holder sees no buffers, and they are gone.
    held = mesh.AcquireSharedRenderingData();
    GfxBuffer* last = held->streams[0].buffer;
    Destroy(mesh);
    EXPECT_EQ(held->streams[0].buffer, nullptr);
    EXPECT_EQ(held->indexBuffer, nullptr);
    EXPECT_EQ(held->vertexFormat, nullptr);
    EXPECT_EQ(Deletions(last), 1u);
    held->Release();
}

TEST_F(MeshDeviceUploadTest, IdenticalLayoutsShareTheirVertexFormat)
{
    Mesh& a = MakeStreamedMesh(4, kPosition | kUV0, kDefaultStreamSplit);
    Mesh& b = MakeStreamedMesh(9, kPosition | kUV0, kDefaultStreamSplit);
    Mesh& c = MakeStreamedMesh(4, kPosition | kUV0, kTwoStreams);
    a.UploadToDevice();
    b.UploadToDevice();
    c.UploadToDevice();
    const VertexFormat* format = a.GetSharedRenderingData()->vertexFormat;
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(b.GetSharedRenderingData()->vertexFormat, format);
    ASSERT_NE(c.GetSharedRenderingData()->vertexFormat, nullptr);
    EXPECT_NE(c.GetSharedRenderingData()->vertexFormat->GetID(), format->GetID());
    EXPECT_EQ(format, GetVertexFormatCache()->GetVertexFormat(a.GetVertexData().GetChannels()));
}

TEST_F(MeshDeviceUploadTest, DrawRecordsBindStreamsDefaultsAndTheDeclarationLayout)
{
    GetGraphicsCaps().defaultChannelMask = int32_t(kNormal | kColor | kTangent);
    // Texture coordinates 0 only, drawn with a pass that reads 0 and 1: 1 reads 0's entry.
    Mesh& uvOnly = MakeStreamedMesh(4, kPosition | kUV0, kDefaultStreamSplit);
    MeshDrawRecord record;
    ASSERT_TRUE(uvOnly.PrepareDrawBuffers(record, kPosition | kUV0 | kUV1, nullptr));
    const VertexChannelsLayout::Channel& uv0 = record.layout.channels[kShaderChannelTexCoord0];
    const VertexChannelsLayout::Channel& uv1 = record.layout.channels[kShaderChannelTexCoord1];
    EXPECT_EQ(uv1.stream, uv0.stream);
    EXPECT_EQ(uv1.offset, uv0.offset);
    EXPECT_EQ(uv1.format, uv0.format);
    EXPECT_EQ(uv1.dimension, uv0.dimension);
    EXPECT_EQ(record.streamCount, 1);

    // No normals or tangents, both asked for: one kind-1 default stream serves both; colour
    // adds a kind-0 one.
    Mesh& bare = MakeStreamedMesh(4, kPosition, kDefaultStreamSplit);
    struct Case
    {
        uint32_t requested;
        int32_t streams;
        std::vector<VertexStreamSource> defaults;
    };
    const Case cases[] = {
        {kPosition | kNormal | kTangent, 2, {device.GetDefaultVertexStream(1, 4)}},
        {kPosition | kNormal | kTangent | kColor,
         3,
         {device.GetDefaultVertexStream(1, 4), device.GetDefaultVertexStream(0, 4)}},
        {kPosition | kUV0, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        ASSERT_TRUE(bare.PrepareDrawBuffers(record, c.requested, nullptr));
        ASSERT_EQ(record.streamCount, c.streams);
        for (size_t i = 0; i < c.defaults.size(); ++i)
        {
            EXPECT_EQ(record.streams[1 + i].buffer, c.defaults[i].buffer);
            EXPECT_EQ(record.streams[1 + i].stride, 8);
        }
        // The declaration reads every default from the stream the record binds for its kind.
        if (c.requested & kNormal)
        {
            EXPECT_EQ(record.layout.channels[kShaderChannelNormal].stream, 1);
            EXPECT_EQ(record.layout.channels[kShaderChannelTangent].stream, 1);
            EXPECT_EQ(record.layout.channels[kShaderChannelTangent].offset, 4);
        }
    }
    // A texture coordinate served by a lower one takes no default stream, even where the device
    // has defaults for it: the normal's stream stays the one the declaration names.
    GetGraphicsCaps().defaultChannelMask = int32_t(kNormal | kUV1);
    ASSERT_TRUE(uvOnly.PrepareDrawBuffers(record, kPosition | kNormal | kUV0 | kUV1, nullptr));
    EXPECT_EQ(record.streamCount, 2);
    EXPECT_EQ(record.streams[1].buffer, device.GetDefaultVertexStream(1, 4).buffer);
    EXPECT_EQ(record.layout.channels[kShaderChannelNormal].stream, 1);
    GetGraphicsCaps().defaultChannelMask = int32_t(kNormal | kColor | kTangent);

    // A stream without channels between used ones is bound empty, so the streams keep the
    // numbers the declaration reads them by.
    Mesh& gap = MakeStreamedMesh(4, kPosition | kColor, {kPosition, 0, kColor, 0});
    ASSERT_TRUE(gap.PrepareDrawBuffers(record, kPosition | kColor, nullptr));
    const uint8_t colorStream = gap.GetVertexData().GetChannel(kShaderChannelColor).stream;
    EXPECT_EQ(colorStream, 2);
    EXPECT_EQ(record.streamCount, colorStream + 1);
    EXPECT_EQ(record.layout.channels[kShaderChannelColor].stream, colorStream);
    EXPECT_EQ(record.streams[1].buffer, nullptr);
    EXPECT_NE(record.streams[colorStream].buffer, nullptr);

    // A node's record, its additional streams appended for the channels the mesh lacks: the
    // declaration still reads the mesh's own channels, the colour from the additional stream.
    Mesh& colors = MakeStreamedMesh(4, kPosition | kColor, kDefaultStreamSplit);
    colors.UploadToDevice();
    bare.UploadToDevice();
    const SharedMeshRenderingData& own = *bare.GetSharedRenderingData();
    ASSERT_TRUE(own.PrepareDrawBuffers(kPosition | kUV0, record, false));
    ASSERT_TRUE(colors.GetSharedRenderingData()->PrepareDrawBuffers(kColor, record, true));
    EXPECT_EQ(record.streamCount, 2);
    EXPECT_EQ(record.channels & (kPosition | kColor), kPosition | kColor);
    EXPECT_EQ(record.layout.channels[kShaderChannelColor].stream, 1);

    // Flag bit 0 fills the streams alone.
    ASSERT_TRUE(bare.PrepareDrawBuffers(record, kPosition | kColor, nullptr, 0));
    MeshDrawRecord streamsOnly;
    ASSERT_TRUE(bare.PrepareDrawBuffers(streamsOnly, kPosition | kColor, nullptr, 1));
    EXPECT_EQ(streamsOnly.streamCount, 1);
    EXPECT_EQ(streamsOnly.channels, 0u);
}

TEST_F(MeshDeviceUploadTest, DrawRecordsHoldFourStreamsAtMost)
{
    // Three streams and an additional mesh of two: four are bound, and no channel reads a fifth.
    Mesh& three = MakeStreamedMesh(4, kPosition | kColor | kUV0, {kPosition, kColor, kUV0, 0});
    Mesh& two = MakeStreamedMesh(4, kPosition | kUV1, {kPosition, kUV1, 0, 0});
    std::vector<float> uv(8, 0.5f);
    two.SetUV(1, uv.data(), 4);
    MeshDrawRecord record;
    ASSERT_TRUE(three.PrepareDrawBuffers(record, kPosition | kColor | kUV0 | kUV1, &two));
    EXPECT_EQ(record.streamCount, 4);
    EXPECT_TRUE(record.streamsDropped);
    for (const VertexChannelsLayout::Channel& channel : record.layout.channels)
    {
        EXPECT_TRUE(channel.dimension == 0 || channel.stream < 4);
    }
    // The additional mesh's position replaces the mesh's; its uv1 found no stream.
    EXPECT_EQ(record.layout.channels[kShaderChannelVertex].stream, 3);
    EXPECT_EQ(record.channels & kUV1, 0u);
}

TEST_F(MeshDeviceUploadTest, AMeshThatGaveUpItsCPUDataIsUploadedOnlyWhenAsked)
{
    Mesh& mesh = MakeQuad();
    mesh.SetIsReadable(false);
    mesh.InitializeAfterLoad(0);
    const SharedMeshRenderingData& before = *mesh.GetSharedRenderingData();
    GfxBuffer* vertices = before.streams[0].buffer;
    GfxBuffer* indices = before.indexBuffer;
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    ASSERT_EQ(mesh.GetVertexData().GetDataPtr(), nullptr);

    // An edit marks the mesh, but a draw has nothing to upload from.
    mesh.MarkDataDirty(kShaderChannelsAll, true);
    device.ClearCalls();
    MeshDrawRecord record;
    EXPECT_TRUE(mesh.PrepareDrawBuffers(record, kPosition, nullptr));
    EXPECT_TRUE(Updated().empty());
    EXPECT_EQ(mesh.GetStateFlags() & 3, 3);
    // An explicit upload runs, and keeps the device copy of what the mesh no longer holds.
    mesh.UploadToDevice();
    EXPECT_EQ(mesh.GetStateFlags() & 3, 0);
    EXPECT_TRUE(Updated().empty());
    EXPECT_EQ(mesh.GetSharedRenderingData()->streams[0].buffer, vertices);
    EXPECT_EQ(mesh.GetSharedRenderingData()->indexBuffer, indices);
    EXPECT_EQ(device.CallsOf("DeleteBuffer").size(), 0u);
}

TEST_F(MeshDeviceUploadTest, SkinBuffersHoldTheWeightsOfEachInfluenceCount)
{
    Mesh& mesh = MakeQuad();
    EXPECT_EQ(mesh.GetSkinBuffer(4), nullptr);
    std::vector<BoneInfluence> weights(4);
    for (BoneInfluence& w : weights)
    {
        w.weight[0] = 0.75f;
        w.weight[1] = 0.25f;
        w.boneIndex[0] = 2;
        w.boneIndex[1] = 5;
    }
    ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), 4));
    struct Case
    {
        int influences;
        size_t bytes;
    };
    const Case cases[] = {{4, 4 * 32}, {2, 4 * 16}, {1, 4 * 4}};
    std::vector<GfxBuffer*> made;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.influences);
        GfxBuffer* buffer = mesh.GetSkinBuffer(c.influences);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(device.BufferBytes(buffer)->size(), c.bytes);
        EXPECT_EQ(mesh.GetSkinBuffer(c.influences), buffer);
        made.push_back(buffer);
    }
    int32_t firstBone;
    std::memcpy(&firstBone, device.BufferBytes(made[2])->data(), 4);
    EXPECT_EQ(firstBone, 2);
    // New vertices make them stale: the next upload deletes all three.
    const Vector3f moved[4] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    mesh.SetVertices(moved, 4);
    mesh.UploadToDevice();
    for (GfxBuffer* buffer : made)
        EXPECT_EQ(Deletions(buffer), 1u);
}
} // namespace mesh_device_upload_tests
