#pragma once

// The least shell the Metal device needs, without a window: it opens a Metal bundle (the device
// over Vulkan or the recording fake), keeps its device and command queue, makes the main
// display's surfaces as offscreen textures (colour of pixel format 70, depth 252 with stencil 253)
// and drives displayed frames as the phone's shell does: begin from the shell, the device's frame,
// present through the final blit into a drawable texture, end from the shell and commit.
#include "Platform/Metal/MetalBundle.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"

#include <functional>
#include <string>

class HeadlessMetalShell
{
public:
    HeadlessMetalShell() = default;
    HeadlessMetalShell(const HeadlessMetalShell&) = delete;
    HeadlessMetalShell& operator=(const HeadlessMetalShell&) = delete;
    ~HeadlessMetalShell();

    // Opens the bundle, makes the surfaces and installs the hooks. False with *error set.
    bool Open(const char* bundlePath, uint32_t width, uint32_t height, std::string* error);
    // The Metal device through graphics start-up's creation; null when it could not be made.
    GfxDeviceMetal* CreateDevice();
    void DestroyDevice();

    // One displayed frame: draw runs between the device's BeginFrame and PresentFrame; the frame
    // is then copied into the drawable (of the given pixel format) and committed, and the shell
    // waits for it.
    void RunFrame(const std::function<void(GfxDeviceMetal&)>& draw,
                  MirelMetal::MTLPixelFormat drawableFormat = MirelMetal::MTLPixelFormatBGRA8Unorm);

    MirelMetal::MetalBundleLibrary metal;
    MirelMetal::MTLDevice* device = nullptr;
    MirelMetal::MTLCommandQueue* queue = nullptr;
    MetalRenderSurface color{};
    MetalRenderSurface depth{};
    MetalRenderSurface drawable{};
    TextureId screenTexture = 0;
    uint32_t width = 0, height = 0;
    int32_t presents = 0;
    MetalShellHooks hooks;
    GfxDeviceMetal* gfx = nullptr;
};
