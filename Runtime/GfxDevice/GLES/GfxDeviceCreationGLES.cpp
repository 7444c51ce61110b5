// Graphics start-up for the shell's rendering API, over the devices this platform's device library
// can make.
#include "Runtime/GfxDevice/GfxDevice.h"

GfxDevice* CreateClientGfxDevice(int32_t shellAPI, uint32_t flags)
{
    return CreateGfxDevice(GfxRendererFromShellAPI(shellAPI), flags, &CreateRealGfxDevice);
}
