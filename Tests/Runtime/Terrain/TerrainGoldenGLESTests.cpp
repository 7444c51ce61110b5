/*
 * Builds a terrain from noise in memory, renders it headless on the GLES device and judges the
 * pixels read back: against a stored picture, between material kinds, and between batched and
 * single grass patches. Terrain drawing has two stages: the terrain renderer picks levels of
 * detail and queues patch renderers in the scene's intermediate list, then a helper walks that
 * list and issues the draws. Grass goes through the same list but is drawn by the draw batcher.
 * Alpha serves as the coverage mask throughout, since the target is cleared to alpha 0 and a pixel
 * still at 0 counts as not drawn.
 */
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageEncoder.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/MeshBatch/MeshIntermediateRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/TestSupport/DecodedFrame.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

// A terrain of 129 x 129 samples over 200 x 30 x 200 units with two splat layers, drawn headless
// through its quad tree with the built-in splat and base-map shaders from a camera looking across
// it, read back at 256 x 256 and held against the golden picture stored beside this suite (mean
// difference at most 2 of 255 a channel); MIREL_UPDATE_GOLDEN_FRAMES=1 writes the picture instead.
namespace
{
// Width and height of the square target, which is why the projection uses an aspect of 1. The
// golden picture must have this size too, so a change here means writing the picture again.
constexpr int32_t kSize = 256;
constexpr int64_t kFirstPassPathID = 10790;
constexpr int64_t kAddPassPathID = 10791;
constexpr int64_t kBaseMapPathID = 10792;
// Centred across the 200 units of x and 25 units in from the z = 0 edge, facing +z, so most of the
// terrain lies ahead.
const Vector3f kCamera(100.0f, 26.0f, 25.0f);
constexpr float kPitch = 0.35f;
constexpr float kFieldOfView = 60.0f;
constexpr float kSplatDistance = 45.0f;
constexpr float kPixelError = 4.0f;
// The zero alpha matters more than the colour: the crack and coverage counts take alpha 0 to mean
// that nothing was drawn there.
const ColorRGBAf kClear(0.0f, 0.0f, 0.0f, 0.0f);

// Order for the tests: LoadShaders first, because BuildTerrain creates materials that look their
// shaders up by name, then BuildTerrain. SetCameraAndLight needs only the device and may come
// before or after BuildTerrain. Each test starts by checking m_Device, which can be null after
// SetUp.
class TerrainGoldenGLES : public HeadlessGLESScene
{
protected:
    VertexFormatScope m_VertexFormats;

    static void SetUpTestSuite()
    {
        StartDrawingSuite({Concrete<Mesh>(), Concrete<TerrainData>()}, Mirel::Material::kClassID);
        QuadTreeNodeRenderer::GetPool().Start();
        MeshIntermediateRenderer::GetPool().Start();
    }
    static void TearDownTestSuite()
    {
        // The pools stop in the reverse of their starting order, and before the suite that they
        // were started on.
        MeshIntermediateRenderer::GetPool().Stop();
        QuadTreeNodeRenderer::GetPool().Stop();
        StopSceneSuite();
    }
    void SetUp() override { StartScene(3, kSize, kSize, kSurfaceViewport); }
    void TearDown() override
    {
        // Without a device the tests return before making anything, so there is nothing of theirs
        // to release; StopScene below still runs.
        if (m_Device != nullptr)
        {
            // Teardown goes from users to used: the queued renderers first, as they refer to
            // materials and meshes, then the terrain renderer and the splat materials, then the
            // objects those were built on.
            GetRendererScene().GetIntermediateRenderers().Clear(0);
            m_Renderer.reset();
            delete m_Materials;
            m_Materials = nullptr;
            if (m_Data != nullptr)
            {
                // The databases live inside m_Data, so they are cleaned up before DestroyMade.
                m_Data->GetSplatDatabase().Cleanup();
                m_Data->GetDetailDatabase().Cleanup();
            }
            DestroyMade();
            // The shaders are kept in their own list and go after the materials that use them.
            for (Shader* shader : m_Shaders)
                DestroySingleObject(shader);
            if (m_Mapper != nullptr)
            {
                // The manager slot is emptied before the mapper is destroyed, so the global table
                // never points at a dead object.
                SetGlobalManager(kManagerScriptMapper, nullptr);
                DestroySingleObject(m_Mapper);
            }
        }
        StopScene();
    }

    bool LoadShaders()
    {
        // Stored in the field at once, so that TearDown releases the mapper even when a shader
        // below fails to load and the method returns false.
        m_Mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
        const struct
        {
            int64_t pathID;
            const char* name;
        } shaders[] = {{kFirstPassPathID, "Nature/Terrain/Diffuse"},
                       {kAddPassPathID, "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
                       {kBaseMapPathID, "Diffuse"},
                       {10793, "Nature/Terrain/Standard"},
                       {10794, "Hidden/TerrainEngine/Splatmap/Standard-AddPass"},
                       {10795, "Nature/Terrain/Specular"},
                       {10796, "Hidden/TerrainEngine/Splatmap/Specular-AddPass"},
                       {10797, "Hidden/TerrainEngine/Splatmap/Specular-Base"}};
        // The splat materials ask for shaders by name, so the table has to hold the names of every
        // material kind the tests use. The first shader that is missing or unsupported ends the
        // loop with false.
        for (const auto& entry : shaders)
        {
            Shader* shader = LoadBuiltinShader(entry.pathID);
            if (shader == nullptr || !shader->IsSupported())
                return false;
            m_Shaders.push_back(shader);
            m_Mapper->AddShader(*shader, core::string(entry.name));
        }
        return true;
    }

    // A layer texture of 16 x 16: the colour, lighter in a soft blob pattern.
    Texture2D& LayerTexture(const ColorRGBA32& colour)
    {
        Texture2D& texture = Produce<Texture2D>();
        EXPECT_TRUE(texture.ResizeChecked(16, 16, kTexFormatRGBA32, true));
        std::vector<ColorRGBA32> texels(256);
        for (int i = 0; i < 256; ++i)
        {
            // One full sine period spans the 16 texels in each direction, so the pattern repeats
            // without a seam when the layer is tiled.
            const float u = float(i % 16) / 16.0f * 6.2831853f;
            const float v = float(i / 16) / 16.0f * 6.2831853f;
            // The product of sine and cosine lies in -1 to 1, so the lift runs from 0 to 24 and
            // only the upper end needs a clamp. At i = 4, u is a quarter turn and v is 0, giving a
            // lift of 24: a red of 70 becomes 94.
            const int lift = int(12.0f + 12.0f * std::sin(u) * std::cos(v));
            texels[size_t(i)] = ColorRGBA32(uint8_t(std::min(255, colour.r + lift)), uint8_t(std::min(255, colour.g + lift)),
                                            uint8_t(std::min(255, colour.b + lift)), 255);
        }
        texture.SetPixels32(0, texels.data(), 256);
        texture.ApplyWithOptions(true, false);
        return texture;
    }

    void BuildTerrain(int32_t materialKind = 1)
    {
        // m_Data is a plain pointer to an object made by Produce; TearDown does not delete it
        // directly.
        m_Data = &Produce<TerrainData>();
        Heightmap& map = m_Data->GetHeightmap();
        map.SetResolution(3);
        // The x and z scale is the spacing between samples: 129 samples have 128 gaps, and 128
        // gaps of 200/128 make 200 units. The y scale turns a height of 1.0 into 30 units.
        map.SetScale(Vector3f(200.0f / 128.0f, 30.0f, 200.0f / 128.0f));
        const int32_t side = map.GetWidth();
        std::vector<float> heights(size_t(side) * size_t(side));
        for (int32_t z = 0; z < side; ++z)
            for (int32_t x = 0; x < side; ++x)
            {
                // The noise takes fixed offsets and no random seed, as the golden picture needs
                // the same hills on every run. A noise value of 0.3 gives 0.45 + 0.15 = 0.6, which
                // is 18 units high; the clamp keeps heights in 0 to 1.
                const float n = PerlinNoise2D(float(x) * 0.045f + 3.1f, float(z) * 0.045f + 7.3f);
                heights[size_t(z) * size_t(side) + size_t(x)] = std::clamp(0.45f + 0.5f * n, 0.0f, 1.0f);
            }
        map.SetHeights(0, 0, side, side, heights.data(), false);

        SplatDatabase& splat = m_Data->GetSplatDatabase();
        splat.SetAlphamapResolution(32);
        splat.SetBaseMapResolution(128);
        SplatPrototype grass;
        grass.texture = PPtr<Texture2D>(LayerTexture(ColorRGBA32(70, 140, 50, 255)).GetInstanceID());
        // A tile of 20 units repeats the layer ten times across the terrain.
        grass.tileSize = Vector2f(20.0f, 20.0f);
        SplatPrototype rock;
        rock.texture = PPtr<Texture2D>(LayerTexture(ColorRGBA32(130, 110, 90, 255)).GetInstanceID());
        rock.tileSize = Vector2f(20.0f, 20.0f);
        splat.GetSplatPrototypes().push_back(grass);
        splat.GetSplatPrototypes().push_back(rock);
        // Rock on the heights, grass below.
        Texture2D& control = Produce<Texture2D>();
        // The size must agree with the alphamap resolution set above. Red holds the weight of the
        // first prototype and green that of the second, so the order of the two push_back calls
        // matters.
        EXPECT_TRUE(control.ResizeChecked(32, 32, kTexFormatARGB32, true));
        std::vector<ColorRGBA32> weights(32 * 32);
        for (int32_t z = 0; z < 32; ++z)
            for (int32_t x = 0; x < 32; ++x)
            {
                // Dividing by 31 puts the last texel exactly on the far edge at 1.0; dividing by
                // 30 brings the height back to 0 to 1.
                const float h = map.GetInterpolatedHeight(float(x) / 31.0f, float(z) / 31.0f) / 30.0f;
                // Pure grass up to a height of 0.4, pure rock from 0.65, a linear blend between.
                // At 0.525 the factor is 0.5, so rock gets 127 and grass 128; the two weights
                // always add up to 255.
                const uint8_t rockWeight = uint8_t(std::clamp((h - 0.4f) * 4.0f, 0.0f, 1.0f) * 255.0f);
                weights[size_t(z * 32 + x)] = ColorRGBA32(uint8_t(255 - rockWeight), rockWeight, 0, 0);
            }
        control.SetPixels32(0, weights.data(), int32_t(weights.size()));
        control.ApplyWithOptions(true, false);
        splat.GetAlphaTextures().push_back(PPtr<Texture2D>(control.GetInstanceID()));
        // Called once the prototypes and the alpha texture are in their lists, and before the
        // splat materials are made from the same terrain data.
        splat.InitializeAfterLoad();
        m_Materials = new SplatMaterials(m_Data->GetInstanceID(), 0, Terrain::GetShaderNames(materialKind),
                                         ColorRGBA32(127, 127, 127, 255), 0.078125f);
        m_Renderer = std::make_unique<TerrainRenderer>(0, m_Data->GetInstanceID(), Vector3f(0.0f, 0.0f, 0.0f));
    }

    void SetCameraAndLight()
    {
        Matrix4x4f projection;
        projection.SetPerspective(kFieldOfView, 1.0f, 0.3f, 1000.0f);
        m_Device->CalculateDeviceProjectionMatrix(projection, true, false);
        m_Device->SetProjectionMatrix(projection);
        Matrix4x4f inverse;
        // The view matrix is the inverse of the camera's pose followed by a flip of z, because
        // view space looks down negative z while the camera's forward is +z. A point 50 units
        // straight ahead is at z = 50 after the inverse and at -50 after the flip.
        inverse.SetTRInverse(kCamera, EulerToQuaternion(Vector3f(kPitch, 0.0f, 0.0f)));
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f view;
        MultiplyMatrices4x4(flip, inverse, view);
        m_Device->SetViewMatrix(view);
        BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
        const float lx = 0.4f, ly = 0.8f, lz = 0.3f;
        // The light direction is normalised: the length is about 0.943, so the vector becomes
        // roughly (0.42, 0.85, 0.32). The w of 0 marks a directional light rather than a position.
        const float length = std::sqrt(lx * lx + ly * ly + lz * lz);
        values.Vector(FindVectorParam("_LightColor0")) = {0.9f, 0.85f, 0.75f, 1.0f};
        values.Vector(FindVectorParam("_WorldSpaceLightPos0")) = {lx / length, ly / length, lz / length, 0.0f};
        // Only w, the constant term, is set in the three ambient vectors, so ambient light is the
        // same for every surface normal.
        values.Vector(FindVectorParam("mirel_SHAr")) = {0, 0, 0, 0.25f};
        values.Vector(FindVectorParam("mirel_SHAg")) = {0, 0, 0, 0.28f};
        values.Vector(FindVectorParam("mirel_SHAb")) = {0, 0, 0, 0.35f};
    }

    // The queued patches drawn in queue order, each with its material's first pass.
    void DrawQueued()
    {
        IntermediateRendererList& list = GetRendererScene().GetIntermediateRenderers();
        m_Device->Clear(kGfxClearAll, kClear, 1.0f, 0);
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            BaseRenderer* renderer = list.GetNodes()[i].renderer;
            // The cast is unchecked and holds because the tests that call this helper queue
            // terrain patches alone. The grass test puts mesh renderers in the same list and must
            // not draw them through here.
            auto* patch = static_cast<QuadTreeNodeRenderer*>(renderer);
            Object* object = DereferenceInstanceID(renderer->GetMaterial(0).GetInstanceID());
            // A fatal assertion leaves this helper only; the calling test carries on with whatever
            // has been drawn so far.
            ASSERT_NE(object, nullptr);
            auto* material = static_cast<Mirel::Material*>(object);
            Matrix4x4f world;
            world.SetTranslate(patch->GetTerrainRenderer()->GetPosition());
            // The world matrix is set before SetPass, and the bindings SetPass returns are what
            // Render needs for the patch's vertex data.
            m_Device->SetWorldMatrix(world);
            const ShaderChannelBindings* bindings = material->SetPass(0, m_Context, 0);
            ASSERT_NE(bindings, nullptr);
            renderer->Render(0, *bindings);
        }
    }

    // The terrain drawn from the golden camera and read back; the clear pixels of its lower half,
    // which is terrain from edge to edge, counted in `cracks`.
    std::vector<uint8_t> DrawFrame(int& cracks)
    {
        // The levels are chosen first and then reconciled between neighbours; Render queues
        // patches from the result, so all three calls have to stay in this order.
        m_Renderer->UpdateLOD(kCamera, kFieldOfView, 0.3f, float(kSize), 0, kPixelError, kSplatDistance);
        m_Renderer->EnforceNeighborLevels();
        dynamic_array<Mirel::Material*> passes;
        // Brings the materials up to date with layer values the tests have edited since the last
        // frame, before the passes are collected.
        m_Materials->Update();
        m_Materials->CollectPassMaterials(passes);
        m_Renderer->Render(nullptr, 0, false, 0, nullptr, passes, m_Materials->GetBaseMapMaterial());
        DrawQueued();
        // Empties the queue so that a second DrawFrame in the same test draws its own patches and
        // not the previous frame's as well.
        GetRendererScene().GetIntermediateRenderers().Clear(0);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kSize, kSize));
        cracks = 0;
        // Row 0 of the read-back is the bottom of the picture, so the first half of the rows is
        // the lower half of the view.
        for (int32_t y = 0; y < kSize / 2; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                cracks += PixelAt(pixels, kSize, x, y)[3] == 0 ? 1 : 0;
        return pixels;
    }

    std::unique_ptr<TerrainRenderer> m_Renderer;
    // Owned here and deleted by hand; a test may delete it and build another for a different
    // material kind, and sets it to null in between so that TearDown cannot delete it twice.
    SplatMaterials* m_Materials = nullptr;
    TerrainData* m_Data = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
    ShaderPassContext m_Context;
};

std::filesystem::path GoldenPath()
{
    return std::filesystem::path(MIREL_TERRAIN_GOLDEN_DIR) / "TerrainGolden.png";
}
} // namespace

TEST_F(TerrainGoldenGLES, TheTerrainMatchesItsGoldenFrameWithoutCracks)
{
    if (m_Device == nullptr)
        return;
    ASSERT_TRUE(LoadShaders());
    BuildTerrain();
    SetCameraAndLight();
    // The steps of DrawFrame are written out here because the test inspects the passes and the
    // patch nodes between queueing and drawing.
    m_Renderer->UpdateLOD(kCamera, kFieldOfView, 0.3f, float(kSize), 0, kPixelError, kSplatDistance);
    m_Renderer->EnforceNeighborLevels();
    dynamic_array<Mirel::Material*> passes;
    m_Materials->CollectPassMaterials(passes);
    // Two layers fit the channels of one control texture, so one pass is enough and no add pass is
    // expected.
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_NE(m_Materials->GetBaseMapMaterial(), nullptr);
    m_Renderer->Render(nullptr, 0, false, 0, nullptr, passes, m_Materials->GetBaseMapMaterial());

    std::set<int32_t> levels;
    int far = 0;
    for (const TerrainPatchNode& node : m_Renderer->GetNodes())
    {
        if (node.state != TerrainPatchNode::kDrawn)
            continue;
        levels.insert(node.level);
        // Counts the drawn patches without the near flag, which are the ones expected to use the
        // base map.
        far += (node.flags & TerrainPatchNode::kNear) == 0 ? 1 : 0;
    }
    std::string drawnLevels;
    for (int32_t level : levels)
        drawnLevels += std::to_string(level) + " ";
    // Several levels must be on screen for the crack check below to mean something, since cracks
    // would open where patches of different levels meet.
    EXPECT_GE(levels.size(), 3u) << "patches at three levels of detail, not only " << drawnLevels;
    EXPECT_GT(far, 0) << "base-map patches far away";

    DrawQueued();
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));

    // No clear pixel inside the terrain: the lower rows are terrain from edge to edge.
    int cracks = 0;
    for (int32_t y = 0; y < kSize / 2; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            cracks += PixelAt(pixels, kSize, x, y)[3] == 0 ? 1 : 0;
    EXPECT_EQ(cracks, 0) << "clear pixels inside the terrain";

    // The picture keeps the read-back's row order, opaque.
    std::vector<uint8_t> picture = pixels;
    // Alpha is overwritten in a copy, after the crack count has used the original values.
    for (size_t i = 3; i < picture.size(); i += 4)
        picture[i] = 255;
    const ImageReference image(kTexFormatRGBA32, kSize, kSize, kSize * 4, picture.data());
    const char* update = std::getenv("MIREL_UPDATE_GOLDEN_FRAMES");
    // Only the exact value "1" writes the golden picture; the test then returns without comparing
    // anything.
    if (update != nullptr && std::string(update) == "1")
    {
        ASSERT_TRUE(WriteImageAsPNGFile(image, GoldenPath().string().c_str()));
        return;
    }
    const std::string actualPath = (std::filesystem::temp_directory_path() / "TerrainGolden.actual.png").string();
    // Written before the comparison, so the frame is there to look at when the checks below fail.
    WriteImageAsPNGFile(image, actualPath.c_str());
    std::ifstream file(GoldenPath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const test::DecodedFrame golden = test::DecodePngFrame(bytes.data(), bytes.size());
    // A missing file leaves `bytes` empty. This check and the next have to be fatal, because the
    // loop below indexes the golden pixels by the size of the new picture.
    ASSERT_EQ(golden.width, kSize) << GoldenPath() << " is missing: MIREL_UPDATE_GOLDEN_FRAMES=1 writes it";
    ASSERT_EQ(golden.height, kSize);
    double sums[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < picture.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            sums[c] += std::abs(int(picture[i + c]) - int(golden.rgba[i + c]));
    // Each channel is averaged on its own, so a shift in one colour is not diluted by the other
    // two. With 65536 pixels, a mean of 2 allows a summed difference of 131072 per channel.
    for (size_t c = 0; c < 3; ++c)
        EXPECT_LE(sums[c] / double(kSize * kSize), 2.0) << "channel " << c << "; the frame is " << actualPath;
}

// The standard and legacy specular kinds draw with their own built-in shaders, none falling back to
// "Diffuse": the legacy specular kind's highlight (the opaque layer textures give full gloss)
// brightens the near terrain, fully metallic layers of the standard kind lose their diffuse light
// and darken it; a layer with a normal map switches its pass to the normal-mapped variant, which
// bends the light.
TEST_F(TerrainGoldenGLES, TheStandardAndSpecularKindsDrawWithTheirOwnShaders)
{
    if (m_Device == nullptr)
        return;
    ASSERT_TRUE(LoadShaders());
    SetCameraAndLight();
    BuildTerrain(1);
    int cracks = 0;
    const std::vector<uint8_t> diffuse = DrawFrame(cracks);
    ASSERT_EQ(cracks, 0);
    // Of the lower half, the near patches drawn with the splat passes.
    const auto brightness = [](const std::vector<uint8_t>& pixels) {
        // The sum of the three colour channels averaged over the lower half, on a scale of 0 to
        // 765. The buffer has 262144 bytes: the loop covers the first 131072, and size / 8 gives
        // their 32768 pixels.
        double sum = 0.0;
        for (size_t i = 0; i < pixels.size() / 2; i += 4)
            sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
        return sum / double(pixels.size() / 8);
    };

    struct Case
    {
        int32_t kind;
        const char* firstPass;
        const char* baseMap;
        float metallic;
        // The sign gives the direction and the size the least amount: -20 asks the frame to be
        // darker than the diffuse one by more than 20, and 5 asks it to be brighter by more than
        // 5.
        double change;
    };
    const Case cases[] = {{0, "Nature/Terrain/Standard", "Diffuse", 1.0f, -20.0},
                          {2, "Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-Base", 0.0f, 5.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.firstPass);
        delete m_Materials;
        m_Materials = nullptr;
        // Set before the new materials are built, so that they start with this metallic value on
        // every layer.
        for (SplatPrototype& layer : m_Data->GetSplatDatabase().GetSplatPrototypes())
            layer.specularMetallic.w = c.metallic;
        // Capturing starts before the materials are created, so a failed shader lookup in their
        // construction is seen by the check further down.
        LogCapture log;
        m_Materials = new SplatMaterials(m_Data->GetInstanceID(), 0, Terrain::GetShaderNames(c.kind),
                                         ColorRGBA32(255, 255, 255, 255), 0.078125f);
        dynamic_array<Mirel::Material*> passes;
        m_Materials->CollectPassMaterials(passes);
        ASSERT_EQ(passes.size(), 1u);
        ASSERT_NE(passes[0]->GetShader(), nullptr);
        EXPECT_STREQ(passes[0]->GetShader()->GetName(), c.firstPass);
        ASSERT_NE(m_Materials->GetBaseMapMaterial(), nullptr);
        EXPECT_STREQ(m_Materials->GetBaseMapMaterial()->GetShader()->GetName(), c.baseMap);
        const std::vector<uint8_t> frame = DrawFrame(cracks);
        EXPECT_EQ(cracks, 0) << "the kind's passes draw the whole terrain";
        EXPECT_EQ(log.Text().find("Unable to find shaders"), std::string::npos) << log.Text();
        const double change = brightness(frame) - brightness(diffuse);
        EXPECT_TRUE(c.change < 0.0 ? change < c.change : change > c.change) << change;

        // A normal map on the first layer, lit without metal: its pass takes the keyword and draws
        // the bent light.
        for (SplatPrototype& layer : m_Data->GetSplatDatabase().GetSplatPrototypes())
            layer.specularMetallic.w = 0.0f;
        // Metal is back at 0 for both of the next frames, so `flat` and `bent` differ by the
        // normal map alone.
        m_Materials->Update();
        const std::vector<uint8_t> flat = DrawFrame(cracks);
        Texture2D& bumps = Produce<Texture2D>();
        ASSERT_TRUE(bumps.ResizeChecked(16, 16, kTexFormatRGBA32, true));
        std::vector<ColorRGBA32> texels(256);
        // Makes upright stripes four texels wide: columns 0 to 3 and 8 to 11 have red 230, the
        // others 25. Mapped from 0..255 to -1..1 these are about +0.8 and -0.8, strong tilts to
        // opposite sides, while green at 128 stays near 0.
        for (int i = 0; i < 256; ++i)
            texels[size_t(i)] = (i / 4) % 2 == 0 ? ColorRGBA32(230, 128, 150, 255) : ColorRGBA32(25, 128, 150, 255);
        bumps.SetPixels32(0, texels.data(), 256);
        bumps.ApplyWithOptions(true, false);
        m_Data->GetSplatDatabase().GetSplatPrototypes()[0].normalMap = PPtr<Texture2D>(bumps.GetInstanceID());
        m_Materials->Update();
        // `passes` was collected before the update, so this relies on Update changing the existing
        // material rather than replacing it.
        EXPECT_NE(std::string(passes[0]->GetShaderKeywords().c_str()).find("_TERRAIN_NORMAL_MAP"), std::string::npos);
        const std::vector<uint8_t> bent = DrawFrame(cracks);
        EXPECT_EQ(cracks, 0);
        size_t changed = 0;
        // Compares red only, over the whole frame. More than 6553 of the 65536 pixels must move by
        // more than 8.
        for (size_t i = 0; i < bent.size(); i += 4)
            changed += std::abs(int(bent[i]) - int(flat[i])) > 8 ? 1 : 0;
        EXPECT_GT(changed, bent.size() / 4 / 10) << "the normal map bends the light";
        // The prototypes outlive this pass of the loop; a normal map left in place would also
        // light the next kind's first frame, which is compared with the plain diffuse one.
        m_Data->GetSplatDatabase().GetSplatPrototypes()[0].normalMap = PPtr<Texture2D>();
    }
}

namespace
{
constexpr int64_t kDetailWavingPathID = 10803;

// The golden terrain's camera and light over a clear target, with grass drawn as the forward loop
// draws it: one pass applied, the visible patches handed to the draw batcher one after another.
class DetailRendererGLES : public TerrainGoldenGLES
{
};
} // namespace

// Grass patches of one material are batched by the forward loop: every patch of the batch reaches
// the target, not only a patch drawn alone.
TEST_F(DetailRendererGLES, GrassPatchesBatchedTogetherAllDraw)
{
    if (m_Device == nullptr)
        return;
    ASSERT_TRUE(LoadShaders());
    Shader* waving = LoadBuiltinShader(kDetailWavingPathID);
    ASSERT_NE(waving, nullptr);
    ASSERT_TRUE(waving->IsSupported());
    // Added to the fixture's list so that TearDown destroys it. It is not registered with the
    // mapper, as the material below is created from the shader directly.
    m_Shaders.push_back(waving);
    BuildTerrain();
    SetCameraAndLight();

    // Opaque grass quads, 8 x 8 patches of 25 m, two objects in every cell.
    Texture2D& blade = Produce<Texture2D>();
    ASSERT_TRUE(blade.ResizeChecked(4, 4, kTexFormatARGB32, false));
    const std::vector<ColorRGBA32> texels(16, ColorRGBA32(255, 255, 255, 255));
    blade.SetPixels32(0, texels.data(), 16);
    blade.ApplyWithOptions(false, false);
    DetailDatabase& details = m_Data->GetDetailDatabase();
    DetailPrototype grass;
    grass.prototypeTexture = PPtr<Texture2D>(blade.GetInstanceID());
    grass.renderMode = DetailDatabase::kGrassMode;
    grass.minWidth = grass.maxWidth = 2.0f;
    grass.minHeight = grass.maxHeight = 2.0f;
    details.GetDetailPrototypes().push_back(grass);
    // Eight patches a side with eight cells a side each: 200 / 8 gives the 25 m patches, and 8 x 8
    // gives the 64 entries filled below, or 128 objects per patch.
    details.SetResolution(8, 8);
    for (DetailPatch& patch : details.GetPatches())
    {
        patch.layerIndices = {0};
        patch.numberOfObjects.assign(64, 2);
    }
    // Runs after the prototype is added; the atlas read from the database next becomes the
    // material's main texture.
    details.RefreshPrototypes();
    ASSERT_NE(details.GetAtlas(), nullptr);
    Mirel::Material& material = *Mirel::Material::CreateMaterial(*waving, 0);
    m_Made.push_back(&material);
    material.SetTexture(FastPropertyName("_MainTex").index, details.GetAtlas());
    material.SetFloat(FastPropertyName("_Cutoff").index, 0.375f);

    ShaderPropertySheet frame(kMemTempAlloc);
    // The fourth component is the inverse of the squared distance, and `wave` below carries the
    // squared distance itself, 40000. Both come from the same 200 units and should be changed
    // together.
    const float camera[4] = {kCamera.x, kCamera.y, kCamera.z, 1.0f / (200.0f * 200.0f)};
    frame.SetVector(FastPropertyName("_CameraPosition").index, camera, false);
    const float wave[4] = {0.0f, 0.2f, 0.0f, 200.0f * 200.0f};
    frame.SetVector(FastPropertyName("_WaveAndDistance").index, wave, false);
    // Computed after the last value is set, so that the hash covers both vectors.
    frame.ComputeHash();

    // The four patches straight ahead of the camera, each with its own renderer.
    IntermediateRendererList& list = GetRendererScene().GetIntermediateRenderers();
    std::vector<Mesh*> meshes;
    // Columns 3 and 4 cover x from 75 to 125 and rows 1 and 2 cover z from 25 to 75, so the camera
    // at x = 100 looks along the border between the columns.
    for (int32_t z = 1; z <= 2; ++z)
        for (int32_t x = 3; x <= 4; ++x)
        {
            Mesh* mesh = details.CreatePatchMesh(x, z, m_Data->GetHeightmap().GetSize(), DetailDatabase::kGrassMode, 1.0f);
            ASSERT_NE(mesh, nullptr);
            meshes.push_back(mesh);
            // The fixture takes over the mesh. TearDown clears the renderer list first, so no
            // queued renderer outlives its mesh.
            m_Made.push_back(mesh);
            MeshIntermediateRenderer* renderer = CreateMeshIntermediateRenderer(
                Matrix4x4f::Identity(), mesh, PPtr<Mirel::Material>(material.GetInstanceID()), 0, kShadowCastingOff,
                true, 0, nullptr);
            ASSERT_NE(renderer, nullptr);
            // The per-frame values the detail renderer hands every patch.
            renderer->SetPropertyBlock(frame);
        }
    const auto draw = [&](uint32_t first, uint32_t count) {
        m_Device->Clear(kGfxClearAll, kClear, 1.0f, 0);
        // One SetPass serves the whole run, which is valid because all four patches share this
        // material. On failure the lambda returns an empty vector, which the callers check for.
        const ShaderChannelBindings* bindings = material.SetPass(0, m_Context, 0);
        EXPECT_NE(bindings, nullptr);
        if (bindings == nullptr)
            return std::vector<uint8_t>();
        DrawBatcher batcher;
        batcher.Init();
        for (uint32_t i = first; i < first + count; ++i)
        {
            BaseRenderer& renderer = *list.GetNodes()[i].renderer;
            VisibleNode node;
            node.renderer = &renderer;
            node.transformInfo = renderer.GetTransformInfo();
            batcher.AddRenderer(renderer, node, 0, *bindings);
        }
        // Patches still held by the batcher are issued here, so the flush has to come before the
        // pixels are read.
        batcher.Flush();
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kSize, kSize));
        return pixels;
    };
    const auto covered = [](const std::vector<uint8_t>& pixels) {
        size_t drawn = 0;
        for (size_t i = 3; i < pixels.size(); i += 4)
            drawn += pixels[i] != 0 ? 1 : 0;
        return drawn;
    };
    // Guards the node indices 0 to 3 used by `draw`, and shows that creating a renderer also
    // queued it.
    ASSERT_EQ(list.GetCount(), 4u);
    // Each patch alone draws grass; the four together cover at least what the largest alone does,
    // and every pixel a lone patch draws is drawn in the batch too.
    std::vector<uint8_t> together = draw(0, 4);
    ASSERT_FALSE(together.empty());
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> alone = draw(i, 1);
        ASSERT_FALSE(alone.empty());
        // Without a minimum of visible grass the check below would pass for a patch that drew
        // nothing.
        EXPECT_GT(covered(alone), size_t(50)) << "a patch drawn alone shows its grass";
        size_t missing = 0;
        // Compares one way only: the batched frame may have more pixels, since the other three
        // patches add theirs, but none of the lone patch's may be clear in it.
        for (size_t p = 3; p < alone.size(); p += 4)
            missing += alone[p] != 0 && together[p] == 0 ? 1 : 0;
        EXPECT_EQ(missing, 0u) << "pixels of patch " << i << " missing from the batched draw";
    }
}
