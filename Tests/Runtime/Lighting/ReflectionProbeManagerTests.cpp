#include "Runtime/Camera/ReflectionProbes.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraScriptHooks.h"
#include "Runtime/Camera/ImageFilters/CubemapFilters.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A test probe: the probe record on its own game object, listed with the manager under test.
struct TestProbe
{
    GameObject* holder = nullptr;
    ReflectionProbe record;
};

// A manager of its own (the capture's camera is the global manager's), a recording device that
// makes render targets, quality settings and built-in textures.
class ReflectionProbeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.supportsRenderTextures = true;
        // The cameras cannot render here: the capture itself (its own suite's subject) returns
        // at once, and only the manager's sequencing runs.
        caps.hasRenderToCubemap = false;
        caps.hasMipMappedRenderTextures = true;
        caps.npotSupportRT = kNPOTFull;
        caps.maxRenderTextureSize = 4096;
        for (bool& supported : caps.renderTextureFormatSupport)
            supported = true;
        RenderSurfaceBase* color = m_Device.AllocRenderSurface(true);
        color->width = 64;
        color->height = 64;
        m_Device.SetBackBufferColorDepthSurface(color, nullptr);
        m_Device.DeallocRenderSurface(color);
        SetGfxDevice(&m_Device);
        m_Device.SetBackBufferActive();
        GetBuiltinTextures();
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
        SetRealtimeProbes(true);
        m_Manager = std::make_unique<ReflectionProbeManager>();
        m_Renderer =
            static_cast<MeshRenderer*>(ProduceObject(MeshRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override
    {
        m_Manager.reset();
        DestroySingleObject(m_Renderer);
        for (auto& probe : m_Probes)
            DestroyObjectHighLevel(probe->holder);
        if (ReflectionProbeManager* global = GetReflectionProbeManager())
        {
            if (Camera* camera = global->CreateReflectionProbeCamera())
                DestroyObjectHighLevel(camera->GetGameObjectPtr());
        }
        CleanupCubemapFilters();
        SetGlobalManager(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Switches to the first quality level whose realtime-probe setting is the one given.
    void SetRealtimeProbes(bool on)
    {
        const auto& levels = m_Quality->GetLevels();
        for (size_t i = 0; i < levels.size(); ++i)
        {
            if (levels[i].realtimeReflectionProbes == on)
            {
                m_Quality->SetCurrentIndex(int32_t(i), false);
                break;
            }
        }
        ASSERT_EQ(m_Quality->GetCurrent().realtimeReflectionProbes, on);
    }

    // A listed cube probe whose box has the centre and size given (its transform at the centre).
    ReflectionProbe& AddProbe(const Vector3f& center, const Vector3f& size, int32_t importance = 1,
                              bool boxProjection = false)
    {
        auto probe = std::make_unique<TestProbe>();
        probe->holder = &CreateGameObject("Probe", "Transform", nullptr);
        probe->record.transform = probe->holder->GetTransformPtr();
        probe->record.transform->SetPosition(center);
        probe->record.boxSize = size;
        probe->record.importance = importance;
        probe->record.boxProjection = boxProjection;
        probe->record.resolution = 16;
        m_Manager->AddProbe(probe->record);
        m_Probes.push_back(std::move(probe));
        return m_Probes.back()->record;
    }

    ReflectionProbeBlock Select(int32_t usage, const AABB& bounds)
    {
        m_Renderer->SetReflectionProbeUsage(usage);
        ReflectionProbeBlock block;
        m_Manager->GetRendererReflections(*m_Renderer, bounds, m_Manager->GetDefaultBlock(), block);
        return block;
    }

    // Processed frames until the probe's render is finished (at most limit).
    int32_t FramesToFinish(ReflectionProbe& probe, int32_t limit = 20)
    {
        for (int32_t frame = 1; frame <= limit; ++frame)
        {
            m_Manager->ProcessRequests();
            if (!probe.pending)
                return frame;
        }
        return -1;
    }

    // Without cube render targets the textures' creation complains; that is not what is tested.
    LogCapture m_QuietLog;
    RecordingGfxDevice m_Device;
    std::unique_ptr<ReflectionProbeManager> m_Manager;
    std::vector<std::unique_ptr<TestProbe>> m_Probes;
    MeshRenderer* m_Renderer = nullptr;

private:
    GraphicsCapabilities m_SavedCaps;
    QualitySettings* m_Quality = nullptr;
};

bool SameSlot(const ReflectionProbeBlendProbe& a, const ReflectionProbeBlendProbe& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}
} // namespace

TEST_F(ReflectionProbeManagerTest, DefaultBlockHasTwoEqualInfiniteSlotsAndFollowsTheIntensity)
{
    // Not resolving: the black cube map with neutral decode values, whatever the intensity.
    m_Manager->SetDefaultReflection(123456, 3.0f);
    m_Manager->Update();
    ReflectionProbeBlock block = m_Manager->GetDefaultBlock();
    EXPECT_TRUE(SameSlot(block.probes[0], block.probes[1]));
    EXPECT_EQ(block.blendFactor, 0.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_TRUE(std::isinf(block.probes[0].boxExtents[axis]) && block.probes[0].boxExtents[axis] > 0);
        EXPECT_EQ(block.probes[0].boxCenter[axis], 0.0f);
    }
    EXPECT_EQ(block.probes[0].position[3], 0.0f);
    EXPECT_EQ(block.probes[0].textureID, int32_t(GetBlackCubeTextureId()));
    EXPECT_EQ(m_Manager->GetDefaultTexture(), GetBlackCube()->GetInstanceID());
    EXPECT_EQ(block.probes[0].hdrDecode[0], 1.0f);
    EXPECT_EQ(m_Manager->GetDefaultDecodeValues().x, 1.0f);

    // A cube map: its id, and its decode values follow every new intensity in both slots.
    Cubemap* cube = CreateCubemap(4, kMemTexture);
    m_Manager->SetDefaultReflection(cube->GetInstanceID(), 0.5f);
    EXPECT_EQ(m_Manager->GetDefaultTexture(), cube->GetInstanceID());
    const ReflectionProbeBlock first = m_Manager->GetDefaultBlock();
    m_Manager->SetDefaultReflection(cube->GetInstanceID(), 2.0f);
    const ReflectionProbeBlock second = m_Manager->GetDefaultBlock();
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ(first.probes[slot].textureID, int32_t(cube->GetTextureID()));
        EXPECT_FLOAT_EQ(first.probes[slot].hdrDecode[0], 0.5f);
        EXPECT_FLOAT_EQ(second.probes[slot].hdrDecode[0], 2.0f);
    }
    DestroySingleObject(cube);
    // Once the texture is gone, the next rebuild falls back again.
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetDefaultBlock().probes[1].textureID, int32_t(GetBlackCubeTextureId()));
}

TEST_F(ReflectionProbeManagerTest, RendererSelectionOrdersBlendsAndProjects)
{
    // The renderer's bounds: 4 x 1 x 1 around the origin, volume 4.
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(2, 0.5f, 0.5f));
    struct ProbeSetup
    {
        Vector3f center;
        Vector3f size;
        int32_t importance;
    };
    struct Case
    {
        const char* name;
        std::vector<ProbeSetup> probes;
        int32_t usage;
        float blend;
        // Index into probes of the probe in slot 0 and slot 1 (-1: the default slot).
        int32_t slot0;
        int32_t slot1;
    };
    const Vector3f thin(0, 1, 1);
    const Case cases[] = {
        // Overlap x in [0, 2]: half of the volume.
        {"half covered, mode 2", {{{1, 0, 0}, thin + Vector3f(2, 0, 0), 1}}, 2, 0.5f, 0, -1},
        {"half covered, mode 1", {{{1, 0, 0}, thin + Vector3f(2, 0, 0), 1}}, 1, 1.0f, 0, -1},
        {"half covered, mode 3", {{{1, 0, 0}, thin + Vector3f(2, 0, 0), 1}}, 3, 1.0f, 0, -1},
        // Overlaps 1 and 3, neither box inside the other: 3 / (3 + 1), the larger first.
        {"equal importance",
         {{{2, 0, 0}, thin + Vector3f(2, 0, 0), 1}, {{-1, 0, 0}, thin + Vector3f(4, 0, 0), 1}},
         1,
         0.75f,
         1,
         0},
        // The more important one comes first whatever its weight: w1 / V = 1 / 4.
        {"importance wins",
         {{{2, 0, 0}, thin + Vector3f(2, 0, 0), 2}, {{-1, 0, 0}, thin + Vector3f(4, 0, 0), 1}},
         1,
         0.25f,
         0,
         1},
        // The first (nearer, weights equal) lies inside the second: w1 / V.
        {"first inside second",
         {{{0, 0, 0}, Vector3f(4, 1, 1), 2}, {{0.1f, 0, 0}, Vector3f(10, 10, 10), 2}},
         1,
         1.0f,
         0,
         1},
        // The second lies inside the first: 1 - w2 / V.
        {"second inside first", {{{0, 0, 0}, Vector3f(3, 1, 1), 1}, {{0, 0, 0}, Vector3f(1, 1, 1), 1}}, 1, 0.75f, 0, 1},
        {"larger overlap holds the smaller",
         {{{-1, 0, 0}, thin + Vector3f(2, 0, 0), 1}, {{0, 0, 0}, Vector3f(10, 10, 10), 1}},
         1,
         0.5f,
         1,
         0},
        // Equal weights: the nearer box centre first, whatever the registration order.
        {"nearer first", {{{1.5f, 0, 0}, Vector3f(8, 2, 2), 1}, {{0.5f, 0, 0}, Vector3f(8, 2, 2), 1}}, 1, 0.5f, 1, 0},
        // No overlap: the default block.
        {"no overlap", {{{10, 0, 0}, Vector3f(1, 1, 1), 1}}, 1, 0.0f, -1, -1},
        {"usage 0", {{{0, 0, 0}, Vector3f(10, 10, 10), 1}}, 0, 0.0f, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const ProbeSetup& setup : c.probes)
            AddProbe(setup.center, setup.size, setup.importance);
        m_Manager->Update();
        const ReflectionProbeBlock block = Select(c.usage, bounds);
        EXPECT_FLOAT_EQ(block.blendFactor, c.blend);
        const int32_t slots[2] = {c.slot0, c.slot1};
        for (int slot = 0; slot < 2; ++slot)
        {
            if (slots[slot] < 0)
            {
                EXPECT_TRUE(SameSlot(block.probes[slot], m_Manager->GetDefaultBlock().probes[slot])) << slot;
                continue;
            }
            const ProbeSetup& setup = c.probes[size_t(slots[slot])];
            EXPECT_EQ(block.probes[slot].boxCenter[0], setup.center.x) << slot;
            EXPECT_EQ(block.probes[slot].boxExtents[0], setup.size.x * 0.5f) << slot;
            EXPECT_EQ(block.probes[slot].textureID, int32_t(GetBlackCubeTextureId())) << slot;
        }
        for (auto& probe : m_Probes)
        {
            m_Manager->RemoveProbe(probe->record);
            DestroyObjectHighLevel(probe->holder);
        }
        m_Probes.clear();
    }

    // Without any cube probe every usage gets the default block.
    m_Manager->Update();
    for (int32_t usage : {1, 2, 3})
    {
        const ReflectionProbeBlock block = Select(usage, bounds);
        EXPECT_EQ(std::memcmp(&block, &m_Manager->GetDefaultBlock(), sizeof(block)), 0) << usage;
    }
}

TEST_F(ReflectionProbeManagerTest, BoxProjectionGrowsTheSlotAndTheAnchorMovesTheBounds)
{
    AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1, true);
    m_Manager->Update();
    // Box [-1, 1]^3 grown over the bounds [0.5, 3] x [-0.5, 0.5] x [-0.5, 0.5].
    const ReflectionProbeBlock block = Select(1, AABB(Vector3f(1.75f, 0, 0), Vector3f(1.25f, 0.5f, 0.5f)));
    EXPECT_FLOAT_EQ(block.probes[0].boxCenter[0], 1.0f);
    EXPECT_FLOAT_EQ(block.probes[0].boxExtents[0], 2.0f);
    EXPECT_FLOAT_EQ(block.probes[0].boxExtents[1], 1.0f);
    EXPECT_EQ(block.probes[0].position[3], 1.0f);

    // Bounds far from the probe, anchored inside its box: the anchor's position decides.
    GameObject& anchor = CreateGameObject("Anchor", "Transform", nullptr);
    anchor.GetTransformPtr()->SetPosition(Vector3f(0, 0, 0));
    m_Renderer->SetProbeAnchor(PPtr<Transform>(anchor.GetTransformPtr()->GetInstanceID()));
    const AABB far(Vector3f(50, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(Select(2, far).blendFactor, 1.0f);
    m_Renderer->SetProbeAnchor(PPtr<Transform>());
    EXPECT_FLOAT_EQ(Select(2, far).blendFactor, 0.0f);
    DestroyObjectHighLevel(&anchor);
}

TEST_F(ReflectionProbeManagerTest, TimeSlicedRendersTakeTheirFramesAndWaitForTheQualitySetting)
{
    ReflectionProbe& probe = AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    probe.mode = kReflectionProbeRealtime;
    m_Manager->Update();

    struct Case
    {
        int32_t timeSlicing;
        int32_t frames;
    };
    for (const Case c : {Case{kReflectionProbeAllFacesAtOnce, 3}, Case{kReflectionProbeIndividualFaces, 8},
                         Case{kReflectionProbeNoTimeSlicing, 1}})
    {
        SCOPED_TRACE(c.timeSlicing);
        probe.rendered = false;
        m_Manager->RequestRender(probe, c.timeSlicing, 0, 0);
        EXPECT_TRUE(probe.pending);
        EXPECT_EQ(FramesToFinish(probe), c.frames);
        EXPECT_TRUE(probe.rendered);
        EXPECT_FALSE(probe.queued);
        EXPECT_EQ(probe.renderTarget, nullptr) << "given back to the pool";
    }

    // The probe now shows its own rendered texture.
    RenderTexture* own = static_cast<RenderTexture*>(FindObjectInInstanceIDMap(probe.realtimeTexture));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(m_Manager->GetCubeData()[0].textureID, own->GetTextureID());
    EXPECT_EQ(own->GetHideFlags(), 61u);
    EXPECT_EQ(own->GetWidth(), 16);

    // A pending probe ignores a second request unless forced.
    m_Manager->RequestRender(probe, kReflectionProbeAllFacesAtOnce, 0, 0);
    m_Manager->RequestRender(probe, kReflectionProbeAllFacesAtOnce, 0, 0);
    EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount(), 3u);

    // Switched off, nothing runs and nothing is dropped; switched on, the render goes on.
    SetRealtimeProbes(false);
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_FALSE(m_Manager->ProcessRequests());
    EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount(), 3u);
    EXPECT_TRUE(probe.pending);
    SetRealtimeProbes(true);
    EXPECT_FALSE(m_Manager->ProcessRequests());
    EXPECT_FALSE(m_Manager->ProcessRequests());
    EXPECT_TRUE(m_Manager->ProcessRequests()) << "the finishing step";
    EXPECT_FALSE(probe.pending);

    // A forced request while a render holds a pooled target gives the target back; a probe that
    // leaves the list takes its requests with it.
    probe.renderTarget = m_Manager->AcquireRenderTarget(probe);
    ProbeRenderTarget* held = probe.renderTarget;
    m_Manager->RequestRender(probe, kReflectionProbeAllFacesAtOnce, 0, 1);
    EXPECT_EQ(held->free, 1);
    EXPECT_EQ(probe.renderTarget, nullptr);
    m_Manager->RequestRender(probe, kReflectionProbeNoTimeSlicing, 0, 1);
    m_Manager->RemoveProbe(probe);
    EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount(), 0u);
    EXPECT_EQ(m_Manager->GetImmediateRequestCount(), 0u);
    EXPECT_EQ(probe.index, -1);
    m_Manager->AddProbe(probe);
    m_Manager->Rebuild();

    // Into a target texture: the result goes there and the probe's own texture is dropped.
    const InstanceID ownID = probe.realtimeTexture;
    ASSERT_NE(FindObjectInInstanceIDMap(ownID), nullptr);
    RenderTexture* into =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Manager->RequestRender(probe, kReflectionProbeNoTimeSlicing, into->GetInstanceID(), 1);
    m_Manager->ProcessRequests();
    EXPECT_EQ(FindObjectInInstanceIDMap(ownID), nullptr);
    EXPECT_EQ(probe.realtimeTexture, 0);
    EXPECT_FALSE(probe.queued);
    DestroySingleObject(into);

    // An unlisted probe queues nothing.
    ReflectionProbe stray;
    m_Manager->RequestRender(stray, kReflectionProbeIndividualFaces, 0, 0);
    EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount(), 0u);
    EXPECT_FALSE(stray.pending);
}

TEST_F(ReflectionProbeManagerTest, EveryFrameProbesRequestInUpdateAndReuseOnePooledTarget)
{
    ReflectionProbe& probe = AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    probe.mode = kReflectionProbeRealtime;
    probe.refreshMode = 1;
    for (int frame = 0; frame < 7; ++frame)
        m_Manager->Update();
    // Two renders of three frames finished, the third one under way; one target serves them all.
    EXPECT_EQ(m_Manager->GetRenderTargetCount(), 1u);
    EXPECT_TRUE(probe.rendered);
    EXPECT_TRUE(probe.pending);

    // Another description gets its own target; the same one, freed, is taken again.
    ReflectionProbe& other = AddProbe(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    other.resolution = 32;
    ProbeRenderTarget* a = m_Manager->AcquireRenderTarget(other);
    a->free = 1;
    EXPECT_EQ(m_Manager->AcquireRenderTarget(other), a);
    EXPECT_EQ(m_Manager->GetRenderTargetCount(), 2u);
    EXPECT_NE(a->key[0] | a->key[1], 0u);
}

TEST_F(ReflectionProbeManagerTest, ActiveSceneChangeEmptiesThePoolAndTheNextRenderMakesNewTextures)
{
    // The global manager, which the active-scene callback reaches.
    ReflectionProbeManager* manager = GetReflectionProbeManager();
    ASSERT_NE(manager, nullptr);
    ReflectionProbe probe;
    GameObject& holder = CreateGameObject("Probe", "Transform", nullptr);
    probe.transform = holder.GetTransformPtr();
    probe.mode = kReflectionProbeRealtime;
    probe.resolution = 16;
    manager->AddProbe(probe);
    manager->Rebuild();

    ProbeRenderTarget* target = manager->AcquireRenderTarget(probe);
    const InstanceID capture = target->cubemap->GetInstanceID();
    const InstanceID work = target->workCubemap->GetInstanceID();
    probe.renderTarget = target;
    GetGlobalCallbacks().activeSceneChanged.Invoke(nullptr, nullptr);
    EXPECT_EQ(manager->GetRenderTargetCount(), 0u);
    EXPECT_EQ(probe.renderTarget, nullptr);
    EXPECT_EQ(FindObjectInInstanceIDMap(capture), nullptr);
    EXPECT_EQ(FindObjectInInstanceIDMap(work), nullptr);

    manager->RequestRender(probe, kReflectionProbeNoTimeSlicing, 0, 0);
    manager->ProcessRequests();
    EXPECT_TRUE(probe.rendered);
    ASSERT_EQ(manager->GetRenderTargetCount(), 1u);
    ProbeRenderTarget* again = manager->AcquireRenderTarget(probe);
    EXPECT_NE(again->cubemap->GetInstanceID(), capture);
    again->free = 1;

    manager->RemoveProbe(probe);
    if (RenderTexture* own = static_cast<RenderTexture*>(FindObjectInInstanceIDMap(probe.realtimeTexture)))
        DestroySingleObject(own);
    DestroyObjectHighLevel(&holder);
}

TEST_F(ReflectionProbeManagerTest, ProbeTexturesByModeAndTheUnknownModeError)
{
    ReflectionProbe& probe = AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    Cubemap* baked = CreateCubemap(4, kMemTexture);
    Cubemap* custom = CreateCubemap(4, kMemTexture);
    probe.bakedTexture = baked->GetInstanceID();
    probe.customTexture = custom->GetInstanceID();
    EXPECT_EQ(m_Manager->GetProbeTexture(probe), baked);
    probe.mode = kReflectionProbeCustom;
    EXPECT_EQ(m_Manager->GetProbeTexture(probe), custom);
    probe.mode = kReflectionProbeRealtime;
    EXPECT_EQ(m_Manager->GetProbeTexture(probe), GetBlackCube()) << "nothing rendered yet";

    probe.mode = 3;
    LogCapture log;
    m_Manager->Update();
    EXPECT_NE(log.Text().find("Unknown probe mode: 3"), std::string::npos) << log.Text();
    EXPECT_EQ(m_Manager->GetCubeData()[0].textureID, GetBlackCubeTextureId());
    DestroySingleObject(baked);
    DestroySingleObject(custom);
}

TEST_F(ReflectionProbeManagerTest, CaptureCameraIsHiddenDisabledAndMadeAgainWhenGone)
{
    Camera* camera = m_Manager->CreateReflectionProbeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetGameObject().GetName(), "Reflection Probes Camera");
    EXPECT_EQ(camera->GetGameObject().GetHideFlags(), 61u);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(m_Manager->CreateReflectionProbeCamera(), camera);
    const InstanceID first = camera->GetInstanceID();
    DestroyObjectHighLevel(camera->GetGameObjectPtr());
    Camera* again = m_Manager->CreateReflectionProbeCamera();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), first);
    DestroyObjectHighLevel(again->GetGameObjectPtr());
}

namespace
{
std::function<void()> s_OnProbeCameraCull;
const CameraScriptHooks s_ProbeCameraHooks{[](Camera&) {
                                               if (s_OnProbeCameraCull)
                                                   s_OnProbeCameraCull();
                                           },
                                           nullptr, nullptr};
} // namespace

// A capture runs scripts (the capture camera's callbacks), which may take probes off the list and
// free their records: the probe being captured, or one whose request waits in the same update.
// Neither is touched again, and the others are still rendered.
TEST_F(ReflectionProbeManagerTest, AProbeRemovedDuringACaptureIsNotTouchedAgain)
{
    CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
    SetCameraScriptHooks(&s_ProbeCameraHooks);
    for (const bool removesItself : {true, false})
    {
        SCOPED_TRACE(removesItself ? "the captured probe" : "the next probe");
        // The planar probe's capture draws through the camera (the cube ones return at once here).
        ReflectionProbe& planar = AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
        planar.type = kReflectionProbeTypePlanar;
        ReflectionProbe& next = AddProbe(Vector3f(5, 0, 0), Vector3f(2, 2, 2));
        ReflectionProbe& survivor = AddProbe(Vector3f(-5, 0, 0), Vector3f(2, 2, 2));
        for (ReflectionProbe* probe : {&planar, &next, &survivor})
        {
            probe->mode = kReflectionProbeRealtime;
            probe->rendered = false;
        }
        m_Manager->Update();
        for (ReflectionProbe* probe : {&planar, &next, &survivor})
            m_Manager->RequestRender(*probe, kReflectionProbeNoTimeSlicing, 0, 0);
        ReflectionProbe* const victim = removesItself ? &planar : &next;
        int culls = 0;
        s_OnProbeCameraCull = [&] {
            if (++culls != 1)
                return;
            m_Manager->RemoveProbe(*victim);
            for (auto it = m_Probes.begin(); it != m_Probes.end(); ++it)
            {
                if (&(*it)->record == victim)
                {
                    DestroyObjectHighLevel((*it)->holder);
                    m_Probes.erase(it);
                    break;
                }
            }
        };
        m_Manager->ProcessRequests();
        s_OnProbeCameraCull = nullptr;
        EXPECT_EQ(culls, 1) << "the planar probe's capture ran";
        EXPECT_TRUE(survivor.rendered);
        EXPECT_EQ(m_Manager->GetImmediateRequestCount(), 0u);
        EXPECT_EQ(m_Manager->GetProbes().size(), 2u);
        for (auto& probe : m_Probes)
        {
            m_Manager->RemoveProbe(probe->record);
            DestroyObjectHighLevel(probe->holder);
        }
        m_Probes.clear();
    }
    SetCameraScriptHooks(nullptr);
    DestroyJobSystem();
}
