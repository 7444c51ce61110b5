#pragma once

#include "Runtime/GfxDevice/GraphicsCapabilities.h"

// What the camera suites over a recording device need of the process's capability record: render
// textures of every format, up to 4096 texels a side. Returns the record as it was, for the test's
// tear-down to put back; a suite sets any further capability itself.
inline GraphicsCapabilities SupportRenderTextures()
{
    const GraphicsCapabilities saved = GetGraphicsCaps();
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    caps.maxRenderTextureSize = 4096;
    for (bool& supported : caps.renderTextureFormatSupport)
        supported = true;
    return saved;
}
