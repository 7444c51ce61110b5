#pragma once

#include <cstddef>
#include <cstdint>

class FileSystemHandler;
class FileAccessorHandler;

// Result of the last file operation that reports one, kept in the entry. errno values map to these
// codes; nothing is thrown.
enum FileStatus : int32_t
{
    kFileStatusOk = 0,
    kFileStatusNotFound = 1,
    kFileStatusAccessDenied = 9,
    kFileStatusDifferentFileSystems = 10,
    kFileStatusError = 14,
    kFileStatusNotSupported = 15,
};

// ENOENT NotFound, EPERM and EACCES AccessDenied, EXDEV DifferentFileSystems, 0 Ok, else Error.
FileStatus FileStatusFromErrno(int error);

// Open modes; no others exist.
enum FileMode : int32_t
{
    kFileModeRead = 0,
    kFileModeWrite = 1,
    kFileModeReadWrite = 2,
    kFileModeAppend = 3,
};

// Origins of Seek. Handlers treat any other value as they document.
enum FileOrigin : int32_t
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

// A modification time in whole seconds since the epoch; zero is the empty time.
struct DateTime
{
    int64_t seconds = 0;
    bool IsEmpty() const { return seconds == 0; }
};

// The path-addressed record handed to handlers: the path, the handler that answers path
// operations for it, the accessor that performs the open-file operations, the handler's open file
// and the status of the last operation. A plain record: the handler that opened a file owns what
// `file` points to, and its Close clears it. One thread at a time uses an entry.
struct FileEntry
{
    static constexpr size_t kPathCapacity = 1040;
    static constexpr size_t kMaxPathLength = kPathCapacity - 1;

    char path[kPathCapacity] = {};
    FileSystemHandler* handler = nullptr;
    FileAccessorHandler* accessor = nullptr;
    void* file = nullptr;
    FileStatus status = kFileStatusOk;

    FileEntry() = default;
    // Copies the path, cut to kMaxPathLength characters, with every '\\' turned into '/'. Binds
    // nothing: the file system decides which handler claims the path.
    explicit FileEntry(const char* text) { SetPath(text); }

    void SetPath(const char* text);
};

// One item of a directory listing: the item's entry followed by what the listing learnt about it.
struct EnumeratedEntry
{
    FileEntry entry;
    DateTime modificationTime;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    bool isHidden = false;
};
