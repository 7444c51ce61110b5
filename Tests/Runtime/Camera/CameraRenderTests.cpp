/*
 * Checks culling and rendering of a camera without a GPU: a recording device keeps the calls made
 * to it, and the tests read those calls, the shader values, the cull results and the render loop's
 * entry lists. One environment brings the engine up for the whole process, while the fixture gives
 * each test a new device and camera. A test culls into a CullResults and hands that to Render,
 * mostly through CullAndRender. Capabilities, the quality manager, callbacks and shader keywords
 * are global, so a test that changes them has to put them back before the next one runs.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraScriptHooks.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using RendererTesting::TestRenderer;

// The player's start-up order, a 1024 x 768 screen, the camera manager, the culling groups and a
// few culling workers.
class CameraRenderEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        // The handler is created only when there is none yet, and its tables are built after the
        // class init callbacks have run.
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        CreateScreenManager();
        // The same size as the back buffer the fixture makes, so screen and surface agree on 1024
        // x 768. The cast relies on the Linux screen manager being the one created just above.
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
        CreateCameraManager();
        CullingGroups::Create();
        CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
    }
    void TearDown() override
    {
        // Managers go in the reverse order of their creation, the job system and its workers
        // first. The class cleanup callbacks run only after them, and the message registry goes
        // last.
        DestroyJobSystem();
        CullingGroups::Destroy();
        ReleaseCameraManager();
        ReleaseScreenManager();
        DestroyTempBufferPool();
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
// The initialiser runs before main, so the environment is registered by the time the tests start.
// googletest owns and deletes the object; the variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new CameraRenderEnvironment);

class CameraRender : public testing::Test
{
protected:
    // The device is made current before the camera object is created. The recorded calls are
    // cleared last, so a test counts only what its own renders do.
    void SetUp() override
    {
        backBuffer = device.AllocRenderSurface(true);
        backBuffer->width = 1024;
        backBuffer->height = 768;
        device.SetBackBufferColorDepthSurface(backBuffer, nullptr);
        SetGfxDevice(&device);
        object = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = object->QueryComponent<Camera>();
        camera->SetClearFlags(Camera::kClearSolidColor);
        device.ClearCalls();
    }
    void TearDown() override
    {
        // The hooks often point to a static of one test, so they are dropped before the camera is
        // destroyed and before another test begins.
        SetCameraScriptHooks(nullptr);
        RendererScene& scene = GetRendererScene();
        // The scene is global and was given raw pointers to renderers the fixture owns, so every
        // handle is removed before those renderers die with the fixture.
        for (auto it = handles.rbegin(); it != handles.rend(); ++it)
            scene.RemoveRenderer(*it);
        DestroyObjectHighLevel(object);
        for (Object* made : objects)
            DestroySingleObject(made);
        // The shared default material stands in for empty slots; it is destroyed here instead of
        // being carried into the next test.
        DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
        // Comes last because the device is a member of the fixture: the global pointer must not
        // outlive it, and the destruction above still runs with a current device.
        SetGfxDevice(nullptr);
    }

    // A renderer in the scene: its box centred at the point, with the given layer and materials.
    TestRenderer& AddRenderer(const Vector3f& center, int32_t layer = 0, std::vector<InstanceID> materials = {0})
    {
        // Each renderer has its own allocation, so its address stays valid when the vector grows.
        // Both the scene's pointer and the reference returned to the test depend on that.
        renderers.push_back(std::make_unique<TestRenderer>());
        TestRenderer& renderer = *renderers.back();
        renderer.worldBounds = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        renderer.layer = layer;
        renderer.materials = std::move(materials);
        handles.push_back(GetRendererScene().AddRenderer(&renderer));
        return renderer;
    }

    Mirel::Material* MakeMaterial(int32_t queue)
    {
        // The material goes into the objects list, and TearDown destroys it; the caller must not.
        auto* material = static_cast<Mirel::Material*>(
            ProduceObject(Mirel::Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        material->SetRenderQueue(queue);
        objects.push_back(material);
        return material;
    }

    // Culls with the defaults and renders as a camera's turn does.
    void CullAndRender()
    {
        // The render uses the global pass context, which is why tests can read keywords from
        // GetGlobalShaderPassContext() once this returns.
        CullResults results;
        camera->CullWithDefaults(results);
        camera->Render(results, GetGlobalShaderPassContext(), nullptr, Camera::kRenderBindTarget);
    }

    std::vector<const BaseRenderer*> Visible(const CullResults& results) const
    {
        // Keeps the order of the visible nodes and drops no duplicates, so comparing the result
        // with a list checks order and count as well as membership.
        std::vector<const BaseRenderer*> out;
        for (const VisibleNode& node : results.visibleNodes)
            out.push_back(node.renderer);
        return out;
    }

    RecordingGfxDevice device;
    RenderSurfaceBase* backBuffer = nullptr;
    GameObject* object = nullptr;
    Camera* camera = nullptr;
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    // One handle for each entry of renderers, in the same order.
    std::vector<int32_t> handles;
    // Objects made by the test itself, destroyed one by one in TearDown after the camera.
    std::vector<Object*> objects;
    // Static because the callbacks and hooks that use these two capture nothing and so cannot
    // reach the fixture. Their values survive from test to test, so a test sets them before
    // relying on them.
    static inline Camera* s_Target = nullptr;
    static inline int s_Calls = 0;
};

// A camera rendering again from its own about-to-render callback is refused with the message and
// draws nothing more; culling again inside its own cull is refused with the error.
TEST_F(CameraRender, ReentrantRenderAndRecursiveCullAreRefused)
{
    s_Target = camera;
    s_Calls = 0;
    const auto renderAgain = [](Camera& rendering) {
        ++s_Calls;
        CullResults inner;
        // Marked as culled by hand, so the refusal cannot be put down to results that were never
        // culled.
        inner.culled = true;
        rendering.Render(inner, GetGlobalShaderPassContext(), nullptr, Camera::kRenderBindTarget);
    };
    // The callback is global and would fire for later cameras too, so it is unregistered as soon
    // as the render is done.
    GetGlobalCallbacks().beforeCameraRender.Register(renderAgain);
    {
        LogCapture log;
        CullAndRender();
        EXPECT_NE(log.Text().find("Attempting to render from a camera that is currently rendering. Create a copy of "
                                  "the camera (Camera.CopyFrom) if you wish to do this."),
                  std::string::npos);
    }
    GetGlobalCallbacks().beforeCameraRender.Unregister(renderAgain);
    // One call proves that the refused render does not reach this callback again; if it did, the
    // callback would recurse without end.
    EXPECT_EQ(s_Calls, 1);
    // The single clear belongs to the outer render, which carries on after the inner one is turned
    // away.
    EXPECT_EQ(device.CallsOf("Clear").size(), 1u) << "the refused render drew nothing";
    EXPECT_FALSE(camera->IsRendering());

    // Runs in the middle of the outer cull. Its parameters are the culled lists, not the camera,
    // so the camera comes from s_Target.
    const auto cullAgain = [](const VisibleIndexList*, const SceneNodeList*) {
        CullResults inner;
        s_Target->CullWithDefaults(inner);
        EXPECT_FALSE(inner.culled);
    };
    GetGlobalCallbacks().sceneNodesCulled.Register(cullAgain);
    {
        LogCapture log;
        CullResults results;
        camera->CullWithDefaults(results);
        // Only the inner cull is refused; the outer one still completes and marks its results.
        EXPECT_TRUE(results.culled);
        EXPECT_NE(log.Text().find("Recursive culling with the same camera is not possible."), std::string::npos);
    }
    GetGlobalCallbacks().sceneNodesCulled.Unregister(cullAgain);
    EXPECT_FALSE(camera->IsCulling());
}

// A camera that its pre-cull hook disables goes through "OnPreCull" but is neither culled nor drawn.
TEST_F(CameraRender, DisabledInPreCullIsNotRendered)
{
    // Static, because SetCameraScriptHooks is given a pointer that stays installed until TearDown
    // clears it, after this function has returned.
    static CameraScriptHooks hooks;
    hooks.preCull = [](Camera& culling) { culling.SetEnabled(false); };
    SetCameraScriptHooks(&hooks);
    CullResults results;
    camera->CullWithDefaults(results);
    EXPECT_FALSE(results.culled);
    // The results are handed over unculled from a camera that is now disabled, and not even a
    // clear is recorded.
    camera->Render(results, GetGlobalShaderPassContext(), nullptr, Camera::kRenderBindTarget);
    EXPECT_TRUE(device.CallsOf("Clear").empty());

    // Asked to cull also when disabled, it is.
    CullResults forced;
    // The camera is still disabled from the first cull, so it is the flag that lets this one
    // through.
    CullingRequest request;
    request.camera = camera;
    request.flags = CullingRequest::kCullEvenWhenDisabled;
    camera->Cull(request, forced);
    EXPECT_TRUE(forced.culled);
}

// The per-camera values of a 1024 x 768 perspective camera with near 0.3 and far 1000.
TEST_F(CameraRender, SetsProjectionAndScreenParameters)
{
    CullAndRender();
    // Looks the parameter up by name among the built-in values the device received, and turns it
    // into a plain vector for indexing.
    const auto vector = [this](const char* name) {
        const BuiltinShaderParamValues::Vector4 v = device.GetBuiltinParamValues().Vector(FindVectorParam(name));
        return std::vector<float>{v.x, v.y, v.z, v.w};
    };
    const std::vector<float> projection = vector("_ProjectionParams");
    EXPECT_FLOAT_EQ(projection[0], 1.0f);
    EXPECT_FLOAT_EQ(projection[1], 0.3f);
    EXPECT_FLOAT_EQ(projection[2], 1000.0f);
    // One over the far plane: 1 / 1000 = 0.001.
    EXPECT_FLOAT_EQ(projection[3], 0.001f);
    const std::vector<float> screen = vector("_ScreenParams");
    EXPECT_FLOAT_EQ(screen[0], 1024.0f);
    EXPECT_FLOAT_EQ(screen[1], 768.0f);
    // One plus one over the size: 1 + 1/1024 is about 1.00098 for the width, and 1 + 1/768 about
    // 1.0013 for the height.
    EXPECT_FLOAT_EQ(screen[2], 1.0f + 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(screen[3], 1.0f + 1.0f / 768.0f);
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 1024, 768}));
}

// Each render sets the billboard camera state: the face-camera keyword by the quality level and
// the camera's position in "mirel_BillboardCameraParams".
TEST_F(CameraRender, SetsTheBillboardCameraStateByTheQualityLevel)
{
    auto* quality = static_cast<QualitySettings*>(
        ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    quality->ResetToDefaults();
    // The table only points to this object, so the entry is cleared at the end of the test before
    // the object is destroyed.
    SetGlobalManager(kManagerQualitySettings, quality);
    camera->GetGameObject().GetTransform().SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    ShaderKeywordSet& keywords = GetGlobalShaderPassContext().keywords;
    const int32_t faceCamera = GetOrCreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS");
    // On comes first, so the second round shows that a render also switches off a keyword left on
    // by the previous one.
    for (const bool face : {true, false})
    {
        // GetCurrent() returns a const reference; the cast edits the active quality level in
        // place, without switching levels.
        const_cast<QualitySetting&>(quality->GetCurrent()).billboardsFaceCameraPosition = face;
        CullAndRender();
        EXPECT_EQ(keywords.IsEnabled(faceCamera), face);
        const BuiltinShaderParamValues::Vector4 params =
            device.GetBuiltinParamValues().Vector(FindVectorParam("mirel_BillboardCameraParams"));
        EXPECT_EQ(params.x, 1.0f);
        EXPECT_EQ(params.y, 2.0f);
        EXPECT_EQ(params.z, 3.0f);
    }
    SetGlobalManager(kManagerQualitySettings, nullptr);
    DestroySingleObject(quality);
}

// With soft particles in the quality level and a depth texture asked for, a perspective camera
// turns "SOFTPARTICLES_ON" on and an orthographic one never does.
TEST_F(CameraRender, OrthographicCameraNeverTurnsSoftParticlesOn)
{
    auto* quality = static_cast<QualitySettings*>(
        ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    quality->ResetToDefaults();
    SetGlobalManager(kManagerQualitySettings, quality);
    // The test rests on the default level having soft particles; without them the orthographic
    // half would pass for the wrong reason.
    ASSERT_TRUE(quality->GetCurrent().softParticles);
    GraphicsCapabilities& caps = GetGraphicsCaps();
    // The capabilities are one global object, so a whole copy is kept and written back at the end,
    // whichever fields are switched on in between.
    const GraphicsCapabilities saved = caps;
    caps.supportsRenderTextures = true;
    caps.renderTextureFormatSupport[1] = true;
    camera->SetDepthTextureMode(1);
    ShaderKeywordSet& keywords = GetGlobalShaderPassContext().keywords;

    // The depth texture lives from the start of the render to its end.
    static CameraScriptHooks hooks;
    // The texture has to be looked at from inside the render, because afterwards the camera
    // answers null. A failed ASSERT leaves only this lambda, before the counter is raised, so the
    // check of s_Calls below fails as well.
    hooks.postRender = [](Camera& rendered) {
        const RenderTexture* depth = rendered.GetDepthTexture();
        ASSERT_NE(depth, nullptr);
        EXPECT_STREQ(depth->GetName(), "Camera DepthTexture");
        EXPECT_EQ(depth->GetWidth(), 1024);
        EXPECT_EQ(depth->GetHeight(), 768);
        ++s_Calls;
    };
    SetCameraScriptHooks(&hooks);
    s_Calls = 0;
    CullAndRender();
    EXPECT_EQ(s_Calls, 1);
    EXPECT_TRUE(keywords.IsEnabled(kShaderKeywordSoftParticlesOn)) << "perspective";
    EXPECT_EQ(camera->GetDepthTexture(), nullptr) << "given back after the render";
    camera->SetOrthographic(true);
    // The keyword is still on from the perspective render, so this one has to turn it off. The
    // hook runs again and asks for the depth texture again, which rules out a missing texture as
    // the cause.
    CullAndRender();
    EXPECT_FALSE(keywords.IsEnabled(kShaderKeywordSoftParticlesOn)) << "orthographic";

    caps = saved;
    SetGlobalManager(kManagerQualitySettings, nullptr);
    DestroySingleObject(quality);
    // The keyword set is shared by all tests, so it is left with this keyword off even if the
    // check above failed.
    keywords.Disable(kShaderKeywordSoftParticlesOn);
}

// Layer 5 with distance 50 ends at 50 units along the view; layers without a distance end at the
// far plane; spherical distances are measured from the camera.
TEST_F(CameraRender, LayerDistancesCullAlongTheView)
{
    // The camera looks along +z from z = -10, so an object's distance along the view is its z plus
    // 10: 38 gives 48, inside the 50 of layer 5, and 42 gives 52, outside it.
    object->GetTransform().SetPosition(Vector3f(0, 0, -10));
    // Zero means the layer has no distance of its own. That is why the renderer on layer 4 stays
    // visible at 52, where its twin on layer 5 is culled.
    float distances[32] = {};
    distances[5] = 50.0f;
    camera->SetLayerCullDistances(distances);
    const TestRenderer& nearOnFive = AddRenderer(Vector3f(0, 0, 38), 5);
    const TestRenderer& farOnFive = AddRenderer(Vector3f(0, 0, 42), 5);
    const TestRenderer& farOnFour = AddRenderer(Vector3f(0, 0, 42), 4);
    // Off the axis: 45 along the view, but more than 50 from the camera.
    const TestRenderer& wideOnFive = AddRenderer(Vector3f(30, 0, 35), 5);
    {
        CullResults results;
        camera->CullWithDefaults(results);
        EXPECT_EQ(Visible(results), (std::vector<const BaseRenderer*>{&nearOnFive, &farOnFour, &wideOnFive}));
    }
    // An explicit view that equals the transform's measures from the extracted far plane instead,
    // with the same result.
    camera->SetWorldToCameraMatrix(camera->GetWorldToCameraMatrix());
    {
        CullResults results;
        camera->CullWithDefaults(results);
        EXPECT_EQ(Visible(results), (std::vector<const BaseRenderer*>{&nearOnFive, &farOnFour, &wideOnFive}));
    }
    // The off-axis renderer is 30 to the side and 45 ahead, so sqrt(900 + 2025) is about 54.1 from
    // the camera. It passed the planar test at 45 and now falls outside 50, while the one straight
    // ahead keeps its 48 either way.
    camera->SetLayerCullSpherical(true);
    {
        CullResults results;
        camera->CullWithDefaults(results);
        EXPECT_EQ(Visible(results), (std::vector<const BaseRenderer*>{&nearOnFive, &farOnFour}));
    }
    (void)farOnFive;
}

// Custom queue 2500 is opaque, 2501 transparent; a renderer that only casts shadows adds nothing;
// one entry per material, in material order, with the node's sort values.
TEST_F(CameraRender, EntriesSplitByQueue)
{
    // The two queues sit on either side of the split, so moving the limit by one in either
    // direction would put both materials into the same list.
    Mirel::Material* opaque = MakeMaterial(2500);
    Mirel::Material* transparent = MakeMaterial(2501);
    TestRenderer& both = AddRenderer(Vector3f(0, 0, 20), 0, {opaque->GetInstanceID(), transparent->GetInstanceID()});
    both.SetSortingKey(3, 4);
    // Uses the same opaque material, so it would show up as a second opaque entry if shadow-only
    // renderers were not left out.
    TestRenderer& shadowsOnly = AddRenderer(Vector3f(0, 0, 30), 0, {opaque->GetInstanceID()});
    shadowsOnly.SetCastShadows(kShadowCastingShadowsOnly);
    CullAndRender();

    const CameraRenderLoop& loop = camera->GetRenderLoop();
    // Fatal checks, because the lines below index the first element of both lists.
    ASSERT_EQ(loop.opaqueObjects.size(), 1u);
    ASSERT_EQ(loop.transparentObjects.size(), 1u);
    const RenderObjectEntry& first = loop.opaqueObjects[0];
    const RenderObjectEntry& second = loop.transparentObjects[0];
    EXPECT_EQ(first.material, opaque);
    EXPECT_EQ(first.renderQueue, 2500);
    EXPECT_EQ(first.materialIndex, 0);
    EXPECT_EQ(second.material, transparent);
    EXPECT_EQ(second.renderQueue, 2501);
    EXPECT_EQ(second.materialIndex, 1);
    // The second material slot draws the second sub-set; the index comes from the renderer's
    // sub-set base plus the slot.
    EXPECT_EQ(second.subsetIndex, 1);
    EXPECT_EQ(first.subshaderIndex, 0x7FFF) << "no replacement shader";
    // The camera is at the origin, so the box centred at z = 20 has depth 20 and sort distance
    // -(20 * 20) = -400.
    EXPECT_FLOAT_EQ(first.depth, 20.0f);
    EXPECT_FLOAT_EQ(first.sortDistance, -400.0f) << "minus the squared distance on a perspective camera";
    EXPECT_EQ(first.sortingKey, both.GetSortingKey());
    EXPECT_EQ(first.visibleNode->renderer, &both);
    EXPECT_EQ(first.lightmapIndex, 0xFFFF);
}

// With a replacement shader, a material whose shader's tag value no replacement sub-shader has adds
// no entry; the others take the matching sub-shader, its queue, and the replacement as their shader.
TEST_F(CameraRender, ReplacementShaderPicksEntriesByTag)
{
    const int32_t tag = ShaderTagNameToID("RenderType");
    // Sub-shaders of a tag value and a queue name (null: none).
    const auto makeShader = [this, tag](std::vector<std::pair<int32_t, const char*>> subShaders) {
        // Builds a tree with one sub-shader for each pair, holding tags and no passes, and wraps
        // it in a Shader that TearDown destroys through the objects list.
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        for (const auto& [value, queue] : subShaders)
        {
            auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
            subShader->tags[tag] = value;
            if (queue != nullptr)
                subShader->tags[kShaderTagQueue] = ShaderTagNameToID(queue);
            tree->AddSubShader(subShader);
        }
        // Called once all sub-shaders have been added, and before the shader takes the tree.
        tree->SelectActiveSubShader();
        Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        shader->SetRuntimeShader(tree);
        objects.push_back(shader);
        return shader;
    };
    const int32_t opaque = ShaderTagNameToID("Opaque");
    const int32_t cutout = ShaderTagNameToID("TransparentCutout");
    // The match for "Opaque" is placed second, so a sub-shader index of 1 cannot come from simply
    // taking the first. Its queue is "Transparent", so the entry must change lists if the
    // replacement's queue is really used.
    Shader* replacement = makeShader({{cutout, "AlphaTest"}, {opaque, "Transparent"}});
    Shader* opaqueShader = makeShader({{opaque, nullptr}});
    // No sub-shader of the replacement carries "Background", so this shader's material must drop
    // out.
    Shader* skyShader = makeShader({{ShaderTagNameToID("Background"), nullptr}});
    Mirel::Material* drawn = Mirel::Material::CreateMaterial(*opaqueShader, 0);
    Mirel::Material* skipped = Mirel::Material::CreateMaterial(*skyShader, 0);
    objects.push_back(drawn);
    objects.push_back(skipped);
    // The skipped material takes slot 0, which shows that materialIndex counts the renderer's
    // slots and not the entries added: the drawn one keeps 1.
    AddRenderer(Vector3f(0, 0, 20), 0, {skipped->GetInstanceID(), drawn->GetInstanceID()});

    CullResults results;
    // The cull stores the replacement shader and tag in the results, and Render takes them from
    // there. CullAndRender would not do here, because it culls with the defaults.
    camera->CullWithReplacement(replacement, "RenderType", results);
    EXPECT_EQ(results.replacement.shader, replacement);
    EXPECT_EQ(results.replacement.tagID, tag);
    camera->Render(results, GetGlobalShaderPassContext(), nullptr, Camera::kRenderBindTarget);
    const CameraRenderLoop& loop = camera->GetRenderLoop();
    // The drawn material's own shader names no queue; with the replacement's queue of 3000 it
    // belongs to the transparent list.
    EXPECT_TRUE(loop.opaqueObjects.empty());
    ASSERT_EQ(loop.transparentObjects.size(), 1u);
    const RenderObjectEntry& entry = loop.transparentObjects[0];
    EXPECT_EQ(entry.material, drawn);
    EXPECT_EQ(entry.materialIndex, 1);
    EXPECT_EQ(entry.subshaderIndex, 1);
    EXPECT_EQ(entry.renderQueue, 3000) << "the replacement sub-shader's queue";
    EXPECT_EQ(entry.shader, replacement);
}

// A renderer with more materials than an entry's 16-bit index holds stops at material 32,767 with
// one log line, and sub-set indices past the 16-bit range are kept at its end.
TEST_F(CameraRender, EntriesStopAtTheIndexRange)
{
    // Of the 32,770 slots, 0 to 32,766 give entries and the last three are dropped.
    TestRenderer& many = AddRenderer(Vector3f(0, 0, 20), 0, std::vector<InstanceID>(32770, 0));
    // Sub-set indices start at 32,760, so slot 7 reaches 32,767 exactly. Slot 8 would be 32,768
    // and stays at 32,767, as do all the slots after it.
    many.subsetBase = 32760;
    LogCapture log;
    CullAndRender();
    const RenderObjectList& list = camera->GetRenderLoop().opaqueObjects;
    ASSERT_EQ(list.size(), 32767u);
    EXPECT_EQ(list[list.size() - 1].materialIndex, 32766);
    EXPECT_EQ(list[0].subsetIndex, 32760);
    EXPECT_EQ(list[7].subsetIndex, 32767);
    EXPECT_EQ(list[list.size() - 1].subsetIndex, 32767);
    // A wrapped 16-bit index would show up as negative. The ASSERT stops at the first bad entry
    // instead of reporting thousands.
    for (const RenderObjectEntry& entry : list)
        ASSERT_GE(entry.materialIndex, 0);
    EXPECT_EQ(list[0].material, Mirel::Material::GetInternalDefaultMaterial()) << "empty slots draw the default";
    const std::vector<LogCapture::Print> prints = log.Prints();
    size_t lines = 0;
    // Counts the log entries that mention the limit, so a message for every dropped slot would
    // give three instead of one.
    for (const LogCapture::Print& print : prints)
        lines += print.text.find("32767") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
}

// A camera that clears nothing and has a final image filter renders into the filters' first
// temporary, which first takes its target texture's old pixels; the filter reads that temporary
// and writes the target texture; the temporaries go back to the pool.
TEST_F(CameraRender, ImageFilterReadsTheTemporaryHoldingTheTargetsOldPixels)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    const GraphicsCapabilities saved = caps;
    caps.supportsRenderTextures = true;
    caps.npotSupportRT = kNPOTFull;
    caps.renderTextureFormatSupport[0] = true;
    auto* target =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(target);
    target->SetWidth(64);
    target->SetHeight(32);
    camera->SetTargetTexture(target->GetInstanceID());
    // With no clear, the old pixels of the target stay part of the picture, so they must be copied
    // into the temporary that the camera draws into instead.
    camera->SetClearFlags(Camera::kClearNothing);
    struct Seen
    {
        RenderTexture* source;
        RenderTexture* destination;
        std::string sourceName;
        int calls;
    };
    // Static because the filter's function captures nothing. It is reset on the next line, since a
    // static keeps its values when the test is repeated in one process.
    static Seen seen;
    seen = Seen{nullptr, nullptr, "", 0};
    const ImageFilter filter{object,
                             [](Object*, RenderTexture* source, RenderTexture* destination) {
                                 seen.source = source;
                                 seen.destination = destination;
                                 // The name is copied while the filter runs, because the temporary
                                 // goes back to the pool afterwards. Later checks compare the
                                 // source pointer but do not read through it.
                                 seen.sourceName = source != nullptr ? source->GetName() : "";
                                 ++seen.calls;
                             },
                             0, false, false};
    camera->AddImageFilter(filter);
    // Counted just before the render, so temporaries that were already taken do not matter; only a
    // difference afterwards means one was kept.
    const size_t takenBefore = GetTempBufferPool().GetTakenCount();

    CullAndRender();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.destination, target);
    ASSERT_NE(seen.source, nullptr);
    EXPECT_NE(seen.source, target);
    EXPECT_EQ(seen.sourceName, "ImageEffects Temp");
    const std::vector<GfxDeviceCall> grabs = device.CallsOf("GrabIntoRenderTexture");
    ASSERT_EQ(grabs.size(), 1u) << "the target's old pixels, copied once";
    EXPECT_EQ(GetTempBufferPool().GetTakenCount(), takenBefore) << "every temporary given back";
    EXPECT_EQ(camera->GetCurrentTarget(), target);

    // Without the filter the camera draws into its target directly.
    camera->RemoveImageFilter(filter);
    // The filter's record and the device's calls both start afresh, so the checks below see the
    // second render alone.
    seen.calls = 0;
    device.ClearCalls();
    CullAndRender();
    EXPECT_EQ(seen.calls, 0);
    EXPECT_TRUE(device.CallsOf("GrabIntoRenderTexture").empty());
    camera->SetTargetTexture(0);
    caps = saved;
}

// Slot 1 of the temporaries is whatever render texture is active, whatever was stored there; the
// camera answers slot 2 with its current target.
TEST_F(CameraRender, TempBufferSlotOneIsTheActiveRenderTexture)
{
    CameraRenderLoop& loop = camera->GetRenderLoop();
    auto* stored =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(stored);
    // The same texture goes into slots 1 and 3: slot 3 proves that storing works, so the null from
    // slot 1 shows the stored value being passed over.
    loop.SetTempBuffer(1, stored);
    loop.SetTempBuffer(3, stored);
    EXPECT_EQ(loop.GetTempBuffer(1), RenderTexture::GetActive(0));
    EXPECT_EQ(loop.GetTempBuffer(1), nullptr) << "the back buffer is active";
    EXPECT_EQ(loop.GetTempBuffer(3), stored);
    // A slot that was never filled answers null.
    EXPECT_EQ(loop.GetTempBuffer(15), nullptr);
    camera->SetCurrentTarget(stored);
    // Slot 2 is asked of the camera and not of the loop, since it is the camera that knows its
    // current target.
    EXPECT_EQ(camera->GetTempBuffer(2), stored);
    loop.SetTempBuffer(3, nullptr);
}
} // namespace
