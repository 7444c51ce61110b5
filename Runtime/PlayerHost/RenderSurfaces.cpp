// The engine's side of the shell's drawing surfaces: the shell's GL objects wrapped as engine
// surfaces, the back buffer, the copy of a display's image into the screen buffers, the displays
// handed to the engine, and the platform functions the OpenGL ES device calls. Main thread.
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageEncoder.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"
#include "Runtime/PlayerHost/RenderSurfaces.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostGraphics.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <string>
#include <utility>

namespace
{
constexpr int32_t kMaxDisplays = 8;
constexpr int32_t kDisplaySizeValues = 22;
// The seventh and eighth values of a display's size record.
constexpr int32_t kRenderingWidthIndex = 6;
constexpr int32_t kRenderingHeightIndex = 7;

int32_t s_DisplaySizes[kMaxDisplays][kDisplaySizeValues];

// The display copy map: for each display, the native texture its last image was copied from.
struct DisplayCopyEntry
{
    uint64_t nativeTexture;
    int32_t width;
    int32_t height;
    uint64_t reserved;
};
static_assert(sizeof(DisplayCopyEntry) == 24);
DisplayCopyEntry* s_DisplayCopies[kMaxDisplays] = {};

Mirel::Host::GLContext* s_MainContext = nullptr;
// The platform layer's own blitter, for copying a display's off-screen image onto the screen.
TextureBlitterGLES* s_ShellBlitter = nullptr;

// The records over the shell's Metal textures: the host makes and frees them; the device sees
// them as back-buffer records and never frees them itself.
std::unordered_set<RenderSurfaceBase*> s_ShellMetalSurfaces;
// The identifier the copy into a display's drawable reads its source texture under.
TextureId s_MetalCopySource = 0;

GfxDeviceMetal* RealMetalDevice()
{
    GfxDevice* device = GetRealGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(device)
                                                                           : nullptr;
}

MetalRenderSurface* ShellMetalSurface(RenderSurfaceBase* existing, bool color, const RenderSurfaceDesc& desc)
{
    MetalRenderSurface* s = nullptr;
    if (existing != nullptr && s_ShellMetalSurfaces.count(existing) != 0)
        s = static_cast<MetalRenderSurface*>(existing);
    else
    {
        s = MIREL_NEW(MetalRenderSurface, kMemGfxDevice, MetalRenderSurface{});
        s_ShellMetalSurfaces.insert(s);
    }
    s->width = desc.width;
    s->height = desc.height;
    s->depth = desc.depth;
    s->samples = std::max(desc.samples, 1);
    s->dim = desc.dim2D != 0 ? kTexDim2D : kTexDim3D;
    s->colorSurface = color ? 1 : 0;
    s->backBuffer = 1;
    return s;
}

SurfaceDescGLES DescOf(const RenderSurfaceDesc& desc)
{
    SurfaceDescGLES out;
    out.width = desc.width;
    out.height = desc.height;
    out.depth = desc.depth;
    out.samples = desc.samples;
    return out;
}

// A multisampled engine colour has no texture: its image was resolved into the framebuffer bound
// for drawing just before the copy, and is read from that framebuffer's colour texture.
TextureId ResolvedTextureOf(GfxDeviceGLES& device, RenderSurfaceBase* color)
{
    if (color->textureID != 0 && device.GetNativeTexturePointer(color->textureID) != nullptr)
        return color->textureID;
    GLCallLayerGLES& layer = device.GetCallLayer();
    const uint32_t framebuffer = layer.GetBoundFramebuffer(0);
    if (framebuffer == 0)
        return 0;
    GLint type = GL_NONE, name = 0;
    layer.gl.GetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE)
        return 0;
    layer.gl.GetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return device.RegisterNativeSurfaceTexture(nullptr, static_cast<uint32_t>(name));
}

int32_t SurfaceDimension(const RenderSurfaceDesc& desc)
{
    return desc.dim2D != 0 ? kTexDim2D : kTexDimNone;
}

void ReleaseDisplayCopies()
{
    for (DisplayCopyEntry*& entry : s_DisplayCopies)
    {
        MIREL_DELETE(entry, kMemGfxDevice);
        entry = nullptr;
    }
}
} // namespace

RenderSurfaceBase* HostCreateSurfaceGLES(RenderSurfaceBase* existing, int32_t color, uint32_t texture,
                                         uint32_t renderbuffer, uint32_t internalFormat, const RenderSurfaceDesc& desc)
{
    GfxDeviceGLES* device = GetGfxDeviceGLES();
    if (device == nullptr)
        return existing;
    return device->CreateSurfaceRecord(existing, color != 0, SurfaceDimension(desc), texture, renderbuffer,
                                       internalFormat, 0, DescOf(desc));
}

void HostBindSurfacesToFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = GetGfxDeviceGLES())
        device->RegisterFramebuffer(color, depth, framebuffer);
}

void HostBindFramebufferGLES(int32_t target, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = GetGfxDeviceGLES())
        device->BindFramebuffer(target, framebuffer);
    else
        glBindFramebuffer(target != 0 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
}

RenderSurfaceBase* HostCreateColorSurfaceMTL(RenderSurfaceBase* existing, MirelMetal::MTLTexture* texture,
                                             MirelMetal::MTLTexture* resolve, const RenderSurfaceDesc& desc)
{
    MetalRenderSurface* s = ShellMetalSurface(existing, true, desc);
    MirelMetal::AssignStrong(s->texture, texture);
    MirelMetal::AssignStrong(s->secondTexture, resolve);
    return s;
}

RenderSurfaceBase* HostCreateDepthSurfaceMTL(RenderSurfaceBase* existing, MirelMetal::MTLTexture* depth,
                                             MirelMetal::MTLTexture* stencil, const RenderSurfaceDesc& desc)
{
    MetalRenderSurface* s = ShellMetalSurface(existing, false, desc);
    MirelMetal::AssignStrong(s->texture, depth);
    MirelMetal::AssignStrong(s->secondTexture, stencil);
    return s;
}

RenderSurfaceBase* HostCreatePlaceholderSurface(RenderSurfaceBase* existing, int32_t color,
                                                const RenderSurfaceDesc& desc)
{
    if (MirelSelectedRenderingAPI() == apiMetal)
    {
        // Filled with the drawable's texture at each frame start; an existing one gives its up.
        MetalRenderSurface* s = ShellMetalSurface(existing, color != 0, desc);
        MirelMetal::AssignStrong(s->texture, static_cast<MirelMetal::MTLTexture*>(nullptr));
        MirelMetal::AssignStrong(s->secondTexture, static_cast<MirelMetal::MTLTexture*>(nullptr));
        return s;
    }
    GfxDeviceGLES* device = GetGfxDeviceGLES();
    if (device == nullptr)
        return existing;
    return device->CreateSurfaceRecord(existing, color != 0, SurfaceDimension(desc), 0, 0, 0, kSurfacePlaceholder,
                                       DescOf(desc));
}

void HostDestroySurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr && s_ShellMetalSurfaces.erase(surface) != 0)
    {
        auto* s = static_cast<MetalRenderSurface*>(surface);
        MirelMetal::Release(s->texture);
        MirelMetal::Release(s->secondTexture);
        MIREL_DELETE(s, kMemGfxDevice);
        return;
    }
    // After the device is gone its surfaces went with it.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DestroyRenderSurface(surface);
}

void HostSurfacesWillBeDestroyed(RenderSurfaceBase*, RenderSurfaceBase*)
{
    // No camera can target a surface yet, so only the GL work is finished.
    if (GfxDeviceGLES* device = GetGfxDeviceGLES())
        device->FinishRendering();
}

void HostSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The Metal device starts the displays' frames itself, when it begins its own.
    if (RealMetalDevice() != nullptr)
    {
        MetalBeginFrameFromShell(color, depth);
        return;
    }
    GfxDeviceGLES* device = GetGfxDeviceGLES();
    if (device == nullptr)
        return;
    device->SetBackBufferColorDepthSurface(color, depth);
    // The shell draws into the back buffer from here on: its framebuffer is bound now.
    device->SetBackBufferActive();
    device->GetFramebufferManager().ApplyPendingRenderTargets();
    ShellStartFrameRendering();
}

void HostCommitFrame()
{
    // Only Metal has a command buffer to commit; the drawables were presented on it.
    if (RealMetalDevice() == nullptr)
        return;
    if (MirelMetal::MTLCommandBuffer* buffer = MetalEndFrameFromShell())
        buffer->commit();
}

MirelMetal::MTLCommandBuffer* HostCurrentCommandBufferMTL()
{
    return RealMetalDevice() != nullptr ? MetalCurrentCommandBuffer() : nullptr;
}

void HostMainSurfaceRebuilt(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    device->SetBackBufferColorDepthSurface(color, depth);
    if (color != nullptr)
    {
        if (auto* screen = static_cast<ScreenManagerLinux*>(GetScreenManager()))
        {
            screen->SetCurrentSize(color->width, color->height);
            // Cameras whose aspect follows their rect take the new surface's. The shell's resize
            // has already given the screen its new size, so the screen's old size cannot tell
            // whether the shape changed; a surface rebuilt at its own size changes no aspect.
            if (CameraManager* cameras = GetCameraManagerPtr())
                cameras->UpdateImplicitAspects();
        }
        // The screen's memory estimate follows the new size; the per-pixel sizes stay.
        device->GetFrameStats().SetScreenParams(color->width, color->height, -1, -1, -1, color->samples);
    }
    device->SetBackBufferActive();
}

namespace
{
// The display's image (the resolved colour when the engine colour resolves, else the engine
// colour itself) drawn into the drawable's texture that the system colour wraps.
void CopyToSystemBuffersMTL(GfxDeviceMetal& device, MirelDisplaySurfaceBase* record, RenderSurfaceBase* systemColor)
{
    auto* color = static_cast<MetalRenderSurface*>(record->engineColor);
    MirelMetal::MTLTexture* source = color->secondTexture != nullptr ? color->secondTexture : color->texture;
    if (source == nullptr || systemColor == nullptr)
        return;
    if (s_MetalCopySource == 0)
        s_MetalCopySource = device.CreateTextureID();
    // Re-registered in place each frame, so a steady frame allocates no entry.
    device.RegisterNativeTexture(s_MetalCopySource, source, kTexDim2D);
    if (MetalFinalBlitPrepare(systemColor))
        MetalFinalBlitDraw(s_MetalCopySource);
}
} // namespace

void HostCopyToSystemBuffers(MirelDisplaySurfaceBase* record, RenderSurfaceBase* systemColor,
                             RenderSurfaceBase* systemDepth)
{
    if (GfxDeviceMetal* metal = RealMetalDevice())
    {
        if (record != nullptr && record->engineColor != nullptr)
            CopyToSystemBuffersMTL(*metal, record, systemColor);
        return;
    }
    GfxDeviceGLES* device = GetGfxDeviceGLES();
    if (device == nullptr || record == nullptr || record->engineColor == nullptr)
        return;
    // The screen manager has one display here: the copy is always for display 0.
    const int32_t display = 0;
    DisplayCopyEntry*& entry = s_DisplayCopies[display];
    if (entry == nullptr)
        entry = MIREL_NEW(DisplayCopyEntry, kMemGfxDevice, DisplayCopyEntry{});
    const TextureId texture = ResolvedTextureOf(*device, record->engineColor);
    entry->nativeTexture = reinterpret_cast<uintptr_t>(device->GetNativeTexturePointer(texture));
    entry->width = static_cast<int32_t>(record->renderWidth);
    entry->height = static_cast<int32_t>(record->renderHeight);
    if (texture == 0)
        return;

    // The shell's own GL work ran since the device last bound anything: bind and size afresh.
    device->GetFramebufferManager().MarkMustRebind();
    device->SetRenderTarget(systemColor, systemDepth);
    device->SetViewport({0, 0, systemColor->width, systemColor->height});
    device->DisableScissor();
    device->BeforeDrawCall();
    if (s_ShellBlitter == nullptr)
        s_ShellBlitter = MIREL_NEW(TextureBlitterGLES, kMemGfxDevice);
    if (s_ShellBlitter->InitBlitter(device->GetCallLayer(), *device, false, false))
        s_ShellBlitter->BlitTexture(device->GetCallLayer(), *device, texture);
    // The blit bound its own texture to unit 0 behind the device's back.
    device->GetDeviceState().textureUnits[0] = DeviceStateGLES::TextureUnit();
}

namespace
{
// The shell's one capture request: the display-link frame whose image is read back and the file
// it is written to.
struct FrameCaptureRequest
{
    uint64_t frame = 0;
    std::string path;
    FrameCaptureState state = FrameCaptureState::None;
};
FrameCaptureRequest s_FrameCapture;
} // namespace

void HostRequestFrameCapture(uint64_t frame, const char* path)
{
    s_FrameCapture.frame = frame;
    s_FrameCapture.path = path != nullptr ? path : "";
    s_FrameCapture.state = frame != 0 && path != nullptr ? FrameCaptureState::Pending : FrameCaptureState::None;
}

FrameCaptureState HostGetFrameCaptureState()
{
    return s_FrameCapture.state;
}

bool HostIsScreenshotPending()
{
    // The display link counts a frame once it has fired: frame n presents while n - 1 have run.
    return s_FrameCapture.state == FrameCaptureState::Pending &&
           Mirel::Host::GetFrameCount() + 1 == s_FrameCapture.frame;
}

void HostCaptureScreenshot()
{
    // Called at present, the frame's rendering done: the device reads its back buffer, resolving
    // a multisampled one, whatever the shell bound meanwhile.
    if (s_FrameCapture.state != FrameCaptureState::Pending)
        return;
    s_FrameCapture.state = FrameCaptureState::Failed;
    GfxDevice* device = GetGfxDevicePtr();
    const RenderSurfaceBase* color = device != nullptr ? device->GetBackBufferColorSurface() : nullptr;
    if (color == nullptr || color->width <= 0 || color->height <= 0)
    {
        MIREL_LOG_ERROR("Failed to capture screen shot: there is no back buffer");
        return;
    }
    const int32_t width = color->width, height = color->height;
    dynamic_array<uint8_t> pixels;
    pixels.resize_uninitialized(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!device->CaptureScreenshot(0, 0, width, height, pixels.data()))
    {
        MIREL_LOG_ERROR("Failed to capture screen shot");
        return;
    }
    // The back buffer's alpha is whatever the clear colour and blending left there, which the
    // screen never shows: the capture is written opaque, as the frame is seen.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    // The read-back's first row is the image's bottom one, as the encoder takes it.
    const ImageReference image(kTexFormatRGBA32, width, height, width * 4, pixels.data());
    if (!WriteImageAsPNGFile(image, s_FrameCapture.path.c_str()))
    {
        MIREL_LOG_ERROR("The captured frame %llu could not be written to '%s'",
                        static_cast<unsigned long long>(s_FrameCapture.frame), s_FrameCapture.path.c_str());
        return;
    }
    s_FrameCapture.state = FrameCaptureState::Written;
}

void HostInvalidateGraphicsState()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    const Matrix4x4f world = device->GetWorldMatrix();
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f projection = device->GetProjectionMatrix();
    device->InvalidateState();
    device->SetWorldMatrix(world);
    device->SetViewMatrix(view);
    device->SetProjectionMatrix(projection);
}

void HostUpdateDisplayList()
{
    // The player has one screen, the main one; it is listed while the shell reports it available.
    void* screens[1] = {};
    int32_t count = 0;
    if (Mirel::Host::Screen* main = Mirel::Host::GetMainScreen(); main != nullptr && ShellIsDisplayAvailable(main))
        screens[count++] = main;
    UpdateScriptDisplayList(screens, count);
}

const int32_t* HostGetDisplayRenderingSize(int32_t display)
{
    // The player has one screen: the main one.
    if (display < 0 || display >= kMaxDisplays || display >= ShellDisplayCount())
        return nullptr;
    int32_t* record = s_DisplaySizes[display];
    ShellGetDisplayRenderingSize(Mirel::Host::GetMainScreen(), &record[kRenderingWidthIndex],
                                 &record[kRenderingHeightIndex]);
    return record;
}

// The platform functions the OpenGL ES device calls, handed to it by InstallPlayerGLESPlatform.
namespace
{
bool MakeShellMainContextCurrent()
{
    if (s_MainContext == nullptr)
        s_MainContext = ShellMainContext();
    if (Mirel::Host::GLContext* display = ShellMainDisplayContext())
        Mirel::Host::SetCurrentGLContext(display);
    return true;
}

bool AcquireShellMainContext(int32_t /*api*/)
{
    s_MainContext = ShellMainContext();
    if (s_MainContext == nullptr)
        return false;
    ShellInitMainScreenRendering();
    MakeShellMainContextCurrent();
    ReleaseDisplayCopies();
    return true;
}

void DestroyShellBlitter()
{
    if (s_ShellBlitter != nullptr)
    {
        if (GLCallLayerGLES* layer = GetCurrentGLCallLayer())
            s_ShellBlitter->DestroyBlitter(*layer);
        MIREL_DELETE(s_ShellBlitter, kMemGfxDevice);
        s_ShellBlitter = nullptr;
    }
    ReleaseDisplayCopies();
    s_MainContext = nullptr;
}

void ClearShellCurrentContext()
{
    Mirel::Host::SetCurrentGLContext(nullptr);
}

void* ShellCurrentContext()
{
    return Mirel::Host::GetCurrentGLContext();
}

bool IsShellContextLost(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}

int32_t ShellRequestedGraphicsAPI()
{
    return HostGetRenderingAPI();
}

void PresentShellFrame()
{
    const FrameTimingCounters& counters = GetFrameTimingCounters();
    MirelFrameStats stats;
    const uint64_t timing[7] = {counters.fixedUpdateNs, counters.physicsNs,  counters.behaviourUpdateNs,
                                counters.delayedCallNs, counters.skinningNs, counters.animationNs,
                                counters.renderingNs};
    for (int i = 0; i < 7; ++i)
        stats.timing[i] = timing[i];
    stats.fixedStepCount = static_cast<int32_t>(counters.fixedStepCount);
    if (const GfxDevice* device = GetGfxDevicePtr())
    {
        const GfxDeviceStats& frame = device->GetFrameStats();
        stats.drawCalls = frame.drawCalls;
        stats.batches = frame.batches;
        stats.triangles = frame.triangles;
        stats.vertices = frame.vertices;
        for (const auto& [to, from] :
             {std::pair{stats.dynamicBatch, &frame.dynamicBatch}, std::pair{stats.staticBatch, &frame.staticBatch}})
        {
            to[0] = from->draws;
            to[1] = from->objects;
            to[2] = from->triangles;
            to[3] = from->vertices;
        }
        const uint64_t values[4] = {frame.frameCounterA, frame.dynamicBatchTime, frame.frameCounterB,
                                    frame.frameCounterC};
        std::copy(std::begin(values), std::end(values), stats.deviceValues);
    }
    ShellPresent(&stats);
}
} // namespace

namespace
{
MetalShellHooks s_MetalHooks;

void PlayerMetalScreenSize(uint32_t* width, uint32_t* height)
{
    const ScreenManager* screen = GetScreenManager();
    *width = screen != nullptr ? static_cast<uint32_t>(screen->GetWidth()) : 0;
    *height = screen != nullptr ? static_cast<uint32_t>(screen->GetHeight()) : 0;
}
} // namespace

void InstallPlayerMetalPlatform()
{
    s_MetalHooks = MetalShellHooks();
    s_MetalHooks.metalBundle = &ShellMetalBundle;
    s_MetalHooks.metalDevice = &ShellMetalDevice;
    s_MetalHooks.metalCommandQueue = &ShellMainCommandQueue;
    s_MetalHooks.initRendering = &ShellInitMainScreenRendering;
    s_MetalHooks.startFrameRendering = &ShellStartFrameRendering;
    s_MetalHooks.mainDisplayColorSurface = &ShellMainEngineColorBuffer;
    s_MetalHooks.mainDisplayDepthSurface = &ShellMainEngineDepthBuffer;
    s_MetalHooks.screenSize = &PlayerMetalScreenSize;
    s_MetalHooks.presentCallback = [](const GfxDeviceStats&) { PresentShellFrame(); };
    SetMetalShellHooks(&s_MetalHooks);
}

void ReleasePlayerMetalCopySource()
{
    if (GfxDeviceMetal* device = RealMetalDevice(); device != nullptr && s_MetalCopySource != 0)
        device->UnregisterNativeTexture(s_MetalCopySource);
    s_MetalCopySource = 0;
}

void RemovePlayerMetalPlatform()
{
    SetMetalShellHooks(nullptr);
}

void InstallPlayerGLESPlatform()
{
    GLESPlatformFunctions platform;
    platform.acquireMainContext = &AcquireShellMainContext;
    platform.makeMainContextCurrent = &MakeShellMainContextCurrent;
    platform.clearCurrentContext = &ClearShellCurrentContext;
    platform.currentContext = &ShellCurrentContext;
    platform.isContextLost = &IsShellContextLost;
    platform.requestedGraphicsAPI = &ShellRequestedGraphicsAPI;
    platform.presentFrame = &PresentShellFrame;
    platform.destroyBlitHelper = &DestroyShellBlitter;
    SetGLESPlatform(platform);
}
