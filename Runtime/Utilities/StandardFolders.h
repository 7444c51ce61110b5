#pragma once

#include "Runtime/Core/Containers/String.h"

// The engine's standard data folders. The device facts behind them come from the host layer.
// Main thread.

// The application's contents folder joined with "Data": where the player data lives.
core::string GetApplicationDataPath();

// The documents folder of the shell, created with its missing parents when it is not there yet;
// empty when it cannot be had (no home folder, or something in the way), which one error names
// until the folder can be had again: nothing is saved meanwhile.
core::string GetPersistentDataPath();

// The name of the cache folder that asset bundles share: "Shared".
const char* GetSharedCacheFolderName();
