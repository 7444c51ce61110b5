#pragma once

#include "Platform/ScriptRuntime/RuntimeApi.h"

// The script API benchmarks' process, set up once: the engine's classes as the player registers
// them, the script runtime over the real "MirelEngine.dll" (and the benchmark's own assembly, when
// it names one), twins of the assembly's class of the engine class's name or its nearest base's,
// and every internal call registered.
void StartScriptAPIBenchmarkProcess(const char* domainName, const char* assemblyName = nullptr,
                                    void (*registerClasses)(Mirel::ScriptRuntime::AssemblyImage*) = nullptr);
