#pragma once

#include <cstdint>

// What the main view asks of a display's drawing surface. renderWidth and renderHeight of 0 or
// less follow the display's own size.
struct RenderingSurfaceParams
{
    int32_t sampleCount;
    int32_t renderWidth;
    int32_t renderHeight;
    int32_t linearColor;
    int32_t noDepthStencil;
    int32_t useVideoCache;
};
