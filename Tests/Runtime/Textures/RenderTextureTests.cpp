#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/Graphics/RenderSurfaceIdMap.h"
#include "Tests/Runtime/Textures/RenderTextureTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <functional>
#include <string>

namespace
{
bool Logged(const LogCapture& log, const std::string& text)
{
    return log.Text().find(text) != std::string::npos;
}

// Anti-aliasing other than 1, 2, 4 and 8 is refused with the error and the old value kept.
TEST_F(RenderTextureTest, InvalidAntiAliasingIsRefusedAndKept)
{
    RenderTexture* texture = Make();
    for (int32_t samples : {3, 16, 0, -2})
    {
        LogCapture log;
        texture->SetAntiAliasing(samples);
        EXPECT_TRUE(Logged(log, "Invalid antiAliasing value (must be 1, 2, 4 or 8)")) << samples;
        EXPECT_EQ(texture->GetAntiAliasing(), 1) << samples;
    }
    texture->SetAntiAliasing(4);
    EXPECT_EQ(texture->GetAntiAliasing(), 4);
}

// Every property is frozen once the surfaces exist; released, it can change again.
TEST_F(RenderTextureTest, SettersAreRefusedOnceCreated)
{
    struct Case
    {
        std::function<void(RenderTexture&)> set;
        const char* refusal;
    };
    const Case cases[] = {
        {[](RenderTexture& t) { t.SetWidth(64); }, "Setting width of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetHeight(64); }, "Setting height of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDimension(4); },
         "Setting dimension of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetAntiAliasing(2); },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetGenerateMips(false); },
         "Setting mipmap generation of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetSRGBReadWrite(true); },
         "Setting sRGB mode of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetUseMipMap(true); },
         "Setting mipmap mode of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDepthFormat(0); },
         "Setting depth format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetColorFormat(2); },
         "Setting color format of already created render texture is not supported!"},
    };
    RenderTexture* texture = Make();
    ASSERT_TRUE(texture->Create());
    for (const Case& c : cases)
    {
        LogCapture log;
        c.set(*texture);
        EXPECT_TRUE(Logged(log, c.refusal)) << c.refusal;
    }
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    texture->ReleaseActiveCheck();
    texture->SetWidth(64);
    EXPECT_EQ(texture->GetWidth(), 64);
}

// The device's default stands for 7; values past 21 and depth formats past 2 are refused.
TEST_F(RenderTextureTest, FormatSettersResolveAndRefuse)
{
    RenderTexture* texture = Make();
    texture->SetColorFormat(7);
    EXPECT_EQ(texture->GetColorFormat(), 20);
    {
        LogCapture log;
        texture->SetColorFormat(22);
        EXPECT_TRUE(Logged(log, "Invalid RenderTextureFormat!"));
        EXPECT_EQ(texture->GetColorFormat(), 20);
    }
    {
        LogCapture log;
        texture->SetDepthFormat(3);
        EXPECT_TRUE(Logged(log, "Invalid DepthBufferFormat!"));
        EXPECT_EQ(texture->GetDepthFormat(), 2);
    }
    // A depth colour format drops the anisotropy.
    texture->SetAnisoLevel(4);
    texture->SetColorFormat(1);
    EXPECT_EQ(texture->GetAnisoLevel(), 0);
    // Mip maps with a depth buffer keep automatic generation.
    texture->SetUseMipMap(true);
    LogCapture log;
    texture->SetGenerateMips(false);
    EXPECT_TRUE(Logged(log, "Mipmapped RenderTextures with manual mip generation can't have depth buffer"));
    EXPECT_TRUE(texture->GetGenerateMips());
}

// Create's checks, each with its message; a too large power-of-two size halves silently.
TEST_F(RenderTextureTest, CreateChecksTheDevice)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.npotSupportRT = kNPOTNone;
    {
        RenderTexture* texture = Make(300, 200);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_TRUE(Logged(log, "RenderTexture.Create failed: non-power-of-two sizes not supported."));
        EXPECT_FALSE(texture->IsCreated());
    }
    {
        RenderTexture* texture = Make(8192, 8192);
        LogCapture log;
        EXPECT_TRUE(texture->Create());
        EXPECT_EQ(log.Text(), "");
        EXPECT_EQ(texture->GetWidth(), 4096);
        EXPECT_EQ(texture->GetHeight(), 4096);
    }
    {
        RenderTexture* texture = Make(8000, 8192);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_TRUE(Logged(log, "RenderTexture.Create failed: requested size is too large."));
    }
    caps.npotSupportRT = kNPOTFull;
    {
        RenderTexture* texture = Make(128, 64);
        texture->SetDimension(4);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_TRUE(
            Logged(log, "RenderTexture.Create failed: cube maps must be power of two and width must match height"));
    }
    {
        RenderTexture* texture = Make();
        caps.renderTextureFormatSupport[0] = false;
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_TRUE(Logged(log, "RenderTexture.Create failed: format unsupported."));
        caps.renderTextureFormatSupport[0] = true;
    }
    {
        RenderTexture* texture = Make();
        texture->SetDimension(3);
        caps.hasRenderTo3D = false;
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_TRUE(Logged(log, "RenderTexture.Create failed: volume texture not supported."));
    }
    // Without render-texture support nothing is made and nothing is said.
    caps.supportsRenderTextures = false;
    RenderTexture* texture = Make();
    LogCapture log;
    EXPECT_FALSE(texture->Create());
    EXPECT_EQ(log.Text(), "");
}

// The sample count steps down to what the format and depth masks allow; a multisampled texture
// gets a resolved surface carrying its id and never mip maps.
TEST_F(RenderTextureTest, SamplesFollowTheMasks)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.hasMSAA = true;
    struct Case
    {
        uint8_t mask;
        int32_t samples;
    };
    for (const Case& c : {Case{1 | 2 | 4, 4}, Case{1 | 2, 2}, Case{1, 1}, Case{1 | 2 | 4 | 8, 8}})
    {
        caps.renderTextureSampleMask[0] = c.mask;
        caps.depthSampleMask[2] = 0xF;
        RenderTexture* texture = Make();
        texture->SetAntiAliasing(8);
        texture->SetUseMipMap(true);
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(texture->GetColorSurface()->samples, c.samples) << int(c.mask);
        const bool multisampled = c.samples > 1;
        EXPECT_EQ(texture->GetResolvedSurface() != nullptr, multisampled);
        EXPECT_EQ(texture->HasMipMaps(), !multisampled);
        if (multisampled)
        {
            EXPECT_EQ(texture->GetColorSurface()->textureID, 0u);
            EXPECT_EQ(texture->GetResolvedSurface()->textureID, texture->GetTextureID());
            EXPECT_EQ(texture->GetColorSurface()->flags & 0x02, 0);
        }
    }
}

// The estimate is 64-bit: 4096² four-float colour with a 24-bit depth buffer at 8 samples is
// 2,684,354,560 bytes, past 2^31; the device's counter takes it and gives it back whole.
TEST_F(RenderTextureTest, AllocatedBytesPassTwoGigabytes)
{
    GetGraphicsCaps().hasMSAA = true;
    RenderTexture* texture = Make(4096, 4096);
    texture->SetColorFormat(11);
    texture->SetAntiAliasing(8);
    EXPECT_EQ(texture->GetAllocatedBytes(), int64_t(4096) * 4096 * (16 + 4) * 8);
    const int64_t before = m_Device.GetFrameStats().renderTextureBytes;
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(m_Device.GetFrameStats().renderTextureBytes - before, int64_t(2684354560));
    EXPECT_GT(m_Device.GetFrameStats().renderTextureBytes, 0);
    texture->ReleaseActiveCheck();
    EXPECT_EQ(m_Device.GetFrameStats().renderTextureBytes, before);
    EXPECT_EQ(texture->GetCountedBytes(), 0);
    // Stored sizes are not yet held to the device: an absurd one saturates instead of wrapping.
    RenderTexture* absurd = Make(1 << 30, 1 << 30);
    absurd->SetColorFormat(11);
    absurd->SetAntiAliasing(8);
    EXPECT_EQ(absurd->GetAllocatedBytes(), INT64_MAX);
}

// A cube counts six faces, a volume its depth, mip maps a third more, depth per pixel apart.
TEST_F(RenderTextureTest, AllocatedBytesByShape)
{
    RenderTexture* cube = Make(64, 64);
    cube->SetDimension(4);
    cube->SetDepthFormat(0);
    EXPECT_EQ(cube->GetAllocatedBytes(), 64 * 64 * 4 * 6);
    RenderTexture* volume = Make(16, 16);
    volume->SetDimension(3);
    volume->SetVolumeDepth(8);
    volume->SetDepthFormat(1);
    EXPECT_EQ(volume->GetAllocatedBytes(), 16 * 16 * 4 * 8 + 16 * 16 * 2);
    RenderTexture* mipped = Make(64, 64);
    mipped->SetUseMipMap(true);
    mipped->SetDepthFormat(0);
    EXPECT_EQ(mipped->GetAllocatedBytes(), 64 * 64 * 4 + 64 * 64 * 4 / 3);
}

// Binding makes the texture the active target (created on demand) with its own viewport; the
// back buffer is neither anyone's nor flipped; a volume texture is refused.
TEST_F(RenderTextureTest, BindingMakesTheTextureActive)
{
    RenderTexture* texture = Make(128, 64);
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(texture, 0, -1, 0));
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), texture->GetColorSurface());
    EXPECT_EQ(m_Device.GetActiveRenderDepthSurface(), texture->GetDepthSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 128, 64}));
    EXPECT_TRUE(m_Device.GetInvertProjectionMatrix());

    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0));
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());

    RenderTexture* volume = Make(16, 16);
    volume->SetDimension(3);
    LogCapture log;
    EXPECT_FALSE(RenderTexture::BindAsRenderTarget(volume, 0, -1, 0));
    EXPECT_TRUE(Logged(log, "3D RenderTexture cannot be set as active render target"));
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
}

// A texture that cannot be made binds the back buffer instead.
TEST_F(RenderTextureTest, AnUncreatableTextureBindsTheBackBuffer)
{
    RenderTexture* texture = Make();
    texture->SetWidth(0);
    LogCapture log;
    EXPECT_TRUE(RenderTexture::BindAsRenderTarget(texture, 0, -1, 0));
    EXPECT_TRUE(Logged(log, "RenderTexture.Create failed: width & height must be larger than 0"));
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
}

// Releasing the active texture says so and leaves the back buffer active; another goes quietly.
TEST_F(RenderTextureTest, ReleasingTheActiveTextureFallsBackToTheBackBuffer)
{
    RenderTexture* active = Make();
    RenderTexture* other = Make();
    ASSERT_TRUE(other->Create());
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(active, 0, -1, 0));
    {
        LogCapture log;
        other->ReleaseActiveCheck();
        EXPECT_EQ(log.Text(), "");
    }
    LogCapture log;
    active->ReleaseActiveCheck();
    EXPECT_TRUE(Logged(log, "Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_FALSE(active->IsCreated());
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

// A created texture is found by its texture id (the compute device's format lookup) and its
// surface by the surface-id map; released, neither.
TEST_F(RenderTextureTest, CreatedTexturesAreFoundByTextureId)
{
    InstallRenderTextureLookups();
    CreateRenderSurfaceIdMap();
    RenderTexture* texture = Make();
    texture->SetColorFormat(11);
    const TextureId id = texture->GetTextureID();
    EXPECT_EQ(FindRenderTextureByTextureId(id), nullptr);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(FindRenderTextureByTextureId(id), texture);
    EXPECT_EQ(FindRenderTextureFormat(id), 11);
    EXPECT_EQ(GetRenderSurfaceIdMap()->Find(id), texture->GetColorSurface());
    texture->ReleaseActiveCheck();
    EXPECT_EQ(FindRenderTextureByTextureId(id), nullptr);
    EXPECT_EQ(FindRenderTextureFormat(id), -1);
    EXPECT_EQ(GetRenderSurfaceIdMap()->Find(id), nullptr);
    DestroyRenderSurfaceIdMap();
    SetRenderTextureFormatLookup(nullptr);
}

// A grab is clipped to the texture: a negative start shortens the rectangle.
TEST_F(RenderTextureTest, GrabIsClippedToTheTexture)
{
    struct Case
    {
        RectInt asked;
        std::string grabbed;
    };
    RenderTexture* texture = Make(64, 32);
    ASSERT_TRUE(texture->Create());
    const Case cases[] = {
        {{-10, 0, 50, 20}, "0, 0, 40, 20"},
        {{5, -4, 100, 100}, "5, 0, 64, 32"},
        {{0, 0, 64, 32}, "0, 0, 64, 32"},
    };
    for (const Case& c : cases)
    {
        m_Device.ClearCalls();
        const int32_t switches = m_Device.GetFrameStats().renderTargetChanges;
        texture->GrabPixelsFromActiveTarget(c.asked.x, c.asked.y, c.asked.width, c.asked.height);
        const auto grabs = m_Device.CallsOf("GrabIntoRenderTexture");
        ASSERT_EQ(grabs.size(), 1u);
        EXPECT_NE(grabs[0].arguments.find(c.grabbed), std::string::npos) << grabs[0].arguments;
        EXPECT_EQ(m_Device.GetFrameStats().renderTargetChanges, switches + 1);
    }
}

// ReleaseAll makes the back buffer active and releases every loaded texture; the device's
// resource reload after a context loss does the same.
TEST_F(RenderTextureTest, ReleaseAllReleasesEveryTexture)
{
    RenderTexture* first = Make();
    RenderTexture* second = Make(32, 32);
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(first, 0, -1, 0));
    ASSERT_TRUE(second->Create());
    LogCapture log;
    RecreateAllRenderTextures();
    EXPECT_FALSE(first->IsCreated());
    EXPECT_FALSE(second->IsCreated());
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
}

// Loaded values are held to what can be made.
TEST_F(RenderTextureTest, InitializeAfterLoadHoldsStoredValues)
{
    RenderTexture* texture = Make(0, -5);
    EXPECT_EQ(texture->GetWidth(), 1);
    EXPECT_EQ(texture->GetHeight(), 1);
    RenderTexture* cube = Make(64, 32);
    cube->SetDimension(4);
    cube->SetWrapMode(0);
    cube->InitializeAfterLoad(4);
    EXPECT_EQ(cube->GetHeight(), 64);
    RenderTexture* npot = Make(100, 64);
    npot->SetWrapMode(0);
    npot->InitializeAfterLoad(4);
    EXPECT_EQ(npot->GetWrapMode(), 1);
}
} // namespace

namespace
{
// Unless the device follows OpenGL conventions, the texel height's sign tells whether the
// contents are upright.
TEST_F(RenderTextureTest, VerticalTexelSizeFollowsTheConventions)
{
    RenderTexture* texture = Make(64, 32);
    texture->CorrectVerticalTexelSize(false);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), -1.0f / 32.0f);
    texture->CorrectVerticalTexelSize(true);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 32.0f);
    GetGraphicsCaps().usesOpenGLConventions = true;
    texture->CorrectVerticalTexelSize(false);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 32.0f);
}

// A multisampled target is resolved when another takes its place, and not when it is bound again.
TEST_F(RenderTextureTest, LeavingAMultisampledTargetResolvesIt)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.hasMSAA = true;
    caps.renderTextureSampleMask[0] = 1 | 4;
    caps.depthSampleMask[2] = 1 | 4;
    RenderTexture* multisampled = Make();
    multisampled->SetAntiAliasing(4);
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(multisampled, 0, -1, 0));
    ASSERT_NE(multisampled->GetResolvedSurface(), nullptr);
    m_Device.ClearCalls();
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(multisampled, 0, -1, 0));
    EXPECT_TRUE(m_Device.CallsOf("ResolveColorSurface").empty());
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0));
    EXPECT_EQ(m_Device.CallsOf("ResolveColorSurface").size(), 1u);
}
} // namespace
