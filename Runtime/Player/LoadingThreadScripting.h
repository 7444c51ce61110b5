#pragma once

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"

// The loading thread's attachment to the script runtime: reading script components and
// script-backed assets runs their managed constructors and callbacks on "MirelPreload", so the
// thread attaches itself when it starts (while the runtime runs) and detaches when it ends. The
// module installs the loading thread's hooks at start-up and clears them at clean-up. It names both
// the loading layer and the scripting bridge, so it lives at the engine's top.
void RegisterLoadingThreadScriptingModule(RuntimeCallbackRegistry& registry);
