#pragma once

// What the Metal device asks of the application shell: the Metal bundle and device the shell
// opened, the main display's command queue and surfaces, and the frame and present notices. The
// shell fills the table at start-up (a headless test shell does the same over offscreen
// textures); nothing set means no Metal.
#include "Platform/Metal/MetalBundle.h"

#include <cstdint>

struct RenderSurfaceBase;
class GfxDeviceStats;

struct MetalShellHooks
{
    MirelMetal::NSBundle* (*metalBundle)() = nullptr;
    // The device the shell made at start-up, or nil when Metal is not available.
    MirelMetal::MTLDevice* (*metalDevice)() = nullptr;
    MirelMetal::MTLCommandQueue* (*metalCommandQueue)() = nullptr;
    // Once, while the device is created: the main display makes its surfaces.
    void (*initRendering)() = nullptr;
    // A displayed frame's rendering begins (the shell takes its drawable).
    void (*startFrameRendering)() = nullptr;
    // The main display's colour and depth surface records (the Metal record, MetalRenderSurface).
    RenderSurfaceBase* (*mainDisplayColorSurface)() = nullptr;
    RenderSurfaceBase* (*mainDisplayDepthSurface)() = nullptr;
    void (*screenSize)(uint32_t* width, uint32_t* height) = nullptr;
    // The frame's statistics at present.
    void (*presentCallback)(const GfxDeviceStats& stats) = nullptr;
    // Set at start-up when the system version is at least "8.1": the stencil faces are then not
    // swapped under an inverted projection.
    bool systemVersion81OrLater = true;
};

void SetMetalShellHooks(const MetalShellHooks* hooks);
const MetalShellHooks* GetMetalShellHooks();
