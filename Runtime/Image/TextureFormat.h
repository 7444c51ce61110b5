#pragma once

// What the texture formats are made of: bytes per pixel or per block, the block edges, and which
// formats are block-compressed. Pure tables; any thread. Sizes are 64-bit so that no width and
// height a caller passes can wrap them.
#include "Runtime/Image/ImageSize.h"

#include <cstdint>

// Block-compressed (DXT, crunched, PVRTC, ETC, ATC, EAC, ETC2, ASTC).
bool IsCompressedTextureFormat(int32_t format);
// Bytes of one pixel of an uncompressed format; 0 for compressed and unknown formats.
int32_t GetTextureFormatBytesPerPixel(int32_t format);
// Bytes of one image of width x height; block formats count whole blocks (PVRTC at least its
// minimum of 16 x 8 or 8 x 8 pixels). 0 for an unknown format or an empty size.
uint64_t GetTextureFormatImageSize(int32_t width, int32_t height, int32_t format);
// Bytes of one row of pixels (of block rows for block formats).
uint64_t GetTextureFormatRowBytes(int32_t width, int32_t format);
// The smallest edge an image of the format is stored at: 16 for 2-bit PVRTC, 8 for 4-bit PVRTC,
// 4 for the other block formats, 1 otherwise.
int32_t GetTextureFormatMinBlockSize(int32_t format);
