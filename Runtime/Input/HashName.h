#pragma once

#include <cstdint>

// A 32-bit hash of a zero-terminated name: FNV-1a over the bytes taken as signed values, then a
// final mix. Named axes are found by it before their names are compared. Any thread.
uint32_t HashName(const char* text);
