#include "Platform/ScriptRuntime/NativeLibrary.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Mirel::ScriptRuntime
{
namespace
{
std::mutex g_FolderLock;
bool g_FolderSet = false;
std::string g_Folder;

// The running program's folder; empty when it cannot be told.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    std::string folder(path, static_cast<size_t>(length));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash == 0 ? 1 : slash);
}

// The libraries loaded so far, with the names they were asked for, and the hook told of them.
std::mutex g_LoadedLock;
std::vector<std::pair<std::string, void*>> g_Loaded;
NativeLibraryLoadedHook g_LoadedHook = nullptr;

void* NoteLoaded(const std::string& name, void* handle)
{
    std::lock_guard<std::mutex> lock(g_LoadedLock);
    for (const auto& loaded : g_Loaded)
        if (loaded.second == handle)
            return handle;
    g_Loaded.emplace_back(name, handle);
    if (g_LoadedHook != nullptr)
        g_LoadedHook(name.c_str(), handle);
    return handle;
}

std::string LibraryFolder()
{
    std::lock_guard<std::mutex> lock(g_FolderLock);
    return g_FolderSet ? g_Folder : ProgramFolder();
}
} // namespace

void SetNativeLibraryFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_FolderLock);
    g_FolderSet = folder != nullptr;
    g_Folder = folder != nullptr ? folder : "";
}

void SetNativeLibraryLoadedHook(NativeLibraryLoadedHook hook)
{
    std::lock_guard<std::mutex> lock(g_LoadedLock);
    g_LoadedHook = hook;
    if (hook != nullptr)
        for (const auto& loaded : g_Loaded)
            hook(loaded.first.c_str(), loaded.second);
}

void* LoadNativeLibrary(const char* library)
{
    const std::string name(library);
    const std::string candidates[] = {name, "lib" + name + ".so", name + ".so", "lib" + name};
    for (const std::string& candidate : candidates)
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return NoteLoaded(name, handle);
    // Then the program's own folder, where the player's libraries sit as in an application bundle.
    // A name with a separator stays with the system's lookup: it must not climb out of the folder.
    const std::string folder = LibraryFolder();
    if (folder.empty() || name.find('/') != std::string::npos)
        return nullptr;
    for (const std::string& candidate : candidates)
        if (void* handle = dlopen((folder + "/" + candidate).c_str(), RTLD_NOW | RTLD_LOCAL))
            return NoteLoaded(name, handle);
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
