#pragma once

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"

// The audio mixer thread's registration with the script runtime's collector: script filters run
// on the kit's device thread, so the thread attaches itself before its first block (while the
// runtime runs) and detaches as it ends. The module installs the audio manager's mixer-thread
// hooks at start-up and clears them at clean-up. It names both the audio layer and the scripting
// bridge, so it lives at the engine's top.
void RegisterAudioMixerThreadScriptingModule(RuntimeCallbackRegistry& registry);
