#include "Runtime/Player/PlayerRendering.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"

namespace
{
DisplayCountQuery s_DisplayCountQuery = nullptr;

// A display starts from its cleared back buffer: opaque black, depth at the far plane; its cameras
// draw over it.
constexpr ColorRGBAf kEmptyDisplayColor(0.0f, 0.0f, 0.0f, 1.0f);

void RenderDisplay(GfxDevice& device, int32_t display)
{
    device.Clear(kGfxClearAll, kEmptyDisplayColor, 1.0f, 0);
    if (CameraManager* cameras = GetCameraManagerPtr())
    {
        cameras->RenderCameras(display);
        // The cameras leave their own viewports: the overlays draw over the whole back buffer.
        device.SetBackBufferActive();
        device.SetViewport(RectInt{0, 0, device.GetActiveRenderTargetWidth(), device.GetActiveRenderTargetHeight()});
    }
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    if (hooks.canvasRenderDisplay != nullptr)
        hooks.canvasRenderDisplay(display);
    // The immediate-mode GUI draws in gamma whatever the colour space.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (hooks.guiRender != nullptr)
        hooks.guiRender(display);
    device.SetSRGBWrite(sRGBWrite);
    if (hooks.systemViewRender != nullptr)
        hooks.systemViewRender(display);
}
} // namespace

void SetDisplayCountQuery(DisplayCountQuery query)
{
    s_DisplayCountQuery = query;
}

bool IsDisplayActive(int32_t display)
{
    return display == 0;
}

void RenderAllDisplays()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    while (!device->IsValidState())
    {
        if (!device->HandleInvalidState())
        {
            LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, __FILE__, 1254,
                       kLogLog, 0, 0, 0);
            return;
        }
    }
    CameraManager* cameras = GetCameraManagerPtr();
    if (cameras != nullptr)
        cameras->RenderOffscreenCameras();
    device->SetBackBufferActive();
    if (!device->IsInsideFrame())
        device->BeginFrame();

    // The screen manager has one display here, so only the device is told which one is drawn.
    const int32_t displays = s_DisplayCountQuery != nullptr ? s_DisplayCountQuery() : 1;
    for (int32_t display = 0; display < displays; ++display)
    {
        if (!IsDisplayActive(display))
            continue;
        device->SetActiveDisplay(display);
        RenderDisplay(*device, display);
    }
    device->SetBackBufferActive();
    device->SyncAllGeometryJobs();
}

void PresentFrame()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device != nullptr)
    {
        device->EndFrame();
        device->SetInvertProjectionMatrix(false);
        device->PresentFrameTo(nullptr);
    }
    ResetFrameTimingCounters();
}
