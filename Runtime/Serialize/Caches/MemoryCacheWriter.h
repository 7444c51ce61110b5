#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/Caches/CacheWriterBase.h"

#include <cstdint>

// A block sink of 256-byte blocks straight into one caller-owned byte array, which grows
// geometrically as blocks are locked and is cut to the written size at the end. Handed-out blocks
// move when the array grows, so only the locked block may be written. One thread at a time.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr uint64_t kBlockSize = 256;

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(&data) {}

    // Sets the length to size and gives back spare capacity of owned storage.
    bool FinishWriting(uint64_t size) override;
    void AcquireBlock(int32_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(int32_t) override { --m_LockCount; }
    uint64_t GetBlockSize() const override { return kBlockSize; }
    const char* GetSourceName() const override { return "MemoryStream"; }
    uint64_t GetTotalLength() const override { return m_Data->size(); }

    int32_t GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>* m_Data;
    int32_t m_LockCount = 0;
};
