#pragma once

#include "Tools/ContentBuilder/BuiltContent.h"

#include <string>

// Writes the built files into the folder (which must exist), archives last, and the "Managed"
// folder's markers. Archives are written through the engine's archive writer, so the file system
// must be started. False with a message naming the file that could not be written.
bool WriteBuiltContent(const BuiltContent& built, const std::string& folder, std::string& error);
