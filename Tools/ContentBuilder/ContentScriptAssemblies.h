#pragma once

#include <string>

// The script assemblies the content builder writes for: the engine's script API "MirelEngine.dll"
// and the game's "MirelGame.dll". Starting them runs the script runtime over both, with a script
// manager that has opened them, so that script assets link to their classes and script components
// take their scripts' fields. Once per process, on the main thread, after the engine's classes are
// registered and before the first build; not in a process that started a runtime of its own.
bool StartContentScriptRuntime(std::string& error);
// Destroys the script manager and shuts the runtime down; nothing when it was not started.
void StopContentScriptRuntime();
