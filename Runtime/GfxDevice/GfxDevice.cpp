#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Plugins/PluginInterfaces.h"

#include <algorithm>

namespace
{
bool g_GfxDeviceCreated = false;
GfxDevice* g_GfxDevice = nullptr;
} // namespace

int32_t GfxRendererFromShellAPI(int32_t api)
{
    switch (api)
    {
    case 2:
        return kGfxRendererOpenGLES20;
    case 3:
        return kGfxRendererOpenGLES3x;
    case 4:
        return kGfxRendererMetal;
    default:
        return kGfxRendererNull;
    }
}

GfxDevice::GfxDevice(int32_t renderer) : m_Renderer(renderer)
{
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
}

void GfxDevice::Clear(uint32_t, const float*, float, int32_t) {}

void GfxDevice::SetAsyncUploadSettings(int32_t timeSliceMs, int32_t bufferSizeMB)
{
    m_AsyncUploadTimeSlice = timeSliceMs;
    m_AsyncUploadBufferSize = bufferSizeMB;
}

RenderSurfaceBase* GfxDevice::CreatePlaceholderSurface(RenderSurfaceBase* existing, bool color, int32_t width,
                                                       int32_t height, bool dim2D)
{
    RenderSurfaceBase* surface = existing;
    if (surface == nullptr)
    {
        surface = MIREL_NEW(RenderSurfaceBase, kMemGfxDevice);
        TrackSurface(surface);
    }
    *surface = RenderSurfaceBase();
    surface->colorSurface = color;
    surface->width = width;
    surface->height = height;
    surface->dim2D = dim2D;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (m_BackBufferColor == surface)
        m_BackBufferColor = nullptr;
    if (m_BackBufferDepth == surface)
        m_BackBufferDepth = nullptr;
    if (m_ActiveColor == surface)
        m_ActiveColor = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    const auto it = std::find(m_Surfaces.begin(), m_Surfaces.end(), surface);
    // A surface this device never made (or freed already) is not freed again.
    if (it == m_Surfaces.end())
        return;
    m_Surfaces.erase(it);
    FreeRenderSurface(surface);
}

void GfxDevice::TrackSurface(RenderSurfaceBase* surface)
{
    m_Surfaces.push_back(surface);
}

void GfxDevice::FreeAllSurfaces()
{
    std::vector<RenderSurfaceBase*> surfaces;
    surfaces.swap(m_Surfaces);
    for (RenderSurfaceBase* surface : surfaces)
        FreeRenderSurface(surface);
    m_BackBufferColor = m_BackBufferDepth = m_ActiveColor = m_ActiveDepth = nullptr;
}

void GfxDevice::FreeRenderSurface(RenderSurfaceBase* surface)
{
    MIREL_DELETE(surface, kMemGfxDevice);
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    for (RenderSurfaceBase* old : {m_BackBufferColor, m_BackBufferDepth})
        if (old != nullptr)
            old->backBuffer = false;
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    for (RenderSurfaceBase* now : {color, depth})
        if (now != nullptr)
            now->backBuffer = true;
}

void GfxDevice::SetRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != m_ActiveColor || depth != m_ActiveDepth)
        ++m_Stats.renderTargetChanges;
    m_ActiveColor = color;
    m_ActiveDepth = depth;
}

GfxDevice* GetGfxDevicePtr()
{
    return g_GfxDevice;
}

GfxDevice& GetGfxDevice()
{
    return *g_GfxDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    g_GfxDevice = device;
    g_GfxDeviceCreated = device != nullptr;
}

void DestroyGfxDevice()
{
    GfxDevice* device = g_GfxDevice;
    if (device == nullptr)
        return;
    SendDeviceEvent(device->GetRenderer(), kGfxDeviceEventShutdown);
    SetGfxDevice(nullptr);
    MIREL_DELETE(device, kMemGfxDevice);
    DestroyTextureIdMap();
}

bool IsGfxDeviceCreated()
{
    return g_GfxDeviceCreated;
}

void SetGfxDeviceCreated(bool created)
{
    g_GfxDeviceCreated = created;
}
