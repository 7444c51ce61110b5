#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"

void RenderTexture::BindAsRenderTarget(RenderTexture* renderTexture, int32_t mipLevel, int32_t face, uint32_t flags)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // Render textures have no surfaces of their own yet, so every target is the back buffer.
    (void)renderTexture;
    RenderTargetSetup setup;
    setup.color[0] = device->GetBackBufferColorSurface();
    setup.colorCount = setup.color[0] != nullptr ? 1 : 0;
    setup.depth = device->GetBackBufferDepthSurface();
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    setup.flags = flags;
    device->SetRenderTargets(setup);
    device->SetInvertProjectionMatrix(false);
}

void RecreateAllRenderTextures()
{
}

void InstallDeviceResourceReloads()
{
    static const DeviceResourceReloadHooks s_Hooks = {&ReloadAllTextures, &RecreateAllRenderTextures};
    SetDeviceResourceReloadHooks(&s_Hooks);
}
