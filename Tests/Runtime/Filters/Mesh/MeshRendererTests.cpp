/*
 * Runs mesh renderers against a recording graphics device and checks what they pass on at each
 * stage: the mesh link, the local bounds, the vertex streams gathered for a draw, the render node
 * with its callbacks, and the stored form. A renderer adds a node to the queue, the node holds
 * counted references to mesh data, and the node's callback turns these into draws that the device
 * records. The fixture installs the device before a test body makes its meshes. On teardown it
 * releases nodes and records first, then the objects, then the device.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One bit for each shader channel, so masks combine with | and channel c is present when mask &
// (1u << c) is not zero.
constexpr uint32_t kPosition = 1u << kShaderChannelVertex;
constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
constexpr uint32_t kTangent = 1u << kShaderChannelTangent;
// What the device of these tests defaults, as the OpenGL ES device does: normals, colours, tangents.
constexpr int32_t kDeviceDefaults = int32_t(kNormal | kColor | kTangent);

// Mesh renderers on the recording device.
class MeshRendererTest : public MeshTest
{
protected:
    // The capabilities are shared by all tests in the process. The old mask is saved before the
    // body overwrites it and put back in the destructor, or later tests would run with these
    // defaults.
    MeshRendererTest() : m_SavedDefaults(GetGraphicsCaps().defaultChannelMask)
    {
        // The device member is already constructed when this body runs, so its address can be
        // installed here. Buffers the test's meshes upload then come from the recording device.
        SetGfxDevice(&device);
        GetGraphicsCaps().defaultChannelMask = kDeviceDefaults;
    }
    ~MeshRendererTest() override
    {
        // Queue nodes and held records count references to mesh data, so they let go first, while
        // the objects and the device still exist. The members themselves are destroyed only after
        // this body ends.
        queue.Cleanup();
        for (MeshRenderData& data : m_Held)
            data.Release();
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
        // The hidden objects renderers reach for (a batched renderer's identity transform, the
        // material of an empty slot) go with each test.
        DestroyObjectHighLevel(&Renderer::GetIdentityTransform()->GetGameObject());
        DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
        GetGraphicsCaps().defaultChannelMask = m_SavedDefaults;
        // The meshes go after the device: their buffers went with it.
        SetGfxDevice(nullptr);
    }

    // Makes the renderer by itself, without adding it to a game object, which is enough for tests
    // that call it directly. Tests that need a transform or a filter beside it use AddComponent. A
    // null mesh leaves the reference unset.
    MeshRenderer& MakeRenderer(Mesh* mesh = nullptr)
    {
        auto& renderer = static_cast<MeshRenderer&>(MakeObject(MeshRenderer::kClassID));
        if (mesh != nullptr)
            renderer.SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        return renderer;
    }
    GameObject& MakeGameObject()
    {
        GameObject& gameObject = CreateGameObject("mesh", "Transform", nullptr);
        // Teardown destroys every object in this list through its raw pointer, so a test must not
        // destroy one of them itself.
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    // A quad with the channels of mask; split puts each channel in a stream of its own.
    Mesh& MakeQuadWith(uint32_t mask, bool split = false)
    {
        Mesh& mesh = MakeQuad();
        // Without split the whole mask goes into stream 0, with the channels interleaved in one
        // buffer.
        StreamMasks streams = {mask, 0, 0, 0};
        if (split)
        {
            int stream = 0;
            for (uint32_t& s : streams)
                s = 0;
            // Channels take streams in the order of their index, one each, until kMaxVertexStreams
            // is reached; a channel beyond that gets no stream. A mask of position, normal, colour
            // and first texture coordinate gives four streams of one channel each.
            for (int c = 0; c < kShaderChannelCount; ++c)
                if ((mask & (1u << c)) != 0 && stream < kMaxVertexStreams)
                    streams[stream++] = 1u << c;
        }
        mesh.ResizeVertices(4, mask, mask & ~kPosition, kDefaultChannelFormats, streams);
        // Uploaded here so that the device buffers exist at once: tests compare them by pointer
        // with what a draw gathers.
        mesh.UploadToDevice();
        return mesh;
    }
    // A filled record, released with the fixture.
    const MeshRenderData& DataOf(Mesh& mesh, Mesh* additional = nullptr, GfxBuffer* replacement = nullptr)
    {
        // The returned reference points into a vector, which may move its elements as it grows.
        // Another call can invalidate the reference from an earlier one, so each test here takes
        // just one record.
        m_Held.emplace_back();
        FillMeshRenderData(m_Held.back(), mesh, additional, 0, replacement);
        return m_Held.back();
    }
    // Counts the recorded calls of one name; a test calls ClearCalls first when it wants to count
    // a single step.
    int Count(const std::string& name) const { return int(device.CallsOf(name).size()); }

    // Declared before the queue and the held records, so it is destroyed after them.
    RecordingGfxDevice device;
    RenderNodeQueue queue;

private:
    int32_t m_SavedDefaults;
    std::vector<GameObject*> m_GameObjects;
    std::vector<MeshRenderData> m_Held;
};

// Compares the four fields without stopping at the first mismatch, so one run reports all that
// differ. An expected value of {1, 4, 2, 4} means stream 1, byte offset 4, format 2 and four
// components.
void ExpectChannel(const MeshBuffers& buffers, int channel, const VertexChannelsLayout::Channel& expected)
{
    const VertexChannelsLayout::Channel& got = buffers.layout.channels[channel];
    EXPECT_EQ(got.stream, expected.stream) << "channel " << channel;
    EXPECT_EQ(got.offset, expected.offset) << "channel " << channel;
    EXPECT_EQ(got.format, expected.format) << "channel " << channel;
    EXPECT_EQ(got.dimension, expected.dimension) << "channel " << channel;
}
} // namespace

// --- The mesh reference ---

TEST_F(MeshRendererTest, SetSharedMeshResolvesJoinsTheUserListAndKeepsBatchIndicesForTheSameMesh)
{
    Mesh& first = MakeQuad();
    Mesh& second = MakeQuad();
    MeshRenderer& renderer = MakeRenderer(&first);
    EXPECT_EQ(renderer.GetCachedMesh(), &first);
    EXPECT_EQ(renderer.GetSharedMeshID(), first.GetInstanceID());
    EXPECT_TRUE(renderer.IsInMeshUserList());
    EXPECT_EQ(first.GetUserCount(), 1u);

    renderer.SetMaterialCount(2);
    // The list has an entry for each material slot, so setting slot 1 of two makes it two long.
    // Having indices also makes the renderer part of a static batch, whose key is the mesh's
    // instance id; without them the key is 0.
    renderer.SetSubsetIndex(1, 0);
    ASSERT_FALSE(renderer.GetSubsetIndices().empty());
    EXPECT_EQ(renderer.GetStaticBatchKey(), first.GetInstanceID());
    // The mesh already cached: the batch's sub-set indices stay.
    renderer.SetSharedMesh(PPtr<Mesh>(first.GetInstanceID()));
    EXPECT_EQ(renderer.GetSubsetIndices().size(), 2u);
    // Another mesh: they named the old mesh's sub-meshes, so they go, and the user lists follow.
    renderer.SetSharedMesh(PPtr<Mesh>(second.GetInstanceID()));
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    EXPECT_EQ(renderer.GetStaticBatchKey(), 0);
    EXPECT_EQ(first.GetUserCount(), 0u);
    EXPECT_EQ(second.GetUserCount(), 1u);
    // An id that names nothing leaves no mesh and no link.
    renderer.SetSharedMesh(PPtr<Mesh>(0));
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_FALSE(renderer.IsInMeshUserList());
}

TEST_F(MeshRendererTest, ADestroyedMeshLeavesNoCachedMeshAndADestroyedRendererLeavesTheList)
{
    Mesh& mesh = MakeQuad();
    MeshRenderer& renderer = MakeRenderer(&mesh);
    // The renderer outlives its mesh here, so the mesh has to clear the renderer's link as it
    // goes. Without a mesh the renderer adds no node and reports -1.
    Destroy(mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.AddToRenderNodeQueue(queue, -1, -1, 0), -1);

    Mesh& other = MakeQuad();
    MeshRenderer& gone = MakeRenderer(&other);
    // The other way round: the renderer goes first and must take itself off the mesh's list, or
    // the edit below would notify a destroyed object.
    Destroy(gone);
    EXPECT_EQ(other.GetUserCount(), 0u);
    // Still safe to edit: nobody is told.
    const Vector3f moved[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    other.SetVertices(moved, 4);
}

TEST_F(MeshRendererTest, AFilterAddedBeforeOrAfterItsRendererGivesItTheMesh)
{
    Mesh& mesh = MakeQuad();
    for (const bool filterFirst : {true, false})
    {
        SCOPED_TRACE(filterFirst ? "filter first" : "renderer first");
        GameObject& gameObject = MakeGameObject();
        MeshFilter* filter = nullptr;
        MeshRenderer* renderer = nullptr;
        if (filterFirst)
        {
            filter = static_cast<MeshFilter*>(AddComponent(gameObject, MeshFilter::kClassID));
            ASSERT_NE(filter, nullptr);
            filter->SetSharedMesh(mesh.GetInstanceID());
            // The filter already holds its mesh at this point, so adding the renderer has to fetch
            // it from the filter.
            renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, MeshRenderer::kClassID));
        }
        else
        {
            renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, MeshRenderer::kClassID));
            filter = static_cast<MeshFilter*>(AddComponent(gameObject, MeshFilter::kClassID));
            ASSERT_NE(filter, nullptr);
            // Neither component had a mesh when it was added, so this call has to pass the mesh on
            // to the renderer on the same game object.
            filter->SetSharedMesh(mesh.GetInstanceID());
        }
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetSharedMeshID(), mesh.GetInstanceID());
        EXPECT_EQ(renderer->GetCachedMesh(), &mesh);

        // The filter hands the same mesh again after a load: the static batch's indices stay.
        renderer->SetSubsetIndex(0, 0);
        ASSERT_FALSE(renderer->GetSubsetIndices().empty());
        filter->InitializeAfterLoad(0);
        filter->SetSharedMesh(mesh.GetInstanceID());
        EXPECT_FALSE(renderer->GetSubsetIndices().empty());
    }
}

TEST_F(MeshRendererTest, MeshEditsMarkTheBoundsForRecomputation)
{
    Mesh& mesh = MakeQuad();
    GameObject& gameObject = MakeGameObject();
    auto& renderer = *static_cast<MeshRenderer*>(AddComponent(gameObject, MeshRenderer::kClassID));
    renderer.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    AABB bounds;
    // Read once before the edit, so that the renderer has worked out a box that the edit must then
    // make stale. The unit quad has an extent of 0.5.
    renderer.GetLocalAABB(bounds);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 0.5f);
    // The vertices now span x 0..4, so both the centre and the extent become 2.
    const Vector3f wide[4] = {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}};
    mesh.SetVertices(wide, 4);
    mesh.RecalculateBounds();
    renderer.GetLocalAABB(bounds);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 2.0f);
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 2.0f);
    // Without a mesh the box is empty.
    renderer.SetSharedMesh(PPtr<Mesh>(0));
    renderer.GetLocalAABB(bounds);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 0.0f);
}

// --- Bounds ---

TEST_F(MeshRendererTest, LocalBoundsFollowTheSubMeshesTheMaterialsDrawAndSkipMissingOnes)
{
    // Sub-mesh 0 spans x 0..1, sub-mesh 1 spans x 10..11 (z 0), over eight vertices.
    Mesh& mesh = MakeMesh();
    const Vector3f positions[8] = {{0, 0, 0},  {1, 0, 0},  {1, 1, 0},  {0, 1, 0},
                                   {10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}};
    mesh.SetVertices(positions, 8);
    mesh.SetSubMeshCount(2);
    const int32_t near[6] = {0, 1, 2, 0, 2, 3};
    // Indices count from the start of the mesh's vertices, not from the sub-mesh's own, so the
    // second quad uses 4 to 7.
    const int32_t far[6] = {4, 5, 6, 4, 6, 7};
    ASSERT_TRUE(mesh.SetTrianglesFromScript(near, 6, 0));
    ASSERT_TRUE(mesh.SetTrianglesFromScript(far, 6, 1));
    struct Case
    {
        const char* name;
        std::vector<uint32_t> subsets;
        float centerX;
        float extentX;
    };
    // Sub-mesh 1 alone spans x 10..11, which gives centre 10.5 and extent 0.5. Joined with
    // sub-mesh 0 the span is 0..11, so centre and extent are both 5.5, the same as for the whole
    // mesh. When no index names a sub-mesh, the box is zero in size and sits at the origin.
    const Case cases[] = {
        {"no batch indices: the whole mesh", {}, 5.5f, 5.5f},
        {"one material: its sub-mesh", {1}, 10.5f, 0.5f},
        {"two materials: both sub-meshes", {0, 1}, 5.5f, 5.5f},
        {"an index past the sub-meshes adds nothing", {1, 7}, 10.5f, 0.5f},
        {"one material past the sub-meshes: empty", {9}, 0.0f, 0.0f},
        {"all past the sub-meshes: empty", {5, 0xFFFFFFFFu}, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshRenderer& renderer = MakeRenderer(&mesh);
        // A case without indices still gets one material slot. Its index list stays empty, and
        // that selects the box of the whole mesh.
        renderer.SetMaterialCount(int32_t(std::max<size_t>(c.subsets.size(), 1)));
        // The cast turns 0xFFFFFFFF into -1, which has to be skipped like an index past the two
        // sub-meshes.
        for (size_t i = 0; i < c.subsets.size(); ++i)
            renderer.SetSubsetIndex(int32_t(i), int32_t(c.subsets[i]));
        AABB bounds;
        MeshRenderer::CalculateLocalAABB(bounds, renderer, mesh);
        EXPECT_FLOAT_EQ(bounds.m_Center.x, c.centerX);
        EXPECT_FLOAT_EQ(bounds.m_Extent.x, c.extentX);
        EXPECT_FLOAT_EQ(bounds.m_Extent.z, 0.0f);
    }
}

// --- Draw buffers ---

TEST_F(MeshRendererTest, DefaultStreamsServeTheMissingChannelsTheDeviceCanDefault)
{
    // With position alone the mesh fills just stream 0, so each further stream in the results is a
    // default one.
    Mesh& bare = MakeQuadWith(kPosition);
    struct Case
    {
        const char* name;
        uint32_t requested;
        int32_t streams;
        // The stream of each default kind, -1 when it was not added.
        int32_t kind0;
        int32_t kind1;
    };
    // Added streams start at 1, after the mesh's own. Kind 1 is added before kind 0, so colour
    // lands in stream 2 when both are needed and in stream 1 when it comes alone.
    const Case cases[] = {
        {"normals and tangents share one kind-1 stream", kPosition | kNormal | kTangent, 2, -1, 1},
        {"colour adds a kind-0 stream", kPosition | kNormal | kTangent | kColor, 3, 2, 1},
        {"colour alone", kPosition | kColor, 2, 1, -1},
        {"texture coordinates are not defaulted here", kPosition | kUV0, 1, -1, -1},
    };
    // One record serves every case, because preparing buffers leaves the record as it is and
    // writes to the caller's MeshBuffers.
    const MeshRenderData& data = DataOf(bare);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshBuffers buffers;
        ASSERT_TRUE(data.PrepareDrawBuffers(c.requested, buffers, 0));
        ASSERT_EQ(buffers.streamCount, c.streams);
        EXPECT_NE(buffers.indexBuffer, nullptr);
        ExpectChannel(buffers, kShaderChannelVertex, {0, 0, kChannelFormatFloat, 3});
        if (c.kind1 >= 0)
        {
            // Asking the device again for the same kind and four vertices must yield the buffer
            // the draw was given, so comparing pointers is enough.
            const VertexStreamSource expected = device.GetDefaultVertexStream(1, 4);
            EXPECT_EQ(buffers.streams[c.kind1].buffer, expected.buffer);
            // Four bytes of normal followed by four bytes of tangent for each vertex.
            EXPECT_EQ(buffers.streams[c.kind1].stride, 8);
            // A missing normal reads (0,0,1) at offset 0, a missing tangent (1,0,0,0) at 4.
            ExpectChannel(buffers, kShaderChannelNormal, {uint8_t(c.kind1), 0, 2, 4});
            ExpectChannel(buffers, kShaderChannelTangent, {uint8_t(c.kind1), 4, 2, 4});
            // The same eight bytes repeat for each of the four vertices, 32 in all: 0, 0, 255, 0
            // is the normal and 255, 0, 0, 0 the tangent, where 255 reads as 1.
            EXPECT_EQ(*device.BufferBytes(expected.buffer),
                      (std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0,
                                            0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}));
        }
        if (c.kind0 >= 0)
        {
            EXPECT_EQ(buffers.streams[c.kind0].buffer, device.GetDefaultVertexStream(0, 4).buffer);
            ExpectChannel(buffers, kShaderChannelColor, {uint8_t(c.kind0), 0, 2, 4});
        }
        // The result names only channels with data behind them. The texture coordinate is the one
        // request that neither the mesh nor a default stream serves, so it drops out.
        EXPECT_EQ(buffers.channels, c.requested & ~kUV0);
    }
}

TEST_F(MeshRendererTest, AdditionalStreamsFollowTheMeshsAndTheirChannelsNeedNoDefaults)
{
    Mesh& mesh = MakeQuadWith(kPosition);
    // Position overlaps the first mesh's, which shows whose data wins. Normal and colour are
    // channels the device could default, so a third stream would mean that the additional ones
    // came too late to count.
    Mesh& colours = MakeQuadWith(kPosition | kColor | kNormal);
    const MeshRenderData& data = DataOf(mesh, &colours);
    MeshBuffers buffers;
    ASSERT_TRUE(data.PrepareDrawBuffers(kPosition | kNormal | kColor, buffers, 0));
    ASSERT_EQ(buffers.streamCount, 2);
    EXPECT_EQ(buffers.streams[0].buffer, mesh.GetSharedRenderingData()->streams[0].buffer);
    EXPECT_EQ(buffers.streams[1].buffer, colours.GetSharedRenderingData()->streams[0].buffer);
    // A channel of the additional streams replaces the mesh's own.
    EXPECT_EQ(buffers.layout.channels[kShaderChannelVertex].stream, 1);
    EXPECT_EQ(buffers.layout.channels[kShaderChannelColor].stream, 1);
    EXPECT_EQ(buffers.layout.channels[kShaderChannelNormal].stream, 1);
    // The format tells the mesh's own float normals from the byte normals of a default stream.
    EXPECT_EQ(buffers.layout.channels[kShaderChannelNormal].format, kChannelFormatFloat);

    // Streams only: appended after what is there, nothing defaulted, index buffer untouched.
    MeshBuffers appended;
    appended.streamCount = 1;
    ASSERT_TRUE(data.PrepareDrawBuffers(kPosition | kTangent, appended, kMeshBuffersStreamsOnly));
    // One stream was there, the mesh adds one and the additional mesh adds one, which makes three.
    // A default stream for the missing tangent would make four.
    EXPECT_EQ(appended.streamCount, 3);
    EXPECT_EQ(appended.indexBuffer, nullptr);
    EXPECT_EQ(appended.declaration, nullptr);
}

TEST_F(MeshRendererTest, AReplacementBufferTakesTheFirstStream)
{
    Mesh& mesh = MakeQuadWith(kPosition | kNormal);
    // The test owns this buffer. The record merely points at it, so it is deleted below by hand.
    GfxBuffer* skinned = device.CreateVertexBuffer();
    const MeshRenderData& data = DataOf(mesh, nullptr, skinned);
    MeshBuffers buffers;
    ASSERT_TRUE(data.PrepareDrawBuffers(kPosition | kNormal, buffers, 0));
    ASSERT_EQ(buffers.streamCount, 1);
    EXPECT_EQ(buffers.streams[0].buffer, skinned);
    // Only the buffer is swapped. The stride still comes from the mesh's first stream, so a
    // replacement has to keep that stream's vertex layout.
    EXPECT_EQ(buffers.streams[0].stride, int32_t(mesh.GetSharedRenderingData()->streams[0].stride));
    device.DeleteBuffer(skinned);
}

TEST_F(MeshRendererTest, StreamsStopAtFourAndTheOverflowIsLoggedOnce)
{
    // Four streams of the mesh already fill the record.
    Mesh& full = MakeQuadWith(kPosition | kNormal | kColor | kUV0, true);
    // Its single stream would be the fifth. The tangent is also a channel the device could
    // default, but a default stream needs a free place too.
    Mesh& extra = MakeQuadWith(kPosition | kTangent);
    // Confirms the setup: each of the four channels has a stream, so none is left for anything
    // else.
    ASSERT_NE(full.GetSharedRenderingData()->streams[3].buffer, nullptr);
    const MeshRenderData& data = DataOf(full, &extra);
    LogCapture log;
    // Run twice so that the same overflow happens again; the log count after the loop then shows
    // that the message is not repeated.
    for (int pass = 0; pass < 2; ++pass)
    {
        MeshBuffers buffers;
        ASSERT_TRUE(data.PrepareDrawBuffers(kPosition | kNormal | kUV0 | kTangent, buffers, 0));
        EXPECT_EQ(buffers.streamCount, 4);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(buffers.streams[s].buffer, full.GetSharedRenderingData()->streams[s].buffer);
        // The tangent's streams were left out, so it reads nothing rather than a stream not bound.
        EXPECT_EQ(buffers.layout.channels[kShaderChannelTangent].dimension, 0);
        // The tangent was requested but has no stream, so the mask leaves it out and agrees with
        // its dimension of 0 above.
        EXPECT_EQ(buffers.channels, kPosition | kNormal | kUV0);
        // A copy, so that the direct call starts from a record that is already full. It has to
        // leave the count at four instead of writing past the last stream.
        MeshBuffers defaults = buffers;
        AddDefaultVertexStreams(device, defaults, 4, kColor | kTangent, 0);
        EXPECT_EQ(defaults.streamCount, 4);
    }
    EXPECT_EQ(CountOf(log.Text(), "more than 4 vertex streams"), 1u) << log.Text();
}

TEST_F(MeshRendererTest, NothingToDrawClearsTheRecord)
{
    Mesh& empty = MakeMesh();
    // Uploaded like the other meshes, so that the refusal below comes from having no geometry and
    // not from a skipped upload.
    empty.UploadToDevice();
    const MeshRenderData& data = DataOf(empty);
    MeshBuffers buffers;
    // Stale values go in first, to show that a refused call resets the record. A caller that
    // ignored the result would otherwise keep streams of an earlier draw. The pointer is a dummy
    // that is compared but not followed.
    buffers.streamCount = 3;
    buffers.indexBuffer = reinterpret_cast<GfxBuffer*>(&buffers);
    EXPECT_FALSE(data.PrepareDrawBuffers(kPosition, buffers, 0));
    EXPECT_EQ(buffers.streamCount, 0);
    EXPECT_EQ(buffers.indexBuffer, nullptr);
    EXPECT_EQ(buffers.declaration, nullptr);
}

// --- The render node ---

TEST_F(MeshRendererTest, TheNodeHoldsTheMeshRecordsUntilTheQueueIsCleared)
{
    Mesh& mesh = MakeQuadWith(kPosition | kNormal);
    Mesh& streams = MakeQuadWith(kPosition | kColor);
    MeshRenderer& renderer = MakeRenderer(&mesh);
    renderer.SetAdditionalVertexStreams(&streams);
    renderer.SetMaterialCount(1);
    // The result is the index of the new node, counted from 0. No sub-set index is set yet, so
    // this node is not part of a static batch.
    EXPECT_EQ(renderer.AddToRenderNodeQueue(queue, -1, -1, 0), 0);
    renderer.SetSubsetIndex(0, 0);
    // The same renderer is added again, now with a sub-set index. Each node takes its batch key at
    // the time it is added, so the first one stays at 0.
    ASSERT_EQ(renderer.AddToRenderNodeQueue(queue, -1, -1, 0), 1);
    // Both references are taken after the last add, so growth of the queue cannot move the nodes
    // beneath them.
    const RenderNode& plain = queue.nodes[0];
    const RenderNode& batched = queue.nodes[1];
    EXPECT_EQ(plain.nodeType, kRenderNodeMeshRenderer);
    EXPECT_EQ(plain.staticBatchKey, 0);
    EXPECT_EQ(batched.staticBatchKey, mesh.GetInstanceID());
    EXPECT_EQ(plain.meshSortID, int32_t(mesh.GetSortID()));
    EXPECT_NE(plain.renderCallback, nullptr);
    EXPECT_NE(plain.renderBatchCallback, nullptr);
    EXPECT_EQ(plain.cleanupCallback, &CleanupMeshRenderNode);
    const MeshRenderData* data = queue.GetMeshData(batched);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->instanceID, renderer.GetInstanceID());
    EXPECT_EQ(data->mesh, &mesh.GetSharedData());
    EXPECT_EQ(data->additionalStreams, streams.GetSharedRenderingData());
    EXPECT_EQ(data->replacementBuffer, nullptr);
    // The mesh's and the node's two: three holders of each record.
    EXPECT_EQ(mesh.GetSharedRenderingData()->GetRefCount(), 3);
    EXPECT_EQ(streams.GetSharedData().GetRefCount(), 3);
    // An edit makes the mesh's data private; the nodes keep what they were given.
    const Vector3f moved[4] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    // The data is shared with the nodes, so the mesh switches to a copy before it writes. The old
    // data loses one of its three holders and stays alive through the two nodes.
    mesh.SetVertices(moved, 4);
    EXPECT_NE(&mesh.GetSharedData(), data->mesh);
    EXPECT_EQ(data->mesh->GetRefCount(), 2);
    // Cleaning the queue runs each node's cleanup, which gives up its references. The meshes are
    // then the only holders of their data.
    queue.Cleanup();
    EXPECT_EQ(mesh.GetSharedRenderingData()->GetRefCount(), 1);
    EXPECT_EQ(streams.GetSharedData().GetRefCount(), 1);
}

TEST_F(MeshRendererTest, TheNodeRoutineDrawsTheClampedSubMeshUnderTheNodesMatrix)
{
    Mesh& mesh = MakeQuadWith(kPosition);
    mesh.SetSubMeshCount(2);
    // Three indices against the six of sub-mesh 0, so the index count of a draw tells which
    // sub-mesh was drawn.
    const int32_t half[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetTrianglesFromScript(half, 3, 1));
    GameObject& gameObject = MakeGameObject();
    gameObject.GetTransform().SetPosition(Vector3f(3, 0, 0));
    auto& renderer = *static_cast<MeshRenderer*>(AddComponent(gameObject, MeshRenderer::kClassID));
    renderer.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    const int32_t index = renderer.AddToRenderNodeQueue(queue, -1, -1, 0);
    ASSERT_GE(index, 0);
    ShaderChannelBindings bindings;
    // The mesh has no normals, so the draw needs a default stream beside the mesh's own; that is
    // why two streams are expected below.
    bindings.channelMask = kPosition | kNormal;
    struct Case
    {
        int32_t subMesh;
        uint32_t indexCount;
    };
    // Past the last, and negative, draw the last.
    const Case cases[] = {{0, 6}, {1, 3}, {7, 3}, {-1, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        // Cleared for each case, so that the single draw and the matrix call found below belong to
        // this callback alone.
        device.ClearCalls();
        queue.nodes[index].renderCallback(queue, uint32_t(index), bindings, c.subMesh);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].ranges[0].indexCount, c.indexCount);
        EXPECT_EQ(device.draws[0].streams.size(), 2u);
        const std::vector<GfxDeviceCall> matrices = device.CallsOf("SetWorldMatrixAndType");
        ASSERT_FALSE(matrices.empty());
    }
    // Element (0, 3) holds the x translation, so the routine passed on the transform's position of
    // 3.
    EXPECT_FLOAT_EQ(device.GetWorldMatrix().Get(0, 3), 3.0f);
    // A node without mesh data, or past the queue, draws nothing.
    device.ClearCalls();
    // The count is one past the last valid index, the smallest index that has to be turned away.
    DrawMeshRenderNode(queue, queue.count, bindings, 0);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(MeshRendererTest, TheNodesBatchRoutineBatchesTheNodesOfSmallMeshes)
{
    Mesh& mesh = MakeQuadWith(kPosition | kNormal);
    BatchInstance items[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Three renderers share one mesh and give three nodes. The check that follows keeps node
        // indices equal to the loop counter, which the items rely on.
        const int32_t index = MakeRenderer(&mesh).AddToRenderNodeQueue(queue, -1, -1, 0);
        ASSERT_EQ(index, int32_t(i));
        items[i].worldMatrix = queue.nodes[i].worldMatrix;
        items[i].nodeIndex = i;
    }
    ShaderChannelBindings bindings;
    bindings.channelMask = kPosition | kNormal;
    // The fields are the instances, their number and whether dynamic batching is allowed. The
    // first node's callback handles the whole list, including the other two nodes.
    const BatchList list = {items, 3, true};
    queue.nodes[0].renderBatchCallback(queue, list, bindings);
    EXPECT_EQ(Count("BeginDynamicBatch"), 1);
    // All three objects went into the one batch that was begun.
    EXPECT_EQ(device.GetFrameStats().dynamicBatch.objects, 3);
    // Without dynamic batching each node draws through its own routine.
    device.ClearCalls();
    queue.nodes[0].renderBatchCallback(queue, {items, 3, false}, bindings);
    EXPECT_EQ(Count("BeginDynamicBatch"), 0);
    EXPECT_EQ(device.draws.size(), 3u);
}

TEST_F(MeshRendererTest, RenderDrawsOneSubMeshWithTheAdditionalStreams)
{
    Mesh& mesh = MakeQuadWith(kPosition);
    Mesh& colours = MakeQuadWith(kPosition | kColor);
    MeshRenderer& renderer = MakeRenderer(&mesh);
    renderer.SetAdditionalVertexStreams(&colours);
    ShaderChannelBindings bindings;
    bindings.channelMask = kPosition | kColor;
    // Draws at once, with no queue or node in between. One stream comes from the mesh and one from
    // the additional mesh.
    renderer.Render(0, bindings);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].streams.size(), 2u);
    device.ClearCalls();
    // A renderer without a mesh has to return quietly and record no draw.
    MakeRenderer().Render(0, bindings);
    EXPECT_TRUE(device.draws.empty());
}

// --- Stored form ---

TEST_F(MeshRendererTest, TheAdditionalStreamsAreStoredAfterTheRendererFields)
{
    Mesh& streams = MakeQuad();
    MeshRenderer& source = MakeRenderer();
    source.SetAdditionalVertexStreams(&streams);
    source.SetMaterialCount(2);
    TypeTree tree;
    tree.Reset();
    // Builds the description of the stored fields from the renderer's own transfer routine, so the
    // dump lists them in the order in which that routine visits them.
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &source, sizeof(MeshRenderer));
    source.TransferGenerateTypeTree(transfer);
    const std::string dump = Dump(tree, "meta");
    const size_t order = dump.find("SInt16 m_SortingOrder");
    // The text runs to the end of the line, so it pins the type, the name and the value after it,
    // not the name alone.
    const size_t additional = dump.find("PPtr<Mesh> m_AdditionalVertexStreams 0x1\n");
    ASSERT_NE(order, std::string::npos) << dump;
    ASSERT_NE(additional, std::string::npos) << dump;
    // A failed find returns npos, the largest value, and would pass this comparison as the second
    // operand. Both positions are therefore checked first.
    EXPECT_LT(order, additional);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(source, bytes, kNoTransferOptions));
    // The target starts without additional streams, so the pointer found after reading must have
    // come from the bytes. It resolves to the same mesh because that mesh is still alive.
    MeshRenderer& target = MakeRenderer();
    ASSERT_TRUE(ReadObjectFromBytes(target, bytes, kNoTransferOptions));
    EXPECT_EQ(target.GetAdditionalVertexStreams(), &streams);
    EXPECT_EQ(target.GetMaterialCount(), 2);
    // Null is a valid argument and removes the additional streams again.
    source.SetAdditionalVertexStreams(nullptr);
    EXPECT_EQ(source.GetAdditionalVertexStreams(), nullptr);
}
