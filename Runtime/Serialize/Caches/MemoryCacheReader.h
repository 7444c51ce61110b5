#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/Caches/CacheReaderBase.h"

#include <cstdint>

// A block source of 256-byte blocks straight into one caller-owned byte array, read in place. The
// array must outlive the source and keep its length while a cursor reads it. One thread at a time.
class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr uint64_t kBlockSize = 256;

    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(&data) {}

    bool ReadRange(void* destination, uint64_t position, uint64_t size) override;
    // A block at or past the end is an empty range.
    bool AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end) override;
    void ReleaseBlock(int32_t) override { --m_LockCount; }
    uint64_t GetBlockSize() const override { return kBlockSize; }
    const char* GetSourceName() const override { return "MemoryStream"; }
    uint64_t GetTotalLength() const override { return m_Data->size(); }
    const void* GetAddressOfMemory() const override { return m_Data->data(); }

    int32_t GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>* m_Data;
    int32_t m_LockCount = 0;
};
