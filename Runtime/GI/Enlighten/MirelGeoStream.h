#pragma once

// The GI kit's stream over an open engine file: small reads served from one 4096-byte page,
// larger ones straight from the file; writes gathered in the same page.
#include "Platform/GIKit/GeoCore.h"

#include <cstdint>

class FileAccessor;

// Over an accessor that is already open and that outlives the stream; the creator closes it after
// the stream is gone. A failed read or write clears IsOk for good. Buffered writes reach the file
// before the page is reused for reading, on Flush and at the latest on destruction. One thread at a
// time.
class MirelGeoStream : public GIKit::Geo::IGeoStream
{
public:
    static constexpr uint64_t kPageBytes = 4096;

    explicit MirelGeoStream(FileAccessor& file);
    ~MirelGeoStream() override;
    MirelGeoStream(const MirelGeoStream&) = delete;
    MirelGeoStream& operator=(const MirelGeoStream&) = delete;

    uint64_t Write(const void* source, uint64_t size, uint64_t count) override;
    uint64_t Read(void* destination, uint64_t size, uint64_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    // Any position, also past the end: the next read there fails.
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_Eof; }
    bool IsOk() const override { return m_Ok; }

    // Writes the buffered bytes out; false (and IsOk cleared) when they were not all written.
    bool Flush();

    // The buffered window, for checks.
    uint64_t GetBufferStart() const { return m_BufferStart; }
    uint64_t GetBufferLength() const { return m_BufferLength; }

private:
    FileAccessor* m_File;
    bool m_Ok = true;
    bool m_Eof = false;
    uint64_t m_Position = 0;
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferLength = 0;
    // The window holds bytes written but not yet in the file.
    bool m_BufferDirty = false;
    uint8_t m_Buffer[kPageBytes];
};
