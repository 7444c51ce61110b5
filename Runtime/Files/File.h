#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Files/FileEntry.h"

#include <cstddef>
#include <cstdint>

// An open file with a byte position, for the asynchronous reader and the bundle cache.

class FileAccessor;
class LocalFileSystemPosix;

// An owned entry and accessor with a byte position: the open file of the asynchronous reader,
// the bundle cache and the bundle lock files. Constructed closed; Open and Close may repeat.
// Owned and used by one thread at a time.
class File
{
public:
    static constexpr FileMode kReadMode = kFileModeRead;
    // Option bit of Open: retry a failed open up to five times, 0.2 s apart (files that another
    // process briefly holds).
    static constexpr uint32_t kRetryOpen = 2;

    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes what is open first. Failures are not logged here: the caller knows what the file
    // was for.
    bool Open(const FileEntry& entry, FileMode mode = kFileModeRead, uint32_t options = 0);
    bool Open(const core::string& path, FileMode mode = kFileModeRead, uint32_t options = 0);
    // Logs "Closing file <path>" when the accessor does not close cleanly, and answers false.
    bool Close();
    bool Lock(int32_t mode);
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // Bytes read from offset; the position becomes offset + bytes read. 0 when closed. A file the
    // local disk opened for reading is read with one positional read per call.
    uint64_t ReadAt(uint64_t offset, void* buffer, uint64_t size);
    // Bytes read from the position, which advances by them.
    uint64_t Read(void* buffer, uint64_t size);
    // The positional read in the argument order the asynchronous reader uses: ReadAt.
    uint64_t Read(void* buffer, uint64_t position, uint64_t size) { return ReadAt(position, buffer, size); }
    // True only when every byte was written; the position advances by the bytes written.
    bool Write(const void* data, uint64_t size);
    uint64_t GetFileLength();
    uint64_t GetPosition() const { return m_Position; }
    const char* GetPath() const { return m_Entry != nullptr ? m_Entry->path : ""; }

private:
    FileEntry* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    // Set while a file the local disk opened for reading is open. Nothing here reads or writes at
    // the stream's own position (reads name theirs, and a read-only file is never written), so its
    // reads bypass the stream: one pread each instead of a seek and a copy through its buffer.
    LocalFileSystemPosix* m_LocalReader = nullptr;
    uint64_t m_Position = 0;
};
