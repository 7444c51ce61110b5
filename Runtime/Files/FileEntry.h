#pragma once

#include <cstddef>
#include <cstdint>

// File entries: a path with its handler, and the file status codes, open modes and seek origins.

class FileSystemHandler;
class FileAccessorHandler;
class FileAccessor;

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

// Modes of Lock: advisory whole-file locks that never wait.
enum FileLockMode : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

// The mask and values of SetFileFlags. Only the device's local handler gives them an effect.
enum FileFlags : uint32_t
{
    kFileFlagTemporary = 1,
    kFileFlagHidden = 2,
    kFileFlagExcludedFromBackup = 8,
};

// Filter bits of Enumerate; 0 keeps everything. "Hidden" means the name begins with '.'.
enum EnumerateFilter : uint32_t
{
    kEnumerateExcludeHiddenFiles = 0x02,
    kEnumerateExcludeHiddenDirectories = 0x04,
    kEnumerateExcludeFiles = 0x08,
    kEnumerateExcludeDirectories = 0x10,
    // Names beginning with '.', "cvs" in any case, names ending in '~'.
    kEnumerateExcludeVersionControlAndBackups = 0x20,
    // Files (not directories) whose name ends in ".tmp" in any case.
    kEnumerateExcludeTemporaryFiles = 0x40,
};

// Whether the Enumerate filter drops an item of that name (the last path component) and kind.
bool IsExcludedByEnumerateFilter(const char* name, bool isDirectory, uint32_t filter);

// A modification time in whole seconds since the epoch; zero is the empty time.
struct DateTime
{
    int64_t seconds = 0;
    static DateTime FromSeconds(int64_t value) { return DateTime{value}; }
    bool IsEmpty() const { return seconds == 0; }
};

// The path-addressed record handed to handlers: the path, the handler that answers path
// operations for it, the accessor that performs the open-file operations, the handler's open file
// and the status of the last operation. The handler that opened a file owns what `file` points to,
// and its Close clears it. One thread at a time uses an entry.
//
// Kept trivially copyable, because listings hold entries in plain arrays: copy entries that are in
// use with CopyFrom, so that their handler can attach per-entry state again, and hand a bound
// entry back with Release where its handler wants to know (FileAccessor and File do).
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
    // Builds the entry for the path (see BindPath). Allocates nothing.
    explicit FileEntry(const char* text) { BindPath(text); }

    // Starts over as an empty entry for the path, then lets the file system bind it: the
    // registered handlers are asked from the last registered, else the root handler binds it.
    // Before the file system exists (tools and tests that run parts of the engine alone) a
    // process-wide local handler binds every entry.
    void BindPath(const char* text);
    // Copies the path, cut to kMaxPathLength characters, with every '\\' turned into '/'. Binds
    // nothing.
    void SetPath(const char* text);
    // Copies path, handler and accessor, clears file and status, and binds the copy again.
    void CopyFrom(const FileEntry& other);
    // Tells the handler that the entry is done with and unbinds it; the open file is not closed.
    void Release();

    // Each forwards to the bound handler; false or 0 without one.
    bool Exists();
    bool Delete(bool recursive);
    bool CreateDirectory();
    bool SetFileFlags(uint32_t mask, uint32_t values);
    bool IsDirectory();
    bool IsLocked();
    uint64_t Size();
    // IsDirectory and Exists.
    bool IsDirectoryPresent();
    // On success with an accessor given, the accessor's entry becomes a copy of this entry that
    // shares the open file; the accessor does not count as having opened it, so it never closes
    // the lock file behind this entry's back.
    bool Lock(int32_t mode, FileAccessor* accessor = nullptr);
    // The text after the last '/', else after the last '\\', else the whole path.
    const char* GetFileName() const;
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
