#pragma once

#include <cstdint>

// The native plugins linked into the player, as the engine sees them: a list of records holding
// the plugin's entry points, any of which may be null. The list lives from runtime initialize to
// runtime clean-up, under the manager label. Main thread.

class RuntimeCallbackRegistry;
struct AudioEffectDefinition;

using PluginDeviceEventFunction = void (*)(void* device, int32_t renderer, int32_t eventType);
using PluginRenderEventFunction = void (*)(int32_t eventID);
using PluginAudioEffectsFunction = int32_t (*)(AudioEffectDefinition*** definitions);

struct NativePluginRecord
{
    const char* name;
    PluginDeviceEventFunction deviceEvent;
    PluginRenderEventFunction renderEvent;
    PluginAudioEffectsFunction getAudioEffects;
};

// The native plugins' runtime module: the list from start-up to clean-up (order 0).
void RegisterNativePluginsModule(RuntimeCallbackRegistry& registry);

// Appends a record for a plugin that the player loads; ignored outside the list's lifetime.
void AddNativePlugin(const NativePluginRecord& record);

int32_t GetNativePluginCount();
// The record, or null for an index out of range.
const NativePluginRecord* GetNativePlugin(int32_t index);

// The render-event function of a loaded plugin at that address, or null when no loaded plugin
// handed one out there: only such functions may be called for a caller's address.
PluginRenderEventFunction FindPluginRenderEventFunction(uintptr_t address);

// The plugin's audio effect definitions and their count; 0 (definitions untouched) when the index
// is out of range or the plugin has no audio effects.
int32_t GetPluginAudioEffects(int32_t index, AudioEffectDefinition*** definitions);
