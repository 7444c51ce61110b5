/*
 * Answers questions about the device and system, and passes URLs and touch view changes on, mostly
 * by forwarding straight to the platform layer or the touch table. Only the processor architecture
 * and the memory size are remembered here after the first call.
 */
#include "Runtime/PlayerHost/ShellServices.h"

#include "Runtime/Misc/PlatformServices.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/TouchTable.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/Digests/Md5.h"
#include "Platform/Host/OpenURL.h"

#include <sys/utsname.h>

void HostOpenURL(const char* url)
{
    // Script text: only the system's checked opener sees it (http and https, never a shell).
    Mirel::Host::OpenURLInSystem(url);
}

void HostSetTouchViewMode(Mirel::Host::View* view, int32_t mode)
{
    SetTouchViewMode(view, mode);
}

void HostRemoveTouchView(Mirel::Host::View* view)
{
    RemoveTouchView(view);
}

const char* GetProcessorArchitecture()
{
    // The lambda runs once, on the first call. Its utsname is static because the returned pointer
    // may point into the machine field and must outlive the call; a failed uname or an empty name
    // gives "UNKNOWN".
    static const char* s_Architecture = [] {
        static utsname s_Name;
        return uname(&s_Name) == 0 && s_Name.machine[0] != '\0' ? s_Name.machine : "UNKNOWN";
    }();
    return s_Architecture;
}

int32_t GetSystemMemoryMB()
{
    static int32_t s_Memory = 0;
    // Zero means not read yet, so a platform answer of 0 is not kept and the next call asks again.
    if (s_Memory == 0)
        s_Memory = Mirel::Host::GetPhysicalMemoryMB();
    return s_Memory;
}

int GetSystemLanguageNumber()
{
    return GetEngineSystemLanguage();
}

bool ComputeMD5(const void* data, size_t length, uint8_t* output)
{
    // The output must have room for the 16 bytes of an MD5 digest; the result is true for any
    // input.
    Mirel::Host::ComputeMd5(data, length, output);
    return true;
}

int32_t HostGetProcessorCount()
{
    return Mirel::Host::GetProcessorCount();
}

const char* HostGetDeviceModel()
{
    return Mirel::Host::GetDeviceModel();
}

const char* HostGetUniqueDeviceIdentifier()
{
    return Mirel::Host::GetUniqueDeviceIdentifier();
}

const char* HostGetDeviceName()
{
    return Mirel::Host::GetDeviceName();
}

const char* HostGetSystemName()
{
    return Mirel::Host::GetSystemName();
}

const char* HostGetSystemVersion()
{
    return Mirel::Host::GetSystemVersion();
}

const char* HostGetDocumentsPath()
{
    return Mirel::Host::GetDocumentsPath();
}

const char* HostGetLaunchStoryboardName()
{
    return GetLaunchStoryboardName();
}
