#pragma once

#include <cstdint>

// A byte sink seen as a sequence of equal-sized blocks: what a BlockCacheWriter writes into. Writes
// are strictly sequential; a sink and the cursor over it belong to one thread at a time.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // The data is final and size bytes long.
    virtual bool FinishWriting(uint64_t size) = 0;
    // Makes the block writable, creating it when needed, and hands out its range.
    virtual void AcquireBlock(int32_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void ReleaseBlock(int32_t block) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    virtual const char* GetSourceName() const = 0;
    // Bytes written so far (the completed size).
    virtual uint64_t GetTotalLength() const = 0;
    // The whole data when it is contiguous in memory; other sinks log and answer null.
    virtual void* GetAddressOfMemory();
};
