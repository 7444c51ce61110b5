#include "Runtime/GfxDevice/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"

#include "GLESTestSupport.h"
#include "HeadlessGLESPlatform.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr int32_t kSize = 32;
constexpr int32_t kRenderTextureARGB32 = 0;

Mirel::Host::GLContext* g_Context = nullptr;

GfxDevice* MakeGLES(int32_t renderer)
{
    LogCapture quiet;
    return CreateGfxDeviceGLES(renderer, 3);
}

class ThreadedClientGLES : public HeadlessGLES
{
protected:
    void TearDown() override
    {
        InstallHeadlessGLESPlatform();
        HeadlessGLES::TearDown();
    }

    // A frame of clears through the device given into targets made on the backend (bound once the
    // frame has begun), the target read back.
    static std::vector<uint8_t> DrawFrame(GfxDevice& device, GfxDevice& backend, GfxDeviceClient* client)
    {
        device.BeginFrame();
        if (client != nullptr)
            client->AcquireContextOwnership();
        RenderSurfaceBase* color = backend.CreateRenderColorSurface(backend.CreateTextureID(), kSize, kSize, 1, 1,
                                                                    kTexDim2D, kRenderTextureARGB32, 0);
        RenderSurfaceBase* depth = backend.CreateRenderDepthSurface(0, kSize, kSize, 1, kTexDim2D, 2, 0);
        backend.SetRenderTarget(color, depth);
        if (client != nullptr)
            client->ReleaseContextOwnership();

        device.SetViewport({0, 0, kSize, kSize});
        device.Clear(kGfxClearAll, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
        device.SetScissorRect({4, 8, 12, 6});
        device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f), 1.0f, 0);
        device.DisableScissor();
        device.EndFrame();
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0);
        ImageReference image(kTexFormatRGBA32, kSize, kSize, kSize * 4, pixels.data());
        EXPECT_TRUE(device.ReadbackImage(image, 0, 0, kSize, kSize, 0, 0));

        if (client != nullptr)
            client->AcquireContextOwnership();
        LogCapture quiet;
        backend.DestroyRenderSurface(color);
        backend.DestroyRenderSurface(depth);
        if (client != nullptr)
            client->ReleaseContextOwnership();
        return pixels;
    }
};

TEST_F(ThreadedClientGLES, ThreadedFrameReadsBackTheDirectPixels)
{
    if (!MakeContext(3))
        GTEST_SKIP() << "no OpenGL ES 3 context";
    g_Context = Mirel::Host::GetCurrentGLContext();
    InstallMovingGLESPlatform(g_Context);
    if (GetTextureIdMap() == nullptr)
        CreateTextureIdMap();

    GfxDevice* direct = MakeGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(direct, nullptr);
    SetGfxDevice(direct);
    const std::vector<uint8_t> expected = DrawFrame(*direct, *direct, nullptr);
    SetGfxDevice(nullptr);
    MIREL_DELETE(direct, kMemGfxDevice);
    // The scissored clear shows, and so does the full one around it.
    ASSERT_EQ(expected[(size_t(10) * kSize + 6) * 4], 255);
    ASSERT_EQ(expected[0], 51);

    GfxDevice* device = nullptr;
    {
        LogCapture quiet;
        device = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientThreaded, &MakeGLES);
    }
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->GetWorker()->IsThreaded());
    SetGfxDevice(client);
    const std::vector<uint8_t> threaded = DrawFrame(*client, *client->GetBackendDevice(), client);
    SetGfxDevice(nullptr);
    MIREL_DELETE(device, kMemGfxDevice);
    EXPECT_EQ(Mirel::Host::GetCurrentGLContext(), g_Context);
    EXPECT_EQ(threaded, expected);
}
} // namespace
