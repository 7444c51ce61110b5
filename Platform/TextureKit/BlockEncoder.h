#pragma once

// The block encoder of the compressed kit formats: one 4 x 4 block of RGBA8 texels, row by row,
// into DXT1 (8 bytes, alpha dropped) or DXT5 (16 bytes). The installed single-header encoder does
// the work; this unit alone compiles it.

#include <cstdint>

namespace Mirel::TextureKit
{
void EncodeDXT1Block(const uint8_t texels[64], uint8_t out[8]);
void EncodeDXT5Block(const uint8_t texels[64], uint8_t out[16]);
} // namespace Mirel::TextureKit
