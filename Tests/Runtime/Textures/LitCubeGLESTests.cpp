#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageDecoder.h"
#include "Runtime/Image/ImageEncoder.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Camera/Drawing/DrawPreparedSubMesh.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

// A lit, textured cube drawn headless: a mesh in device buffers, a material of the built-in
// "Standard" shader whose main texture came from a PNG, one directional light in the device's
// built-in values; the centre pixel read back is the texel times (ambient + N.L x light), as the
// test computes it.

namespace
{
constexpr int64_t kStandardPathID = 200;
// The texel every texel of the texture holds, the light and the ambient.
constexpr uint8_t kTexel[4] = {200, 150, 100, 255};
constexpr float kLightColour[3] = {0.8f, 0.7f, 0.6f};
constexpr float kAmbient[3] = {0.2f, 0.25f, 0.1f};
// The cube turns this far about y; the light shines along +z (towards the viewer's far side), so
// the face that looks at the viewer gets N.L = cos of the turn.
constexpr float kTurn = 0.5235988f;

class LitCubeGLESTests : public HeadlessGLESScene, public testing::WithParamInterface<int32_t>
{
protected:
    static constexpr int32_t kSize = 16;
    // The cube's vertex format and declarations, for this test's device only.
    VertexFormatScope m_VertexFormats;

    static void SetUpTestSuite()
    {
        // The mesh besides the classes the shader, the material and the texture need.
        StartDrawingSuite({Concrete<Mesh>()}, Mirel::Material::kClassID);
    }
    static void TearDownTestSuite() { StopSceneSuite(); }

    void SetUp() override { StartScene(GetParam(), kSize, kSize, kSurfaceViewport); }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DestroyMade();
            if (m_Standard != nullptr)
                DestroySingleObject(m_Standard);
        }
        StopScene();
    }

    Shader* LoadStandard()
    {
        m_Standard = LoadBuiltinShader(kStandardPathID);
        return m_Standard != nullptr && m_Standard->IsSupported() ? m_Standard : nullptr;
    }

    // A 4 x 4 texture of one texel, through a PNG and the engine's decoder.
    Texture2D* MakePNGTexture()
    {
        ImageBuffer source;
        source.Allocate(4, 4, kTexFormatRGBA32);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                std::copy(std::begin(kTexel), std::end(kTexel), source.GetRowPtr(y) + x * 4);
        dynamic_array<uint8_t> png;
        EXPECT_TRUE(EncodeImageToPNG(source, png));
        source.FreePixels();
        auto* texture = &Produce<Texture2D>();
        EXPECT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
        PngDecoder decoder;
        ImageDecoder::SetMemoryInput(decoder, png.data(), png.size());
        ImageBuffer level;
        EXPECT_TRUE(texture->GetWritableImage(level, 0, 0));
        decoder.Decode(level.GetImageData(), level.GetRowBytes(), true, kTexFormatRGBA32);
        EXPECT_FALSE(decoder.HasFailed());
        return texture;
    }

    void SetLight()
    {
        BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
        values.Vector(FindVectorParam("_LightColor0")) = {kLightColour[0], kLightColour[1], kLightColour[2], 1};
        values.Vector(FindVectorParam("_WorldSpaceLightPos0")) = {0, 0, -1, 0};
        // The ambient is the probe's constant term, as the forward base pass sets it.
        values.Vector(FindVectorParam("mirel_SHAr")) = {0, 0, 0, kAmbient[0]};
        values.Vector(FindVectorParam("mirel_SHAg")) = {0, 0, 0, kAmbient[1]};
        values.Vector(FindVectorParam("mirel_SHAb")) = {0, 0, 0, kAmbient[2]};
    }

    void DrawCube(Mesh& mesh, Mirel::Material& material)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        Matrix4x4f world;
        const float c = std::cos(kTurn), s = std::sin(kTurn);
        world.SetAxes(Vector3f(c, 0, -s), Vector3f(0, 1, 0), Vector3f(s, 0, c));
        m_Device->SetProjectionMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(world);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        const ShaderChannelBindings* bindings = material.SetPass(0, m_Context, 0);
        ASSERT_NE(bindings, nullptr);
        MeshDrawRecord record;
        ASSERT_TRUE(mesh.PrepareDrawBuffers(record, bindings->channelMask, nullptr, false));
        DrawPreparedSubMesh(record, mesh, *bindings, 0);
    }

    std::array<int32_t, 4> Centre()
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kSize, kSize));
        return PixelAt(pixels, kSize, kSize / 2, kSize / 2);
    }

    // The texel lit as the shader lights it: the face towards the viewer has the turned -z normal.
    static std::array<int32_t, 4> Expected()
    {
        const float nDotL = std::cos(kTurn);
        std::array<int32_t, 4> e{};
        for (int32_t i = 0; i < 3; ++i)
        {
            const float lit = float(kTexel[i]) / 255.0f * (kAmbient[i] + nDotL * kLightColour[i]);
            e[size_t(i)] = int32_t(std::lround(std::min(lit, 1.0f) * 255.0f));
        }
        e[3] = kTexel[3];
        return e;
    }

    Shader* m_Standard = nullptr;
    ShaderPassContext m_Context;
};
} // namespace

TEST_P(LitCubeGLESTests, TheCentreIsTheTexelLitByTheLightOverTheAmbient)
{
    Shader* standard = LoadStandard();
    ASSERT_NE(standard, nullptr);
    Texture2D* texture = MakePNGTexture();
    texture->UploadTexture(false);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*standard, 0);
    m_Made.push_back(material);
    material->SetTexture(GetPropertyID("_MainTex"), texture);
    Mesh* cube = &MakeCube(0.5f, kWoundOutward);
    SetLight();
    DrawCube(*cube, *material);
    const std::array<int32_t, 4> centre = Centre();
    const std::array<int32_t, 4> expected = Expected();
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(centre[c], expected[c], 2) << "channel " << c;
}

// The same texture streamed: its pixels in a stream file of the data folder, read and uploaded by
// the upload queue while the load waits, and the same pixel comes back.
TEST_P(LitCubeGLESTests, AStreamedTextureLightsTheSamePixel)
{
    Shader* standard = LoadStandard();
    ASSERT_NE(standard, nullptr);
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    SetCurrentDirectoryPath(folder.PathOf("").c_str());
    const bool madeReadManager = GetAsyncReadManager() == nullptr;
    if (madeReadManager)
        CreateAsyncReadManager();
    RuntimeCallbackRegistry runtime;
    RegisterAsyncUploadQueueModule(runtime);
    runtime.RunInitializeCallbacks();
    InstallAsyncUploadQueue();

    // Stored as the content builder stores a streamed texture: the pixels in "cube.resS", the
    // texture unreadable and without them.
    Texture2D* source = MakePNGTexture();
    const SharedTextureData& pixels = *source->GetSharedData();
    {
        std::ofstream out(folder.PathOf("cube.resS"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(pixels.GetData()), std::streamsize(pixels.GetImageSize()));
    }
    source->GetStreamData().size = uint32_t(pixels.GetImageSize());
    source->GetStreamData().path = "cube.resS";
    source->SetIsReadable(false);
    source->ReleaseData();
    dynamic_array<uint8_t> stored;
    {
        MemoryCacheWriter sink(stored);
        BinaryWriteTransfer write(kNoTransferOptions);
        write.Begin(sink);
        source->TransferWrite(write);
        ASSERT_TRUE(write.Finish());
    }
    auto* streamed = &Produce<Texture2D>();
    {
        MemoryCacheReader reader(stored);
        BinaryReadTransfer read(kReadWriteFromSerializedFile, kMemDefault);
        read.Init(reader, 0, stored.size());
        streamed->TransferRead(read);
        ASSERT_FALSE(read.IsCorrupted());
    }
    EXPECT_EQ(streamed->GetSharedData(), nullptr);
    streamed->PrepareAfterLoadThreaded();
    streamed->InitializeAfterLoad(0);
    EXPECT_TRUE(streamed->IsUploaded());

    Mirel::Material* material = Mirel::Material::CreateMaterial(*standard, 0);
    m_Made.push_back(material);
    material->SetTexture(GetPropertyID("_MainTex"), streamed);
    Mesh* cube = &MakeCube(0.5f, kWoundOutward);
    SetLight();
    DrawCube(*cube, *material);
    const std::array<int32_t, 4> centre = Centre();
    const std::array<int32_t, 4> expected = Expected();
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(centre[c], expected[c], 2) << "channel " << c;

    SetAsyncUploadHooks(nullptr);
    runtime.RunCleanupCallbacks();
    if (madeReadManager)
        DestroyAsyncReadManager();
    ClearCurrentDirectory();
}

INSTANTIATE_TEST_SUITE_P(Levels, LitCubeGLESTests, testing::Values(1, 3));
