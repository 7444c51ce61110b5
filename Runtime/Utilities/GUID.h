#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// 16-byte unique identifiers for temporary folders and cache ids, and their hexadecimal texts.
// Stateless; any thread.
struct GUIDBytes
{
    uint8_t bytes[16];
};

// A random (version 4) UUID from the system's random source.
GUIDBytes NewGUID();

// Tests replace the source to make identifiers predictable; null restores the system's.
using GUIDSource = GUIDBytes (*)();
void SetGUIDSourceForTesting(GUIDSource source);

// The bytes read as four little-endian 32-bit words, each written as 8 digits, most significant
// first: 32 lowercase digits.
core::string GUIDToHexWords(const GUIDBytes& guid);

// Each byte as two lowercase digits, in byte order: 32 digits.
core::string BytesToHex16(const uint8_t bytes[16]);
