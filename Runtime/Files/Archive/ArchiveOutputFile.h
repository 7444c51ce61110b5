#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Files/FileEntry.h"

#include <cstdint>

// The file the archive writer and converter write and read back.

class FileSystemHandler;

// A file the archive writer and converter write or read back, opened through the file system's
// handler for its path. Only this folder uses it. Closes itself on destruction; one thread.
class ArchiveOutputFile
{
public:
    ArchiveOutputFile() = default;
    ~ArchiveOutputFile() { Close(); }
    ArchiveOutputFile(const ArchiveOutputFile&) = delete;
    ArchiveOutputFile& operator=(const ArchiveOutputFile&) = delete;

    bool Open(const core::string& path, FileMode mode);
    bool IsOpen() const { return m_Entry.accessor != nullptr && m_Entry.file != nullptr; }
    bool Close();
    // True only when every byte was transferred.
    bool Write(const void* data, uint64_t size);
    // The bytes read; 0 at the end or on failure.
    uint64_t Read(void* buffer, uint64_t size);
    bool SetLength(uint64_t length);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Size();
    // Deletes the file at the path (closing it first when open).
    static bool Delete(const core::string& path);

private:
    FileEntry m_Entry;
    FileSystemHandler* m_Handler = nullptr;
};
