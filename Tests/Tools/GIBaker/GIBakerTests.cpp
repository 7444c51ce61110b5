// The GI baker: transfers against analytic form factors (two facing unit squares, a closed box),
// its files read back through the engine's GI readers and data store without a message, its mapping
// through the scene mapping's lookups, the baked scene loaded by the GI runtime from the scene's GI
// folder, byte-identical bakes, and the content it refuses.
#include "Platform/GIKit/PrecomputedData.h"
#include "Platform/GIKit/UpdateManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataStore.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Runtime/GI/GIDataFileWriters.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Runtime/Utilities/Hash128.h"
#include "Tests/Tools/GIBaker/GIBakeScenes.h"
#include "Tools/GIBaker/GIBaker.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace
{
namespace Kit = GIKit::Enlighten;
using gibaker_test::MakeQuad;

// Bakes small scenes of unit quads with BakeGI and checks the result at several depths: the
// transfer weights, the files as the engine's readers see them, the scene mapping, and a full load
// into the GI runtime. Tests that need files pass the result through WriteToMemory into a folder
// of their own and read it back by the hashes in the result's mapping. Cores and workspaces read
// directly belong to the test, which releases them at its end. The last two tests look only at
// what BakeGI returns, so they write nothing.
[[maybe_unused]] testing::Environment* const s_Classes =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
// GoogleTest sets up global environments in the order they were added and tears them down in
// reverse, so the engine classes are there before the file system and go after it.
[[maybe_unused]] testing::Environment* const s_FileSystem =
    testing::AddGlobalTestEnvironment(new gi_test::MemoryFileSystemEnvironment);

// The six inward-facing walls of the unit cube, each its own renderer; walls 3 to 5 in system
// `otherSystem`.
GIBakeScene MakeBox(int32_t otherSystem = 0)
{
    // At 4 texels a unit each unit wall gets 4 x 4 = 16 texels, 96 for the whole box. Both probes
    // of the single group lie inside the box, so walls surround them on every side.
    GIBakeScene scene;
    scene.renderers = gibaker_test::InwardCubeWalls(otherSystem);
    scene.settings.texelsPerUnit = 4;
    scene.settings.transferRays = 64;
    scene.settings.probeRays = 256;
    scene.probeGroups.push_back({{{{0.5f, 0.5f, 0.5f}}, {{0.25f, 0.5f, 0.75f}}}});
    return scene;
}

// Uses EXPECT because ASSERT cannot return from a function with a result. The folder is returned
// even when writing failed, and the reads that follow then report their own failures.
std::string WriteToMemory(const GIBakeResult& result, const std::string& folder)
{
    std::string error;
    EXPECT_TRUE(WriteGIFiles(result, folder, error)) << error;
    return folder;
}

// The system core of the first system, through the engine's reader of "rsc" files.
Kit::RadSystemCore* ReadCore(const GIBakeResult& result, const std::string& folder, size_t system = 0)
{
    // The core starts as null so that callers can assert on it after a failed read. A core that
    // was read belongs to the caller, who hands it to ReleaseRadSystemCore. The file is found by
    // the system's radiosity hash, not by its input-system hash.
    Kit::RadSystemCore* core = nullptr;
    EXPECT_TRUE(ReadSystemCoreFile(folder.c_str(), result.mapping.GetSystems()[system].radiositySystemHash, core));
    return core;
}

// The system output's texels inside a renderer's rectangle (its scale-offset in the system).
bool InRectangle(const EnlightenRendererInformation& info, int32_t width, int32_t height, uint32_t texel)
{
    // Turns a row-major texel index into the position of its centre: with a width of 20, texel 43
    // is column 3 of row 2, so its centre is (3.5, 2.5).
    const float x = float(texel % uint32_t(width)) + 0.5f;
    const float y = float(texel / uint32_t(width)) + 0.5f;
    // x and y hold the scale, z and w the offset, all as fractions of the system's output.
    // Multiplying by width and height gives the rectangle in texels, and testing centres keeps
    // rounding at the edges from taking in a neighbouring texel.
    const GIScaleOffset& st = info.dynamicLightmapSTInSystem;
    return x > st.z * width && x < (st.z + st.x) * width && y > st.w * height && y < (st.w + st.y) * height;
}

// The expected numbers are the analytic ones for parallel unit squares one unit apart: about
// 0.1998 of the light leaving one square reaches the other, and about 0.2394 for a point at its
// centre.
TEST(GIBaker, FacingUnitSquaresAtDistanceOneMatchTheirFormFactors)
{
    GIBakeScene scene;
    scene.renderers = {MakeQuad(1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}),
                       MakeQuad(2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1})};
    // An odd resolution puts a texel centre at the plate's centre.
    scene.settings.texelsPerUnit = 15;
    // The weights come from cast rays and carry sampling noise; a high ray count keeps them within
    // the narrow tolerances below.
    scene.settings.transferRays = 4096;
    GIBakeResult result;
    std::string error;
    ASSERT_TRUE(BakeGI(scene, result, error)) << error;
    const std::string folder = WriteToMemory(result, "mem:/gibake/plates/GI/Plates");

    Kit::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(ReadInputWorkspaceFile(folder.c_str(), result.mapping.GetSystems()[0].radiositySystemHash, workspace));
    Kit::RadSystemCore* core = ReadCore(result, folder);
    ASSERT_NE(core, nullptr);
    // The mapping's first renderer is taken to be the scene's first, the plate at z = 0. Its
    // rectangle selects the transfers to look at.
    const EnlightenRendererInformation& lower = result.mapping.GetRenderers()[0];
    const int32_t w = core->outputWidth;
    const int32_t h = core->outputHeight;

    // Per texel of the lower plate: its weight toward the upper plate's clusters.
    std::map<uint32_t, double> toUpper;
    // One texel can receive from several clusters, so its weights are added up per target. Targets
    // outside the lower plate's rectangle belong to the upper plate and are skipped.
    for (uint32_t i = 0; i < core->transferCount; ++i)
    {
        const Kit::ClusterTransfer& t = core->transfers[i];
        if (!InRectangle(lower, w, h, t.target))
            continue;
        // A transfer names only a cluster, so the cluster's side is found through the sample
        // points that belong to it. The plates lie at z = 0 and z = 1, and 0.5 separates them.
        bool upperCluster = false;
        for (uint32_t p = 0; p < workspace->pointCount; ++p)
            if (workspace->points[p].cluster == t.cluster)
                upperCluster = workspace->points[p].z > 0.5f;
        EXPECT_TRUE(upperCluster) << "a flat plate sees only the other one";
        toUpper[t.target] += t.weight;
    }
    // All 225 texels of the lower plate must have received something; a missing one would
    // otherwise drop out of the mean unnoticed and raise it.
    ASSERT_EQ(toUpper.size(), 15u * 15u);
    double mean = 0.0;
    for (const auto& [texel, weight] : toUpper)
        mean += weight / double(toUpper.size());
    EXPECT_NEAR(mean, 0.1998, 0.005);
    // The rectangle's offset is a fraction, so it is multiplied back to texels and rounded, as the
    // float product may fall just below the whole number. Adding 7 in each direction reaches the
    // middle of texels 0 to 14.
    const uint32_t centre = uint32_t(std::lround(lower.dynamicLightmapSTInSystem.w * h) + 7) * uint32_t(w) +
                            uint32_t(std::lround(lower.dynamicLightmapSTInSystem.z * w) + 7);
    // Checked before the lookup because operator[] on a map would insert a zero for a missing
    // texel.
    ASSERT_EQ(toUpper.count(centre), 1u);
    EXPECT_NEAR(toUpper[centre], 0.2394, 0.006);
    Kit::ReleaseRadSystemCore(core);
    Kit::ReleaseInputWorkspace(workspace);
}

// In a closed box no ray can escape, so the weights gathered at each texel must add up to 1
// whatever directions were drawn. That makes the tolerance here far tighter than in the form
// factor test.
TEST(GIBaker, EveryTexelOfAClosedBoxSendsAllItsWeight)
{
    GIBakeResult result;
    std::string error;
    ASSERT_TRUE(BakeGI(MakeBox(), result, error)) << error;
    const std::string folder = WriteToMemory(result, "mem:/gibake/box/GI/Box");
    Kit::RadSystemCore* core = ReadCore(result, folder);
    ASSERT_NE(core, nullptr);
    Kit::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(ReadInputWorkspaceFile(folder.c_str(), result.mapping.GetSystems()[0].radiositySystemHash, workspace));

    std::map<uint32_t, double> sums;
    for (uint32_t i = 0; i < core->transferCount; ++i)
        sums[core->transfers[i].target] += core->transfers[i].weight;
    // Six walls of 4 x 4 texels, every one a sample.
    EXPECT_EQ(workspace->pointCount, 96u);
    // Only texels named by at least one transfer get an entry, so this size shows that none of the
    // 96 was left without weight.
    EXPECT_EQ(sums.size(), 96u);
    for (const auto& [texel, sum] : sums)
        EXPECT_NEAR(sum, 1.0, 1e-6) << texel;

    // A flat wall sends nothing to its own clusters: the floor's texels reach no point at z = 0.
    std::set<uint32_t> floorClusters;
    // Wall 10 lies in the plane z = 0, so an exact comparison picks out its points. The set must
    // not be empty, or the loop after it would pass without having compared anything.
    for (uint32_t p = 0; p < workspace->pointCount; ++p)
        if (workspace->points[p].z == 0.0f)
            floorClusters.insert(workspace->points[p].cluster);
    EXPECT_FALSE(floorClusters.empty());
    const EnlightenRendererInformation& floor = result.mapping.GetRenderers()[0];
    // The first renderer in the mapping is wall 10. Its texels may receive from the five other
    // walls, but a point on a flat wall never sees another point of the same wall.
    for (uint32_t i = 0; i < core->transferCount; ++i)
        if (InRectangle(floor, core->outputWidth, core->outputHeight, core->transfers[i].target))
        {
            EXPECT_EQ(floorClusters.count(core->transfers[i].cluster), 0u) << core->transfers[i].target;
        }
    Kit::ReleaseRadSystemCore(core);
    Kit::ReleaseInputWorkspace(workspace);
}

TEST(GIBaker, TheBakedBoxLoadsThroughTheGIReadersAndItsMappingFindsEveryRenderer)
{
    // Two systems, so that the atlas layout has something to place.
    const GIBakeScene scene = MakeBox(1);
    GIBakeResult result;
    std::string error;
    ASSERT_TRUE(BakeGI(scene, result, error)) << error;
    const std::string folder = WriteToMemory(result, "mem:/gibake/twosystems/GI/Box");

    const EnlightenSceneMapping& mapping = result.mapping;
    ASSERT_EQ(mapping.GetSystems().size(), 2u);
    // The hashes are collected from the mapping because they are what the data files are found by:
    // one per system, and one for the single probe group.
    dynamic_array<Hash128> systems;
    mapping.GetRadiositySystemHashes(systems);
    dynamic_array<Hash128> probeSets;
    mapping.GetProbesetHashes(probeSets);
    ASSERT_EQ(probeSets.size(), 1u);
    {
        // The capture is opened before loading, so that a message from any of the readers shows up
        // in the text compared below, even when the load itself reports success.
        LogCapture log;
        GIDataStore store;
        EXPECT_TRUE(LoadSystemData(store, folder.c_str(), systems));
        EXPECT_TRUE(LoadProbeSetData(store, folder.c_str(), probeSets));
        EXPECT_EQ(log.Text(), "");
        for (const Hash128& hash : systems)
        {
            const RadiosityData* data = store.FindSystemData(hash);
            ASSERT_NE(data, nullptr);
            EXPECT_TRUE(data->inputWorkspace && data->visibilityData && data->radSystemCore && data->materialData &&
                        data->directionalityTexture && data->clusterImage);
            // The chart image is drawn at twice the output size.
            EXPECT_EQ(data->clusterImage->width, data->radSystemCore->outputWidth * 2);
            EXPECT_EQ(data->clusterImage->height, data->radSystemCore->outputHeight * 2);
            EXPECT_EQ(data->directionalityTexture->GetWidth(), data->radSystemCore->outputWidth);
        }

        // The probe at the box's centre sees walls only: no environment share, and its constant
        // harmonic weights sum to 4 pi times the constant basis.
        const ProbeSetData* probes = store.FindProbeSetData(probeSets[0]);
        ASSERT_NE(probes, nullptr);
        // Both probes of the group are expected in their scene order: the second one is the probe
        // with z = 0.75.
        ASSERT_EQ(probes->positions->size(), 2u);
        EXPECT_EQ(probes->positions->GetData()[1].z, 0.75f);
        // Each cluster's share comes as nine consecutive transfers, one per harmonic coefficient,
        // so i % 9 == 0 picks the constant one. Target 0 is the probe at the centre. Summed over
        // the whole sphere the constant basis 0.282095 gives 4 * pi * 0.282095, about 3.5449.
        double constant = 0.0;
        for (uint32_t i = 0; i < probes->probeSetCore->transferCount; ++i)
        {
            const Kit::ClusterTransfer& t = probes->probeSetCore->transfers[i];
            EXPECT_NE(t.cluster, kEnvironmentCluster);
            if (t.target == 0 && i % 9 == 0)
                constant += t.weight;
        }
        EXPECT_NEAR(constant, 4.0 * 3.14159265 * 0.282095, 1e-4);
        // The data sets are taken out of the store by the hashes they were loaded with, before the
        // store goes out of scope.
        for (const Hash128& hash : systems)
            store.RemoveSystemData(hash);
        store.RemoveProbeSetData(probeSets[0]);
    }

    // Every renderer is mapped with its system, atlas and scale-offset, and each system fits its atlas.
    for (size_t r = 0; r < scene.renderers.size(); ++r)
    {
        const GIBakedRenderer& baked = result.renderers[r];
        EXPECT_EQ(baked.instanceID, scene.renderers[r].instanceID);
        const EnlightenRendererInformation* info = mapping.FindRendererInformation(scene.renderers[r].instanceID);
        ASSERT_NE(info, nullptr) << r;
        // MakeBox(1) puts the first three walls in system 0 and the last three in system 1, which
        // is what r / 3 yields for r from 0 to 5.
        EXPECT_EQ(info->systemId, int32_t(r / 3));
        const EnlightenSystemInformation& system = mapping.GetSystems()[size_t(info->systemId)];
        EXPECT_EQ(int32_t(baked.lightmapIndexDynamic), system.atlasIndex);
        const EnlightenSystemAtlasInformation* atlas = mapping.GetSystemAtlas(&system);
        ASSERT_NE(atlas, nullptr);
        // The renderer's atlas rectangle is its system rectangle moved by the system's offset.
        Kit::RadSystemCore* core = ReadCore(result, folder, size_t(info->systemId));
        ASSERT_NE(core, nullptr);
        const float size = float(atlas->atlasSize);
        const GIScaleOffset& st = info->dynamicLightmapSTInSystem;
        const GIScaleOffset& to = baked.lightmapTilingOffsetDynamic;
        // Both sides are texel counts: the system fraction times the system's size, and the atlas
        // fraction times the atlas size. For example, a rectangle 4 texels wide is 0.25 of a
        // system 16 wide and 0.0625 of an atlas 64 wide. Offsets also gain the system's place in
        // the atlas.
        EXPECT_FLOAT_EQ(to.x * size, st.x * core->outputWidth);
        EXPECT_FLOAT_EQ(to.z * size, st.z * core->outputWidth + system.atlasOffsetX);
        EXPECT_FLOAT_EQ(to.w * size, st.w * core->outputHeight + system.atlasOffsetY);
        EXPECT_GE(system.atlasOffsetX, 0);
        EXPECT_LE(system.atlasOffsetX + core->outputWidth, atlas->atlasSize);
        EXPECT_LE(system.atlasOffsetY + core->outputHeight, atlas->atlasSize);
        // Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, while 96
        // & 95 is 64.
        EXPECT_EQ(atlas->atlasSize & (atlas->atlasSize - 1), 0) << "a power of two";
        Kit::ReleaseRadSystemCore(core);
    }
    // Two systems in one atlas do not overlap.
    const auto& s = mapping.GetSystems();
    // Offsets can be compared only within one atlas; systems in different atlases may well have
    // equal ones.
    if (s[0].atlasIndex == s[1].atlasIndex)
    {
        EXPECT_TRUE(s[0].atlasOffsetX != s[1].atlasOffsetX || s[0].atlasOffsetY != s[1].atlasOffsetY);
    }
}

TEST(GIBaker, TheBakedBoxLoadsIntoTheGIRuntimeFromItsScenesGIFolder)
{
    GIBakeScene scene = MakeBox(1);
    // The probe group gets a hash chosen by the test, so that the light probe asset made below can
    // name the same probe set the baker writes.
    Hash128 probeSet;
    probeSet.u64[0] = 0x5B;
    probeSet.u64[1] = 0x3;
    scene.probeGroups[0].hash = probeSet;
    GIBakeResult result;
    std::string error;
    ASSERT_TRUE(BakeGI(scene, result, error)) << error;
    // The folder comes from the engine's own rule for a scene path, and the same value goes to the
    // writer and later to LoadGIData.
    const core::string folder = GetSceneGIFolder(-1, "mem:/gibake/runtime/Assets/Scenes/Box.scene");
    WriteToMemory(result, folder.c_str());

    // The scene's lightmap settings hold the baked mapping, its probe asset the baked probe set.
    auto* settings = static_cast<LightmapSettings*>(
        ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The test's settings replace the global ones for its duration; the earlier pointer is kept to
    // be put back at the end.
    LightmapSettings* previousSettings = GetLightmapSettings();
    SetGlobalManager(kManagerLightmapSettings, settings);
    settings->GetEnlightenSceneMapping() = result.mapping;
    auto* probes =
        static_cast<LightProbes*>(ProduceObject(LightProbes::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Every position gets a cleared set of harmonics beside it, so the position and coefficient
    // arrays keep equal lengths.
    for (const auto& p : scene.probeGroups[0].positions)
    {
        probes->GetData().m_Positions.push_back(Vector3f(p[0], p[1], p[2]));
        SphericalHarmonicsL2 zero;
        zero.Clear();
        probes->GetBakedCoefficients().push_back(zero);
    }
    // The probe set covers the positions from index 0 on, all of them: two in this scene.
    probes->GetData().m_ProbeSets.push_back(ProbeSetIndex{probeSet, 0, int32_t(scene.probeGroups[0].positions.size())});
    settings->SetLightProbes(PPtr<LightProbes>(probes->GetInstanceID()));

    // The solver's systems go by their input-system hashes; its data by the radiosity ones.
    auto runtime = std::make_unique<EnlightenRuntimeManager>(2);
    {
        // The solver's workers say so as they start, on their own threads: that is over before
        // the load is listened to.
        LogCapture log;
        ASSERT_TRUE(runtime->RecreateUpdateManager());
        // Counts the captured prints that begin with the workers' start line; find returning 0
        // means that the text starts with it.
        const auto starts = [&log] {
            size_t count = 0;
            for (const LogCapture::Print& print : log.Prints())
                count += print.text.find("  Thread -> id: ") == 0 ? 1 : 0;
            return count;
        };
        // Waits for one start line per worker, polling every millisecond. The limit of 5000
        // rounds, at least 5 seconds, keeps the test from hanging if a worker never prints, and
        // the test then goes on.
        for (int i = 0; i < 5000 && starts() < size_t(runtime->GetWorkerThreadCount()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Drops the workers' start lines, so that the text compared after LoadGIData holds only
        // later messages.
        log.Clear();
        runtime->LoadGIData(folder);
        EXPECT_EQ(log.Text(), "");
    }
    // The load hands its work to the solver as commands, so they are flushed before the worker's
    // systems and probe sets are counted.
    runtime->GetUpdateManager()->FlushCommands();
    Kit::MultithreadCpuWorker& worker = runtime->GetUpdateManager()->GetWorker();
    EXPECT_EQ(worker.GetSystemCount(), result.mapping.GetSystems().size());
    EXPECT_EQ(worker.GetProbeSetCount(), 1u);

    // Through the settings' mapping: every renderer with its system, atlas and scale-offset.
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    for (size_t r = 0; r < scene.renderers.size(); ++r)
    {
        const EnlightenRendererInformation* info = mapping.FindRendererInformation(scene.renderers[r].instanceID);
        ASSERT_NE(info, nullptr) << r;
        EXPECT_EQ(info->systemId, int32_t(r / 3)) << r;
        const EnlightenSystemInformation& system = mapping.GetSystems()[size_t(info->systemId)];
        EXPECT_EQ(system.atlasIndex, int32_t(result.renderers[r].lightmapIndexDynamic)) << r;
        const GIScaleOffset& st = info->dynamicLightmapSTInSystem;
        // The rectangle must have an area and lie within the system's output: its offset is not
        // negative, and offset plus scale stays at or below 1 in both directions.
        EXPECT_TRUE(st.x > 0.0f && st.y > 0.0f && st.z >= 0.0f && st.w >= 0.0f && st.x + st.z <= 1.0f &&
                    st.y + st.w <= 1.0f)
            << r;
    }
    // Every system is live in the solver, and the solver's output of it fits its atlas, which
    // refuses one that would not.
    for (const EnlightenSystemInformation& system : mapping.GetSystems())
    {
        const Hash128& guid = system.inputSystemHash;
        // The solver keys its systems by a GeoGuid, built here from the two 64-bit halves of the
        // input-system hash.
        EXPECT_NE(worker.FindSystem(GIKit::Geo::GeoGuid{guid.u64[0], guid.u64[1]}), nullptr)
            << Hash128ToString(guid).c_str();
        // The runtime must lead from the input-system hash to the radiosity hash under which the
        // files were written; the record fetched next is found by the input hash as well.
        EXPECT_EQ(runtime->GetSystemDataHash(guid), system.radiositySystemHash);
        const RadiosityData* data = runtime->FindSystemRecord(guid);
        ASSERT_TRUE(data != nullptr && data->radSystemCore != nullptr);
        LogCapture log;
        // Starts as null and is filled by the call only if there is a record to hand back, hence
        // the check before the count is touched.
        AtlasTextures* record = nullptr;
        EXPECT_NE(AcquireAtlasOutputPointer(*runtime, guid, record, 0, data->radSystemCore->outputWidth,
                                            data->radSystemCore->outputHeight),
                  nullptr);
        EXPECT_EQ(log.Text(), "");
        // The test does nothing further with the acquired output, so it sets the record's use
        // count back to zero itself before the runtime is destroyed.
        if (record)
            record->useCount.store(0);
    }
    // The runtime is destroyed while the settings and probes it was loaded with still exist. The
    // earlier settings are then put back before the test's own are destroyed, so the global entry
    // never points at a dead object.
    runtime.reset();

    SetGlobalManager(kManagerLightmapSettings, previousSettings);
    DestroySingleObject(settings);
    DestroySingleObject(probes);
}

// The two bakes start from separately built but equal scenes, so equal files show that the output
// depends on the scene's content and seed, not on addresses or on the state left by an earlier
// bake.
TEST(GIBaker, BakingTwiceGivesTheSameBytesAndAnEmptySceneGivesNothing)
{
    GIBakeResult first, second;
    std::string error;
    ASSERT_TRUE(BakeGI(MakeBox(1), first, error)) << error;
    ASSERT_TRUE(BakeGI(MakeBox(1), second, error)) << error;
    EXPECT_FALSE(first.files.empty());
    // Two empty results would also be equal, which is why the first bake is checked to have files
    // before this.
    EXPECT_TRUE(first.files == second.files);
    ASSERT_EQ(first.mapping.GetSystems().size(), second.mapping.GetSystems().size());
    for (size_t i = 0; i < first.mapping.GetSystems().size(); ++i)
    {
        EXPECT_EQ(first.mapping.GetSystems()[i].inputSystemHash, second.mapping.GetSystems()[i].inputSystemHash);
        EXPECT_EQ(first.mapping.GetSystems()[i].radiositySystemHash,
                  second.mapping.GetSystems()[i].radiositySystemHash);
    }
    EXPECT_EQ(first.mapping.GetSystemAtlases()[0].atlasHash, second.mapping.GetSystemAtlases()[0].atlasHash);

    // Another seed casts other rays.
    GIBakeScene reseeded = MakeBox(1);
    reseeded.settings.seed = 2;
    GIBakeResult third;
    ASSERT_TRUE(BakeGI(reseeded, third, error)) << error;
    EXPECT_FALSE(first.files == third.files);

    // Probe groups without realtime-GI renderers: no files, an empty mapping.
    GIBakeScene empty;
    // Only the probe groups of the box are copied, so the scene has probes to light but no
    // surfaces. BakeGI treats this as success with nothing to write, not as an error.
    empty.probeGroups = MakeBox().probeGroups;
    GIBakeResult none;
    ASSERT_TRUE(BakeGI(empty, none, error)) << error;
    EXPECT_TRUE(none.files.empty());
    EXPECT_TRUE(none.mapping.GetRenderers().empty() && none.mapping.GetSystems().empty() &&
                none.mapping.GetProbesets().empty() && none.mapping.GetSystemAtlases().empty());
}

// Each case damages one otherwise valid quad and expects the bake to stop with exactly one message
// naming the renderer. The quad is rebuilt for every case, so the damage does not add up.
TEST(GIBaker, RefusesRenderersItCannotLayOut)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*spoil)(GIBakeRenderer&);
        const char* message;
    };
    const Case cases[] = {
        {"no triangles", [](GIBakeRenderer& r) { r.indices.clear(); }, "renderer 1: its mesh has no whole triangles"},
        {"index past the vertices", [](GIBakeRenderer& r) { r.indices[4] = 9; }, "renderer 1: index 9 names no vertex"},
        {"uv1 out of range", [](GIBakeRenderer& r) { r.vertices[2].uv1[1] = 1.5f; },
         "renderer 1: its second UV set leaves 0 to 1"},
        {"uv1 without area",
         [](GIBakeRenderer& r) {
             // With every second coordinate at 0 the UV quad collapses to a line: its values are
             // still within 0 to 1, but its area is zero.
             for (GIBakeVertex& v : r.vertices)
                 v.uv1[1] = 0.0f;
         },
         "renderer 1: its second UV set covers no area"},
        // A strip of uv1 thinner than a texel, between two rows of texel centres.
        {"a strip between texel centres",
         [](GIBakeRenderer& r) {
             // The strip keeps a small area, so it passes the check of the case above. It spans 0
             // to 0.01 in v, while the first row of texel centres lies half a texel in, so no
             // centre falls inside.
             for (GIBakeVertex& v : r.vertices)
                 v.uv1[1] *= 0.01f;
         },
         "renderer 1: its second UV set covers no texel centre; raise the resolution"},
        {"too big for an atlas",
         [](GIBakeRenderer& r) {
             // Only the positions grow, to a quad 1000 units a side, while uv1 still spans 0 to 1;
             // the output size follows from the surface's extent in the scene. The quad lies at z
             // = 0, so scaling x and y is enough.
             for (GIBakeVertex& v : r.vertices)
             {
                 v.position[0] *= 1000.0f;
                 v.position[1] *= 1000.0f;
             }
         },
         "renderer 1: its output would not fit the largest atlas"},
    };
    for (const Case& c : cases)
    {
        GIBakeScene scene;
        scene.renderers = {MakeQuad(1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})};
        c.spoil(scene.renderers[0]);
        GIBakeResult result;
        std::string error;
        EXPECT_FALSE(BakeGI(scene, result, error)) << c.name;
        // The whole message is compared, so a changed wording in the baker has to be changed here
        // too.
        EXPECT_EQ(error, c.message) << c.name;
        // A refused bake must leave no files in the result, so that a caller cannot write half a
        // bake.
        EXPECT_TRUE(result.files.empty()) << c.name;
    }
}

} // namespace
