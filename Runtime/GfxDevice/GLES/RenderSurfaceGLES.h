#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// An engine surface over the shell's GL objects: a colour texture or renderbuffer, or a depth
// renderbuffer, and the framebuffer it is drawn through. The GL objects belong to the shell;
// the record only names them. Plain data: the device allocates and copies records as bytes.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t texture;
    uint32_t renderbuffer;
    uint32_t internalFormat;
    uint32_t framebuffer;
    // What the framebuffer manager reads: the row of the GL format table (0 none), a depth
    // surface's separate stencil renderbuffer, and the load (0 keep, 2 contents not needed) and
    // store (1 discard when rendering to it ends) actions.
    uint32_t formatRow;
    uint32_t stencilRenderbuffer;
    uint8_t loadAction;
    uint8_t storeAction;
};
