#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostGraphics.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Plugins/PluginInterfaces.h"

namespace
{
GLenum FramebufferTarget(int32_t target)
{
    return target != 0 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
}
} // namespace

GfxDeviceGLES::GfxDeviceGLES(int32_t renderer) : GfxDevice(renderer)
{
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_CopyReadFramebuffer != 0 && m_CopyReadContext == Mirel::Host::GetCurrentGLContext())
        glDeleteFramebuffers(1, &m_CopyReadFramebuffer);
    m_CopyReadFramebuffer = 0;
    FreeAllSurfaces();
    GLESPlatformShutdown();
}

bool GfxDeviceGLES::IsValidState()
{
    return GLESIsValidState();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    return GLESQueryContextLost(&lost) && !lost;
}

void GfxDeviceGLES::FinishRendering()
{
    glFinish();
}

void GfxDeviceGLES::PresentFrame()
{
    GLESPresent();
}

void GfxDeviceGLES::InvalidateState()
{
    m_Bound[0] = m_Bound[1] = Binding();
}

void GfxDeviceGLES::Clear(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    GfxDevice::Clear(flags, color, depth, stencil);
    GLbitfield mask = 0;
    if ((flags & kGfxClearColor) != 0)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // A target without depth (a placeholder) has nothing to clear there.
    const RenderSurfaceGLES* depthSurface = static_cast<const RenderSurfaceGLES*>(GetActiveRenderDepthSurface());
    const bool hasDepth = depthSurface != nullptr && depthSurface->renderbuffer != 0;
    if ((flags & kGfxClearDepth) != 0 && hasDepth)
    {
        glDepthMask(GL_TRUE);
        glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kGfxClearStencil) != 0 && hasDepth)
    {
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0)
        glClear(mask);
}

void GfxDeviceGLES::SetRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice::SetRenderTargets(color, depth);
    const auto* surface = static_cast<const RenderSurfaceGLES*>(color != nullptr ? color : depth);
    if (surface == nullptr)
        return;
    BindFramebuffer(0, surface->framebuffer);
    glViewport(0, 0, surface->width, surface->height);
}

RenderSurfaceGLES* GfxDeviceGLES::CreateSurface(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                                uint32_t renderbuffer, uint32_t internalFormat, int32_t width,
                                                int32_t height, int32_t samples, bool dim2D)
{
    auto* surface = static_cast<RenderSurfaceGLES*>(existing);
    if (surface == nullptr)
    {
        surface = MIREL_NEW(RenderSurfaceGLES, kMemGfxDevice);
        TrackSurface(surface);
    }
    else if (surface->textureID != 0)
        m_NativeTextures.erase(surface->textureID);
    const bool backBuffer = surface->backBuffer;
    *surface = RenderSurfaceGLES();
    surface->backBuffer = backBuffer;
    surface->colorSurface = color;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->dim2D = dim2D;
    surface->texture = texture;
    surface->renderbuffer = renderbuffer;
    surface->internalFormat = internalFormat;
    if (texture != 0)
    {
        surface->textureID = m_NextTextureID++;
        m_NativeTextures[surface->textureID] = texture;
    }
    return surface;
}

RenderSurfaceBase* GfxDeviceGLES::CreatePlaceholderSurface(RenderSurfaceBase* existing, bool color, int32_t width,
                                                           int32_t height, bool dim2D)
{
    // An existing surface first gives up its texture.
    return CreateSurface(existing, color, 0, 0, 0, width, height, 1, dim2D);
}

void GfxDeviceGLES::FreeRenderSurface(RenderSurfaceBase* surface)
{
    if (surface->textureID != 0)
        m_NativeTextures.erase(surface->textureID);
    MIREL_DELETE(static_cast<RenderSurfaceGLES*>(surface), kMemGfxDevice);
}

void GfxDeviceGLES::BindSurfacesToFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    for (RenderSurfaceBase* surface : {color, depth})
        if (surface != nullptr)
            static_cast<RenderSurfaceGLES*>(surface)->framebuffer = framebuffer;
}

void GfxDeviceGLES::BindFramebuffer(int32_t target, uint32_t framebuffer)
{
    // Bindings are state of the context: the cache holds only for the context that made them.
    const void* context = Mirel::Host::GetCurrentGLContext();
    Binding& bound = m_Bound[target != 0 ? 1 : 0];
    if (bound.context == context && bound.framebuffer == framebuffer)
        return;
    glBindFramebuffer(FramebufferTarget(target), framebuffer);
    bound.context = context;
    bound.framebuffer = framebuffer;
}

uint32_t GfxDeviceGLES::GetNativeTexture(uint32_t textureID) const
{
    const auto it = m_NativeTextures.find(textureID);
    return it != m_NativeTextures.end() ? it->second : 0;
}

void GfxDeviceGLES::CopyTextureToSurface(uint32_t texture, int32_t width, int32_t height,
                                         RenderSurfaceBase* destination)
{
    if (texture == 0 || destination == nullptr)
        return;
    const void* context = Mirel::Host::GetCurrentGLContext();
    if (m_CopyReadFramebuffer == 0 || m_CopyReadContext != context)
    {
        // Framebuffers are not shared between contexts: one read framebuffer per copying context.
        glGenFramebuffers(1, &m_CopyReadFramebuffer);
        m_CopyReadContext = context;
    }
    const uint32_t read = GetBoundFramebuffer(1);
    BindFramebuffer(1, m_CopyReadFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const auto* target = static_cast<const RenderSurfaceGLES*>(destination);
    BindFramebuffer(0, target->framebuffer);
    glBlitFramebuffer(0, 0, width, height, 0, 0, target->width, target->height, GL_COLOR_BUFFER_BIT,
                      width == target->width && height == target->height ? GL_NEAREST : GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    BindFramebuffer(1, read);
}

namespace
{
bool IsGLESRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}
} // namespace

GfxDeviceGLES* GetGfxDeviceGLES()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return nullptr;
    const int32_t renderer = device->GetRenderer();
    return IsGLESRenderer(renderer) ? static_cast<GfxDeviceGLES*>(device) : nullptr;
}

GfxDevice* CreateGfxDevice(int32_t renderer)
{
    // Metal has no device on this platform.
    if (!IsGLESRenderer(renderer))
        return nullptr;
    if (!GLESPlatformInit())
        return nullptr;
    GfxDeviceGLES* device = MIREL_NEW(GfxDeviceGLES, kMemGfxDevice, renderer);
    SetGfxDevice(device);
    SendDeviceEvent(renderer, kGfxDeviceEventInitialize);
    UpdateDerivedCaps(GetGraphicsCaps());
    CreateTextureIdMap();
    return device;
}
