#include "Runtime/GfxDevice/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"

#include "GLESTestSupport.h"
#include "HeadlessGLESPlatform.h"

#include <algorithm>
#include <cstdint>
#include <utility>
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

    // The test's OpenGL ES 3 context, current, on a platform that hands it to the render worker and
    // back; false when there is none.
    bool UseMovingContext()
    {
        if (!MakeContext(3))
            return false;
        g_Context = Mirel::Host::GetCurrentGLContext();
        InstallMovingGLESPlatform(g_Context);
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        return true;
    }

    // A device client with its render worker over an OpenGL ES 3 backend; null when none is made.
    static GfxDeviceClient* MakeThreadedClient()
    {
        LogCapture quiet;
        return dynamic_cast<GfxDeviceClient*>(
            CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientThreaded, &MakeGLES));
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

// A sparse texture of 8 x 8 made through the device given, one tile uploaded with a colour of
// its own and read back from the backend's texture: the tile size, and the texel at the tile's
// corner.
struct SparseTileResult
{
    std::pair<int32_t, int32_t> tile;
    std::vector<uint8_t> texel;
};

SparseTileResult UploadSparseTile(GfxDevice& device, GfxDeviceGLES& backend, GfxDeviceClient* client)
{
    constexpr int32_t kSide = 8;
    SparseTileResult result;
    const TextureId id = backend.CreateTextureID();
    result.tile = device.CreateSparseTexture(id, kSide, kSide, kTexFormatRGBA32, 1);
    const int32_t tileWidth = std::clamp(result.tile.first, 1, kSide);
    const int32_t tileHeight = std::clamp(result.tile.second, 1, kSide);
    // The second tile across when there is one, else the first.
    const int32_t tileX = tileWidth < kSide ? 1 : 0;
    std::vector<uint8_t> pixels(size_t(tileWidth) * size_t(tileHeight) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = 40;
        pixels[i + 1] = 120;
        pixels[i + 2] = 200;
        pixels[i + 3] = 255;
    }
    device.UploadSparseTextureTile(id, tileX, 0, 0, pixels.data(), pixels.size(), tileWidth * 4);
    // The bytes were copied: what the caller does with its buffer afterwards does not travel.
    std::fill(pixels.begin(), pixels.end(), uint8_t(0));
    device.FinishRendering();

    if (client != nullptr)
        client->AcquireContextOwnership();
    GLCallLayerGLES& layer = backend.GetCallLayer();
    const TextureGLES* texture = backend.FindTexture(id);
    EXPECT_NE(texture, nullptr);
    if (texture != nullptr)
    {
        GLuint framebuffer = 0;
        layer.gl.GenFramebuffers(1, &framebuffer);
        layer.gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        layer.gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->texture, 0);
        EXPECT_EQ(layer.gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        result.texel.assign(4, 0);
        layer.gl.ReadPixels(tileX * tileWidth, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, result.texel.data());
        layer.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        layer.gl.DeleteFramebuffers(1, &framebuffer);
        backend.GetFramebufferManager().MarkMustRebind();
    }
    backend.DeleteTexture(id);
    if (client != nullptr)
        client->ReleaseContextOwnership();
    return result;
}

// The tile size is the backend's answer, waited for, and the tile's bytes reach the texture, on
// the render worker as on the calling thread.
TEST_F(ThreadedClientGLES, SparseTileSizeAndTileUploadAreTheDirectOnes)
{
    if (!UseMovingContext())
        GTEST_SKIP() << "no OpenGL ES 3 context";

    GfxDevice* direct = MakeGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(direct, nullptr);
    SetGfxDevice(direct);
    const SparseTileResult expected = UploadSparseTile(*direct, *static_cast<GfxDeviceGLES*>(direct), nullptr);
    SetGfxDevice(nullptr);
    MIREL_DELETE(direct, kMemGfxDevice);
    ASSERT_EQ(expected.texel, (std::vector<uint8_t>{40, 120, 200, 255}));

    GfxDeviceClient* client = MakeThreadedClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->GetWorker()->IsThreaded());
    SetGfxDevice(client);
    const SparseTileResult threaded =
        UploadSparseTile(*client, *static_cast<GfxDeviceGLES*>(client->GetBackendDevice()), client);
    SetGfxDevice(nullptr);
    MIREL_DELETE(client, kMemGfxDevice);
    EXPECT_EQ(Mirel::Host::GetCurrentGLContext(), g_Context);
    EXPECT_EQ(threaded.tile, expected.tile);
    EXPECT_EQ(threaded.texel, expected.texel);
}

TEST_F(ThreadedClientGLES, ThreadedFrameReadsBackTheDirectPixels)
{
    if (!UseMovingContext())
        GTEST_SKIP() << "no OpenGL ES 3 context";

    GfxDevice* direct = MakeGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(direct, nullptr);
    SetGfxDevice(direct);
    const std::vector<uint8_t> expected = DrawFrame(*direct, *direct, nullptr);
    SetGfxDevice(nullptr);
    MIREL_DELETE(direct, kMemGfxDevice);
    // The scissored clear shows, and so does the full one around it.
    ASSERT_EQ(expected[(size_t(10) * kSize + 6) * 4], 255);
    ASSERT_EQ(expected[0], 51);

    GfxDeviceClient* client = MakeThreadedClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->GetWorker()->IsThreaded());
    SetGfxDevice(client);
    const std::vector<uint8_t> threaded = DrawFrame(*client, *client->GetBackendDevice(), client);
    SetGfxDevice(nullptr);
    MIREL_DELETE(client, kMemGfxDevice);
    EXPECT_EQ(Mirel::Host::GetCurrentGLContext(), g_Context);
    EXPECT_EQ(threaded, expected);
}
} // namespace
