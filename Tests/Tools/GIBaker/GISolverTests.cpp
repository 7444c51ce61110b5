// The GI kit's solver over baked scenes, against analytic cases: the furnace (a closed box that
// emits and reflects half, whose light converges to 2), and the form factor of a unit square
// facing an emitting one at distance 1. The data go through the baker's files and the engine's GI
// readers; the steps run on the engine's worker thread group. And the whole engine path: the GI
// runtime's frames over a baked corner with an emissive wall, into its atlas texture.
#include "Platform/GIKit/UpdateManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Platform/GIKit/GIKitTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIDataStore.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Tests/Tools/GIBaker/GIBakeScenes.h"
#include "Tools/GIBaker/GIBaker.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Named: the suite's files share one translation unit.
namespace gi_solver_tests
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;
using gibaker_test::MakeQuad;

// Output 0 of every system into memory of the test's, by the system's place in the bake.
using OutputMap = std::map<uint64_t, std::vector<uint32_t>>;

// Output 0's atlas lives in the test's OutputMap, so a test reads the solver's result as plain
// memory. The zeroed vector is keyed by the low half of the system's GUID, and ForEachSampleTexel
// looks it up under the same key.
class MemorySystem : public Kit::CpuSystem
{
public:
    explicit MemorySystem(OutputMap* outputs) : m_Outputs(outputs) {}
    Kit::IGpuTexture* CreateOutputTexture(int32_t index, int32_t) override
    {
        // No texture is made for an output other than 0, so the map holds at most one atlas per
        // system.
        if (index != 0)
            return nullptr;
        const Kit::RadSystemCore* core = GetRadSystemCore();
        std::vector<uint32_t>& pixels = (*m_Outputs)[GetGuid().low];
        // The updater below gets a raw pointer into this vector, so it must keep its size while
        // the solver runs. Adding other systems to the map is harmless, because std::map never
        // moves its elements. The row pitch is in bytes, four for each 32-bit texel.
        pixels.assign(size_t(core->outputWidth) * size_t(core->outputHeight), 0);
        return new gikit_test::MemoryTexture(new gikit_test::MemoryTextureUpdater(pixels.data(), core->outputWidth * 4));
    }

private:
    OutputMap* m_Outputs;
};

// Overrides the factory hook so that the systems it creates are MemorySystems writing to the
// caller's map. The map must outlive the manager.
class MemoryManager : public Kit::MultithreadCpuUpdateManager
{
public:
    MemoryManager(const Kit::UpdateManagerProperties& properties, OutputMap* outputs)
        : MultithreadCpuUpdateManager(properties, nullptr), m_Outputs(outputs)
    {
    }
    Kit::CpuSystem* CreateSystemObject() override { return Geo::GeoNew<MemorySystem>(m_Outputs); }

private:
    OutputMap* m_Outputs;
};

// A baked scene loaded through the engine's readers and added to a solver on two engine workers.
// material(point) gives a sample's {albedo, emission}; a cluster takes those of its first sample.
class BakedScene
{
public:
    // Runs bake, file write and load in that order, then queues everything the solver needs; the
    // lighting is computed by later calls to Step. The checks are EXPECT because the ASSERT macros
    // return from the function, which a constructor does not allow.
    BakedScene(const GIBakeScene& scene, const std::string& folder,
               const std::function<std::array<float, 2>(const Kit::InputPoint&)>& material)
    {
        // The suite's environment has made the file system with its memory files.
        std::string error;
        EXPECT_TRUE(BakeGI(scene, m_Result, error)) << error;
        EXPECT_TRUE(WriteGIFiles(m_Result, folder, error)) << error;
        m_Result.mapping.GetRadiositySystemHashes(m_Systems);
        m_Result.mapping.GetProbesetHashes(m_ProbeSets);
        EXPECT_TRUE(LoadSystemData(m_Store, folder.c_str(), m_Systems));
        EXPECT_TRUE(LoadProbeSetData(m_Store, folder.c_str(), m_ProbeSets));

        Kit::UpdateManagerProperties properties;
        properties.threadGroup = CreateHLRTThreadGroup(2);
        m_Manager = Geo::GeoNew<MemoryManager>(properties, &outputs);
        Kit::WorkerProperties worker;
        // At a scale of 1 a bounce is weakened by the albedo alone, which the furnace's closed
        // form relies on.
        worker.bounceScale = 1.0f;
        m_Manager->EnqueueSetWorkerProperties(worker);
        for (const Hash128& hash : m_Systems)
        {
            RadiosityData* data = m_Store.FindSystemData(hash);
            EXPECT_NE(data, nullptr);
            Kit::BaseSystem* system =
                m_Manager->AllocateSystem(data->radSystemCore, data->inputWorkspace, data->visibilityData, 1);
            EXPECT_NE(system, nullptr);
            EXPECT_TRUE(m_Manager->EnqueueAddSystem(system));
            const Kit::InputWorkspace& workspace = *data->inputWorkspace;
            Kit::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
            Kit::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
            EXPECT_TRUE(albedo && emissive);
            // Colours are stored per cluster while material is asked per sample, so this marks
            // clusters already filled and later samples of the same cluster are skipped. A
            // material that varies inside a cluster would therefore depend on the order of the
            // points.
            std::vector<bool> set(workspace.clusterCount, false);
            for (uint32_t i = 0; i < workspace.pointCount; ++i)
            {
                const Kit::InputPoint& point = workspace.points[i];
                if (set[point.cluster])
                    continue;
                set[point.cluster] = true;
                const std::array<float, 2> m = material(point);
                for (int k = 0; k < 3; ++k)
                {
                    // A cluster takes four floats and only the first three are written, so cluster
                    // 5 fills entries 20 to 22 and leaves 23 as it was.
                    albedo->Colours()[point.cluster * 4 + k] = m[0];
                    emissive->Colours()[point.cluster * 4 + k] = m[1];
                }
            }
            m_Manager->EnqueueSetAlbedoData(system->GetGuid(), albedo, emissive);
        }
        for (const Hash128& hash : m_ProbeSets)
        {
            ProbeSetData* data = m_Store.FindProbeSetData(hash);
            EXPECT_NE(data, nullptr);
            // A probe takes 27 floats, nine coefficients for each of three channels. The solver is
            // handed a pointer into this vector, so it must not be resized while the manager is
            // alive.
            probes.assign(data->positions->size() * 27, 0.0f);
            EXPECT_TRUE(m_Manager->EnqueueAddProbeSet(m_Manager->AllocateProbeSet(
                data->probeSetCore, 0, data->positions->GetData(), 9, probes.data())));
        }
    }
    ~BakedScene()
    {
        // The manager goes first: it was given pointers to the cores, workspaces and colour
        // buffers of the store's records, which the loops below remove. It was also given outputs
        // and probes, which as members outlast this body.
        m_Manager->Release();
        for (const Hash128& hash : m_Systems)
            m_Store.RemoveSystemData(hash);
        for (const Hash128& hash : m_ProbeSets)
            m_Store.RemoveProbeSetData(hash);
    }

    // One call advances the solution by one bounce: in the furnace the first step shows emission
    // alone, and each later one adds the next reflection.
    void Step() { m_Manager->Update(); }
    Kit::MultithreadCpuUpdateManager& Manager() { return *m_Manager; }

    // Calls visit(red of its input lighting, point) for every sample of every system.
    void ForEachSampleLighting(const std::function<void(float, const Kit::InputPoint&)>& visit)
    {
        for (const Hash128& hash : m_Systems)
        {
            const RadiosityData* data = m_Store.FindSystemData(hash);
            const Kit::InputWorkspace& workspace = *data->inputWorkspace;
            // The lighting buffer is built inside this block of bytes, so the block has to stay
            // alive for as long as buffer is read.
            std::vector<uint8_t> memory(Kit::CalcInputLightingBufferSize(&workspace));
            Kit::InputLightingBuffer* buffer = Kit::CreateInputLightingBuffer(memory.data(), &workspace);
            m_Manager->EnqueueCopyInputLighting(data->radSystemCore->guid, buffer);
            // The copy is only queued above. It has to be carried out before the samples are read
            // below, and before memory goes out of scope at the end of this iteration.
            m_Manager->FlushCommands();
            for (uint32_t i = 0; i < workspace.pointCount; ++i)
            {
                float rgba[4] = {};
                EXPECT_TRUE(Kit::GetInputLighting(buffer, i, rgba));
                visit(rgba[0], workspace.points[i]);
            }
        }
    }

    // Calls visit(decoded red, point) for the texel of every sample of every system.
    void ForEachSampleTexel(const std::function<void(float, const Kit::InputPoint&)>& visit)
    {
        const TextureDecodeValues decode = LightmapSettings::GetDynamicLightmapDecodeValues();
        for (const Hash128& hash : m_Systems)
        {
            const RadiosityData* data = m_Store.FindSystemData(hash);
            const std::vector<uint32_t>& pixels = outputs[data->radSystemCore->guid.low];
            const Kit::InputWorkspace& workspace = *data->inputWorkspace;
            for (uint32_t i = 0; i < workspace.pointCount; ++i)
            {
                const Kit::InputPoint& p = workspace.points[i];
                // The texel is found by row, then column, in an atlas outputWidth texels wide.
                // Samples that share a texel each visit it, so a visitor's count is of samples,
                // not of distinct texels.
                const uint32_t texel = pixels[size_t(p.texelY) * size_t(data->radSystemCore->outputWidth) + p.texelX];
                // Red is the lowest byte and the top byte holds a shared brightness factor, raised
                // to decode.y and scaled by decode.x. For 0xFF000080 the factor is 1 and red is
                // 128/255, giving about 0.502 * decode.x.
                const float red = decode.x * std::pow(float(texel >> 24) / 255.0f, decode.y) * float(texel & 0xFFu) / 255.0f;
                visit(red, p);
            }
        }
    }

    OutputMap outputs;
    std::vector<float> probes;

private:
    GIBakeResult m_Result;
    dynamic_array<Hash128> m_Systems;
    dynamic_array<Hash128> m_ProbeSets;
    GIDataStore m_Store;
    MemoryManager* m_Manager = nullptr;
};

// The radiance of probe record coefficients (nine per channel, the baker's basis) toward d.
float ProbeRed(const float* record, const std::array<float, 3>& d)
{
    // These are the real spherical harmonics up to the second order, so d must have unit length.
    // The order of the terms has to match the record's. Light equal from all sides leaves only the
    // constant term: radiance 2 is stored as about 7.09, and 7.09 * 0.282095 gives 2 for any d.
    const float basis[9] = {0.282095f,
                            0.488603f * d[1],
                            0.488603f * d[2],
                            0.488603f * d[0],
                            1.092548f * d[0] * d[1],
                            1.092548f * d[1] * d[2],
                            0.315392f * (3.0f * d[2] * d[2] - 1.0f),
                            1.092548f * d[0] * d[2],
                            0.546274f * (d[0] * d[0] - d[1] * d[1])};
    float sum = 0.0f;
    for (int k = 0; k < 9; ++k)
        sum += record[k] * basis[k];
    return sum;
}

// In a closed box of equal walls every direction sees the same radiance, so the answer does not
// depend on position, and one expected value serves all texels and all probe directions.
TEST(GISolver, AnEmittingFurnaceConvergesToTwoAndItsCentreProbeSeesTheSameEverywhere)
{
    // The unit cube's six inward walls, in two systems, albedo 0.5, emission 1; a probe at the centre.
    GIBakeScene scene;
    scene.renderers = gibaker_test::InwardCubeWalls(1);
    scene.settings.texelsPerUnit = 4;
    // Few rays are enough here, since a ray meets the same radiance whichever wall it hits.
    scene.settings.transferRays = 64;
    scene.settings.probeRays = 1024;
    scene.probeGroups.push_back({{{{0.5f, 0.5f, 0.5f}}}});
    BakedScene baked(scene, "mem:/gisolver/furnace/GI/Furnace",
                     [](const Kit::InputPoint&) { return std::array<float, 2>{0.5f, 1.0f}; });

    const std::array<float, 3> axes[6] = {{{1, 0, 0}}, {{-1, 0, 0}}, {{0, 1, 0}}, {{0, -1, 0}}, {{0, 0, 1}}, {{0, 0, -1}}};
    for (int k = 0; k < 12; ++k)
    {
        baked.Step();
        // Each step computes 1 + 0.5 * the previous value, starting from 1. That gives 1, 1.5,
        // 1.75 and so on, the partial sums of a geometric series with limit 2; after the twelfth
        // step it is about 1.9995.
        const float expected = 2.0f * (1.0f - std::pow(0.5f, float(k + 1)));
        int texels = 0;
        baked.ForEachSampleTexel([&](float red, const Kit::InputPoint&) {
            EXPECT_NEAR(red, expected, 0.02f * expected) << "step " << k;
            ++texels;
        });
        // Six walls of 4 by 4 texels make 96 samples. The count also shows that the visitor, and
        // so the check inside it, really ran.
        EXPECT_EQ(texels, 96);
        for (const auto& axis : axes)
            EXPECT_NEAR(ProbeRed(baked.probes.data(), axis), expected, 0.01f * expected) << "step " << k;
    }
}

// With albedo 0 nothing is reflected, so a single step already holds the full answer: the
// emitter's radiance of 1 times the share of the receiver's cosine-weighted hemisphere it fills.
TEST(GISolver, TheCentreOfASquareFacingAnEmittingSquareAtDistanceOneReceivesItsFormFactor)
{
    GIBakeScene scene;
    scene.renderers = {MakeQuad(1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}),
                       MakeQuad(2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1})};
    // An odd resolution puts a texel centre at the receiver's centre.
    scene.settings.texelsPerUnit = 15;
    // Unlike in the furnace, a ray may hit the emitter or miss it, so the estimate is noisy and
    // needs many rays to stay within 0.01.
    scene.settings.transferRays = 4096;
    BakedScene baked(scene, "mem:/gisolver/plates/GI/Plates", [](const Kit::InputPoint& p) {
        // The squares lie at z = 0 and z = 1, so a threshold halfway tells the emitter from the
        // receiver.
        return std::array<float, 2>{0.0f, p.z > 0.5f ? 1.0f : 0.0f};
    });
    baked.Step();
    int centres = 0;
    baked.ForEachSampleTexel([&](float red, const Kit::InputPoint& p) {
        // Texel 7 of 15 has its centre at 7.5 / 15 = 0.5 on both axes. The z test leaves out the
        // emitter, which has a sample at the same x and y.
        if (p.z < 0.5f && std::fabs(p.x - 0.5f) < 1e-3f && std::fabs(p.y - 0.5f) < 1e-3f)
        {
            // For a point under the centre of a parallel unit square at distance 1, the analytic
            // form factor sums four equal quarters of about 0.0599, which is 0.239.
            EXPECT_NEAR(red, 0.239f, 0.01f);
            ++centres;
        }
    });
    EXPECT_EQ(centres, 1);
}

// Albedo and emission are 0, so the input lighting read back is the direct light alone: the cosine
// of 60 degrees, 0.5, or nothing where the roof is in the way.
TEST(GISolver, AFloorUnderADirectionalLightReadsItsCosineWhereItsBakedVisibilityIsOpen)
{
    // Two floors facing +y: one in the open, one under a wide low roof; the light comes from 60
    // degrees off their normal.
    GIBakeScene scene;
    scene.renderers = {MakeQuad(1, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}),
                       MakeQuad(2, {5, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}),
                       MakeQuad(3, {2, 0.05f, -3}, {7, 0, 0}, {0, 0, 7}, {0, -1, 0})};
    scene.settings.texelsPerUnit = 4;
    BakedScene baked(scene, "mem:/gisolver/roof/GI/Roof",
                     [](const Kit::InputPoint&) { return std::array<float, 2>{0.0f, 0.0f}; });
    Kit::DirectionalLight light;
    const float s60 = std::sqrt(3.0f) / 2.0f;
    // This is the direction in which the light travels, down and toward -x. Its length is 1 (0.75
    // + 0.25), so its dot product with the floor's reversed normal is exactly the cosine.
    light.direction[0] = -s60;
    light.direction[1] = -0.5f;
    light.colour[0] = light.colour[1] = light.colour[2] = light.colour[3] = 1.0f;
    ASSERT_TRUE(Kit::EnqueueUpdateLight(baked.Manager(), {4, 4}, light));
    baked.Step();
    int open = 0, covered = 0;
    baked.ForEachSampleLighting([&](float red, const Kit::InputPoint& p) {
        // The roof's own samples face down and are left out; only the two floors are judged.
        if (p.ny < 0.5f)
            return;
        // The first floor ends at x = 1 and the second starts at x = 5, so 1.5 separates them.
        if (p.x < 1.5f)
        {
            EXPECT_NEAR(red, 0.5f, 1e-3f) << p.x << ", " << p.z;
            ++open;
        }
        else
        {
            EXPECT_EQ(red, 0.0f) << p.x << ", " << p.z;
            ++covered;
        }
    });
    // Each floor has 4 by 4 samples. Without these counts the test would also pass if the filters
    // above let no sample through.
    EXPECT_EQ(open, 16);
    EXPECT_EQ(covered, 16);
}

TEST(GISolver, TheRuntimesFramesLightAFloorBesideARedEmissiveWallAndThenUploadNothing)
{
    // A floor (normal +y) and a wall at x = 0 (normal +x) meeting at a corner; the wall is made
    // to emit red through the runtime's emission update.
    auto* floor =
        static_cast<MeshRenderer*>(ProduceObject(MeshRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    auto* wall =
        static_cast<MeshRenderer*>(ProduceObject(MeshRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The scene is baked under the renderers' instance IDs, which lets the emission update further
    // down find the wall's baked data from the renderer itself.
    GIBakeScene scene = gibaker_test::MakeCornerScene(floor->GetInstanceID(), wall->GetInstanceID());
    GIBakeResult result;
    std::string error;
    ASSERT_TRUE(BakeGI(scene, result, error)) << error;
    const core::string folder = GetSceneGIFolder(-1, "mem:/gisolver/corner/Assets/Scenes/Corner.scene");
    ASSERT_TRUE(WriteGIFiles(result, folder.c_str(), error)) << error;

    auto* settings = static_cast<LightmapSettings*>(
        ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    LightmapSettings* previousSettings = GetLightmapSettings();
    SetGlobalManager(kManagerLightmapSettings, settings);
    // The baked mapping goes into the active settings before the runtime is created and loads the
    // folder, so the renderers and systems are known by then.
    settings->GetEnlightenSceneMapping() = result.mapping;
    {
        // The runtime lives in its own scope, so it is destroyed while the settings it worked with
        // are still registered and alive.
        auto runtime = std::make_unique<EnlightenRuntimeManager>(2);
        LogCapture log;
        runtime->LoadGIData(folder);
        const EnlightenSystemInformation& system = result.mapping.GetSystems()[0];
        Texture2D* atlas = GetSystemOutputTexture(*runtime, system.radiositySystemHash, 0);
        ASSERT_NE(atlas, nullptr);
        const int32_t atlasSize = atlas->GetDataWidth();
        // The pointer is taken once and read again after the frames, so the later checks rely on
        // the runtime updating this same memory in place.
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(atlas->GetSharedData()->GetData());
        const RadiosityData* data = runtime->FindSystemRecord(system.inputSystemHash);
        ASSERT_TRUE(data && data->inputWorkspace);
        const std::vector<size_t> nearCorner = gibaker_test::FloorTexelsNearCorner(*data, system, atlasSize);
        ASSERT_FALSE(nearCorner.empty());
        // Starting from zero proves that the red found later comes from the frames run here and
        // not from the loaded data.
        for (size_t texel : nearCorner)
            EXPECT_EQ(pixels[texel], 0u) << "before the first step";

        EXPECT_TRUE(runtime->UpdateRendererEmission(*wall, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)));
        for (int frame = 0; frame < 10; ++frame)
            runtime->Update();
        const TextureDecodeValues decode = LightmapSettings::GetDynamicLightmapDecodeValues();
        for (size_t texel : nearCorner)
        {
            const uint32_t v = pixels[texel];
            // The decoding is that of ForEachSampleTexel, with the division by 255 moved into the
            // scale so that red and green share it.
            const float scale = decode.x * std::pow(float(v >> 24) / 255.0f, decode.y) / 255.0f;
            const float red = scale * float(v & 0xFFu);
            const float green = scale * float(v >> 8 & 0xFFu);
            EXPECT_GT(red, 0.1f);
            // The floor has no light but the wall's, so red must clearly dominate; the check on
            // red above keeps this one from being met by an almost black texel.
            EXPECT_GT(red, 2.0f * green);
        }

        // Nothing changes any more: the frames upload nothing.
        const int32_t uploads = runtime->GetOutputUpdateCount();
        // At least one upload must have happened, or the equality below could hold with zero on
        // both sides.
        EXPECT_GE(uploads, 1);
        for (int frame = 0; frame < 3; ++frame)
            runtime->Update();
        EXPECT_EQ(runtime->GetOutputUpdateCount(), uploads);
    }
    // The previous settings are put back before this object is destroyed, so the manager table
    // never points to a dead object.
    SetGlobalManager(kManagerLightmapSettings, previousSettings);
    DestroySingleObject(settings);
    DestroySingleObject(floor);
    DestroySingleObject(wall);
}

} // namespace gi_solver_tests
