/*
 * Checks the culling of shadow casters, from the planes that bound a light's casters up to the
 * jobs that fill the index lists. The plane tests derive shadow parameters from the fixture's
 * camera and call the plane functions directly with chosen or random lights. The list tests fill
 * the culling parameters with scene nodes, allocate the index lists, run the pass and sync the
 * jobs before they read any result. Expected lists come from a serial loop or from simple index
 * patterns, so lost, repeated or reordered entries show up. The last test schedules the renderer
 * culling jobs without a camera or light.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using RendererTesting::TestRenderer;

// A camera at the origin (near 0.3, far 20, 90 degrees, square), a device that can cast shadows,
// shadows in the quality level out to 1000, and a job system of eight workers.
class ShadowCasterCullingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set up before anything is culled; a test that needs another worker count destroys this
        // system and creates its own, and TearDown destroys whichever is current.
        CreateJobSystemWithWorkerCount(8, "Shadows", "Shadow worker");
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.supportsRenderTextures = caps.hasRenderToCubemap = caps.hasShadowSamplers = true;
        caps.maxRenderTextureSize = 4096;
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
        Quality().shadows = 2;
        Quality().shadowProjection = 0;
        // Far beyond the camera's far plane at 20, so the camera's own range is the tighter limit.
        Quality().shadowDistance = 1000.0f;
        m_Objects.push_back(&CreateGameObject("Camera", "Transform", "Camera", nullptr));
        m_Camera = m_Objects.back()->QueryComponent<Camera>();
        m_Camera->SetFieldOfView(90.0f);
        m_Camera->SetAspect(1.0f);
        m_Camera->SetNearClipPlane(0.3f);
        m_Camera->SetFarClipPlane(20.0f);
    }
    void TearDown() override
    {
        // The lights and the camera go while the quality settings, capabilities and job system are
        // still in place; those are then undone, with the job system last.
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        SetGlobalManager(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        GetGraphicsCaps() = m_SavedCaps;
        DestroyJobSystem();
    }

    // Gives write access to the current level in place. The settings object belongs to the fixture
    // and is destroyed with it, so edits do not reach the next test.
    QualitySetting& Quality() { return const_cast<QualitySetting&>(m_Quality->GetCurrent()); }

    // Makes a shadow-casting light by default and leaves its object to TearDown. The vector is the
    // position; a directional light takes its direction from the rotation instead.
    Light& MakeLight(int32_t type, const Vector3f& position, float range, const Quaternionf& rotation,
                     int32_t shadows = 1)
    {
        GameObject& object = CreateGameObject("light", "Transform", nullptr);
        m_Objects.push_back(&object);
        object.QueryComponent<Transform>()->SetPosition(position);
        object.QueryComponent<Transform>()->SetRotation(rotation);
        Light& light = *static_cast<Light*>(AddComponent(object, Light::kClassID));
        // Type and shadow type are written straight into the light data, so the derived data is
        // refreshed at the end, once the range is set too.
        light.GetWritableLightData().m_Type = type;
        light.GetWritableLightData().m_Shadows.m_Type = shadows;
        light.SetRange(range);
        light.UpdateDerivedData();
        return light;
    }

    // The camera's planes, mask and shadow culling parameters, as its cull fills them.
    void PrepareCull(CullResults& results)
    {
        // Works on a fresh CullResults. The shadow parameters are computed last because that step
        // reads the parameters filled here; tests that alter the mask, render path or node lists
        // do so after this call.
        CullingParameters& parameters = results.parameters;
        m_Camera->SetupCullingPlanes(parameters);
        parameters.position = m_Camera->GetPosition();
        parameters.cullingMask = m_Camera->GetCullingMask();
        parameters.cullLights = true;
        parameters.renderPath = 1;
        ComputeShadowCullParams(*m_Camera, parameters, results, results.shadowCullParams);
    }

    // The point whose offsets from planes a and b are the given ones, from a point on the view axis.
    static Vector3f PointAtOffsets(const ShadowCullParams& p, int32_t a, float offsetA, int32_t b, float offsetB)
    {
        // The planes must not be parallel, or the determinant below becomes zero and the division
        // fails.
        const Plane& pa = p.shadowCullPlanes[a];
        const Plane& pb = p.shadowCullPlanes[b];
        const Vector3f q = p.cameraPosition + p.viewDirection * 5.0f;
        // q + s na + t nb: solve the two offsets for s and t.
        const float aa = Dot(pa.normal, pa.normal), ab = Dot(pa.normal, pb.normal), bb = Dot(pb.normal, pb.normal);
        // What each offset still lacks at q. The steps s and t along the two normals must satisfy
        // s * aa + t * ab = ra and s * ab + t * bb = rb, which Cramer's rule solves below.
        const float ra = offsetA - pa.GetDistanceToPoint(q);
        const float rb = offsetB - pb.GetDistanceToPoint(q);
        // For the left and bottom planes of this 90 degree camera the unit normals have a dot
        // product of 0.5, so this is 1 - 0.25 = 0.75.
        const float det = aa * bb - ab * ab;
        const float s = (ra * bb - rb * ab) / det;
        const float t = (rb * aa - ra * ab) / det;
        return q + pa.normal * s + pb.normal * t;
    }

    // Runs the plane calculation for a perspective camera with no plane skipped. The vector is a
    // position for point and spot lights and a direction for directional ones; planes needs room
    // for kMaxShadowCasterCullPlanes entries.
    static int32_t PlaneCount(const ShadowCullParams& p, int32_t type, const Vector3f& vector, Plane* planes)
    {
        const bool noSkip[6] = {};
        // Starts at a value no valid result has, so a count that is not written fails the callers'
        // checks.
        int32_t count = -1;
        CalculateShadowCasterCullPlanes(false, p.shadowCullPlanes, p.shadowClipToWorld, p.cameraPosition, type, vector,
                                        planes, count, noSkip, 1.0f, p.shadowDistanceRatio);
        return count;
    }

    GraphicsCapabilities m_SavedCaps;
    QualitySettings* m_Quality = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(ShadowCasterCullingTest, PointLightWellInsideTheFrustumKeepsExactlyItsSixPlanes)
{
    CullResults results;
    PrepareCull(results);
    const ShadowCullParams& p = results.shadowCullParams;
    for (int32_t type : {kLightPoint, kLightSpot})
    {
        SCOPED_TRACE(type);
        Plane planes[kMaxShadowCasterCullPlanes];
        // Five units ahead on the view axis lies between the near plane at 0.3 and the far plane
        // at 20. The light is inside every plane, so there is no silhouette edge to add a plane
        // for.
        ASSERT_EQ(PlaneCount(p, type, p.cameraPosition + p.viewDirection * 5.0f, planes), 6);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(planes[i].normal, p.shadowCullPlanes[i].normal) << i;
            EXPECT_EQ(planes[i].distance, p.shadowCullPlanes[i].distance) << i;
        }
    }
}

// A light outside the bottom plane: the left-bottom silhouette edge gets a plane while the light is
// clearly inside the left plane, and none once it lies behind the left plane by less than 0.01,
// which is then moved to pass through the light.
TEST_F(ShadowCasterCullingTest, PlaneTheLightLiesJustBehindMovesThroughItAndMakesNoEdge)
{
    CullResults results;
    PrepareCull(results);
    const ShadowCullParams& p = results.shadowCullParams;
    // Both points lie 1 outside the bottom plane (index 2) and differ in their offset from the
    // left plane (index 0): 0.05 is clearly inside, -0.005 is behind but within the 0.01
    // tolerance.
    const Vector3f clearlyInside = PointAtOffsets(p, 0, 0.05f, 2, -1.0f);
    const Vector3f justBehind = PointAtOffsets(p, 0, -0.005f, 2, -1.0f);
    // Confirms the constructed point first: an error of 1e-4 is small against 0.005, so the point
    // is surely behind the plane and surely within the tolerance.
    ASSERT_NEAR(p.shadowCullPlanes[0].GetDistanceToPoint(justBehind), -0.005f, 1e-4f);

    Plane inside[kMaxShadowCasterCullPlanes];
    Plane behind[kMaxShadowCasterCullPlanes];
    const int32_t insideCount = PlaneCount(p, kLightPoint, clearlyInside, inside);
    const int32_t behindCount = PlaneCount(p, kLightPoint, justBehind, behind);
    // The two lights differ just in the left-bottom edge, so the counts are compared with each
    // other and the test does not depend on the total.
    EXPECT_EQ(behindCount, insideCount - 1);
    // The left plane comes first (the bottom one is left out), through the light.
    EXPECT_EQ(behind[0].normal, p.shadowCullPlanes[0].normal);
    // The original plane measured about -0.005 here. A distance of zero with an unchanged normal
    // means that the plane was shifted, not turned.
    EXPECT_NEAR(behind[0].GetDistanceToPoint(justBehind), 0.0f, 1e-5f);
    for (int32_t i = 1; i < behindCount; ++i)
        EXPECT_NE(behind[i].normal, p.shadowCullPlanes[2].normal) << "the bottom plane faces away";
}

TEST_F(ShadowCasterCullingTest, NeverMoreThanTenPlanes)
{
    CullResults results;
    PrepareCull(results);
    const ShadowCullParams& p = results.shadowCullParams;
    // A fixed seed starts the generator in the same state on every run; the iteration number in
    // the messages then identifies a failing input.
    std::mt19937 random(136);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int32_t most = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const bool directional = i % 2 == 0;
        // Even iterations use a unit direction, odd ones a position up to 40 away on each axis.
        // With the far plane at 20, many positions fall outside the frustum, where silhouette
        // edges arise.
        const Vector3f vector = directional ? Normalize(Vector3f(unit(random), unit(random), unit(random)))
                                            : Vector3f(unit(random), unit(random), unit(random)) * 40.0f;
        // One slot more than allowed, marked with a known distance: a write past the limit changes
        // the mark even if the returned count looks right.
        Plane planes[kMaxShadowCasterCullPlanes + 1];
        planes[kMaxShadowCasterCullPlanes].distance = 12345.0f;
        const int32_t count = PlaneCount(p, directional ? kLightDirectional : kLightPoint, vector, planes);
        ASSERT_LE(count, kMaxShadowCasterCullPlanes) << i;
        ASSERT_EQ(planes[kMaxShadowCasterCullPlanes].distance, 12345.0f) << i;
        most = std::max(most, count);
    }
    // The limit must also be reached, which shows that the random lights include the worst case
    // and that the array cannot be made smaller.
    EXPECT_EQ(most, kMaxShadowCasterCullPlanes);
}

TEST_F(ShadowCasterCullingTest, OrthographicCameraDoesNotPullEdgePointsIn)
{
    CullResults results;
    PrepareCull(results);
    const ShadowCullParams& p = results.shadowCullParams;
    const Vector3f light = Normalize(Vector3f(0.3f, -1.0f, 0.2f));
    // The lambda returns a plane, so it uses EXPECT_TRUE; the ASSERT macros return without a value
    // and would not compile here.
    const auto edge = [&](bool orthographic, float farFraction) {
        Plane plane;
        // The edge between the far and the left plane: a side edge runs through the camera, and
        // pulling its points along their rays would not move it.
        EXPECT_TRUE(AddSilhouetteEdgePlane(orthographic, p.shadowCullPlanes, p.shadowClipToWorld, p.cameraPosition, 5,
                                           0, 2, kLightDirectional, 1.0f, farFraction, light, plane));
        return plane;
    };
    // A fraction of 1 leaves the edge points where they are, 0.25 pulls them towards the camera.
    // For an orthographic camera both must give the same plane.
    const Plane orthographicFull = edge(true, 1.0f);
    const Plane orthographicPulled = edge(true, 0.25f);
    EXPECT_EQ(orthographicPulled.normal, orthographicFull.normal);
    EXPECT_EQ(orthographicPulled.distance, orthographicFull.distance);
    // The counterpart: the same edge and light with a perspective camera must react to the
    // fraction, otherwise the equality above would prove nothing.
    const Plane perspectiveFull = edge(false, 1.0f);
    const Plane perspectivePulled = edge(false, 0.25f);
    // Distance and normal differences are added up, so a change in either one is enough.
    EXPECT_GT(std::fabs(perspectivePulled.distance - perspectiveFull.distance) +
                  Magnitude(perspectivePulled.normal - perspectiveFull.normal),
              1e-3f);
}

// 100,000 random renderers in the five lists, culled for the camera, a shadowed directional light
// and a shadowed point light with 0 and 8 workers: the same visible and caster lists, and each
// caster list is what one serial loop of the same tests keeps.
TEST_F(ShadowCasterCullingTest, ListsDoNotDependOnTheWorkerCount)
{
    constexpr int32_t kPerList = 20000;
    MakeLight(kLightDirectional, {0, 0, 0}, 10.0f, EulerToQuaternion({0.6f, 0.4f, 0.0f}));
    MakeLight(kLightPoint, {1.0f, 0.5f, 6.0f}, 8.0f, Quaternionf::identity());
    std::mt19937 random(131);
    std::uniform_real_distribution<float> across(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.05f, 2.0f);
    std::uniform_int_distribution<int32_t> pick(0, 7);
    // The nodes keep raw pointers to the renderers, so each renderer has its own allocation and
    // stays put while this vector grows.
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> nodes(kSceneNodeListCount * kPerList);
    std::vector<AABB> boxes(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        renderers.push_back(std::make_unique<TestRenderer>());
        // About one renderer in eight casts no shadow. Layers 0 to 7 and about one disabled node
        // in eight, set below, give the other per-node tests something to reject as well.
        renderers.back()->SetCastShadows(pick(random) == 0 ? kShadowCastingOff : kShadowCastingOn);
        nodes[i].renderer = renderers.back().get();
        nodes[i].layer = pick(random);
        nodes[i].disabled = pick(random) == 7 ? 1 : 0;
        boxes[i] = AABB({across(random), across(random), across(random)}, {size(random), size(random), size(random)});
    }

    // Holds the lists of the run without workers, which the run with eight must reproduce.
    std::vector<std::vector<int32_t>> first;
    for (uint32_t workers : {0u, 8u})
    {
        SCOPED_TRACE(workers);
        // Replaces the fixture's job system. The results of the previous round are already gone,
        // since they live inside the loop body.
        DestroyJobSystem();
        CreateJobSystemWithWorkerCount(workers, "Shadows", "Shadow worker");
        CullResults results;
        PrepareCull(results);
        // Hides layer 3, so about an eighth of the nodes fail the layer test.
        results.parameters.cullingMask = ~(1u << 3);
        // Each list is a slice of the shared arrays: list 2 covers elements 40000 to 59999. The
        // indices in the results count from the start of the slice, not of the array.
        for (int32_t k = 0; k < kSceneNodeListCount; ++k)
            results.parameters.sceneNodes[k] = {boxes.data() + k * kPerList, nodes.data() + k * kPerList, kPerList};
        results.InitOcclusion();
        // Comes after the node lists are set, because the index storage depends on their sizes.
        results.AllocateIndexLists(results.parameters);
        RunSceneCullingPass(results.parameters, *m_Camera, results);
        // The pass leaves jobs running; lists and records may be read once they are synced.
        results.SyncJobs();
        // One record for each of the two shadowed lights.
        ASSERT_EQ(results.shadowCasterRecords.size(), 2u);

        std::vector<std::vector<int32_t>> lists;
        for (const VisibleIndexList& list : results.visibleLists)
            lists.emplace_back(list.indices, list.indices + list.count);
        for (ShadowCasterCullRecord* record : results.shadowCasterRecords)
        {
            // The record names its light by index and the light points back at the record; both
            // links must agree.
            const ActiveLight& light = results.activeLights.lights[size_t(record->activeLightIndex)];
            EXPECT_EQ(light.casterCulling, record);
            for (int32_t k = 0; k < kSceneNodeListCount; ++k)
            {
                const VisibleIndexList& casters = record->casters[k];
                lists.emplace_back(casters.indices, casters.indices + casters.count);
                // Built in ascending order, so the comparison also requires the jobs to join their
                // blocks in order and without gaps.
                std::vector<int32_t> expected;
                const SceneNodeList& list = results.parameters.sceneNodes[k];
                for (int32_t i = 0; i < list.count; ++i)
                {
                    const SceneNode& node = list.nodes[i];
                    const AABB& box = list.bounds[i];
                    // A caster must pass the plane, layer, layer distance and caster range tests,
                    // all with the record's own parameters rather than the camera's.
                    bool keep = IntersectAABBPlanes(box, record->parameters.cullingPlanes,
                                                    record->parameters.cullingPlaneCount) &&
                                IsNodeVisibleByLayerAndLOD(node, record->parameters) &&
                                IsNodeWithinLayerDistance(node, box, record->parameters) &&
                                IsShadowCasterInRange(record->casterRange, node, box);
                    // A point light also needs the box within its range. Squared values avoid the
                    // root: at range 8 the squared distance must be below 64, and a box exactly at
                    // the limit is dropped.
                    if (record->lightType == kLightPoint)
                        keep = keep &&
                               box.SquaredDistanceTo(record->lightPosition) < record->lightRange * record->lightRange;
                    if (keep)
                        expected.push_back(i);
                }
                EXPECT_EQ(lists.back(), expected) << "light type " << record->lightType << ", list " << k;
                // Two empty lists would compare equal, so each one must keep something for the
                // comparison to count.
                EXPECT_FALSE(expected.empty());
            }
        }
        if (first.empty())
            first = lists;
        else
            EXPECT_EQ(lists, first);
    }
}

// A vertex-lit camera, or a quality level without shadows, culls no casters.
TEST_F(ShadowCasterCullingTest, CamerasThatNeedNoShadowsMakeNoRecords)
{
    MakeLight(kLightDirectional, {0, 0, 0}, 10.0f, EulerToQuaternion({0.6f, 0.4f, 0.0f}));
    TestRenderer renderer;
    SceneNode node;
    node.renderer = &renderer;
    // Straight ahead of the camera and inside its range, so an empty result cannot come from the
    // position.
    const AABB box({0, 0, 5}, {1, 1, 1});
    struct Case
    {
        const char* name;
        int32_t renderPath, shadows;
        size_t records;
    };
    const Case cases[] = {{"forward with shadows", 1, 2, 1}, {"vertex lit", 0, 2, 0}, {"no shadows", 1, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before PrepareCull, which computes the shadow parameters from the quality level.
        Quality().shadows = c.shadows;
        CullResults results;
        PrepareCull(results);
        // Set after PrepareCull, which would otherwise put the path back to 1.
        results.parameters.renderPath = c.renderPath;
        results.parameters.sceneNodes[1] = {&box, &node, 1};
        results.AllocateIndexLists(results.parameters);
        RunSceneCullingPass(results.parameters, *m_Camera, results);
        results.SyncJobs();
        EXPECT_EQ(results.shadowCasterRecords.size(), c.records);
        if (c.records == 1)
        {
            EXPECT_EQ(results.shadowCasterRecords[0]->casters[1].count, 1);
        }
    }
}

// The parameters' own test drops further casters of a directional light at the end of each block.
TEST_F(ShadowCasterCullingTest, DirectionalCasterBlocksEndWithTheCustomTest)
{
    MakeLight(kLightDirectional, {0, 0, 0}, 10.0f, EulerToQuaternion({0.6f, 0.4f, 0.0f}));
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> nodes(10000);
    // Identical boxes in view pass the built-in tests alike, so what is missing from the lists was
    // removed by the custom test.
    std::vector<AABB> boxes(nodes.size(), AABB({0, 0, 5}, {0.5f, 0.5f, 0.5f}));
    for (SceneNode& node : nodes)
    {
        renderers.push_back(std::make_unique<TestRenderer>());
        node.renderer = renderers.back().get();
    }
    CullResults results;
    PrepareCull(results);
    results.parameters.sceneNodes[1] = {boxes.data(), nodes.data(), int32_t(nodes.size())};
    // Keeps the multiples of three by compacting the list in place; kept does not overtake i, so
    // no unread entry is overwritten.
    results.parameters.customCull = [](const SceneNode*, const AABB*, VisibleIndexList& list, void*) {
        int32_t kept = 0;
        for (int32_t i = 0; i < list.count; ++i)
            if (list.indices[i] % 3 == 0)
                list.indices[kept++] = list.indices[i];
        list.count = kept;
    };
    results.AllocateIndexLists(results.parameters);
    RunSceneCullingPass(results.parameters, *m_Camera, results);
    results.SyncJobs();
    ASSERT_EQ(results.shadowCasterRecords.size(), 1u);
    const VisibleIndexList& casters = results.shadowCasterRecords[0]->casters[1];
    // Indices 0 to 9999 contain 3334 multiples of three, the last being 3 * 3333 = 9999. The
    // pattern below holds across block borders just if the test sees list indices rather than
    // positions within a block.
    ASSERT_EQ(casters.count, 3334);
    for (int32_t i = 0; i < casters.count; ++i)
        ASSERT_EQ(casters.indices[i], 3 * i);
    // The same test applies to the camera's visible list, not to the casters alone.
    EXPECT_EQ(results.visibleLists[1].count, 3334);
}

// Atomic because blocks on different workers may count at the same time. Its address also serves
// as the user data the hook expects.
std::atomic<int32_t> s_HookCalls{0};

// Each call sees the survivors of one block and must lower the count itself; entries beyond it are
// ignored.
void DropOddIndices(const SceneNode*, const AABB*, VisibleIndexList& list, void* userData)
{
    ++s_HookCalls;
    EXPECT_EQ(userData, &s_HookCalls);
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
        if (list.indices[i] % 2 == 0)
            list.indices[kept++] = list.indices[i];
    list.count = kept;
}

// The renderer culling blocks: one hook call per block (one block for the static list under
// occlusion culling), an empty list schedules nothing and keeps its count.
TEST(SceneCullingJobs, CustomTestPerBlockOcclusionAndEmptyLists)
{
    CreateJobSystemWithWorkerCount(8, "Culling", "Culling worker");
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> nodes(10000);
    std::vector<AABB> boxes(nodes.size(), AABB({0, 0, 0}, {1, 1, 1}));
    for (SceneNode& node : nodes)
    {
        renderers.push_back(std::make_unique<TestRenderer>());
        node.renderer = renderers.back().get();
    }
    BlockRange ranges[16];
    // Gives the number of blocks, and so of hook calls, to expect. It depends on the worker count
    // and is therefore computed after the job system exists.
    const uint64_t blocks = ConfigureBlockRangesWithMinIndicesPerJob(ranges, nodes.size(), 256);
    // With a single block the runs with and without occlusion would expect the same number of
    // calls.
    ASSERT_GT(blocks, 1u);
    for (bool occlusion : {false, true})
    {
        SCOPED_TRACE(occlusion);
        CullingParameters parameters;
        parameters.sceneNodes[0] = {boxes.data(), nodes.data(), int32_t(nodes.size())};
        parameters.customCull = &DropOddIndices;
        parameters.customCullUserData = &s_HookCalls;
        std::vector<int32_t> storage(nodes.size());
        int32_t untouched = 77;
        VisibleIndexList lists[kSceneNodeListCount];
        lists[0] = {storage.data(), 0, int32_t(storage.size())};
        // List 3 has no scene nodes; the odd count of 77 would reveal any job that reset or
        // rewrote it.
        lists[3] = {&untouched, 77, 1};
        // Both passes share the counter, so it restarts for each.
        s_HookCalls = 0;
        JobGroupHandle fence;
        ScheduleSceneCullingJobs(fence, JobGroupHandle(), parameters, lists, occlusion);
        SyncJobGroup(fence);
        EXPECT_EQ(s_HookCalls.load(), occlusion ? 1 : int32_t(blocks));
        // Half of the 10000 indices are even, and they must come out as 0, 2, 4 and so on across
        // all blocks.
        ASSERT_EQ(lists[0].count, 5000);
        for (int32_t i = 0; i < lists[0].count; ++i)
            ASSERT_EQ(lists[0].indices[i], 2 * i);
        EXPECT_EQ(lists[3].count, 77);
    }
    // No list has nodes here, so no group is created and there is nothing to sync before the job
    // system goes.
    CullingParameters empty;
    VisibleIndexList lists[kSceneNodeListCount];
    JobGroupHandle fence;
    ScheduleSceneCullingJobs(fence, JobGroupHandle(), empty, lists);
    EXPECT_EQ(fence.group, nullptr);
    DestroyJobSystem();
}
} // namespace
