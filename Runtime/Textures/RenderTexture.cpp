#include "Runtime/Textures/RenderTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Texture.h"

#include <unordered_map>

namespace
{
// The live render textures by colour texture id.
std::unordered_map<TextureId, RenderTexture*>& LiveRenderTextures()
{
    static std::unordered_map<TextureId, RenderTexture*> s_Live;
    return s_Live;
}

int32_t RenderTextureFormatOf(TextureId texture)
{
    const RenderTexture* renderTexture = FindRenderTextureByTextureId(texture);
    return renderTexture != nullptr ? renderTexture->GetFormat() : -1;
}
} // namespace

RenderTexture::~RenderTexture()
{
    SetColorTexture(0, m_Format);
}

void RenderTexture::SetColorTexture(TextureId texture, int32_t format)
{
    auto& live = LiveRenderTextures();
    if (m_ColorTexture != 0)
    {
        const auto found = live.find(m_ColorTexture);
        if (found != live.end() && found->second == this)
            live.erase(found);
    }
    m_ColorTexture = texture;
    m_Format = format;
    if (texture != 0)
        live[texture] = this;
}

RenderTexture* FindRenderTextureByTextureId(TextureId texture)
{
    const auto& live = LiveRenderTextures();
    const auto found = live.find(texture);
    return found != live.end() ? found->second : nullptr;
}

void InstallRenderTextureLookups()
{
    SetRenderTextureFormatLookup(&RenderTextureFormatOf);
}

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
