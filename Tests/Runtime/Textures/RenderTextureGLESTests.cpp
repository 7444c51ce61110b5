#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/CurrentCameraView.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
constexpr int32_t kSize = 64;

// Render textures on the OpenGL ES 3 device over a headless context, with the engine's classes
// registered so that textures get instance ids.
class RenderTextureGLESTests : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        HeadlessGLES::SetUpTestSuite();
        static bool s_ClassesStarted = false;
        if (!s_ClassesStarted)
        {
            s_ClassesStarted = true;
            StartAllEngineClasses();
        }
    }

    void SetUp() override
    {
        HeadlessGLES::SetUp();
        if (IsSkipped())
            return;
        StartDevice(3);
        if (m_Device == nullptr)
            return;
        ASSERT_TRUE(GetGraphicsCaps().supportsRenderTextures);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            LogCapture capture;
            // A test's camera view lived on its stack: forget it before releasing a texture reads it.
            SetCurrentCameraView(nullptr);
            ReleaseGrabTextures();
            m_Pool.DestroyAll();
            GetTempBufferPool().DestroyAll();
            for (RenderTexture* texture : m_Textures)
                DestroySingleObject(texture);
        }
        StopDevice();
        HeadlessGLES::TearDown();
    }

    RenderTexture* Make()
    {
        auto* texture = MIREL_NEW(RenderTexture, kMemTexture, kMemTexture);
        Object::AssignNewInstanceId(*texture);
        texture->ResetToDefaults();
        texture->SetWidth(kSize);
        texture->SetHeight(kSize);
        texture->InitializeAfterLoad(4);
        m_Textures.push_back(texture);
        return texture;
    }

    // The active target's pixels, RGBA bytes from the bottom row.
    std::vector<uint8_t> ReadActive()
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kSize, kSize));
        return pixels;
    }

    // How many pixels differ from the colour by more than 1 in some channel.
    static int32_t CountOff(const std::vector<uint8_t>& pixels, const uint8_t (&color)[4])
    {
        int32_t off = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            for (int c = 0; c < 4; ++c)
            {
                if (std::abs(int(pixels[i + c]) - int(color[c])) > 1)
                {
                    ++off;
                    break;
                }
            }
        }
        return off;
    }

    TempBufferPool m_Pool;
    std::vector<RenderTexture*> m_Textures;
};

// Releasing the active render texture says so and leaves the back buffer active.
TEST_F(RenderTextureGLESTests, ReleasingTheActiveTextureLeavesTheBackBuffer)
{
    RenderTexture* texture = Make();
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(texture, 0, -1, 0));
    ASSERT_TRUE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    LogCapture log;
    texture->ReleaseActiveCheck();
    EXPECT_NE(log.Text().find("Releasing render texture that is set to be RenderTexture.active!"),
              std::string::npos);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

// A named grab pass used twice grabs once: the grabbed texture holds the target's first colour
// even after the target changed, and the second use publishes the same texture again.
TEST_F(RenderTextureGLESTests, NamedGrabPassGrabsOnceAndHoldsTheTargetsPixels)
{
    RenderTexture* target = Make();
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(target, 0, -1, 0));
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);

    CurrentCameraView camera;
    camera.pixelRect = {0, 0, kSize, kSize};
    camera.targetWidth = camera.targetHeight = float(kSize);
    camera.isRendering = true;
    SetCurrentCameraView(&camera);

    auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kGrab);
    const int32_t name = GetPropertyID("_SceneGrab");
    pass->grabTextureName = name;
    ShaderPassContext context;
    EXPECT_EQ(pass->Apply(0, nullptr, context, nullptr), nullptr);
    ShaderPropertySource source;
    const TextureId grabbedID = GetShaderTextureProperty(&context.properties, nullptr, name, 5, source);
    ASSERT_NE(grabbedID, 0u);
    RenderTexture* grabbed = FindRenderTextureByTextureId(grabbedID);
    ASSERT_NE(grabbed, nullptr);
    EXPECT_STREQ(grabbed->GetName(), "GrabPass Temp");
    EXPECT_EQ(grabbed->GetFilterMode(), 1);

    // The target changes; the second use of the name grabs nothing.
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(target, 0, -1, 0));
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    pass->Apply(0, nullptr, context, nullptr);
    EXPECT_EQ(GetGrabTextureCount(), 1);
    EXPECT_EQ(GetShaderTextureProperty(&context.properties, nullptr, name, 5, source), grabbedID);

    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(grabbed, 0, -1, 0));
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_EQ(CountOff(ReadActive(), red), 0);
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(target, 0, -1, 0));
    const uint8_t blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(CountOff(ReadActive(), blue), 0);
    pass->Release();
}
} // namespace
