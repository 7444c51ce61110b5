#pragma once

#include "Runtime/Serialize/Caches/CacheReaderBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The read cursor under every transfer: keeps exactly one block of its source locked and copies
// values that lie inside it directly (the inline fast path); block changes, large reads and bounds
// failures go out of line. The reader may only touch the absolute positions [minimum, maximum) of
// the object it reads. A read outside that range or outside the source is reported once per failed
// test with the corrupted-file message, flags the reader, and yields zeros; the flag is never
// cleared. Owned by its caller, used by one thread at a time; the source must outlive it.
class BlockCacheReader
{
public:
    BlockCacheReader() = default;
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;
    ~BlockCacheReader();

    // Binds to a source for the object at [position, position + size) and moves there.
    void Init(CacheReaderBase& source, uint64_t position, uint64_t size);

    // Any size.
    void Read(void* destination, size_t size)
    {
        if (size_t(m_CacheEnd - m_Cursor) >= size)
        {
            CopyFromCache(destination, size);
            return;
        }
        ReadLarge(destination, size);
    }

    // Fixed-size values: one comparison against the block end, everything else out of line.
    template <class T>
    void ReadValue(T& value)
    {
        if (size_t(m_CacheEnd - m_Cursor) >= sizeof(T))
        {
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
            return;
        }
        ReadSlow(&value, sizeof(T));
    }

    // At most one block.
    void ReadSlow(void* destination, size_t size);
    void Skip(uint64_t size);
    void Align4();
    void SetPosition(uint64_t position);
    uint64_t GetPosition() const
    {
        return uint64_t(m_Cursor - m_CacheStart) + uint64_t(m_BlockIndex < 0 ? 0 : m_BlockIndex) * m_BlockSize;
    }
    // Unlocks the block and answers the final absolute position, which callers compare with the
    // object's expected end.
    uint64_t End();

    bool IsOutOfBounds() const { return m_OutOfBounds; }

private:
    void CopyFromCache(void* destination, size_t size)
    {
        if (size != 0)
            std::memcpy(destination, m_Cursor, size);
        m_Cursor += size;
    }
    void ReadLarge(void* destination, size_t size);
    // ReadSlow at an explicit absolute position.
    void ReadSlowAt(uint64_t position, uint8_t* destination, size_t size);
    // False when the range fails a test; logs per failed test and sets the flag.
    bool CheckBounds(uint64_t position, uint64_t size);
    void LockBlock(int32_t block);
    void UnlockBlock();
    void ReportCorrupted();

    // Invariant: m_CacheStart <= m_Cursor <= m_CacheEnd. The pointers are null while the locked
    // block is empty (at or past the end of the source).
    const uint8_t* m_Cursor = nullptr;
    const uint8_t* m_CacheStart = nullptr;
    const uint8_t* m_CacheEnd = nullptr;
    CacheReaderBase* m_Source = nullptr;
    int32_t m_BlockIndex = -1;
    uint64_t m_BlockSize = 0;
    uint64_t m_MinimumPosition = 0;
    uint64_t m_MaximumPosition = 0;
    bool m_OutOfBounds = false;
};
