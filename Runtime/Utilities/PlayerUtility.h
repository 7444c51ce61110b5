#pragma once

#include "Runtime/Core/Containers/String.h"

// Small services of the player layer for the scripting API. Main thread.

class RuntimeCallbackRegistry;

// The process-wide text of the scripting API's copy buffer. It is the engine's own: nothing
// connects it to the system clipboard.
core::string GetCopyBuffer();
void SetCopyBuffer(const core::string& text);

// The platform number the player reports: 8, the phone it stands in for.
constexpr int kRuntimePlatformIPhonePlayer = 8;
int GetRuntimePlatform();

// Waits 0.01 seconds: the poll interval of loops that wait for the loading thread.
void SleepTenMilliseconds();

// The copy buffer's runtime module: made on first use, freed at clean-up (order 0).
void RegisterPlayerUtilityModule(RuntimeCallbackRegistry& registry);
