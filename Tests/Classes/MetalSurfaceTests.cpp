/*
 * Runs the shell's Metal display surfaces against a fake Metal bundle that logs its calls, so
 * textures, drawables and presents can be checked without a real GPU. The MetalSurfaces fixture
 * loads the bundle, makes a device and builds surfaces directly; its tests then step through a
 * frame in the order begin, prepare, present, end. The HeadlessShell tests reach the same surfaces
 * through the shell: a bundle path and a list of graphics APIs select Metal, and the display
 * manager builds and drives the surface. Shared state is the shell's Metal context, the fake
 * engine's counters and the fake's call log, so tests reset these before they compare numbers.
 * Ownership is checked by counting live objects before and after a test.
 */
#include "ShellTestFixture.h"

#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/Mirel/CVTextureCache.h"
#include "Classes/ShellReport.h"
#include "Platform/Metal/FakeMetal.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace MirelMetal;

namespace
{

// The Metal surfaces over the recording fake: which textures a display gets, and what a frame does
// with its drawable.
class MetalSurfaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Metal.Open(MIREL_METAL_FAKE_BUNDLE, &error)) << error;
        // The control comes from the loaded bundle as a plain symbol, so its address is cast to a
        // function and called at once. The test does not free the pointer it gets.
        m_Control = reinterpret_cast<FakeMetalControl* (*)()>(m_Metal.Symbol("MirelMetalFakeControl"))();
        m_Control->Reset();
        // Counted before the device is made, so the device must be gone again too for TearDown's
        // comparison to hold.
        m_LiveBefore = m_Control->LiveObjects();
        m_Device = m_Metal.createSystemDefaultDevice();
        SetShellMetal({m_Metal.bundle, m_Device});
        ResetFakeEngine();
    }
    void TearDown() override
    {
        // The shell's context is emptied first, so that it no longer names the device when the
        // fixture gives up its own reference.
        SetShellMetal({});
        Release(m_Device);
        // Every texture, descriptor, layer, queue and the device went with the surfaces. A
        // committed buffer lets go of its last reference on the fake's thread, just after it
        // completed: that is waited for, within a bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Leaves at the first match, so a passing test hardly waits. With a leaked object the loop
        // runs its full two seconds and the expectation below then reports both counts.
        while (m_Control->LiveObjects() != m_LiveBefore && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(m_Control->LiveObjects(), m_LiveBefore);
    }

    // Makes a square surface with its colour target, depth and stencil textures, but without the
    // engine's surfaces, which need BuildEngineSurfacesMTL afterwards. The caller owns the result
    // and has to pass it to DestroyDisplaySurfaceMTL, or the live count in TearDown does not
    // match.
    MirelDisplaySurfaceMTL* Build(uint32_t screen, uint32_t render, int32_t samples, int32_t linear = 0,
                                  int32_t noDepthStencil = 0)
    {
        MirelDisplaySurfaceMTL* s = CreateDisplaySurfaceMTL(m_Device);
        s->screenWidth = s->screenHeight = screen;
        s->renderWidth = s->renderHeight = render;
        s->sampleCount = samples;
        s->linearColor = linear;
        s->noDepthStencil = noDepthStencil;
        // Drops what creating the surface logged, so TexturesMade lists just the textures of the
        // three build steps, colour before depth and stencil.
        m_Control->Reset();
        BuildScreenSurfaceMTL(s);
        BuildRenderTargetMTL(s);
        BuildDepthBufferMTL(s);
        return s;
    }

    // The textures made since the last Reset, as "type format size samples".
    std::vector<std::string> TexturesMade() const
    {
        // Keeps the order of the calls. Each matching line must hold "type ", since substr throws
        // when find gives npos. The name of the new object is still at the end of the line.
        std::vector<std::string> made;
        for (const std::string& line : m_Control->Calls())
            if (line.find("newTextureWithDescriptor:") != std::string::npos)
                made.push_back(line.substr(line.find("type ")));
        return made;
    }

    // The control and the device come out of this library, so it has to stay loaded until TearDown
    // has finished with both.
    MetalBundleLibrary m_Metal;
    FakeMetalControl* m_Control = nullptr;
    MTLDevice* m_Device = nullptr;
    // The number of live fake objects before the test made its own.
    int64_t m_LiveBefore = 0;
};

// Cuts each line at its arrow: "type 2 format 252 ... samples 1 -> name" becomes "type 2 format
// 252 ... samples 1". A line without an arrow stays whole. The list is taken by value, so the
// caller's lines are not changed.
std::vector<std::string> WithoutObjectNames(std::vector<std::string> lines)
{
    for (std::string& line : lines)
        if (const size_t arrow = line.find(" -> "); arrow != std::string::npos)
            line.resize(arrow);
    return lines;
}

// A separate one-sample target exists when the render size differs from the screen size, and a
// multisampled one when there is more than one sample. The two conditions are independent, so a
// surface can have neither, either or both.
TEST_F(MetalSurfaces, TargetsFollowRenderSizeSamplesAndColourSpace)
{
    struct Case
    {
        const char* name;
        uint32_t screen, render;
        int32_t samples, linear, noDepthStencil;
        bool target, aaTarget;
        // In order of creation: the one-sample target, the multisampled target, depth, stencil,
        // with the absent targets left out.
        std::vector<std::string> textures;
    };
    // Type 2 is a plain 2D texture and type 4 a multisampled one. Formats 80 and 81 are BGRA8
    // without and with sRGB, 252 is 32-bit float depth and 253 is 8-bit stencil. In the last case
    // 48 differs from 64 and there are 4 samples, so a one-sample target comes first, then the
    // colour, depth and stencil textures with 4 samples. A sample count of 0 gives one-sample
    // textures like 1 does, and noDepthStencil still leaves both textures in place.
    const Case cases[] = {
        {"screen size, one sample", 64, 64, 1, 0, 0, false, false,
         {"type 2 format 252 64x64x1 levels 1 samples 1", "type 2 format 253 64x64x1 levels 1 samples 1"}},
        {"screen size, 4 samples", 64, 64, 4, 0, 0, false, true,
         {"type 4 format 80 64x64x1 levels 1 samples 4", "type 4 format 252 64x64x1 levels 1 samples 4",
          "type 4 format 253 64x64x1 levels 1 samples 4"}},
        {"smaller render size, linear", 64, 32, 0, 1, 0, true, false,
         {"type 2 format 81 32x32x1 levels 1 samples 1", "type 2 format 252 32x32x1 levels 1 samples 1",
          "type 2 format 253 32x32x1 levels 1 samples 1"}},
        {"no depth and stencil asked", 64, 64, 0, 0, 1, false, false,
         {"type 2 format 252 64x64x1 levels 1 samples 1", "type 2 format 253 64x64x1 levels 1 samples 1"}},
        {"other size, 4 samples, linear", 64, 48, 4, 1, 0, true, true,
         {"type 2 format 81 48x48x1 levels 1 samples 1", "type 4 format 81 48x48x1 levels 1 samples 4",
          "type 4 format 252 48x48x1 levels 1 samples 4", "type 4 format 253 48x48x1 levels 1 samples 4"}},
    };
    for (const Case& c : cases)
    {
        MirelDisplaySurfaceMTL* s = Build(c.screen, c.render, c.samples, c.linear, c.noDepthStencil);
        EXPECT_EQ(WithoutObjectNames(TexturesMade()), c.textures) << c.name;
        EXPECT_EQ(s->targetColorRT != nullptr, c.target) << c.name;
        EXPECT_EQ(s->targetAAColorRT != nullptr, c.aaTarget) << c.name;
        // Asserted rather than expected, because the lines below read through both pointers.
        ASSERT_NE(s->depthTexture, nullptr);
        ASSERT_NE(s->stencilTexture, nullptr);
        EXPECT_EQ(s->depthTexture->pixelFormat(), MTLPixelFormatDepth32Float) << c.name;
        EXPECT_EQ(s->stencilTexture->pixelFormat(), MTLPixelFormatStencil8) << c.name;
        // The linear setting picks the sRGB format, and the layer has to agree with the surface,
        // as the drawable's texture takes its format from the layer.
        const uint32_t format = c.linear ? 81 : 80;
        EXPECT_EQ(s->colorFormat, format) << c.name;
        EXPECT_EQ(s->layer->pixelFormat(), format) << c.name;
        // Metal lets the textures of a framebufferOnly layer serve just as attachments, which
        // would rule out sampling or reading the drawable.
        EXPECT_FALSE(s->layer->framebufferOnly());
        EXPECT_TRUE(s->layer->drawsAsynchronously());
        EXPECT_FALSE(s->layer->presentsWithTransaction());
        EXPECT_EQ(s->layer->device(), m_Device);
        EXPECT_EQ(s->layer->backgroundColor().alpha, 1.0);
        if (s->targetColorRT != nullptr)
        {
            EXPECT_EQ(s->targetColorRT->pixelFormat(), format) << c.name;
        }
        // A rebuild drops the old targets before making new ones.
        BuildRenderTargetMTL(s);
        BuildDepthBufferMTL(s);
        // TearDown's live count checks the rebuild and this call together: a texture that either
        // of them leaves behind keeps the count above m_LiveBefore.
        DestroyDisplaySurfaceMTL(s);
    }
}

// Each frame takes a fresh drawable. At screen size the engine draws into its texture (through
// the multisampled texture that resolves into it, when multisampling); at another size it draws
// into the target, which is copied into the drawable. The frame's command buffer presents it.
TEST_F(MetalSurfaces, FramesDrawIntoTheirDrawable)
{
    struct Case
    {
        const char* name;
        uint32_t render;
        int32_t samples;
    };
    // The screen is 16 in each case, so a render size of 16 draws at screen size and 8 needs a
    // target of its own.
    const Case cases[] = {{"screen size", 16, 1}, {"screen size, 4 samples", 16, 4}, {"smaller target", 8, 1},
                          {"smaller target, 4 samples", 8, 4}};
    for (const Case& c : cases)
    {
        // The number of system buffer copies is compared as a total for the case, so it must not
        // carry over from the one before.
        ResetFakeEngine();
        MirelDisplaySurfaceMTL* s = Build(16, c.render, c.samples);
        // Comes after Build because the engine's depth surface wraps the depth and stencil
        // textures made there.
        BuildEngineSurfacesMTL(s);
        const bool target = c.render != 16;
        EXPECT_EQ(s->targetColorRT != nullptr, target) << c.name;
        EXPECT_EQ(s->systemColorBuffer != nullptr, target) << c.name;
        EXPECT_EQ(s->systemDepthBuffer != nullptr, target) << c.name;
        // For a depth surface the view's second texture is the stencil; for a colour surface it is
        // the texture that the samples resolve into, or null with one sample.
        const FakeMetalSurfaceView depth = GetFakeMetalSurface(s->engineDepth);
        EXPECT_EQ(depth.texture, s->depthTexture) << c.name;
        EXPECT_EQ(depth.second, s->stencilTexture) << c.name;
        // Serves only as an address to compare with and is not read through, since its drawable
        // has been let go by then. In the first frame it is null.
        MTLTexture* previous = nullptr;
        for (int frame = 0; frame < 2; ++frame)
        {
            // By Metal's convention command buffers and drawables come autoreleased. A pool for
            // each frame lets them go at the end of the pass instead of piling up until the test
            // ends.
            AutoreleasePool pool(*m_Metal.bundle);
            MTLCommandBuffer* buffer = s->commandQueue->commandBuffer();
            ASSERT_TRUE(BeginDisplayFrameMTL(s)) << c.name;
            ASSERT_NE(s->screenColorTexture, nullptr);
            EXPECT_EQ(s->screenColorTexture, s->drawable->texture());
            EXPECT_NE(s->screenColorTexture, previous) << c.name;
            previous = s->screenColorTexture;

            const FakeMetalSurfaceView color = GetFakeMetalSurface(s->engineColor);
            if (target)
            {
                // With render size 8 and 4 samples the engine draws into targetAAColorRT, which
                // resolves into targetColorRT, and the system buffer holds the drawable's texture
                // as the place to copy to.
                EXPECT_EQ(color.texture, c.samples > 1 ? s->targetAAColorRT : s->targetColorRT) << c.name;
                EXPECT_EQ(color.second, c.samples > 1 ? s->targetColorRT : nullptr) << c.name;
                EXPECT_EQ(GetFakeMetalSurface(s->systemColorBuffer).texture, s->screenColorTexture) << c.name;
            }
            else
            {
                // Without a target the drawable's texture is itself the end of the path, so there
                // is no system buffer and nothing to copy.
                EXPECT_EQ(color.texture, c.samples > 1 ? s->targetAAColorRT : s->screenColorTexture) << c.name;
                EXPECT_EQ(color.second, c.samples > 1 ? s->screenColorTexture : nullptr) << c.name;
                EXPECT_EQ(s->systemColorBuffer, nullptr) << c.name;
            }
            EXPECT_EQ(color.samples, c.samples) << c.name;

            // Clears the log after the frame has begun, so the single call expected below covers
            // only preparing, presenting and ending.
            m_Control->Reset();
            PreparePresentMTL(s);
            PresentScreenMTL(s, buffer);
            EndDisplayFrameMTL(s);
            EXPECT_EQ(s->drawable, nullptr);
            EXPECT_EQ(s->screenColorTexture, nullptr);
            // Outside a frame there is nothing to present.
            PresentScreenMTL(s, buffer);
            // Two calls to PresentScreenMTL leave one line in the log, which shows that the one
            // made after the frame's end did nothing.
            const std::vector<std::string> calls = m_Control->Calls();
            ASSERT_EQ(calls.size(), 1u) << c.name;
            EXPECT_NE(calls[0].find("presentDrawable:"), std::string::npos) << calls[0];
            // The present is tied to this buffer, so it is committed and waited for before the
            // layer's presented count is read.
            buffer->commit();
            buffer->waitUntilCompleted();
        }
        // Two frames with one copy each make 2 when there is a target.
        EXPECT_EQ(GetFakeSystemBufferCopies(), target ? 2 : 0) << c.name;
        EXPECT_EQ(s->layer->presentedCount(), 2u) << c.name;
        DestroyDisplaySurfaceMTL(s);
    }
}

// Once the layer has made its drawables (one a frame, for its first three), a display's frame,
// from taking the drawable to scheduling its present, allocates nothing: at screen size,
// multisampled, and into a target copied into the drawable.
TEST_F(MetalSurfaces, SteadyFramesAllocateNothing)
{
    // The loop runs 3 + 4 = 7 frames: 0 to 2 let the layer make its drawables and are not counted,
    // 3 to 6 are measured.
    constexpr int kLayerDrawables = 3;
    // The fake keeps its log as strings, and writing them would show up as allocations of the
    // frame.
    m_Control->SetRecording(false);
    const uint32_t renders[] = {16, 8};
    for (uint32_t render : renders)
        for (int32_t samples : {1, 4})
        {
            ResetFakeEngine();
            MirelDisplaySurfaceMTL* s = Build(16, render, samples);
            // Build calls Reset on the control, so recording is switched off again after it.
            m_Control->SetRecording(false);
            BuildEngineSurfacesMTL(s);
            uint64_t allocations = 0;
            // Stays open around the frames' own pools and the destroy below, and so takes what is
            // autoreleased outside a frame.
            AutoreleasePool outer(*m_Metal.bundle);
            for (int frame = 0; frame < kLayerDrawables + 4; ++frame)
            {
                AutoreleasePool pool(*m_Metal.bundle);
                MTLCommandBuffer* buffer = s->commandQueue->commandBuffer();
                // Read after the command buffer is made, and again before it is committed, so the
                // buffer's own cost stays out of the sum.
                const uint64_t before = GetThreadAllocationCount();
                ASSERT_TRUE(BeginDisplayFrameMTL(s));
                PreparePresentMTL(s);
                PresentScreenMTL(s, buffer);
                EndDisplayFrameMTL(s);
                if (frame >= kLayerDrawables)
                    allocations += GetThreadAllocationCount() - before;
                buffer->commit();
                buffer->waitUntilCompleted();
            }
            EXPECT_EQ(allocations, 0u) << "render " << render << ", samples " << samples;
            DestroyDisplaySurfaceMTL(s);
        }
    m_Control->SetRecording(true);
}

// A stand-in layer whose drawables may lack a texture, or which has none to give.
class TexturelessDrawable final : public CAMetalDrawable
{
public:
    NSObject* retain() override
    {
        ++count;
        return this;
    }
    void release() override
    {
        // The drawable deletes itself with its last reference, so it must be made with new and not
        // touched after that release.
        if (--count == 0)
            delete this;
    }
    // Nothing is queued for a later release, so the first reference stays until someone releases
    // it by hand.
    NSObject* autorelease() override { return this; }
    NSUInteger retainCount() const override { return count; }
    bool respondsToSelector(std::string_view) const override { return true; }
    MTLTexture* texture() const override { return nullptr; }
    void present() override {}
    NSUInteger count = 1;
};

// Lives on the test's stack, so retain and release do nothing and must not delete it. The setters
// ignore their values; nextDrawable is the one method whose result the test controls.
class StandInMetalLayer final : public CAMetalLayer
{
public:
    NSObject* retain() override { return this; }
    void release() override {}
    NSObject* autorelease() override { return this; }
    NSUInteger retainCount() const override { return 1; }
    bool respondsToSelector(std::string_view) const override { return true; }
    MTLDevice* device() const override { return nullptr; }
    void setDevice(MTLDevice*) override {}
    MTLPixelFormat pixelFormat() const override { return MTLPixelFormatBGRA8Unorm; }
    void setPixelFormat(MTLPixelFormat) override {}
    CGSize drawableSize() const override { return {}; }
    void setDrawableSize(CGSize) override {}
    bool framebufferOnly() const override { return false; }
    void setFramebufferOnly(bool) override {}
    bool presentsWithTransaction() const override { return false; }
    void setPresentsWithTransaction(bool) override {}
    bool drawsAsynchronously() const override { return true; }
    void setDrawsAsynchronously(bool) override {}
    MTLClearColor backgroundColor() const override { return {}; }
    void setBackgroundColor(MTLClearColor) override {}
    CAMetalDrawable* nextDrawable() override
    {
        // As with a real layer that has no drawable free, the result is null.
        if (!giveDrawable)
            return nullptr;
        // The reference this one holds stands for the pool an autoreleased drawable is in.
        drawable = new TexturelessDrawable;
        return drawable;
    }
    void setPresentHandler(std::function<void(MTLTexture*)>) override {}
    NSUInteger presentedCount() const override { return 0; }
    bool giveDrawable = false;
    // The drawable handed out last. The layer does not release it: the test does, and a further
    // nextDrawable would overwrite the pointer.
    TexturelessDrawable* drawable = nullptr;
};

TEST_F(MetalSurfaces, MissingDrawableOrTextureSkipsTheFrame)
{
    MirelDisplaySurfaceMTL* s = Build(16, 16, 1);
    // Kept so that the surface gets its real layer back before it is destroyed.
    CAMetalLayer* own = s->layer;
    StandInMetalLayer layer;
    s->layer = &layer;
    // Only the addresses of these two matter: they serve as handles to compare, and no render
    // surface lies behind them.
    int markerColor = 0, markerDepth = 0;
    s->engineColor = reinterpret_cast<RenderSurfaceBase*>(&markerColor);
    s->engineDepth = reinterpret_cast<RenderSurfaceBase*>(&markerDepth);

    // No drawable: nothing rendered, nothing told.
    EXPECT_FALSE(BeginDisplayFrameMTL(s));
    EXPECT_EQ(s->drawable, nullptr);
    EXPECT_EQ(GetFakeDroppedSurfaces().calls, 0);

    // A drawable without a texture: the engine stops using the display's handles.
    layer.giveDrawable = true;
    EXPECT_FALSE(BeginDisplayFrameMTL(s));
    EXPECT_EQ(GetFakeDroppedSurfaces().calls, 1);
    EXPECT_EQ(GetFakeDroppedSurfaces().color, s->engineColor);
    EXPECT_EQ(GetFakeDroppedSurfaces().depth, s->engineDepth);
    // Ending the skipped frame must still give back any reference the surface took on the
    // drawable, which brings the count to the 1 it was made with.
    EndDisplayFrameMTL(s);
    EXPECT_EQ(layer.drawable->count, 1u);
    // Gives up that last reference, on which the drawable deletes itself.
    layer.drawable->release();

    s->engineColor = s->engineDepth = nullptr;
    s->layer = own;
    DestroyDisplaySurfaceMTL(s);
}

// The probe selects Metal once its bundle loads and gives a device; the surfaces then build on
// that device, and the video caches' accessor of the other API refuses to run.
TEST_F(HeadlessShell, MetalProbeNeedsItsBundle)
{
    StartHost();
    // StartHost cannot end this test's body from within, so a host that did not start is caught
    // here.
    if (!m_HostStarted)
        return;
    struct Case
    {
        const char* bundle;
        int32_t selected;
    };
    const Case cases[] = {{nullptr, apiOpenGLES2}, {"/nonexistent/MirelMetal.so", apiOpenGLES2},
                          {MIREL_METAL_FAKE_BUNDLE, apiMetal}};
    for (const Case& c : cases)
    {
        SetMetalBundlePath(c.bundle);
        // Metal (16) is listed ahead of OpenGL ES 2 (8). Without a usable bundle the probe passes
        // over 16 and settles on 8, for a null path as well as for one that does not exist.
        GetFakeEngineSettings().graphicsAPIs = {16, 8};
        controller.selectRenderingAPI();
        EXPECT_EQ(MirelSelectedRenderingAPI(), c.selected) << (c.bundle ? c.bundle : "no bundle");
        EXPECT_EQ(ShellMetal().device != nullptr, c.selected == apiMetal);
        if (c.selected == apiMetal)
        {
            EXPECT_EQ(ShellMainContext(), nullptr);
            // The statement runs in a child process, so clearing the report handler there leaves
            // the parent's alone. The pattern is a regular expression matched against the child's
            // error output, hence the escaped brackets.
            EXPECT_DEATH(
                {
                    SetShellReportHandler(nullptr);
                    GetGLTextureFromCVTextureCache(nullptr);
                },
                "MirelSelectedRenderingAPI\\(\\) != apiMetal");
        }
        else if (c.bundle == nullptr)
        {
            // The reverse check, that the Metal accessor refuses under OpenGL ES. It runs for the
            // null path only, as the nonexistent one selects the same API.
            EXPECT_DEATH(
                {
                    SetShellReportHandler(nullptr);
                    GetMetalTextureFromCVTextureCache(nullptr);
                },
                "MirelSelectedRenderingAPI\\(\\) == apiMetal");
        }
        // Forgets the selection and the device, so that the next case probes afresh.
        ResetShellStateForTesting();
        EXPECT_EQ(ShellMetal().device, nullptr);
    }
    SetMetalBundlePath(nullptr);
}

// Under Metal the video cache makes textures of the kept device from pixel buffers, holding their
// bytes; a display that asks for the cache renders into a readable cache texture; a cache that
// cannot be made is printed and the target is a plain texture.
TEST_F(HeadlessShell, MetalVideoCacheMakesTexturesFromPixelBuffers)
{
    StartHost();
    if (!m_HostStarted)
        return;
    SetMetalBundlePath(MIREL_METAL_FAKE_BUNDLE);
    // With Metal alone in the list there is no other API to fall back to.
    GetFakeEngineSettings().graphicsAPIs = {16};
    controller.selectRenderingAPI();
    ASSERT_EQ(MirelSelectedRenderingAPI(), apiMetal);
    // Kept so that the handler can be put back at the end of the test.
    const Mirel::Host::ReportHandler previous = SetShellReportHandler(nullptr);
    {
        AutoreleasePool pool(*ShellMetal().bundle);
        VideoTextureCacheRef cache = CreateVideoTextureCache();
        ASSERT_NE(cache, nullptr);
        ASSERT_NE(cache->metal, nullptr);
        EXPECT_EQ(cache->metal->GetDevice(), ShellMetal().device);

        VideoPixelBufferRef pixels = CreatePixelBufferForVideoCache(4, 2);
        ASSERT_NE(pixels, nullptr);
        // The 4 x 2 pixels of 4 bytes take the values 0 to 31 * 7 = 217, which neither wrap nor
        // repeat, so swapped rows or channels would show in the comparison below.
        for (size_t i = 0; i < pixels->bytes.size(); ++i)
            pixels->bytes[i] = uint8_t(i * 7);
        VideoCacheTextureRef texture = CreateTextureFromVideoCache(cache, pixels, 4, 2);
        ASSERT_NE(texture, nullptr);
        MTLTexture* metal = GetMetalTextureFromCVTextureCache(texture);
        ASSERT_NE(metal, nullptr);
        EXPECT_EQ(GetTextureFromVideoCache(texture), reinterpret_cast<uintptr_t>(metal));
        EXPECT_EQ(metal->pixelFormat(), MTLPixelFormatBGRA8Unorm);
        EXPECT_EQ(metal->width(), 4u);
        EXPECT_EQ(metal->height(), 2u);
        std::vector<uint8_t> read(pixels->bytes.size());
        // One row is 4 pixels of 4 bytes, hence 16 bytes a row.
        metal->getBytes(read.data(), 16, MTLRegionMake2D(0, 0, 4, 2), 0);
        EXPECT_EQ(read, pixels->bytes);
        FlushVideoTextureCache(cache);

        // A size other than the buffer's is refused with its code.
        testing::internal::CaptureStdout();
        EXPECT_EQ(CreateTextureFromVideoCache(cache, pixels, 4, 4), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6681\n");

        // Filled by the call below with the pixel buffer behind the returned texture.
        VideoPixelBufferRef readable;
        VideoCacheTextureRef target = CreateReadableTextureFromVideoCache(cache, 8, 6, &readable);
        ASSERT_NE(target, nullptr);
        ASSERT_NE(readable, nullptr);
        EXPECT_EQ(readable->width, 8u);
        EXPECT_EQ(GetMetalTextureFromCVTextureCache(target)->height(), 6u);
    }
    {
        DisplayConnection* display = DisplayManager::Instance()->mainDisplay();
        ASSERT_NE(display, nullptr);
        display->createView(true);
        display->recreateSurface({0, -1, -1, 0, 0, 1});
        MirelDisplaySurfaceMTL* s = display->surfaceMTL();
        ASSERT_NE(s->videoTextureRef, nullptr);
        // The target is the cache's texture itself, not a copy, so what is rendered lands in the
        // pixel buffer.
        EXPECT_EQ(s->targetColorRT, GetMetalTextureFromCVTextureCache(s->videoTextureRef));
        // The plain pointers on the surface mirror the references beside them, which are what
        // keeps the cache and the buffer alive.
        EXPECT_EQ(s->videoTextureCache, s->videoCacheRef.get());
        EXPECT_EQ(s->videoPixelBuffer, s->videoPixelBufferRef.get());
        EXPECT_EQ(s->targetColorRT->label(), "targetColorRT");
        EXPECT_EQ(s->targetColorRT->width(), s->renderWidth);

        // Without a device the cache cannot be made: the failure is printed, the target is plain.
        const ShellMetalContext metal = ShellMetal();
        // Takes away only the device and keeps the bundle, so making the cache fails while the
        // surface can still make a plain texture.
        SetShellMetal({metal.bundle, nullptr});
        testing::internal::CaptureStdout();
        // Rebuilds a surface that already holds a cache and its texture. The null checks below
        // therefore also show that the old ones were dropped.
        BuildRenderTargetMTL(s);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreate: -6660\n");
        // Put back before the display is destroyed, so the teardown sees the context the display
        // was built with.
        SetShellMetal(metal);
        ASSERT_NE(s->targetColorRT, nullptr);
        EXPECT_EQ(s->targetColorRT->width(), s->renderWidth);
        EXPECT_EQ(s->targetColorRT->label(), "targetColorRT");
        EXPECT_EQ(s->videoTextureCache, nullptr);
        EXPECT_EQ(s->videoTextureRef, nullptr);
        // The display goes while the shell's Metal state is still there; the reset below clears
        // that state.
        DisplayManager::Destroy();
    }
    SetShellReportHandler(previous);
    ResetShellStateForTesting();
    SetMetalBundlePath(nullptr);
}

// With Metal selected a display's connection builds the Metal record: multisampling counts as
// supported, and the frame start and end of the display manager take and drop its drawable.
TEST_F(HeadlessShell, MetalDisplayBuildsAndDrivesItsSurface)
{
    StartHost();
    if (!m_HostStarted)
        return;
    SetMetalBundlePath(MIREL_METAL_FAKE_BUNDLE);
    GetFakeEngineSettings().graphicsAPIs = {16};
    controller.selectRenderingAPI();
    ASSERT_EQ(MirelSelectedRenderingAPI(), apiMetal);
    {
        DisplayConnection* display = DisplayManager::Instance()->mainDisplay();
        ASSERT_NE(display, nullptr);
        display->createView(true);
        // The leading 4 comes out as the surface's sampleCount. The surface is at screen size, so
        // it has a multisampled texture but no separate target.
        display->recreateSurface({4, -1, -1, 1, 1, 0});
        MirelDisplaySurfaceMTL* s = display->surfaceMTL();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->sampleCount, 4);
        EXPECT_EQ(s->targetColorRT, nullptr);
        ASSERT_NE(s->targetAAColorRT, nullptr);
        EXPECT_EQ(s->targetAAColorRT->pixelFormat(), MTLPixelFormatBGRA8Unorm_sRGB);
        EXPECT_NE(s->depthTexture, nullptr);
        EXPECT_NE(s->stencilTexture, nullptr);
        EXPECT_NE(s->engineColor, nullptr);
        EXPECT_EQ(s->systemColorBuffer, nullptr);
        {
            // Holds what the frame autoreleases and closes before the display is destroyed.
            AutoreleasePool pool(*ShellMetal().bundle);
            DisplayManager::Instance()->startFrameRendering();
            ASSERT_NE(s->screenColorTexture, nullptr);
            // The drawable's texture is where the samples resolve, so it shows up as the colour
            // surface's second texture.
            EXPECT_EQ(GetFakeMetalSurface(s->engineColor).second, s->screenColorTexture);
            DisplayManager::Instance()->present();
            // Drops the drawable, so it comes after present, which still needs it.
            DisplayManager::Instance()->endFrameRendering();
            EXPECT_EQ(s->drawable, nullptr);
        }
        DisplayManager::Destroy();
    }
    ResetShellStateForTesting();
    SetMetalBundlePath(nullptr);
}

} // namespace
