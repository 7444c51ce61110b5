/*
 * Gives scripts the device generation by passing on the host layer's number unchanged; no state is
 * held here.
 */
#include "Runtime/Mono/InternalCalls/iOSBindings.h"

#include "Platform/Host/DeviceInfo.h"
#include "Runtime/Mono/InternalCallRegistry.h"

#include <cstdint>

namespace
{
int32_t Device_get_generation()
{
    return Mirel::Host::GetDeviceGeneration();
}
} // namespace

void RegisteriOSBindings()
{
    RegisterInternalCall("MirelEngine.iOS.Device::get_generation", &Device_get_generation);
}
