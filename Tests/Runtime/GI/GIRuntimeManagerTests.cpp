// The realtime GI runtime over GI data files in memory: the systems and probe sets it adds to and
// removes from the solver as the scene mapping changes, what a repeated load does, the worker
// threads following the processor share, the reports of missing data and probe sets that do not
// fit; and the hashes by which lights and the environment are sent only when they change.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIChangeDetection.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/Modules/GIChangeListener.h"
#include "Runtime/Modules/IEnlighten.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GI/GIDataFileWriters.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace Kit = GIKit::Enlighten;

using gi_test::MakeHash;

// Two systems of scene 1, one atlas each; two probe sets; the probe asset knows kProbesA and
// kProbesB.
const Hash128 kSystemA = MakeHash(0x0A, 1);
const Hash128 kSystemB = MakeHash(0x0B, 1);
const Hash128 kProbesA = MakeHash(0x1A, 2);
const Hash128 kProbesB = MakeHash(0x1B, 2);
const Hash128 kProbesUnknown = MakeHash(0x1C, 2);
constexpr int32_t kAtlasSize = 8;

[[maybe_unused]] testing::Environment* const s_Classes =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
[[maybe_unused]] testing::Environment* const s_FileSystem =
    testing::AddGlobalTestEnvironment(new gi_test::MemoryFileSystemEnvironment);

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class GIRuntimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = gi_test::InstallOwnLightmapSettings(m_PreviousSettings);
        m_Folder = gi_test::RunningTestFolder("mem:/gi-runtime/");
    }

    void TearDown() override
    {
        m_Runtime.reset();
        SetGlobalManager(kManagerLightmapSettings, m_PreviousSettings);
        DestroySingleObject(m_Settings);
        if (m_Probes)
            DestroySingleObject(m_Probes);
    }

    // The systems (each in its own atlas) and probe sets of the mapping.
    void Map(const std::vector<Hash128>& systems, const std::vector<Hash128>& probeSets)
    {
        EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
        mapping.Clear();
        for (size_t i = 0; i < systems.size(); ++i)
        {
            EnlightenRendererInformation renderer;
            renderer.systemId = int32_t(i);
            mapping.GetRenderersForWriting().push_back(renderer);
            EnlightenSystemInformation system;
            system.rendererIndex = uint32_t(i);
            system.rendererSize = 1;
            system.atlasIndex = int32_t(i);
            system.inputSystemHash = systems[i];
            system.radiositySystemHash = systems[i];
            mapping.GetSystemsForWriting().push_back(system);
            mapping.GetSystemAtlasesForWriting().push_back(
                EnlightenSystemAtlasInformation{kAtlasSize, MakeHash(0xF0 + i, 7), int32_t(i)});
        }
        for (const Hash128& hash : probeSets)
            mapping.GetProbesetsForWriting().push_back(hash);
        ASSERT_TRUE(mapping.ValidateAndRebuild());
    }

    // A probe asset of probeCount probes whose sets lie at the offsets.
    void MakeProbes(int32_t probeCount, const std::vector<std::pair<Hash128, int32_t>>& sets)
    {
        m_Probes = static_cast<LightProbes*>(
            ProduceObject(LightProbes::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        for (int32_t i = 0; i < probeCount; ++i)
        {
            m_Probes->GetData().m_Positions.push_back(Vector3f(float(i), 0.0f, 0.0f));
            SphericalHarmonicsL2 zero;
            zero.Clear();
            m_Probes->GetBakedCoefficients().push_back(zero);
        }
        for (const auto& [hash, offset] : sets)
            m_Probes->GetData().m_ProbeSets.push_back(ProbeSetIndex{hash, offset, 3});
        m_Settings->SetLightProbes(PPtr<LightProbes>(m_Probes->GetInstanceID()));
    }

    EnlightenRuntimeManager& MakeRuntime(int32_t cores)
    {
        m_Runtime = std::make_unique<EnlightenRuntimeManager>(cores);
        return *m_Runtime;
    }

    Kit::MultithreadCpuWorker& Worker()
    {
        m_Runtime->GetUpdateManager()->FlushCommands();
        return m_Runtime->GetUpdateManager()->GetWorker();
    }

    static Kit::CpuSystem* SolverSystem(Kit::MultithreadCpuWorker& worker, const Hash128& guid)
    {
        return worker.FindSystem(GIKit::Geo::GeoGuid{guid.u64[0], guid.u64[1]});
    }

    LightmapSettings* m_Settings = nullptr;
    LightmapSettings* m_PreviousSettings = nullptr;
    LightProbes* m_Probes = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Runtime;
    core::string m_Folder;
};

TEST_F(GIRuntimeTest, AChangedProcessorShareRecreatesTheSolverWithItsSystemsAndReadsNoFile)
{
    struct Case
    {
        int32_t cores;
        int32_t usage;
        int32_t workers;
    };
    const Case cases[] = {{2, 0, 1}, {2, 1, 1}, {4, 100, 4}};
    gi_test::WriteSystemFiles(m_Folder, kSystemA);
    gi_test::WriteSystemFiles(m_Folder, kSystemB);
    Map({kSystemA, kSystemB}, {});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cores) + " cores at " + std::to_string(c.usage));
        m_Settings->SetRuntimeCPUUsage(c.usage);
        EnlightenRuntimeManager& runtime = MakeRuntime(c.cores);
        runtime.LoadGIData(m_Folder);
        EXPECT_EQ(runtime.GetWorkerThreadCount(), c.workers);
        EXPECT_EQ(runtime.GetThreadGroup()->GetThreadCount(), c.workers);
    }

    // Four cores at 100: four workers. At 50, two, with both systems in the new solver; their data
    // is what was loaded, so the files may be gone.
    for (const Hash128& hash : {kSystemA, kSystemB})
        GetFileSystem().DeletePath((std::string(m_Folder.c_str()) + "/" + MakeGIFileName(hash, "rsc.neo").c_str()).c_str(), false);
    const RadiosityData* before = m_Runtime->GetDataStore().FindSystemData(kSystemA);
    m_Settings->SetRuntimeCPUUsage(50);
    LogCapture log;
    m_Runtime->Update();
    EXPECT_EQ(m_Runtime->GetWorkerThreadCount(), 2);
    EXPECT_EQ(m_Runtime->GetThreadGroup()->GetThreadCount(), 2);
    Kit::MultithreadCpuWorker& worker = Worker();
    EXPECT_NE(SolverSystem(worker, kSystemA), nullptr);
    EXPECT_NE(SolverSystem(worker, kSystemB), nullptr);
    EXPECT_EQ(m_Runtime->GetDataStore().FindSystemData(kSystemA), before);
    EXPECT_EQ(log.Text().find("Failed"), std::string::npos) << log.Text();
}

TEST_F(GIRuntimeTest, ASecondLoadOfTheSameMappingReadsNothingButQueuesAlbedoAndResendsTheEnvironment)
{
    gi_test::WriteSystemFiles(m_Folder, kSystemA);
    gi_test::WriteSystemFiles(m_Folder, kSystemB);
    gi_test::WriteProbeSetFiles(m_Folder, kProbesA);
    Map({kSystemA, kSystemB}, {kProbesA});
    MakeProbes(3, {{kProbesA, 0}});
    EnlightenRuntimeManager& runtime = MakeRuntime(2);
    runtime.LoadGIData(m_Folder);
    Kit::CpuSystem* systemA = SolverSystem(Worker(), kSystemA);
    ASSERT_NE(systemA, nullptr);
    ASSERT_NE(SolverSystem(Worker(), kSystemB), nullptr);
    ASSERT_EQ(Worker().GetProbeSetCount(), 1u);
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), &runtime.GetProbeOutput());
    runtime.Update();
    EXPECT_TRUE(runtime.GetPendingAlbedoRender().empty());
    EXPECT_NE(runtime.GetEnvironmentHash(), MakeHash(~0ull, ~0ull));

    // An empty folder reads nothing: a load that wanted a file would fail.
    LogCapture log;
    runtime.LoadGIData(core::string());
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(SolverSystem(Worker(), kSystemA), systemA) << "the same system stays in the solver";
    EXPECT_EQ(Worker().GetSystemCount(), 2u);
    EXPECT_EQ(Worker().GetProbeSetCount(), 1u);
    EXPECT_EQ(runtime.GetPendingAlbedoRender().size(), 2u);
    EXPECT_EQ(runtime.GetEnvironmentHash(), MakeHash(~0ull, ~0ull));

    // Without realtime lightmaps neither the albedo nor the environment is touched, and a frame
    // does nothing.
    runtime.Update();
    const Hash128 environment = runtime.GetEnvironmentHash();
    const uint64_t steps = runtime.GetUpdateFrameCount();
    m_Settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    runtime.LoadGIData(core::string());
    EXPECT_TRUE(runtime.GetPendingAlbedoRender().empty());
    EXPECT_EQ(runtime.GetEnvironmentHash(), environment);
    runtime.QueueAllAlbedoUpdates();
    runtime.Update();
    EXPECT_EQ(runtime.GetUpdateFrameCount(), steps);
    EXPECT_EQ(runtime.GetPendingAlbedoRender().size(), 2u);
}

TEST_F(GIRuntimeTest, ASystemWithoutItsCoreIsReportedOnEveryLoadAndNeverReachesTheSolver)
{
    gi_test::WriteSystemFiles(m_Folder, kSystemA, "rsc");
    gi_test::WriteSystemFiles(m_Folder, kSystemB);
    Map({kSystemA, kSystemB}, {});
    EnlightenRuntimeManager& runtime = MakeRuntime(2);
    const std::string missing =
        "Error adding Enlighten system data: " + std::string(Hash128ToString(kSystemA).c_str()) +
        ". RadiosityData is missing.";
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE(load == 0 ? "first load" : "second load");
        LogCapture log;
        runtime.LoadGIData(m_Folder);
        const std::string text = log.Text();
        const size_t loadError = text.find("Failed loading Enlighten system data for hash: 0x" +
                                           std::string(Hash128ToString(kSystemA).c_str()));
        ASSERT_NE(loadError, std::string::npos) << text;
        EXPECT_GT(text.find(missing), loadError) << text;
        EXPECT_EQ(Occurrences(text, "Error adding"), 1u) << text;
        EXPECT_EQ(SolverSystem(Worker(), kSystemA), nullptr);
        EXPECT_NE(SolverSystem(Worker(), kSystemB), nullptr);
    }
}

TEST_F(GIRuntimeTest, ProbeSetsOutsideTheProbeAssetAreSkippedOrRefused)
{
    for (const Hash128& hash : {kProbesA, kProbesB, kProbesUnknown})
        gi_test::WriteProbeSetFiles(m_Folder, hash);
    Map({}, {kProbesA, kProbesB, kProbesUnknown});
    // Set A fills probes 0-2; set B's three probes would start at 2 and run past the fourth.
    MakeProbes(4, {{kProbesA, 0}, {kProbesB, 2}});
    EnlightenRuntimeManager& runtime = MakeRuntime(2);
    LogCapture log;
    runtime.LoadGIData(m_Folder);
    // Only set B is reported (each time the load adds the sets); the unknown set passes silently.
    const std::string text = log.Text();
    const std::string refused =
        "Error adding Enlighten probe set: Failed to allocate probe set " + std::string(Hash128ToString(kProbesB).c_str()) + ".";
    EXPECT_GE(Occurrences(text, refused), 1u) << text;
    EXPECT_EQ(Occurrences(text, "Error"), Occurrences(text, refused)) << text;
    Kit::MultithreadCpuWorker& worker = Worker();
    EXPECT_NE(worker.FindProbeSet(GIKit::Geo::GeoGuid{kProbesA.u64[0], kProbesA.u64[1]}), nullptr);
    EXPECT_EQ(worker.GetProbeSetCount(), 1u);
    EXPECT_EQ(runtime.GetProbeOutput().size(), 4u);
    // A solver step writes only inside the array.
    runtime.Update();
}

TEST_F(GIRuntimeTest, UnloadingAnAdditiveSceneRemovesItsSystemsAndDataAndPublishesTheShorterAtlasList)
{
    gi_test::WriteSystemFiles(m_Folder, kSystemA);
    gi_test::WriteSystemFiles(m_Folder, kSystemB);
    Map({kSystemA}, {});
    m_Settings->GetEnlightenSceneMapping().AdoptScene(1);
    EnlightenSceneMapping added;
    {
        EnlightenRendererInformation renderer;
        renderer.systemId = 0;
        added.GetRenderersForWriting().push_back(renderer);
        EnlightenSystemInformation system;
        system.rendererSize = 1;
        system.inputSystemHash = kSystemB;
        system.radiositySystemHash = kSystemB;
        added.GetSystemsForWriting().push_back(system);
        added.GetSystemAtlasesForWriting().push_back(EnlightenSystemAtlasInformation{kAtlasSize, MakeHash(0xF9, 7), 0});
        ASSERT_TRUE(added.ValidateAndRebuild());
    }
    m_Settings->GetEnlightenSceneMapping().AppendScene(2, added);
    EnlightenRuntimeManager& runtime = MakeRuntime(2);
    runtime.LoadGIData(m_Folder);
    ASSERT_EQ(Worker().GetSystemCount(), 2u);
    ASSERT_EQ(m_Settings->GetDynamicLightmapTextureIds().size(), 2u);

    // The scene callbacks reach the runtime through the engine's slot.
    IEnlighten* installed = GetEnlightenModule();
    SetEnlightenModule(&runtime);
    LightmapSettings::OnSceneUnloaded(2);
    SetEnlightenModule(installed);
    EXPECT_NE(SolverSystem(Worker(), kSystemA), nullptr);
    EXPECT_EQ(SolverSystem(Worker(), kSystemB), nullptr);
    EXPECT_EQ(Worker().GetSystemCount(), 1u);
    EXPECT_EQ(runtime.GetDataStore().FindSystemData(kSystemB), nullptr);
    EXPECT_NE(runtime.GetDataStore().FindSystemData(kSystemA), nullptr);
    EXPECT_EQ(m_Settings->GetDynamicLightmapTextureIds().size(), 1u);
}

TEST_F(GIRuntimeTest, AStepThatWroteTheAtlasUploadsItAndTellsTheListener)
{
    struct Listener : GIChangeListener
    {
        void OnGIOutputsChanged() override { ++calls; }
        int calls = 0;
    } listener;
    gi_test::WriteSystemFiles(m_Folder, kSystemA);
    Map({kSystemA}, {});
    EnlightenRuntimeManager& runtime = MakeRuntime(2);
    runtime.LoadGIData(m_Folder);
    GIChangeListener* installed = GetGIChangeListener();
    SetGIChangeListener(&listener);
    runtime.Update();
    SetGIChangeListener(installed);
    EXPECT_EQ(runtime.GetUpdateFrameCount(), 1u);
    EXPECT_EQ(runtime.GetOutputUpdateCount(), 1);
    EXPECT_EQ(listener.calls, 1);
    for (const auto& [hash, record] : runtime.GetAtlasTextures())
        for (bool dirty : record->dirty)
            EXPECT_FALSE(dirty);
}

// --- Change detection ---

TEST(GIChangeDetection, PositionsCountInThousandthsAndFarOnesSaturate)
{
    struct Case
    {
        float value;
        int32_t expected;
    };
    const Case cases[] = {
        {1.0f, 1000},
        {1.0005f, 1000},
        {1.0006f, 1001},
        {-0.0004f, 0},
        {-2.5f, -2499},
        {3.0e6f, std::numeric_limits<int32_t>::max()},
        {-3.0e6f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuantizeThousandths(c.value), c.expected) << c.value;
}

class GILightHashTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
    }

    Light& MakeLight(int32_t type, float x)
    {
        GameObject& gameObject = CreateGameObject("light", "Transform", nullptr);
        m_GameObjects.push_back(&gameObject);
        Light& light = *static_cast<Light*>(AddComponent(gameObject, Light::kClassID));
        light.GetWritableLightData().m_Type = type;
        Move(light, x);
        return light;
    }

    static void Move(Light& light, float x)
    {
        light.GetGameObject().GetTransform().SetPosition(Vector3f(x, 2.0f, 3.0f));
        // What the transform's change message does for a listed light.
        light.OnTransformChanged();
    }

    std::vector<GameObject*> m_GameObjects;
};

TEST_F(GILightHashTest, OnlyWhatLightsTheSceneChangesALightsHash)
{
    Light& point = MakeLight(kLightPoint, 1.0f);
    const Hash128 start = ComputeLightHash(point);
    Move(point, 1.0005f);
    EXPECT_EQ(ComputeLightHash(point), start);
    Move(point, 1.0006f);
    EXPECT_NE(ComputeLightHash(point), start);

    Light& sun = MakeLight(kLightDirectional, 1.0f);
    const Hash128 sunHash = ComputeLightHash(sun);
    Move(sun, -500.0f);
    EXPECT_EQ(ComputeLightHash(sun), sunHash) << "where a directional light stands does not count";
    sun.GetGameObject().GetTransform().SetRotation(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    sun.OnTransformChanged();
    EXPECT_NE(ComputeLightHash(sun), sunHash);

    // Far lights hash without overflow, and two far positions past the int range alike.
    Move(point, 3.0e6f);
    const Hash128 far = ComputeLightHash(point);
    Move(point, 4.0e6f);
    EXPECT_EQ(ComputeLightHash(point), far);
}

TEST_F(GILightHashTest, TheSolverGetsEachRealtimeLightOnceAndEveryChangeAsARemovalAndAnAddition)
{
    Light& moving = MakeLight(kLightPoint, 1.0f);
    Light& twin = MakeLight(kLightPoint, 5.0f);
    MakeLight(kLightPoint, 5.0f);
    MakeLight(kLightArea, 7.0f).GetWritableLightData().m_Lightmapping = 4;
    MakeLight(kLightPoint, 9.0f).GetWritableLightData().m_Lightmapping = 2;
    MakeLight(kLightPoint, 11.0f).GetWritableLightData().m_Lightmapping = 5;
    Light& disabled = MakeLight(kLightSpot, 13.0f);
    disabled.SetEnabled(false);

    EnlightenRuntimeManager runtime(2);
    ASSERT_TRUE(runtime.RecreateUpdateManager());
    Kit::MultithreadCpuWorker& worker = runtime.GetUpdateManager()->GetWorker();
    UpdateLights(runtime);
    runtime.GetUpdateManager()->FlushCommands();
    auto solverHas = [&](const Light& light) {
        const Hash128 hash = ComputeLightHash(light);
        return worker.FindLight(GIKit::Geo::GeoGuid{hash.u64[0], hash.u64[1]}) != nullptr;
    };
    EXPECT_TRUE(solverHas(moving));
    EXPECT_TRUE(solverHas(twin));
    EXPECT_EQ(worker.GetLightCount(), 2u) << "the twins count once; area, baked and disabled lights not at all";

    const Hash128 old = ComputeLightHash(moving);
    Move(moving, 2.0f);
    UpdateLights(runtime);
    runtime.GetUpdateManager()->FlushCommands();
    EXPECT_EQ(worker.FindLight(GIKit::Geo::GeoGuid{old.u64[0], old.u64[1]}), nullptr);
    EXPECT_TRUE(solverHas(moving));
    EXPECT_EQ(worker.GetLightCount(), 2u);
    EXPECT_EQ(runtime.GetLights().size(), 2u);
}

TEST_F(GILightHashTest, AFrameWithNothingChangedAllocatesNothing)
{
    auto* settings = static_cast<LightmapSettings*>(
        ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    LightmapSettings* previous = GetLightmapSettings();
    SetGlobalManager(kManagerLightmapSettings, settings);
    for (int i = 0; i < 64; ++i)
        MakeLight(i % 2 ? kLightSpot : kLightPoint, float(i));
    {
        EnlightenRuntimeManager runtime(4);
        ASSERT_TRUE(runtime.RecreateUpdateManager());
        runtime.Update();
        runtime.Update();
        const uint64_t steps = runtime.GetUpdateFrameCount();
        const uint64_t before = GetThreadAllocationCount();
        runtime.Update();
        EXPECT_EQ(GetThreadAllocationCount(), before);
        EXPECT_EQ(runtime.GetUpdateFrameCount(), steps + 1);
        EXPECT_EQ(runtime.GetLights().size(), 64u);
    }
    SetGlobalManager(kManagerLightmapSettings, previous);
    DestroySingleObject(settings);
}

TEST(GIChangeDetection, TheEnvironmentHashLeavesOutTheSkyboxTexturesButNotTheirLayout)
{
    auto* render = static_cast<RenderSettings*>(
        ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    RenderSettings* previous = GetRenderSettings();
    SetGlobalManager(kManagerRenderSettings, render);
    auto* material = static_cast<Mirel::Material*>(
        ProduceObject(Mirel::Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    MirelPropertySheet& saved = material->GetSavedProperties();
    const int32_t tex = GetPropertyID("_Tex");
    const int32_t exposure = GetPropertyID("_Exposure");
    saved.m_TexEnvs[tex] = MirelTexEnv{};
    saved.m_Floats[exposure] = 1.3f;
    saved.m_Colors[GetPropertyID("_Tint")] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    render->SetAmbientMode(0);
    render->SetAmbientIntensity(1.0f);
    render->SetSkyboxMaterialID(material->GetInstanceID());
    const Hash128 start = ComputeEnvironmentHash();
    EXPECT_FALSE(start.IsZero());

    saved.m_TexEnvs[tex].m_Texture.SetInstanceID(12345);
    EXPECT_EQ(ComputeEnvironmentHash(), start) << "another texture";
    saved.m_TexEnvs[tex].m_Offset.x = 0.25f;
    EXPECT_NE(ComputeEnvironmentHash(), start) << "its offset";
    saved.m_TexEnvs[tex].m_Offset.x = 0.0f;
    saved.m_Floats[exposure] = 1.4f;
    EXPECT_NE(ComputeEnvironmentHash(), start) << "a float";
    saved.m_Floats[exposure] = 1.3f;
    material->SetShaderKeywordsText("_SUNDISK");
    EXPECT_NE(ComputeEnvironmentHash(), start) << "the keywords";
    material->SetShaderKeywordsText("");
    EXPECT_EQ(ComputeEnvironmentHash(), start);
    render->SetAmbientIntensity(0.0f);
    EXPECT_TRUE(ComputeEnvironmentHash().IsZero());

    // Flat ambient with a black sky: only the intensity counts.
    render->SetAmbientMode(3);
    render->SetAmbientIntensity(1.0f);
    render->SetAmbientLight(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    const Hash128 black = ComputeEnvironmentHash();
    render->SetAmbientLight(ColorRGBAf(0.0f, 0.0f, 0.0f, 0.2f));
    EXPECT_EQ(ComputeEnvironmentHash(), black);
    render->SetAmbientIntensity(0.5f);
    EXPECT_NE(ComputeEnvironmentHash(), black);

    SetGlobalManager(kManagerRenderSettings, previous);
    DestroySingleObject(material);
    DestroySingleObject(render);
}
} // namespace
