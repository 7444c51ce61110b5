#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr int kFirstUnsupportedTextureFormat = 22;
// Render texture formats every device can render into: the device's default and its depth.
constexpr int kAlwaysRenderableFormats[] = {7, 9};
// Below this the legacy deferred path's buffers do not fit beside the game.
constexpr int32_t kLegacyDeferredMinMemoryMB = 450;
// Render texture format of the depth buffer the legacy deferred path reads.
constexpr int kDepthRenderTextureFormat = 1;

template <typename... Args> std::string FormatMessage(const char* format, Args... args)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

std::string VersionMessage(const char* format, const GraphicsCapabilities& caps)
{
    return FormatMessage(format, caps.rendererString.c_str(), caps.gles.majorVersion, caps.gles.minorVersion);
}
} // namespace

GraphicsCapabilities::GraphicsCapabilities()
{
    std::memset(formatCapsTable, 0xFF, sizeof(formatCapsTable));
    for (int format = 0; format < kFirstUnsupportedTextureFormat; ++format)
        textureFormatSupport[format] = true;
    for (int format : kAlwaysRenderableFormats)
        renderTextureFormatSupport[format] = true;
}

GraphicsCapabilities& GetGraphicsCaps()
{
    // Made on first use, so it holds its defaults whenever it is first asked for, also from code
    // that runs before main.
    static GraphicsCapabilities s_GraphicsCaps;
    return s_GraphicsCaps;
}

void UpdateDerivedCaps(GraphicsCapabilities& caps)
{
    UpdateDerivedCaps(caps, Mirel::Host::GetPhysicalMemoryMB());
}

void UpdateDerivedCaps(GraphicsCapabilities& caps, int32_t physicalMemoryMB)
{
    // An unknown amount (0) does not hold the path back.
    const bool enoughMemory = physicalMemoryMB == 0 || physicalMemoryMB >= kLegacyDeferredMinMemoryMB;
    caps.supportsLegacyDeferred = caps.graphicsShaderLevel >= 30 && caps.supportsRenderTextures &&
                                  caps.renderTextureFormatSupport[kDepthRenderTextureFormat] &&
                                  caps.hasDepthCubeTextures && caps.hasTwoSidedStencil && enoughMemory;
    caps.supportsDeferred = false;
}

std::string CheckMinimumGraphicsAPI(const GraphicsCapabilities& caps)
{
    const GfxDevice* device = GetGfxDevicePtr();
    return CheckMinimumGraphicsAPI(caps, device != nullptr ? device->GetRenderer() : kGfxRendererNull);
}

std::string CheckMinimumGraphicsAPI(const GraphicsCapabilities& caps, int32_t rendererKind)
{
    const int32_t version = caps.gles.majorVersion * 10 + caps.gles.minorVersion;
    if (rendererKind == kGfxRendererOpenGLCore)
    {
        if (version >= 32)
            return {};
        return VersionMessage("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i",
                              caps);
    }
    if (rendererKind != kGfxRendererOpenGLES20 && rendererKind != kGfxRendererOpenGLES3x)
        return {};
    switch (caps.gles.apiLevel)
    {
    case 1:
        if (version > 19)
            return {};
        return VersionMessage(
            "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
    case 2:
        if (version == 0)
            return FormatMessage("Your GPU (%s) or driver doesn't support OpenGL ES 3", caps.rendererString.c_str());
        if (version > 29)
            return {};
        return VersionMessage(
            "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
    case 3:
    case 4:
        if (version > 30)
            return {};
        return VersionMessage(
            "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
    default:
        return {};
    }
}
