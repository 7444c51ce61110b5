// The GI debug textures over live systems loaded from GI data files in memory: their sizes per
// kind, what each kind builds (the input samples as the solver lit them, a terrain's chunks placed
// by their scale-offsets, an atlas block that would reach outside its atlas refused), the view's
// layout, and the texture viewer's candidates, stepping and rebuilds.
#include "Platform/GIKit/Commands.h"
#include "Platform/GIKit/UpdateManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugTextures.h"
#include "Runtime/GI/Enlighten/GITextureViewer.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GI/GIDataFileWriters.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace gi_debug_tests
{
namespace
{
namespace Kit = GIKit::Enlighten;
namespace Geo = GIKit::Geo;

constexpr int32_t kTerrainClassID = 218;

using gi_test::MakeHash;

[[maybe_unused]] testing::Environment* const s_Classes =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
[[maybe_unused]] testing::Environment* const s_FileSystem =
    testing::AddGlobalTestEnvironment(new gi_test::MemoryFileSystemEnvironment);

// One system of the mapping: its hash (input, radiosity and solver GUID alike), output size, input
// samples, atlas and place there, and the renderer entry that names it. Its samples are "points"
// when given (else "samples" at the origin) with the visibility block "visibility" (else one
// without directions).
struct SystemSpec
{
    Hash128 hash;
    int32_t width = 4;
    int32_t height = 2;
    uint32_t samples = 1;
    int32_t atlas = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t rendererID = 0;
    std::vector<Kit::InputPoint> points;
    std::vector<uint8_t> visibility;
};

// A visibility block: the sample count, the directions, then one word of open directions a sample.
std::vector<uint8_t> VisibilityBlock(const std::vector<std::array<float, 3>>& directions,
                                     const std::vector<uint32_t>& bits)
{
    std::vector<uint8_t> block;
    auto append = [&](const void* data, size_t size) {
        block.insert(block.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    };
    const uint32_t counts[2] = {uint32_t(bits.size()), uint32_t(directions.size())};
    append(counts, sizeof(counts));
    for (const std::array<float, 3>& direction : directions)
        append(direction.data(), sizeof(float) * 3);
    append(bits.data(), bits.size() * sizeof(uint32_t));
    return block;
}

class GIDebugTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = gi_test::InstallOwnLightmapSettings(m_PreviousSettings);
        m_Folder = gi_test::RunningTestFolder("mem:/gi-debug/");
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Runtime.reset();
        SetGlobalManager(kManagerLightmapSettings, m_PreviousSettings);
        DestroySingleObject(m_Settings);
    }

    // A terrain of 2 x 2 chunk systems of 8 x 8 texels, row by row, in one 32 x 32 atlas at
    // offsets 7 apart (neighbouring chunks share their edge texels there), loaded, with chunk k's
    // albedo 10 (k + 1).
    EnlightenRuntimeManager& LoadTwoByTwoTerrain(std::vector<SystemSpec>& chunks)
    {
        for (int32_t k = 0; k < 4; ++k)
            chunks.push_back({MakeHash(0x100 + uint64_t(k), 1), 8, 8, 1, 0, 7 * (k % 2), 7 * (k / 2), 0});
        EnlightenRuntimeManager& runtime = Load(chunks, 32, {EnlightenTerrainChunksInformation{0, 2, 2}});
        for (int32_t k = 0; k < 4; ++k)
            FillAlbedo(chunks[size_t(k)].hash, uint8_t(10 * (k + 1)));
        return runtime;
    }

    // The systems' files, a mapping of them (one renderer entry each; atlases of atlasSize), the
    // terrain entries, and a runtime that has loaded them all.
    EnlightenRuntimeManager& Load(const std::vector<SystemSpec>& specs, int32_t atlasSize,
                                  const std::vector<EnlightenTerrainChunksInformation>& terrains = {})
    {
        EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
        mapping.Clear();
        int32_t atlasCount = 0;
        for (size_t i = 0; i < specs.size(); ++i)
        {
            const SystemSpec& spec = specs[i];
            WriteSystem(spec);
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(spec.rendererID);
            renderer.systemId = int32_t(i);
            renderer.dynamicLightmapSTInSystem = GIScaleOffset{1, 1, 0, 0};
            renderer.instanceHash = MakeHash(1, 1);
            mapping.GetRenderersForWriting().push_back(renderer);
            EnlightenSystemInformation system;
            system.rendererIndex = uint32_t(i);
            system.rendererSize = 1;
            system.atlasIndex = spec.atlas;
            system.atlasOffsetX = spec.offsetX;
            system.atlasOffsetY = spec.offsetY;
            system.inputSystemHash = spec.hash;
            system.radiositySystemHash = spec.hash;
            mapping.GetSystemsForWriting().push_back(system);
            if (spec.atlas >= atlasCount)
            {
                mapping.GetSystemAtlasesForWriting().push_back(
                    EnlightenSystemAtlasInformation{atlasSize, MakeHash(0xF0 + uint64_t(spec.atlas), 7), int32_t(i)});
                atlasCount = spec.atlas + 1;
            }
        }
        for (const EnlightenTerrainChunksInformation& terrain : terrains)
            mapping.GetTerrainChunksForWriting().push_back(terrain);
        EXPECT_TRUE(mapping.ValidateAndRebuild());
        m_Runtime = std::make_unique<EnlightenRuntimeManager>(2);
        m_Runtime->LoadGIData(m_Folder);
        return *m_Runtime;
    }

    void WriteSystem(const SystemSpec& spec)
    {
        gi_test::WriteSystemFiles(m_Folder, spec.hash);
        gi_test::WriteGIFile(m_Folder, spec.hash, "rsc.neo", [&](Geo::IGeoStream& s) {
            Kit::RadSystemCore core;
            core.guid = {spec.hash.u64[0], spec.hash.u64[1]};
            core.outputWidth = spec.width;
            core.outputHeight = spec.height;
            core.outputCount = 2;
            return Kit::WriteRadSystemCore(s, core);
        });
        std::vector<Kit::InputPoint> points = spec.points;
        if (points.empty())
            points.assign(spec.samples, Kit::InputPoint{0, 0, 0, 0});
        gi_test::WriteGIFile(m_Folder, spec.hash, "iws.neo", [&](Geo::IGeoStream& s) {
            Kit::InputWorkspace workspace;
            // Two clusters, or one for a single sample: no cluster goes without a sample.
            workspace.clusterCount = points.size() < 2 ? uint32_t(points.size()) : 2u;
            workspace.pointCount = uint32_t(points.size());
            workspace.points = points.data();
            return Kit::WriteInputWorkspace(s, workspace);
        });
        // The solver takes a system only when its visibility covers every sample.
        std::vector<uint8_t> block = spec.visibility;
        if (block.empty())
            block = VisibilityBlock({}, std::vector<uint32_t>(points.size(), 0));
        gi_test::WriteGIFile(m_Folder, spec.hash, "vis", [&](Geo::IGeoStream& s) {
            Kit::PrecomputedVisibilityData visibility;
            visibility.length = uint32_t(block.size());
            visibility.block = block.data();
            return Kit::WritePrecomputedVisibilityData(s, visibility);
        });
    }

    template <class T>
    T& Produce(int32_t classID)
    {
        Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object);
        return *static_cast<T*>(object);
    }

    // The system's albedo texels, made now, each (texel index, chunk, 7, 255).
    void FillAlbedo(const Hash128& hash, uint8_t chunk)
    {
        RadiosityData* record = m_Runtime->FindSystemRecord(hash);
        ASSERT_NE(record, nullptr);
        uint8_t* texels = record->GetAlbedoTextureData();
        ASSERT_NE(texels, nullptr);
        int32_t width = 0, height = 0;
        ASSERT_TRUE(record->GetAlbedoSize(width, height));
        for (int32_t i = 0; i < width * height; ++i)
        {
            const uint8_t texel[4] = {uint8_t(i), chunk, 7, 255};
            std::memcpy(texels + size_t(i) * 4, texel, 4);
        }
    }

    static std::vector<uint8_t> Texels(Texture2D& texture)
    {
        const SharedTextureData* data = texture.GetSharedData();
        return std::vector<uint8_t>(data->GetData(), data->GetData() + size_t(texture.GetDataWidth()) *
                                                                             size_t(texture.GetDataHeight()) * 4);
    }

    LightmapSettings* m_Settings = nullptr;
    LightmapSettings* m_PreviousSettings = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Runtime;
    core::string m_Folder;
    std::vector<Object*> m_Objects;
};

// Destroys a built texture at the end of the scope.
struct BuiltTexture
{
    Texture2D* texture;
    explicit BuiltTexture(Texture2D* built) : texture(built) {}
    ~BuiltTexture()
    {
        if (texture != nullptr)
            DestroySingleObject(texture);
    }
    BuiltTexture(const BuiltTexture&) = delete;
    BuiltTexture& operator=(const BuiltTexture&) = delete;
};

TEST_F(GIDebugTextureTest, EachKindHasItsSizeAndKindZeroBuildsNothing)
{
    const Hash128 a = MakeHash(0xA, 1);
    EnlightenRuntimeManager& runtime = Load({{a, 4, 2, 1}, {MakeHash(0xB, 1), 4, 2, 2, 0, 4},
                                             {MakeHash(0xC, 1), 4, 2, 10, 0, 8}, {MakeHash(0xD, 1), 4, 2, 16, 0, 12}},
                                            16);
    struct Case
    {
        Hash128 system;
        int32_t kind;
        bool sized;
        int32_t width, height;
    };
    const Case before[] = {
        // The albedo and emission have no size before their texture data exists.
        {a, kGITextureAlbedo, false, 0, 0},
        {a, kGITextureEmission, false, 0, 0},
        {a, kGITextureNone, true, 4, 2},
        {a, kGITextureIrradiance, true, 4, 2},
        {a, kGITextureDirectionality, true, 4, 2},
        // n samples: max(1, truncate(sqrt n)) by truncate(n / w + 1).
        {a, kGITextureInputLighting, true, 1, 2},
        {MakeHash(0xB, 1), kGITextureInputLighting, true, 1, 3},
        {MakeHash(0xC, 1), kGITextureInputLighting, true, 3, 4},
        {MakeHash(0xD, 1), kGITextureInputLighting, true, 4, 5},
        {a, 5, false, 0, 0},
        {a, 6, false, 0, 0},
        {a, 8, false, 0, 0},
        {a, -1, false, 0, 0},
        // A system that is not live has no size of any kind.
        {MakeHash(0xE, 1), kGITextureIrradiance, false, 0, 0},
    };
    for (const Case& c : before)
    {
        SCOPED_TRACE(testing::Message() << Hash128ToString(c.system).c_str() << " kind " << c.kind);
        int32_t width = 0, height = 0;
        ASSERT_EQ(GetGITextureSize(runtime, c.system, c.kind, width, height), c.sized);
        if (c.sized)
        {
            EXPECT_EQ((std::pair{width, height}), (std::pair{c.width, c.height}));
        }
    }
    EXPECT_EQ(GetInputSampleCount(runtime, MakeHash(0xC, 1)), 10);
    EXPECT_EQ(GetInputSampleCount(runtime, MakeHash(0xE, 1)), -1);

    int32_t width = 0, height = 0;
    ASSERT_TRUE(GetGITextureSize(runtime, a, kGITextureNone, width, height));
    EXPECT_EQ(BuildGIDebugTexture(runtime, a, kGITextureNone), nullptr);
    for (int32_t kind : {5, 8})
        EXPECT_EQ(BuildGIDebugTexture(runtime, a, kind), nullptr) << kind;

    FillAlbedo(a, 3);
    ASSERT_TRUE(GetGITextureSize(runtime, a, kGITextureAlbedo, width, height));
    BuiltTexture albedo(BuildGIDebugTexture(runtime, a, kGITextureAlbedo));
    ASSERT_NE(albedo.texture, nullptr);
    EXPECT_STREQ(albedo.texture->GetName(), "Mirel GI textype:1 (4x2)");
    const std::vector<uint8_t> texels = Texels(*albedo.texture);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ((std::vector<uint8_t>(texels.begin() + i * 4, texels.begin() + i * 4 + 4)),
                  (std::vector<uint8_t>{uint8_t(i), 3, 7, 255}))
            << i;

    // No step has lit an input sample yet: black, opaque where a sample is, zero past the last.
    BuiltTexture lighting(BuildGIDebugTexture(runtime, MakeHash(0xB, 1), kGITextureInputLighting));
    ASSERT_NE(lighting.texture, nullptr);
    EXPECT_STREQ(lighting.texture->GetName(), "Mirel GI textype:7 (1x3)");
    EXPECT_EQ(Texels(*lighting.texture), (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0}));

    BuiltTexture irradiance(BuildGIDebugTexture(runtime, a, kGITextureIrradiance));
    ASSERT_NE(irradiance.texture, nullptr);
    EXPECT_STREQ(irradiance.texture->GetName(), "Mirel GI textype:3 (4x2)");
}

TEST_F(GIDebugTextureTest, TheInputLightingShowsTheLitSamplesWhereTheirVisibilityIsOpen)
{
    // Four samples of a floor facing +y under a directional light 60 degrees off its normal; the
    // one visibility direction points at the light and is open from the first two samples only.
    const float s60 = std::sqrt(3.0f) / 2.0f;
    SystemSpec floor{MakeHash(0xA, 1), 4, 2, 4};
    for (uint16_t i = 0; i < 4; ++i)
        floor.points.push_back(Kit::InputPoint{float(i), 0, 0, i % 2u, 0, 1, 0, i, 0});
    floor.visibility = VisibilityBlock({{s60, 0.5f, 0}}, {1, 1, 0, 0});
    EnlightenRuntimeManager& runtime = Load({floor}, 16);
    ASSERT_NE(runtime.GetUpdateManager(), nullptr);

    Kit::DirectionalLight light;
    light.direction[0] = -s60;
    light.direction[1] = -0.5f;
    light.colour[0] = 1.0f, light.colour[1] = 0.5f, light.colour[2] = 0.25f, light.colour[3] = 1.0f;
    ASSERT_TRUE(Kit::EnqueueUpdateLight(*runtime.GetUpdateManager(), Geo::GeoGuid{4, 4}, light));
    runtime.Update();

    // Half the light's colour where the light is seen, none where it is not; 2 x 3 texels for
    // four samples, the two past the last left zero.
    BuiltTexture lighting(BuildGIDebugTexture(runtime, floor.hash, kGITextureInputLighting));
    ASSERT_NE(lighting.texture, nullptr);
    EXPECT_STREQ(lighting.texture->GetName(), "Mirel GI textype:7 (2x3)");
    const std::vector<uint8_t> lit = {128, 64, 32, 255};
    const std::vector<uint8_t> dark = {0, 0, 0, 255};
    const std::vector<uint8_t> none = {0, 0, 0, 0};
    const std::vector<uint8_t> texels = Texels(*lighting.texture);
    ASSERT_EQ(texels.size(), 24u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ((std::vector<uint8_t>(texels.begin() + ptrdiff_t(i * 4), texels.begin() + ptrdiff_t(i * 4 + 4))),
                  i < 2 ? lit : i < 4 ? dark : none)
            << i;
}

TEST_F(GIDebugTextureTest, ATerrainsChunksBuildOneTextureInTheirPlacesAndItsOutputsShareTheirEdges)
{
    std::vector<SystemSpec> chunks;
    EnlightenRuntimeManager& runtime = LoadTwoByTwoTerrain(chunks);

    BuiltTexture albedo(BuildGIDebugTexture(runtime, chunks[0].hash, kGITextureAlbedo));
    ASSERT_NE(albedo.texture, nullptr);
    EXPECT_STREQ(albedo.texture->GetName(), "Mirel GI textype:1 (16x16)");
    const std::vector<uint8_t> texels = Texels(*albedo.texture);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            const int32_t chunk = (y / 8) * 2 + x / 8;
            const size_t at = size_t(y * 16 + x) * 4;
            ASSERT_EQ(texels[at + 1], uint8_t(10 * (chunk + 1))) << x << ", " << y;
            ASSERT_EQ(texels[at], uint8_t((y % 8) * 8 + x % 8)) << x << ", " << y;
        }

    // The irradiance is the atlas's block at the first chunk's offset: the chunks' written texels.
    Texture2D* atlas = GetSystemOutputTexture(runtime, chunks[0].hash, 0);
    ASSERT_NE(atlas, nullptr);
    uint8_t* atlasTexels = atlas->GetSharedData()->GetData();
    for (int32_t i = 0; i < 32 * 32; ++i)
        atlasTexels[i * 4] = uint8_t(i);
    BuiltTexture irradiance(BuildGIDebugTexture(runtime, chunks[0].hash, kGITextureIrradiance));
    ASSERT_NE(irradiance.texture, nullptr);
    EXPECT_STREQ(irradiance.texture->GetName(), "Mirel GI textype:3 (15x15)");
    const std::vector<uint8_t> block = Texels(*irradiance.texture);
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 15; ++x)
            ASSERT_EQ(block[size_t(y * 15 + x) * 4], uint8_t(y * 32 + x)) << x << ", " << y;
}

TEST_F(GIDebugTextureTest, ATerrainWhoseChunksPassTheMappingsSystemsBuildsNoTexture)
{
    // The terrain's entry is changed to 3 x 2 after the mapping was checked: its last two chunks
    // lie past the mapping's four systems.
    std::vector<SystemSpec> chunks;
    EnlightenRuntimeManager& runtime = LoadTwoByTwoTerrain(chunks);
    m_Settings->GetEnlightenSceneMapping().GetTerrainChunksForWriting()[0].numChunksInX = 3;
    EXPECT_EQ(BuildGIDebugTexture(runtime, chunks[0].hash, kGITextureAlbedo), nullptr);
}

TEST_F(GIDebugTextureTest, AnAtlasBlockReachingOutsideItsAtlasBuildsNoTexture)
{
    // The terrain's first chunk lies inside the 16 x 16 atlas and makes its textures; the 15 x 15
    // block of its 2 x 2 chunks at that offset would pass the atlas's corner.
    std::vector<SystemSpec> specs;
    for (int32_t k = 0; k < 4; ++k)
        specs.push_back({MakeHash(0x100 + uint64_t(k), 1), 8, 8, 1, 0, 4 + 7 * (k % 2), 4 + 7 * (k / 2), 0});
    LogCapture capture;
    EnlightenRuntimeManager& runtime = Load(specs, 16, {EnlightenTerrainChunksInformation{0, 2, 2}});
    for (int32_t slot : {0, 1})
        ASSERT_NE(GetSystemOutputTexture(runtime, specs[0].hash, slot), nullptr) << slot;

    const size_t logged = capture.Prints().size();
    for (int32_t kind : {kGITextureIrradiance, kGITextureDirectionality})
        EXPECT_EQ(BuildGIDebugTexture(runtime, specs[0].hash, kind), nullptr) << kind;
    EXPECT_EQ(capture.Prints().size(), logged);

    // Moved to the atlas's origin the same block fits.
    m_Settings->GetEnlightenSceneMapping().GetSystemsForWriting()[0].atlasOffsetX = 0;
    m_Settings->GetEnlightenSceneMapping().GetSystemsForWriting()[0].atlasOffsetY = 0;
    BuiltTexture inside(BuildGIDebugTexture(runtime, specs[0].hash, kGITextureIrradiance));
    EXPECT_NE(inside.texture, nullptr);
}

TEST(GIDebugTextureView, TheLayoutFillsTheScaledScreenAtTheTexturesAspectOrKeepsItsSize)
{
    struct Case
    {
        int32_t width, height, screenWidth, screenHeight;
        float scale;
        RectInt texture;
        bool white;
    };
    const Case cases[] = {
        {64, 32, 1024, 768, 1.0f, {5, 5, 1014, 507}, true},
        {32, 64, 1024, 768, 1.0f, {5, 5, 379, 758}, true},
        {64, 32, 1024, 768, 0.5f, {5, 5, 506, 253}, true},
        {64, 32, 1024, 768, 0.0f, {5, 5, 64, 32}, false},
        {4, 4, 16, 16, 0.0f, {5, 5, 4, 4}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " scale " << c.scale);
        const GIDebugViewLayout layout = ComputeGIDebugViewLayout(c.width, c.height, c.screenWidth, c.screenHeight, c.scale);
        EXPECT_EQ(layout.texture, c.texture);
        EXPECT_EQ(layout.frame, (RectInt{4, 4, c.texture.width + 2, c.texture.height + 2}));
        const ColorRGBAf expected = c.white ? ColorRGBAf(1, 1, 1, 1) : ColorRGBAf(0.9490196f, 0.72156864f, 0.26666668f, 1);
        EXPECT_EQ((std::vector<float>{layout.frameColor.r, layout.frameColor.g, layout.frameColor.b, layout.frameColor.a}),
                  (std::vector<float>{expected.r, expected.g, expected.b, expected.a}));
    }
}

// --- The texture viewer ---

TEST_F(GIDebugTextureTest, TheViewerListsATerrainOnceAndStepsAroundItsCandidates)
{
    MeshRenderer& first = Produce<MeshRenderer>(MeshRenderer::kClassID);
    Object& terrain = Produce<Object>(kTerrainClassID);
    MeshRenderer& last = Produce<MeshRenderer>(MeshRenderer::kClassID);
    std::vector<SystemSpec> specs = {{MakeHash(0xA, 1), 4, 2, 1, 0, 0, 0, first.GetInstanceID()}};
    for (int32_t k = 0; k < 4; ++k)
        specs.push_back({MakeHash(0x100 + uint64_t(k), 1), 4, 2, 1, 1, 4 * k, 0, terrain.GetInstanceID()});
    specs.push_back({MakeHash(0xB, 1), 4, 2, 1, 2, 0, 0, last.GetInstanceID()});
    Load(specs, 16, {EnlightenTerrainChunksInformation{1, 2, 2}});

    std::vector<GITextureViewerCandidate> candidates;
    BuildGITextureViewerCandidates(candidates);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].rendererId, first.GetInstanceID());
    EXPECT_EQ(candidates[1].rendererId, terrain.GetInstanceID());
    EXPECT_EQ(candidates[1].systemGuid, MakeHash(0x100, 1));
    EXPECT_EQ(candidates[2].rendererId, last.GetInstanceID());
    EXPECT_EQ(candidates[2].systemGuid, MakeHash(0xB, 1));

    struct Case
    {
        int32_t from, step, to;
    };
    const Case cases[] = {{2, 1, 0}, {0, -1, 2}, {0, 1, 1}, {1, 4, 2}, {0, -4, 2}, {2, 3, 2}, {1, -7, 0}};
    for (const Case& c : cases)
    {
        GITextureViewer viewer;
        viewer.currentIndex = c.from;
        StepGITextureViewer(viewer, c.step);
        EXPECT_EQ(viewer.currentIndex, c.to) << c.from << " by " << c.step;
        EXPECT_EQ(viewer.rendererId, candidates[size_t(c.to)].rendererId) << c.from << " by " << c.step;
        EXPECT_EQ(viewer.systemGuid, candidates[size_t(c.to)].systemGuid) << c.from << " by " << c.step;
    }

    // Without candidates nothing moves.
    m_Settings->GetEnlightenSceneMapping().Clear();
    GITextureViewer viewer;
    viewer.currentIndex = 1;
    StepGITextureViewer(viewer, 1);
    EXPECT_EQ(viewer.currentIndex, 1);
    EXPECT_EQ(viewer.rendererId, 0);
}

TEST_F(GIDebugTextureTest, TheViewerRebuildsItsTextureOnlyWhenTheUpdateCountOfItsKindGrows)
{
    MeshRenderer& renderer = Produce<MeshRenderer>(MeshRenderer::kClassID);
    const Hash128 system = MakeHash(0xA, 1);
    LogCapture capture;
    EnlightenRuntimeManager& runtime = Load({{system, 4, 2, 1, 0, 0, 0, renderer.GetInstanceID()}}, 16);
    FillAlbedo(system, 1);

    // With the start values nothing is built.
    GITextureViewer idle;
    DrawGITextureViewer(idle);
    EXPECT_EQ(idle.texture, nullptr);
    EXPECT_TRUE(idle.textureHash.IsZero());

    const int32_t kinds[] = {kGITextureAlbedo, kGITextureEmission, kGITextureIrradiance, kGITextureDirectionality,
                             kGITextureInputLighting};
    auto hashes = [&] {
        std::vector<Hash128> all;
        for (int32_t kind : kinds)
            all.push_back(ComputeGIDebugTextureHash(runtime, system, kind));
        return all;
    };
    GITextureViewer albedoViewer, outputViewer;
    albedoViewer.textureKind = kGITextureAlbedo;
    for (GITextureViewer* viewer : {&albedoViewer, &outputViewer})
    {
        viewer->rendererId = renderer.GetInstanceID();
        viewer->systemGuid = system;
        RefreshGITextureViewerTexture(*viewer);
        ASSERT_NE(viewer->texture, nullptr);
    }
    auto textureIDs = [&] {
        return std::pair{albedoViewer.texture ? albedoViewer.texture->GetInstanceID() : 0,
                         outputViewer.texture ? outputViewer.texture->GetInstanceID() : 0};
    };
    const std::vector<Hash128> start = hashes();
    for (size_t i = 1; i < start.size(); ++i)
        EXPECT_NE(start[i], start[0]) << kinds[i];
    const auto builtFirst = textureIDs();
    for (GITextureViewer* viewer : {&albedoViewer, &outputViewer})
        RefreshGITextureViewerTexture(*viewer);
    EXPECT_EQ(textureIDs(), builtFirst);

    // A step that wrote the atlas grows the output count: the outputs' and the input lighting's
    // hashes change, the albedo's and emission's do not.
    const int32_t albedoCount = runtime.GetAlbedoUpdateCount();
    runtime.Update();
    ASSERT_EQ(runtime.GetOutputUpdateCount(), 1);
    ASSERT_EQ(runtime.GetAlbedoUpdateCount(), albedoCount);
    const std::vector<Hash128> stepped = hashes();
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_EQ(stepped[i] != start[i], kinds[i] >= kGITextureIrradiance) << kinds[i];
    for (GITextureViewer* viewer : {&albedoViewer, &outputViewer})
        RefreshGITextureViewerTexture(*viewer);
    const auto builtSecond = textureIDs();
    EXPECT_EQ(builtSecond.first, builtFirst.first);
    EXPECT_NE(builtSecond.second, builtFirst.second);

    // New emission reaches the solver with the next step: the albedo count grows.
    ASSERT_TRUE(runtime.UpdateRendererEmission(renderer, ColorRGBAf(1, 0, 0, 1)));
    runtime.Update();
    ASSERT_EQ(runtime.GetAlbedoUpdateCount(), albedoCount + 1);
    const std::vector<Hash128> emitted = hashes();
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NE(emitted[i], stepped[i]) << kinds[i];
    RefreshGITextureViewerTexture(albedoViewer);
    EXPECT_NE(textureIDs().first, builtSecond.first);

    for (GITextureViewer* viewer : {&albedoViewer, &outputViewer})
        DestroySingleObject(viewer->texture);
}
} // namespace
} // namespace gi_debug_tests
