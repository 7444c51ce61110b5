#include "Runtime/Mono/InternalCalls/Core/SystemInfoBindings.h"

#include "Platform/Host/CrashEntry.h"
#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>
#include <string>

namespace
{
// The device texts are null where the system gives none (no machine id, say); scripts get the
// empty string then, never a string made from a null text.
ManagedString* DeviceText(const char* text)
{
    return ScriptingStringFromText(text != nullptr ? text : "");
}

ManagedString* SystemInfo_get_operatingSystem()
{
    return ScriptingStringFromText(Mirel::Host::GetOperatingSystemText());
}

ManagedString* SystemInfo_get_graphicsDeviceVersion()
{
    return ScriptingStringFromText(GetGraphicsCaps().graphicsDeviceVersion);
}

int32_t SystemInfo_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().graphicsShaderLevel;
}

int32_t SystemInfo_get_supportsRenderTextures()
{
    return BoolToScriptingBool(GetGraphicsCaps().supportsRenderTextures);
}

int32_t SystemInfo_get_supportsImageEffects()
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    return BoolToScriptingBool(caps.supportsRenderTextures && caps.npotSupportRT > kNPOTNone);
}

int32_t SystemInfo_get_supportsComputeShaders()
{
    return BoolToScriptingBool(GetGraphicsCaps().supportsComputeShaders);
}

int32_t SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    // One unsigned test refuses negative formats too.
    if (uint32_t(format) >= uint32_t(kRenderTextureFormatCount))
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    return BoolToScriptingBool(caps.supportsRenderTextures && caps.renderTextureFormatSupport[format]);
}

int32_t SystemInfo_get_npotSupport()
{
    return GetGraphicsCaps().npotSupport;
}

ManagedString* SystemInfo_get_deviceUniqueIdentifier()
{
    return DeviceText(Mirel::Host::GetUniqueDeviceIdentifier());
}

ManagedString* SystemInfo_get_deviceName()
{
    return DeviceText(Mirel::Host::GetDeviceName());
}

ManagedString* SystemInfo_get_deviceModel()
{
    return DeviceText(Mirel::Host::GetDeviceModel());
}

// The runtime's unhandled-exception event calls this on the thread the exception escaped, after
// the managed handler logged it. On the main thread the game cannot go on, so the process ends
// with the exception's state for the crash report; another thread's exception ends only that
// thread's work.
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    if (CurrentThreadIsMainThread())
        Mirel::Host::CrashEntry();
}
} // namespace

void RegisterSystemInfoBindings()
{
    RegisterInternalCall("MirelEngine.SystemInfo::get_operatingSystem", &SystemInfo_get_operatingSystem);
    RegisterInternalCall("MirelEngine.SystemInfo::get_graphicsDeviceVersion", &SystemInfo_get_graphicsDeviceVersion);
    RegisterInternalCall("MirelEngine.SystemInfo::get_graphicsShaderLevel", &SystemInfo_get_graphicsShaderLevel);
    RegisterInternalCall("MirelEngine.SystemInfo::get_supportsRenderTextures", &SystemInfo_get_supportsRenderTextures);
    RegisterInternalCall("MirelEngine.SystemInfo::get_supportsImageEffects", &SystemInfo_get_supportsImageEffects);
    RegisterInternalCall("MirelEngine.SystemInfo::get_supportsComputeShaders", &SystemInfo_get_supportsComputeShaders);
    RegisterInternalCall("MirelEngine.SystemInfo::SupportsRenderTextureFormat", &SystemInfo_SupportsRenderTextureFormat);
    RegisterInternalCall("MirelEngine.SystemInfo::get_npotSupport", &SystemInfo_get_npotSupport);
    RegisterInternalCall("MirelEngine.SystemInfo::get_deviceUniqueIdentifier", &SystemInfo_get_deviceUniqueIdentifier);
    RegisterInternalCall("MirelEngine.SystemInfo::get_deviceName", &SystemInfo_get_deviceName);
    RegisterInternalCall("MirelEngine.SystemInfo::get_deviceModel", &SystemInfo_get_deviceModel);
    RegisterInternalCall("MirelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                         &UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
}
