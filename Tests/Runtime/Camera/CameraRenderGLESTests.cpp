#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Cameras culled and rendered headless on the OpenGL ES device into their own colour and depth
// surfaces, as a camera's turn in the player renders them; the pixels are read back.

namespace
{
constexpr int32_t kRenderTextureARGB32 = 0;
constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;

class CameraRenderGLESTest : public HeadlessGLES, public testing::WithParamInterface<int32_t>
{
protected:
    static void SetUpTestSuite()
    {
        HeadlessGLES::SetUpTestSuite();
        InitializeCorvanGlobals();
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(kWidth, kHeight);
        CreateCameraManager();
        CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
    }
    static void TearDownTestSuite()
    {
        DestroyJobSystem();
        ReleaseCameraManager();
        ReleaseScreenManager();
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
        CleanupCorvanGlobals();
        HeadlessGLES::TearDownTestSuite();
    }

    void SetUp() override
    {
        HeadlessGLES::SetUp();
        if (IsSkipped())
            return;
        const int32_t level = GetParam();
        if (!MakeContext(level))
            GTEST_SKIP() << "no context at level " << level;
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        {
            LogCapture capture;
            m_Device = CreateGfxDeviceGLES(level == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x, level);
        }
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        m_Color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kWidth, kHeight, 1, 1, kTexDim2D,
                                                     kRenderTextureARGB32, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(0, kWidth, kHeight, 1, kTexDim2D, 2, 0);
        m_Object = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = m_Object->QueryComponent<Camera>();
        RenderSurfaceBase* const colors[1] = {m_Color};
        ASSERT_TRUE(m_Camera->SetTargetBuffers(0, 1, colors, m_Depth, nullptr));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DestroyObjectHighLevel(m_Object);
            DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
            DestroyTempBufferPool();
            LogCapture capture;
            m_Device->SetBackBufferActive();
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
            SetGfxDevice(nullptr);
            MIREL_DELETE(m_Device, kMemGfxDevice);
            m_Device = nullptr;
        }
        HeadlessGLES::TearDown();
    }

    std::vector<uint8_t> ReadPixels()
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
        ImageReference image(kTexFormatRGBA32, kWidth, kHeight, kWidth * 4, pixels.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0));
        return pixels;
    }

    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    GameObject* m_Object = nullptr;
    Camera* m_Camera = nullptr;
};

// A camera with a solid clear reads its background colour back on every pixel of its target.
TEST_P(CameraRenderGLESTest, SolidClearFillsEveryPixel)
{
    // What the surface held before the camera drew.
    m_Device->SetRenderTarget(m_Color, m_Depth);
    m_Device->SetViewport({0, 0, kWidth, kHeight});
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    CameraManager::CullAndRenderCamera(*m_Camera);

    const std::vector<uint8_t> pixels = ReadPixels();
    const int32_t expected[4] = {51, 102, 153, 255};
    int32_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        for (size_t c = 0; c < 4; ++c)
            wrong += std::abs(int32_t(pixels[i + c]) - expected[c]) > 1 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " "
                        << int(pixels[3]);
}

INSTANTIATE_TEST_SUITE_P(Levels, CameraRenderGLESTest, testing::Values(1, 3));
} // namespace
