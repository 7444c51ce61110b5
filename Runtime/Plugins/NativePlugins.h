#pragma once

#include <cstdint>

// The native plugins linked into the player, as the engine sees them: a list of records holding
// the plugin's entry points, any of which may be null. The list lives from runtime initialize to
// runtime clean-up. Records are added on the main thread (a library loaded by a platform call
// becomes one when it exports a plugin entry) and read from any thread, the render thread too;
// a record stays where it is until clean-up.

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

// The entries a native library exports to be a plugin, as the record's functions of the same
// kind; a library with neither is no plugin.
inline constexpr const char kPluginDeviceEventEntry[] = "MirelPluginDeviceEvent";
inline constexpr const char kPluginRenderEventEntry[] = "MirelPluginRenderEvent";

// The native plugins' runtime module: the list from start-up to clean-up (order 0), and every
// library the script runtime's native-library loader loads (order 1 on) added to it.
void RegisterNativePluginsModule(RuntimeCallbackRegistry& registry);

// Appends a record for a plugin that the player loads; ignored outside the list's lifetime.
void AddNativePlugin(const NativePluginRecord& record);
// Appends the record of a loaded library (a dynamic loader handle) that exports a plugin entry,
// named as asked for; false, adding nothing, for a library without either entry, one whose
// entries are listed already, or outside the list's lifetime. A library loaded after the
// graphics device was made hears only the later device events.
bool AddNativePluginFromLibrary(const char* library, void* handle);

int32_t GetNativePluginCount();
// The record, or null for an index out of range.
const NativePluginRecord* GetNativePlugin(int32_t index);

// The render-event function of a loaded plugin at that address, or null when no loaded plugin
// handed one out there: only such functions may be called for a caller's address.
PluginRenderEventFunction FindPluginRenderEventFunction(uintptr_t address);

// The plugin's audio effect definitions and their count; 0 (definitions untouched) when the index
// is out of range or the plugin has no audio effects.
int32_t GetPluginAudioEffects(int32_t index, AudioEffectDefinition*** definitions);
