/*
 * Writes meshes out and reads them back by several routes: a plain binary stream, a read converted
 * through a type tree, and a settings file that may be big-endian. The helpers build one richly
 * filled mesh, run the transfers and compare the two ends. Other layouts are imitated by patching
 * the written bytes at known offsets, by editing the tree that describes unchanged bytes, or by
 * writing an older mesh class. The collision tests add a recording physics module, which has to be
 * in its slot before a mesh is loaded or asked for a shape.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Fuzz/Runtime/Filters/MeshOldLayout.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/Misc/SettingsFileSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Eight vertices with every common channel, two sub-meshes, a skin and a blend shape.
void FillRichMesh(Mesh& mesh)
{
    // Values differ from vertex to vertex so that shifted or swapped elements show up. Vertex 3,
    // for example, gets position (3, 0, -0.75), uv (0.375, 0.625) and colour (90, 255, 165, 128).
    // With eight vertices i * 30 peaks at 210, so the colour bytes do not wrap.
    std::vector<Vector3f> positions, normals;
    std::vector<float> uv, tangents;
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < 8; ++i)
    {
        positions.push_back(Vector3f(float(i), float(i % 3) * 0.5f, -float(i) * 0.25f));
        normals.push_back(Normalize(Vector3f(float(i) + 1.0f, 1.0f, float(i % 2 ? -1 : 1))));
        uv.insert(uv.end(), {float(i) / 8.0f, 1.0f - float(i) / 8.0f});
        tangents.insert(tangents.end(), {1.0f, 0.0f, 0.0f, i % 2 ? 1.0f : -1.0f});
        colors.push_back(ColorRGBA32(uint8_t(i * 30), 255, uint8_t(255 - i * 30), 128));
    }
    mesh.SetName("rich");
    // Positions go in first because they set the vertex count that the other channel setters
    // compare their length with.
    mesh.SetVertices(positions.data(), 8);
    mesh.SetNormals(normals.data(), 8);
    mesh.SetUV(0, uv.data(), 8);
    mesh.SetTangents(tangents.data(), 8);
    mesh.SetColors32(colors.data(), 8);
    // The second sub-mesh has to exist before triangles can be put in it; an index at or past the
    // count is refused.
    mesh.SetSubMeshCount(2);
    const int32_t first[6] = {0, 1, 2, 2, 1, 3};
    const int32_t second[6] = {4, 5, 6, 6, 5, 7};
    EXPECT_TRUE(mesh.SetTrianglesFromScript(first, 6, 0));
    EXPECT_TRUE(mesh.SetTrianglesFromScript(second, 6, 1));
    // Every vertex hangs half on one bone and half on bone 1, so the two weights sum to one and
    // both bind poses below are in use.
    std::vector<BoneInfluence> skin(8);
    for (int i = 0; i < 8; ++i)
    {
        skin[size_t(i)].weight[0] = 0.5f;
        skin[size_t(i)].weight[1] = 0.5f;
        skin[size_t(i)].boneIndex[1] = 1;
    }
    EXPECT_TRUE(mesh.SetBoneWeights(skin.data(), 8));
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    // The translation makes the second pose differ from the first; ExpectSameGeometry looks for
    // its z of 3.
    poses[1].SetPosition(Vector3f(1, 2, 3));
    mesh.SetBindposes(poses, 2);
    mesh.GetBoneNameHashes().push_back(11);
    mesh.GetBoneNameHashes().push_back(22);
    // The records refer to each other by count: one channel spans one frame, the frame spans one
    // shape vertex, and that vertex moves mesh vertex 3. SetBlendShapeData refuses the set if one
    // of these counts or the vertex index does not fit.
    BlendShapeData shapes;
    BlendShapeVertex moved;
    moved.vertex = Vector3f(0, 0, 2);
    moved.index = 3;
    shapes.vertices.push_back(moved);
    MeshBlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.name.Assign("smile", kMemString);
    channel.nameHash = 0x1234;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    EXPECT_TRUE(mesh.SetBlendShapeData(shapes));
}

// Reads the raw index bytes as 16-bit values in host order, two bytes each, so the twelve indices
// of the rich mesh come from 24 bytes. All sub-meshes appear one after another, without their
// boundaries.
std::vector<uint16_t> Indices(const Mesh& mesh)
{
    const auto& bytes = mesh.GetSharedData().indexBuffer;
    std::vector<uint16_t> indices(bytes.size() / 2);
    std::memcpy(indices.data(), bytes.data(), bytes.size());
    return indices;
}

std::vector<Vector3f> Positions(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.GetVertices(out.data());
    return out;
}

// Compares a mesh with its reloaded copy, byte for byte where the buffers allow it. Several checks
// use the constants of FillRichMesh instead of reading them from the first mesh, so it suits only
// meshes filled there. A failing ASSERT leaves this helper alone; the calling test carries on.
void ExpectSameGeometry(const Mesh& a, const Mesh& b)
{
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    EXPECT_EQ(Indices(a), Indices(b));
    EXPECT_EQ(std::memcmp(a.GetVertexData().GetDataPtr(), b.GetVertexData().GetDataPtr(), a.GetVertexData().GetDataSize()),
              0);
    ASSERT_EQ(a.GetSubMeshCount(), b.GetSubMeshCount());
    for (uint32_t s = 0; s < a.GetSubMeshCount(); ++s)
    {
        EXPECT_EQ(a.GetSubMesh(s).firstByte, b.GetSubMesh(s).firstByte);
        EXPECT_EQ(a.GetSubMesh(s).indexCount, b.GetSubMesh(s).indexCount);
        EXPECT_EQ(a.GetSubMesh(s).localAABB.m_Extent.x, b.GetSubMesh(s).localAABB.m_Extent.x);
    }
    // The sizes are compared first because the next line indexes the second pose.
    ASSERT_EQ(a.GetBindposes().size(), b.GetBindposes().size());
    EXPECT_EQ(b.GetBindposes()[1].GetPosition().z, 3.0f);
    EXPECT_EQ(std::memcmp(a.GetBoneWeights().data(), b.GetBoneWeights().data(), 8 * sizeof(BoneInfluence)), 0);
    ASSERT_EQ(b.GetBlendShapeData().channels.size(), 1u);
    EXPECT_STREQ(b.GetBlendShapeData().channels[0].name.c_str(), "smile");
    EXPECT_EQ(b.GetBlendShapeData().channels[0].nameHash, 0x1234u);
    EXPECT_EQ(b.GetBounds().m_Extent.z, a.GetBounds().m_Extent.z);
    EXPECT_STREQ(b.GetName(), "rich");
}

// Serializes into memory with the given transfer options. Finish has to run before the buffer is
// used, and its result is checked here so that callers can take the bytes as complete.
dynamic_array<uint8_t> WriteWithOptions(Object& object, uint32_t options)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(options);
    transfer.Begin(sink);
    object.TransferWrite(transfer);
    EXPECT_TRUE(transfer.Finish());
    return data;
}

// Reads bytes whose layout must already match the object's current one, as no tree is consulted. A
// read that merely drops or repairs content still has to pass the corruption check.
void ReadWithOptions(Object& object, const dynamic_array<uint8_t>& data, uint32_t options)
{
    MemoryCacheReader reader(data);
    BinaryReadTransfer read(options, kMemDefault);
    read.Init(reader, 0, data.size());
    object.TransferRead(read);
    EXPECT_FALSE(read.IsCorrupted());
}

// Reads with the tree as the description of the bytes, starting at its root node. A test can
// therefore present an old layout by editing the tree and leaving the data alone.
void ReadThroughTree(Object& object, const dynamic_array<uint8_t>& data, const TypeTree& tree)
{
    MemoryCacheReader reader(data);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size(), TypeTreeIterator(&tree, 0));
    object.TransferSafeRead(read);
    EXPECT_FALSE(read.IsCorrupted());
}

// Swaps a mesh's geometry to the byte order a big-endian producer stores.
void ToBigEndianGeometry(Mesh& mesh)
{
    // Both buffers are swapped in place, so index 5 goes from bytes 05 00 to 00 05 on a
    // little-endian host. The mesh's own getters would then misread it, and the tests only write
    // it to a file afterwards.
    mesh.SwapIndexBytes();
    mesh.GetWritableSharedData().vertexData.SwapEndianness();
}
} // namespace

TEST_F(MeshTest, RoundTripsInEveryReadKind)
{
    Mesh& source = MakeMesh();
    FillRichMesh(source);
    // Kinds 0 and 1 go through the transfer helper and differ in its last flag; kind 2 goes
    // through a big-endian file.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        Mesh& target = MakeMesh();
        if (kind == 2)
        {
            // Swapping changes the mesh itself, so a second filled mesh is swapped and the source
            // stays in host order for the comparison.
            Mesh& swapped = MakeMesh();
            FillRichMesh(swapped);
            ToBigEndianGeometry(swapped);
            ASSERT_EQ(settings_test::ReadFile(settings_test::WriteFile(swapped, true), target).result,
                      ReadObjectResult::kRead);
        }
        else
            ObjectTransferTesting::Read(target, source, sizeof(Mesh), kind == 1);
        ExpectSameGeometry(source, target);
    }
}

TEST_F(MeshTest, BigEndianIndexBytesReadAsIndices)
{
    Mesh& source = MakeMesh();
    // Seven vertices make 6 the highest valid index, which lets the triangle use 5 and 6.
    const std::vector<Vector3f> positions(7);
    source.SetVertices(positions.data(), 7);
    const int32_t triangle[3] = {5, 6, 0};
    ASSERT_TRUE(source.SetTrianglesFromScript(triangle, 3, 0));
    ToBigEndianGeometry(source);
    const dynamic_array<uint8_t> file = settings_test::WriteFile(source, true);
    // Indices 5 and 6 as big-endian 16-bit values. Searching the file for them proves the stored
    // order; without this, a writer and reader that both skipped the swap would still agree with
    // each other.
    const uint8_t stored[4] = {0x00, 0x05, 0x00, 0x06};
    EXPECT_NE(std::search(file.begin(), file.end(), stored, stored + 4), file.end());
    Mesh& target = MakeMesh();
    ASSERT_EQ(settings_test::ReadFile(file, target).result, ReadObjectResult::kRead);
    EXPECT_EQ(Indices(target), (std::vector<uint16_t>{5, 6, 0}));
}

TEST_F(MeshTest, VersionOneSubMeshTakesItsTopologyFromTheStripFlag)
{
    // The flag is passed as the topology, so it lands unchanged in the field that the edited tree
    // presents as the strip flag. Using 7 shows that a non-zero value other than 1 also means a
    // strip.
    for (int32_t flag : {7, 0})
    {
        Mesh& source = MakeQuad();
        const int32_t triangle[3] = {0, 1, 2};
        ASSERT_TRUE(source.SetTriangles(triangle, 3, 0, flag, 0));
        TypeTree tree = ObjectTransferTesting::BuildTree(source, sizeof(Mesh));
        for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        {
            TypeTreeIterator node(&tree, i);
            // The version on the type node tells the reader that the record is in the old form.
            if (std::strcmp(node.GetType(), "SubMesh") == 0)
                tree.EditNode(node).m_Version = 1;
            // Only the name and type in the description change. The value keeps its place and its
            // four bytes, so the data written below still fits the tree.
            if (std::strcmp(node.GetName(), "topology") == 0)
            {
                tree.SetName(node, "isTriStrip");
                tree.SetType(node, "unsigned int");
            }
        }
        Mesh& target = MakeMesh();
        ReadThroughTree(target, ObjectTransferTesting::Write(source), tree);
        EXPECT_EQ(target.GetSubMesh(0).topology, flag != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles);
    }
}

TEST_F(MeshTest, CompressedGeometryTravelsInTheCompressedRecord)
{
    Mesh& source = MakeMesh();
    FillRichMesh(source);
    // The level affects what is written, not the mesh in memory, so the source still holds the
    // exact values to compare with.
    source.SetMeshCompression(2);

    const dynamic_array<uint8_t> compressed = ObjectTransferTesting::Write(source);
    Mesh& target = MakeMesh();
    ReadWithOptions(target, compressed, kNoTransferOptions);
    EXPECT_EQ(Indices(target), Indices(source));
    const std::vector<Vector3f> expected = Positions(source);
    const std::vector<Vector3f> decoded = Positions(target);
    ASSERT_EQ(decoded.size(), expected.size());
    // One step of the quantised range is 8.75 / 65535, about 0.00013, and the decoded value may be
    // off by no more than that.
    for (size_t i = 0; i < decoded.size(); ++i)
    {
        // 16 bits over the range of all coordinates, -1.75 to 7.
        EXPECT_NEAR(decoded[i].x, expected[i].x, 8.75 / 65535);
        EXPECT_NEAR(decoded[i].z, expected[i].z, 8.75 / 65535);
    }
    EXPECT_NEAR(target.GetBoneWeights()[3].weight[0], 0.5f, 1.0f / 31);
    EXPECT_EQ(target.GetBoneWeights()[3].boneIndex[1], 1);
    ColorRGBA32 colors[8];
    target.GetColors32(colors);
    // Vertex 2 was given red 2 * 30 = 60; the tolerance of 3 allows for the colour's coarser
    // storage.
    EXPECT_NEAR(colors[2].r, 60, 3);

    // A memory copy keeps full precision, and so needs the same option to read it back.
    const dynamic_array<uint8_t> full = WriteWithOptions(source, kMemoryRoundTrip);
    Mesh& copy = MakeMesh();
    ReadWithOptions(copy, full, kMemoryRoundTrip);
    ExpectSameGeometry(source, copy);
    // Reading the full-precision bytes without the option gives a mesh with no vertices and no
    // indices. The stream still ends cleanly, as ReadWithOptions checks.
    Mesh& lost = MakeMesh();
    LogCapture log;
    ReadWithOptions(lost, full, kNoTransferOptions);
    EXPECT_EQ(lost.GetVertexCount(), 0u);
    EXPECT_TRUE(lost.GetSharedData().indexBuffer.empty());
}

TEST_F(MeshTest, DamagedSubMeshRangesAreEmptiedOnRead)
{
    Mesh& source = MakeQuad();
    dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(source);
    // The empty name (4 bytes), the sub-mesh count, then sub-mesh 0's firstByte.
    const uint32_t pastTheEnd = 1000;
    // The offset is 4 bytes of name length plus 4 of sub-mesh count. The quad has six 16-bit
    // indices, 12 bytes in all, so a start at 1000 lies far outside the buffer.
    std::memcpy(bytes.data() + 8, &pastTheEnd, 4);
    Mesh& target = MakeMesh();
    LogCapture log;
    ReadWithOptions(target, bytes, kNoTransferOptions);
    // The read goes on with the bad range reduced to nothing, so later callers get a null pointer
    // or an empty list and never an address past the buffer.
    EXPECT_EQ(target.GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(target.GetSubMeshIndices(0), nullptr);
    EXPECT_TRUE(Contains(log.Text(), "were emptied"));
    dynamic_array<uint32_t> triangles;
    target.GetTriangles(triangles);
    EXPECT_TRUE(triangles.empty());
}

TEST_F(MeshTest, CollisionShapesFollowTheMesh)
{
    // Declared outside the loop, so both passes share one recorder and the call list has to be
    // cleared for each.
    PhysicsSlot slot;
    for (int32_t flags : {6, 0})
    {
        SCOPED_TRACE(flags);
        slot.physics.calls.clear();
        Mesh& source = MakeQuad();
        source.SetMeshUsageFlags(flags);
        Mesh& loaded = MakeMesh();
        ASSERT_EQ(settings_test::ReadFile(settings_test::WriteFile(source, false), loaded).result,
                  ReadObjectResult::kRead);
        // Cooking belongs to the load steps: after the read and this call, flags of 6 have
        // produced both shapes and flags of 0 none.
        loaded.PrepareAfterLoadThreaded();
        if (flags == 0)
        {
            EXPECT_TRUE(slot.physics.calls.empty());
            continue;
        }
        EXPECT_EQ(slot.physics.calls, (std::vector<std::string>{"cook triangles", "cook convex"}));
        EXPECT_FALSE(loaded.GetCollisionShapes().IsChanged());
        // An edit marks the shapes as out of date but does not give them back; the releases
        // further down still name the handles cooked at load.
        const Vector3f moved[4] = {};
        loaded.SetVertices(moved, 4);
        EXPECT_TRUE(loaded.GetCollisionShapes().IsChanged());
        // The probe joins after the edit, so the deletion is the only message it can have
        // received.
        MeshUserProbe& user = MakeProbe();
        loaded.AddUser(user.node);
        slot.physics.calls.clear();
        Destroy(loaded);
        // Handles are numbered in cooking order, triangles 0 and convex 1. Clearing the call list
        // does not reset that numbering; the names hold because nothing was cooked earlier.
        EXPECT_EQ(slot.physics.calls, (std::vector<std::string>{"release triangles 0", "release convex 1"}));
        EXPECT_EQ(user.messages, (std::vector<std::string>{"OnDidModifyMeshDelete"}));
    }
}

TEST_F(MeshTest, BakedCollisionDataGoesToThePhysicsModule)
{
    PhysicsSlot slot;
    Mesh& source = MakeQuad();
    dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(source);
    // Replace the two empty baked arrays at the end by a four-byte convex one.
    bytes.resize(bytes.size() - 8);
    // A count of 4 in little-endian order, the four data bytes, then a zero count for the other
    // array. These 12 bytes replace 8, so the stream grows by 4.
    for (uint8_t b : {4, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0})
        bytes.push_back(b);
    Mesh& target = MakeMesh();
    ReadWithOptions(target, bytes, kNoTransferOptions);
    // The stored bytes are handed over during the read itself, and no cook call appears beside
    // them.
    EXPECT_EQ(slot.physics.calls, (std::vector<std::string>{"baked convex 4"}));
    EXPECT_NE(target.GetCollisionShapes().PeekConvexMesh(), nullptr);
    // Written again, the mesh carries no baked data.
    EXPECT_EQ(ObjectTransferTesting::Write(target).size(), bytes.size() - 4);
}

TEST_F(MeshTest, ShapesOutliveNoPhysicsModule)
{
    // The fixture owns the mesh, so a plain pointer can carry it out of the scope in which the
    // module lives.
    Mesh* mesh = nullptr;
    {
        PhysicsSlot slot;
        mesh = &MakeQuad();
        // Asking for the shape cooks it. The handle is an address inside the recording module, so
        // it dangles once the slot is destroyed.
        ASSERT_NE(mesh->GetConvexCollisionMesh(), nullptr);
    }
    // The module is gone: its shapes went with it, and destroying the mesh must not hand them back.
    Destroy(*mesh);
}

TEST_F(MeshTest, MeshFilterReadsItsOldFieldName)
{
    // Both filters come straight from the factory and are not in the fixture's list, so the test
    // destroys them itself at the end.
    auto* filter = static_cast<MeshFilter*>(ProduceObject(MeshFilter::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Mesh& mesh = MakeMesh();
    filter->SetSharedMesh(mesh.GetInstanceID());
    TypeTree tree = ObjectTransferTesting::BuildTree(*filter, sizeof(MeshFilter));
    const int node = ObjectTransferTesting::FindNode(tree, "m_Mesh");
    ASSERT_GE(node, 0);
    EXPECT_EQ(tree.GetNodes()[size_t(node)].m_MetaFlag & 2048u, 2048u);
    // The bytes still hold the reference where they did; only the name that the reader matches on
    // becomes the old one.
    tree.SetName(TypeTreeIterator(&tree, size_t(node)), "m_LodMesh");
    auto* loaded = static_cast<MeshFilter*>(ProduceObject(MeshFilter::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ReadThroughTree(*loaded, ObjectTransferTesting::Write(*filter), tree);
    EXPECT_EQ(loaded->GetMeshInstanceID(), mesh.GetInstanceID());
    DestroySingleObject(filter);
    DestroySingleObject(loaded);
}

TEST_F(MeshTest, VersionFiveChannelArraysBecomeVertexData)
{
    // The old class keeps each channel in an array of its own. Ten positions and normals against
    // four uvs test that the vertex count comes from the positions and that a shorter channel is
    // filled up.
    MeshVersionFive old(kMemDefault);
    for (int i = 0; i < 10; ++i)
    {
        OldMeshElement<3> p;
        p.v.x = float(i);
        old.m_Vertices.push_back(p);
        OldMeshElement<3> n;
        n.v.z = 1.0f;
        old.m_Normals.push_back(n);
    }
    for (int i = 0; i < 4; ++i)
    {
        OldMeshElement<2> uv;
        uv.v.y = float(i) + 0.5f;
        old.m_UV.push_back(uv);
    }
    old.m_SubMeshes.resize(1);
    // The tree is built from the old class, so the mesh has to convert from a foreign layout, not
    // read its own.
    const TypeTree tree = ObjectTransferTesting::BuildTree(old, sizeof(old));
    Mesh& mesh = MakeMesh();
    ReadThroughTree(mesh, ObjectTransferTesting::Write(old), tree);
    ASSERT_EQ(mesh.GetVertexCount(), 10u);
    EXPECT_EQ(mesh.GetAvailableChannels(),
              uint32_t(kShaderChannelVertexMask | kShaderChannelNormalMask | kShaderChannelTexCoord0Mask));
    std::vector<Vector3f> positions = Positions(mesh);
    EXPECT_EQ(positions[9].x, 9.0f);
    // Ten vertices with two components each. Vertex 3 has its y at index 3 * 2 + 1 = 7, where 3.5
    // was stored, and index 9 is the y of vertex 4, the first without a stored uv.
    std::vector<float> uv(20);
    mesh.GetUV(0, uv.data(), 2);
    EXPECT_EQ(uv[7], 3.5f);
    // Past the stored four, the values resizing gave.
    EXPECT_EQ(uv[9], 0.0f);
}

TEST_F(MeshTest, LevelsPastTheTableCompressAsTheStrongest)
{
    Mesh& source = MakeQuad();
    source.SetMeshCompression(7);
    Mesh& target = MakeMesh();
    ReadWithOptions(target, ObjectTransferTesting::Write(source), kNoTransferOptions);
    // The level itself comes back unclamped; only the choice of precision treats it as the
    // strongest.
    EXPECT_EQ(target.GetMeshCompression(), 7);
    EXPECT_EQ(Indices(target), Indices(source));
    const std::vector<Vector3f> positions = Positions(target);
    ASSERT_EQ(positions.size(), 4u);
    // 10 bits over the unit square.
    EXPECT_NEAR(positions[2].y, 1.0f, 1.0f / 1023);
}
