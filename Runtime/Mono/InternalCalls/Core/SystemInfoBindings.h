#pragma once

// The internal calls of the device and its graphics capabilities ("MirelEngine.SystemInfo::...":
// the operating system, the graphics device's version, shader level and support flags, the
// render texture formats, the device's identifier, name and model) and the unhandled-exception
// entry ("MirelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler"). Booleans
// cross as 32-bit integers, strings as new managed strings (the empty one where the device gives
// no text).
void RegisterSystemInfoBindings();
