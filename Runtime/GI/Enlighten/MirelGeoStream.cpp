// The GI kit's stream over an engine file.
#include "Runtime/GI/Enlighten/MirelGeoStream.h"

#include "Runtime/Files/FileAccessor.h"

#include <algorithm>
#include <cstring>

// Moves bytes between the kit and a file through one window, described by its start, its length
// and a dirty flag, which Read and Write share. Read fills it with an aligned page, Write starts
// it at the current position, and a request that does not fit bypasses it. Dirty bytes are flushed
// before the window is refilled or the file is accessed directly, so reads see earlier writes.
MirelGeoStream::MirelGeoStream(FileAccessor& file) : m_File(&file)
{
}

MirelGeoStream::~MirelGeoStream()
{
    // The result is lost here, so a writer that needs it calls Flush itself first.
    Flush();
}

bool MirelGeoStream::Flush()
{
    if (!m_BufferDirty || m_BufferLength == 0)
    {
        m_BufferDirty = false;
        return true;
    }
    uint64_t written = 0;
    const bool ok = m_File->WriteAt(m_BufferStart, m_BufferLength, m_Buffer, &written) && written == m_BufferLength;
    m_BufferDirty = false;
    if (!ok)
    {
        m_Ok = false;
        // Bytes that failed to write are dropped, not retried.
        m_BufferLength = 0;
    }
    return ok;
}

uint64_t MirelGeoStream::Read(void* destination, uint64_t size, uint64_t count)
{
    if (size == 0 || count == 0)
        return 0;
    if (count > UINT64_MAX / size || m_Position > UINT64_MAX - size * count)
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t n = size * count;
    const uint64_t end = m_Position + n;
    const auto insideWindow = [&] { return m_Position >= m_BufferStart && end <= m_BufferStart + m_BufferLength; };
    if (!insideWindow())
    {
        // Position 5000 rounds down to page 4096, so 100 bytes ending at 5100 fit; 10 bytes from
        // 8190 cross 8192 and are read directly.
        const uint64_t page = m_Position & ~(kPageBytes - 1);
        if (end <= page + kPageBytes)
        {
            // Bytes written into the page must reach the file before the page is read over.
            if (!Flush())
                return 0;
            uint64_t read = 0;
            if (!m_File->ReadAt(page, kPageBytes, m_Buffer, &read))
            {
                m_BufferLength = 0;
                m_Ok = false;
                return 0;
            }
            m_BufferStart = page;
            m_BufferLength = std::min(read, kPageBytes);
        }
    }
    // Tested again because a page near the file's end may come back short and not cover the
    // request.
    if (insideWindow())
    {
        std::memcpy(destination, m_Buffer + (m_Position - m_BufferStart), size_t(n));
    }
    else
    {
        // Straight from the file; what the page holds unwritten goes first.
        if (!Flush())
            return 0;
        uint64_t read = 0;
        if (!m_File->ReadAt(m_Position, n, destination, &read) || read < n)
        {
            m_Ok = false;
            // Counts whole elements: 10 bytes of 4-byte elements give 2. The position does not
            // move.
            return std::min(read, n) / size;
        }
    }
    m_Position = end;
    return count;
}

uint64_t MirelGeoStream::Write(const void* source, uint64_t size, uint64_t count)
{
    if (size == 0 || count == 0)
        return 0;
    if (count > UINT64_MAX / size || m_Position > UINT64_MAX - size * count)
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t n = size * count;
    if (m_Position < m_BufferStart || m_Position > m_BufferStart + m_BufferLength ||
        m_Position + n > m_BufferStart + kPageBytes)
    {
        if (!Flush())
            return 0;
        // Emptying the window also keeps stale bytes from being served after a direct write below.
        m_BufferLength = 0;
        m_BufferStart = m_Position;
    }
    if (m_Position + n <= m_BufferStart + kPageBytes)
    {
        std::memcpy(m_Buffer + (m_Position - m_BufferStart), source, size_t(n));
        m_BufferLength = std::max(m_BufferLength, m_Position + n - m_BufferStart);
        m_BufferDirty = true;
        m_Position += n;
        return count;
    }
    uint64_t written = 0;
    if (!m_File->WriteAt(m_Position, n, source, &written) || written != n)
    {
        m_Ok = false;
        return 0;
    }
    m_Position += n;
    return count;
}
