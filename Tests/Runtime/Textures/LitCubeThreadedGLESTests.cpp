/*
 * Runs one drawing routine against two devices in turn and compares the bytes each returns. The
 * direct device is taken down before the client starts, because the GL context current at that
 * moment is what the second platform is installed with. The shader, the client and its surfaces
 * are held in members, so teardown can still destroy them when an assertion ends the test half
 * way. Loading, drawing and reading back go through whichever device is current, so each phase
 * builds its own objects and destroys them before its device goes.
 */
#include "Runtime/Camera/Drawing/DrawPreparedSubMesh.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ThreadedShaderHooks.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/HeadlessGLESPlatform.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

// The lit, textured cube of the built-in "Standard" shader drawn twice on a headless context:
// on the OpenGL ES device itself, then through a threaded device client whose render worker
// replays everything on its own OpenGL ES device; both read back the same pixels.

namespace
{
constexpr int64_t kStandardPathID = 200;
constexpr int32_t kSize = 16;
constexpr int32_t kRenderTextureARGB32 = 0;
constexpr int32_t kDepthWithStencil = 2;
constexpr uint8_t kTexel[4] = {200, 150, 100, 255};
// Radians: pi / 6, a turn of 30 degrees.
constexpr float kTurn = 0.5235988f;

// Holds the context StartClient finds current, which is then given to InstallMovingGLESPlatform.
Mirel::Host::GLContext* g_Context = nullptr;

// Passed by address to CreateGfxDeviceClient as the maker of the device behind the client; the 3
// matches the version given to StartScene, so both draws use the same level.
GfxDevice* MakeGLES(int32_t renderer)
{
    LogCapture quiet;
    return CreateGfxDeviceGLES(renderer, 3);
}

class LitCubeThreadedGLESTests : public HeadlessGLESScene
{
protected:
    VertexFormatScope m_VertexFormats;

    static void SetUpTestSuite() { StartDrawingSuite({Concrete<Mesh>()}, Mirel::Material::kClassID); }
    static void TearDownTestSuite() { StopSceneSuite(); }

    void SetUp() override { StartScene(3, kSize, kSize, kSurfaceViewport); }
    void TearDown() override
    {
        // Reached with a client only after StartClient got that far; the direct device's objects
        // are handled below, for a test that stopped before StopDirect.
        if (m_Client != nullptr)
            StopClient();
        if (m_Device != nullptr)
        {
            DestroyMade();
            DestroyStandard();
        }
        StopScene();
        // StartClient replaces the platform, so the headless one is put back for whatever runs
        // next.
        InstallHeadlessGLESPlatform();
    }

    // The cube drawn on the current device into its active target, read back whole.
    std::vector<uint8_t> DrawLitCube(GfxDevice& device)
    {
        std::vector<uint8_t> pixels;
        // Loaded on its own, not with the registered built-ins: the scene destroys it itself.
        Shader* standard = m_Standard = LoadBuiltinShader(kStandardPathID);
        EXPECT_TRUE(standard != nullptr && standard->IsSupported());
        // An empty result marks failure; the caller's size assertion then stops the test before a
        // pixel is indexed.
        if (standard == nullptr || !standard->IsSupported())
            return pixels;

        auto& texture = Produce<Texture2D>();
        EXPECT_TRUE(texture.Resize(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
        ImageBuffer level;
        EXPECT_TRUE(texture.GetWritableImage(level, 0, 0));
        // Every texel gets the same colour, so texture coordinates and filtering cannot cause a
        // difference between the two images.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                for (int32_t c = 0; c < 4; ++c)
                    level.GetRowPtr(y)[x * 4 + c] = kTexel[c];
        texture.UploadTexture(false);
        Mirel::Material* material = Mirel::Material::CreateMaterial(*standard, 0);
        m_Made.push_back(material);
        material->SetTexture(GetPropertyID("_MainTex"), &texture);
        Mesh& cube = MakeCube(0.5f, kWoundOutward);

        // These values belong to the device passed in, so they are set again on each call; the
        // second draw cannot inherit them from the first.
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        values.Vector(FindVectorParam("_LightColor0")) = {0.8f, 0.7f, 0.6f, 1};
        values.Vector(FindVectorParam("_WorldSpaceLightPos0")) = {0, 0, -1, 0};
        values.Vector(FindVectorParam("mirel_SHAr")) = {0, 0, 0, 0.2f};
        values.Vector(FindVectorParam("mirel_SHAg")) = {0, 0, 0, 0.25f};
        values.Vector(FindVectorParam("mirel_SHAb")) = {0, 0, 0, 0.1f};

        Matrix4x4f identity;
        identity.SetIdentity();
        Matrix4x4f world;
        const float c = std::cos(kTurn), s = std::sin(kTurn);
        // With c = 0.866 and s = 0.5, a face that pointed along -z now stands 30 degrees from the
        // light direction (0, 0, -1), a cosine of 0.866.
        world.SetAxes(Vector3f(c, 0, -s), Vector3f(0, 1, 0), Vector3f(s, 0, c));
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(world);
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        // The pass comes before the mesh buffers because its bindings supply the channel mask they
        // are prepared with.
        const ShaderChannelBindings* bindings = material->SetPass(0, m_Context, 0);
        EXPECT_NE(bindings, nullptr);
        if (bindings == nullptr)
            return pixels;
        MeshDrawRecord record;
        EXPECT_TRUE(cube.PrepareDrawBuffers(record, bindings->channelMask, nullptr, false));
        // No device is passed here, so the one given to this method must also be the current
        // device; StartClient ensures that with SetGfxDevice.
        DrawPreparedSubMesh(record, cube, *bindings, 0);

        pixels.assign(size_t(kSize) * kSize * 4, 0);
        // Rows are tightly packed: 16 * 4 = 64 bytes each, 1024 bytes in all.
        ImageReference image(kTexFormatRGBA32, kSize, kSize, kSize * 4, pixels.data());
        EXPECT_TRUE(device.ReadbackImage(image, 0, 0, kSize, kSize, 0, 0));
        return pixels;
    }

    // The direct device and what was drawn with it gone; the context stays.
    void StopDirect()
    {
        // Objects go first, while the device they were made on still exists.
        DestroyMade();
        DestroyStandard();
        UnloadPlayerBuiltinResources();
        StopDevice();
    }

    // A threaded client over an OpenGL ES device of its worker, current and drawing into surfaces
    // made through it, with the built-in resources loaded through it.
    bool StartClient()
    {
        g_Context = Mirel::Host::GetCurrentGLContext();
        InstallMovingGLESPlatform(g_Context);
        // As the engine's start installs them: the client packs program values on this thread.
        InstallThreadedShaderHooks(true);
        {
            LogCapture quiet;
            m_ClientDevice = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientThreaded, &MakeGLES);
        }
        // The plain pointer is kept beside the cast one, since it is what StopClient deletes.
        m_Client = dynamic_cast<GfxDeviceClient*>(m_ClientDevice);
        if (m_Client == nullptr || !m_Client->GetWorker()->IsThreaded())
            return false;
        // Must precede LoadPlayerBuiltinResources, which takes no device and so works on the
        // current one.
        SetGfxDevice(m_Client);
        m_ClientColor = m_Client->CreateRenderColorSurface(m_Client->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D,
                                                           kRenderTextureARGB32, 0);
        m_ClientDepth = m_Client->CreateRenderDepthSurface(0, kSize, kSize, 1, kTexDim2D, kDepthWithStencil, 0);
        m_Client->SetRenderTarget(m_ClientColor, m_ClientDepth);
        m_Client->SetViewport({0, 0, kSize, kSize});
        LoadPlayerBuiltinResources();
        return true;
    }
    void StopClient()
    {
        DestroyMade();
        DestroyStandard();
        UnloadPlayerBuiltinResources();
        {
            LogCapture quiet;
            // Either surface may be null if StartClient returned early.
            if (m_ClientColor != nullptr)
                m_Client->DestroyRenderSurface(m_ClientColor);
            if (m_ClientDepth != nullptr)
                m_Client->DestroyRenderSurface(m_ClientDepth);
            // Lets the queued work, including the surface destruction above, finish before the
            // client is deleted.
            m_Client->FinishRendering();
        }
        SetGfxDevice(nullptr);
        MIREL_DELETE(m_ClientDevice, kMemGfxDevice);
        m_ClientDevice = nullptr;
        m_Client = nullptr;
        m_ClientColor = nullptr;
        m_ClientDepth = nullptr;
        InstallThreadedShaderHooks(false);
    }

    void DestroyStandard()
    {
        if (m_Standard != nullptr)
            DestroySingleObject(m_Standard);
        // Cleared so that a second call, as from TearDown after StopDirect, does nothing.
        m_Standard = nullptr;
    }

    Shader* m_Standard = nullptr;
    ShaderPassContext m_Context;
    GfxDevice* m_ClientDevice = nullptr;
    GfxDeviceClient* m_Client = nullptr;
    RenderSurfaceBase* m_ClientColor = nullptr;
    RenderSurfaceBase* m_ClientDepth = nullptr;
};
} // namespace

TEST_F(LitCubeThreadedGLESTests, TheCubeDrawnThroughTheRenderWorkerReadsBackTheDirectPixels)
{
    if (m_Device == nullptr)
        return;
    const std::vector<uint8_t> direct = DrawLitCube(*m_Device);
    // Also guards the centre lookup below against an empty image.
    ASSERT_EQ(direct.size(), size_t(kSize) * kSize * 4);
    // The lit face covers the centre.
    ASSERT_GT(PixelAt(direct, kSize, kSize / 2, kSize / 2)[0], 100);
    StopDirect();

    ASSERT_TRUE(StartClient());
    const std::vector<uint8_t> threaded = DrawLitCube(*m_Client);
    ASSERT_EQ(threaded.size(), direct.size());
    // Holds the largest difference in any one channel: 200 against 202 gives 2 and fails, 200
    // against 201 passes. The centre pixel is held to exact equality afterwards.
    int32_t worst = 0;
    for (size_t i = 0; i < direct.size(); ++i)
        worst = std::max(worst, std::abs(int32_t(threaded[i]) - int32_t(direct[i])));
    EXPECT_LE(worst, 1);
    EXPECT_EQ(PixelAt(threaded, kSize, kSize / 2, kSize / 2), PixelAt(direct, kSize, kSize / 2, kSize / 2));
}
