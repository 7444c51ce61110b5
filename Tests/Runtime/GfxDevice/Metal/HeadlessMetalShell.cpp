/*
 * Plays the host application for the Metal device in tests, with offscreen textures in place of a
 * screen. Open loads the bundle, makes the queue and surfaces and publishes the hooks;
 * CreateDevice then makes the device and RunFrame drives one frame at a time. The hooks find the
 * shell through one file-wide pointer. Open has to come before CreateDevice, and CreateDevice
 * before RunFrame, which needs a non-null gfx. Teardown starts with the device, since it leans on
 * the rest.
 */
#include "Tests/Runtime/GfxDevice/Metal/HeadlessMetalShell.h"

using namespace MirelMetal;

namespace
{
// The hook lambdas capture nothing and reach the shell through this pointer, so they serve the
// shell that was opened last. Open sets it and the destructor clears it.
HeadlessMetalShell* g_Shell = nullptr;

MTLTexture* NewSurfaceTexture(HeadlessMetalShell& shell, MTLPixelFormat format)
{
    auto* descriptor = NewInstance<MTLTextureDescriptor>(*shell.metal.bundle, "MTLTextureDescriptor");
    descriptor->setPixelFormat(format);
    descriptor->setWidth(shell.width);
    descriptor->setHeight(shell.height);
    descriptor->setUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    MTLTexture* texture = shell.device->newTextureWithDescriptor(descriptor);
    descriptor->release();
    return texture;
}

void InitSurface(MetalRenderSurface& surface, const HeadlessMetalShell& shell, bool colour)
{
    surface.width = int32_t(shell.width);
    surface.height = int32_t(shell.height);
    surface.depth = 1;
    surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = colour ? 1 : 0;
    surface.backBuffer = 1;
}

GfxDevice* MakeDevice(int32_t renderer)
{
    return renderer == kGfxRendererMetal ? CreateGfxDeviceMetal() : nullptr;
}
} // namespace

HeadlessMetalShell::~HeadlessMetalShell()
{
    // Goes first: the device's teardown still uses the bundle, and the hooks and textures stay in
    // place until it is done.
    DestroyDevice();
    SetMetalShellHooks(nullptr);
    g_Shell = nullptr;
    for (MetalRenderSurface* surface : {&color, &depth, &drawable})
    {
        Release(surface->texture);
        Release(surface->secondTexture);
    }
    Release(queue);
    Release(device);
}

bool HeadlessMetalShell::Open(const char* bundlePath, uint32_t surfaceWidth, uint32_t surfaceHeight,
                              std::string* error)
{
    if (!metal.Open(bundlePath, error))
        return false;
    device = metal.createSystemDefaultDevice();
    if (device == nullptr)
    {
        *error = "no Metal device";
        return false;
    }
    width = surfaceWidth;
    height = surfaceHeight;
    queue = device->newCommandQueue();
    InitSurface(color, *this, true);
    InitSurface(depth, *this, false);
    InitSurface(drawable, *this, true);
    color.texture = NewSurfaceTexture(*this, MTLPixelFormatRGBA8Unorm);
    depth.texture = NewSurfaceTexture(*this, MTLPixelFormatDepth32Float);
    // Depth32Float has no stencil bits, so stencil lives in a texture of its own.
    depth.secondTexture = NewSurfaceTexture(*this, MTLPixelFormatStencil8);
    // Set before the hooks are handed over, as their bodies dereference it.
    g_Shell = this;
    hooks.metalBundle = [] { return g_Shell->metal.bundle; };
    hooks.metalDevice = [] { return g_Shell->device; };
    hooks.metalCommandQueue = [] { return g_Shell->queue; };
    hooks.mainDisplayColorSurface = [] { return static_cast<RenderSurfaceBase*>(&g_Shell->color); };
    hooks.mainDisplayDepthSurface = [] { return static_cast<RenderSurfaceBase*>(&g_Shell->depth); };
    hooks.screenSize = [](uint32_t* w, uint32_t* h) {
        *w = g_Shell->width;
        *h = g_Shell->height;
    };
    hooks.presentCallback = [](const GfxDeviceStats&) { ++g_Shell->presents; };
    SetMetalShellHooks(&hooks);
    return true;
}

GfxDeviceMetal* HeadlessMetalShell::CreateDevice()
{
    GfxDevice* made = CreateGfxDevice(kGfxRendererMetal, 0, &MakeDevice);
    gfx = static_cast<GfxDeviceMetal*>(made);
    if (gfx)
    {
        SetRealGfxDevice(gfx);
        // Only the identifier is made here; RunFrame ties color.texture to it before the blit.
        screenTexture = gfx->CreateTextureID();
    }
    return gfx;
}

void HeadlessMetalShell::DestroyDevice()
{
    if (gfx == nullptr)
        return;
    // Lives to the end of the function, so objects autoreleased while the device is destroyed are
    // drained after that.
    AutoreleasePool pool(*metal.bundle);
    if (screenTexture)
        gfx->UnregisterNativeTexture(screenTexture);
    SetRealGfxDevice(nullptr);
    DestroyGfxDevice();
    gfx = nullptr;
}

void HeadlessMetalShell::RunFrame(const std::function<void(GfxDeviceMetal&)>& draw, MTLPixelFormat drawableFormat)
{
    AutoreleasePool pool(*metal.bundle);
    MetalBeginFrameFromShell(&color, &depth);
    gfx->BeginFrame();
    draw(*gfx);
    gfx->PresentFrame();
    gfx->EndFrame();

    // The drawable of this frame, and the frame texture under the screen's identifier.
    if (drawable.texture == nullptr || drawable.texture->pixelFormat() != drawableFormat)
    {
        // Reached on the first frame and when the format changes: two BGRA8Unorm frames share one
        // texture, and an RGBA8Unorm frame after them replaces it.
        Release(drawable.texture);
        drawable.texture = NewSurfaceTexture(*this, drawableFormat);
    }
    gfx->RegisterNativeTexture(screenTexture, color.texture, kTexDim2D);
    RenderTargetSetup setup;
    setup.color[0] = &drawable;
    setup.depth = gfx->GetBackBufferDepthSurface();
    setup.colorCount = 1;
    setup.colorLoadAction[0] = 2;
    setup.depthLoadAction = 2;
    gfx->SetRenderTargets(setup);
    if (MetalFinalBlitPrepare(&drawable))
        MetalFinalBlitDraw(screenTexture);
    if (MTLCommandBuffer* buffer = MetalEndFrameFromShell())
    {
        buffer->commit();
        // Blocks until the GPU is done, so a test can read the textures as soon as RunFrame
        // returns.
        buffer->waitUntilCompleted();
    }
}
