#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

// Compression type codes shared by archive blocks, archive headers and cache files. Stored values:
// never renumber.
enum CompressionType : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
    kCompressionCount = 4,
};

// One-call and incremental compression of archive blocks. Implementations hold no data of their
// own, so one object may serve any number of threads; a stream state belongs to one thread at a
// time. Every operation answers false on failure and logs nothing: the caller knows what the data
// was for and reports it.
class ICompressor
{
public:
    virtual ~ICompressor() = default;

    virtual uint32_t GetCompressionType() const = 0;
    // Worst-case output for size input bytes; 0 when the size is beyond what the format handles.
    virtual uint32_t GetMaxCompressedSize(uint32_t size) const = 0;
    // destinationSize: in, the room in destination; out, the bytes produced.
    virtual bool Compress(const void* source, uint64_t sourceSize, void* destination, uint64_t* destinationSize,
                          uint32_t level) = 0;
    virtual bool CreateStreamState(void** state, uint32_t level) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    // sourceSize and destinationSize: in, what is offered; out, what was consumed and produced.
    virtual bool CompressStream(void* state, const void* source, uint64_t* sourceSize, void* destination,
                                uint64_t* destinationSize, bool final) = 0;
};

// One-call and incremental decompression of archive blocks. Same threading and failure rules as
// ICompressor.
class IDecompressor
{
public:
    virtual ~IDecompressor() = default;

    virtual uint32_t GetCompressionType() const = 0;
    // sourceSize and destinationSize: in, the bytes given and the room; out, the bytes consumed and
    // produced. The stored data does not carry its uncompressed length: the caller knows it.
    virtual bool Decompress(const void* source, uint64_t* sourceSize, void* destination, uint64_t* destinationSize) = 0;
    // Creates a state when *state is null, else resets the given one for a new stream.
    virtual bool CreateStreamState(void** state) = 0;
    // Null is ignored.
    virtual void DestroyStreamState(void* state) = 0;
    // One incremental step; source may be null when sourceSize is 0. In/out sizes as Decompress.
    virtual bool DecompressStream(void* state, const void* source, uint64_t* sourceSize, void* destination,
                                  uint64_t* destinationSize, bool final) = 0;
};

// Only LZ4 has a compressor; LZMA and LZ4HC data is only ever read. Null for every other type. The
// caller owns the object and destroys it with the same label (MIREL_DELETE).
ICompressor* CreateCompressor(uint32_t type, MemoryLabel label);
// LZMA, LZ4 and LZ4HC (read by the same LZ4 decoder); null for stored data and unknown types.
IDecompressor* CreateDecompressor(uint32_t type, MemoryLabel label);
