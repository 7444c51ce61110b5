#pragma once

#include "Platform/AudioKit/WavReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Our Ogg Vorbis reader over libvorbisfile: one Vorbis stream (or a chain of links of one channel
// count and rate), 1 to 8 channels, decoded whole into interleaved floats in the kit's speaker
// order. The Ogg pages are walked and checked against the bytes held before the decoder sees
// them, and the decoder reads only through a cursor bounded by those bytes; a refused file leaves
// a reason. Any thread.
namespace Mirel::AudioKit
{
// Reads a whole Ogg Vorbis file held in memory. kErrFormat for bytes that are not an Ogg Vorbis
// stream the kit plays, kErrFileBad for a damaged or truncated one; `error` then says why and
// `out` is untouched. The samples are reported as 16-bit PCM, the format the decoder stands for.
Result ReadOggVorbis(const uint8_t* bytes, size_t size, PcmData& out, std::string& error);
} // namespace Mirel::AudioKit
