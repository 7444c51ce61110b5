#pragma once

#include <cstdint>

// Render textures: textures the device renders into. What exists so far is binding the target:
// without a render texture the device's back buffer is bound. Main thread.
class RenderTexture
{
public:
    // Makes the render texture's surfaces (none: the device's back-buffer surfaces) the device's
    // render target, at the mip level and cube face (-1 none), and sets the projection flip the
    // target needs (none for the back buffer). Nothing without a device.
    static void BindAsRenderTarget(RenderTexture* renderTexture, int32_t mipLevel, int32_t face, uint32_t flags);
};

// Re-creates every live render texture's surfaces after a context loss; none are live yet.
void RecreateAllRenderTextures();

// Lets the device's resource reload after a context loss reach the textures and the render
// textures (graphics start-up).
void InstallDeviceResourceReloads();
