#pragma once

#include "Runtime/Files/Compression/Compressor.h"

// LZMA data as archives store it: 5 property bytes, then the raw stream without its length.
// Incremental decoding keeps the decoder in a stream state so that a streamed block can be
// decompressed window by window.
class LzmaDecompressor final : public IDecompressor
{
public:
    // The property bytes that open every stored LZMA stream.
    static constexpr uint64_t kPropertySize = 5;
    // Incremental decoding holds a dictionary of the size the stream asks for. Blocks are written
    // with far smaller ones (the encoder's strongest setting asks for 64 MiB); larger claims are
    // refused.
    static constexpr uint32_t kMaxStreamDictionarySize = 128u << 20;

    uint32_t GetCompressionType() const override { return kCompressionLzma; }
    bool Decompress(const void* source, uint64_t* sourceSize, void* destination, uint64_t* destinationSize) override;
    bool CreateStreamState(void** state) override;
    void DestroyStreamState(void* state) override;
    bool DecompressStream(void* state, const void* source, uint64_t* sourceSize, void* destination,
                          uint64_t* destinationSize, bool final) override;
};
