/*
 * Tests the camera-facing ribbons of line and trail renderers. The StripGeometry tests call the
 * strip builder and the gradient lookup directly and check the results; the StripRendererTest
 * tests use real game objects, a current camera and a recording device. There, Prepare invokes the
 * visible-renderer callback, which schedules the building, and Render or RenderMultiple draws the
 * cached strip. That cache depends on the camera's state, so the order of camera changes, Prepare
 * calls and draws decides the expected counts. The trail tests pass explicit times to UpdateTrail,
 * so point ages don't depend on a clock.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "Runtime/Camera/Renderers/StripGeometry.h"
#include "Runtime/Camera/Renderers/TrailRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The recording device, also counting the strip jobs it was handed.
class StripRecordingDevice : public RecordingGfxDevice
{
public:
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count,
                                        int32_t topology, DynamicVBOChunkHandle* outChunk) override
    {
        // Adds the number of jobs and not the number of calls: two renderers prepared in one call
        // count as 2.
        scheduledJobs += count;
        lastTopology = topology;
        RecordingGfxDevice::ScheduleDynamicVBOGeometryJobs(function, data, count, topology, outChunk);
    }
    int32_t scheduledJobs = 0;
    // Stays -1 until something is scheduled.
    int32_t lastTopology = -1;
};

// The two vertices of a pair lie at equal and opposite offsets, so their midpoint gives back the
// line point whatever the width.
Vector3f Midpoint(const StripVertex& a, const StripVertex& b)
{
    return (a.position + b.position) * 0.5f;
}

// Takes the parameters by value, so setting the output pointer leaves the caller's copy alone and
// one set can be built from repeatedly.
std::vector<StripVertex> Build(LineParameters params, const std::vector<Vector3f>& points)
{
    // Each point yields a pair, A at 2n and B at 2n + 1. The builder writes through a raw pointer,
    // so the vector must have its full size beforehand.
    std::vector<StripVertex> out(points.size() * 2);
    params.outVertices = out.data();
    BuildLineStrip(params, points.data(), int(points.size()));
    return out;
}

// Camera at the origin looking down +z: camera space is world space.
LineParameters FacingParameters()
{
    LineParameters params;
    params.startColor = ColorRGBA32(255, 0, 0, 255);
    params.endColor = ColorRGBA32(0, 0, 255, 255);
    return params;
}

// Sets up what a strip needs before it can be prepared: a device, the class callbacks and a
// current camera. Member order and tear-down order matter, because the device is a member here and
// is gone by the time the MeshTest destructor runs.
class StripRendererTest : public MeshTest
{
protected:
    StripRendererTest()
    {
        SetGfxDevice(&device);
        LineRenderer::InitializeClass();
        TrailRenderer::InitializeClass();
        GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&cameraObject);
        camera = cameraObject.QueryComponent<Camera>();
        camera->SetWorldToCameraMatrix(Matrix4x4f::Identity());
        // The renderers find their camera through this ID, so a test that calls Render without
        // Prepare still has a view to face.
        GetCameraManager().SetCurrentCameraID(camera->GetInstanceID());
        pass.channelMask = kStripChannelMask;
    }
    ~StripRendererTest() override
    {
        // Cleared first, so the manager doesn't keep the ID of a camera that is about to be
        // destroyed.
        GetCameraManager().SetCurrentCameraID(0);
        // Reverse order of creation: the camera object was pushed first and therefore goes last,
        // after the renderers. Class clean-up follows once no renderer from this list is left.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectHighLevel(*it);
        TrailRenderer::CleanupClass();
        LineRenderer::CleanupClass();
        // Unset before the device member is destroyed, so the global pointer never dangles into
        // the base destructor.
        SetGfxDevice(nullptr);
    }

    // The component string has to name class T, because the query result is dereferenced at once.
    // The fixture keeps the object and destroys it.
    template <class T>
    T& MakeRendererObject(const char* component)
    {
        GameObject& gameObject = CreateGameObject("Strip", "Transform", component, nullptr);
        m_GameObjects.push_back(&gameObject);
        return *gameObject.QueryComponent<T>();
    }
    LineRenderer& MakeLine(const std::vector<Vector3f>& points)
    {
        auto& line = MakeRendererObject<LineRenderer>("LineRenderer");
        // The count comes first, since SetPosition rejects an index beyond the current positions.
        line.SetVertexCount(int(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            line.SetPosition(int(i), points[i]);
        return line;
    }
    // Stands in for culling by invoking the per-type callback directly. The type must match the
    // renderers passed: trails need kRendererTrail, as the default reaches the line callback.
    // Renderers passed in one call are prepared together and can share a chunk.
    void Prepare(std::vector<BaseRenderer*> renderers, uint8_t type = kRendererLine)
    {
        GetGlobalCallbacks().visibleRenderers[type].Invoke(static_cast<BaseRenderer* const*>(renderers.data()),
                                                           uint32_t(renderers.size()), *camera);
    }
    // Draws without preparing. The list must hold at least one renderer, because the first one
    // receives the call for the whole batch.
    void DrawBatch(std::vector<BaseRenderer*> renderers)
    {
        std::vector<BatchInstance> items(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i)
            items[i].otherRenderer = renderers[i];
        // The list points into items, which therefore has to live until RenderMultiple returns.
        const BatchList list = {items.data(), uint32_t(items.size()), true};
        renderers[0]->RenderMultiple(list, pass);
    }

    StripRecordingDevice device;
    Camera* camera = nullptr;
    ShaderChannelBindings pass;

private:
    // In order of creation, with the camera's object at the front; the destructor relies on that.
    std::vector<GameObject*> m_GameObjects;
};
} // namespace

// --- Strip building ---

TEST(StripGeometry, PairsStraddleTheLineFacingTheCameraWithUFromZeroToOne)
{
    // The offsets follow half the unit cross product of line direction and camera-space position,
    // at width 1. For the first case (1, 0, 0) x (0, 0, 5) = (0, -5, 0), which gives (0, -0.5, 0).
    // For the upward line (0, 1, 0) x (0, 0, 5) = (5, 0, 0), which gives (0.5, 0, 0).
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        // The offset of vertex B (v = 0) from the point at each index; A lies at minus it.
        std::vector<Vector3f> offsets;
    };
    const Case cases[] = {
        // A two-point line: the second point reuses the first-to-second direction.
        {"two points", {{0, 0, 5}, {2, 0, 5}}, {{0, -0.5f, 0}, {0, -0.5f, 0}}},
        {"upwards", {{0, 0, 5}, {0, 2, 5}, {0, 4, 5}}, {{0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}}},
        // Seen end-on along the view ray: zero width, no division by zero.
        {"end-on", {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<StripVertex> out = Build(FacingParameters(), c.points);
        ASSERT_EQ(out.size(), c.points.size() * 2);
        for (size_t n = 0; n < c.points.size(); ++n)
        {
            const StripVertex& a = out[2 * n];
            const StripVertex& b = out[2 * n + 1];
            const Vector3f& o = c.offsets[n];
            for (int k = 0; k < 3; ++k)
            {
                // Normalizing the zero cross product of the end-on case could yield NaN. The
                // explicit check names that failure, which the comparisons below would report less
                // clearly.
                EXPECT_FALSE(std::isnan(a.position[k]) || std::isnan(b.position[k]));
                EXPECT_NEAR(b.position[k], c.points[n][k] + o[k], 1e-5f) << n;
                EXPECT_NEAR(a.position[k], c.points[n][k] - o[k], 1e-5f) << n;
            }
            EXPECT_EQ(a.uv[1], 1.0f);
            EXPECT_EQ(b.uv[1], 0.0f);
            // u is the index over the last index: 0, 0.5, 1 for three points. Every case has at
            // least two points, so the divisor is never 0.
            EXPECT_EQ(a.uv[0], float(n) / float(c.points.size() - 1));
            EXPECT_EQ(b.uv[0], a.uv[0]);
        }
    }
}

TEST(StripGeometry, WidthsRunFromStartToEndAndTheRibbonIsRebuiltInWorldSpace)
{
    LineParameters params = FacingParameters();
    params.startWidth = 2.0f;
    params.endWidth = 4.0f;
    // A camera moved 10 along x: the strip comes back in world space.
    params.worldToCamera = Matrix4x4f::Identity();
    // The two matrices must be inverses of each other. The point (10, 0, 5) becomes (0, 0, 5) in
    // camera space, is widened there, and comes back around x = 10.
    params.worldToCamera.Get(0, 3) = -10.0f;
    params.cameraToWorld = Matrix4x4f::Identity();
    params.cameraToWorld.Get(0, 3) = 10.0f;
    const std::vector<Vector3f> points = {{10, 0, 5}, {10, 1, 5}, {10, 2, 5}};
    const std::vector<StripVertex> out = Build(params, points);
    // Width is interpolated by point index: the middle of three points gets 2 + (4 - 2) * 0.5 = 3.
    const float widths[3] = {2.0f, 3.0f, 4.0f};
    for (size_t n = 0; n < points.size(); ++n)
    {
        // The line runs upwards, so the pairs spread along x with B on the positive side, and the
        // difference equals the full width.
        EXPECT_NEAR(out[2 * n + 1].position.x - out[2 * n].position.x, widths[n], 1e-5f);
        const Vector3f middle = Midpoint(out[2 * n], out[2 * n + 1]);
        EXPECT_NEAR(middle.x, 10.0f, 1e-5f);
        EXPECT_NEAR(middle.y, points[n].y, 1e-5f);
    }
}

TEST(StripGeometry, ColoursReachTheEndsExactlyAndTheGradientStopsShortOfItsLastEntry)
{
    LineParameters params = FacingParameters();
    params.startColor = ColorRGBA32(10, 20, 30, 40);
    params.endColor = ColorRGBA32(250, 240, 230, 220);
    const std::vector<Vector3f> points = {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}};
    std::vector<StripVertex> out = Build(params, points);
    EXPECT_EQ(out[0].color, params.startColor);
    EXPECT_EQ(out[1].color, params.startColor);
    EXPECT_EQ(out[4].color, params.endColor);
    // The middle point is half way in each channel: (10 + 250) / 2, (20 + 240) / 2, (30 + 230) / 2
    // and (40 + 220) / 2 are all 130.
    EXPECT_EQ(out[2].color, ColorRGBA32(130, 130, 130, 130));

    const ColorRGBA32 entries[5] = {
        {0, 0, 0, 0}, {10, 10, 10, 10}, {20, 20, 20, 20}, {0, 100, 200, 0}, {255, 0, 56, 255}};
    for (int i = 0; i < 5; ++i)
        params.gradient[i] = entries[i].GetUInt32();
    // From here the five gradient entries replace startColor and endColor, which still hold their
    // old values.
    params.useGradient = true;
    out = Build(params, points);
    EXPECT_EQ(out[0].color, entries[0]);
    // 255/256 of the way from entry 3 to entry 4, per channel.
    const ColorRGBA32 last = out[4].color;
    // Fractions are dropped: 0 to 255 gives 254.004, so 254; 100 to 0 gives 0.39, so 0; 200 to 56
    // gives 56.56, so 56. An exact end would have been 255 in red and alpha.
    EXPECT_EQ(last, ColorRGBA32(254, 0, 56, 254))
        << int(last.r) << " " << int(last.g) << " " << int(last.b) << " " << int(last.a);
}

TEST(StripGeometry, PackedGradientLooksUpTheEntryAndMovesTowardsTheNext)
{
    // The key is fixed point: the bits from 16 up pick the entry and the bits below give the way
    // to the next one. Key 0x18000 is entry 1 and a half, and 255 / 2 is cut to 127, or 0x7F.
    const uint32_t table[5] = {0x11223344u, 0x00000000u, 0xFFFFFFFFu, 0x80808080u, 0x00FF00FFu};
    struct Case
    {
        uint32_t key;
        uint32_t expected;
    };
    // The largest key tried, 262143, is 4 * 65536 - 1. It still selects entry 3, so the lookup of
    // the next entry stays at index 4, the last in the table.
    const Case cases[] = {
        {0, 0x11223344u},
        {0x10000, 0x00000000u},
        // Half way from entry 1 to 2.
        {0x18000, 0x7F7F7F7Fu},
        // Entry 3 moved 255/256 towards entry 4: 0x80 ends one step short of 0xFF, and at 0 for 0.
        {262143, 0x00FE00FEu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluatePackedGradient(table, c.key), c.expected) << std::hex << c.key;
}

// --- Preparation and drawing ---

TEST_F(StripRendererTest, PassesOfOneCameraBuildOnceAndAChangedCullingMaskRebuilds)
{
    LineRenderer& a = MakeLine({{0, 0, 5}, {1, 0, 5}});
    LineRenderer& b = MakeLine({{0, 1, 5}, {1, 1, 5}, {2, 1, 5}});
    Prepare({&a, &b});
    // One job per renderer, though both came in a single call.
    EXPECT_EQ(device.scheduledJobs, 2);
    EXPECT_EQ(device.lastTopology, kPrimitiveTriangleStrip);
    // Renderers prepared together share a chunk; the second starts after the first's two pairs.
    EXPECT_EQ(a.GetStripCache().m_GeometryChunk.id, b.GetStripCache().m_GeometryChunk.id);
    EXPECT_EQ(a.GetStripCache().m_ChunkByteOffset, 0u);
    // Two points make four vertices of 24 bytes each (position 12, colour 4, uv 8), and 4 * 24 =
    // 96.
    EXPECT_EQ(b.GetStripCache().m_ChunkByteOffset, 96u);

    // A second pass, and a draw of one renderer alone, reuse what was built.
    Prepare({&a, &b});
    a.Render(0, pass);
    EXPECT_EQ(device.scheduledJobs, 2);
    ASSERT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.draws[0].ranges.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 4u);
    EXPECT_EQ(device.draws[0].ranges[0].topology, kPrimitiveTriangleStrip);

    camera->SetCullingMask(0x1);
    Prepare({&a, &b});
    // Both strips are built anew, taking the count from 2 to 4, although neither line nor the view
    // has changed.
    EXPECT_EQ(device.scheduledJobs, 4);
    // A moved camera rebuilds as well.
    Matrix4x4f moved = Matrix4x4f::Identity();
    moved.Get(0, 3) = 1.0f;
    camera->SetWorldToCameraMatrix(moved);
    Prepare({&a});
    // Just a was passed, so one job is added. The strip of b is now out of date for the moved
    // camera, which sets up the split batch below.
    EXPECT_EQ(device.scheduledJobs, 5);

    // A batch prepared together is one draw; here b was rebuilt apart from a, in a chunk of its own,
    // and gets a draw of that chunk.
    const auto drawnVertices = [&](size_t draw) {
        // One draw may hold several ranges, so the vertices are summed over them and the result
        // doesn't depend on how ranges are merged.
        uint32_t drawn = 0;
        for (const DrawBuffersRange& range : device.draws[draw].ranges)
            drawn += range.vertexCount;
        return drawn;
    };
    device.draws.clear();
    // The strip of a is current and kept; b alone is rebuilt. Their chunks differ, so the batch
    // splits into 4 vertices for a and 6 for b.
    Prepare({&a, &b});
    DrawBatch({&a, &b});
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(drawnVertices(0), 4u);
    EXPECT_EQ(drawnVertices(1), 6u);
    device.draws.clear();
    // Another mask change makes both stale at once, so one Prepare puts them back into a common
    // chunk and a single draw covers 4 + 6 = 10 vertices.
    camera->SetCullingMask(0x3);
    Prepare({&a, &b});
    DrawBatch({&a, &b});
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(drawnVertices(0), 10u);
}

TEST_F(StripRendererTest, RenderersWithFewerThanTwoPointsAreNeitherPreparedNorDrawn)
{
    LineRenderer& one = MakeLine({{0, 0, 5}});
    LineRenderer& none = MakeLine({});
    TrailRenderer& trail = MakeRendererObject<TrailRenderer>("TrailRenderer");
    // The first update takes one point, which is still one too few.
    trail.UpdateTrail(0.0f);
    Prepare({&one, &none});
    Prepare({&trail}, kRendererTrail);
    EXPECT_EQ(device.scheduledJobs, 0);
    // Drawing goes ahead without a prepared strip, so Render and RenderMultiple have to check the
    // point count themselves.
    one.Render(0, pass);
    trail.Render(0, pass);
    DrawBatch({&one, &none});
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(StripRendererTest, LineInLocalSpaceIsMovedByItsTransformInTheJob)
{
    LineRenderer& line = MakeLine({{0, 0, 5}, {1, 0, 5}});
    line.SetUseWorldSpace(false);
    line.GetGameObject().GetTransform().SetPosition(Vector3f(0, 3, 0));
    // No Prepare comes before this, so Render has to build the strip itself before drawing it.
    line.Render(0, pass);
    ASSERT_EQ(device.draws.size(), 1u);
    const std::vector<uint8_t>* bytes = device.BufferBytes(device.draws[0].streams[0].buffer);
    ASSERT_NE(bytes, nullptr);
    ASSERT_GE(bytes->size(), 4 * sizeof(StripVertex));
    StripVertex vertices[4];
    // The range may begin anywhere in the vertex buffer, so its first vertex is turned into a byte
    // offset. The copy avoids reading vertices through a byte pointer.
    std::memcpy(vertices, bytes->data() + device.draws[0].ranges[0].firstVertex * sizeof(StripVertex),
                sizeof(vertices));
    // The local point (0, 0, 5) moved by (0, 3, 0) has y = 3. The second pair keeps x = 1, so the
    // points are translated and not replaced by the object's position.
    EXPECT_NEAR(Midpoint(vertices[0], vertices[1]).y, 3.0f, 1e-5f);
    EXPECT_NEAR(Midpoint(vertices[2], vertices[3]).x, 1.0f, 1e-5f);
}

// --- Line renderer ---

TEST_F(StripRendererTest, ANewLineIsWhiteFromTheOriginOneUnitAlongZ)
{
    auto& line = MakeRendererObject<LineRenderer>("LineRenderer");
    EXPECT_EQ(line.GetRendererType(), kRendererLine);
    EXPECT_TRUE(line.GetUseWorldSpace());
    ASSERT_EQ(line.GetPositions().size(), 2u);
    EXPECT_EQ(line.GetPositions()[0], Vector3f(0, 0, 0));
    EXPECT_EQ(line.GetPositions()[1], Vector3f(0, 0, 1));
    EXPECT_EQ(line.GetParameters().startColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(line.GetParameters().endColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(line.GetParameters().startWidth, 1.0f);
    EXPECT_EQ(line.GetParameters().endWidth, 1.0f);
    EXPECT_TRUE(line.CanBatch());
}

TEST_F(StripRendererTest, VertexCountAndPositionCallsCheckTheirArguments)
{
    auto& line = MakeRendererObject<LineRenderer>("LineRenderer");
    {
        LogCapture log;
        line.SetVertexCount(-3);
        EXPECT_NE(log.Text().find("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"),
                  std::string::npos);
    }
    // A new line has two positions, so an empty list shows that a negative count is reported and
    // then treated as zero.
    EXPECT_TRUE(line.GetPositions().empty());
    // Scene membership is brought up to date here and not in SetVertexCount, so this call must
    // come before each IsInScene check.
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_FALSE(line.IsInScene());
    line.SetVertexCount(1);
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_FALSE(line.IsInScene());

    // Grown positions lie at the origin until they are set.
    line.SetPosition(0, Vector3f(7, 7, 7));
    // Shrinking to zero and growing again must not bring the old (7, 7, 7) back.
    line.SetVertexCount(0);
    line.SetVertexCount(3);
    for (const Vector3f& p : line.GetPositions())
        EXPECT_EQ(p, Vector3f(0, 0, 0));
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(line.IsInScene());
    // The indices just outside the valid range 0 to 2 on either side. Both are logged, and the
    // loop below shows that nothing was written.
    for (int index : {3, -1})
    {
        LogCapture log;
        line.SetPosition(index, Vector3f(1, 2, 3));
        EXPECT_NE(log.Text().find("LineRenderer.SetPosition index out of bounds!"), std::string::npos) << index;
    }
    for (const Vector3f& p : line.GetPositions())
        EXPECT_EQ(p, Vector3f(0, 0, 0));
}

TEST_F(StripRendererTest, LineBoundsCoverOnlyThePositions)
{
    for (bool world : {true, false})
    {
        SCOPED_TRACE(world);
        LineRenderer& line = MakeLine({{0, 0, 0}, {10, 0, 0}});
        line.SetUseWorldSpace(world);
        // Widths large enough to show: if they counted, the box would reach up to 3 units to the
        // side in y or z. The object is not moved, so world and local space give the same box.
        line.GetWritableParameters().startWidth = 6.0f;
        line.GetWritableParameters().endWidth = 3.0f;
        line.SetBoundsDirty();
        AABB box;
        line.GetWorldAABB(box);
        EXPECT_EQ(box.m_Center, Vector3f(5, 0, 0));
        EXPECT_EQ(box.m_Extent, Vector3f(5, 0, 0));
    }
}

TEST_F(StripRendererTest, AStoredWorldSpaceFieldIsReadUnderItsNewName)
{
    LineRenderer& source = MakeLine({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // False differs from the default of true, so the loaded value proves that the field was found
    // in the stream and not left at its default.
    source.SetUseWorldSpace(false);
    source.GetWritableParameters().startWidth = 0.25f;
    source.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0.5f));
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(kNoTransferOptions);
        write.Begin(sink);
        source.TransferWrite(write);
        ASSERT_TRUE(write.Finish());
    }
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &source, sizeof(LineRenderer));
    source.TransferGenerateTypeTree(build);
    const TypeTreeIterator field = tree.FindByPath(tree.Root(), "m_UseWorldSpace");
    ASSERT_TRUE(bool(field));
    // The tree describes the written bytes, so renaming its node makes the same data look as if it
    // had been stored as m_WorldSpace. The bytes stay as they are.
    tree.SetName(field, "m_WorldSpace");

    auto& loaded = static_cast<LineRenderer&>(MakeObject(LineRenderer::kClassID));
    loaded.ResetToDefaults();
    ASSERT_TRUE(loaded.GetUseWorldSpace());
    MemoryCacheReader reader(bytes);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, bytes.size(), tree.Root());
    static_cast<Object&>(loaded).TransferSafeRead(read);
    EXPECT_FALSE(loaded.GetUseWorldSpace());
    ASSERT_EQ(loaded.GetPositions().size(), 3u);
    EXPECT_EQ(loaded.GetPositions()[2], Vector3f(7, 8, 9));
    EXPECT_EQ(loaded.GetParameters().startWidth, 0.25f);
    // Alpha 0.5 * 255 = 127.5 is rounded up to 128 when the colour is packed.
    EXPECT_EQ(loaded.GetParameters().endColor, ColorRGBA32(0, 0, 255, 128));
}

// --- Trail renderer ---

TEST_F(StripRendererTest, TrailPointsLiveForTheirTimeAndAreTakenPastTheMinimumDistance)
{
    auto& trail = MakeRendererObject<TrailRenderer>("TrailRenderer");
    EXPECT_EQ(trail.GetTime(), 5.0f);
    EXPECT_EQ(trail.GetColors()[4], ColorRGBA32(255, 255, 255, 0));
    Transform& transform = trail.GetGameObject().GetTransform();
    trail.SetMinVertexDistance(0.5f);
    // The first update takes a point though nothing moved.
    trail.UpdateTrail(10.0f);
    EXPECT_EQ(trail.GetPointCount(), 1);
    // Exactly the minimum distance adds nothing; farther adds.
    transform.SetPosition(Vector3f(0.5f, 0, 0));
    // Distance is measured from the last point taken, here the origin, and 0.5 is not greater than
    // 0.5. The next move is therefore 1.5 away and not 1.
    trail.UpdateTrail(10.0f);
    EXPECT_EQ(trail.GetPointCount(), 1);
    transform.SetPosition(Vector3f(1.5f, 0, 0));
    trail.UpdateTrail(11.0f);
    EXPECT_EQ(trail.GetPointCount(), 2);
    // Without a move, nothing is taken and points expire strictly after their time.
    trail.UpdateTrail(15.0f);
    EXPECT_EQ(trail.GetPointCount(), 2);
    trail.UpdateTrail(15.001f);
    EXPECT_EQ(trail.GetPointCount(), 1);
    trail.UpdateTrail(16.5f);
    // An emptied trail whose object stands still takes no new point, unlike the very first update.
    EXPECT_EQ(trail.GetPointCount(), 0);
}

TEST_F(StripRendererTest, AFullRingGrowsByOneWithTheOldestPointFirst)
{
    auto& trail = MakeRendererObject<TrailRenderer>("TrailRenderer");
    // With no minimum distance, each of the one-unit moves below yields a point.
    trail.SetMinVertexDistance(0.0f);
    Transform& transform = trail.GetGameObject().GetTransform();
    // Points at 0 to 3 fill a ring of 4; at 5.5 the first expires and a fifth wraps round to index 0.
    for (int i = 0; i < 5; ++i)
    {
        transform.SetPosition(Vector3f(float(i), 0, 0));
        trail.UpdateTrail(i < 4 ? float(i) : 5.5f);
    }
    // At 5.5 the point from time 0 is dropped before the new one is added, which frees a slot. The
    // ring then holds x = 4, 1, 2, 3 with its head at index 0, and its size is unchanged.
    ASSERT_EQ(trail.GetRing().size(), 4u);
    EXPECT_EQ(trail.GetPointCount(), 4);
    EXPECT_EQ(trail.GetHead(), 0);
    transform.SetPosition(Vector3f(5, 0, 0));
    // Nothing expires now, since the oldest point is 4.5 old, so the full ring must grow. The
    // points are laid out again from the tail, giving 1, 2, 3, 4, 5 in index order.
    trail.UpdateTrail(5.5f);
    ASSERT_EQ(trail.GetRing().size(), 5u);
    EXPECT_EQ(trail.GetTail(), 0);
    EXPECT_EQ(trail.GetHead(), 4);
    const float expected[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(trail.GetRing()[size_t(i)].position.x, expected[i]) << i;
}

TEST_F(StripRendererTest, TrailBoundsAccumulateFromTheWorldOriginAndItsDrawReachesTheOldestPoint)
{
    auto& trail = MakeRendererObject<TrailRenderer>("TrailRenderer");
    Transform& transform = trail.GetGameObject().GetTransform();
    transform.SetPosition(Vector3f(10, 10, 10));
    trail.UpdateTrail(0.0f);
    transform.SetPosition(Vector3f(12, 10, 10));
    trail.SetMoved();
    trail.UpdateTrail(0.5f);
    AABB box;
    trail.SetBoundsDirty();
    trail.GetWorldAABB(box);
    // The object was never at the origin, yet the box includes it, as the accumulation starts
    // there. The second check lies half a unit beyond the object on each axis, so there is a
    // margin around the points.
    EXPECT_TRUE(box.ContainsPoint(Vector3f(0, 0, 0)));
    EXPECT_TRUE(box.ContainsPoint(Vector3f(12.5f, 10.5f, 10.5f)));

    // Moved without an update, so the ring still holds two points and the third pair comes from
    // the object's current position.
    transform.SetPosition(Vector3f(14, 10, 10));
    trail.Render(0, pass);
    ASSERT_EQ(device.draws.size(), 1u);
    // The object's position and both points: three pairs.
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 6u);
}

TEST_F(StripRendererTest, AutodestructWaitsUntilTheTrailHadTwoPointsAndFellBack)
{
    auto& time = static_cast<TimeManager&>(MakeObject(TimeManager::kClassID));
    time.ResetToDefaults();
    time.InitializeAfterLoad(0);
    SetGlobalManager(kManagerTimeManager, &time);
    SetGlobalManager(kManagerDelayedCallManager, &MakeObject(DelayedCallManager::kClassID));
    // A local guard, so the managers are unset even when a failed ASSERT leaves the test early,
    // and before the fixture's destructor runs.
    struct ManagersGone
    {
        ~ManagersGone()
        {
            SetGlobalManager(kManagerDelayedCallManager, nullptr);
            SetGlobalManager(kManagerTimeManager, nullptr);
        }
    } managersGone;
    // Created directly and not through MakeRendererObject: the trail destroys this object itself,
    // and the fixture's list would otherwise hold a dead pointer.
    GameObject& gameObject = CreateGameObject("Comet", "Transform", "TrailRenderer", nullptr);
    // Kept because the reference can't be used once the object is gone; looking up the ID tells
    // whether it still exists.
    const InstanceID id = gameObject.GetInstanceID();
    auto& trail = *gameObject.QueryComponent<TrailRenderer>();
    Transform& transform = gameObject.GetTransform();
    const auto runDelayedCalls = [] { GetDelayedCallManager().RunPass(DelayedCallMode::Frame); };
    trail.SetAutodestruct(true);
    // One point that expires: the trail never showed, the object stays.
    trail.UpdateTrail(0.0f);
    trail.UpdateTrail(6.0f);
    runDelayedCalls();
    ASSERT_NE(DereferenceInstanceID(id), nullptr);
    transform.SetPosition(Vector3f(1, 0, 0));
    trail.UpdateTrail(6.5f);
    transform.SetPosition(Vector3f(2, 0, 0));
    trail.UpdateTrail(7.0f);
    EXPECT_TRUE(trail.HasShownTrail());
    runDelayedCalls();
    ASSERT_NE(DereferenceInstanceID(id), nullptr);
    // Back to one point: the object goes at the next delayed calls.
    trail.UpdateTrail(11.8f);
    EXPECT_EQ(trail.GetPointCount(), 1);
    runDelayedCalls();
    EXPECT_EQ(DereferenceInstanceID(id), nullptr);
    if (DereferenceInstanceID(id) != nullptr)
        DestroyObjectHighLevel(&gameObject);
}
