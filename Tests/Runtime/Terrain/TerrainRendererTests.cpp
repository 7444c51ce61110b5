#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// The terrain renderer's quad tree: selection, restriction across linked terrains, edge masks,
// pooled vertex buffers and the patch draws.
namespace
{
class CountingDevice final : public RecordingGfxDevice
{
public:
    GfxBuffer* CreateVertexBuffer() override
    {
        ++vertexBuffersCreated;
        return RecordingGfxDevice::CreateVertexBuffer();
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override
    {
        ++uploads;
        RecordingGfxDevice::UpdateBuffer(buffer, usage, mode, size, data, flags);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channels) override
    {
        ++draws;
        drawnIndices += ranges[0].indexCount;
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }
    int vertexBuffersCreated = 0;
    int uploads = 0;
    int draws = 0;
    uint64_t drawnIndices = 0;
};

constexpr float kFieldOfView = 60.0f;
constexpr float kNear = 0.3f;
constexpr float kPixelHeight = 256.0f;

class TerrainRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        QuadTreeNodeRenderer::GetPool().Start();
    }
    void TearDown() override
    {
        GetRendererScene().GetIntermediateRenderers().Clear(0);
        renderers.clear();
        QuadTreeNodeRenderer::GetPool().Stop();
        for (TerrainData* data : data)
            DestroySingleObject(data);
        SetGfxDevice(nullptr);
    }

    // Levels and a sample function of raw values in [0, 32766]; 1 unit per sample, 100 high.
    TerrainData& MakeData(int32_t levels, const std::function<int32_t(int32_t, int32_t)>& sample = nullptr)
    {
        auto* made =
            static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        data.push_back(made);
        Heightmap& map = made->GetHeightmap();
        map.SetResolution(levels);
        map.SetScale(Vector3f(1.0f, 100.0f, 1.0f));
        if (sample)
        {
            const int32_t w = map.GetWidth();
            std::vector<float> values(size_t(w) * size_t(w));
            for (int32_t z = 0; z < w; ++z)
                for (int32_t x = 0; x < w; ++x)
                    values[size_t(z) * size_t(w) + size_t(x)] = float(sample(x, z)) / 32766.0f;
            map.SetHeights(0, 0, w, w, values.data(), false);
        }
        return *made;
    }
    TerrainRenderer& MakeRenderer(TerrainData& terrainData, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        renderers.push_back(std::make_unique<TerrainRenderer>(0, terrainData.GetInstanceID(), position));
        return *renderers.back();
    }

    // Submits into the scene's list and draws what was queued, as a camera's render would.
    int Frame(TerrainRenderer& renderer, const Vector3f& camera, const dynamic_array<Mirel::Material*>& passes)
    {
        renderer.UpdateLOD(camera, kFieldOfView, kNear, kPixelHeight, 0, 5.0f, 1000.0f);
        renderer.EnforceNeighborLevels();
        IntermediateRendererList& list = GetRendererScene().GetIntermediateRenderers();
        list.Clear(0);
        renderer.Render(nullptr, 0, true, 0, nullptr, passes, nullptr);
        ShaderChannelBindings bindings;
        bindings.channelMask = 0x1B;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            list.GetNodes()[i].renderer->Render(0, bindings);
        return int(list.GetCount());
    }

    CountingDevice device;
    std::vector<TerrainData*> data;
    std::vector<std::unique_ptr<TerrainRenderer>> renderers;
};

// A spike in the middle of a flat terrain: its patches refine, the flat ones do not.
int32_t Spike(int32_t x, int32_t z)
{
    return std::abs(x - 40) < 2 && std::abs(z - 40) < 2 ? 30000 : 0;
}

int DrawnCount(const TerrainRenderer& renderer)
{
    int count = 0;
    for (const TerrainPatchNode& node : renderer.GetNodes())
        count += node.state == TerrainPatchNode::kDrawn ? 1 : 0;
    return count;
}

// The level of the drawn patch over each finest cell, -1 where none, -2 where more than one.
std::vector<int> Coverage(const TerrainRenderer& renderer)
{
    const int side = 1 << renderer.GetLevels();
    std::vector<int> cells(size_t(side * side), -1);
    for (const TerrainPatchNode& node : renderer.GetNodes())
    {
        if (node.state != TerrainPatchNode::kDrawn)
            continue;
        const int span = 1 << node.level;
        for (int z = node.z * span; z < (node.z + 1) * span; ++z)
            for (int x = node.x * span; x < (node.x + 1) * span; ++x)
            {
                int& cell = cells[size_t(z * side + x)];
                cell = cell == -1 ? node.level : -2;
            }
    }
    return cells;
}

// Largest level step between two touching finest cells, over terrains laid out along x.
int LargestStep(const std::vector<const TerrainRenderer*>& row)
{
    const int side = 1 << row[0]->GetLevels();
    std::vector<int> joined;
    const int width = side * int(row.size());
    joined.resize(size_t(width * side));
    for (size_t t = 0; t < row.size(); ++t)
    {
        const std::vector<int> cells = Coverage(*row[t]);
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x)
            {
                EXPECT_GE(cells[size_t(z * side + x)], 0) << "cell " << x << "," << z << " of terrain " << t;
                joined[size_t(z * width + int(t) * side + x)] = cells[size_t(z * side + x)];
            }
    }
    int largest = 0;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < width; ++x)
        {
            const int level = joined[size_t(z * width + x)];
            if (x + 1 < width)
                largest = std::max(largest, std::abs(level - joined[size_t(z * width + x + 1)]));
            if (z + 1 < side)
                largest = std::max(largest, std::abs(level - joined[size_t((z + 1) * width + x)]));
        }
    return largest;
}
} // namespace

TEST_F(TerrainRendererTest, FloorLevelAndCameraInsideDecideTheSelection)
{
    struct Case
    {
        int32_t levels;
        int32_t maximumLOD;
        Vector3f camera;
        int32_t expectedDrawn;
        int32_t expectedLevel; // of every drawn node
    };
    const Case cases[] = {
        // One patch: always drawn at level 0, wherever the camera is.
        {0, 0, Vector3f(1000.0f, 0.0f, 1000.0f), 1, 0},
        // A floor above the levels: the root, the whole terrain in one patch.
        {2, 7, Vector3f(30.0f, 1.0f, 30.0f), 1, 2},
        // A negative maximum behaves as 0; a camera inside every flat patch's bounds splits it to
        // the floor though its error is 0.
        {1, -3, Vector3f(16.0f, 0.0f, 16.0f), 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levels * 100 + c.maximumLOD);
        TerrainRenderer& renderer = MakeRenderer(MakeData(c.levels));
        renderer.UpdateLOD(c.camera, kFieldOfView, kNear, kPixelHeight, c.maximumLOD, 5.0f, 1000.0f);
        EXPECT_EQ(DrawnCount(renderer), c.expectedDrawn);
        for (const TerrainPatchNode& node : renderer.GetNodes())
        {
            if (node.state == TerrainPatchNode::kDrawn)
            {
                EXPECT_EQ(node.level, c.expectedLevel);
            }
        }
    }
}

// A camera far from a flat terrain draws its root; a far camera over a spike still refines there.
TEST_F(TerrainRendererTest, DistanceAndErrorPickLevels)
{
    TerrainRenderer& flat = MakeRenderer(MakeData(3));
    flat.UpdateLOD(Vector3f(64.0f, 500.0f, 64.0f), kFieldOfView, kNear, kPixelHeight, 0, 5.0f, 1000.0f);
    EXPECT_EQ(DrawnCount(flat), 1);

    TerrainRenderer& spiky = MakeRenderer(MakeData(3, Spike));
    spiky.UpdateLOD(Vector3f(40.0f, 150.0f, 40.0f), kFieldOfView, kNear, kPixelHeight, 0, 5.0f, 1000.0f);
    int finest = 9;
    int coarsest = -1;
    for (const TerrainPatchNode& node : spiky.GetNodes())
        if (node.state == TerrainPatchNode::kDrawn)
        {
            finest = std::min(finest, node.level);
            coarsest = std::max(coarsest, node.level);
        }
    EXPECT_EQ(finest, 0);
    EXPECT_GE(coarsest, 2);
}

// The spike's patches refine to level 0 beside flat ones left at level 2 or 3; restriction splits
// until no two touching patches differ by more than one level, also over the border into a flat
// terrain linked on the +X side, and every cell stays covered once.
TEST_F(TerrainRendererTest, RestrictionKeepsNeighboursWithinOneLevel)
{
    const Vector3f camera(60.0f, 20.0f, 40.0f);
    TerrainRenderer& alone = MakeRenderer(MakeData(3, [](int32_t x, int32_t z) { return Spike(x - 20, z); }));
    alone.UpdateLOD(camera, kFieldOfView, kNear, kPixelHeight, 0, 5.0f, 1000.0f);
    ASSERT_GE(LargestStep({&alone}), 2) << "the fixture must need restriction";
    alone.EnforceNeighborLevels();
    EXPECT_LE(LargestStep({&alone}), 1);

    TerrainData& flatData = MakeData(3);
    TerrainRenderer& left = MakeRenderer(*alone.GetTerrainData());
    TerrainRenderer& right = MakeRenderer(flatData, Vector3f(128.0f, 0.0f, 0.0f));
    left.SetNeighbors(nullptr, nullptr, &right, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    left.UpdateLOD(camera, kFieldOfView, kNear, kPixelHeight, 0, 5.0f, 1000.0f);
    right.UpdateLOD(camera, kFieldOfView, kNear, kPixelHeight, 0, 5.0f, 1000.0f);
    ASSERT_GE(LargestStep({&left, &right}), 2);
    left.EnforceNeighborLevels();
    right.EnforceNeighborLevels();
    EXPECT_LE(LargestStep({&left, &right}), 1);
    EXPECT_GT(DrawnCount(right), 1) << "the flat neighbour was split to meet the fine border";
}

// Edge masks: an edge is stitched exactly where the same-level neighbour is hidden (drawn coarser).
TEST_F(TerrainRendererTest, EdgeMasksStitchTowardsCoarserNeighbours)
{
    TerrainRenderer& renderer = MakeRenderer(MakeData(3, Spike));
    dynamic_array<Mirel::Material*> passes;
    passes.push_back(nullptr);
    Frame(renderer, Vector3f(40.0f, 20.0f, 40.0f), passes);
    int stitched = 0;
    for (const TerrainPatchNode& node : renderer.GetNodes())
    {
        if (node.state != TerrainPatchNode::kDrawn)
            continue;
        static constexpr int kDx[4] = {-1, 1, 0, 0};
        static constexpr int kDz[4] = {0, 0, 1, -1};
        for (int direction = 0; direction < 4; ++direction)
        {
            const TerrainPatchNode* neighbor =
                renderer.FindNode(node.x + kDx[direction], node.z + kDz[direction], node.level);
            const bool coarser = neighbor != nullptr && neighbor->state == TerrainPatchNode::kHidden;
            EXPECT_EQ((node.edgeMask & (1 << direction)) == 0, coarser);
            stitched += coarser ? 1 : 0;
        }
    }
    EXPECT_GT(stitched, 0);
    // Each drawn patch drew its mask's list: 512 triangles less 8 per stitched edge.
    EXPECT_EQ(device.drawnIndices, uint64_t(3 * (512 * DrawnCount(renderer) - 8 * stitched)));
}

// The first frame fills one buffer per drawn patch; a still camera uploads and creates nothing;
// a split returns the parent's buffer to the pool and the children take pooled buffers first.
TEST_F(TerrainRendererTest, StillCameraUploadsNothingAndSplitsReusePooledBuffers)
{
    TerrainRenderer& renderer = MakeRenderer(MakeData(3, Spike));
    dynamic_array<Mirel::Material*> passes;
    passes.push_back(nullptr);
    const Vector3f far(40.0f, 3000.0f, 40.0f);
    const int queued = Frame(renderer, far, passes);
    const int drawnFirst = DrawnCount(renderer);
    EXPECT_EQ(queued, drawnFirst);
    EXPECT_EQ(device.vertexBuffersCreated, drawnFirst);
    EXPECT_GT(device.uploads, drawnFirst); // vertices, and the index lists once

    device.uploads = 0;
    device.vertexBuffersCreated = 0;
    Frame(renderer, far, passes);
    EXPECT_EQ(device.uploads, 0);
    EXPECT_EQ(device.vertexBuffersCreated, 0);
    EXPECT_EQ(device.draws, 2 * drawnFirst);

    device.vertexBuffersCreated = 0;
    Frame(renderer, Vector3f(40.0f, 20.0f, 40.0f), passes);
    const int drawnNear = DrawnCount(renderer);
    ASSERT_GT(drawnNear, drawnFirst);
    EXPECT_EQ(device.vertexBuffersCreated, drawnNear - drawnFirst);
    EXPECT_EQ(renderer.GetPooledVertexBufferCount(), 0u);

    // Back out: the patches no longer drawn give their buffers back, none is lost or made.
    device.vertexBuffersCreated = 0;
    Frame(renderer, far, passes);
    EXPECT_EQ(device.vertexBuffersCreated, 0);
    EXPECT_EQ(renderer.GetPooledVertexBufferCount(), size_t(drawnNear - drawnFirst));
}

// Near patches queue once per pass material, far ones once with the base-map material; without
// pass materials a near patch is not queued.
TEST_F(TerrainRendererTest, NearPatchesQueuePerPassAndFarOnesTheBaseMap)
{
    TerrainRenderer& renderer = MakeRenderer(MakeData(1));
    dynamic_array<Mirel::Material*> two;
    two.push_back(nullptr);
    two.push_back(nullptr);
    const dynamic_array<Mirel::Material*> none;
    IntermediateRendererList& list = GetRendererScene().GetIntermediateRenderers();
    struct Case
    {
        float splatDistance;
        const dynamic_array<Mirel::Material*>* passes;
        uint32_t expected;
    };
    const Case cases[] = {{1000.0f, &two, 2}, {1000.0f, &none, 0}, {0.0f, &two, 1}};
    for (const Case& c : cases)
    {
        renderer.UpdateLOD(Vector3f(16.0f, 500.0f, 16.0f), kFieldOfView, kNear, kPixelHeight, 0, 5.0f, c.splatDistance);
        list.Clear(0);
        renderer.Render(nullptr, 3, false, 0, nullptr, *c.passes, nullptr);
        EXPECT_EQ(list.GetCount(), c.expected) << c.splatDistance;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            EXPECT_EQ(list.GetNodes()[i].layer, 3);
        }
    }
}

// Patches queued for a frame outlive nothing: a terrain renderer dropped before the camera draws
// (its terrain moved, its data reset) leaves them drawing nothing instead of reading freed nodes.
TEST_F(TerrainRendererTest, QueuedPatchesOfADroppedRendererDrawNothing)
{
    TerrainRenderer& renderer = MakeRenderer(MakeData(2, Spike));
    dynamic_array<Mirel::Material*> passes;
    passes.push_back(nullptr);
    renderer.UpdateLOD(Vector3f(40.0f, 20.0f, 40.0f), kFieldOfView, kNear, kPixelHeight, 0, 5.0f, 1000.0f);
    IntermediateRendererList& list = GetRendererScene().GetIntermediateRenderers();
    list.Clear(0);
    renderer.Render(nullptr, 0, true, 0, nullptr, passes, nullptr);
    ASSERT_GT(list.GetCount(), 0u);
    renderers.clear();
    ShaderChannelBindings bindings;
    bindings.channelMask = 0x1B;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        auto* patch = static_cast<QuadTreeNodeRenderer*>(list.GetNodes()[i].renderer);
        EXPECT_EQ(patch->GetTerrainRenderer(), nullptr);
        EXPECT_EQ(patch->GetNode(), nullptr);
        patch->Render(0, bindings);
    }
    EXPECT_EQ(device.draws, 0);
}
