#pragma once

#include "Platform/ScriptRuntime/RuntimeApi.h"

// The script API benchmarks' process, set up once: the engine's classes as the player registers
// them, the script runtime over the real "MirelEngine.dll" (and the benchmark's own assembly, when
// it names one), twins of the assembly's class of the engine class's name or its nearest base's,
// and every internal call registered.
void StartScriptAPIBenchmarkProcess(const char* domainName, const char* assemblyName = nullptr,
                                    void (*registerClasses)(Mirel::ScriptRuntime::AssemblyImage*) = nullptr);

// Replaces the shared lookups with the same answers remembered, as the player's script manager
// answers from a sorted table: the shared ones search the engine assembly by name on every call,
// which would weigh on every component query of a benchmark. Call after the start.
void RememberScriptingClassLookups();
