#include "Platform/ScriptRuntime/NativeLibrary.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <dlfcn.h>

#include <string>

namespace Mirel::ScriptRuntime
{
void* LoadNativeLibrary(const char* library)
{
    const std::string name(library);
    for (const std::string& candidate : {name, "lib" + name + ".so", name + ".so", "lib" + name})
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
    return nullptr;
}

void* NativeEntry::Resolve()
{
    if (void* address = m_Address.load(std::memory_order_acquire))
        return address;
    void* handle = LoadNativeLibrary(m_Library);
    if (handle == nullptr)
        Raise<System::DllNotFoundException>("Unable to load DLL '%s': The specified module could not be found.",
                                            m_Library);
    void* address = dlsym(handle, m_Entry);
    if (address == nullptr)
        Raise<System::EntryPointNotFoundException>("Unable to find an entry point named '%s' in '%s'.", m_Entry,
                                                   m_Library);
    m_Address.store(address, std::memory_order_release);
    return address;
}
} // namespace Mirel::ScriptRuntime
