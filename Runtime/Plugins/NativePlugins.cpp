#include "Runtime/Plugins/NativePlugins.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"

namespace
{

struct NativePluginList
{
    dynamic_array<NativePluginRecord> records {kMemManager};
};

RuntimeStatic<NativePluginList> g_NativePlugins(kMemManager, "Plugins", "NativePlugins",
                                                kRuntimeStaticCreateOnInitialize);

} // namespace

void RegisterNativePluginsModule(RuntimeCallbackRegistry& registry)
{
    g_NativePlugins.Register(registry, 0);
}

void AddNativePlugin(const NativePluginRecord& record)
{
    if (NativePluginList* list = g_NativePlugins.Get())
        list->records.push_back(record);
}

int32_t GetNativePluginCount()
{
    const NativePluginList* list = g_NativePlugins.Get();
    return list != nullptr ? static_cast<int32_t>(list->records.size()) : 0;
}

const NativePluginRecord* GetNativePlugin(int32_t index)
{
    const NativePluginList* list = g_NativePlugins.Get();
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->records.size())
        return nullptr;
    return &list->records[static_cast<size_t>(index)];
}

int32_t GetPluginAudioEffects(int32_t index, AudioEffectDefinition*** definitions)
{
    const NativePluginRecord* plugin = GetNativePlugin(index);
    if (plugin == nullptr || plugin->getAudioEffects == nullptr)
        return 0;
    return plugin->getAudioEffects(definitions);
}

PluginRenderEventFunction FindPluginRenderEventFunction(uintptr_t address)
{
    const int32_t count = GetNativePluginCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const NativePluginRecord* record = GetNativePlugin(i);
        if (record != nullptr && record->renderEvent != nullptr &&
            reinterpret_cast<uintptr_t>(record->renderEvent) == address)
            return record->renderEvent;
    }
    return nullptr;
}
