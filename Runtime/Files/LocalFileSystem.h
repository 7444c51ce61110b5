#pragma once

#include "Runtime/Files/FileSystemHandler.h"

// Base of the handlers for the device's own disk: the path operations plus the device's folders.
// The folder queries read the device facts of the host layer, whose caches are main-thread only.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    // The process path the shell knows the application by.
    virtual core::string GetApplicationContentsPath() = 0;
    // The folder that holds the application and its "Data" folder.
    virtual core::string GetApplicationPath() = 0;
    virtual core::string GetManagedPath() = 0;
    virtual core::string GetDataPath() = 0;
    // Created on first use; empty when there is no base folder for it.
    virtual core::string GetCachesPath() = 0;
    virtual core::string GetUserDataPath() = 0;
    virtual core::string GetUserConfigFolder() = 0;
    // Always empty: failures are reported through entry statuses.
    virtual core::string GetLastErrorText() = 0;
    virtual bool ReservedLocalQuery() = 0;
    // The bytes available to the user on the volume of path.
    virtual bool GetFreeSpace(const char* path, uint64_t& bytes) = 0;
};

// The local disk through stdio streams: it claims every path, so in a chain or in the registry it
// is the handler of last resort. Paths are used as they are (relative ones resolve against the
// process working directory). An open entry belongs to one thread at a time; the only shared
// state is the cached home directory, filled on first use.
//
// Locks are advisory whole-file locks held by the open file (flock on the entry's own stream):
// two entries of this process that open the same file exclude each other exactly as two
// processes would, which the bundle lock files rely on.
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
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool ReservedEntryQuery(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t values) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    // A link's target of 1024 bytes or more cannot be resolved.
    bool ResolveSymbolicLink(FileEntry& entry, FileEntry& resolved) override;
    // Shared (1) and exclusive (2) locks open the file read-write when the entry has no open file
    // (creating it) and never wait; release (8) unlocks and closes. Other modes are refused.
    bool Lock(FileEntry& entry, int32_t mode) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    // A rename of the two absolute paths.
    bool Move(FileEntry& source, FileEntry& destination) override;
    // Option bit 0 always fails; otherwise whether the path exists.
    bool CheckAccess(FileEntry& entry, uint32_t options) override;
    bool Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, void* userData,
                   uint32_t filter) override;
    bool Exists(FileEntry& entry) override;

    // The executable of this process.
    core::string GetApplicationContentsPath() override;
    core::string GetApplicationPath() override;
    core::string GetManagedPath() override;
    core::string GetDataPath() override;
    core::string GetCachesPath() override;
    core::string GetUserDataPath() override;
    // $HOME/.config/mirel3d, created (mode 0700) when missing; empty without a home.
    core::string GetUserConfigFolder() override;
    core::string GetLastErrorText() override;
    bool ReservedLocalQuery() override;
    bool GetFreeSpace(const char* path, uint64_t& bytes) override;

    // ReadAt in one positional read of the open file (pread) that leaves the stream's position
    // where it was: for readers that name the position of every read, such as the archive reader,
    // whose blocks would otherwise cost a seek and a read through the stream's buffer each. Status
    // and result as ReadAt; a read that stops at the end of the file is short, not failed.
    bool ReadAtKeepingPosition(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count);

private:
    const core::string& GetHomeDirectory();
    bool EnumerateInto(const char* directory, dynamic_array<EnumeratedEntry>& entries, bool recursive,
                       uint32_t filter);

    core::string m_HomeDirectory;
};

// The local handler the file system owns: the application folder and caches of the device, and
// the device-backup attribute behind the Temporary and ExcludedFromBackup file flags.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    bool SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t values) override;
    // The application's bundle folder.
    core::string GetApplicationContentsPath() override;
    core::string GetApplicationPath() override;
    core::string GetCachesPath() override;
};

// The entry's accessor when it is LocalFileSystemPosix or LocalFileSystemiPhone itself, whose
// ReadAtKeepingPosition then reads the entry's open file; null for any other accessor, handlers
// derived from them included (they may read their own way).
LocalFileSystemPosix* GetPlainLocalAccessor(const FileEntry& entry);
