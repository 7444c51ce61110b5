// The engine's side of the shell's drawing surfaces: the shell's GL objects wrapped as engine
// surfaces, the back buffer, the copy of a display's image into the screen buffers, the displays
// handed to the engine, and the platform functions the OpenGL ES device calls. Main thread.
#include "Runtime/Player/HostInterface.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ShellInterface.h"

#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostGraphics.h"

#include <algorithm>
#include <iterator>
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

// A multisampled engine colour has no texture: its image was resolved into the framebuffer bound
// for drawing just before the copy, and is read from that framebuffer's colour texture.
uint32_t ResolvedTextureOf(GfxDeviceGLES& device, const RenderSurfaceBase* color)
{
    if (const uint32_t texture = device.GetNativeTexture(color->textureID))
        return texture;
    const uint32_t framebuffer = device.GetBoundFramebuffer(0);
    if (framebuffer == 0)
        return 0;
    GLint type = GL_NONE, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE)
        return 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return static_cast<uint32_t>(name);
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
    return device->CreateSurface(existing, color != 0, texture, renderbuffer, internalFormat, desc.width, desc.height,
                                 desc.samples, SurfaceDimension(desc));
}

void HostBindSurfacesToFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = GetGfxDeviceGLES())
        device->BindSurfacesToFramebuffer(color, depth, framebuffer);
}

void HostBindFramebufferGLES(int32_t target, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = GetGfxDeviceGLES())
        device->BindFramebuffer(target, framebuffer);
    else
        glBindFramebuffer(target != 0 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
}

RenderSurfaceBase* HostCreatePlaceholderSurface(RenderSurfaceBase* existing, int32_t color,
                                                const RenderSurfaceDesc& desc)
{
    GfxDeviceGLES* device = GetGfxDeviceGLES();
    if (device == nullptr)
        return existing;
    return device->CreatePlaceholderSurface(existing, color != 0, desc.width, desc.height, SurfaceDimension(desc));
}

void HostDestroySurface(RenderSurfaceBase* surface)
{
    // After the device is gone its surfaces went with it.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DestroyRenderSurface(surface);
}

void HostSurfacesWillBeDestroyed(RenderSurfaceBase*, RenderSurfaceBase*)
{
    // No camera can target a surface yet, so only the GL work is finished.
    if (GetGfxDeviceGLES() != nullptr)
        glFinish();
}

void HostSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = GetGfxDeviceGLES();
    if (device == nullptr)
        return;
    if (const auto* surface = static_cast<const RenderSurfaceGLES*>(color))
        device->BindFramebuffer(0, surface->framebuffer);
    device->SetBackBufferColorDepthSurface(color, depth);
    ShellStartFrameRendering();
}

void HostCommitFrame()
{
    // Only Metal has a command buffer to commit.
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
            screen->SetCurrentSize(color->width, color->height);
        // The screen's memory estimate follows the new size; the per-pixel sizes stay.
        device->GetFrameStats().SetScreenParams(color->width, color->height, -1, -1, -1, color->samples);
    }
    device->SetRenderTarget(color, depth);
}

void HostCopyToSystemBuffers(MirelDisplaySurfaceBase* record, RenderSurfaceBase* systemColor,
                             RenderSurfaceBase* systemDepth)
{
    GfxDeviceGLES* device = GetGfxDeviceGLES();
    if (device == nullptr || record == nullptr || record->engineColor == nullptr)
        return;
    // The screen manager has one display here: the copy is always for display 0.
    const int32_t display = 0;
    DisplayCopyEntry*& entry = s_DisplayCopies[display];
    if (entry == nullptr)
        entry = MIREL_NEW(DisplayCopyEntry, kMemGfxDevice, DisplayCopyEntry{});
    entry->nativeTexture = ResolvedTextureOf(*device, record->engineColor);
    entry->width = static_cast<int32_t>(record->renderWidth);
    entry->height = static_cast<int32_t>(record->renderHeight);

    device->SetRenderTarget(systemColor, systemDepth);
    device->CopyTextureToSurface(static_cast<uint32_t>(entry->nativeTexture), entry->width, entry->height, systemColor);
}

bool HostIsScreenshotPending()
{
    // No screen capture can be requested yet.
    return false;
}

void HostCaptureScreenshot()
{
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

bool GLESPlatformInit()
{
    s_MainContext = ShellMainContext();
    if (s_MainContext == nullptr)
        return false;
    ShellInitMainScreenRendering();
    GLESMakeMainContextCurrent();
    ReleaseDisplayCopies();
    return true;
}

void GLESPlatformShutdown()
{
    ReleaseDisplayCopies();
    s_MainContext = nullptr;
}

bool GLESMakeMainContextCurrent()
{
    if (s_MainContext == nullptr)
        s_MainContext = ShellMainContext();
    if (Mirel::Host::GLContext* display = ShellMainDisplayContext())
        Mirel::Host::SetCurrentGLContext(display);
    return true;
}

void GLESClearCurrentContext()
{
    Mirel::Host::SetCurrentGLContext(nullptr);
}

Mirel::Host::GLContext* GLESCurrentContext()
{
    return Mirel::Host::GetCurrentGLContext();
}

Mirel::Host::GLContext* GLESMainContext()
{
    return s_MainContext;
}

bool GLESIsValidState()
{
    return true;
}

bool GLESQueryContextLost(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}

void GLESPresent()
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
