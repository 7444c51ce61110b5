#pragma once

#include "Runtime/Files/FileEntry.h"

#include <cstdint>

// An entry opened for reading or writing. It owns the open file only when it opened it itself
// (Open, OpenPath); then its destructor closes it. One thread at a time.
class FileAccessor
{
public:
    FileAccessor() = default;
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Opens a copy of the entry through the entry's accessor; false when it has none.
    bool Open(const FileEntry& entry, FileMode mode, uint32_t options = 0);
    // Builds the entry for the path first.
    bool OpenPath(const char* path, FileMode mode, uint32_t options = 0);
    // True when nothing was opened here.
    bool Close();

    // Forwarded to the entry's accessor; false or 0 when there is none. count, when given,
    // receives the bytes transferred.
    bool Read(uint64_t size, void* buffer, uint64_t* count);
    bool Write(uint64_t size, const void* data, uint64_t* count);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position();
    bool SetLength(uint64_t length);
    uint64_t Size();

    FileEntry& GetEntry() { return m_Entry; }
    bool IsOpened() const { return m_Opened; }

private:
    FileEntry m_Entry;
    bool m_Opened = false;
};

// Copies everything the source has left to the destination in chunks of at most 65,536 bytes
// from the temporary allocator, reading up to a chunk and writing what was read until the
// destination holds the source's size. A size of 0 copies nothing and succeeds. False at the
// first failed read or write, and when the destination does not close cleanly afterwards.
bool CopyFileContents(FileAccessor& source, FileAccessor& destination);
