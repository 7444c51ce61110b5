/*
 * Hands the loop's view matrix to the graphics device if there is one, then clears the camera's
 * target when asked to; the lists and lights are ignored.
 */
#include "Runtime/Camera/ForwardShadingRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void RenderForwardLoop(CameraRenderLoop& loop, RenderObjectList& /*list*/, bool /*opaque*/, bool /*leftover*/,
                       const ActiveLights& /*activeLights*/, bool clearsCamera, uint32_t /*eventFlags*/)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetViewMatrix(loop.viewMatrix);
    if (clearsCamera && loop.camera != nullptr)
        loop.camera->ClearTarget(false);
}
