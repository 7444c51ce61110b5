// Opening a Metal bundle.
#include "Platform/Metal/MetalBundle.h"

#include <dlfcn.h>

namespace MirelMetal
{
// Assigns the members only after both entry points are found, so a failed lookup leaves them as
// they were.
bool MetalBundleLibrary::Open(const std::string& path, std::string* error)
{
    // Never closed: objects of the bundle may outlive any scope of the caller.
    void* opened = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!opened)
    {
        // Read once, since dlerror clears its message on return.
        const char* reason = dlerror();
        *error = "cannot open Metal bundle " + path + ": " + (reason ? reason : "unknown error");
        return false;
    }
    // dlsym checks no types: the casts must match the signatures the bundle exports.
    auto* bundleEntry = reinterpret_cast<NSBundle* (*)()>(dlsym(opened, "MirelMetalBundle"));
    auto* deviceEntry = reinterpret_cast<MTLDevice* (*)()>(dlsym(opened, "MTLCreateSystemDefaultDevice"));
    if (!bundleEntry || !deviceEntry)
    {
        *error = "Metal bundle " + path + " lacks MirelMetalBundle or MTLCreateSystemDefaultDevice";
        return false;
    }
    handle = opened;
    bundle = bundleEntry();
    createSystemDefaultDevice = deviceEntry;
    return bundle != nullptr;
}

void* MetalBundleLibrary::Symbol(const char* name) const
{
    // In glibc a null handle means RTLD_DEFAULT, which would search the whole process.
    return handle ? dlsym(handle, name) : nullptr;
}
} // namespace MirelMetal
