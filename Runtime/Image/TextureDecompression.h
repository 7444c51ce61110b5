#pragma once

// Block-compressed images turned into 32-bit pixels on the CPU, for devices that cannot sample
// their format. Any thread.
#include <cstdint>

// True for a block-compressed format the capabilities record does not list as supported.
bool TextureFormatNeedsDecompression(int32_t format);
// Prints the format family's "not supported, decompressing" warning.
void WarnTextureFormatDecompressed(int32_t format);
// Decodes one image of width x height in `format` into 32-bit pixels with bytes R, G, B, A, rows
// at destinationWidth x 4 bytes; pixels outside destinationWidth x destinationHeight are not
// written. The source holds the image's whole blocks (GetTextureFormatImageSize). True when the
// format has a decoder here (DXT1, DXT3, DXT5); false and nothing written otherwise.
bool DecompressTextureImage(int32_t format, int32_t width, int32_t height, const uint8_t* source,
                            int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination);
