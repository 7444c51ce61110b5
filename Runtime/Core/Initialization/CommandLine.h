#pragma once

#include <string>
#include <vector>

// The process's arguments, kept once at start-up and queried anywhere in the engine. The vector is
// kept, not copied: it must outlive every query. Set on the main thread before other threads
// start; queries may then run on any thread.
//
// An argument matches option N when it is "-" followed by N, ASCII A-Z folded to lower case on both
// sides. Every argument is tested, the program path at index 0 included.

// Keeps the arguments and evaluates "batchmode", "automated", "runNativeTests" and
// "stackTraceLogType" (which sets the log's stack-trace type when its value is "None",
// "ScriptOnly" or "Full").
void SetupCommandLine(int argc, const char* const* argv);

int GetCommandLineArgumentCount();
const char* const* GetCommandLineArguments();

bool HasCommandLineArgument(const char* option);
// The same test under the name the graphics backend asks it by (its switches such as
// "-force-clamped"); no side effect.
bool HasCommandLineOption(const char* option);

// The arguments that follow the option's first occurrence, up to one that begins with '-'.
std::vector<std::string> GetCommandLineValues(const char* option);

// The first of GetCommandLineValues, or an empty text.
std::string GetFirstCommandLineValue(const char* option);

// Neither "batchmode" nor "automated" was given.
bool IsInteractiveRun();
bool IsRunningNativeTests();
