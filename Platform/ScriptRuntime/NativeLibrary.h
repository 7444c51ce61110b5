#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"

#include <atomic>

// One exported function of a native library as a platform call reaches it: looked up on its
// first call through the dynamic loader (the plain library name, then the "lib" prefix and ".so"
// suffix variants, first in the system's folders, then in the native-library folder: the running
// program's own unless set) and kept once found. A failed lookup is not kept, so each later call tries
// again; a library that cannot be loaded raises DllNotFoundException ("Unable to load DLL '...':
// The specified module could not be found."), a loaded one without the entry
// EntryPointNotFoundException. Any thread.
namespace System
{
// A platform call whose native library cannot be loaded, or that lacks the entry called.
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(TypeLoadException, SystemException, "System", "TypeLoadException",
                                      "Failure has occurred while loading a type.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(DllNotFoundException, TypeLoadException, "System", "DllNotFoundException",
                                      "Dll was not found.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(EntryPointNotFoundException, TypeLoadException, "System",
                                      "EntryPointNotFoundException", "Entry point was not found.")
} // namespace System

namespace Mirel::ScriptRuntime
{
class NativeEntry
{
public:
    // Both texts must outlive the entry (string literals in practice).
    NativeEntry(const char* library, const char* entry) : m_Library(library), m_Entry(entry) {}

    // The entry's address; raises as above.
    void* Resolve();

    template <class Function>
    Function* As()
    {
        return reinterpret_cast<Function*>(Resolve());
    }

private:
    const char* m_Library;
    const char* m_Entry;
    std::atomic<void*> m_Address{nullptr};
};

// The library's handle, or null when no variant of its name loads. Loaded libraries stay loaded.
// The first time a library loads, the loaded-library hook hears of it.
void* LoadNativeLibrary(const char* library);

// Told of each library the loader loaded (its name as asked for, and its handle), once per
// library: the engine finds a native plugin's entries there. Setting a hook tells it at once of
// every library loaded before; null sets none. The hook runs under the loader's lock, so it must
// not load libraries itself.
using NativeLibraryLoadedHook = void (*)(const char* library, void* handle);
void SetNativeLibraryLoadedHook(NativeLibraryLoadedHook hook);

// The folder searched after the system's folders; null: the running program's folder again (the
// default; the player's libraries sit beside it). Affects only libraries not loaded yet.
void SetNativeLibraryFolder(const char* folder);
} // namespace Mirel::ScriptRuntime
