/*
 * Checks directional, spot and point light shadow maps in two stages: fitting the shadow job and
 * drawing it. A fixture installs a job system, a recording graphics device and global settings,
 * then builds a camera, a light and a caster. Each fixture test changes settings, culls the scene,
 * prepares a job from the cull results, waits on the job's fence and reads its fields. Some tests
 * overwrite those fields and call the fitting functions again. The drawing tests pass the job to
 * the renderer and compare the device calls it leaves behind. Tests of cascade clamping and caster
 * sorting stand apart and need no scene.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Lights/ShadowMapJob.h"
#include "Runtime/Camera/Lights/ShadowMapRendering.h"
#include "Runtime/Camera/Lights/ShadowProjection.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CommandBufferWriter.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using Mirel::Material;

namespace
{
using RendererTesting::TestRenderer;

// The job's only owner in a test: released at scope end.
struct HeldJob
{
    // Null when no job was made. Do not copy a HeldJob: each copy would release the same pointer.
    // The tests declare it after the CullResults it came from, so the job is released before those
    // results are destroyed.
    ShadowMapJobHeader* job;
    ~HeldJob()
    {
        // A failed ASSERT_NE leaves the test with the pointer still null, and this destructor then
        // runs, so the check is needed.
        if (job != nullptr)
            job->Release();
    }
    // No null check here: a test asserts on the job member before it uses the arrow.
    ShadowMapJobHeader* operator->() const { return job; }
};

// Compares the 16 elements by absolute difference, not relative to their size. A tolerance of 0
// asks for equal values, which the borrowed-matrix test uses.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// A camera at the origin looking down +z (near 0.3, far 20, 60 degrees, square) on a recording
// device that can cast shadows (480 MB, 4096 render buffers, native shadow maps), one directional
// light and one caster in front of the camera, shadows out to 20, no workers.
class ShadowMapJobTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The job system comes up first and TearDown takes it down last, so culling, fitting and
        // the destruction of objects all happen while it exists.
        CreateJobSystemWithWorkerCount(0, "Shadows", "Shadow worker");
        SetGfxDevice(&m_Device);
        // A copy by value. Tests write straight into the global capabilities through the reference
        // below, and TearDown puts this copy back so that one test's limits do not reach the next.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.supportsRenderTextures = caps.hasRenderToCubemap = caps.hasShadowSamplers = true;
        caps.hasNativeShadowMaps = caps.hasDepthTextures = true;
        caps.maxRenderTextureSize = 4096;
        caps.maxCubeMapSize = 2048;
        caps.videoMemoryMB = 512.0f;
        // Both settings managers are created and registered before any camera or light exists, and
        // are then edited in place.
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
        Quality().shadows = 2;
        // The stable-fit and sphere tests rely on this value. The two tests that fit tightly to
        // each slice set it to 0 instead.
        Quality().shadowProjection = 1;
        Quality().shadowDistance = 20.0f;
        // Resolution 3 gives the full-size directional map, 4096 on a side, and 0 gives 512.
        Quality().shadowResolution = 3;
        Quality().shadowCascades = 1;
        m_Graphics = static_cast<GraphicsSettings*>(
            ProduceObject(GraphicsSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Graphics->ResetToDefaults();
        SetGlobalManager(kManagerGraphicsSettings, m_Graphics);
        // Creation order matters: the camera becomes m_Objects[0] and the light m_Objects[1], and
        // tests reach their transforms by those indices.
        m_Objects.push_back(&CreateGameObject("Camera", "Transform", "Camera", nullptr));
        m_Camera = m_Objects.back()->QueryComponent<Camera>();
        m_Camera->SetFieldOfView(60.0f);
        m_Camera->SetAspect(1.0f);
        m_Camera->SetNearClipPlane(0.3f);
        m_Camera->SetFarClipPlane(20.0f);
        m_Light = &MakeLight(kLightDirectional, {0, 10, 0}, EulerToQuaternion({1.2f, 0.3f, 0.0f}));
        // Centre and half size: the box runs from (-1, -1, 5) to (1, 1, 7), well inside the near
        // and far planes.
        m_Caster.worldBounds = AABB({0, 0, 6}, {1, 1, 1});
        m_CasterNode.renderer = &m_Caster;
    }
    void TearDown() override
    {
        // Users go before what they use: game objects first, then materials, then the shaders
        // those materials were made from. The camera and light go with their game objects.
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        // Each manager is taken out of the global table before it is destroyed, so the table does
        // not keep a pointer to a dead object.
        SetGlobalManager(kManagerGraphicsSettings, nullptr);
        DestroySingleObject(m_Graphics);
        SetGlobalManager(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(nullptr);
        DestroyJobSystem();
    }

    // Gives write access to the current quality level, so a change takes effect at once. Tests
    // make their changes before Cull, so that the cull and the job see the same settings.
    QualitySetting& Quality() { return const_cast<QualitySetting&>(m_Quality->GetCurrent()); }
    void SetScreenSpaceShadows(bool on)
    {
        // More than one cascade is used only with this on: a stored count of 4 yields a single
        // cascade when it is off.
        const_cast<PlatformShaderSettings&>(m_Graphics->GetShaderSettings()).useScreenSpaceShadows = on;
    }

    Light& MakeLight(int32_t type, const Vector3f& position, const Quaternionf& rotation)
    {
        // The object goes into m_Objects, so TearDown destroys it and the returned reference is
        // valid until then.
        GameObject& object = CreateGameObject("light", "Transform", nullptr);
        m_Objects.push_back(&object);
        object.QueryComponent<Transform>()->SetPosition(position);
        object.QueryComponent<Transform>()->SetRotation(rotation);
        Light& light = *static_cast<Light*>(AddComponent(object, Light::kClassID));
        light.GetWritableLightData().m_Type = type;
        light.GetWritableLightData().m_Shadows.m_Type = 1;
        light.SetRange(10.0f);
        // Comes last, once the type, transform and range it may derive from are in place.
        light.UpdateDerivedData();
        return light;
    }

    // A material whose shader has a shadow-caster pass, or none.
    InstanceID MakeMaterial(bool caster)
    {
        // Builds a tree of one sub-shader. The plain pass goes in first, so a shadow-caster pass
        // gets index 1, which the draw item test checks.
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
        subShader->AddPass(MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal));
        if (caster)
            subShader->AddPass(ShaderTreeTesting::MakePass("ShadowCaster", true, "caster", &m_PropertyIds));
        tree->AddSubShader(subShader);
        // The active sub-shader is chosen in the tree before the Shader receives it, and again
        // through the Shader afterwards.
        tree->SelectActiveSubShader();
        Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        shader->SetRuntimeShader(tree);
        shader->SelectActiveSubShader();
        // One shader and one material are recorded per call, so m_Shaders[n] belongs to the n-th
        // material made in the test.
        m_Shaders.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        m_Materials.push_back(material);
        return material->GetInstanceID();
    }

    // The camera's cull of the fixture's caster with lights and shadows, on a 1024 x 768 target.
    void Cull(CullResults& results)
    {
        // The parameters live inside the results, so the results must stay in place and alive
        // until the culling jobs are synced.
        CullingParameters& parameters = results.parameters;
        m_Camera->SetupCullingPlanes(parameters);
        parameters.position = m_Camera->GetPosition();
        parameters.cullingMask = m_Camera->GetCullingMask();
        parameters.cullLights = true;
        parameters.renderPath = 1;
        // A list of one node that points at fixture members. It has to be filled before
        // AllocateIndexLists, which takes these parameters.
        parameters.sceneNodes[1] = {&m_Caster.worldBounds, &m_CasterNode, 1};
        results.AllocateIndexLists(parameters);
        ComputeShadowCullParams(*m_Camera, parameters, results, results.shadowCullParams);
        // Set after ComputeShadowCullParams so that these sizes are the ones the culling pass
        // gets, whatever that call stored.
        results.shadowCullParams.targetWidth = 1024.0f;
        results.shadowCullParams.targetHeight = 768.0f;
        RunSceneCullingPass(parameters, *m_Camera, results);
        // Waits for the culling jobs, so callers can read the light and caster lists as soon as
        // Cull returns.
        results.SyncJobs();
    }

    // Valid only after Cull. Index 0 is the fixture's light because no test adds a second one.
    const ActiveLight& DirectionalRecord(const CullResults& results) const { return results.activeLights.lights[0]; }

    // A flat slab 40 wide and 2 high. In depth it runs from -5 to 25, past both ends of the 0.3 to
    // 20 range that gets shadows, so every slice has receivers.
    static BoundsMinMax Receivers() { return BoundsMinMax({-20, -1, -5}, {20, 1, 25}); }

    // The job of the fixture's light, its fitting done.
    ShadowMapJobHeader* Prepare(CullResults& results, const BoundsMinMax& receivers = Receivers())
    {
        // The fitting runs behind the job's fence, so the job's fields may be read only after the
        // sync. With no job there is no fence to wait on and null is passed through. The caller
        // owns the result and wraps it in a HeldJob.
        ShadowMapJobHeader* job = PrepareShadowMapJob(results, DirectionalRecord(results), receivers);
        if (job != nullptr)
            SyncJobGroup(job->fence);
        return job;
    }

    ShaderTreeTesting::ProgramRecordingDevice m_Device;
    std::vector<int32_t> m_PropertyIds;
    GraphicsCapabilities m_SavedCaps;
    QualitySettings* m_Quality = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    // The camera and light pointers only borrow: their game objects in m_Objects own them.
    Camera* m_Camera = nullptr;
    Light* m_Light = nullptr;
    TestRenderer m_Caster;
    SceneNode m_CasterNode;
    std::vector<GameObject*> m_Objects;
    std::vector<Shader*> m_Shaders;
    std::vector<Material*> m_Materials;
};

TEST(ShadowMapJob, CascadeCountsOutsideOneTwoAndFourAreClamped)
{
    // A count of 3 drops to 2 rather than rising to 4. Values below 1 become 1 and values above 4
    // become 4.
    const int32_t cases[][2] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {1000, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampShadowCascadeCount(c[0]), c[1]) << c[0];
}

TEST_F(ShadowMapJobTest, MapSizeByLightTypeTargetAndDevice)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    struct Case
    {
        const char* name;
        int32_t type;
        float width, height, rect;
        int32_t shift;
        float memory;
        int32_t maxRenderBuffer, size;
    };
    // A directional map starts at 4096 and is halved once per shift, so a shift of 3 gives 512.
    // 479 MB instead of 480 halves it, the render buffer limit caps it, and a 4 x 4 target brings
    // it down to 32. With 100 pixels on the longer side a spot light gets 256 and a point or area
    // light 128. A point light filling a 4000 x 4000 target stops at 1024.
    const Case cases[] = {
        {"directional, resolution 3", kLightDirectional, 1024, 768, 1, 0, 480, 4096, 4096},
        {"directional, resolution 0", kLightDirectional, 1024, 768, 1, 3, 480, 4096, 512},
        {"directional, less video memory", kLightDirectional, 1024, 768, 1, 0, 479, 4096, 2048},
        {"directional, smaller render buffers", kLightDirectional, 1024, 768, 1, 0, 480, 1024, 1024},
        {"directional, tiny target", kLightDirectional, 4, 4, 1, 3, 480, 4096, 32},
        {"spot on a tenth of the target", kLightSpot, 1000, 500, 0.1f, 0, 480, 4096, 256},
        {"spot shifted", kLightSpot, 1000, 500, 0.1f, 2, 480, 4096, 64},
        {"spot, smallest", kLightSpot, 1000, 500, 0.001f, 3, 480, 4096, 16},
        {"point", kLightPoint, 1000, 500, 0.1f, 0, 480, 4096, 128},
        {"point over the whole target", kLightPoint, 4000, 4000, 1, 0, 480, 4096, 1024},
        {"area", kLightArea, 1000, 500, 0.1f, 0, 480, 4096, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.videoMemoryMB = c.memory;
        caps.maxRenderTextureSize = c.maxRenderBuffer;
        // The rectangle starts at the corner and covers the same share of both axes: 0.1 of a 1000
        // x 500 target is 100 x 50 pixels.
        const float rect[4] = {0.0f, 0.0f, c.rect, c.rect};
        EXPECT_EQ(CalculateShadowMapSize(c.type, c.width, c.height, rect, c.shift), c.size);
    }
}

// A directional light's job: size by resolution and cascades (stored counts of 3 and 7 clamped),
// its format by native comparison, the splits, and a stored resolution outside 0-3 kept to it.
TEST_F(ShadowMapJobTest, DirectionalJobSizeFormatAndSplits)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    struct Case
    {
        const char* name;
        int32_t lightResolution, qualityResolution, cascades;
        bool screenSpace, native;
        int32_t width, height, count, format;
    };
    // A light resolution of -1 defers to the quality setting, while 0 to 3 on the light override
    // it: the light's 0 beats quality 3 and gives 512. Two cascades halve the height to 4096 x
    // 2048, and four fill 4096 x 4096. The format is 3 with native shadow maps and 1 without.
    const Case cases[] = {
        {"highest resolution", -1, 3, 1, false, true, 4096, 4096, 1, 3},
        {"two cascades", -1, 3, 2, true, true, 4096, 2048, 2, 3},
        {"cascades without screen-space shadows", -1, 3, 4, false, true, 4096, 4096, 1, 3},
        {"a stored 3 counts as 2", -1, 3, 3, true, false, 4096, 2048, 2, 1},
        {"a stored 7 counts as 4", -1, 3, 7, true, true, 4096, 4096, 4, 3},
        {"a stored 0 counts as 1", -1, 3, 0, true, true, 4096, 4096, 1, 3},
        {"lowest resolution", -1, 0, 1, false, false, 512, 512, 1, 1},
        {"the light's own resolution", 0, 3, 1, false, true, 512, 512, 1, 3},
        {"a stored light resolution above 3 counts as 3", 9, 0, 1, false, true, 4096, 4096, 1, 3},
        {"a stored light resolution below -1 counts as 0", -7, 3, 1, false, true, 512, 512, 1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quality().shadowCascades = c.cascades;
        Quality().shadowResolution = c.qualityResolution;
        SetScreenSpaceShadows(c.screenSpace);
        caps.hasNativeShadowMaps = c.native;
        m_Light->GetWritableLightData().m_Shadows.m_Resolution = c.lightResolution;
        // Fresh results and a fresh job for each case, since the settings above are read while
        // culling and preparing.
        CullResults results;
        Cull(results);
        HeldJob job{Prepare(results)};
        ASSERT_NE(job.job, nullptr);
        EXPECT_EQ(job->width, c.width);
        EXPECT_EQ(job->height, c.height);
        EXPECT_EQ(job->cascadeCount, c.count);
        EXPECT_EQ(job->format, c.format);
        EXPECT_FALSE(job->isCube);
        EXPECT_GE(job->resolutionShift, 0);
        EXPECT_LE(job->resolutionShift, 3);
        // The splits run from the camera's near plane at index 0 to the shadow distance at index
        // count.
        EXPECT_FLOAT_EQ(job->splitDistances[0], 0.3f);
        EXPECT_FLOAT_EQ(job->splitDistances[c.count], 20.0f);
        EXPECT_EQ(job->splitFractions[c.count], 1.0f);
        // Entries past the last cascade keep growing by one percent, so the array still rises:
        // with one cascade it goes 20, 20.2, 20.402 and so on.
        for (int32_t i = c.count + 1; i <= kMaxShadowCascades; ++i)
            EXPECT_FLOAT_EQ(job->splitDistances[i], job->splitDistances[i - 1] * 1.01f) << i;
        if (c.count == 2)
        {
            EXPECT_FLOAT_EQ(job->splitFractions[1], Quality().shadowCascade2Split);
        }
    }
}

// Nothing to shadow, or no room for it: no job, nothing left allocated, nothing printed.
TEST_F(ShadowMapJobTest, NoJobWithoutReceiversCastersOrMemory)
{
    BaseAllocator* jobAllocator = GetMemoryManager().GetAllocator(kMemTempJobAlloc);
    const float inf = std::numeric_limits<float>::infinity();
    {
        CullResults results;
        Cull(results);
        const uint64_t before = GetAllocationCount();
        // One infinite corner is enough to refuse the job: first the minimum, then the maximum.
        // The allocation count spans both calls, so neither may leave anything behind.
        EXPECT_EQ(Prepare(results, BoundsMinMax({inf, inf, inf}, {1, 1, 1})), nullptr);
        EXPECT_EQ(Prepare(results, BoundsMinMax({-1, -1, -1}, {-inf, -inf, -inf})), nullptr);
        EXPECT_EQ(GetAllocationCount(), before);
    }
    {
        // Casting has to be off before Cull, as the caster lists are built there. It is switched
        // on again below because the later blocks share this caster.
        m_Caster.SetCastShadows(kShadowCastingOff);
        CullResults results;
        Cull(results);
        // The job allocator's count is taken after culling, so the comparison covers the
        // preparation alone: whatever it took must be given back when it returns null.
        const uint32_t live = jobAllocator->GetAllocationCount();
        EXPECT_EQ(Prepare(results), nullptr);
        EXPECT_EQ(jobAllocator->GetAllocationCount(), live);
        m_Caster.SetCastShadows(kShadowCastingOn);
    }
    {
        // Not even 8 x 8 fits.
        GetGraphicsCaps().videoMemoryMB = 0.0001f;
        CullResults results;
        Cull(results);
        const uint32_t live = jobAllocator->GetAllocationCount();
        EXPECT_EQ(Prepare(results), nullptr);
        EXPECT_EQ(jobAllocator->GetAllocationCount(), live);
    }
    {
        // Some video memory: the map halves until it fits.
        GetGraphicsCaps().videoMemoryMB = 40.0f;
        CullResults results;
        Cull(results);
        HeldJob job{Prepare(results)};
        ASSERT_NE(job.job, nullptr);
        EXPECT_EQ(job->width, 2048);
        // Both sides are in kilobytes. The map may take up to 30 percent of video memory, here 0.3
        // * 40 * 1024 = 12288.
        EXPECT_LT(EstimateRenderTextureBytes(job->width, job->height, 1, job->format, 1, 2, false, 1) / 1024,
                  int64_t(0.3 * 40 * 1024));
    }
}

// The worker's first half: the caster-pass materials become draw items, the caster its record,
// and the camera's view of it the visible-caster bounds; then the cascade is fitted.
TEST_F(ShadowMapJobTest, CastersGetDrawItemsFromTheirShadowCasterPasses)
{
    // Slot 0 has no caster pass and yields no draw item, while slots 1 and 2 yield items 0 and 1.
    // Braced initialisers are evaluated left to right, so m_Shaders[1] is the shader of slot 1.
    m_Caster.materials = {MakeMaterial(false), MakeMaterial(true), MakeMaterial(true)};
    m_Caster.UpdateTransformInfo();
    CullResults results;
    Cull(results);
    HeldJob job{Prepare(results)};
    ASSERT_NE(job.job, nullptr);
    ASSERT_EQ(job->casters.size(), 1u);
    ASSERT_EQ(job->items.size(), 2u);
    const ShadowCasterData& caster = job->casters[0];
    // The item range is half open: 0 up to but not including 2.
    EXPECT_EQ(caster.firstItem, 0);
    EXPECT_EQ(caster.endItem, 2);
    // Bit 0 stands for cascade 0, the only one in this job.
    EXPECT_EQ(caster.cascadeMask, 1);
    // The subset index is the material's slot on the renderer, not its place in the item list, so
    // it starts at 1 here.
    EXPECT_EQ(job->items[0].subsetIndex, 1);
    EXPECT_EQ(job->items[1].subsetIndex, 2);
    EXPECT_EQ(job->items[0].passIndex, 1);
    EXPECT_EQ(job->items[0].shader, m_Shaders[1]);
    // The caster is wholly in view, so these bounds are its own box: 6 plus or minus 1 in depth
    // and 0 plus or minus 1 across.
    EXPECT_EQ(job->visibleCasterBounds.m_Min, Vector3f(-1, -1, 5));
    EXPECT_EQ(job->visibleCasterBounds.m_Max, Vector3f(1, 1, 7));
    EXPECT_TRUE(job->cascades[0].valid);
    EXPECT_EQ(job->lightForward, m_Light->GetLightData().GetForward());
}

// The fixture's job with its caster records replaced by the given boxes, fitted again.
void Refit(ShadowMapJobHeader& job, const std::vector<AABB>& boxes, const BoundsMinMax& visible)
{
    // Each record stores a pointer into the boxes vector, so the vector must live as long as
    // anything reads the casters' bounds. A temporary list will do where only cascades are read
    // afterwards. The job's first fitting must already be synced, because this rewrites what it
    // filled in.
    job.casters.clear();
    for (const AABB& box : boxes)
        job.casters.push_back(ShadowCasterData{&box, 0.0f, 0, 1, 0, 0});
    // Set before the fit below, which works from the job's current fields.
    job.visibleCasterBounds = visible;
    ComputeDirectionalShadowCascades(job);
}

TEST_F(ShadowMapJobTest, StableFitMovesByWholeTexelsOnly)
{
    // The same boxes and visible bounds go into each fit, so the camera's position is the only
    // thing that differs between them.
    const std::vector<AABB> boxes = {AABB({0, 0, 6}, {1, 1, 1})};
    const BoundsMinMax visible({-1, -1, 5}, {1, 1, 7});
    CullResults first;
    Cull(first);
    HeldJob a{Prepare(first)};
    ASSERT_NE(a.job, nullptr);
    Refit(*a.job, boxes, visible);
    // A reference into job a, which stays held through the loop so that each moved fit is compared
    // with the first one.
    const ShadowCascadeInfo& before = a->cascades[0];
    ASSERT_TRUE(before.valid);
    ASSERT_GT(before.texelSizeX, 0.0f);

    // No step is a whole number of texels, so a fit that simply followed the camera would show a
    // fractional shift below.
    for (float step : {0.3f, 0.7f, 2.4f})
    {
        SCOPED_TRACE(step);
        m_Objects[0]->QueryComponent<Transform>()->SetPosition({step * before.texelSizeX, 0, 0});
        CullResults moved;
        Cull(moved);
        HeldJob b{Prepare(moved)};
        ASSERT_NE(b.job, nullptr);
        Refit(*b.job, boxes, visible);
        const ShadowCascadeInfo& after = b->cascades[0];
        ASSERT_TRUE(after.valid);
        // The projection must stay the same while the camera moves: a change of size would rescale
        // the texels and make shadow edges crawl.
        EXPECT_TRUE(SameMatrix(after.projection, before.projection, 1e-5f));
        EXPECT_FLOAT_EQ(after.texelSizeX, before.texelSizeX);
        const Vector3f shift = after.lightToWorld.GetPosition() - before.lightToWorld.GetPosition();
        // The movement is measured along the light's own axes in units of one texel. A camera step
        // of 0.3 texels must come out as no shift or a whole one, not as a fraction.
        const float texelsX = Dot(b->lightRight, shift) / before.texelSizeX;
        const float texelsY = Dot(b->lightUp, shift) / before.texelSizeY;
        EXPECT_NEAR(texelsX, std::round(texelsX), 2e-3f);
        EXPECT_NEAR(texelsY, std::round(texelsY), 2e-3f);
        // Nothing may shift along the light's direction either, as that would change the depths
        // written to the map.
        EXPECT_NEAR(Dot(b->lightForward, shift), 0.0f, 1e-3f);
    }
}

TEST_F(ShadowMapJobTest, CasterOutsideACascadeSphereLosesThatCascade)
{
    Quality().shadowCascades = 2;
    SetScreenSpaceShadows(true);
    CullResults results;
    Cull(results);
    HeldJob job{Prepare(results)};
    ASSERT_NE(job.job, nullptr);
    ASSERT_EQ(job->cascadeCount, 2);
    const BoundsMinMax visible({-1, -1, 5}, {1, 1, 7});
    // This first fit only serves to find the two spheres. The boxes placed at their centres need
    // those values, hence the second fit below.
    Refit(*job.job, {AABB({0, 0, 6}, {1, 1, 1})}, visible);
    ASSERT_TRUE(job->cascades[0].valid);
    ASSERT_TRUE(job->cascades[1].valid);
    // One box at each sphere's centre, one far off to the light's side.
    const std::vector<AABB> boxes = {AABB(job->cascades[0].sphereCentre, {0.1f, 0.1f, 0.1f}),
                                     AABB(job->cascades[1].sphereCentre, {0.1f, 0.1f, 0.1f}),
                                     AABB(job->lightRight * 500.0f, {1, 1, 1})};
    Refit(*job.job, boxes, visible);
    const float r0 = job->cascades[0].sphereRadius;
    const float r1 = job->cascades[1].sphereRadius;
    const float apart = Magnitude(job->cascades[0].sphereCentre - job->cascades[1].sphereCentre);
    ASSERT_GT(apart, r0) << "the second sphere's centre lies outside the first";
    // Bit i of the mask stands for cascade i, so the second cascade is tested with 2. For the
    // first two boxes the other bit is left open, while the far box must lose both.
    EXPECT_EQ(job->casters[0].cascadeMask & 1, 1);
    EXPECT_EQ(job->casters[1].cascadeMask & 2, 2);
    EXPECT_EQ(job->casters[2].cascadeMask, 0);
    EXPECT_GT(r1, 0.0f);
    // Both cascades sit side by side in the atlas.
    EXPECT_EQ(job->columns, 2);
    EXPECT_EQ(job->rows, 1);
    EXPECT_EQ(job->cellWidth, 2048);
    EXPECT_EQ(job->cellHeight, 2048);
}

TEST_F(ShadowMapJobTest, CloseFitSliceWithoutReceiversBorrowsTheFirstValidMatrix)
{
    // This projection mode fits each slice to the receivers it holds, so a slice without receivers
    // has nothing to fit and becomes invalid.
    Quality().shadowProjection = 0;
    Quality().shadowCascades = 2;
    SetScreenSpaceShadows(true);
    CullResults results;
    Cull(results);
    // Receivers only within the first slice's depth.
    HeldJob job{Prepare(results, BoundsMinMax({-1, -1, 0.5f}, {1, 1, 2}))};
    ASSERT_NE(job.job, nullptr);
    // The box spans depths 0.5 to 1.5, inside the receivers' range of 0.5 to 2, so it too belongs
    // to the first slice.
    Refit(*job.job, {AABB({0, 0, 1}, {0.5f, 0.5f, 0.5f})}, BoundsMinMax({-0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 1.5f}));
    ASSERT_TRUE(job->cascades[0].valid);
    EXPECT_FALSE(job->cascades[1].valid);
    Matrix4x4f zero;
    zero.SetZero();
    // Rules out a zero matrix first, as otherwise the comparison below could pass with every slot
    // left empty.
    EXPECT_FALSE(SameMatrix(job->cascadeShadowMatrices[0], zero, 0.0f));
    // Covers all slots after the first, including those beyond the two cascades in use, so a
    // lookup in any slot gets a usable matrix.
    for (int32_t slot = 1; slot < kMaxShadowCascades; ++slot)
        EXPECT_TRUE(SameMatrix(job->cascadeShadowMatrices[slot], job->cascadeShadowMatrices[0], 0.0f)) << slot;
    // The first cascade's matrix maps into the left half of the atlas.
    const Vector3f centre = job->cascadeShadowMatrices[0].MultiplyPoint3({0, 0, 1});
    EXPECT_GE(centre.x, 0.0f);
    EXPECT_LE(centre.x, 0.5f);
}

// A light shining back toward the camera: what lies wholly in front of a later slice cannot throw a
// shadow into it, so that slice's near plane (moved out to where the slice starts) drops it.
TEST_F(ShadowMapJobTest, CasterInFrontOfALaterSliceLosesThatCascade)
{
    Quality().shadowProjection = 0;
    Quality().shadowCascades = 2;
    SetScreenSpaceShadows(true);
    // A half turn points the light back along -z. With a tilt of 0.2 radians its forward z is
    // about -0.98, which meets the limit of -0.9 asserted below.
    m_Objects[1]->QueryComponent<Transform>()->SetRotation(EulerToQuaternion({0.2f, 3.1415927f, 0.0f}));
    CullResults results;
    Cull(results);
    HeldJob job{Prepare(results, BoundsMinMax({-5, -1, 0}, {5, 1, 25}))};
    ASSERT_NE(job.job, nullptr);
    ASSERT_LT(job->lightForward.z, -0.9f);
    // The boxes span depths 2.5 to 3.5 and 11.5 to 12.5. Light travels toward the camera here, so
    // the nearer box throws its shadow to smaller depths, away from the second slice.
    const std::vector<AABB> boxes = {AABB({0, 0, 3}, {0.5f, 0.5f, 0.5f}), AABB({0, 0, 12}, {0.5f, 0.5f, 0.5f})};
    Refit(*job.job, boxes, BoundsMinMax({-0.5f, -0.5f, 2.5f}, {0.5f, 0.5f, 12.5f}));
    ASSERT_TRUE(job->cascades[0].valid);
    ASSERT_TRUE(job->cascades[1].valid);
    // The second slice has to begin beyond 3.5, the far side of the nearer box. Otherwise that box
    // would reach into the slice and the mask expected below would not follow.
    ASSERT_GT(job->cascades[1].sliceNear, 3.5f);
    EXPECT_EQ(job->casters[0].cascadeMask, 1);
    // Only the second bit is tested: the farther box is on the light's side of the first slice
    // too, so it may also cast into that one.
    EXPECT_EQ(job->casters[1].cascadeMask & 2, 2);
}

TEST_F(ShadowMapJobTest, SpotAndCubeFaceViews)
{
    // A directional job serves as the container here. Its light fields are overwritten by hand
    // before the cube and spot projections are computed from them.
    CullResults results;
    Cull(results);
    HeldJob job{Prepare(results)};
    ASSERT_NE(job.job, nullptr);
    job->lightPosition = {1, 2, 3};
    job->lightRange = 10.0f;
    job->shadowNearPlane = 0.05f;
    ComputeCubeShadowProjections(*job.job);
    // The order is fixed: +x, -x, +y, -y, +z, -z. The face index selects the view, the projection
    // and the direction alike.
    const Vector3f directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        EXPECT_EQ(job->cubeFaceDirections[face], directions[face]);
        // A point 2 units along the face's direction must land on the view axis at z = -2, since
        // view space looks down -z.
        const Vector3f ahead = job->cubeFaceViews[face].MultiplyPoint3(job->lightPosition + directions[face] * 2.0f);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
        EXPECT_NEAR(ahead.z, -2.0f, 1e-5f);
        // Near is the larger of the light's near plane and min(range / 100, 0.1); far is range x 1.01.
        Matrix4x4f expected;
        // With a range of 10, min(10 / 100, 0.1) is 0.1, which beats the near plane of 0.05, and
        // far is 10 x 1.01 = 10.1. The 90 degree angle lets six square faces close the cube.
        expected.SetPerspective(90.0f, 1.0f, 0.1f, 10.1f);
        EXPECT_TRUE(SameMatrix(job->cubeFaceProjections[face], expected, 1e-6f));
    }

    // A spot light looking down +x: a point ahead on its axis lands in the middle of the map.
    Matrix4x4f localToWorld;
    // A quarter turn about y takes the local z axis to +x. The job needs the inverse, from world
    // to light space.
    localToWorld.SetTR({1, 2, 3}, EulerToQuaternion({0.0f, 1.5707964f, 0.0f}));
    Matrix4x4f::Invert(localToWorld, job->lightWorldToLocal);
    // A cotangent of 1 is a half angle of 45 degrees, so the cone is 90 degrees wide.
    job->spotCotangent = 1.0f;
    ComputeSpotShadowProjection(*job.job);
    // A spot light has one view and keeps its matrix in slot 0 of the cascade array.
    const Matrix4x4f& m = job->cascadeShadowMatrices[0];
    const Vector3f p = job->lightPosition + localToWorld.GetAxisZ() * 5.0f;
    // The matrix is a perspective one, so x and y must be divided by w before they are map
    // coordinates. The middle is 0.5 because the matrix already maps to the 0 to 1 range.
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    const float u = (m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3)) / w;
    const float v = (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3)) / w;
    EXPECT_NEAR(u, 0.5f, 1e-4f);
    EXPECT_NEAR(v, 0.5f, 1e-4f);
}

// --- Rendering the map ---

TEST(ShadowCasterSort, RandomKeysComeOutAsStdSortOrdersThemWithAndWithoutExtraJobs)
{
    // Outside the fixture, so the test brings its own job system. It has three workers, so the
    // runs with extra jobs can really go in parallel.
    CreateJobSystemWithWorkerCount(3, "Shadows", "Shadow worker");
    // A fixed seed gives the same keys on every run, so a failure can be repeated.
    std::mt19937_64 random(134);
    for (const size_t count : {size_t(0), size_t(1), size_t(31), size_t(66), size_t(5000), size_t(100000)})
        for (const int32_t jobs : {0, 4})
        {
            std::vector<ShadowCasterSortRecord> records(count);
            // Few distinct keys in the small ranges as well as many: equal keys must not trouble it.
            for (size_t i = 0; i < count; ++i)
                records[i] = {i % 3 == 0 ? random() % 7 : random(), uint32_t(i), uint64_t(i)};
            // Only keys are compared, so the order of records with equal keys is left open.
            std::vector<uint64_t> expected;
            for (const ShadowCasterSortRecord& record : records)
                expected.push_back(record.key);
            std::sort(expected.begin(), expected.end());
            SortShadowCasterRecords(records.data(), count, jobs);
            // Gathers the result into one flag, so that a broken sort reports once per combination
            // and not once per record.
            bool same = true;
            for (size_t i = 0; i < count; ++i)
                same = same && records[i].key == expected[i];
            EXPECT_TRUE(same) << count << " records, " << jobs << " jobs";
        }
    DestroyJobSystem();
}

TEST(ShadowCasterSort, KeysOrderByTwoSidedMaterialPriorityThenNearDepthFirst)
{
    // Depth fills the low 14 bits and is clamped to 0 to 1, so both 1.0 and 2.0 give 16383 and
    // -1.0 gives 0. The third argument starts at bit 16. The second starts at bit 32 and keeps 31
    // bits, which leaves bit 63 for the first argument.
    EXPECT_EQ(ComputeShadowCasterSortKey(false, 0, 0, 1.0f), 16383u);
    EXPECT_EQ(ComputeShadowCasterSortKey(false, 0, 0, 2.0f), 16383u);
    EXPECT_EQ(ComputeShadowCasterSortKey(false, 0, 0, -1.0f), 0u);
    EXPECT_EQ(ComputeShadowCasterSortKey(false, 0, 3, 0.0f), 3u << 16);
    EXPECT_EQ(ComputeShadowCasterSortKey(false, 0xFFFFFFFFu, 0, 0.0f), uint64_t(0x7FFFFFFF) << 32);
    EXPECT_EQ(ComputeShadowCasterSortKey(true, 0, 0, 0.0f), uint64_t(1) << 63);
    // The higher field decides before depth is looked at: 1 with depth 0.9 still comes ahead of 2
    // with depth 0.1.
    EXPECT_LT(ComputeShadowCasterSortKey(false, 1, 0, 0.9f), ComputeShadowCasterSortKey(false, 2, 0, 0.1f));
    // These values fit one extra job per 64 records with a ceiling of 4: 63 records get none, 128
    // get two, and 1024 stop at 4.
    const size_t counts[][2] = {{0, 0}, {63, 0}, {64, 1}, {128, 2}, {1024, 4}, {1000000, 4}};
    for (const auto& c : counts)
        EXPECT_EQ(GetShadowCasterSortJobLimit(c[0]), int32_t(c[1])) << c[0];
}

// The fixture's directional job drawn on the recording device.
class ShadowMapRenderingTest : public ShadowMapJobTest
{
protected:
    void SetUp() override
    {
        // The base fixture saves the capabilities before this method changes them, so its TearDown
        // also undoes the format flags set below.
        ShadowMapJobTest::SetUp();
        for (bool& supported : GetGraphicsCaps().renderTextureFormatSupport)
            supported = true;
        m_Caster.materials = {MakeMaterial(true)};
        m_Caster.UpdateTransformInfo();
    }
    void TearDown() override
    {
        // The target is unbound before its texture goes back to the pool, and the pool is emptied
        // while the device still exists. The base TearDown, which removes the device, therefore
        // comes last.
        RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
        for (RenderTexture* texture : m_Textures)
            GetTempBufferPool().ReleaseTempBuffer(texture);
        GetTempBufferPool().DestroyAll();
        ShadowMapJobTest::TearDown();
    }
    RenderTexture* Render(ShadowMapJobHeader& job)
    {
        // The recorded calls and the caster counter are reset, so what a test reads afterwards
        // belongs to this one render.
        m_Device.calls.clear();
        m_Device.GetFrameStats().shadowCasters = 0;
        // The texture is on loan from the temporary buffer pool. It is noted for release in
        // TearDown, and a null result is returned without being noted.
        RenderTexture* texture = RenderShadowMap(job, m_Context);
        if (texture != nullptr)
            m_Textures.push_back(texture);
        return texture;
    }
    std::vector<std::string> Arguments(const char* name) const
    {
        // Returns the argument strings of the calls with this name in the order they were made, so
        // back() is the latest one.
        std::vector<std::string> out;
        for (const GfxDeviceCall& call : m_Device.calls)
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }

    ShaderPassContext m_Context;
    std::vector<RenderTexture*> m_Textures;
};

TEST_F(ShadowMapRenderingTest, OneCascadeLeavesTheOuterPixelRingAndAnEmptyCascadeOnlyCleared)
{
    CullResults results;
    Cull(results);
    HeldJob job{Prepare(results)};
    ASSERT_NE(job.job, nullptr);
    ASSERT_EQ(job->cascadeCount, 1);
    RenderTexture* texture = Render(*job.job);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Shadowmap");
    // One pixel is left free on each side, so the size shrinks by two: a 4096 cell gives [1 1 4094
    // 4094].
    const std::string inset =
        "[1 1 " + std::to_string(job->cellWidth - 2) + " " + std::to_string(job->cellHeight - 2) + "]";
    // The whole target when it is bound, then the inset cell the casters are drawn in.
    ASSERT_FALSE(Arguments("SetViewport").empty());
    EXPECT_EQ(Arguments("SetViewport").back(), inset);
    ASSERT_EQ(Arguments("Clear").size(), 1u);
    EXPECT_EQ(Arguments("Clear")[0], "7, (1 1 1 1), 1, 0");
    EXPECT_EQ(m_Device.GetFrameStats().shadowCasters, 1);
    // The depth bias of the casters is set for them and put back.
    EXPECT_EQ(m_Device.GetGlobalDepthBias(), 0.0f);

    // A cascade no caster is in: cleared, nothing drawn.
    job->casters[0].cascadeMask = 0;
    // The same job is rendered again with its caster's mask emptied. The map is still made and
    // cleared, so it holds no shadow rather than old contents.
    ASSERT_NE(Render(*job.job), nullptr);
    EXPECT_EQ(Arguments("Clear").size(), 1u);
    EXPECT_EQ(m_Device.GetFrameStats().shadowCasters, 0);
}

TEST_F(ShadowMapRenderingTest, APointLightsCasterIsDrawnOnlyIntoTheFacesItReaches)
{
    CullResults results;
    Cull(results);
    HeldJob job{Prepare(results)};
    ASSERT_NE(job.job, nullptr);
    // A light at the origin; the caster straight ahead on +z, well inside the +z face only.
    job->lightType = kLightPoint;
    // The job is turned into a point light's by hand. Position and range must be set before the
    // cube projections are computed from them.
    job->lightPosition = {0, 0, 0};
    job->lightRange = 10.0f;
    job->isCube = true;
    job->width = job->height = 64;
    job->format = 0;
    ComputeCubeShadowProjections(*job.job);
    // The caster record keeps a pointer to this box, so it must outlive the render. It reaches 0.5
    // sideways at a depth of at least 5.5, far inside the +z face's 90 degree view.
    const AABB ahead({0, 0, 6}, {0.5f, 0.5f, 0.5f});
    job->casters[0].bounds = &ahead;
    ASSERT_NE(Render(*job.job), nullptr);
    // All six faces are cleared, including the five the caster does not reach, but the caster is
    // counted once.
    EXPECT_EQ(Arguments("Clear").size(), 6u);
    EXPECT_EQ(m_Device.GetFrameStats().shadowCasters, 1);
    // Culling is inverted for the cube's faces and put back.
    EXPECT_FALSE(m_Device.GetInvertCulling());
}

TEST_F(ShadowMapRenderingTest, AMapWhoseTextureCannotBeMadeGivesNoShadowAndGoesBackToThePool)
{
    CullResults results;
    Cull(results);
    HeldJob job{Prepare(results)};
    ASSERT_NE(job.job, nullptr);
    // Support is withdrawn after preparation, so the job has already settled on this format and
    // the failure comes when the texture is created.
    GetGraphicsCaps().renderTextureFormatSupport[job->format] = false;
    const size_t freeBefore = GetTempBufferPool().GetFreeCount();
    EXPECT_EQ(Render(*job.job), nullptr);
    // The buffer taken for the map must be returned on failure: one more free entry, none still
    // taken, and no clear issued.
    EXPECT_EQ(GetTempBufferPool().GetFreeCount(), freeBefore + 1);
    EXPECT_EQ(GetTempBufferPool().GetTakenCount(), 0u);
    EXPECT_EQ(Arguments("Clear").size(), 0u);
}
TEST_F(ShadowMapRenderingTest, LightBuffersRunBeforeAndAfterTheMapOnTheMapsTarget)
{
    // Each event's buffer clears the colour to a value of its own: 2 + the event.
    for (int32_t event = 0; event < Light::kLightEventCount; ++event)
    {
        // The values start at 2 so that no buffer's clear looks like the map's own, which uses 1
        // in each channel.
        const float color[4] = {2.0f + event, 0.0f, 0.0f, 0.0f};
        CommandBufferWriter writer;
        writer.ClearRenderTarget(kGfxClearColor, color, 1.0f, 0);
        m_Light->GetCommandBuffers().GetList(event)->push_back(writer.Make("light buffer"));
    }
    // Declared outside the loop because the point light's caster record points at it while the map
    // is drawn.
    const AABB ahead({0, 0, 6}, {0.5f, 0.5f, 0.5f});
    // Reading w0wwwwdw1: the first face is cleared and the buffer of event 0 runs, the next four
    // faces are cleared, the caster is drawn into the fifth, +z, then the last face is cleared and
    // the buffer of event 1 runs.
    struct Case
    {
        int32_t lightType;
        // The map's clears (w), the buffers' clears (their event) and the caster passes (d).
        const char* order;
    } cases[] = {
        {kLightDirectional, "w0d1"},
        {kLightSpot, "w0d1"},
        // Before the first face only; the caster is drawn into the +z face alone.
        {kLightPoint, "w0wwwwdw1"},
    };
    for (const Case& c : cases)
    {
        // A job draws its casters once: each case has its own.
        CullResults results;
        Cull(results);
        HeldJob job{Prepare(results)};
        ASSERT_NE(job.job, nullptr);
        // Only the type changes for the spot case, which keeps the matrices of the directional
        // fit. The order of the calls is tested here, not the picture.
        job->lightType = c.lightType;
        if (c.lightType == kLightPoint)
        {
            job->lightPosition = {0, 0, 0};
            job->isCube = true;
            job->width = job->height = 64;
            job->format = 0;
            ComputeCubeShadowProjections(*job.job);
            job->casters[0].bounds = &ahead;
        }
        RenderTexture* texture = Render(*job.job);
        ASSERT_NE(texture, nullptr);
        std::string order;
        // Turns the recorded calls into one letter each, in order. A clear with the map's flags
        // and colour is a w. Another clear is matched to its event by its red value, so (3 0 0 0)
        // becomes 1.
        for (const GfxDeviceCall& call : m_Device.calls)
        {
            if (call.name == "AddSetPassCall")
                order += 'd';
            else if (call.name == "Clear" && call.arguments.rfind("7, (1 1 1 1)", 0) == 0)
                order += 'w';
            else if (call.name == "Clear")
                for (int32_t event = 0; event < Light::kLightEventCount; ++event)
                    if (call.arguments.find("(" + std::to_string(2 + event) + " 0 0 0)") != std::string::npos)
                        order += char('0' + event);
        }
        EXPECT_EQ(order, c.order) << c.lightType;
        // The buffers draw into the map, and what they change is put back: the map stays bound.
        EXPECT_EQ(RenderTexture::GetActive(0), texture) << c.lightType;
    }
}

} // namespace
