/*
 * Maps stored compression type codes to newly allocated codec objects, created under the caller's
 * memory label.
 */
#include "Runtime/Files/Compression/Compressor.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Lz4Compressor.h"
#include "Runtime/Files/Compression/LzmaDecompressor.h"

ICompressor* CreateCompressor(uint32_t type, MemoryLabel label)
{
    if (type == kCompressionLz4)
        return MIREL_NEW(Lz4Compressor, label);
    return nullptr;
}

IDecompressor* CreateDecompressor(uint32_t type, MemoryLabel label)
{
    switch (type)
    {
        case kCompressionLzma:
            return MIREL_NEW(LzmaDecompressor, label);
        // One decoder serves both codes, so its GetCompressionType answers kCompressionLz4 even
        // when it was requested for LZ4HC.
        case kCompressionLz4:
        case kCompressionLz4HC:
            return MIREL_NEW(Lz4Decompressor, label);
        default:
            return nullptr;
    }
}
