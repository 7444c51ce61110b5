/*
 * Checks the mesh's in-memory behaviour: what its setters accept, how sub-meshes, skin, bounds and
 * vertex formats follow an edit, and who is told about it. Most tests start from the fixture's
 * quad, make one change and read the result through the public getters. Refused input is judged
 * twice, by the state left behind and by the logged text, so a LogCapture has to exist before the
 * failing call. Ownership is covered too, through shared data, per-owner instances and the copies
 * given up after load.
 */
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
std::vector<uint32_t> Triangles(const Mesh& mesh)
{
    dynamic_array<uint32_t> out;
    mesh.GetTriangles(out);
    return Contents(out);
}

// Points along x at 0, 1, 2 and so on, so the bounds show how many of them were taken.
std::vector<Vector3f> Line(uint32_t count)
{
    std::vector<Vector3f> positions(count);
    for (uint32_t i = 0; i < count; ++i)
        positions[i] = Vector3f(float(i), 0.0f, 0.0f);
    return positions;
}
} // namespace

TEST_F(MeshTest, VertexCountLimit)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Line(65536);
    LogCapture log;
    // 65535 vertices is the most that is accepted, and it must pass without a log line; that check
    // has to come before the failing call, as the captured text accumulates.
    mesh.SetVertices(positions.data(), 65535);
    EXPECT_EQ(mesh.GetVertexCount(), 65535u);
    EXPECT_EQ(log.Text(), "");
    mesh.SetVertices(positions.data(), 65536);
    EXPECT_EQ(mesh.GetVertexCount(), 65535u);
    EXPECT_TRUE(Contains(log.Text(), "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
    // The refused call changed nothing. The accepted points run from x = 0 to 65534, which gives a
    // half-size of 32767.
    EXPECT_EQ(mesh.GetBounds().m_Extent.x, 65534.0f / 2);
}

TEST_F(MeshTest, ShrinkingBelowAnIndexInUseFails)
{
    Mesh& mesh = MakeQuad();
    const std::vector<Vector3f> positions = Line(3);
    LogCapture log;
    // The quad's second triangle uses index 3, which three vertices would leave pointing outside,
    // so the whole call is refused.
    mesh.SetVertices(positions.data(), 3);
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    EXPECT_TRUE(Contains(log.Text(), "Mesh.vertices is too small."));
    const int32_t triangle[3] = {0, 1, 2};
    // Once the triangles use only 0 to 2, the same shrink is allowed.
    ASSERT_TRUE(mesh.SetTrianglesFromScript(triangle, 3, 0));
    mesh.SetVertices(positions.data(), 3);
    EXPECT_EQ(mesh.GetVertexCount(), 3u);
}

TEST_F(MeshTest, ChannelSettersCheckTheirLength)
{
    Mesh& mesh = MakeQuad();
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    LogCapture log;
    // Three normals for four vertices: the channel is not created, not even in part.
    mesh.SetNormals(normals.data(), 3);
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kShaderChannelNormal));
    EXPECT_TRUE(Contains(log.Text(), "Mesh.normals is out of bounds. The supplied array needs to be the same size as "
                                     "the Mesh.vertices array."));
    mesh.SetNormals(normals.data(), 4);
    ASSERT_TRUE(mesh.GetVertexData().HasChannel(kShaderChannelNormal));
    std::vector<Vector3f> back(4);
    mesh.GetNormals(back.data());
    EXPECT_EQ(back[3].z, 1.0f);
    // A null array of length zero is the way to remove a channel, not a length error.
    mesh.SetNormals(nullptr, 0);
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kShaderChannelNormal));
    const float uv[6] = {};
    // Channels count from zero in the call but from one in the message, so channel 1 is reported
    // as uv2.
    mesh.SetUV(1, uv, 3);
    EXPECT_TRUE(Contains(log.Text(), "Mesh.uv2 is out of bounds."));

    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    mesh.SetColors32(colors, 4);
    ColorRGBAf floats[4];
    mesh.GetColors(floats);
    // Stored bytes come back as fractions of 255, so the last alpha of 16 reads as 16 / 255.
    EXPECT_FLOAT_EQ(floats[3].a, 16.0f / 255.0f);
}

TEST_F(MeshTest, SetTrianglesChecksAndShiftsLaterSubMeshes)
{
    Mesh& mesh = MakeQuad();
    // The quad's six indices stay in sub-mesh 0. At two bytes each they put the start of sub-mesh
    // 1 at byte 12.
    mesh.SetSubMeshCount(2);
    const int32_t two[6] = {0, 1, 2, 1, 2, 3};
    ASSERT_TRUE(mesh.SetTrianglesFromScript(two, 6, 1));
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 12u);

    LogCapture log;
    const int32_t five[5] = {0, 1, 2, 3, 0};
    EXPECT_FALSE(mesh.SetTriangles(five, 5, 0, kPrimitiveTriangles, 0));
    EXPECT_TRUE(Contains(log.Text(), "must be a multiple of 3"));
    // Four vertices allow indices 0 to 3, so the 4 is refused.
    const int32_t outside[3] = {0, 1, 4};
    EXPECT_FALSE(mesh.SetTrianglesFromScript(outside, 3, 0));
    EXPECT_TRUE(Contains(log.Text(), "IndexCount: 3, VertexCount: 4"));
    // With two sub-meshes, index 2 is one too far. None of the three refused calls may disturb the
    // layout checked below.
    EXPECT_FALSE(mesh.SetTrianglesFromScript(two, 6, 2));

    // Five line indices are fine, and sub-mesh 1 moves by twice the change.
    EXPECT_TRUE(mesh.SetTriangles(five, 5, 0, kPrimitiveLines, 0));
    // Sub-mesh 0 shrinks from six indices to five, so its neighbour starts at 10 instead of 12.
    // Its indices must arrive there intact.
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 10u);
    dynamic_array<uint32_t> indices;
    mesh.GetIndices(indices, 1);
    EXPECT_EQ(Contents(indices), (std::vector<uint32_t>{0, 1, 2, 1, 2, 3}));
    // The vertex range comes from the indices in use, here 0 to 3.
    EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 0u);
    EXPECT_EQ(mesh.GetSubMesh(1).vertexCount, 4u);
}

TEST_F(MeshTest, TopologiesReadAsTriangleLists)
{
    struct Case
    {
        int topology;
        std::vector<int32_t> indices;
        std::vector<uint32_t> triangles;
        uint32_t primitives;
    };
    // A quad splits along its first diagonal. In a strip every second triangle has its first two
    // indices swapped to keep the winding: 0 1 2 3 gives 0 1 2 and 2 1 3. Triangles with a
    // repeated index are left out of the list but still count as primitives, so 0 1 1 2 3 lists
    // one triangle and counts three. A strip of two indices has none.
    const Case cases[] = {
        {kPrimitiveQuads, {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}, 2},
        {kPrimitiveTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}, 2},
        {kPrimitiveTriangleStrip, {0, 1, 1, 2, 3}, {1, 2, 3}, 3},
        {kPrimitiveTriangleStrip, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}, {0, 1, 2, 2, 1, 3, 2, 3, 0, 0, 3, 1,
                                                                    0, 1, 2, 2, 1, 3, 2, 3, 0, 0, 3, 1},
         8},
        {kPrimitiveTriangleStrip, {0, 1}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.indices.size());
        Mesh& mesh = MakeQuad();
        ASSERT_TRUE(mesh.SetTriangles(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, 0));
        EXPECT_EQ(Triangles(mesh), c.triangles);
        EXPECT_EQ(mesh.GetPrimitiveCount(), c.primitives);
        uint32_t triangle[3];
        // The index used here equals the number of listed triangles, one past the last valid one,
        // and must be refused.
        EXPECT_FALSE(mesh.GetTriangle(uint32_t(c.triangles.size() / 3), triangle));
    }
    // Lines have no triangles to offer; the call logs an error and returns an empty list.
    Mesh& lines = MakeQuad();
    const int32_t pair[2] = {0, 1};
    ASSERT_TRUE(lines.SetTriangles(pair, 2, 0, kPrimitiveLines, 0));
    LogCapture log;
    EXPECT_TRUE(Triangles(lines).empty());
    EXPECT_TRUE(Contains(log.Text(), "Failed getting triangles. Submesh topology is lines or points."));
}

TEST_F(MeshTest, ClearKeepsOrDropsTheLayout)
{
    for (bool keep : {true, false})
    {
        Mesh& mesh = MakeQuad();
        const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
        mesh.SetNormals(normals.data(), 4);
        mesh.Clear(keep);
        EXPECT_EQ(mesh.GetVertexCount(), 0u);
        // Keeping the layout leaves the channel set in place with zero vertices in it; otherwise
        // the channels go as well. One empty sub-mesh remains in both cases.
        EXPECT_EQ(mesh.GetAvailableChannels(), keep ? uint32_t(kShaderChannelVertexMask | kShaderChannelNormalMask) : 0u);
        EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 0u);
    }
}

TEST_F(MeshTest, RecalculatesNormalsAndBounds)
{
    Mesh& mesh = MakeMesh();
    // The corners run counter-clockwise seen from +z. The cross product of the edges (1, 0, 0) and
    // (0, 1, 0) is (0, 0, 1), the normal expected at all three.
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 3);
    const int32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetTrianglesFromScript(triangle, 3, 0));
    mesh.RecalculateNormals();
    std::vector<Vector3f> normals(3);
    mesh.GetNormals(normals.data());
    for (const Vector3f& n : normals)
        EXPECT_EQ(n.z, 1.0f);
    // RecalculateBounds is not called here, so the boxes of the mesh and the sub-mesh have to be
    // up to date already. The corners span 0 to 1, giving a centre and half-size of 0.5.
    EXPECT_EQ(mesh.GetBounds().m_Center.x, 0.5f);
    EXPECT_EQ(mesh.GetSubMesh(0).localAABB.m_Extent.y, 0.5f);
}

TEST_F(MeshTest, BoneWeightsMoveChannelsToTheSkinningSplit)
{
    Mesh& mesh = MakeQuad();
    const float uv[8] = {};
    mesh.SetUV(0, uv, 4);
    std::vector<BoneInfluence> weights(4);
    // Both of the two strongest weights zero: the two-influence form follows bone 0 alone.
    weights[0].weight[2] = 1.0f;
    weights[1].weight[0] = 0.25f;
    weights[1].weight[1] = 0.75f;
    weights[1].boneIndex[1] = 3;
    {
        LogCapture quiet;
        // Three influences for four vertices are refused; the capture keeps the expected error out
        // of the test output.
        EXPECT_FALSE(mesh.SetBoneWeights(weights.data(), 3));
    }
    ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), 4));
    // Setting the skin rearranges the vertex data: positions stay in stream 0 and the uv moves to
    // stream 1. Code that holds channel pointers across this call would read the wrong place.
    EXPECT_EQ(mesh.GetVertexData().GetStream(0).channelMask, uint32_t(kShaderChannelVertexMask));
    EXPECT_EQ(mesh.GetVertexData().GetStream(1).channelMask, uint32_t(kShaderChannelTexCoord0Mask));
    const auto* two = static_cast<const BoneInfluenceTwo*>(mesh.GetBoneWeightsForInfluences(2));
    ASSERT_NE(two, nullptr);
    // Vertex 0 had its whole weight on its third influence, so its first two are 0 and 0 and
    // become 1 and 0. Vertex 1 already sums to one and keeps 0.25 and 0.75.
    EXPECT_EQ(two[0].weight[0], 1.0f);
    EXPECT_EQ(two[0].weight[1], 0.0f);
    EXPECT_EQ(two[1].weight[1], 0.75f);
    EXPECT_EQ(two[1].boneIndex[1], 3);
    // A three-influence form is not offered, so callers have to handle null.
    EXPECT_EQ(mesh.GetBoneWeightsForInfluences(3), nullptr);

    // Bone 3 with two bind poses is out of range.
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    mesh.SetBindposes(poses, 2);
    LogCapture log;
    // Vertex 1 still refers to bone 3, while two poses allow only 0 and 1. The result is an empty
    // list with an error, not a read past the poses.
    EXPECT_TRUE(mesh.GetBoneBounds().empty());
    EXPECT_TRUE(Contains(log.Text(), "Bone influences index is not within the number of bones."));
}

TEST_F(MeshTest, UsersHearOfEditsAndOfDestructionOnce)
{
    Mesh& mesh = MakeQuad();
    MeshUserProbe& first = MakeProbe();
    MeshUserProbe& second = MakeProbe();
    mesh.AddUser(first.node);
    mesh.AddUser(second.node);
    const Vector3f positions[4] = {};
    mesh.SetVertices(positions, 4);
    EXPECT_EQ(first.messages, (std::vector<std::string>{"OnDidModifyMesh"}));
    mesh.RecalculateBounds();
    // Only the last message is checked, since this probe also heard the earlier vertex edit.
    EXPECT_EQ(second.messages.back(), "OnDidModifyMeshBounds");

    first.messages.clear();
    second.messages.clear();
    // Sort ids are handed out on initialization after load. The id is kept in a local because the
    // mesh is gone when it is compared at the end.
    const uint32_t sortID = [&] {
        mesh.InitializeAfterLoad(0);
        return mesh.GetSortID();
    }();
    EXPECT_NE(sortID, 0u);
    Destroy(mesh);
    EXPECT_EQ(first.messages, (std::vector<std::string>{"OnDidModifyMeshDelete"}));
    EXPECT_EQ(second.messages, (std::vector<std::string>{"OnDidModifyMeshDelete"}));
    // Destruction also unlinks the users, so a probe that outlives the mesh holds no link to it.
    EXPECT_FALSE(first.node.IsInList());
    // The freed sort id is handed out again.
    Mesh& next = MakeMesh();
    next.InitializeAfterLoad(0);
    EXPECT_EQ(next.GetSortID(), sortID);
}

TEST_F(MeshTest, UnreadableMeshGivesUpItsCpuCopiesAfterLoad)
{
    struct Case
    {
        bool readable;
        bool keepIndices;
        bool skinned;
        bool keepsVertices;
        bool keepsIndices;
    };
    // A readable mesh keeps everything and an unreadable one drops both buffers. Keeping indices
    // saves only those, while a skin saves vertices and indices alike.
    const Case cases[] = {
        {true, false, false, true, true},
        {false, false, false, false, false},
        {false, true, false, false, true},
        {false, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeQuad();
        if (c.skinned)
        {
            const std::vector<BoneInfluence> weights(4);
            mesh.SetBoneWeights(weights.data(), 4);
        }
        // The flags have to be set before InitializeAfterLoad, which is the step that drops the
        // copies.
        mesh.SetIsReadable(c.readable);
        mesh.SetKeepIndices(c.keepIndices);
        mesh.InitializeAfterLoad(0);
        EXPECT_EQ(mesh.GetVertexData().GetDataPtr() != nullptr, c.keepsVertices);
        // The count survives even when the vertex bytes do not, so a non-zero count is no proof
        // that there is data to read.
        EXPECT_EQ(mesh.GetVertexCount(), 4u);
        EXPECT_EQ(mesh.GetSharedData().indexBuffer.size(), c.keepsIndices ? 12u : 0u);
        // Without a device the upload leaves both change bits set.
        EXPECT_EQ(mesh.GetStateFlags() & 3, 3);
    }
}

TEST_F(MeshTest, SharedDataIsCopiedBeforeAnEdit)
{
    Mesh& mesh = MakeQuad();
    // Holding a reference makes the data shared, so the edit below has to work on a copy and leave
    // this block as it was.
    SharedMeshData* held = mesh.AcquireSharedData();
    const Vector3f moved[4] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    mesh.SetVertices(moved, 4);
    Vector3f first;
    std::memcpy(&first, held->vertexData.GetChannelPointer(kShaderChannelVertex), sizeof(first));
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_NE(&mesh.GetSharedData(), held);
    // Balances the acquire above; the held block is no longer the mesh's own, so nothing else here
    // would release it.
    held->Release();
}

TEST_F(MeshTest, CopyTransformedMovesPositionsAndRenormalisesDirections)
{
    Mesh& source = MakeQuad();
    const Vector3f normals[4] = {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    source.SetNormals(normals, 4);
    // Stretches x by 2 and moves z by 5, so corner (1, 0, 0) lands on (2, 0, 5).
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f;
    m.SetPosition(Vector3f(0, 0, 5));
    Mesh& copy = MakeMesh();
    copy.CopyTransformed(source, m);
    Vector3f positions[4];
    copy.GetVertices(positions);
    EXPECT_EQ(positions[1].x, 2.0f);
    EXPECT_EQ(positions[1].z, 5.0f);
    Vector3f back[4];
    copy.GetNormals(back);
    // The inverse transpose of a stretch along x leans the normal towards y.
    EXPECT_NEAR(back[0].x, 0.5f / std::sqrt(1.25f), 1e-6f);
    EXPECT_NEAR(back[0].y, 1.0f / std::sqrt(1.25f), 1e-6f);
    EXPECT_EQ(Triangles(copy), Triangles(source));
    // The bounds are the source's, not transformed.
    EXPECT_EQ(copy.GetBounds().m_Center.z, source.GetBounds().m_Center.z);
}

TEST_F(MeshTest, OwnersGetTheirOwnInstance)
{
    Mesh& shared = MakeQuad();
    shared.SetName("Deck");
    MeshUserProbe& owner = MakeProbe();
    // A filled mesh without this owner is copied, so edits through the owner cannot reach other
    // users of the shared one.
    Mesh* instance = Mesh::GetInstanceForOwner(&shared, owner);
    ASSERT_NE(instance, &shared);
    EXPECT_STREQ(instance->GetName(), "Deck Instance");
    EXPECT_EQ(instance->GetOwnerID(), owner.GetInstanceID());
    EXPECT_EQ(Triangles(*instance), Triangles(shared));
    // Asking again with the owner's own instance returns it unchanged, so repeated calls do not
    // pile up copies.
    EXPECT_EQ(Mesh::GetInstanceForOwner(instance, owner), instance);
    // The instance was not made by the fixture, so it has to be destroyed here.
    Destroy(*instance);

    Mesh& empty = MakeMesh();
    // A mesh with no content is taken over in place instead of copied.
    EXPECT_EQ(Mesh::GetInstanceForOwner(&empty, owner), &empty);
    EXPECT_EQ(empty.GetOwnerID(), owner.GetInstanceID());
}

TEST_F(MeshTest, FormatsTheDeviceCannotTakeBecomeFloats)
{
    Mesh& mesh = MakeQuad();
    const Vector3f normals[4] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    mesh.SetNormals(normals, 4);
    mesh.SetChannelFormat(kShaderChannelNormal, kChannelFormatByte, 4);
    GraphicsCapabilities& caps = GetGraphicsCaps();
    // The capabilities are global and are changed through a reference, so the saved copy has to be
    // put back for later tests.
    const GraphicsCapabilities saved = caps;
    // The supported pass comes first and must leave the byte format alone; that gives the second
    // pass something to convert.
    for (bool supported : {true, false})
    {
        caps.supportsByteVertexFormat = supported;
        mesh.ConvertUnsupportedVertexFormats();
        const ChannelInfo& normal = mesh.GetVertexData().GetChannel(kShaderChannelNormal);
        EXPECT_EQ(normal.format, supported ? kChannelFormatByte : kChannelFormatFloat);
        // A converted normal keeps three components.
        EXPECT_EQ(normal.dimension, supported ? 4 : 3);
    }
    caps = saved;
    Vector3f back[4];
    mesh.GetNormals(back);
    // Components of 1, 0 and -1 survive the trip to bytes and back to floats exactly, so no
    // tolerance is needed.
    EXPECT_EQ(back[1].y, 1.0f);
    EXPECT_EQ(back[3].z, -1.0f);
}

TEST_F(MeshTest, BlendShapesThatDoNotFitAreRefused)
{
    struct Case
    {
        const char* name;
        uint32_t vertexIndex;
        uint32_t frameVertices;
        int32_t frameCount;
    };
    // Each case breaks one link and keeps the others valid: vertex 4 in a mesh of four, a frame of
    // two over one shape vertex, and a channel of two over one frame.
    const Case cases[] = {
        {"a vertex past the mesh", 4, 1, 1},
        {"a frame past the shape vertices", 0, 2, 1},
        {"a channel past the frames", 0, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = MakeQuad();
        BlendShapeData shapes;
        BlendShapeVertex vertex;
        vertex.index = c.vertexIndex;
        shapes.vertices.push_back(vertex);
        MeshBlendShape frame;
        frame.vertexCount = c.frameVertices;
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.frameCount = c.frameCount;
        shapes.channels.push_back(channel);
        LogCapture log;
        EXPECT_FALSE(mesh.SetBlendShapeData(shapes));
        // The set is checked before it is stored, so a refusal leaves the mesh without shapes and
        // not with a partial set.
        EXPECT_TRUE(mesh.GetBlendShapeData().channels.empty());
        EXPECT_TRUE(Contains(log.Text(), "blend shapes do not match the mesh"));
    }
}
