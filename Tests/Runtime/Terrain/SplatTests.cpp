#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"

#include <gtest/gtest.h>

#include <vector>

// The splat layers' alpha textures and base maps, and the materials a terrain draws them with.
namespace
{
// One splat shader stands in for all three: the fallback name every kind reaches.
constexpr const char* kSplatShader = R"(Shader "Diffuse" {
    Properties {
        _Control ("Control", 2D) = "red" {}
        _Splat0 ("Layer 0", 2D) = "white" {}
        _Splat1 ("Layer 1", 2D) = "white" {}
        _Splat2 ("Layer 2", 2D) = "white" {}
        _Splat3 ("Layer 3", 2D) = "white" {}
        _MainTex ("Base", 2D) = "white" {}
    }
    SubShader { Pass {
        Program "vp" { SubProgram { GpuProgramIndex 0 } }
        Program "fp" { SubProgram { GpuProgramIndex 1 } } } }
})";

// A program record of the GLSL level the recording device runs at.
std::vector<uint8_t> PlainProgram()
{
    BinaryRecordWriting::Bytes record;
    record.Header(4).Word(0).Text("code").Word(0).Word(0).Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

class SplatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        savedApiLevel = GetGraphicsCaps().gles.apiLevel;
        GetGraphicsCaps().gles.apiLevel = 2;
        data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        data->GetHeightmap().SetResolution(0);
        data->GetHeightmap().SetScale(Vector3f(4.0f, 1.0f, 4.0f));
        database().SetAlphamapResolution(8);
        database().SetBaseMapResolution(16);
    }
    void TearDown() override
    {
        delete materials;
        for (Object* object : objects)
            DestroySingleObject(object);
        data->GetSplatDatabase().Cleanup();
        DestroySingleObject(data);
        if (mapper != nullptr)
        {
            SetGlobalManager(kManagerScriptMapper, nullptr);
            DestroySingleObject(mapper);
        }
        GetGraphicsCaps().gles.apiLevel = savedApiLevel;
        SetGfxDevice(nullptr);
    }
    SplatDatabase& database() { return data->GetSplatDatabase(); }

    void AddLayers(int count)
    {
        for (int i = 0; i < count; ++i)
            database().GetSplatPrototypes().push_back(SplatPrototype());
    }
    Shader* InstallShader()
    {
        mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGlobalManager(kManagerScriptMapper, mapper);
        auto* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        objects.push_back(shader);
        shader->GetSubProgramBlob() = BinaryRecordWriting::Blob({PlainProgram(), PlainProgram()});
        if (!shader->SetScriptAndParse(kSplatShader))
            return nullptr;
        mapper->AddShader(*shader, core::string("Diffuse"));
        return shader;
    }
    std::vector<ColorRGBA32> Pixels(const Texture2D& texture) const
    {
        std::vector<ColorRGBA32> pixels(size_t(texture.GetWidth()) * size_t(texture.GetHeight()));
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), int32_t(pixels.size())));
        return pixels;
    }

    // Runs the splat shader's programs at OpenGL ES 3.0.
    ShaderTreeTesting::ProgramRecordingDevice device;
    int32_t savedApiLevel = 0;
    TerrainData* data = nullptr;
    ScriptMapper* mapper = nullptr;
    SplatMaterials* materials = nullptr;
    std::vector<Object*> objects;
};
class SplatDatabaseTest : public SplatTest
{
};
class SplatMaterialsTest : public SplatTest
{
};
} // namespace

// Five layers need two alpha textures: the first carries all weight on layer 0, the second none.
TEST_F(SplatDatabaseTest, CreatesOneAlphaTexturePerFourLayers)
{
    AddLayers(5);
    database().CreateMissingAlphaTextures();
    ASSERT_EQ(database().GetAlphaTextureCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        Texture2D* texture = database().GetAlphaTexture(i);
        ASSERT_NE(texture, nullptr);
        objects.push_back(texture);
        EXPECT_EQ(texture->GetWidth(), 8);
        const ColorRGBA32 expected = i == 0 ? ColorRGBA32(255, 0, 0, 0) : ColorRGBA32(0, 0, 0, 0);
        for (const ColorRGBA32& pixel : Pixels(*texture))
            ASSERT_EQ(pixel, expected) << i;
    }
    dynamic_array<uint8_t> weights;
    database().ReadAlphamaps(weights);
    ASSERT_EQ(weights.size(), size_t(8 * 8 * 5));
    EXPECT_EQ(weights[0], 255);
    for (size_t l = 1; l < 5; ++l)
        EXPECT_EQ(weights[l], 0) << l;
}

TEST_F(SplatDatabaseTest, WithoutLayersMakesWhiteBaseAndZeroMetallicMaps)
{
    database().RecalculateBaseMap();
    Texture2D* base = database().GetBaseMap();
    Texture2D* metallic = database().GetMetallicMap();
    ASSERT_NE(base, nullptr);
    ASSERT_NE(metallic, nullptr);
    EXPECT_EQ(base->GetWidth(), 16);
    EXPECT_EQ(metallic->GetWidth(), 4) << "min(alpha-map resolution, base-map resolution / 4)";
    for (const ColorRGBA32& pixel : Pixels(*base))
        ASSERT_EQ(pixel, ColorRGBA32(255, 255, 255, 255));
    for (const ColorRGBA32& pixel : Pixels(*metallic))
        ASSERT_EQ(pixel, ColorRGBA32(0, 0, 0, 0));
    EXPECT_FALSE(database().IsBaseMapDirty());
}

// A layer without a texture blends as white by its weight: a full weight gives white, less
// weight a darker base.
TEST_F(SplatDatabaseTest, BlendsMissingTexturesAsWhiteByWeight)
{
    AddLayers(1);
    database().CreateMissingAlphaTextures();
    objects.push_back(database().GetAlphaTexture(0));
    database().RecalculateBaseMap();
    const std::vector<ColorRGBA32> pixels = Pixels(*database().GetBaseMap());
    // (255 * 255) >> 8 = 254 per channel.
    EXPECT_EQ(pixels[0], ColorRGBA32(254, 254, 254, 254));
}

// The base and metallic maps are objects of their own: destroyed by someone else (as the engine's
// final clean-up destroys every object in turn), they are neither handed out nor destroyed again,
// and are made anew when next asked for.
TEST_F(SplatDatabaseTest, MapsDestroyedElsewhereAreForgottenAndMadeAgain)
{
    database().RecalculateBaseMap();
    Texture2D* base = database().GetBaseMap();
    Texture2D* metallic = database().GetMetallicMap();
    ASSERT_NE(base, nullptr);
    ASSERT_NE(metallic, nullptr);
    const InstanceID baseID = base->GetInstanceID();
    DestroySingleObject(base);
    DestroySingleObject(metallic);
    EXPECT_EQ(database().GetMetallicMap(), nullptr);
    Texture2D* again = database().GetBaseMap();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), baseID);
    EXPECT_EQ(DereferenceInstanceID(again->GetInstanceID()), again);
    ASSERT_NE(database().GetMetallicMap(), nullptr);
    EXPECT_EQ(Pixels(*again)[0], ColorRGBA32(255, 255, 255, 255));
    // Gone again before the clean-up: the clean-up leaves them alone.
    DestroySingleObject(again);
    DestroySingleObject(database().GetMetallicMap());
    database().Cleanup();
    EXPECT_EQ(database().GetMetallicMap(), nullptr);
}

// A loaded terrain data makes its missing alpha textures and its base maps before its users are
// told to rebuild: the first frame draws with them.
TEST_F(SplatDatabaseTest, LoadMakesTheAlphaTexturesAndBaseMapsBeforeTheUsersHear)
{
    AddLayers(5);
    data->InitializeAfterLoad(0);
    ASSERT_EQ(database().GetAlphaTextureCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(database().GetAlphaTexture(i), nullptr) << i;
        objects.push_back(database().GetAlphaTexture(i));
    }
    EXPECT_FALSE(database().IsBaseMapDirty());
    ASSERT_NE(database().GetMetallicMap(), nullptr);
    EXPECT_EQ(database().GetMetallicMap()->GetWidth(), 4);
}

// On the loading thread the maps are blended only from textures already there, and are handed out
// once the load gave them ids; an alpha texture the load makes afterwards has them blended again.
TEST_F(SplatDatabaseTest, MapsBlendedOnTheLoadingThreadWaitForTheirIdsAndFollowAlphaTexturesMadeAfter)
{
    auto* layer = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(layer);
    layer->ResetToDefaults();
    ASSERT_TRUE(layer->ResizeChecked(4, 4, kTexFormatRGBA32, false));
    const std::vector<ColorRGBA32> colour(16, ColorRGBA32(200, 100, 50, 255));
    layer->SetPixels32(0, colour.data(), 16);
    AddLayers(1);

    // A layer texture that is not there leaves everything to the main thread.
    database().PrepareAfterLoadThreaded();
    EXPECT_TRUE(database().IsBaseMapDirty());
    EXPECT_EQ(database().GetMetallicMap(), nullptr);

    database().GetSplatPrototypes()[0].texture = PPtr<Texture2D>(layer->GetInstanceID());
    database().PrepareAfterLoadThreaded();
    EXPECT_FALSE(database().IsBaseMapDirty());
    EXPECT_EQ(database().GetBaseMap(), nullptr) << "no id before the load is set up";
    EXPECT_EQ(database().GetMetallicMap(), nullptr);

    // The load makes the missing alpha texture (all weight on the layer): blended anew, not the
    // weightless maps of the loading thread.
    data->InitializeAfterLoad(0);
    ASSERT_EQ(database().GetAlphaTextureCount(), 1);
    objects.push_back(database().GetAlphaTexture(0));
    EXPECT_FALSE(database().IsBaseMapDirty());
    Texture2D* base = database().GetBaseMap();
    ASSERT_NE(base, nullptr);
    EXPECT_NE(base->GetInstanceID(), 0);
    EXPECT_EQ(DereferenceInstanceID(base->GetInstanceID()), base);
    EXPECT_EQ(base->GetHideFlags(), 61u);
    ASSERT_NE(database().GetMetallicMap(), nullptr);
    // (c * 255) >> 8 per channel.
    EXPECT_EQ(Pixels(*base)[0], ColorRGBA32(199, 99, 49, 254));
}

// Five layers give two pass materials; the second clears the layers it lacks; with no layers
// still one.
TEST_F(SplatMaterialsTest, MakeOnePassPerAlphaTexture)
{
    ASSERT_NE(InstallShader(), nullptr);
    AddLayers(5);
    database().CreateMissingAlphaTextures();
    for (int i = 0; i < database().GetAlphaTextureCount(); ++i)
        objects.push_back(database().GetAlphaTexture(i));
    materials = new SplatMaterials(data->GetInstanceID(), 0, Terrain::GetShaderNames(1), ColorRGBA32(127, 127, 127, 255),
                                   0.078125f);
    dynamic_array<Mirel::Material*> passes;
    materials->CollectPassMaterials(passes);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_GT(passes[1]->GetActualRenderQueue(), passes[0]->GetActualRenderQueue());
    EXPECT_NE(materials->GetBaseMapMaterial(), nullptr);

    database().GetSplatPrototypes().clear();
    database().GetAlphaTextures().clear();
    materials->Update();
    passes.clear();
    materials->CollectPassMaterials(passes);
    EXPECT_EQ(passes.size(), 1u);
}
