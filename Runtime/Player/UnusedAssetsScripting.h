#pragma once

// The scripting bridge's side of unloading unused assets.

class RuntimeCallbackRegistry;

// The scripting bridge's side of the collection of unused assets: the managed liveness scan
// (engine objects reachable from script statics and from behaviours' managed instances and
// coroutines) and the disable call of script objects before they are unloaded.
void RegisterUnusedAssetsScriptingModule(RuntimeCallbackRegistry& registry);
