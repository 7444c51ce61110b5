#pragma once

#include "Runtime/Serialize/Caches/CacheWriterBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The write cursor under every transfer: keeps one block of its sink locked and copies values that
// fit strictly inside it directly (the inline fast path); a write that reaches the block end goes
// out of line and moves on to the next block. Writes are strictly sequential. Owned by its caller,
// used by one thread at a time; the sink must outlive it.
class BlockCacheWriter
{
public:
    BlockCacheWriter() = default;
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;
    ~BlockCacheWriter();

    void Begin(CacheWriterBase& sink);

    // Any size.
    void Write(const void* source, size_t size)
    {
        if (size_t(m_CacheEnd - m_Cursor) > size)
        {
            if (size != 0)
                std::memcpy(m_Cursor, source, size);
            m_Cursor += size;
            return;
        }
        WriteLarge(source, size);
    }

    template <class T>
    void WriteValue(const T& value)
    {
        if (size_t(m_CacheEnd - m_Cursor) > sizeof(T))
        {
            std::memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
            return;
        }
        WriteSlow(&value, sizeof(T));
    }

    void WriteSByte(int8_t value) { WriteValue(value); }

    // The position is a multiple of 4 within the locked block (where Align4 writes nothing), and
    // size bytes go on the fast path from there.
    bool IsAlignedWithRoomFor(size_t size) const
    {
        return m_Cursor != nullptr && size_t(m_Cursor - m_CacheStart) % 4 == 0 && size_t(m_CacheEnd - m_Cursor) > size;
    }

    // At most one block; a larger piece is refused (false, nothing written).
    bool WriteSlow(const void* source, size_t size);
    void Align4();
    uint64_t GetPosition() const
    {
        return uint64_t(m_Cursor - m_CacheStart) + uint64_t(m_BlockIndex < 0 ? 0 : m_BlockIndex) * BlockSize();
    }
    // Releases the block and completes the sink at the current position; the sink's answer.
    bool Finish();

private:
    uint64_t BlockSize() const { return m_Sink != nullptr ? m_Sink->GetBlockSize() : 0; }
    void WriteLarge(const void* source, size_t size);
    // False when the position is not in the locked or the next block (nothing moves then).
    bool MoveTo(uint64_t position);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    int32_t m_BlockIndex = -1;
    CacheWriterBase* m_Sink = nullptr;
};
