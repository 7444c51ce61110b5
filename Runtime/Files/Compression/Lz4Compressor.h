#pragma once

#include "Runtime/Files/Compression/Compressor.h"

// Plain LZ4 blocks (no frame) with the library's fast compressor. No incremental form: blocks
// written with LZ4 are always chunked, never streamed.
class Lz4Compressor final : public ICompressor
{
public:
    uint32_t GetCompressionType() const override { return kCompressionLz4; }
    uint32_t GetMaxCompressedSize(uint32_t size) const override;
    bool Compress(const void* source, uint64_t sourceSize, void* destination, uint64_t* destinationSize,
                  uint32_t level) override;
    bool CreateStreamState(void** state, uint32_t level) override;
    void DestroyStreamState(void* state) override;
    bool CompressStream(void* state, const void* source, uint64_t* sourceSize, void* destination,
                        uint64_t* destinationSize, bool final) override;
};

// Reads LZ4 and LZ4HC blocks alike: both are plain LZ4 blocks. Decodes with the bounds-checked
// decoder, so hostile blocks fail instead of writing outside the destination.
class Lz4Decompressor final : public IDecompressor
{
public:
    uint32_t GetCompressionType() const override { return kCompressionLz4; }
    bool Decompress(const void* source, uint64_t* sourceSize, void* destination, uint64_t* destinationSize) override;
    bool CreateStreamState(void** state) override;
    void DestroyStreamState(void* state) override;
    bool DecompressStream(void* state, const void* source, uint64_t* sourceSize, void* destination,
                          uint64_t* destinationSize, bool final) override;
};
