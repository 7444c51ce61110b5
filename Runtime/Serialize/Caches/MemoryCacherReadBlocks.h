#pragma once

#include "Runtime/Serialize/Caches/CacheReaderBase.h"

#include <cstdint>

// A block source over memory blocks of one size, such as those a BlockMemoryCacheWriter filled. The
// blocks are the caller's and must outlive the source; every block but the last holds block size
// bytes. Locking only computes the range. One thread at a time.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t* const* blocks, uint64_t totalSize, uint64_t blockSize);

    bool ReadRange(void* destination, uint64_t position, uint64_t size) override;
    bool AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end) override;
    void ReleaseBlock(int32_t) override {}
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    const char* GetSourceName() const override { return "none"; }
    uint64_t GetTotalLength() const override { return m_TotalSize; }
    // The first block, which holds everything when there is only one.
    const void* GetAddressOfMemory() const override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t* const* m_Blocks;
    uint64_t m_TotalSize;
    uint64_t m_BlockSize;
};
