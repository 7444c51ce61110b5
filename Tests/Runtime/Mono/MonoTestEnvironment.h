#pragma once

#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/Files/TempFolder.h"

#include <string>
#include <vector>

// The suite's process: the engine classes registered, the script runtime started over a managed
// folder that names "mscorlib.dll" and the test assembly "MonoTests.dll", and a started script
// manager in slot 5 whose assembly list is {"", "MonoTests.dll", "Missing.dll"}.
namespace mono_test
{
const TempFolder& ManagedFolder();
MonoManager& Manager();
// Writes the marker of an assembly into a folder.
void WriteMarker(const TempFolder& folder, const char* fileName);
// Text of every log line printed since the last call.
std::string TakeLog();
} // namespace mono_test
