/*
 * Runs the scene culling pass on hand-made node lists and checks the visible nodes, callbacks,
 * active lights and per-object light lists it produces. A test fills a TestNodeLists, makes lights
 * on real game objects if it needs them, and calls Cull, which sets up the parameters in
 * CullResults, runs the pass and waits for its jobs. Results are compared by renderer or
 * light-data address, so order counts as well as content. The callbacks are global functions, so
 * what they record is static and reset in SetUp.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
using RendererTesting::TestRenderer;

// A test renderer with its own local box, counting its "OnWillRenderObject" calls.
class CullingRenderer : public TestRenderer
{
public:
    explicit CullingRenderer(uint8_t type = kRendererMesh) : TestRenderer(type) {}
    void UpdateTransformInfo() override
    {
        TestRenderer::UpdateTransformInfo();
        // Set after the base call, so that the base cannot overwrite the test's own box.
        m_TransformInfo.localAABB = localBounds;
    }
    void SendWillRenderObject() override
    {
        // Counted before the handler runs, so the handler already sees its own call in the count.
        ++willRender;
        if (onWillRender)
            onWillRender();
    }
    AABB localBounds{{0, 0, 0}, {1, 1, 1}};
    int willRender = 0;
    std::function<void()> onWillRender;
};

// The five scene node lists of a test, each with its renderers, nodes and boxes.
struct TestNodeLists
{
    // Held by pointer so that a renderer stays at its address while the vector grows; the nodes
    // and the references returned by Add point at it.
    std::vector<std::unique_ptr<CullingRenderer>> renderers;
    std::vector<SceneNode> nodes[kSceneNodeListCount];
    // Parallel to nodes: the box at index i belongs to the node at index i of the same list, so
    // both must grow together.
    std::vector<AABB> bounds[kSceneNodeListCount];

    // The layer goes into both the renderer and the node. The returned reference stays valid
    // through later calls, so a test can go on to change the renderer.
    CullingRenderer& Add(int32_t list, const AABB& box, int32_t layer = 0, uint8_t type = kRendererMesh)
    {
        renderers.push_back(std::make_unique<CullingRenderer>(type));
        CullingRenderer& renderer = *renderers.back();
        renderer.worldBounds = box;
        renderer.layer = layer;
        SceneNode node;
        node.renderer = &renderer;
        node.layer = layer;
        nodes[list].push_back(node);
        bounds[list].push_back(box);
        return renderer;
    }
    // Hands out raw pointers into the vectors, so it has to run after the last Add, and the lists
    // must outlive the culling. Cull calls it afresh each time.
    void Describe(CullingParameters& parameters) const
    {
        for (int32_t k = 0; k < kSceneNodeListCount; ++k)
            parameters.sceneNodes[k] = {bounds[k].data(), nodes[k].data(), int32_t(nodes[k].size())};
    }
};

std::vector<Plane> CubePlanes(float half)
{
    // Each plane keeps n . p + half >= 0, so a half size of 10 keeps |x|, |y| and |z| up to 10. A
    // box that only reaches over a side still counts as inside.
    return {{{1, 0, 0}, half},  {{-1, 0, 0}, half}, {{0, 1, 0}, half},
            {{0, -1, 0}, half}, {{0, 0, 1}, half},  {{0, 0, -1}, half}};
}

class SceneCullingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The camera's object is first in m_Objects; MainLight relies on that when it cuts the
        // list back to one entry.
        m_Objects.push_back(&CreateGameObject("Camera", "Transform", "Camera", nullptr));
        m_Camera = m_Objects.back()->QueryComponent<Camera>();
        ASSERT_NE(m_Camera, nullptr);
        s_Culled = 0;
        s_TypeCalls.clear();
        GetGlobalCallbacks().sceneNodesCulled.Register(&CountCulled);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().sceneNodesCulled.Unregister(&CountCulled);
        // Only some tests register RecordType. Removing it here also covers a test that an ASSERT
        // ended early.
        GetGlobalCallbacks().visibleRenderers[kRendererSprite].Unregister(&RecordType);
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        // The deferred paths' check makes the internal default material.
        DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
    }

    // Culls the lists against the cube of the given half size.
    void Cull(CullResults& results, const TestNodeLists& lists, float half = 10, bool lights = false,
              int32_t renderPath = 1)
    {
        // Settings a test made in results.parameters beforehand, such as the culling mask,
        // survive: only the planes, light switch, render path and node lists are set here.
        CullingParameters& parameters = results.parameters;
        const std::vector<Plane> planes = CubePlanes(half);
        SetCullingPlanes(parameters, planes.data(), 6);
        parameters.cullLights = lights;
        parameters.renderPath = renderPath;
        lists.Describe(parameters);
        results.InitOcclusion();
        // Needs the node lists described above, since the index lists are allocated from the
        // parameters.
        results.AllocateIndexLists(parameters);
        // The shadow parameters are prepared before the pass, and only when lights are culled at
        // all.
        if (lights)
            ComputeShadowCullParams(*m_Camera, parameters, results, results.shadowCullParams);
        RunSceneCullingPass(parameters, *m_Camera, results);
        // The per-object light lists come from a job, so results may be read only after this wait.
        results.SyncJobs();
    }

    static std::vector<BaseRenderer*> Renderers(const CullResults& results)
    {
        // Keeps the order of visibleNodes, so comparing two of these lists also compares order.
        std::vector<BaseRenderer*> out;
        for (const VisibleNode& node : results.visibleNodes)
            out.push_back(node.renderer);
        return out;
    }

    Light& MakeLight(int32_t type, const Vector3f& position, float intensity = 1.0f)
    {
        GameObject& object = CreateGameObject("light", "Transform", nullptr);
        // TearDown destroys the object through this list; a test that destroys a light earlier
        // must drop its entry too.
        m_Objects.push_back(&object);
        object.QueryComponent<Transform>()->SetPosition(position);
        Light& light = *static_cast<Light*>(AddComponent(object, Light::kClassID));
        light.GetWritableLightData().m_Type = type;
        light.UpdateDerivedData();
        light.SetIntensity(intensity);
        return light;
    }

    static void CountCulled(const VisibleIndexList*, const SceneNodeList*) { ++s_Culled; }
    static void RecordType(BaseRenderer* const* renderers, uint32_t count, Camera&)
    {
        // One entry per call, with the pointers copied out, so both the number of calls and their
        // contents can be checked.
        s_TypeCalls.push_back(std::vector<BaseRenderer*>(renderers, renderers + count));
    }

    static inline int s_Culled = 0;
    static inline std::vector<std::vector<BaseRenderer*>> s_TypeCalls;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(SceneCullingTest, ACameraThatSeesNothingStillCallsTheCulledHooks)
{
    GetGlobalCallbacks().visibleRenderers[kRendererSprite].Register(&RecordType);
    TestNodeLists lists;
    CullingRenderer& outside = lists.Add(1, AABB({50, 0, 0}, {1, 1, 1}), 0, kRendererSprite);
    // The node asks for the message, so willRender staying 0 shows that being culled is what
    // withholds it.
    lists.nodes[1][0].needsWillRenderMessage = 1;
    CullResults results;
    Cull(results, lists);
    EXPECT_TRUE(results.visibleNodes.empty());
    EXPECT_TRUE(results.willRenderRenderers.empty());
    EXPECT_EQ(outside.willRender, 0);
    EXPECT_TRUE(s_TypeCalls.empty());
    // The hook runs once per Cull, whether or not anything was seen.
    EXPECT_EQ(s_Culled, 1);
    EXPECT_TRUE(results.activeLights.lights.empty());
    // With lights off no light-list job is scheduled, so there is no group to wait for.
    EXPECT_EQ(results.objectLightJob.group, nullptr);
}

TEST_F(SceneCullingTest, ListsLieOneAfterAnotherAndHooksGetTheirTypes)
{
    GetGlobalCallbacks().visibleRenderers[kRendererSprite].Register(&RecordType);
    TestNodeLists lists;
    std::vector<BaseRenderer*> expected;
    for (int32_t k = kSceneNodeListCount - 1; k >= 0; --k)
    {
        // Interleaved visible and culled nodes, added last list first.
        for (int32_t i = 0; i < 4; ++i)
        {
            // Nodes 0, 1 and 3 sit at x = 0, 1 and 3, inside the cube of 10; node 2 at x = 40 is
            // culled.
            const bool visible = i != 2;
            lists.Add(k, AABB({visible ? float(i) : 40.0f, float(k), 0}, {0.5f, 0.5f, 0.5f}), 0,
                      i == 3 ? kRendererSprite : kRendererMesh);
        }
    }
    // The order expected is list number, then place within the list, not the order of the Add
    // calls, which began with the last list.
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
        for (int32_t i : {0, 1, 3})
            expected.push_back(lists.nodes[k][size_t(i)].renderer);

    CullResults results;
    Cull(results, lists);
    EXPECT_EQ(Renderers(results), expected);
    // Only the sprite type has a hook: one call with the visible sprites in list order.
    ASSERT_EQ(s_TypeCalls.size(), 1u);
    std::vector<BaseRenderer*> sprites;
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
        sprites.push_back(lists.nodes[k][3].renderer);
    EXPECT_EQ(s_TypeCalls[0], sprites);
    // Meshes were visible as well, but a type without a registered hook gets no list.
    EXPECT_TRUE(results.rendererTypeLists[kRendererMesh].empty());
    // Each visible node carries its renderer's transform snapshot.
    for (const VisibleNode& node : results.visibleNodes)
    {
        // The cast holds because Add makes every renderer a CullingRenderer. x is the node's place
        // and y its list, so the two centres together would reveal a snapshot taken from another
        // node.
        const AABB& box = static_cast<CullingRenderer*>(node.renderer)->worldBounds;
        EXPECT_EQ(node.transformInfo.worldAABB.m_Center.x, box.m_Center.x);
        EXPECT_EQ(node.transformInfo.worldAABB.m_Center.y, box.m_Center.y);
        EXPECT_EQ(node.lodFade, 0.0f);
    }
}

TEST_F(SceneCullingTest, ManyNodesGiveTheSameVisibleNodesWithZeroAndEightWorkers)
{
    TestNodeLists lists;
    // A fixed seed, so each run culls the same nodes.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-20.0f, 20.0f);
    std::uniform_int_distribution<int32_t> layer(0, 3);
    // Centres spread over -20 to 20 and a box passes up to 10.5, so about 0.525 cubed, or 14 %,
    // pass the planes; with one layer in four masked out some 11000 remain.
    for (int32_t i = 0; i < 100000; ++i)
        lists.Add(i % 7 == 0 ? 0 : 1, AABB({across(random), across(random), across(random)}, {0.5f, 0.5f, 0.5f}),
                  layer(random));
    auto cull = [&](uint32_t workers) {
        DestroyJobSystem();
        CreateJobSystemWithWorkerCount(workers, "Culling", "Culling worker");
        // Local to the lambda, so the results are gone before the next call destroys the job
        // system they were made with.
        CullResults results;
        // Every layer except 2; the plain pass below leaves out the same layer.
        results.parameters.cullingMask = ~(1u << 2);
        Cull(results, lists);
        return Renderers(results);
    };
    const std::vector<BaseRenderer*> none = cull(0);
    // Run last on purpose of the suite: eight workers is what the environment started with, so
    // later tests find the same job system.
    const std::vector<BaseRenderer*> eight = cull(8);
    EXPECT_EQ(none, eight);

    // And the same as one plain pass over the nodes.
    std::vector<BaseRenderer*> plain;
    const std::vector<Plane> planes = CubePlanes(10);
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
        for (size_t i = 0; i < lists.nodes[k].size(); ++i)
            if (lists.nodes[k][i].layer != 2 && IntersectAABBPlanes(lists.bounds[k][i], planes.data(), 6))
                plain.push_back(lists.nodes[k][i].renderer);
    EXPECT_EQ(eight, plain);
    // Keeps the comparisons from passing on lists that are all empty or nearly so.
    EXPECT_GT(plain.size(), 1000u);
}

TEST_F(SceneCullingTest, WillRenderHandlersRemovalsAreDeferred)
{
    RendererScene& scene = GetRendererScene();
    TestNodeLists lists;
    // The pass walks these lists, not the scene's own nodes; the renderer is also added to the
    // scene only so that its handler has something to remove.
    CullingRenderer& renderer = lists.Add(2, AABB({0, 0, 0}, {1, 1, 1}));
    CullingRenderer& quiet = lists.Add(2, AABB({1, 0, 0}, {1, 1, 1}));
    lists.nodes[2][0].needsWillRenderMessage = 1;
    const int32_t handle = scene.AddRenderer(&renderer);
    ASSERT_GE(handle, 0);
    // Taken after AddRenderer, so it includes the node that the handler removes.
    const uint32_t before = scene.GetNodeCount();
    renderer.onWillRender = [&] {
        EXPECT_TRUE(scene.IsCullingInProgress());
        scene.RemoveRenderer(handle);
        // The removal is only noted while culling is in progress; the node still counts.
        EXPECT_EQ(scene.GetNodeCount(), before);
    };
    CullResults results;
    Cull(results, lists);
    EXPECT_EQ(renderer.willRender, 1);
    // Visible too, but its node does not ask for the message.
    EXPECT_EQ(quiet.willRender, 0);
    EXPECT_FALSE(scene.IsCullingInProgress());
    EXPECT_EQ(scene.GetNodeCount(), before);
    // Ending the pass is not enough: the removal takes effect here. It also has to happen before
    // lists frees the renderer the scene points to.
    scene.EndCameraRender();
    EXPECT_EQ(scene.GetNodeCount(), before - 1);
}

TEST_F(SceneCullingTest, MainLight)
{
    struct Case
    {
        const char* name;
        // Per directional light: intensity, shadows, render mode.
        std::vector<std::tuple<float, int32_t, int32_t>> lights;
        bool hasMain;
        // Index into lights of the one expected at the front of the active list; with no main
        // light the first one simply stays there.
        int32_t first;
    };
    // A shadowed light counts 16 times its brightness: 0.5 x 16 = 8 beats 7.9 but only ties with
    // 8, and a tie goes to the earlier light.
    const Case cases[] = {
        {"shadowed beats an unshadowed one almost 16 times brighter",
         {{0.5f, 0, 0}, {7.9f, 0, 0}, {0.5f, 1, 0}},
         true,
         2},
        {"equal scores: the first", {{1, 0, 0}, {1, 0, 0}}, true, 0},
        {"exactly 16 times brighter ties with a shadowed one: the first", {{8, 0, 0}, {0.5f, 1, 0}}, true, 0},
        {"render mode 2 never, even alone", {{1, 1, 2}}, false, 0},
        {"render mode 2 loses to a dimmer light", {{8, 1, 2}, {0.1f, 0, 0}}, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Light*> made;
        for (const auto& [intensity, shadows, mode] : c.lights)
        {
            Light& light = MakeLight(kLightDirectional, {0, 0, 0}, intensity);
            light.GetWritableLightData().m_Shadows.m_Type = shadows;
            light.GetWritableLightData().m_RenderMode = mode;
            made.push_back(&light);
        }
        TestNodeLists lists;
        CullResults results;
        Cull(results, lists, 10, true);
        // A light in render mode 2 cannot be the main light but stays in the active list, so the
        // sizes match in every case.
        ASSERT_EQ(results.activeLights.lights.size(), c.lights.size());
        EXPECT_EQ(results.activeLights.hasMainLight, c.hasMain);
        EXPECT_EQ(results.activeLights.lights[0].sharedData, &made[size_t(c.first)]->GetLightData());
        EXPECT_EQ(results.activeLights.groupCounts[kActiveLightsDirectional], int32_t(c.lights.size()));
        for (Light* light : made)
            DestroyObjectHighLevel(&light->GetGameObject());
        // Leaves only the camera. The lights are already destroyed, and keeping their pointers
        // would make TearDown destroy them again.
        m_Objects.resize(1);
    }
}

TEST_F(SceneCullingTest, LocalLightsAreGroupedByTypeAndVisibility)
{
    Light& spot = MakeLight(kLightSpot, {0, 0, 0});
    Light& point = MakeLight(kLightPoint, {2, 0, 0});
    // Reaches no nearer than x = 35, well outside the cube of 10.
    MakeLight(kLightPoint, {40, 0, 0}).SetRange(5);
    Light& masked = MakeLight(kLightPoint, {1, 0, 0});
    // A mask of 0 contains no layer, so this light can light nothing although it is in view.
    masked.GetWritableLightData().m_CullingMask = 0;
    TestNodeLists lists;
    CullResults results;
    Cull(results, lists, 10, true);
    const ActiveLights& active = results.activeLights;
    ASSERT_EQ(active.lights.size(), 2u);
    EXPECT_EQ(active.groupCounts[kActiveLightsVisibleSpot], 1);
    EXPECT_EQ(active.groupCounts[kActiveLightsVisiblePoint], 1);
    // Spot lights come before point lights in the active list, whatever their distance.
    EXPECT_EQ(active.lights[0].sharedData, &spot.GetLightData());
    EXPECT_EQ(active.lights[1].sharedData, &point.GetLightData());
    // Around the camera and through its near plane: the clipped cube spans more than the viewport.
    EXPECT_GT(active.lights[1].screenRect[2], 1.0f);
    EXPECT_EQ(active.lights[1].positionRange[0], 2.0f);
    // Of the four lights the one with mask 0 gets no sphere; the far one does, and is then culled
    // by it, which leaves two active.
    EXPECT_EQ(results.localLightSpheres.size(), 3u);
}

TEST_F(SceneCullingTest, ObjectLightLists)
{
    // Close auto light, a distant important one, and a not-important one on top of the node.
    Light& close = MakeLight(kLightPoint, {1.5f, 0, 0});
    close.SetRange(10);
    Light& important = MakeLight(kLightPoint, {6, 0, 0});
    important.SetRange(10);
    important.GetWritableLightData().m_RenderMode = 1;
    Light& unimportant = MakeLight(kLightPoint, {0, 0, 0});
    unimportant.SetRange(10);
    unimportant.GetWritableLightData().m_RenderMode = kLightRenderModeNotImportant;
    // All layers but 9, the layer of the second node below.
    for (Light* light : {&close, &important, &unimportant})
        light->GetWritableLightData().m_CullingMask = ~(1u << 9);

    TestNodeLists lists;
    lists.Add(1, AABB({0, 0, 0}, {1, 1, 1}));
    // A layer no light's mask contains.
    lists.Add(1, AABB({0, 1, 0}, {1, 1, 1}), 9);
    CullResults results;
    Cull(results, lists, 10, true);
    ASSERT_EQ(results.visibleNodes.size(), 2u);
    ASSERT_EQ(results.lightOffsets.size(), 3u);
    // Node i owns the entries from offset i up to offset i + 1, so two nodes need three offsets.
    // Here 0, 3, 3 gives the first node three lights and the second none.
    EXPECT_EQ(results.lightOffsets[0], 0);
    ASSERT_EQ(results.lightOffsets[1], 3);
    EXPECT_EQ(results.lightOffsets[2], 3);
    const ActiveLight* lights = results.activeLights.lights.data();
    const SharedLightData* order[3];
    for (int i = 0; i < 3; ++i)
        order[i] = lights[results.lightEntries[size_t(i)].lightIndex].sharedData;
    // Render mode outweighs distance: the important light at 6 comes before the one at 1.5, and
    // the not-important one is last although it sits at the node's centre.
    EXPECT_EQ(order[0], &important.GetLightData());
    EXPECT_EQ(order[1], &close.GetLightData());
    EXPECT_EQ(order[2], &unimportant.GetLightData());
    // The entries keep the scores they were sorted by; the wide gap between the modes leaves
    // distance no say across them here.
    EXPECT_GT(results.lightEntries[0].score, 1000.0f);
    EXPECT_LT(results.lightEntries[2].score, -998.0f);
    EXPECT_FALSE(results.visibleNodes[0].hasAdditionalLights);
}

TEST_F(SceneCullingTest, PointLightsTestTheRotatedLocalBox)
{
    // Inside the world box, but (2.7 - 1.414) / 1.414 = 0.91 away from the turned box's face,
    // beyond its range of 0.3.
    Light& light = MakeLight(kLightPoint, {1.35f, 1.35f, 0});
    light.SetRange(0.3f);
    // Only (1.8 - 1.414) / 1.414 = 0.27 from the same face, so its range of 0.3 just reaches the
    // box.
    Light& reaching = MakeLight(kLightPoint, {0.9f, 0.9f, 0});
    reaching.SetRange(0.3f);
    TestNodeLists lists;
    // A unit box turned 45 degrees about z: its world box reaches x = y = 1.414, the box itself
    // stops at its diagonal x + y = 1.414.
    CullingRenderer& renderer = lists.Add(1, AABB({0, 0, 0}, {1.4142f, 1.4142f, 1}));
    // The quaternion holds sin and cos of half the angle, 22.5 degrees, for the turn of 45 about
    // z.
    renderer.matrix.SetTR(Vector3f(0, 0, 0), Quaternionf(0, 0, 0.3826834f, 0.9238795f));
    renderer.localBounds = AABB({0, 0, 0}, {1, 1, 1});
    // Matrix and local box were changed directly, so the renderer has to be told that its
    // transform information is out of date.
    renderer.SetTransformDirty();
    CullResults results;
    Cull(results, lists, 10, true);
    ASSERT_EQ(results.lightOffsets.size(), 2u);
    // A test against the world box alone would list both lights.
    ASSERT_EQ(results.lightOffsets[1], 1);
    EXPECT_EQ(results.activeLights.lights[size_t(results.lightEntries[0].lightIndex)].sharedData,
              &reaching.GetLightData());
}

TEST_F(SceneCullingTest, DeferredPathsListOnlyNodesTheyDoNotDraw)
{
    MakeLight(kLightDirectional, {0, 0, 0});
    TestNodeLists lists;
    // No material at all: nothing the deferred path cannot draw.
    lists.Add(1, AABB({0, 0, 0}, {1, 1, 1}));
    // A missing material draws with the built-in default, which has no deferred pass.
    lists.Add(1, AABB({1, 0, 0}, {1, 1, 1})).materials = {0};
    for (int32_t path : {1, 3})
    {
        SCOPED_TRACE(path);
        CullResults results;
        Cull(results, lists, 10, true, path);
        ASSERT_EQ(results.lightOffsets.size(), 3u);
        // The offsets are 0, 1, 2 on path 1, where both nodes get the directional light, and 0, 0,
        // 1 on path 3, where only the node with the missing material does.
        EXPECT_EQ(results.lightOffsets[1] - results.lightOffsets[0], path == 1 ? 1 : 0);
        EXPECT_EQ(results.lightOffsets[2] - results.lightOffsets[1], 1);
    }
}

TEST(SceneCullingJobs, AnEmptyListSchedulesNothingAndKeepsItsCount)
{
    CullingParameters parameters;
    VisibleIndexList lists[kSceneNodeListCount];
    // A marker value: it survives only if scheduling leaves the count of an empty list alone. A
    // caller therefore cannot count on scheduling to reset it to 0.
    lists[3].count = 7;
    JobGroupHandle fence;
    ScheduleSceneCullingJobs(fence, JobGroupHandle(), parameters, lists);
    // The parameters describe no nodes, so no job group is made and the fence stays empty.
    EXPECT_EQ(fence.group, nullptr);
    EXPECT_EQ(lists[3].count, 7);
}
} // namespace
