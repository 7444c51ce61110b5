// Graphics start-up's creation of the device. Built into the platform's device library with the
// backends it can make (CreateRealGfxDevice).
#include "Platform/Host/DeviceInfo.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
int32_t g_GfxThreadingMode = 0;
} // namespace

int32_t GetGfxThreadingMode()
{
    return g_GfxThreadingMode;
}

void SetGfxThreadingMode(int32_t mode)
{
    g_GfxThreadingMode = mode;
}

bool ShouldUseThreadedDevice(int32_t mode, int32_t processors, bool allowed)
{
    if (mode == 1)
        return true;
    return processors > 1 && allowed && mode != 2;
}

GfxDevice* CreateGfxDevice(int32_t renderer, uint32_t flags)
{
    GetGlobalCallbacks().beforeGfxDeviceCreation.Invoke();
    SetGfxThreadingMode(0);
    const bool threaded = ShouldUseThreadedDevice(GetGfxThreadingMode(), Mirel::Host::GetProcessorCount(),
                                                  Mirel::Host::IsMultithreadedRenderingAllowed());
    // Only kinds this platform never selects could leave the direct flag out (with a threading
    // mode set); every kind the shell maps to is created directly, so the front end is never made.
    const uint32_t deviceFlags = flags | (threaded ? 1u : 0u) | kGfxCreateDirect;
    GfxDevice* device = (deviceFlags & kGfxCreateDirect) != 0 ? CreateRealGfxDevice(renderer) : nullptr;
    if (device == nullptr)
        return nullptr;
    if ((flags & kGfxCreateDontInstall) == 0)
        SetGfxDevice(device);
    UpdateDerivedCaps(GetGraphicsCaps());
    CreateTextureIdMap();
    return device;
}

GfxDevice* CreateClientGfxDevice(int32_t shellAPI, uint32_t flags)
{
    return CreateGfxDevice(GfxRendererFromShellAPI(shellAPI), flags);
}
