#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// The device client's proxies of state objects and render surfaces: what the engine holds while
// the real objects are made, used and destroyed by whoever executes the client's commands. The
// client fills and reads everything but the real pointer; the real pointer is written once, by the
// worker while it executes the create command or by the client when it forwards, and the client
// reads it only when it forwards (no worker runs, or the calling thread holds the backend).

// A state proxy: the description first, as every device state object starts, then the backend's
// object (null until created).
struct ClientBlendState : DeviceBlendState
{
    DeviceBlendState* real = nullptr;
};
struct ClientDepthState : DeviceDepthState
{
    DeviceDepthState* real = nullptr;
};
struct ClientStencilState : DeviceStencilState
{
    DeviceStencilState* real = nullptr;
};
struct ClientRasterState : DeviceRasterState
{
    DeviceRasterState* real = nullptr;
};

// What became of a surface's contents since the frame statistics last looked (kept on the proxy
// only).
enum ClientSurfaceLoadState : int32_t
{
    kSurfaceLoadNothing = 0,
    kSurfaceLoadCleared = 1,
    kSurfaceLoadRendered = 2,
    kSurfaceLoadLeftWithContents = 3,
};

// The client's render-surface record (48 bytes): the common head, the backend's record (null until
// created; for the back-buffer proxies the backend's own back-buffer records) and the load state.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real;
    int32_t reserved;
    int32_t loadState;
};
static_assert(sizeof(ClientRenderSurface) == 48, "the client's surface record is 48 bytes");

inline ClientRenderSurface* AsClientSurface(RenderSurfaceBase* surface)
{
    return static_cast<ClientRenderSurface*>(surface);
}

// The backend record behind a proxy; null for null.
inline RenderSurfaceBase* RealSurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<const ClientRenderSurface*>(surface)->real : nullptr;
}
