#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// What the texture and shader code need of the camera rendering now: its pixel rectangle, the
// size of its target, whether it is in the middle of rendering and whether that render uses HDR.
// The camera module sets it while a camera renders; the managers layer cannot see cameras
// themselves. Null when no camera is current. Main thread.
struct CurrentCameraView
{
    RectInt pixelRect;
    float targetWidth = 0.0f;
    float targetHeight = 0.0f;
    bool isRendering = false;
    bool hdr = false;
};

const CurrentCameraView* GetCurrentCameraView();
// The caller keeps the record alive while it is current; null clears it.
void SetCurrentCameraView(const CurrentCameraView* view);
