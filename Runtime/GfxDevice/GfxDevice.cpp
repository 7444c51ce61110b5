#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Plugins/PluginInterfaces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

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

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    for (int i = 8; i < 16; ++i)
        vectors[i].x = 1.0f;
    for (int32_t(&entry)[4] : texEnvs)
    {
        entry[2] = 5;
        entry[3] = -1;
    }
}

namespace
{
// Process-wide, never reused; textures are made on the loading thread too.
std::atomic<int32_t> g_TextureIdCounter{0};
std::atomic<int32_t> g_ComputeBufferIdCounter{0};

GfxDevice* g_RealGfxDevice = nullptr;
std::thread::id g_RealGfxDeviceOwner;
} // namespace

GfxDevice::GfxDevice(int32_t renderer) : m_Renderer(renderer)
{
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
}

void GfxDevice::Clear(uint32_t, const float*, float, int32_t) {}

void GfxDevice::InvalidateState()
{
    m_InvertCulling = false;
    m_ForcedCullMode = -1;
}

void GfxDevice::IssuePluginEvent(int32_t event)
{
    SendPluginRenderEvent(event);
}

void GfxDevice::IssuePluginEventCallback(PluginRenderEventFunction callback, int32_t event)
{
    if (callback == nullptr)
        return;
    BeforePluginEvent();
    callback(event);
    AfterPluginEvent();
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjection)
        return;
    m_InvertProjection = invert;
    m_BuiltinParams.Vector(kBuiltinVectorProjectionParams).x = invert ? -1.0f : 1.0f;
    // A vertical flip: the second row's scale and translation.
    Matrix4x4f& projection = m_BuiltinParams.Matrix(kBuiltinMatrixProjection);
    projection[5] = -projection[5];
    projection[13] = -projection[13];
}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesGLConventions, bool invertY) const
{
    if (usesGLConventions)
        return;
    if (invertY)
        for (int i : {1, 5, 9, 13})
            m[i] = -m[i];
    // Clip depth from -w ... w to 0 ... w.
    for (int c = 0; c < 4; ++c)
        m[4 * c + 2] = 0.5f * m[4 * c + 2] + 0.5f * m[4 * c + 3];
}

void GfxDevice::SetLODFade(float fade)
{
    const float steps = std::floor(16.0f * fade);
    m_BuiltinParams.Vector(kBuiltinVectorLODFade) = {fade, steps > 15.0f ? 0.9375f : steps * 0.0625f, 0.0f, 0.0f};
}

bool GfxDevice::IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t, int32_t) const
{
    const int32_t maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

TextureId GfxDevice::CreateTextureID()
{
    return g_TextureIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

int32_t GfxDevice::CreateComputeBufferID()
{
    return g_ComputeBufferIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Update(id, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureId id)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Remove(id);
}

void GfxDevice::CopyBuiltinParamsFrom(const GfxDevice& other)
{
    m_BuiltinParams = other.m_BuiltinParams;
}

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

GfxDevice* GetRealGfxDevice()
{
    return g_RealGfxDevice != nullptr ? g_RealGfxDevice : g_GfxDevice;
}

GfxDevice* GetResourceGfxDevice()
{
    return GetRealGfxDevice();
}

void SetRealGfxDevice(GfxDevice* device)
{
    g_RealGfxDevice = device;
    SetRealGfxDeviceThreadOwner();
}

void SetRealGfxDeviceThreadOwner()
{
    g_RealGfxDeviceOwner = std::this_thread::get_id();
}

bool IsRealGfxDeviceThreadOwner()
{
    return g_RealGfxDevice == nullptr || g_RealGfxDeviceOwner == std::this_thread::get_id();
}

void DestroyRealGfxDevice()
{
    if (g_RealGfxDevice == nullptr)
        return;
    MIREL_DELETE(g_RealGfxDevice, kMemGfxDevice);
    g_RealGfxDevice = nullptr;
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
    SetPluginEventDevice(device);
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
