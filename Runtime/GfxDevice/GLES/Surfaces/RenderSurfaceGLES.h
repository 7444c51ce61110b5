#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// The OpenGL ES record of one colour or depth surface: a texture (through its texture id) or a
// renderbuffer, the row of the GL format table it was made with (0 none) and a depth surface's
// separate stencil renderbuffer. The framebuffer manager carries out the head's load and store
// actions. Plain data: the device allocates and copies records as bytes.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t renderbuffer;
    uint32_t formatRow;
    uint32_t stencilRenderbuffer;
};
static_assert(sizeof(RenderSurfaceGLES) == 44, "the head and three GL names");
