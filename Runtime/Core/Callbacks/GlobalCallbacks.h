#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Player/Log.h"

// Receives every logged entry: the message, the stripped stack trace, the entry's type and whether
// the logging thread is the main thread. Runs on the logging thread, inside the log routine (a
// message it logs itself is dropped).
using LogCallback = void (*)(const char* message, const char* stackTrace, LogType type, bool isMainThread);
using LogCallbackArray = CallbackArray<LogCallback>;

// The engine-wide record of hook arrays through which modules attach to the engine's hook points.
// One process-wide instance, all arrays empty at program start; see CallbackArray for threads.
struct GlobalCallbacks
{
    LogCallbackArray logMessage;
};

GlobalCallbacks& GetGlobalCallbacks();
