#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Constant-initialised, so it holds its defaults before any start-up code runs.
constinit GraphicsCaps g_GraphicsCaps;
}

GraphicsCaps& GetGraphicsCapabilities()
{
    return g_GraphicsCaps;
}
