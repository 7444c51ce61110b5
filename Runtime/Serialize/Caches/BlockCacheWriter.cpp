#include "Runtime/Serialize/Caches/BlockCacheWriter.h"

#include "Runtime/Core/Diagnostics/Assert.h"

#include <algorithm>
#include <climits>

BlockCacheWriter::~BlockCacheWriter()
{
    if (m_Sink != nullptr && m_BlockIndex >= 0)
        m_Sink->ReleaseBlock(m_BlockIndex);
}

void BlockCacheWriter::Begin(CacheWriterBase& sink)
{
    if (m_Sink != nullptr && m_BlockIndex >= 0)
        m_Sink->ReleaseBlock(m_BlockIndex);
    m_Sink = &sink;
    MIREL_ASSERT(sink.GetBlockSize() != 0);
    m_BlockIndex = 0;
    sink.AcquireBlock(0, &m_CacheStart, &m_CacheEnd);
    m_Cursor = m_CacheStart;
}

bool BlockCacheWriter::WriteSlow(const void* source, size_t size)
{
    const uint64_t blockSize = BlockSize();
    if (m_BlockIndex < 0 || size > blockSize)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint64_t position = GetPosition();
    const size_t first = std::min(size, size_t(m_CacheEnd - m_Cursor));
    if (first != 0)
        std::memcpy(m_Cursor, in, first);
    m_Cursor += first;
    if (!MoveTo(position + size))
        return false;
    if (first != size)
    {
        // The rest starts the newly locked block.
        std::memcpy(m_CacheStart, in + first, size - first);
    }
    return true;
}

bool BlockCacheWriter::MoveTo(uint64_t position)
{
    const uint64_t blockSize = BlockSize();
    const uint64_t block = position / blockSize;
    if (block == uint64_t(m_BlockIndex))
    {
        m_Cursor = m_CacheStart + (position - block * blockSize);
        return true;
    }
    // Writes are sequential: only the next block can follow.
    if (block != uint64_t(m_BlockIndex) + 1 || block > uint64_t(INT32_MAX))
        return false;
    m_Sink->ReleaseBlock(m_BlockIndex);
    m_BlockIndex = int32_t(block);
    m_Sink->AcquireBlock(m_BlockIndex, &m_CacheStart, &m_CacheEnd);
    m_Cursor = m_CacheStart + (position - block * blockSize);
    return true;
}

void BlockCacheWriter::WriteLarge(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint64_t blockSize = BlockSize();
    while (size != 0)
    {
        const size_t piece = size_t(std::min<uint64_t>(size, blockSize));
        if (!WriteSlow(in, piece))
            return;
        in += piece;
        size -= piece;
    }
}

void BlockCacheWriter::Align4()
{
    static const uint8_t kZeros[4] = {};
    const size_t pad = (4 - size_t(m_Cursor - m_CacheStart) % 4) % 4;
    if (pad != 0)
        Write(kZeros, pad);
}

bool BlockCacheWriter::Finish()
{
    if (m_Sink == nullptr)
        return false;
    const uint64_t position = GetPosition();
    if (m_BlockIndex >= 0)
        m_Sink->ReleaseBlock(m_BlockIndex);
    m_BlockIndex = -1;
    m_Cursor = m_CacheStart = m_CacheEnd = nullptr;
    return m_Sink->FinishWriting(position);
}
