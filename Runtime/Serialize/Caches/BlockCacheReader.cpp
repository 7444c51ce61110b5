#include "Runtime/Serialize/Caches/BlockCacheReader.h"

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"

#include <algorithm>
#include <climits>

namespace
{
// Error of the fatal class: a corrupted file cannot be trusted any further.
constexpr uint32_t kCorruptedFileMode = kLogError | kLogFatal | kLogReportBug;

uint64_t AddSaturated(uint64_t a, uint64_t b)
{
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// Refused reads hand out zeros, never what the destination held before.
void ZeroFill(void* destination, size_t size)
{
    if (size != 0)
        std::memset(destination, 0, size);
}

void LogCorruptedFile(const CacheReaderBase& source)
{
    core::temp_string message("The file '");
    message += source.GetSourceName();
    message += "' is corrupted! Remove it and launch mirel again!\n[Position out of bounds!]";
    LogMessage(message.c_str(), 0, "", 0, kCorruptedFileMode, 0, 0, 0);
}
}

BlockCacheReader::~BlockCacheReader()
{
    UnlockBlock();
}

void BlockCacheReader::Init(CacheReaderBase& source, uint64_t position, uint64_t size)
{
    UnlockBlock();
    m_Source = &source;
    m_BlockSize = source.GetBlockSize();
    MIREL_ASSERT(m_BlockSize != 0);
    m_MinimumPosition = position;
    // A range whose end does not fit is clamped; the tests against the source's length still hold.
    m_MaximumPosition = AddSaturated(position, size);
    m_OutOfBounds = false;
    m_Cursor = m_CacheStart = m_CacheEnd = nullptr;
    m_BlockIndex = -1;
    if (m_BlockSize == 0)
    {
        ReportCorrupted();
        return;
    }

    const uint64_t block = position / m_BlockSize;
    if (block > uint64_t(INT32_MAX))
    {
        // Beyond any block index the cursor can hold: refused like any other position it may not read.
        if (CheckBounds(position, 0))
            ReportCorrupted();
        return;
    }
    LockBlock(int32_t(block));
    const uint64_t limit = m_MaximumPosition - block * m_BlockSize;
    if (limit < uint64_t(m_CacheEnd - m_CacheStart))
        m_CacheEnd = m_CacheStart + limit;
    m_Cursor = m_CacheStart;
    SetPosition(position);
}

bool BlockCacheReader::CheckBounds(uint64_t position, uint64_t size)
{
    if (m_OutOfBounds)
        return false;
    // Every test runs, so one call may report up to three times.
    const uint64_t end = AddSaturated(position, size);
    if (end > m_Source->GetTotalLength())
        ReportCorrupted();
    if (end > m_MaximumPosition)
        ReportCorrupted();
    if (position < m_MinimumPosition)
        ReportCorrupted();
    return !m_OutOfBounds;
}

void BlockCacheReader::ReportCorrupted()
{
    m_OutOfBounds = true;
    if (m_Source != nullptr)
        LogCorruptedFile(*m_Source);
}

void BlockCacheReader::LockBlock(int32_t block)
{
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    const bool complete = m_Source->AcquireBlock(block, &start, &end);
    m_BlockIndex = block;
    m_CacheStart = start;
    m_CacheEnd = end;
    m_Cursor = start;
    // The source could not read the block: its bytes are zeros and the file is treated as corrupted.
    if (!complete && !m_OutOfBounds)
        ReportCorrupted();
}

void BlockCacheReader::UnlockBlock()
{
    if (m_Source != nullptr && m_BlockIndex >= 0)
        m_Source->ReleaseBlock(m_BlockIndex);
    m_BlockIndex = -1;
}

void BlockCacheReader::SetPosition(uint64_t position)
{
    if (!CheckBounds(position, 0))
        return;
    // Positions mostly stay in the locked block, which spares the division.
    const uint64_t lockedStart = m_BlockIndex >= 0 ? uint64_t(m_BlockIndex) * m_BlockSize : 0;
    const uint64_t block = m_BlockIndex >= 0 && position >= lockedStart && position - lockedStart < m_BlockSize
                               ? uint64_t(m_BlockIndex)
                               : position / m_BlockSize;
    if (block > uint64_t(INT32_MAX))
    {
        ReportCorrupted();
        return;
    }
    if (int32_t(block) != m_BlockIndex)
    {
        UnlockBlock();
        LockBlock(int32_t(block));
    }
    const uint64_t offset = position - block * m_BlockSize;
    const uint64_t available = uint64_t(m_CacheEnd - m_CacheStart);
    if (offset > available)
    {
        // The source hands out fewer bytes than its length promises; never point past its block.
        m_Cursor = m_CacheEnd;
        if (!m_OutOfBounds)
            ReportCorrupted();
        return;
    }
    m_Cursor = m_CacheStart + offset;
}

void BlockCacheReader::ReadSlow(void* destination, size_t size)
{
    if (size > m_BlockSize)
    {
        ReadLarge(destination, size);
        return;
    }
    ReadSlowAt(GetPosition(), static_cast<uint8_t*>(destination), size);
}

void BlockCacheReader::ReadSlowAt(uint64_t position, uint8_t* destination, size_t size)
{
    if (!CheckBounds(position, size))
    {
        ZeroFill(destination, size);
        return;
    }
    SetPosition(position);
    if (m_OutOfBounds)
    {
        ZeroFill(destination, size);
        return;
    }
    const size_t first = std::min(size, size_t(m_CacheEnd - m_Cursor));
    if (first != 0)
        std::memcpy(destination, m_Cursor, first);
    if (first == size)
    {
        m_Cursor += size;
        return;
    }

    const uint64_t end = position + size;
    SetPosition(end);
    const uint64_t blockStart = uint64_t(m_BlockIndex) * m_BlockSize;
    if (!m_OutOfBounds && blockStart != position + first)
        ReportCorrupted(); // a short block in the middle of the source would leave a gap
    if (m_OutOfBounds)
    {
        ZeroFill(destination + first, size - first);
        return;
    }
    std::memcpy(destination + first, m_CacheStart, size_t(end - blockStart));
}

void BlockCacheReader::ReadLarge(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        ZeroFill(out, size);
        return;
    }

    size_t remaining = size;
    const uint64_t inBlock = position % m_BlockSize;
    if (inBlock != 0)
    {
        const size_t head = size_t(std::min<uint64_t>(remaining, m_BlockSize - inBlock));
        ReadSlowAt(position, out, head);
        out += head;
        position += head;
        remaining -= head;
    }

    // Whole blocks bypass the cache and go straight from the source into the destination.
    const uint64_t whole = std::min<uint64_t>(m_Source->GetTotalLength(), position + remaining) - position;
    const uint64_t direct = whole / m_BlockSize * m_BlockSize;
    if (direct != 0 && !m_OutOfBounds)
    {
        if (!m_Source->ReadRange(out, position, direct) && !m_OutOfBounds)
            ReportCorrupted();
        out += direct;
        position += direct;
        remaining -= size_t(direct);
        if (remaining == 0)
            SetPosition(position);
    }

    while (remaining != 0)
    {
        const size_t piece = size_t(std::min<uint64_t>(remaining, m_BlockSize));
        ReadSlowAt(position, out, piece);
        out += piece;
        position += piece;
        remaining -= piece;
    }
}

void BlockCacheReader::Skip(uint64_t size)
{
    if (size <= uint64_t(m_CacheEnd - m_Cursor))
    {
        m_Cursor += size;
        return;
    }
    SetPosition(AddSaturated(GetPosition(), size));
}

void BlockCacheReader::Align4()
{
    // Block sizes are multiples of 4, so 4 from the block start is 4 in absolute terms.
    const uint64_t offset = uint64_t(m_Cursor - m_CacheStart);
    const uint64_t aligned = (offset + 3) & ~uint64_t(3);
    if (aligned <= uint64_t(m_CacheEnd - m_CacheStart))
    {
        m_Cursor = m_CacheStart + aligned;
        return;
    }
    // Past the readable bytes of the block: checked now rather than leaving the cursor outside it.
    SetPosition(GetPosition() + (aligned - offset));
}

uint64_t BlockCacheReader::End()
{
    const uint64_t position = GetPosition();
    if (m_Source != nullptr)
        CheckBounds(position, 0);
    UnlockBlock();
    m_Cursor = m_CacheStart = m_CacheEnd = nullptr;
    return position;
}
