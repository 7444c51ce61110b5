/*
 * Sends lists of mesh items through the batch walk on a recording device and checks which way each
 * run is drawn: as a dynamic batch with vertices copied in world space, as a static batch of
 * several ranges over one combined mesh, or item by item. Other tests call the index, vertex and
 * sprite copy routines directly. The fixture installs its device as the global one and owns the
 * items; a BatchList only points at them, so tests may still edit items after building the list,
 * but must not add or remove any before drawing.
 */
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/BatchIndexCopy.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Position, normal, colour and texture coordinate 0: what the pass of these tests reads.
constexpr uint32_t kFourChannels = 0x0F;

class MeshBatchTest : public MeshTest
{
protected:
    MeshBatchTest()
    {
        SetGfxDevice(&device);
        bindings.channelMask = kFourChannels;
    }
    // A destructor's body runs before the members are destroyed, so the global device pointer is
    // cleared while the device still exists.
    ~MeshBatchTest() override { SetGfxDevice(nullptr); }

    // vertexCount vertices with the four channels, drawn as one sub-mesh of the given indices.
    Mesh& MakeMeshWith(uint32_t vertexCount, const std::vector<int32_t>& indices, int topology = kPrimitiveTriangles)
    {
        Mesh& mesh = MakeMesh();
        std::vector<Vector3f> positions(vertexCount), normals(vertexCount, Vector3f(0, 0, 1));
        std::vector<ColorRGBA32> colors(vertexCount, ColorRGBA32(255, 0, 0, 255));
        std::vector<float> uv(vertexCount * 2, 0.5f);
        // The remainders by 7, 5 and 3 repeat together only after 105 vertices, so in the small
        // meshes a position tells which vertex was copied: vertex 1 is (1, 1, 1) and vertex 4 is
        // (4, 4, 1).
        for (uint32_t i = 0; i < vertexCount; ++i)
            positions[i] = Vector3f(float(i % 7), float(i % 5), float(i % 3));
        mesh.SetVertices(positions.data(), vertexCount);
        mesh.SetNormals(normals.data(), vertexCount);
        mesh.SetColors32(colors.data(), vertexCount);
        mesh.SetUV(0, uv.data(), vertexCount);
        mesh.SetTriangles(indices.data(), uint32_t(indices.size()), 0, topology, 0);
        return mesh;
    }
    // A mesh of vertexCount vertices whose triangles name every vertex (at least a cube's 36
    // indices).
    Mesh& MakeSmallMesh(uint32_t vertexCount)
    {
        // Rounds the vertex count up to whole triangles: 301 vertices give 303 indices and 250
        // give 252, while 24 give the minimum of 36. Indices past the last vertex wrap round to
        // vertex 0.
        std::vector<int32_t> indices(std::max<uint32_t>(36, (vertexCount + 2) / 3 * 3));
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = int32_t(i % vertexCount);
        return MakeMeshWith(vertexCount, indices);
    }

    // One item per mesh, each with its own renderer.
    BatchList ListOf(const std::vector<Mesh*>& meshes, bool allowDynamic = true)
    {
        // Appends to items and renderers without clearing them, and the returned count covers all
        // items. A test that builds a second list therefore clears items first; the renderers of
        // earlier lists stay in front.
        for (Mesh* mesh : meshes)
        {
            auto& renderer = static_cast<MeshRenderer&>(MakeObject(MeshRenderer::kClassID));
            renderer.SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
            renderers.push_back(&renderer);
            BatchInstance item;
            item.worldMatrix.SetIdentity();
            item.renderer = &renderer;
            items.push_back(item);
        }
        return {items.data(), uint32_t(items.size()), allowDynamic};
    }

    // Renderers of one combined mesh with sub-set indices are one static batch.
    static void JoinStaticBatch(MeshRenderer& renderer, uint32_t subMesh)
    {
        renderer.SetMaterialCount(1);
        renderer.SetSubsetIndex(0, int32_t(subMesh));
    }

    int Count(const std::string& name) const { return int(device.CallsOf(name).size()); }

    RecordingGfxDevice device;
    ShaderChannelBindings bindings;
    std::vector<MeshRenderer*> renderers;
    std::vector<BatchInstance> items;
};
} // namespace

TEST_F(MeshBatchTest, RunsChooseDynamicBatchOrPerItemDraws)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> vertexCounts;
        std::vector<bool> mirrored;
        int batches;
        // Counts DrawBuffers calls of both kinds, batches and single items. In the mirrored case
        // two batches and one single item make 3 draws, while only the 4 items inside the batches
        // count as batched objects.
        int draws;
        int batchedObjects;
    };
    const Case cases[] = {
        // 24 x 4 = 96 vertex-channel products: one batch, drawn once.
        {"two cubes", {24, 24}, {false, false}, 1, 1, 2},
        {"301 vertices never batch", {301, 301}, {false, false}, 0, 2, 0},
        {"250 x 4 channels is past 900", {250, 250}, {false, false}, 0, 2, 0},
        {"a single qualifying item", {24}, {false}, 0, 1, 0},
        // The mirrored item breaks the run and is drawn on its own.
        {"a mirrored item breaks a run", {24, 24, 24, 24, 24}, {false, false, true, false, false}, 2, 3, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Mesh*> meshes;
        for (uint32_t count : c.vertexCounts)
            meshes.push_back(&MakeSmallMesh(count));
        items.clear();
        BatchList list = ListOf(meshes);
        // Written through items after the list was made; the list sees it because it points at the
        // same storage.
        for (size_t i = 0; i < c.mirrored.size(); ++i)
            items[i].transformType = c.mirrored[i] ? uint32_t(kBatchTransformOddNegativeScale) : 0u;
        // Calls and frame statistics both add up across draws, so both are cleared for the counts
        // of a case to start at zero.
        device.ClearCalls();
        device.ResetFrameStats();
        DrawMeshBatch(list, bindings, false);
        EXPECT_EQ(Count("BeginDynamicBatch"), c.batches);
        EXPECT_EQ(Count("EndDynamicBatch"), c.batches);
        EXPECT_EQ(Count("DrawBuffers"), c.draws);
        // The statistic counts batches only; items drawn on their own do not add to it.
        EXPECT_EQ(device.GetFrameStats().dynamicBatch.draws, c.batches);
        EXPECT_EQ(device.GetFrameStats().dynamicBatch.objects, c.batchedObjects);
    }
}

TEST_F(MeshBatchTest, DynamicBatchHoldsWorldSpaceVerticesAndRebasedIndices)
{
    Mesh& first = MakeSmallMesh(24);
    Mesh& second = MakeSmallMesh(24);
    BatchList list = ListOf({&first, &second});
    items[1].worldMatrix.SetTranslate(Vector3f(10, 0, 0));
    device.dynamicVBOMode = 1;
    // The uploads hold the data for the device too; only the batch's holds are counted below.
    first.UploadToDevice();
    second.UploadToDevice();
    device.ClearCalls();
    DrawMeshBatch(list, bindings, false);
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordingGfxDevice::Draw& draw = device.draws[0];
    ASSERT_EQ(draw.ranges.size(), 1u);
    // Two meshes of 36 indices and 24 vertices each, joined into one range.
    EXPECT_EQ(draw.ranges[0].indexCount, 72u);
    EXPECT_EQ(draw.ranges[0].vertexCount, 48u);
    const std::vector<uint8_t>& indexBytes = *device.BufferBytes(draw.indexBuffer);
    const std::vector<uint8_t>& vertexBytes = *device.BufferBytes(draw.streams[0].buffer);
    // Position 12, normal 12, colour 4 and texture coordinate 8 bytes.
    ASSERT_EQ(draw.streams[0].stride, 36);
    uint16_t index36;
    // Index 36 is the first one of the second mesh. It is 0 in that mesh and becomes 24 once the
    // first mesh's 24 vertices are added. firstIndexByte is in bytes, hence the two bytes an
    // index.
    std::memcpy(&index36, indexBytes.data() + draw.ranges[0].firstIndexByte + 36 * 2, 2);
    EXPECT_EQ(index36, 24u);
    // Vertex 24 is the second mesh's vertex 0, moved by its matrix.
    Vector3f moved;
    std::memcpy(&moved, vertexBytes.data() + 24 * 36, sizeof(moved));
    EXPECT_EQ(moved, Vector3f(10, 0, 0));
    // Each batched mesh's data was held for the device and given back.
    EXPECT_EQ(Count("ReleaseSharedVertexData"), 2);
    // One reference is left, the mesh's own, so the batch kept none after drawing.
    EXPECT_EQ(first.GetSharedData().GetRefCount(), 1);
}

TEST_F(MeshBatchTest, StripsJoinWithDegenerateTriangles)
{
    // Written: 10; then the joining pair and 12; then the pair, 9 and the odd strip's last again.
    uint16_t out[64] = {};
    const uint16_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint16_t twelve[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const uint16_t nine[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    uint16_t* cursor = out;
    cursor += CopyBatchIndices(cursor, ten, 0, 10, 0, 0, true);
    EXPECT_EQ(cursor - out, 10);
    // Two joining indices and the strip's own twelve make 14. The pair repeats the last index
    // written, 9, and names the new strip's first, 0 + 10. No argument tells the call about the
    // earlier strip, so the copies must lie next to each other in one buffer.
    const int32_t second = CopyBatchIndices(cursor, twelve, 0, 12, 0, 10, true);
    EXPECT_EQ(second, 14);
    EXPECT_EQ(cursor[0], 9u);
    EXPECT_EQ(cursor[1], 10u);
    cursor += second;
    // Two joining indices, nine of its own and one repeat make 12. The base is 10 + 12 = 22, so
    // the last index is 8 + 22 = 30 and appears twice. The repeat makes the total even, which
    // keeps the winding of a strip joined after it.
    const int32_t third = CopyBatchIndices(cursor, nine, 0, 9, 0, 22, true);
    EXPECT_EQ(third, 12);
    EXPECT_EQ(cursor[1], 22u);
    EXPECT_EQ(cursor[10], 30u);
    EXPECT_EQ(cursor[11], 30u);
    // Indices name the mesh's own vertices; a sub-mesh from vertex 5 lands at the batch's base.
    uint16_t rebased[3];
    const uint16_t source[3] = {5, 6, 7};
    // The mesh's first vertex is subtracted and the batch's base added: 5 - 5 + 100 = 100 and 7 -
    // 5 + 100 = 102.
    EXPECT_EQ(CopyBatchIndices(rebased, source, 0, 3, 5, 100, false), 3);
    EXPECT_EQ(rebased[0], 100u);
    EXPECT_EQ(rebased[2], 102u);

    // Through the walk, three strip meshes batch into one strip of 36 indices.
    std::vector<Mesh*> strips;
    for (uint32_t count : {10u, 12u, 9u})
    {
        std::vector<int32_t> indices(count);
        for (uint32_t i = 0; i < count; ++i)
            indices[i] = int32_t(i);
        strips.push_back(&MakeMeshWith(12, indices, kPrimitiveTriangleStrip));
    }
    // The same sum as above: 10, then 2 + 12, then 2 + 9 + 1, together 36.
    DrawMeshBatch(ListOf(strips), bindings, false);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 36u);
}

TEST_F(MeshBatchTest, StaticRunStopsBeforeTheIndexLimit)
{
    // One combined mesh of four triangle sub-meshes of 16,384 indices: three fill 49,152.
    Mesh& combined = MakeMeshWith(3, {0, 1, 2});
    combined.SetSubMeshCount(4, false);
    // 16,383 is 3 x 5,461, so each sub-mesh holds whole triangles; the triangle statistic at the
    // end relies on that.
    std::vector<int32_t> indices(16383);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = int32_t(i % 3);
    for (uint32_t s = 0; s < 4; ++s)
        ASSERT_TRUE(combined.SetTriangles(indices.data(), uint32_t(indices.size()), s, kPrimitiveTriangles, 0));
    // 16,383 indices each: three make 49,149, a fourth would pass 49,152.
    BatchList list = ListOf({&combined, &combined, &combined, &combined});
    // Each item gets a sub-mesh of its own, and its renderer's subset index must name the same
    // one.
    for (uint32_t i = 0; i < 4; ++i)
    {
        JoinStaticBatch(*renderers[i], i);
        items[i].subMeshIndex = i;
    }
    DrawMeshBatch(list, bindings, false);
    // One draw carries the first three sub-meshes as three ranges. The fourth gets a draw of its
    // own, and it still counts as a static batch in the statistics.
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].ranges.size(), 3u);
    EXPECT_EQ(device.draws[1].ranges.size(), 1u);
    // The fourth sub-mesh's indices follow those of the other three, at two bytes an index:
    // 98,298.
    EXPECT_EQ(device.draws[1].ranges[0].firstIndexByte, 3u * 16383u * 2u);
    EXPECT_EQ(device.GetFrameStats().staticBatch.draws, 2);
    EXPECT_EQ(device.GetFrameStats().staticBatch.objects, 4);
    EXPECT_EQ(device.GetFrameStats().staticBatch.triangles, 4 * 5461);
}

TEST_F(MeshBatchTest, StaticStripsDrawTheirTriangleListsWhileTessellating)
{
    Mesh& combined = MakeMeshWith(8, {0, 1, 2});
    combined.SetSubMeshCount(2, false);
    const std::vector<int32_t> strip = {0, 1, 2, 3, 4};
    const std::vector<int32_t> quads = {4, 5, 6, 7};
    ASSERT_TRUE(combined.SetTriangles(strip.data(), 5, 0, kPrimitiveTriangleStrip, 0));
    ASSERT_TRUE(combined.SetTriangles(quads.data(), 4, 1, kPrimitiveQuads, 0));
    struct Case
    {
        uint32_t subMesh;
        bool tessellating;
        int32_t topology;
        uint32_t indexCount;
        // Totals over both items: the strip gives 2 x 3 whichever way it is drawn, the quad 2 x 2
        // as triangles but 2 x 1 as a quad range.
        int32_t countedPrimitives;
    };
    // A strip of five is three triangles; a quad is two; quads draw as lists only untessellated.
    // The static-batch statistics count a quad range's n indices as n / 4 primitives.
    const Case cases[] = {
        {0, true, kPrimitiveTriangles, 9, 6},
        {0, false, kPrimitiveTriangleStrip, 5, 6},
        {1, false, kPrimitiveTriangles, 6, 4},
        {1, true, kPrimitiveQuads, 4, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sub-mesh " << c.subMesh << " tessellating " << c.tessellating);
        items.clear();
        BatchList list = ListOf({&combined, &combined});
        for (size_t i = 0; i < 2; ++i)
        {
            // Only items is cleared between cases, so the two renderers made for this case are the
            // last two of a growing list.
            JoinStaticBatch(*renderers[renderers.size() - 2 + i], c.subMesh);
            items[i].subMeshIndex = c.subMesh;
        }
        // Bit 4 of the stage mask is what makes the walk treat the draw as tessellated.
        device.activeShaderStages = c.tessellating ? 1u << 4 : 0u;
        device.ClearCalls();
        device.ResetFrameStats();
        DrawMeshBatch(list, bindings, false);
        ASSERT_EQ(device.draws.size(), 1u);
        ASSERT_EQ(device.draws[0].ranges.size(), 2u);
        EXPECT_EQ(device.draws[0].ranges[0].topology, c.topology);
        EXPECT_EQ(device.draws[0].ranges[0].indexCount, c.indexCount);
        EXPECT_EQ(device.GetFrameStats().staticBatch.triangles, c.countedPrimitives);
        // The list copies lie after the mesh's own indices in the device buffer.
        const std::vector<uint8_t>& bytes = *device.BufferBytes(device.draws[0].indexBuffer);
        // Checks the end of the range in bytes, so that a list copy reaching past the uploaded
        // indices is caught.
        EXPECT_LE(device.draws[0].ranges[0].firstIndexByte + c.indexCount * 2, bytes.size());
    }
}

TEST_F(MeshBatchTest, NodeFormBatchesAndDrawsSinglesThroughTheNodeRoutine)
{
    Mesh& cube = MakeSmallMesh(24);
    Mesh& big = MakeSmallMesh(301);
    MeshDrawRecord record;
    ASSERT_TRUE(cube.PrepareDrawBuffers(record, kFourChannels, nullptr));
    ASSERT_TRUE(big.PrepareDrawBuffers(record, kFourChannels, nullptr));
    RenderNodeQueue queue;
    // The extra data is named by offset, and both blocks are allocated before a pointer into
    // either is taken, so a pointer cannot go stale if the second allocation moves the storage.
    const uint32_t extraOffsets[2] = {queue.AllocateExtraData(sizeof(MeshRenderData)),
                                      queue.AllocateExtraData(sizeof(MeshRenderData))};
    *queue.GetExtra<MeshRenderData>(extraOffsets[0]) = {&cube.GetSharedData(), cube.GetSharedRenderingData()};
    *queue.GetExtra<MeshRenderData>(extraOffsets[1]) = {&big.GetSharedData(), big.GetSharedRenderingData()};
    // Static because the node callback below captures nothing and could not reach an ordinary
    // local. It outlives the test, so it is emptied first.
    static std::vector<uint32_t> singles;
    singles.clear();
    for (uint32_t n = 0; n < 3; ++n)
    {
        RenderNode& node = *queue.AddNode();
        // Zeroes the whole node, so it has to come before the fields are set.
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.worldMatrix.SetIdentity();
        node.nodeType = kRenderNodeMeshRenderer;
        // Nodes 0 and 1 share the cube's data and can batch; node 2 refers to the 301-vertex mesh,
        // which is too large.
        node.customDataOffset = int32_t(n < 2 ? extraOffsets[0] : extraOffsets[1]);
        node.renderCallback = [](const RenderNodeQueue&, uint32_t index, const ShaderChannelBindings&, int32_t) {
            singles.push_back(index);
        };
    }
    BatchInstance list[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        list[i].worldMatrix.SetIdentity();
        list[i].nodeIndex = i;
    }
    device.ClearCalls();
    DrawMeshBatchFromNodes(queue, {list, 3, true}, bindings, false);
    EXPECT_EQ(Count("BeginDynamicBatch"), 1);
    EXPECT_EQ(device.GetFrameStats().dynamicBatch.objects, 2);
    // Only the node left out of the batch reaches its callback, and it is passed its index in the
    // queue.
    EXPECT_EQ(singles, std::vector<uint32_t>{2});
}

TEST_F(MeshBatchTest, PreparedRecordUsesTheAdditionalStreamsForMissingChannels)
{
    Mesh& mesh = MakeMesh();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 3);
    const int32_t triangle[3] = {0, 1, 2};
    mesh.SetTriangles(triangle, 3, 0, kPrimitiveTriangles, 0);
    Mesh& colors = MakeMesh();
    const ColorRGBA32 red[3] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    colors.SetVertices(positions, 3);
    colors.SetColors32(red, 3);
    MeshDrawRecord record;
    ASSERT_TRUE(mesh.PrepareDrawBuffers(record, kFourChannels, &colors));
    EXPECT_EQ(record.streamCount, 2);
    // Bit 0 is position and bit 2 colour. Normal and texture coordinate were asked for too, but
    // neither mesh has them, so their bits are dropped rather than failing the call.
    EXPECT_EQ(record.channels, 0x05u);
    EXPECT_EQ(record.layout.channels[kShaderChannelColor].stream, 1);
    // The second stream is the additional mesh's whole vertex buffer, 12 bytes of position and 4
    // of colour a vertex, although only the colour is read from it.
    EXPECT_EQ(device.BufferBytes(record.streams[1].buffer)->size(), 3u * 16u);
    // A mesh without vertices prepares nothing.
    MeshDrawRecord none;
    EXPECT_FALSE(MakeMesh().PrepareDrawBuffers(none, kFourChannels, nullptr));
}

TEST_F(MeshBatchTest, VertexCopiesTransformPositionsAndCopyTheRest)
{
    Mesh& mesh = MakeSmallMesh(4);
    VertexDataInfo info;
    mesh.GetVertexDataInfo(info);
    Matrix4x4f move;
    move.SetTranslate(Vector3f(1, 2, 3));
    // Position, colour and texture coordinate 0 of vertices 1 and 2: 12 + 4 + 8 bytes each.
    uint8_t out[2 * 24] = {};
    // Mask 0x0D leaves out bit 1, the normal, so the copy packs the other channels without a gap.
    // The result is the number of bytes written, 48.
    EXPECT_EQ(CopyBatchVertices(out, move, info, 1, 2, 0x0D, 0), sizeof(out));
    Vector3f position;
    std::memcpy(&position, out, sizeof(position));
    // Vertex 1 is (1, 1, 1), and the matrix adds (1, 2, 3).
    EXPECT_EQ(position, Vector3f(2, 3, 4));
    uint8_t color[4];
    std::memcpy(color, out + 12, 4);
    EXPECT_EQ(color[0], 255);
    EXPECT_EQ(color[1], 0);
    float uv[2];
    std::memcpy(uv, out + 16, sizeof(uv));
    EXPECT_EQ(uv[0], 0.5f);
    // A range past the vertices copies nothing.
    EXPECT_EQ(CopyBatchVertices(out, move, info, 3, 2, 0x0D, 0), 0u);

    struct Case
    {
        uint32_t format;
        size_t vertexBytes;
    };
    // The base vertex is 24 bytes. 0x02 adds 12, and 0x80 adds another 16, but only together with
    // 0x02: on its own it leaves the size at 24.
    const Case cases[] = {{0, 24}, {0x02, 36}, {0x82, 52}, {0x80, 24}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const float sprite[2][5] = {{0, 0, 0, 0, 0}, {1, 1, 0, 1, 1}};
        const uint16_t indices[3] = {0, 1, 1};
        // Sized for two vertices of the largest layout, 52 bytes.
        uint8_t vertices[2 * 52];
        uint16_t written[3];
        uint8_t* vertexCursor = vertices;
        uint16_t* indexCursor = written;
        // Both cursors are moved past what was written, which is how the sizes are measured. The
        // last argument is the index base: source index 1 becomes 11.
        CopySpriteBatchGeometry(vertexCursor, indexCursor, c.format, sprite, move, 2, indices, 3, 0xFFFFFFFFu, 10);
        EXPECT_EQ(size_t(vertexCursor - vertices), 2 * c.vertexBytes);
        EXPECT_EQ(indexCursor - written, 3);
        EXPECT_EQ(written[1], 11u);
    }
}

TEST_F(MeshBatchTest, BatchedSubMeshesAreRebasedFromTheirFirstVertex)
{
    // Sub-mesh 1 uses vertices 4-6: in the batch they are 0-2, then 3-5 for the second item.
    Mesh& mesh = MakeMeshWith(8, {0, 1, 2});
    mesh.SetSubMeshCount(2, false);
    const int32_t second[3] = {4, 5, 6};
    ASSERT_TRUE(mesh.SetTriangles(second, 3, 1, kPrimitiveTriangles, 0));
    BatchList list = ListOf({&mesh, &mesh});
    items[0].subMeshIndex = items[1].subMeshIndex = 1;
    DrawMeshBatch(list, bindings, false);
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordingGfxDevice::Draw& draw = device.draws[0];
    // Only the three vertices the sub-mesh uses are copied for each item, not the mesh's eight.
    EXPECT_EQ(draw.ranges[0].vertexCount, 6u);
    std::vector<uint16_t> indices(6);
    std::memcpy(indices.data(), device.BufferBytes(draw.indexBuffer)->data() + draw.ranges[0].firstIndexByte, 12);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    // The batch's vertex 0 is the mesh's vertex 4.
    Vector3f first;
    std::memcpy(&first, device.BufferBytes(draw.streams[0].buffer)->data(), sizeof(first));
    EXPECT_EQ(first, Vector3f(4, 4, 1));
}
