#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// The OpenGL ES record of one colour or depth surface: a texture (through its texture id) or a
// renderbuffer, the row of the GL format table it was made with (0 none), a depth surface's
// separate stencil renderbuffer, and the load (0 keep, 2 contents not needed) and store (1
// discard when rendering to it ends) actions the framebuffer manager carries out. Plain data: the
// device allocates and copies records as bytes.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t renderbuffer;
    uint32_t formatRow;
    uint32_t stencilRenderbuffer;
    uint8_t loadAction;
    uint8_t storeAction;
};
