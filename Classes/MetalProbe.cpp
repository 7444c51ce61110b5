#include "Classes/MetalProbe.h"

#include "Classes/MirelAppController.h"
#include "Classes/ShellReport.h"
#include "Platform/Metal/MetalBundle.h"

namespace
{

// Without a path, or when the bundle gives no device, Metal cannot be selected.
std::string g_MetalBundlePath;
MirelMetal::MetalBundleLibrary g_MetalLibrary;
MirelMetal::MTLDevice* g_MetalDevice = nullptr;

} // namespace

bool ProbeMetal(MirelMetal::NSBundle*& bundle, MirelMetal::MTLDevice*& device)
{
    if (g_MetalDevice == nullptr)
    {
        if (g_MetalBundlePath.empty())
            return false;
        std::string error;
        if (g_MetalLibrary.bundle == nullptr && !g_MetalLibrary.Open(g_MetalBundlePath, &error))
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
}

void SetMetalBundlePath(const char* path)
{
    g_MetalBundlePath = path != nullptr ? path : "";
}
