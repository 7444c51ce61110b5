#pragma once

#include <cstddef>
#include <cstdint>

// UTF-8 and UTF-16 conversion for text rendering and the managed-string bridge. Lenient in the
// ways the engine's callers rely on; stateless, any thread.

// Converts up to byteCount bytes into out, which holds at least byteCount units. A sequence cut
// off by the end of the input is dropped (what came before it is kept and the call succeeds).
// Ill-formed UTF-8 fails: false and a count of 0. Code points above U+FFFF become the single unit
// U+FFFD: no surrogate pairs are produced.
bool ConvertUTF8ToUTF16(const char* bytes, size_t byteCount, uint16_t* out, size_t* outCount);

// Converts unitCount units into out, which holds at least 4 bytes per unit. A surrogate pair
// becomes one code point; a lone surrogate is encoded as its own value. Always succeeds.
bool ConvertUTF16ToUTF8(const uint16_t* units, size_t unitCount, char* out, size_t* outCount);
