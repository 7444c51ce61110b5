#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostGraphics.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Plugins/PluginInterfaces.h"

#include <algorithm>
#include <cstring>

namespace
{
GLenum FramebufferTarget(int32_t target)
{
    return target != 0 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
}
} // namespace

GfxDeviceGLES::GfxDeviceGLES(int32_t renderer) : GfxThreadableDevice(renderer)
{
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    SetInitialised();
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_CopyReadFramebuffer != 0 && m_CopyReadContext == Mirel::Host::GetCurrentGLContext())
        glDeleteFramebuffers(1, &m_CopyReadFramebuffer);
    m_CopyReadFramebuffer = 0;
    SyncAllGeometryJobs();
    ReleaseSharedResources();
    ReleaseDynamicVBO();
    for (auto* state : m_BlendStates)
        MIREL_DELETE(state, kMemGfxDevice);
    for (auto* state : m_DepthStates)
        MIREL_DELETE(state, kMemGfxDevice);
    for (auto* state : m_StencilStates)
        MIREL_DELETE(state, kMemGfxDevice);
    for (auto* state : m_RasterStates)
        MIREL_DELETE(state, kMemGfxDevice);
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

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    return MIREL_NEW(GenericDynamicVBO, kMemGfxDevice, *this, 1, 0, 0);
}

void GfxDeviceGLES::ReloadResources()
{
    ReleaseDynamicVBO();
    ReloadDeviceResources(7);
    InvalidateState();
}

void GfxDeviceGLES::InvalidateState()
{
    GfxThreadableDevice::InvalidateState();
    m_Bound[0] = m_Bound[1] = Binding();
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    GLbitfield mask = 0;
    if ((clearFlags & kGfxClearColor) != 0)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(color.r, color.g, color.b, color.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // A target without depth (a placeholder) has nothing to clear there.
    const auto* depthSurface = static_cast<const RenderSurfaceGLES*>(GetActiveRenderDepthSurface());
    const bool hasDepth = depthSurface != nullptr && depthSurface->renderbuffer != 0;
    if ((clearFlags & kGfxClearDepth) != 0 && hasDepth)
    {
        glDepthMask(GL_TRUE);
        glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((clearFlags & kGfxClearStencil) != 0 && hasDepth)
    {
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0)
        glClear(mask);
}

template <class State, class Source>
State* GfxDeviceGLES::FindOrAddState(std::vector<State*>& states, const Source& source)
{
    for (State* state : states)
        if (state->sourceState == source)
            return state;
    State* state = MIREL_NEW(State, kMemGfxDevice);
    state->sourceState = source;
    states.push_back(state);
    return state;
}

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return FindOrAddState(m_BlendStates, state);
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return FindOrAddState(m_DepthStates, state);
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return FindOrAddState(m_StencilStates, state);
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return FindOrAddState(m_RasterStates, state);
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    m_World.SetIdentity();
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_DeviceProjection = matrix;
    CalculateDeviceProjectionMatrix(m_DeviceProjection, true, false);
}

Matrix4x4f GfxDeviceGLES::GetWorldViewMatrix() const
{
    Matrix4x4f worldView;
    MultiplyMatrices4x4(m_View, m_World, worldView);
    return worldView;
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::DisableScissor()
{
    m_ScissorEnabled = false;
    glDisable(GL_SCISSOR_TEST);
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    const int32_t count = std::clamp(setup.colorCount, 0, RenderTargetSetup::kMaxColorSurfaces);
    bool changed = count != m_ActiveColorCount || setup.depth != m_ActiveDepth;
    for (int32_t i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
    {
        RenderSurfaceBase* color = i < count ? setup.color[i] : nullptr;
        changed = changed || color != m_ActiveColor[i];
        m_ActiveColor[i] = color;
    }
    m_ActiveColorCount = count;
    m_ActiveDepth = setup.depth;
    if (changed)
        ++m_Stats.renderTargetChanges;
    const auto* surface = static_cast<const RenderSurfaceGLES*>(
        count > 0 && m_ActiveColor[0] != nullptr ? m_ActiveColor[0] : setup.depth);
    if (surface == nullptr)
        return;
    BindFramebuffer(0, surface->framebuffer);
    SetViewport({0, 0, surface->width, surface->height});
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index) const
{
    return index >= 0 && index < m_ActiveColorCount ? m_ActiveColor[index] : nullptr;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // The GL objects are the shell's; the device forgets every place it refers to the record.
    if (surface->textureID != 0)
        m_NativeTextures.erase(surface->textureID);
    for (RenderSurfaceBase*& active : m_ActiveColor)
        if (active == surface)
            active = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
}

RenderSurfaceGLES* GfxDeviceGLES::CreateSurface(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                                uint32_t renderbuffer, uint32_t internalFormat, int32_t width,
                                                int32_t height, int32_t samples, int32_t dimension)
{
    auto* surface = static_cast<RenderSurfaceGLES*>(existing);
    if (surface == nullptr)
        surface = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(color));
    else if (surface->textureID != 0)
        m_NativeTextures.erase(surface->textureID);
    const uint8_t backBuffer = surface->backBuffer;
    std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
    surface->backBuffer = backBuffer;
    surface->colorSurface = color ? 1 : 0;
    surface->width = width;
    surface->height = height;
    surface->depth = 1;
    surface->samples = samples;
    surface->dim = dimension;
    surface->texture = texture;
    surface->renderbuffer = renderbuffer;
    surface->internalFormat = internalFormat;
    if (texture != 0)
    {
        surface->textureID = CreateTextureID();
        m_NativeTextures[surface->textureID] = texture;
    }
    return surface;
}

RenderSurfaceBase* GfxDeviceGLES::CreatePlaceholderSurface(RenderSurfaceBase* existing, bool color, int32_t width,
                                                           int32_t height, int32_t dimension)
{
    // An existing surface first gives up its texture.
    return CreateSurface(existing, color, 0, 0, 0, width, height, 1, dimension);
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

uint32_t GfxDeviceGLES::GetNativeTexture(TextureId textureID) const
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
    // By type, not by renderer kind: another device class may serve an OpenGL ES kind (a test's).
    return dynamic_cast<GfxDeviceGLES*>(GetGfxDevicePtr());
}

GfxDevice* CreateRealGfxDevice(int32_t renderer)
{
    // Metal has no device on this platform.
    if (!IsGLESRenderer(renderer))
        return nullptr;
    if (!GLESPlatformInit())
        return nullptr;
    GfxDeviceGLES* device = MIREL_NEW(GfxDeviceGLES, kMemGfxDevice, renderer);
    SendDeviceEvent(renderer, kGfxDeviceEventInitialize);
    return device;
}
