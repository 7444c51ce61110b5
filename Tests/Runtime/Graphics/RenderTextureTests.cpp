/*
 * Checks three small parts of the graphics runtime with a RecordingGfxDevice, whose list of call
 * names shows what reached the device. Each test sets up its own process-wide state (current
 * device, surface map or upload hooks) and clears it at the end, so that the state does not leak
 * into the next test.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Runtime/Graphics/RenderSurfaceIdMap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

// Without a render texture the device's back-buffer records become the target, unflipped.
TEST(RenderTextureTests, BindingNoRenderTextureBindsTheBackBuffer)
{
    // Runs before this test installs its device, so the call has nothing of the test's to bind and
    // just has to return.
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    RecordingGfxDevice device;
    RenderSurfaceBase* color = device.AllocRenderSurface(true);
    RenderSurfaceBase* depth = device.AllocRenderSurface(false);
    device.SetBackBufferColorDepthSurface(color, depth);
    // Starts as true so that the false expected below has to come from the bind.
    device.SetInvertProjectionMatrix(true);
    SetGfxDevice(&device);
    // Drops the setup calls, among them a SetInvertProjectionMatrix that would otherwise appear in
    // the list compared below.
    device.ClearCalls();
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    EXPECT_EQ(device.CallNames({"SetRenderTargets", "SetInvertProjectionMatrix"}),
              (std::vector<std::string>{"SetRenderTargets", "SetInvertProjectionMatrix"}));
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), device.GetBackBufferDepthSurface());
    EXPECT_EQ(device.GetActiveRenderTargetCount(), 1);
    EXPECT_FALSE(device.GetInvertProjectionMatrix());
    // The device is a local, so the global pointer is cleared before the device is destroyed.
    SetGfxDevice(nullptr);
}

TEST(RenderTextureTests, RenderSurfaceIdMapFindsBySurfaceTexture)
{
    EXPECT_EQ(GetRenderSurfaceIdMap(), nullptr);
    CreateRenderSurfaceIdMap();
    RenderSurfaceIdMap* map = GetRenderSurfaceIdMap();
    ASSERT_NE(map, nullptr);
    RenderSurfaceBase surface{};
    map->Update(5, &surface);
    EXPECT_EQ(map->Find(5), &surface);
    map->Remove(5);
    EXPECT_EQ(map->Find(5), nullptr);
    DestroyRenderSurfaceIdMap();
    EXPECT_EQ(GetRenderSurfaceIdMap(), nullptr);
}

// The device runs the installed queue; a request whose count moved on is done, so a wait returns.
TEST(RenderTextureTests, TheDeviceRunsTheEmptyUploadQueue)
{
    RecordingGfxDevice device;
    InstallAsyncUploadQueue();
    AsyncUploadRequest request;
    request.completionCount = 3;
    // The request carries 3: a count of 2 differs and means done, an equal 3 means still waiting.
    EXPECT_TRUE(AsyncUploadQueue::IsRequestDone(request, 2));
    EXPECT_FALSE(AsyncUploadQueue::IsRequestDone(request, 3));
    device.ProcessAsyncUploads(2, 4);
    device.WaitForAsyncUpload(0, &request, 2, 4);
    device.WaitForAsyncUpload(0, nullptr, 0, 4);
    EXPECT_EQ(device.CallNames(),
              (std::vector<std::string>{"ProcessAsyncUploads", "WaitForAsyncUpload", "WaitForAsyncUpload"}));
    SetAsyncUploadHooks(nullptr);
}
