// The GI kit's cluster solver on small hand-made systems: the input lighting of directional,
// point and spot lights and of the environment, the bounce across systems, the RGBM8 outputs in
// both colour spaces, the albedo and emission steps, and temporal coherence.
#include "Platform/GIKit/UpdateManager.h"
#include "Tests/Platform/GIKit/GIKitTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;
using gikit_test::CountingAllocator;
using gikit_test::ScopedAllocator;
using gikit_test::ThreadPerTaskGroup;

// An output over memory of the test's, in a chosen colour space, counting its updates.
class CountingUpdater : public gikit_test::MemoryTextureUpdater
{
public:
    CountingUpdater(std::vector<uint32_t>* pixels, int32_t width, int32_t colorSpace, int* updates)
        : MemoryTextureUpdater(pixels->data(), width * 4), m_ColorSpace(colorSpace), m_Updates(updates)
    {
    }
    void BeginUpdate() override { ++*m_Updates; }
    int32_t GetColorSpace() const override { return m_ColorSpace; }

private:
    int32_t m_ColorSpace;
    int* m_Updates;
};

// Every system's output 0 goes into pixels[its GUID's low word], output 1 into pixels[2 + that].
struct Atlas
{
    std::vector<uint32_t> pixels[4];
    int updates[4] = {};
    int32_t colorSpace = 1;
};

class AtlasSystem : public Kit::CpuSystem
{
public:
    explicit AtlasSystem(Atlas* atlas) : m_Atlas(atlas) {}
    Kit::IGpuTexture* CreateOutputTexture(int32_t index, int32_t) override
    {
        const size_t slot = size_t(GetGuid().low) + (index == 1 ? 2 : 0);
        if (index > 1 || slot >= 4)
            return nullptr;
        const Kit::RadSystemCore* core = GetRadSystemCore();
        m_Atlas->pixels[slot].assign(size_t(core->outputWidth) * size_t(core->outputHeight), 0);
        return new gikit_test::MemoryTexture(
            new CountingUpdater(&m_Atlas->pixels[slot], core->outputWidth, m_Atlas->colorSpace, &m_Atlas->updates[slot]));
    }

private:
    Atlas* m_Atlas;
};

class AtlasManager : public Kit::MultithreadCpuUpdateManager
{
public:
    AtlasManager(const Kit::UpdateManagerProperties& properties, Atlas* atlas)
        : MultithreadCpuUpdateManager(properties, nullptr), m_Atlas(atlas)
    {
    }
    Kit::CpuSystem* CreateSystemObject() override { return Geo::GeoNew<AtlasSystem>(m_Atlas); }

private:
    Atlas* m_Atlas;
};

struct Solver
{
    explicit Solver(int32_t colorSpace = 1)
    {
        atlas.colorSpace = colorSpace;
        Kit::UpdateManagerProperties properties;
        properties.threadGroup = new ThreadPerTaskGroup(2);
        manager = Geo::GeoNew<AtlasManager>(properties, &atlas);
        Kit::WorkerProperties worker;
        worker.bounceScale = 1.0f;
        manager->EnqueueSetWorkerProperties(worker);
    }
    ~Solver() { manager->Release(); }

    Kit::CpuSystem* Add(const Kit::RadSystemCore& core, const Kit::InputWorkspace* workspace,
                        const Kit::PrecomputedVisibilityData* visibility = nullptr)
    {
        Kit::BaseSystem* system = manager->AllocateSystem(&core, workspace, visibility, 1);
        EXPECT_NE(system, nullptr);
        EXPECT_TRUE(manager->EnqueueAddSystem(system));
        return static_cast<Kit::CpuSystem*>(system);
    }

    // Per-cluster albedo and emission of one grey value each, kept for the system's lifetime.
    void SetAlbedo(const Kit::InputWorkspace& workspace, const Geo::GeoGuid& guid, float albedo, float emission)
    {
        buffers.emplace_back(Kit::CalcAlbedoBufferSize(&workspace));
        Kit::AlbedoBuffer* a = Kit::CreateAlbedoBuffer(buffers.back().data(), &workspace);
        buffers.emplace_back(Kit::CalcEmissiveBufferSize(&workspace));
        Kit::EmissiveBuffer* e = Kit::CreateEmissiveBuffer(buffers.back().data(), &workspace);
        for (uint32_t c = 0; c < workspace.clusterCount; ++c)
            for (int k = 0; k < 3; ++k)
            {
                a->Colours()[c * 4 + k] = albedo;
                e->Colours()[c * 4 + k] = emission;
            }
        manager->EnqueueSetAlbedoData(guid, a, e);
    }

    // The input lighting of the system's samples after the last step.
    std::vector<float> InputLighting(const Kit::InputWorkspace& workspace, const Geo::GeoGuid& guid)
    {
        std::vector<uint8_t> memory(Kit::CalcInputLightingBufferSize(&workspace));
        Kit::InputLightingBuffer* buffer = Kit::CreateInputLightingBuffer(memory.data(), &workspace);
        manager->EnqueueCopyInputLighting(guid, buffer);
        manager->FlushCommands();
        std::vector<float> values;
        for (uint32_t i = 0; i < workspace.pointCount; ++i)
        {
            float rgba[4];
            EXPECT_TRUE(Kit::GetInputLighting(buffer, i, rgba));
            values.push_back(rgba[0]);
        }
        return values;
    }

    // Red of output 0's texel, as the engine decodes RGBM8: 5 x alpha^y x rgb.
    float Texel(size_t slot, size_t texel) const
    {
        const uint32_t v = atlas.pixels[slot][texel];
        const float y = atlas.colorSpace == 0 ? 0.45454547f : 1.0f;
        return 5.0f * std::pow(float(v >> 24) / 255.0f, y) * float(v & 0xFFu) / 255.0f;
    }

    Atlas atlas;
    AtlasManager* manager;
    std::vector<std::vector<uint8_t>> buffers;
};

Kit::InputPoint Point(float x, float y, float z, uint32_t cluster, float nx, float ny, float nz, uint16_t tx)
{
    Kit::InputPoint p{x, y, z, cluster};
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.texelX = tx;
    return p;
}

// A visibility block of the given directions and per-sample bits.
std::vector<uint8_t> VisibilityBlock(const std::vector<std::array<float, 3>>& directions, const std::vector<uint32_t>& bits)
{
    std::vector<uint8_t> block;
    const auto append = [&](const void* p, size_t n) {
        block.insert(block.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    const uint32_t samples = uint32_t(bits.size()), count = uint32_t(directions.size());
    append(&samples, 4);
    append(&count, 4);
    for (const auto& d : directions)
        append(d.data(), 12);
    for (uint32_t b : bits)
        append(&b, 4);
    return block;
}

Kit::RadSystemCore Core(uint64_t slot, int32_t width, std::vector<Kit::ClusterTransfer>& transfers)
{
    Kit::RadSystemCore core;
    core.guid = {slot, 77};
    core.outputWidth = width;
    core.outputHeight = 1;
    core.outputCount = 1;
    core.transferCount = uint32_t(transfers.size());
    core.transfers = transfers.data();
    return core;
}

TEST(GIKitSolver, ADirectionalLightLightsAFloorSampleByItsAngleWhereItsVisibilityIsOpen)
{
    // A floor (normal +y) under a light 60 degrees from the normal: toward the light is
    // (sin 60, cos 60, 0). Sample 0 sees the light's way open, sample 1 has it blocked.
    const float s60 = std::sqrt(3.0f) / 2.0f;
    Kit::InputPoint points[] = {Point(0, 0, 0, 0, 0, 1, 0, 0), Point(1, 0, 0, 1, 0, 1, 0, 1)};
    Kit::InputWorkspace workspace;
    workspace.clusterCount = 2;
    workspace.pointCount = 2;
    workspace.points = points;
    std::vector<uint8_t> block = VisibilityBlock({{s60, 0.5f, 0}, {0, 1, 0}, {0, -1, 0}}, {0b111, 0b110});
    Kit::PrecomputedVisibilityData visibility;
    visibility.length = uint32_t(block.size());
    visibility.block = block.data();
    std::vector<Kit::ClusterTransfer> transfers;
    const Kit::RadSystemCore core = Core(0, 2, transfers);

    Solver solver;
    solver.Add(core, &workspace, &visibility);
    Kit::DirectionalLight light;
    light.direction[0] = -s60;
    light.direction[1] = -0.5f;
    light.colour[0] = light.colour[1] = light.colour[2] = light.colour[3] = 1.0f;
    ASSERT_TRUE(Kit::EnqueueUpdateLight(*solver.manager, {5, 5}, light));
    solver.manager->Update();
    const std::vector<float> lit = solver.InputLighting(workspace, core.guid);
    EXPECT_NEAR(lit[0], 0.5f, 1e-5f);
    EXPECT_EQ(lit[1], 0.0f);

    // A light from below the floor gives nothing, whatever is open.
    light.direction[1] = 0.5f;
    ASSERT_TRUE(Kit::EnqueueUpdateLight(*solver.manager, {5, 5}, light));
    solver.manager->Update();
    EXPECT_EQ(solver.InputLighting(workspace, core.guid)[0], 0.0f);
}

TEST(GIKitSolver, LocalLightsFollowTheFalloffTableAndTheSpotCone)
{
    // One sample at the origin facing +z; lights on the z axis at distance 1 with range 4
    // (x = 1/16 = r_8^2, the knot of table entry 8), one off the axis for the spot's cone.
    float table[16] = {};
    for (int i = 2; i <= 14; ++i)
        table[i] = 0.05f * float(i);
    Kit::InputPoint points[] = {Point(0, 0, 0, 0, 0, 0, 1, 0)};
    Kit::InputWorkspace workspace;
    workspace.clusterCount = 1;
    workspace.pointCount = 1;
    workspace.points = points;
    std::vector<Kit::ClusterTransfer> transfers;
    const Kit::RadSystemCore core = Core(0, 1, transfers);

    struct Case
    {
        const char* what;
        int kind; // 1 point, 0 spot
        float position[3];
        float range;
        float outer, inner; // spot angles, degrees (full cone)
        float expected;
    };
    const float cos20 = std::cos(20.0f * 3.14159265f / 180.0f);
    const float cosOuter = std::cos(25.0f * 3.14159265f / 180.0f), cosInner = std::cos(15.0f * 3.14159265f / 180.0f);
    const Case cases[] = {
        {"point at the knot of entry 8", 1, {0, 0, 1}, 4.0f, 0, 0, 0.4f},
        {"point halfway between the knots of entries 8 and 7", 1, {0, 0, std::sqrt(0.5f * (0.0625f + 4.0f / 49.0f)) * 4.0f}, 4.0f, 0, 0,
         0.375f},
        {"point out of range", 1, {0, 0, 5}, 4.0f, 0, 0, 0.0f},
        {"point behind the surface", 1, {0, 0, -1}, 4.0f, 0, 0, 0.0f},
        {"spot on its axis", 0, {0, 0, 1}, 4.0f, 50, 30, 0.4f},
        // 20 degrees off the axis, the half-angles 25 and 15: faded in the cosine.
        {"spot between its angles", 0, {std::tan(20.0f * 3.14159265f / 180.0f), 0, 1}, 40.0f, 50, 30, -1.0f},
        {"spot outside its cone", 0, {1, 0, 1}, 4.0f, 50, 30, 0.0f},
    };
    for (const Case& c : cases)
    {
        Solver solver;
        solver.Add(core, &workspace);
        if (c.kind == 1)
        {
            Kit::PointLight light;
            std::copy(c.position, c.position + 3, light.position);
            light.colour[0] = 1.0f;
            light.range = c.range;
            light.falloffTable = table;
            ASSERT_TRUE(Kit::EnqueueUpdateLight(*solver.manager, {1, 1}, light));
        }
        else
        {
            Kit::Spotlight light;
            std::copy(c.position, c.position + 3, light.position);
            light.direction[2] = -1.0f;
            light.colour[0] = 1.0f;
            light.range = c.range;
            light.outerAngle = c.outer * 3.14159265f / 180.0f;
            light.innerAngle = c.inner * 3.14159265f / 180.0f;
            light.falloffTable = table;
            ASSERT_TRUE(Kit::EnqueueUpdateLight(*solver.manager, {1, 1}, light));
        }
        solver.manager->Update();
        float expected = c.expected;
        if (expected < 0.0f)
        {
            const float d2 = 1.0f / (cos20 * cos20);
            expected = Kit::SampleFalloff(table, d2 / 1600.0f) * cos20 * (cos20 - cosOuter) / (cosInner - cosOuter);
        }
        EXPECT_NEAR(solver.InputLighting(workspace, core.guid)[0], expected, 1e-4f) << c.what;
    }
}

TEST(GIKitSolver, RgbmTexelsDecodeToTheirValueInEitherColourSpace)
{
    const float values[] = {0.0f, 0.003f, 0.05f, 0.239f, 1.0f, 1.5f, 2.0f, 4.9f};
    for (int32_t space : {0, 1})
        for (float v : values)
        {
            const float rgb[3] = {v, v * 0.5f, 0.0f};
            const uint32_t texel = Kit::EncodeRgbm(rgb, space);
            // The engine's decode: 5 x (alpha / 255)^y x rgb / 255.
            const float y = space == 0 ? 0.45454547f : 1.0f;
            const float scale = 5.0f * std::pow(float(texel >> 24) / 255.0f, y) / 255.0f;
            const float red = scale * float(texel & 0xFFu);
            const float green = scale * float(texel >> 8 & 0xFFu);
            const float wanted = space == 0 ? std::pow(v, 1.0f / 2.2f) : v;
            const float wantedGreen = space == 0 ? std::pow(v * 0.5f, 1.0f / 2.2f) : v * 0.5f;
            EXPECT_NEAR(red, wanted, std::max(0.01f * wanted, 0.5f / 255.0f)) << v << " space " << space;
            EXPECT_NEAR(green, wantedGreen, std::max(0.02f * wantedGreen, 0.5f / 255.0f)) << v << " space " << space;
            EXPECT_EQ(texel >> 16 & 0xFFu, 0u);
        }
    const float huge[3] = {100.0f, std::nanf(""), -1.0f};
    const uint32_t clamped = Kit::EncodeRgbm(huge, 1);
    EXPECT_EQ(clamped, 0xFF0000FFu);
}

TEST(GIKitSolver, ClustersTakeTheMeanAlbedoAndEmissionOfTheirTexelsAndDynamicMaterialsTheirColour)
{
    // Clusters 0 (texels 0 and 1) and 1 (texel 2), one material each.
    Kit::InputPoint points[] = {Point(0, 0, 0, 0, 0, 0, 1, 0), Point(0, 0, 0, 0, 0, 0, 1, 1), Point(0, 0, 0, 1, 0, 0, 1, 2)};
    Kit::InputWorkspace workspace;
    workspace.clusterCount = 2;
    workspace.pointCount = 3;
    workspace.points = points;
    Kit::MaterialEntry materials[] = {{{1, 1}, 1, 0}, {{2, 2}, 1, 0}};
    Kit::ClusterAlbedoWorkspaceMaterialData materialData;
    materialData.materialCount = 2;
    materialData.materials = materials;
    std::vector<uint8_t> dynamicMemory(Kit::CalcMaterialWorkspaceSize(&materialData));
    std::vector<uint8_t> albedoMemory(Kit::CalcAlbedoBufferSize(&workspace));
    std::vector<uint8_t> emissiveMemory(Kit::CalcEmissiveBufferSize(&workspace));
    std::vector<uint8_t> lookup(Kit::CalcMaterialGuidsLookupWorkspaceSize(&materialData));
    Kit::DynamicMaterialWorkspace* dynamic = Kit::CreateDynamicMaterialWorkspace(dynamicMemory.data(), &materialData);
    Kit::AlbedoBuffer* albedo = Kit::CreateAlbedoBuffer(albedoMemory.data(), &workspace);
    Kit::EmissiveBuffer* emissive = Kit::CreateEmissiveBuffer(emissiveMemory.data(), &workspace);

    // R, G, B, A bytes per texel.
    const uint8_t albedoTexels[12] = {255, 0, 0, 255, 51, 0, 0, 255, 0, 102, 0, 255};
    const uint8_t emissiveTexels[12] = {255, 0, 0, 51, 0, 0, 0, 0, 0, 255, 0, 255};
    ASSERT_TRUE(Kit::DoAlbedoStep(dynamic, &materialData, {albedoTexels, 3, 1, 12}, 1, albedo));
    EXPECT_NEAR(albedo->Colours()[0], 0.6f, 1e-6f);
    EXPECT_NEAR(albedo->Colours()[5], 0.4f, 1e-6f);
    ASSERT_TRUE(Kit::DoEmissiveStep(dynamic, &materialData, {emissiveTexels, 3, 1, 12}, 1, emissive, 97));
    // RGBM with range 97: texel 0 is 97 x 0.2 x 1, texel 1 black; cluster 1 is 97 in green.
    EXPECT_NEAR(emissive->Colours()[0], 0.5f * 97.0f * 0.2f, 1e-3f);
    EXPECT_NEAR(emissive->Colours()[5], 97.0f, 1e-3f);

    const Geo::GeoGuid all{~0ull, ~0ull};
    const float colour[4] = {0.25f, 0.5f, 1.0f, 1.0f};
    ASSERT_TRUE(Kit::SetMaterialEmissiveDynamic(dynamic, &materialData, lookup.data(), {2, 2}, all, all));
    ASSERT_TRUE(Kit::SetMaterialEmissiveColour(dynamic, &materialData, lookup.data(), {2, 2}, all, all, colour));
    ASSERT_TRUE(Kit::DoEmissiveStep(dynamic, &materialData, {emissiveTexels, 3, 1, 12}, 1, emissive, 97));
    EXPECT_NEAR(emissive->Colours()[0], 0.5f * 97.0f * 0.2f, 1e-3f);
    EXPECT_EQ(emissive->Colours()[4], 0.25f);
    EXPECT_EQ(emissive->Colours()[6], 1.0f);
}

// System 1 (slot 1) emits; system 0 sees it only through its core's source table.
struct TwoSystems
{
    TwoSystems()
    {
        points[0] = Point(0, 0, 0, 0, 0, 0, 1, 0);
        points[1] = Point(0, 0, 1, 0, 0, 0, -1, 0);
        for (int i = 0; i < 2; ++i)
        {
            workspace[i].clusterCount = 1;
            workspace[i].pointCount = 1;
            workspace[i].points = &points[i];
        }
        // Texel 1 of system 0 reads cluster 5: system 1's cluster 0; cluster 9 lies in no source.
        receiver = {{5, 1, 0.25f}, {9, 1, 0.5f}, {5, 0, 0.125f}};
        sources[0] = {{0, 77}, 4, 1};
        sources[1] = {{1, 77}, 5, 1};
        core[0] = Core(0, 2, receiver);
        core[0].sourceCount = 2;
        core[0].sources = sources;
        core[1] = Core(1, 1, emitter);
    }
    Kit::InputPoint points[2];
    Kit::InputWorkspace workspace[2];
    std::vector<Kit::ClusterTransfer> receiver;
    std::vector<Kit::ClusterTransfer> emitter;
    Kit::TransferSource sources[2];
    Kit::RadSystemCore core[2];
};

TEST(GIKitSolver, ASystemSeesAnothersExitanceThroughItsSourcesUntilThatSystemGoes)
{
    TwoSystems scene;
    scene.core[0].outputCount = 2;
    Solver solver;
    solver.Add(scene.core[0], &scene.workspace[0]);
    solver.Add(scene.core[1], &scene.workspace[1]);
    solver.SetAlbedo(scene.workspace[1], scene.core[1].guid, 0.0f, 2.0f);
    solver.manager->Update();
    EXPECT_NEAR(solver.Texel(0, 1), 0.5f, 0.01f);
    EXPECT_NEAR(solver.Texel(0, 0), 0.25f, 0.01f);
    // Output 1: texel 0's sample sees the emitter straight up +z (rgb = dir / 2 + 1/2, alpha the
    // mean's length); texel 1 has no sample to see from.
    EXPECT_EQ(solver.atlas.pixels[2][0], 0xFFFF8080u);
    EXPECT_EQ(solver.atlas.pixels[2][1], 0x00808080u);

    solver.manager->EnqueueRemoveSystem(scene.core[1].guid);
    solver.manager->Update();
    EXPECT_EQ(solver.atlas.pixels[0][1], 0u);
}

TEST(GIKitSolver, AnUnchangedSceneKeepsItsOutputsAndAStepAllocatesNothing)
{
    CountingAllocator counting;
    ScopedAllocator scope(counting);
    {
        TwoSystems scene;
        Solver solver;
        Kit::CpuSystem* receiver = solver.Add(scene.core[0], &scene.workspace[0]);
        solver.Add(scene.core[1], &scene.workspace[1]);
        solver.SetAlbedo(scene.workspace[1], scene.core[1].guid, 0.0f, 2.0f);
        solver.manager->Update();
        ASSERT_EQ(solver.atlas.updates[0], 1);
        EXPECT_EQ(receiver->GetUpdateCounter(), 0);

        // Nothing changed: no update, no flag, no memory.
        const int64_t allocations = counting.allocations;
        for (int i = 0; i < 3; ++i)
            solver.manager->Update();
        EXPECT_EQ(solver.atlas.updates[0], 1);
        EXPECT_FALSE(receiver->IsOutputUpdated(0));
        EXPECT_EQ(counting.allocations, allocations);

        // A change below the threshold (1/255 of the decoded value) is kept back too ...
        solver.SetAlbedo(scene.workspace[1], scene.core[1].guid, 0.0f, 2.002f);
        solver.manager->Update();
        EXPECT_EQ(solver.atlas.updates[0], 1);
        // ... a larger one is published, without memory either, and so is everything after the
        // counters are reset.
        solver.SetAlbedo(scene.workspace[1], scene.core[1].guid, 0.0f, 3.0f);
        const int64_t beforePublishing = counting.allocations;
        solver.manager->Update();
        EXPECT_EQ(counting.allocations, beforePublishing);
        EXPECT_EQ(solver.atlas.updates[0], 2);
        EXPECT_TRUE(receiver->IsOutputUpdated(0));
        EXPECT_NEAR(solver.Texel(0, 1), 0.75f, 0.01f);
        solver.manager->EnqueueResetUpdateCounters();
        solver.manager->Update();
        EXPECT_EQ(solver.atlas.updates[0], 3);
    }
    EXPECT_EQ(counting.live, 0);
}

TEST(GIKitSolver, TheEnvironmentReachesSamplesTexelsAndProbesThroughWhatTheySee)
{
    // A sample facing +z with two of its three upper directions open, one below.
    Kit::InputPoint points[] = {Point(0, 0, 0, 0, 0, 0, 1, 0)};
    Kit::InputWorkspace workspace;
    workspace.clusterCount = 1;
    workspace.pointCount = 1;
    workspace.points = points;
    const float r = std::sqrt(0.5f);
    std::vector<uint8_t> block = VisibilityBlock({{0, 0, 1}, {r, 0, r}, {-r, 0, r}, {0, 0, -1}}, {0b0011});
    Kit::PrecomputedVisibilityData visibility;
    visibility.length = uint32_t(block.size());
    visibility.block = block.data();
    std::vector<Kit::ClusterTransfer> transfers;
    // The system's GUID is the empty one a probe-set core without sources would name its own.
    Kit::RadSystemCore core = Core(0, 1, transfers);
    core.guid = {};

    // A probe that sees the environment through a weight of 2 in its first coefficient. Its core
    // names no sources, so the transfer from cluster 0 reaches no system's cluster, not even that
    // of the emitting system whose GUID is empty.
    Kit::ClusterTransfer probeTransfers[] = {{Kit::kEnvironmentCluster, 0, 2.0f}, {0, 0, 5.0f}};
    Kit::RadProbeSetCore probeCore;
    probeCore.guid = {9, 9};
    probeCore.probeCount = 1;
    probeCore.coefficientCount = 1;
    probeCore.transferCount = 2;
    probeCore.transfers = probeTransfers;
    float record[3] = {};
    float position[4] = {};

    Solver solver;
    solver.Add(core, &workspace, &visibility);
    solver.SetAlbedo(workspace, core.guid, 0.0f, 2.0f);
    ASSERT_TRUE(solver.manager->EnqueueAddProbeSet(solver.manager->AllocateProbeSet(&probeCore, 0, position, 1, record)));
    const int32_t n = 2;
    std::vector<float> faces(size_t(6 * n * n * 4));
    for (size_t i = 0; i < faces.size(); i += 4)
    {
        faces[i] = 1.0f;
        faces[i + 1] = 0.5f;
    }
    ASSERT_TRUE(solver.manager->EnqueueSetEnvironment({0, 8}, n, faces.data()));
    solver.manager->EnqueueSetSystemEnvironment(core.guid, {0, 8});
    solver.manager->EnqueueSetProbeSetEnvironment(probeCore.guid, {0, 8});
    solver.manager->Update();

    // Open: cos 1 and cos r of the 1 + 2r above the surface.
    const float open = (1.0f + r) / (1.0f + 2.0f * r);
    EXPECT_NEAR(solver.InputLighting(workspace, core.guid)[0], open, 1e-4f);
    EXPECT_NEAR(solver.Texel(0, 0), open, 0.01f);
    EXPECT_NEAR(record[0], 2.0f, 1e-4f);
    EXPECT_NEAR(record[1], 1.0f, 1e-4f);

    solver.manager->EnqueueRemoveEnvironment({0, 8});
    solver.manager->Update();
    EXPECT_EQ(solver.atlas.pixels[0][0], 0u);
    EXPECT_EQ(record[0], 0.0f);
}

TEST(GIKitSolver, SamplesOutsideTheOutputsOrAVisibilityBlockOfOtherSamplesAreRefused)
{
    Kit::InputPoint points[] = {Point(0, 0, 0, 0, 0, 0, 1, 3)};
    Kit::InputWorkspace workspace;
    workspace.clusterCount = 1;
    workspace.pointCount = 1;
    workspace.points = points;
    std::vector<Kit::ClusterTransfer> transfers;
    Kit::RadSystemCore core = Core(0, 2, transfers);
    Solver solver;
    EXPECT_EQ(solver.manager->AllocateSystem(&core, &workspace, nullptr, 1), nullptr);

    points[0].texelX = 1;
    std::vector<uint8_t> block = VisibilityBlock({{0, 0, 1}}, {1, 1});
    Kit::PrecomputedVisibilityData visibility;
    visibility.length = uint32_t(block.size());
    visibility.block = block.data();
    EXPECT_EQ(solver.manager->AllocateSystem(&core, &workspace, &visibility, 1), nullptr);
    block = VisibilityBlock({{0, 0, 1}}, {1});
    visibility.length = uint32_t(block.size());
    visibility.block = block.data();
    Kit::BaseSystem* system = solver.manager->AllocateSystem(&core, &workspace, &visibility, 1);
    EXPECT_NE(system, nullptr);
    system->Release();
}

// Every cluster holds a sample that names it, so a workspace claiming more clusters than it has
// samples is refused before its per-cluster arrays are sized (a damaged count would otherwise ask
// for gigabytes).
TEST(GIKitSolver, AWorkspaceWithMoreClustersThanSamplesIsRefusedBeforeAllocating)
{
    Kit::InputPoint points[] = {Point(0, 0, 0, 0, 0, 0, 1, 0), Point(0, 0, 0, 1, 0, 0, 1, 1)};
    std::vector<Kit::ClusterTransfer> transfers;
    const Kit::RadSystemCore core = Core(0, 2, transfers);
    struct Case
    {
        uint32_t clusters;
        uint32_t samples;
        bool taken;
    };
    const Case cases[] = {{2, 2, true}, {1, 1, true}, {3, 2, false}, {2, 1, false}, {3150000000u, 2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.clusters << " clusters, " << c.samples << " samples");
        CountingAllocator counting;
        ScopedAllocator scope(counting);
        Solver solver;
        Kit::InputWorkspace workspace;
        workspace.clusterCount = c.clusters;
        workspace.pointCount = c.samples;
        workspace.points = points;
        Kit::BaseSystem* system = solver.manager->AllocateSystem(&core, &workspace, nullptr, 1);
        EXPECT_EQ(system != nullptr, c.taken);
        EXPECT_LT(counting.largest.load(), size_t(1) << 20);
        if (system)
            system->Release();
    }
}

} // namespace
