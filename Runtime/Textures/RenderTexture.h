#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// Render textures: textures the device renders into. What exists so far is binding the target
// (without a render texture the device's back buffer is bound) and finding a live render texture
// by its colour texture's id. Main thread.
class RenderTexture
{
public:
    RenderTexture() = default;
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    // The colour texture and its render-texture format; while it has a texture id the render
    // texture is found by it.
    void SetColorTexture(TextureId texture, int32_t format);
    TextureId GetColorTextureID() const { return m_ColorTexture; }
    int32_t GetFormat() const { return m_Format; }

    // Makes the render texture's surfaces (none: the device's back-buffer surfaces) the device's
    // render target, at the mip level and cube face (-1 none), and sets the projection flip the
    // target needs (none for the back buffer). Nothing without a device.
    static void BindAsRenderTarget(RenderTexture* renderTexture, int32_t mipLevel, int32_t face, uint32_t flags);

private:
    TextureId m_ColorTexture = 0;
    int32_t m_Format = 0;
};

// The live render texture whose colour texture has the id, or null.
RenderTexture* FindRenderTextureByTextureId(TextureId texture);
// Lets the device find a render texture's format by its texture id (graphics start-up).
void InstallRenderTextureLookups();

// Re-creates every live render texture's surfaces after a context loss; none are live yet.
void RecreateAllRenderTextures();

// Lets the device's resource reload after a context loss reach the textures and the render
// textures (graphics start-up).
void InstallDeviceResourceReloads();
