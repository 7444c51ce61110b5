#include "Platform/TextureKit/BlockEncoder.h"

// The encoder's implementation uses memcpy without including its header.
#include <cstring>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace Mirel::TextureKit
{
void EncodeDXT1Block(const uint8_t texels[64], uint8_t out[8])
{
    stb_compress_dxt_block(out, texels, 0, STB_DXT_NORMAL);
}

void EncodeDXT5Block(const uint8_t texels[64], uint8_t out[16])
{
    stb_compress_dxt_block(out, texels, 1, STB_DXT_NORMAL);
}
} // namespace Mirel::TextureKit
