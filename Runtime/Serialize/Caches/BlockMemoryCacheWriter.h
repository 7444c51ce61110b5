#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Serialize/Caches/CacheWriterBase.h"

#include <cstdint>

// A block sink into separately allocated 256-byte blocks under one label: the writing half of object
// instantiation, whose reading half is a MemoryCacherReadBlocks over GetBlocks(). Owns its blocks
// and frees them on destruction. One thread at a time.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr uint64_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Keeps exactly size / 256 + 1 blocks.
    bool FinishWriting(uint64_t size) override;
    void AcquireBlock(int32_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(int32_t block) override;
    uint64_t GetBlockSize() const override { return kBlockSize; }
    const char* GetSourceName() const override { return "MemoryStream"; }
    uint64_t GetTotalLength() const override { return m_Size; }

    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int32_t GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlocks(size_t count);

    uint64_t m_Size = 0;
    int32_t m_LockCount = 0;
    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
