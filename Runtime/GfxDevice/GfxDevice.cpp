#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
bool g_GfxDeviceCreated = false;
}

bool IsGfxDeviceCreated()
{
    return g_GfxDeviceCreated;
}

void SetGfxDeviceCreated(bool created)
{
    g_GfxDeviceCreated = created;
}
