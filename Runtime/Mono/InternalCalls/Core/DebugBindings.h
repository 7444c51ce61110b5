#pragma once

#include <cstdint>

// The internal calls of the script log ("MirelEngine.DebugLogHandler::..." and
// "MirelEngine.Debug::..."): messages and exceptions logged with the object they concern, the
// debug-line drawing (nothing in the player) and the debug-build flag.
void RegisterDebugBindings();

// The log mode of a managed log type (0 error, 1 assert, 2 warning, 3 log, 4 exception); any
// other value logs as an assertion.
uint32_t LogModeForScriptLogType(int32_t logType);
