#include "Runtime/Graphics/RenderTargetSetups.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void SetRenderTargetsFromSurfaces(GfxDevice& device, int32_t count, RenderSurfaceBase* const colorSurfaces[],
                                  RenderSurfaceBase* depthSurface, int32_t mipLevel, int32_t face, uint32_t flags)
{
    MIREL_ASSERT(count >= 0 && count <= RenderTargetSetup::kMaxColorSurfaces);
    if (count < 0)
        count = 0;
    if (count > RenderTargetSetup::kMaxColorSurfaces)
        count = RenderTargetSetup::kMaxColorSurfaces;

    RenderTargetSetup setup;
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = colorSurfaces[i];
        setup.color[i] = surface;
        if (surface == nullptr)
            continue;
        setup.colorLoadAction[i] = surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        surface->loadAction = 0;
        surface->storeAction = 0;
    }
    setup.depth = depthSurface;
    if (depthSurface != nullptr)
    {
        setup.depthLoadAction = depthSurface->loadAction;
        setup.depthStoreAction = depthSurface->storeAction;
        depthSurface->loadAction = 0;
        depthSurface->storeAction = 0;
    }
    setup.colorCount = count;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}
