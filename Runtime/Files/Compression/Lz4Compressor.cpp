/*
 * Wraps the LZ4 library's one-call block functions behind the codec interfaces. Both directions
 * check the 64-bit sizes before narrowing them to the library's int parameters, then turn its
 * signed result into a success flag and a byte count. The stream methods simply refuse, so callers
 * must hand over whole blocks.
 */
#include "Runtime/Files/Compression/Lz4Compressor.h"

#include <lz4.h>

namespace
{
// The library takes int sizes; anything from 2 GiB up is refused before it is called.
constexpr uint64_t kMaxLz4Size = 0x7FFFFFFE;
constexpr uint32_t kMaxLz4Input = 0x7E000000;
} // namespace

uint32_t Lz4Compressor::GetMaxCompressedSize(uint32_t size) const
{
    if (size > kMaxLz4Input)
        return 0;
    // Incompressible input grows by one byte per 255 plus a fixed 16: 1000 bytes give 1000 + 3 +
    // 16 = 1019. The input limit above also keeps this sum within 32 bits.
    return size + size / 255 + 16;
}

bool Lz4Compressor::Compress(const void* source, uint64_t sourceSize, void* destination, uint64_t* destinationSize,
                             uint32_t /*level*/)
{
    if (sourceSize > kMaxLz4Size || *destinationSize > kMaxLz4Size)
        return false;
    // The library returns 0 when the output does not fit the room offered; the caller then sees
    // false and a size of 0.
    const int written = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                             static_cast<int>(sourceSize), static_cast<int>(*destinationSize));
    *destinationSize = written > 0 ? static_cast<uint64_t>(written) : 0;
    return written > 0;
}

bool Lz4Compressor::CreateStreamState(void** /*state*/, uint32_t /*level*/)
{
    return false;
}

void Lz4Compressor::DestroyStreamState(void* /*state*/) {}

bool Lz4Compressor::CompressStream(void* /*state*/, const void* /*source*/, uint64_t* /*sourceSize*/,
                                   void* /*destination*/, uint64_t* /*destinationSize*/, bool /*final*/)
{
    return false;
}

bool Lz4Decompressor::Decompress(const void* source, uint64_t* sourceSize, void* destination,
                                 uint64_t* destinationSize)
{
    if (*sourceSize > kMaxLz4Size || *destinationSize > kMaxLz4Size)
        return false;
    // The source size must be the exact length of the block. Malformed data gives a negative
    // result, and a block that decodes to nothing also counts as failure.
    const int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                             static_cast<int>(*sourceSize), static_cast<int>(*destinationSize));
    *destinationSize = produced > 0 ? static_cast<uint64_t>(produced) : 0;
    return produced > 0;
}

bool Lz4Decompressor::CreateStreamState(void** /*state*/)
{
    return false;
}

void Lz4Decompressor::DestroyStreamState(void* /*state*/) {}

bool Lz4Decompressor::DecompressStream(void* /*state*/, const void* /*source*/, uint64_t* /*sourceSize*/,
                                       void* /*destination*/, uint64_t* /*destinationSize*/, bool /*final*/)
{
    return false;
}
