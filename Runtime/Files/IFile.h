#pragma once

#include <cstdint>

// One open file object that is not a stream of the local disk (memory files, archive nodes). An
// entry opened on such a file keeps it in its `file` field and its handler forwards the open-file
// operations to it. Owned by whoever opened it; one thread at a time.
class IFile
{
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    // Implementations close the file.
    virtual ~IFile() = default;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    // The current position becomes position + count.
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* count) = 0;
    // Origin 1 from the beginning, 2 from the current position, 3 back from the end.
    virtual bool Seek(uint64_t offset, int32_t origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool IsUsable() = 0;
};
