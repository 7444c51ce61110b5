#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Player/PlayerRendering.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CameraTurnEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
        CreateCameraManager();
        CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
    }
    void TearDown() override
    {
        DestroyJobSystem();
        ReleaseCameraManager();
        ReleaseScreenManager();
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new CameraTurnEnvironment);

class CameraTurn : public testing::Test
{
protected:
    void SetUp() override
    {
        backBuffer = device.AllocRenderSurface(true);
        backBuffer->width = 1024;
        backBuffer->height = 768;
        device.SetBackBufferColorDepthSurface(backBuffer, nullptr);
        SetGfxDevice(&device);
        object = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = object->QueryComponent<Camera>();
        device.ClearCalls();
    }
    void TearDown() override
    {
        DestroyObjectHighLevel(object);
        SetGfxDevice(nullptr);
    }
    RecordingGfxDevice device;
    RenderSurfaceBase* backBuffer = nullptr;
    GameObject* object = nullptr;
    Camera* camera = nullptr;
};

const std::vector<std::string> kTurnCalls = {"SetRenderTargets", "SetViewport", "SetScissorRect", "DisableScissor",
                                             "Clear"};

// A camera's turn culls and renders it: the target bound, the viewport at the pixel rect, and the
// clear of its clear flags kept inside the pixel rect by a scissor that is switched off after.
TEST_F(CameraTurn, ClearsItsPixelRectByItsClearFlags)
{
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0, 0.5f, 1});
    camera->SetBackgroundColor(ColorRGBAf{0.25f, 0.5f, 0.75f, 1});
    struct Case
    {
        uint32_t flags;
        const char* mask;
    };
    const Case cases[] = {{1, "7"}, {2, "7"}, {3, "6"}, {9, "7"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        device.ClearCalls();
        camera->SetClearFlags(c.flags);
        CameraManager::CullAndRenderCamera(*camera);
        EXPECT_EQ(device.CallNames(kTurnCalls), (std::vector<std::string>{"SetRenderTargets", "SetViewport",
                                                                          "SetScissorRect", "Clear", "DisableScissor"}));
        EXPECT_EQ(device.GetViewport(), (RectInt{512, 0, 512, 768}));
        EXPECT_EQ(device.CallsOf("SetScissorRect").at(0).arguments, device.CallsOf("SetViewport").at(0).arguments);
        EXPECT_EQ(device.CallsOf("Clear").at(0).arguments, std::string(c.mask) + ", (0.25 0.5 0.75 1), 1, 0");
        EXPECT_FALSE(device.IsScissorEnabled());
    }

    // Nothing to clear: only the target and the viewport.
    device.ClearCalls();
    camera->SetClearFlags(Camera::kClearNothing);
    CameraManager::CullAndRenderCamera(*camera);
    EXPECT_EQ(device.CallNames(kTurnCalls), (std::vector<std::string>{"SetRenderTargets", "SetViewport"}));
}

// An off-screen camera clears its own surfaces; one whose target texture does not resolve draws
// into the back buffer.
TEST_F(CameraTurn, OffscreenCameraClearsItsOwnTarget)
{
    RenderSurfaceBase* color = device.AllocRenderSurface(true);
    color->width = 128;
    color->height = 64;
    RenderSurfaceBase* const colors[1] = {color};
    ASSERT_TRUE(camera->SetTargetBuffers(0, 1, colors, nullptr, nullptr));
    camera->SetClearFlags(Camera::kClearSolidColor);
    // Surfaces other than the back buffer are bound only on a device that renders to textures.
    struct RenderTextureSupport
    {
        bool saved = GetGraphicsCaps().supportsRenderTextures;
        RenderTextureSupport() { GetGraphicsCaps().supportsRenderTextures = true; }
        ~RenderTextureSupport() { GetGraphicsCaps().supportsRenderTextures = saved; }
    } support;
    CameraManager::CullAndRenderCamera(*camera);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 128, 64}));
    EXPECT_EQ(device.CallsOf("Clear").size(), 1u);

    device.ClearCalls();
    camera->SetTargetTexture(99);
    CameraManager::CullAndRenderCamera(*camera);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
}
// A frame: the off-screen cameras into their own targets first, then each display's clear with its
// cameras over it, and the overlays on the whole back buffer again.
TEST_F(CameraTurn, AFrameDrawsOffscreenCamerasBeforeTheDisplaysCameras)
{
    CameraManager& manager = GetCameraManager();
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0, 0.5f, 1});
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf{0, 1, 0, 1});
    GameObject& offscreenObject = CreateGameObject("Offscreen", "Transform", "Camera", nullptr);
    Camera& offscreen = *offscreenObject.QueryComponent<Camera>();
    offscreen.SetDepth(-10.0f);
    offscreen.SetClearFlags(Camera::kClearDepthOnly);
    EXPECT_EQ(manager.GetOnScreenCameras().size(), 2u);

    // Its own surface moves the camera to the off-screen list.
    RenderSurfaceBase* color = device.AllocRenderSurface(true);
    color->width = 32;
    color->height = 16;
    RenderSurfaceBase* const colors[1] = {color};
    ASSERT_TRUE(offscreen.SetTargetBuffers(0, 1, colors, nullptr, nullptr));
    EXPECT_EQ(manager.GetOnScreenCameras(), (std::vector<InstanceID>{camera->GetInstanceID()}));
    EXPECT_EQ(manager.GetOffScreenCameras(), (std::vector<InstanceID>{offscreen.GetInstanceID()}));

    device.ClearCalls();
    RenderAllDisplays();
    const std::vector<GfxDeviceCall> clears = device.CallsOf("Clear");
    ASSERT_EQ(clears.size(), 3u);
    EXPECT_EQ(clears[0].arguments.substr(0, 2), "6,") << "the off-screen camera, depth only";
    EXPECT_EQ(clears[1].arguments.substr(0, 16), "7, (0 0 0 1), 1,") << "the display";
    EXPECT_EQ(clears[2].arguments.substr(0, 16), "7, (0 1 0 1), 1,") << "the on-screen camera";
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 1024, 768}));

    // Back to the back buffer: on screen again. The camera keeps no back-buffer record, which a
    // rebuilt screen would free under it.
    offscreen.SetTargetTexture(0);
    EXPECT_TRUE(manager.GetOffScreenCameras().empty());
    EXPECT_EQ(offscreen.GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(offscreen.GetTargetDepthBuffer(), nullptr);
    DestroyObjectHighLevel(&offscreenObject);
}

// A camera's own intermediate renderers go once a frame and when it is disabled.
TEST_F(CameraTurn, IntermediateRenderersGoEachFrameAndOnDisable)
{
    int destroyed = 0;
    camera->GetIntermediateRenderers().Add(
        new RendererTesting::TestRenderer(kRendererIntermediate, &destroyed));
    GetCameraManager().ClearIntermediateRenderers();
    EXPECT_EQ(destroyed, 1);
    camera->GetIntermediateRenderers().Add(
        new RendererTesting::TestRenderer(kRendererIntermediate, &destroyed));
    camera->SetEnabled(false);
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(GetCameraManager().GetOnScreenCameras().empty());
}
} // namespace
