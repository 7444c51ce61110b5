#pragma once

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"

// The one list of the engine's runtime modules, in start-up order: each module's registration
// function, bottom layer first, so that among callbacks of equal order a module starts after the
// modules it builds on and is cleaned up before them. Every program that starts the runtime (the
// player, the test, benchmark and fuzz mains, the content builder) calls it before
// RuntimeInitialize, so each module is registered whether or not the program's own code refers to
// it. It names every layer, so it lives at the top of the engine and nothing below includes it.
//
// A registry that holds the list already is left unchanged. Main thread, before the initialize
// pass.
void RegisterRuntimeModules(RuntimeCallbackRegistry& registry = GetRuntimeCallbackRegistry());
