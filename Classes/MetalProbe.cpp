#include "Classes/MetalProbe.h"

#include "Classes/MirelAppController.h"
#include "Classes/ShellReport.h"
#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Metal/MetalBundle.h"

#include <string>
#include <sys/stat.h>

namespace
{

// Without a path, or when the bundle gives no device, Metal cannot be selected.
bool g_DefaultMetalBundlePath = true;
std::string g_MetalBundlePath;
MirelMetal::MetalBundleLibrary g_MetalLibrary;
MirelMetal::MTLDevice* g_MetalDevice = nullptr;

// The bundle beside the player; empty when there is none, which is no failure worth a line: the
// player then simply has no Metal, as a phone without the framework.
std::string DefaultMetalBundlePath()
{
    const char* folder = Mirel::Host::GetBundlePath();
    if (folder == nullptr)
        return {};
    std::string path = std::string(folder) + "/Frameworks/" + kMetalBundleName;
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : std::string();
}

} // namespace

bool ProbeMetal(MirelMetal::NSBundle*& bundle, MirelMetal::MTLDevice*& device)
{
    if (g_MetalDevice == nullptr)
    {
        const std::string path = g_DefaultMetalBundlePath ? DefaultMetalBundlePath() : g_MetalBundlePath;
        if (path.empty())
            return false;
        std::string error;
        if (g_MetalLibrary.bundle == nullptr && !g_MetalLibrary.Open(path, &error))
        {
            ShellReport(Mirel::Host::ReportSeverity::Log, "Metal is not available: %s\n", error.c_str());
            return false;
        }
        g_MetalDevice = g_MetalLibrary.createSystemDefaultDevice();
        if (g_MetalDevice == nullptr)
            return false;
    }
    bundle = g_MetalLibrary.bundle;
    device = g_MetalDevice;
    return true;
}

void ReleaseMetal()
{
    MirelMetal::Release(g_MetalDevice);
    g_MetalDevice = nullptr;
    // The library stays loaded (its objects may outlive this); the next probe opens the bundle
    // named then.
    g_MetalLibrary = {};
}

void SetMetalBundlePath(const char* path)
{
    g_DefaultMetalBundlePath = path == nullptr;
    g_MetalBundlePath = path != nullptr ? path : "";
}
