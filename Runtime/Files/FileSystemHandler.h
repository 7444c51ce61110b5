#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Files/FileEntry.h"

#include <cstdint>

// The operations on an open entry. Every handler is its own accessor; adapters present other open
// file objects through the same slots. The order of the virtual functions is fixed: callers and
// later handlers rely on it, so new operations go at the end of the derived classes, never between.
// Which thread may use a handler is the concrete handler's business; an entry belongs to one
// thread at a time.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() = default;

    // Opens the entry's path and stores the open file in the entry; the handler that succeeds binds
    // the entry to itself, so that every later operation on the entry comes straight to it.
    virtual bool Open(FileEntry& entry, FileMode mode, uint32_t options) = 0;
    // count, when given, receives the bytes transferred.
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t length) = 0;
    virtual uint64_t Size(FileEntry& entry) = 0;
};

// Two words that no operation of this engine gives a meaning yet; kept so that the slots after
// it stay where callers expect them.
struct ReservedEntryPair
{
    uint64_t first = 0;
    uint64_t second = 0;
};

// A file-system handler: the open-file operations plus the path and entry operations. The
// non-pure operations below are the defaults for handlers that do not support them; the
// "not supported" ones record kFileStatusNotSupported in the entry.
class FileSystemHandler : public FileAccessorHandler
{
public:
    // Whether this handler serves the path.
    virtual bool IsHandled(const char* path) = 0;
    virtual core::string ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    // Sets the entry's handler and accessor to this handler.
    virtual void BindEntry(FileEntry& entry) = 0;
    virtual void ReleaseEntry(FileEntry& entry) = 0;
    virtual const char* GetName() const = 0;
    virtual bool GetParentDirectory(const char* path, core::string& parent);
    // Points into path, or null when the handler has no answer.
    virtual const char* GetFileName(const char* path);
    virtual bool IsDirectory(FileEntry& entry) = 0;
    virtual bool ReservedEntryQuery(FileEntry& entry);
    virtual bool IsSymbolicLink(FileEntry& entry);
    virtual DateTime GetModificationTime(FileEntry& entry);
    virtual bool IsLocked(FileEntry& entry);
    virtual bool GetFileFlags(FileEntry& entry, uint32_t& flags);
    virtual bool SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t values);
    virtual bool CreateAsFile(FileEntry& entry);
    virtual bool CreateDirectory(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    // Answers true whatever the deletion did: callers of the recursive form only clean up.
    virtual bool DeleteRecursive(FileEntry& entry);
    virtual bool ResolveSymbolicLink(FileEntry& entry, FileEntry& resolved);
    virtual bool Lock(FileEntry& entry, int32_t mode);
    virtual bool Copy(FileEntry& source, FileEntry& destination);
    virtual bool Move(FileEntry& source, FileEntry& destination);
    virtual ReservedEntryPair ReservedEntryPairQuery(FileEntry& entry);
    virtual bool CheckAccess(FileEntry& entry, uint32_t options);
    // Appends the listed items to entries, which is never cleared here.
    virtual bool Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void* userData,
                           uint32_t filter) = 0;
    virtual bool ReservedEntryOperation(FileEntry& entry);
    virtual bool Exists(FileEntry& entry) = 0;
};
