#pragma once

#include <cstdint>

// A byte source seen as a sequence of equal-sized blocks: what a BlockCacheReader reads through.
// Implementations serve a file, a list of memory blocks or one memory array. A source and the cursor
// over it belong to one thread at a time.
//
// AcquireBlock and ReadRange answer false when the source could not produce the bytes (a failed file
// read); the bytes they hand out are then zeros, never stale data, and the cursor treats the read as
// corrupted input.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies size bytes from position into destination. A range outside the source is refused: the
    // destination is zero-filled and the answer is false.
    virtual bool ReadRange(void* destination, uint64_t position, uint64_t size) = 0;
    // Makes the block available and hands out the range of its bytes (the last block may be
    // shorter; a block at or past the end is an empty range with null pointers).
    virtual bool AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end) = 0;
    virtual void ReleaseBlock(int32_t block) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    // For messages.
    virtual const char* GetSourceName() const = 0;
    virtual uint64_t GetTotalLength() const = 0;
    // The whole data when it is contiguous in memory; other sources log and answer null.
    virtual const void* GetAddressOfMemory() const;
};

// Reads a byte range of any source through its blocks, one block locked at a time. Bytes the source
// cannot supply (outside it, or a failed block) are zeros and the answer is false.
bool ReadThroughBlocks(CacheReaderBase& source, void* destination, uint64_t position, uint64_t size);
