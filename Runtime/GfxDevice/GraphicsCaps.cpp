#include "Runtime/GfxDevice/GraphicsCaps.h"

GraphicsCaps& GetGraphicsCapabilities()
{
    // Made on first use, so it holds its defaults whenever it is first asked for, also from code
    // that runs before main.
    static GraphicsCaps s_GraphicsCaps;
    return s_GraphicsCaps;
}
