/*
 * Checks how flares get their records, how brightly a camera sees them, and how they are cut into
 * geometry jobs and texture runs. The handle from AddFlare is an index into GetFlares() and also
 * into the brightness list kept for each added camera. Data flows from UpdateFlare through
 * UpdateVisibility, which sets the brightness, to PrepareGeometryJobs, whose list of drawn flares
 * feeds MakeRuns. The plain functions for fading, visibility and atlas cells are tested from
 * tables without a scene. Tests that need a camera share a fixture that swaps the global raycast
 * interface and puts it back afterwards.
 */
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <vector>

// Handles are record indices, so deleting 1 must leave 2 valid: the record is only marked unused.
// The next AddFlare fills that hole and returns 1, and only then does the list grow to give 3.
TEST(FlareManager, FreedRecordsAreHandedOutAgain)
{
    FlareManager manager;
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    EXPECT_EQ(manager.AddFlare(), 2);
    manager.DeleteFlare(1);
    EXPECT_FALSE(manager.GetFlares()[1].used);
    EXPECT_EQ(manager.AddFlare(), 1);
    EXPECT_TRUE(manager.GetFlares()[1].used);
    EXPECT_EQ(manager.AddFlare(), 3);
    // Handles that name no record change nothing.
    manager.DeleteFlare(-1);
    // Four records exist, 0 to 3, so 4 is the first index past the end. The final size check shows
    // that neither the deletion nor the update grew the list to reach it.
    manager.DeleteFlare(4);
    manager.UpdateFlare(4, 5, Vector3f(1, 1, 1), true, ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    EXPECT_EQ(manager.GetFlares().size(), 4u);
}

TEST(FlareManager, UpdateStoresTheLightsValues)
{
    FlareManager manager;
    const int32_t handle = manager.AddFlare();
    const FlareManager::FlareRecord& fresh = manager.GetFlares()[size_t(handle)];
    EXPECT_EQ(fresh.flare, 0);
    EXPECT_EQ(fresh.ignoreLayers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_FALSE(fresh.directional);

    // The 6 is the ignoreLayers mask, with bits 1 and 2 set. The 1u << 3 before it is a separate
    // argument, and the checks below do not read it back.
    manager.UpdateFlare(handle, 42, Vector3f(0, 0, 1), true, ColorRGBAf(2, 1, 0.5f, 1), 1u << 3, 6, 0.75f, 5.0f);
    const FlareManager::FlareRecord& record = manager.GetFlares()[size_t(handle)];
    EXPECT_EQ(record.flare, 42);
    EXPECT_EQ(record.position.z, 1.0f);
    EXPECT_TRUE(record.directional);
    EXPECT_EQ(record.color.r, 2.0f);
    EXPECT_EQ(record.ignoreLayers, 6u);
    EXPECT_EQ(record.brightness, 0.75f);
    EXPECT_EQ(record.fadeSpeed, 5.0f);

    // A reused record keeps its values until it is updated.
    manager.DeleteFlare(handle);
    EXPECT_EQ(manager.AddFlare(), handle);
    EXPECT_EQ(manager.GetFlares()[size_t(handle)].flare, 42);
}

namespace
{
// Hits whatever lies on layerOfCollider when the mask lets that layer through.
class LayerRaycast : public IRaycast
{
public:
    explicit LayerRaycast(int32_t layerOfCollider) : m_Layer(layerOfCollider) {}
    size_t BatchedRaycast(const dynamic_array<RaycastSegment>&, BatchedRaycastHit*, int32_t, bool, int32_t,
                          QueryTriggerInteraction, bool) override
    {
        return 0;
    }
    bool Raycast(const Ray&, int32_t layerMask, QueryTriggerInteraction, RaycastHit&, float) override
    {
        // Converting to unsigned keeps the test valid for a mask with its top bit set. The shift
        // needs a layer from 0 to 31, so this object must not be asked with the -1 that the case
        // table uses for no physics.
        return (uint32_t(layerMask) & (1u << m_Layer)) != 0;
    }
    dynamic_array<RaycastHit>& RaycastAll(const Ray&, int32_t, QueryTriggerInteraction, dynamic_array<RaycastHit>& hits,
                                          float) override
    {
        return hits;
    }
    GameObject* GetHitOwner(const RaycastHit&) override { return nullptr; }

private:
    int32_t m_Layer;
};

// Owns the camera, one texture and the flares made through MakeFlare. The raycast interface is
// global state, so the previous one is saved before it is cleared and restored in TearDown;
// otherwise a test's choice would leak into later tests.
class FlareRenderingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // No physics runs here: the flares see no colliders unless a test installs its own.
        m_PreviousRaycast = GetRaycastInterface();
        SetRaycastInterface(nullptr);
        m_Camera = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Texture = ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    }
    void TearDown() override
    {
        SetRaycastInterface(m_PreviousRaycast);
        for (Object* object : m_Flares)
            DestroySingleObject(object);
        DestroySingleObject(m_Texture);
        DestroyObjectHighLevel(m_Camera);
    }
    Camera& GetCamera() { return *m_Camera->QueryComponent<Camera>(); }

    // Builds a flare with the given number of elements and points it at the texture by instance
    // ID. The fixture destroys the flare in TearDown, but a texture made by the test itself stays
    // that test's to destroy.
    Flare& MakeFlare(size_t elements, Object* texture)
    {
        Flare* flare = static_cast<Flare*>(ProduceObject(Flare::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        dynamic_array<FlareElement> list(kMemTempAlloc);
        list.resize(elements);
        flare->SetElements(list);
        flare->SetTexture(texture->GetInstanceID());
        m_Flares.push_back(flare);
        return *flare;
    }

    // A point flare in front of the camera at the origin (which looks along +z).
    int32_t AddPointFlare(FlareManager& manager, const Vector3f& position, InstanceID flare = 0)
    {
        const int32_t handle = manager.AddFlare();
        // Not directional, so distance counts. Ignore mask 6 covers layers 1 and 2, which means a
        // collider on layer 0 can block this flare while one on layer 1 or 2 cannot.
        manager.UpdateFlare(handle, flare, position, false, ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
        return handle;
    }

    IRaycast* m_PreviousRaycast = nullptr;
    GameObject* m_Camera = nullptr;
    Object* m_Texture = nullptr;
    std::vector<Object*> m_Flares;
};
} // namespace

TEST(FlareManager, BrightnessFadesInAtFadeSpeedAndOutAtHalfOfIt)
{
    // Fade speed 3: full after 1/3 s of play (two frames of 1/6 s), out after 2/3 s.
    float b = 0.0f;
    // Each step is 3 / 6 = 0.5, so brightness goes 0, 0.5, 1.
    for (int i = 0; i < 2; ++i)
        b = StepFlareBrightness(b, 1.0f, 3.0f / 6.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    // The step passed in is 3 / 3 = 1, but fading out uses half of it: 1 becomes 0.5, and the
    // second call reaches 0. A step of zero, checked last, leaves 0.4 as it was.
    b = StepFlareBrightness(b, 0.0f, 3.0f / 3.0f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    b = StepFlareBrightness(b, 0.0f, 3.0f / 3.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(StepFlareBrightness(0.4f, 0.0f, 0.0f), 0.4f);
}

TEST(FlareManager, OnlyFlaresInsideTheViewportAndBeforeTheFarPlaneAreSeen)
{
    struct Case
    {
        Vector3f viewport;
        bool directional, occluded;
        float target;
    };
    // The far plane is at 100. The viewport edges 0 and 1 themselves count as outside, and so does
    // a distance of exactly 100. A directional flare at that same distance is still seen, because
    // the far plane does not apply to it.
    const Case cases[] = {
        {{0.5f, 0.5f, 10.0f}, false, false, 1.0f}, {{0.0f, 0.5f, 10.0f}, false, false, 0.0f},
        {{1.0f, 0.5f, 10.0f}, false, false, 0.0f}, {{0.5f, 0.0f, 10.0f}, false, false, 0.0f},
        {{0.5f, 1.0f, 10.0f}, false, false, 0.0f}, {{0.5f, 0.5f, 100.0f}, false, false, 0.0f},
        {{0.5f, 0.5f, 100.0f}, true, false, 1.0f}, {{0.5f, 0.5f, 10.0f}, false, true, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFlareVisibilityTarget(c.viewport, c.directional, 100.0f, c.occluded), c.target)
            << c.viewport.x << ", " << c.viewport.y << ", " << c.viewport.z;
}

// Outside play one render advances by a delta of 1, so fade speed 3 gives a step of 3 and
// brightness gets from 0 to its target of 1 at once. That is why a single UpdateVisibility is
// enough for each case.
TEST_F(FlareRenderingTest, VisibilityNeedsTheFlareInsideTheViewportAndUnblocked)
{
    struct Case
    {
        Vector3f viewportTarget; // x, y in the viewport; z distance
        int32_t colliderLayer;   // -1: no physics
        float expected;          // after one render outside play (dt 1)
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 10.0f}, -1, 1.0f},   {{-0.1f, 0.5f, 10.0f}, -1, 0.0f}, {{0.5f, 1.1f, 10.0f}, -1, 0.0f},
        {{0.5f, 0.5f, 10.0f}, 1, 1.0f},    {{0.5f, 0.5f, 10.0f}, 2, 1.0f},   {{0.5f, 0.5f, 10.0f}, 0, 0.0f},
        {{0.5f, 0.5f, 2000.0f}, -1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viewportTarget.x << " layer " << c.colliderLayer);
        LayerRaycast raycast(c.colliderLayer);
        // The raycast lives for one pass of the loop only. The next pass installs its own or null
        // before the manager uses the interface, and the last case has layer -1, so no pointer to
        // a dead object is left behind.
        SetRaycastInterface(c.colliderLayer >= 0 ? &raycast : nullptr);
        FlareManager manager;
        Camera& camera = GetCamera();
        manager.AddCamera(camera);
        // Going back from viewport to world space lets the cases state where the flare should
        // appear, whatever the camera's field of view or aspect.
        const Vector3f world =
            camera.ViewportToWorldPoint(Vector3f(c.viewportTarget.x, c.viewportTarget.y, c.viewportTarget.z));
        const int32_t handle = AddPointFlare(manager, world);
        manager.UpdateVisibility(camera);
        EXPECT_EQ((*manager.GetBrightness(camera))[size_t(handle)], c.expected);
        manager.RemoveCamera(camera);
        // Removing a camera a second time must be harmless, and its brightness list is gone
        // afterwards.
        manager.RemoveCamera(camera);
        EXPECT_EQ(manager.GetBrightness(camera), nullptr);
    }
}

TEST_F(FlareRenderingTest, FlaresSplitOverJobsAndDrawInRunsOfOneTexture)
{
    Object* other = ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    FlareManager manager;
    Camera& camera = GetCamera();
    manager.AddCamera(camera);
    // A, B, A, then a flare of 70 elements on A, then an empty one on A.
    const Flare* flares[] = {&MakeFlare(3, m_Texture), &MakeFlare(2, other), &MakeFlare(3, m_Texture),
                             &MakeFlare(70, m_Texture), &MakeFlare(0, m_Texture)};
    for (const Flare* flare : flares)
        AddPointFlare(manager, Vector3f(0.0f, 0.0f, 10.0f), flare->GetInstanceID());
    // A flare at brightness 0 is not drawn: one more, never rendered, stays out.
    manager.UpdateVisibility(camera);
    // This flare has 3 elements. Were it drawn, the total would be 81 instead of 3 + 2 + 3 + 70 +
    // 0 = 78.
    AddPointFlare(manager, Vector3f(0.0f, 0.0f, 10.0f), flares[0]->GetInstanceID());

    std::vector<GeometryJobData> jobs;
    std::vector<FlareManager::DrawnFlare> drawn;
    const uint32_t total = manager.PrepareGeometryJobs(camera, false, 3, jobs, drawn);
    // Vertex counts are four per element: 32 for the first 8 elements, 256 for 64 and 24 for the
    // remaining 6.
    EXPECT_EQ(total, 78u);
    std::vector<uint32_t> vertexCounts;
    for (const GeometryJobData& job : jobs)
        vertexCounts.push_back(job.vertexCount);
    // 8 elements, then the 70 that do not fit after them: 64 and 6.
    EXPECT_EQ(vertexCounts, (std::vector<uint32_t>{32, 256, 24}));
    FlareManager::FreeGeometryJobs(jobs);

    // Neighbouring flares on one texture merge: A has elements 0 to 2, B has 3 and 4, and the last
    // run starts at 5 with 3 + 70 + 0 = 73. The first A cannot join it, since B is drawn between
    // them.
    const std::vector<FlareManager::FlareRun> runs = FlareManager::MakeRuns(drawn);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].elementCount, 3u);
    EXPECT_EQ(runs[1].texture, other->GetInstanceID());
    EXPECT_EQ(runs[2].firstElement, 5u);
    EXPECT_EQ(runs[2].elementCount, 73u);
    // An empty flare on another texture splits a run of one texture.
    const std::vector<FlareManager::FlareRun> split = FlareManager::MakeRuns({{1, 2}, {2, 0}, {1, 2}});
    EXPECT_EQ(split.size(), 3u);
    DestroySingleObject(other);
}

TEST(FlareManager, AtlasCellsFollowTheLayouts)
{
    struct Case
    {
        int32_t layout, image;
        float cell[4];
    };
    // Cells are left, bottom, right, top as fractions of the texture. Layout 4 is a 3 by 3 grid:
    // image 5 is column 5 % 3 = 2 and row 5 / 3 = 1, giving 2/3 to 1 across and 1/3 to 2/3 up.
    const Case cases[] = {
        {0, 0, {0.0f, 0.0f, 1.0f, 0.5f}},    {0, 4, {0.5f, 0.75f, 1.0f, 1.0f}},
        {1, 2, {0.0f, 0.75f, 0.5f, 1.0f}},   {1, 10, {0.75f, 0.875f, 1.0f, 1.0f}},
        {2, 0, {0.0f, 0.0f, 1.0f, 1.0f}},    {4, 5, {2.0f / 3, 1.0f / 3, 1.0f, 2.0f / 3}},
        {1, 3, {0.5f, 0.5f, 0.75f, 0.625f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.layout << "/" << c.image);
        float cell[4];
        GetFlareAtlasCell(c.layout, c.image, 0.0f, 0.0f, cell);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(cell[i], c.cell[i]);
    }
    float shrunk[4];
    // The two insets pull the edges inwards, x by 0.01 and y by 0.02, so the full cell's left edge
    // becomes 0.01 and its top 1 - 0.02 = 0.98.
    GetFlareAtlasCell(2, 0, 0.01f, 0.02f, shrunk);
    EXPECT_FLOAT_EQ(shrunk[0], 0.01f);
    EXPECT_FLOAT_EQ(shrunk[3], 0.98f);
}
