#pragma once

#include "Runtime/Files/FileSystemHandler.h"

// Base of the handlers for the device's own disk.
class LocalFileSystemHandler : public FileSystemHandler
{
};

// The local disk through stdio streams: it claims every path, so in a chain or in the registry it
// is the handler of last resort. Paths are used as they are (relative ones resolve against the
// process working directory). An open entry belongs to one thread at a time; the only shared
// state is the cached home directory, filled on the main thread on first use.
//
// Served so far: opening in the four modes, reading, writing, seeking, closing, sizes, existence,
// directory and link queries, directory creation and absolute paths. Deletion, enumeration,
// locking, copying and moving answer "not supported" for now.
class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool IsHandled(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() const override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void* userData,
                   uint32_t filter) override;
    bool Exists(FileEntry& entry) override;

private:
    const core::string& GetHomeDirectory();

    core::string m_HomeDirectory;
};

// The local handler the file system owns; device-specific file flags are still to come.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
};
