#pragma once

#include <cstdint>

// The active colour space of the project: 0 gamma, 1 linear, -1 unknown.

// Reads it from the player settings and remembers it; -1 (the remembered value unchanged) while
// there are no player settings. Main thread.
int32_t GetActiveColorSpace();

// The value GetActiveColorSpace last read (-1 before any), without touching the player settings;
// for texture upload paths on any thread.
int32_t GetCachedActiveColorSpace();
