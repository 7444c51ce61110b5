/*
 * Keeps the process's list of native plugins and looks up their entry points. Records arrive
 * directly through AddNativePlugin or through a hook that the script runtime calls for libraries
 * it loads. Readers walk the list by count and index, taking the lock for each call rather than
 * for the whole walk; this works because records are only appended and stay in place until
 * clean-up.
 */
#include "Runtime/Plugins/NativePlugins.h"

#include "Platform/ScriptRuntime/NativeLibrary.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"

#include <dlfcn.h>

#include <deque>
#include <mutex>
#include <string>

namespace
{

// The records never move once added (a deque keeps its elements in place), so a record found
// under the lock may be read after it: the render thread walks the list while a platform call
// on the main thread may be adding a library's record.
struct NativePluginList
{
    std::mutex lock;
    std::deque<NativePluginRecord> records;
    // The names of the records added from loaded libraries.
    std::deque<std::string> names;
};

RuntimeStatic<NativePluginList> g_NativePlugins(kMemManager, "Plugins", "NativePlugins",
                                                kRuntimeStaticCreateOnInitialize);

void AddLoadedLibraryPlugin(const char* library, void* handle)
{
    AddNativePluginFromLibrary(library, handle);
}

void StartLoadedLibraryPlugins(void*)
{
    Mirel::ScriptRuntime::SetNativeLibraryLoadedHook(&AddLoadedLibraryPlugin);
}

void StopLoadedLibraryPlugins(void*)
{
    Mirel::ScriptRuntime::SetNativeLibraryLoadedHook(nullptr);
}

} // namespace

void RegisterNativePluginsModule(RuntimeCallbackRegistry& registry)
{
    g_NativePlugins.Register(registry, 0);
    // After the list exists; the libraries loaded before (by an earlier run) are added again then.
    registry.Register(&StartLoadedLibraryPlugins, &StopLoadedLibraryPlugins, 1, nullptr);
}

// Stores the record as given, without looking for duplicates. The name is kept as a pointer, so
// the caller's string must live as long as the list.
void AddNativePlugin(const NativePluginRecord& record)
{
    if (NativePluginList* list = g_NativePlugins.Get())
    {
        std::lock_guard<std::mutex> lock(list->lock);
        list->records.push_back(record);
    }
}

bool AddNativePluginFromLibrary(const char* library, void* handle)
{
    NativePluginList* list = g_NativePlugins.Get();
    if (list == nullptr || library == nullptr || handle == nullptr)
        return false;
    // Zeroed first, so getAudioEffects stays null for plugins that come from a library.
    NativePluginRecord record{};
    record.deviceEvent = reinterpret_cast<PluginDeviceEventFunction>(dlsym(handle, kPluginDeviceEventEntry));
    record.renderEvent = reinterpret_cast<PluginRenderEventFunction>(dlsym(handle, kPluginRenderEventEntry));
    if (record.deviceEvent == nullptr && record.renderEvent == nullptr)
        return false;
    // Held from the search to the append, so two threads adding the same library cannot both find
    // it absent. Loading a library again yields the same entry addresses and is turned away here.
    std::lock_guard<std::mutex> lock(list->lock);
    for (const NativePluginRecord& added : list->records)
        if (added.deviceEvent == record.deviceEvent && added.renderEvent == record.renderEvent)
            return false;
    // The record needs a name that outlives the caller's string. The deque does not move its
    // strings as it grows, so the pointer taken from c_str stays valid.
    list->names.emplace_back(library);
    record.name = list->names.back().c_str();
    list->records.push_back(record);
    return true;
}

int32_t GetNativePluginCount()
{
    NativePluginList* list = g_NativePlugins.Get();
    if (list == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(list->lock);
    return static_cast<int32_t>(list->records.size());
}

const NativePluginRecord* GetNativePlugin(int32_t index)
{
    NativePluginList* list = g_NativePlugins.Get();
    // Negative indices are refused before the cast to size_t would turn them into huge ones.
    if (list == nullptr || index < 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(list->lock);
    if (static_cast<size_t>(index) >= list->records.size())
        return nullptr;
    return &list->records[static_cast<size_t>(index)];
}

int32_t GetPluginAudioEffects(int32_t index, AudioEffectDefinition*** definitions)
{
    const NativePluginRecord* plugin = GetNativePlugin(index);
    if (plugin == nullptr || plugin->getAudioEffects == nullptr)
        return 0;
    // Called with the lock released, so the plugin may call back into the list without blocking
    // itself.
    return plugin->getAudioEffects(definitions);
}

PluginRenderEventFunction FindPluginRenderEventFunction(uintptr_t address)
{
    const int32_t count = GetNativePluginCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const NativePluginRecord* record = GetNativePlugin(i);
        // Both entries of a record may be missing, so null is tested first; otherwise address 0
        // would match a plugin without a render event.
        if (record != nullptr && record->renderEvent != nullptr &&
            reinterpret_cast<uintptr_t>(record->renderEvent) == address)
            return record->renderEvent;
    }
    return nullptr;
}
