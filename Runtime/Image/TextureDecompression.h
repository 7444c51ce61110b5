#pragma once

// Block-compressed images turned into 32-bit pixels (bytes R, G, B, A) on the CPU, for devices
// that cannot sample their format and for pixel reads of compressed textures. Any thread: the
// decoders are pure, and the ASTC codec's contexts are made once under a lock and lent to one
// image at a time.
//
//   if (TextureFormatNeedsDecompression(format))
//   {
//       WarnTextureFormatDecompressed(format);
//       DecompressTextureImage(format, width, height, data, dataSize, width, height, pixels);
//   }
#include <cstddef>
#include <cstdint>

// True for a block-compressed format the capabilities record does not list as supported.
bool TextureFormatNeedsDecompression(int32_t format);
// Prints the format family's "not supported, decompressing" warning (plain print, not the log).
void WarnTextureFormatDecompressed(int32_t format);

// Decodes one image (one mip level of one face) of width x height into destination, whose rows
// are destinationWidth x 4 bytes apart. Only pixels inside both the image and destinationWidth x
// destinationHeight are written. Decoders exist for DXT1/3/5, PVRTC, ETC1, ETC2 and ASTC; the
// source is read only within its sourceSize bytes. False, with nothing written, for a format
// without a decoder, and (with an error) for a source shorter than the image's blocks.
bool DecompressTextureImage(int32_t format, int32_t width, int32_t height, const uint8_t* source, size_t sourceSize,
                            int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination);

// The whole blocks around a region of a compressed image, decoded for pixel reads.
struct DecompressedImageRegion
{
    // width x height pixels of 4 bytes, from the temporary allocator (kMemTempAlloc); the caller
    // frees it. Null when nothing could be decoded.
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    // The block edge the region was widened to: pixel (x, y) of the image is at column x mod
    // blockEdge, row y mod blockEdge. PVRTC decodes the whole image and reports its width.
    int32_t blockEdge;
};

// Decodes the blocks that hold the region (x, y, regionWidth, regionHeight) of an image of
// width x height in `format` stored in dataSize bytes. An empty result (null pixels) for a format
// without a decoder, a region outside the image, or data shorter than the region's blocks.
DecompressedImageRegion DecompressImageRegion(const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                              int32_t format, int32_t x, int32_t y, int32_t regionWidth,
                                              int32_t regionHeight);

// How many ASTC codec contexts this process has made (one at most per block edge); for tests.
int32_t GetASTCCodecContextsMade();
