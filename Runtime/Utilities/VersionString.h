#pragma once

#include <cstdint>

// A version text such as "5.3.7f1" packed into 32 bits, one decimal digit per nibble so that
// packed versions order like the releases they name. From the top: major tens and units, minor,
// revision, release type (d 2, a 4, b 6, f and r 8, p 10, any other letter 0), then the build
// number's hundreds, tens and units. "5.3.7f1" packs to 0x05378001; the empty text to 0.
uint32_t VersionStringToNumber(const char* text);
