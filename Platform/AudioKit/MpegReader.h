#pragma once

#include "Platform/AudioKit/WavReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Our MPEG audio reader: Layer I, II and III frames (MPEG-1, 2 and 2.5), after an optional ID3v2
// tag and before an optional ID3v1 tag, decoded over libmpg123 into interleaved floats. Every frame
// header is walked and its length checked against the bytes that remain before libmpg123 sees any
// of them, so a cut or damaged file is refused, never read past. Any thread.
namespace Mirel::AudioKit
{
// True when the bytes start as an MPEG audio file (an ID3v2 tag or a valid frame header).
bool LooksLikeMpeg(const uint8_t* bytes, size_t size);

// Reads a whole MPEG audio file held in memory. kErrFormat for bytes that are not MPEG audio (or a
// free-format stream, which we do not read), kErrFileBad for a damaged one; `error` then says why
// and `out` is untouched.
Result ReadMpeg(const uint8_t* bytes, size_t size, PcmData& out, std::string& error);
} // namespace Mirel::AudioKit
