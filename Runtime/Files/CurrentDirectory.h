#pragma once

#include "Runtime/Core/Containers/String.h"

// The process-wide current directory that the local handler makes relative paths absolute with.
// Not locked: it is set on the main thread during start-up and clean-up only. At most
// FileEntry::kMaxPathLength characters are kept.
core::string GetCurrentDirectory();
// Returns the previous value.
core::string SetCurrentDirectory(const char* path);
