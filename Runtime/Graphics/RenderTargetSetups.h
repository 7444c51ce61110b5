#pragma once

#include <cstdint>

// Binding colour and depth surfaces as the device's render target.

class GfxDevice;
struct RenderSurfaceBase;

// Binds colour surfaces 0 ... count-1 (at most 8; null entries allowed) and a depth surface (or
// null) as the device's render target at the mip level, cube face (-1 none) and flags. Each
// surface's pending load and store actions travel in the setup and are cleared on the surface, so
// that the next setup built from it carries none: a pending action is acted on once. The device's
// thread.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int32_t count, RenderSurfaceBase* const colorSurfaces[],
                                  RenderSurfaceBase* depthSurface, int32_t mipLevel, int32_t face, uint32_t flags);
