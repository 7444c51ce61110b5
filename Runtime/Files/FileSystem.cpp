/*
 * Decides which handler serves a path and builds whole-path file operations on that choice. A
 * lookup asks the registered handlers and falls back to the root, which is the local disk or,
 * while player data is mounted, a chain of disk and archive. The free functions bind a short-lived
 * entry to a path, act through it and release it. They also work before CreateFileSystem, when a
 * standalone local handler takes over. Copy and move prefer the handler's own operation and
 * otherwise stream the data, with cleanup and rollback steps when a move fails.
 */
#include "Runtime/Files/FileSystem.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"
#include "Runtime/Files/CurrentDirectory.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/HandlerChain.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <atomic>
#include <mutex>
#include <new>

namespace
{
// Atomic because entries are built on any thread. Null, before creation and after destruction, is
// what sends lookups to the standalone handler.
std::atomic<FileSystem*> s_FileSystem{nullptr};
std::atomic<PlayerDataArchiveMounter> s_PlayerDataMounter{nullptr};

// Handlers are destroyed through their virtual destructor and freed with the label they were made
// with; single inheritance keeps the base pointer at the start of the block.
void DestroyHandler(FileSystemHandler*& handler)
{
    MIREL_DELETE(handler, kMemFile);
    handler = nullptr;
}

// Serves entries built before the file system exists. Never destroyed, so entries built during
// process exit still find it.
FileSystemHandler& GetStandaloneLocalHandler()
{
    // The object is built in static storage and only a pointer to it is a static variable, so no
    // destructor is registered for exit. The language makes the first initialisation happen once,
    // even when several threads arrive together.
    alignas(LocalFileSystemiPhone) static unsigned char storage[sizeof(LocalFileSystemiPhone)];
    static LocalFileSystemiPhone* handler = new (storage) LocalFileSystemiPhone();
    return *handler;
}

// An entry built for the path that tells its handler when it is done with.
struct ScopedEntry
{
    explicit ScopedEntry(const char* path) : entry(path) {}
    ~ScopedEntry() { entry.Release(); }
    ScopedEntry(const ScopedEntry&) = delete;
    ScopedEntry& operator=(const ScopedEntry&) = delete;
    FileEntry entry;
};

// Decides between a handler's own Copy or Move and the slower streaming route. Both pointers must
// match; a shared handler with different accessors counts as different.
bool SameHandlers(const FileEntry& a, const FileEntry& b)
{
    return a.handler == b.handler && a.accessor == b.accessor;
}

// Appends rather than replaces: "a/b.txt" with "bak" gives "a/b.txt.bak".
core::string WithExtension(const char* path, const char* extension)
{
    core::string result(path);
    result.append(".");
    result.append(extension);
    return result;
}
}

FileSystem::FileSystem()
{
    m_Local = MIREL_NEW(LocalFileSystemiPhone, kMemFile);
    m_Root = m_Local;
    // Created here but not registered, so "mem:/" paths reach it only after
    // AcquireMemoryFileSystem.
    m_Memory = MIREL_NEW(MemoryFileSystem, kMemFile, "mem:/");
}

FileSystem::~FileSystem()
{
    // Copied into base-class pointers because DestroyHandler takes a reference to one, which the
    // derived-type members cannot bind to.
    FileSystemHandler* memory = m_Memory;
    FileSystemHandler* local = m_Local;
    DestroyHandler(memory);
    // The chain goes before the archive and the local handler, since it was given pointers to
    // both.
    DestroyHandler(m_PlayerDataChain);
    DestroyHandler(m_PlayerData);
    DestroyHandler(local);
    m_Memory = nullptr;
    m_Local = nullptr;
    m_Root = nullptr;
}

FileSystemHandler* FileSystem::FindHandler(const char* path) const
{
    std::shared_lock<std::shared_mutex> lock(m_HandlersLock);
    // The test comes before the decrement takes effect in the body: three handlers are visited as
    // 2, 1, 0, and an empty list ends at once without the unsigned index wrapping.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->IsHandled(path))
            return m_Handlers[i];
    }
    return m_Root;
}

void FileSystem::AddHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return;
    std::unique_lock<std::shared_mutex> lock(m_HandlersLock);
    // Duplicates are not filtered; a handler added twice is asked twice until RemoveHandler drops
    // both.
    m_Handlers.push_back(handler);
}

void FileSystem::RemoveHandler(FileSystemHandler* handler)
{
    std::unique_lock<std::shared_mutex> lock(m_HandlersLock);
    // Compacts in place, with kept never ahead of i: removing A from [A, B, A] moves B to index 0
    // and shrinks the list to one.
    size_t kept = 0;
    for (size_t i = 0; i < m_Handlers.size(); ++i)
    {
        if (m_Handlers[i] != handler)
            m_Handlers[kept++] = m_Handlers[i];
    }
    m_Handlers.resize(kept);
}

MemoryFileSystem* FileSystem::AcquireMemoryFileSystem()
{
    Mutex::AutoLock lock(m_Lock);
    // Only the call that finds the count at 0 registers the handler; the next finds 1 and merely
    // counts. AddHandler takes the handler lock while m_Lock is held, so code holding the handler
    // lock must not wait for m_Lock.
    if (m_MemoryUseCount++ <= 0 && m_Memory != nullptr)
        AddHandler(m_Memory);
    return m_Memory;
}

FileSystemHandler* FileSystem::GetDefaultHandler() const
{
    std::shared_lock<std::shared_mutex> lock(m_HandlersLock);
    return m_Root;
}

FileSystemHandler* FileSystem::GetPlayerData() const
{
    std::shared_lock<std::shared_mutex> lock(m_HandlersLock);
    return m_PlayerData;
}

void FileSystem::MountPlayerData(const char* mountPoint, const char* archivePath)
{
    {
        // The check goes through the ordinary lookup, and the inner scope releases this entry
        // before the root changes.
        ScopedEntry archive(archivePath);
        if (archive.entry.handler == nullptr || !archive.entry.Exists())
            return;
    }
    // A second mount is refused and the first stays in place; UnmountPlayerData has to come
    // between them.
    if (GetPlayerData() != nullptr)
    {
        LogPrintf("Player data archive is already mounted!");
        return;
    }
    // Loaded once, so the null test and the call use the same function. It runs before the
    // exclusive lock is taken: a mounter that builds entries needs the shared side of that lock,
    // which is not recursive.
    const PlayerDataArchiveMounter mounter = s_PlayerDataMounter.load();
    FileSystemHandler* archive = mounter != nullptr ? mounter(mountPoint, archivePath) : nullptr;
    if (archive == nullptr)
    {
        LogPrintf("Failed to install Player data archive: %s!", archivePath);
        return;
    }
    // The chain is filled before it becomes the root, so a lookup on another thread sees either
    // the old root or the complete chain.
    HandlerChain* chain = MIREL_NEW(HandlerChain, kMemFile);
    chain->Add(m_Local);
    chain->Add(archive);
    std::unique_lock<std::shared_mutex> lock(m_HandlersLock);
    m_PlayerData = archive;
    m_PlayerDataChain = chain;
    m_Root = chain;
}

void FileSystem::UnmountPlayerData()
{
    FileSystemHandler* archive = nullptr;
    FileSystemHandler* chain = nullptr;
    {
        // Root and archive pointers change in one exclusive section, so no new lookup can pick up
        // a chain that is about to be destroyed.
        std::unique_lock<std::shared_mutex> lock(m_HandlersLock);
        archive = m_PlayerData;
        chain = m_PlayerDataChain;
        m_PlayerData = nullptr;
        m_PlayerDataChain = nullptr;
        m_Root = m_Local;
    }
    // Destroyed outside the lock: nothing can reach them any more.
    DestroyHandler(chain);
    DestroyHandler(archive);
}

bool FileSystem::Enumerate(const FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive,
                           uint32_t filter)
{
    // The lookup is repeated, so the handler may differ from the one the given entry is bound to.
    // Any status the handler reports stays in this temporary entry; the caller sees only the
    // returned bool.
    ScopedEntry fresh(entry.path);
    return fresh.entry.handler != nullptr &&
           fresh.entry.handler->Enumerate(fresh.entry, entries, recursive, nullptr, filter);
}

core::string FileSystem::ToAbsolutePath(const char* path) const
{
    if (IsAbsolutePath(path))
        return core::string(path);
    return m_Local->ToAbsolutePath(path);
}

// One handler claiming the path is enough. The local handler is asked after the lock is dropped,
// which is fine because m_Local does not change between construction and destruction.
bool FileSystem::IsAbsolutePath(const char* path) const
{
    {
        std::shared_lock<std::shared_mutex> lock(m_HandlersLock);
        for (size_t i = m_Handlers.size(); i-- > 0;)
        {
            if (m_Handlers[i]->IsAbsolutePath(path))
                return true;
        }
    }
    return m_Local->IsAbsolutePath(path);
}

bool FileSystem::DeletePath(const char* path, bool recursive)
{
    ScopedEntry entry(path);
    return entry.entry.Delete(recursive);
}

core::string FileSystem::GetCurrentDirectory() const
{
    // The leading :: picks the free function; without it this member would call itself endlessly.
    return ::GetCurrentDirectory();
}

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    return ::SetCurrentDirectory(path);
}

core::string FileSystem::GetApplicationPath() const
{
    return m_Local->GetApplicationPath();
}

core::string FileSystem::GetLastErrorText() const
{
    return m_Local->GetLastErrorText();
}

bool FileSystem::GetFreeSpace(const char* path, uint64_t& bytes) const
{
    return m_Local->GetFreeSpace(path, bytes);
}

void SetPlayerDataArchiveMounter(PlayerDataArchiveMounter mounter)
{
    // Read at the next MountPlayerData; an archive that is already mounted is not affected.
    s_PlayerDataMounter.store(mounter);
}

void CreateFileSystem()
{
    MIREL_ASSERT(s_FileSystem.load() == nullptr);
    s_FileSystem.store(MIREL_NEW(FileSystem, kMemFile));
}

void DestroyFileSystem()
{
    // The bundles' handler sits in the handler list; it goes first.
    DestroyAssetBundleFileSystem();
    // The pointer is cleared before the object is deleted, so a lookup made during or after
    // destruction gets the standalone handler instead of a dying object.
    FileSystem* fileSystem = s_FileSystem.exchange(nullptr);
    MIREL_DELETE(fileSystem, kMemFile);
}

FileSystem* GetFileSystemPtr()
{
    return s_FileSystem.load();
}

FileSystem& GetFileSystem()
{
    FileSystem* fileSystem = s_FileSystem.load();
    MIREL_ASSERT(fileSystem != nullptr);
    return *fileSystem;
}

FileSystemHandler& FindHandlerForPath(const char* path)
{
    if (FileSystem* fileSystem = s_FileSystem.load())
        return *fileSystem->FindHandler(path);
    return GetStandaloneLocalHandler();
}

namespace
{
FileSystem* TryGetFileSystem()
{
    return s_FileSystem.load();
}

LocalFileSystemPosix& LocalHandler()
{
    FileSystem* fileSystem = TryGetFileSystem();
    // Both branches are cast to the shared base class so that the conditional has one type. The
    // downcast of the standalone handler holds because that object is built as a
    // LocalFileSystemiPhone.
    return fileSystem != nullptr ? static_cast<LocalFileSystemPosix&>(*fileSystem->GetLocalHandler())
                                 : static_cast<LocalFileSystemPosix&>(GetStandaloneLocalHandler());
}
}

bool IsAbsoluteFilePath(const char* path)
{
    FileSystem* fileSystem = TryGetFileSystem();
    return fileSystem != nullptr ? fileSystem->IsAbsolutePath(path) : LocalHandler().IsAbsolutePath(path);
}

core::string PathToAbsolutePath(const char* path)
{
    FileSystem* fileSystem = TryGetFileSystem();
    return fileSystem != nullptr ? fileSystem->ToAbsolutePath(path) : LocalHandler().ToAbsolutePath(path);
}

bool GetFolderContents(const char* path, uint32_t filter, std::set<core::string>& contents)
{
    dynamic_array<EnumeratedEntry> listed(kMemTempAlloc);
    ScopedEntry folder(path);
    if (folder.entry.handler != nullptr)
        folder.entry.handler->Enumerate(folder.entry, listed, false, nullptr, filter);
    // Items are added to what the set already holds, and a path already present is kept once.
    for (const EnumeratedEntry& item : listed)
        contents.insert(core::string(item.entry.path));
    return true;
}

bool ReadStringFromFile(core::string& text, const char* path)
{
    FileAccessor file;
    if (!file.OpenPath(path, kFileModeRead))
    {
        text.clear();
        return false;
    }
    const uint64_t size = file.Size();
    // Compared in 64 bits before the size is narrowed to size_t for the resize.
    if (size > uint64_t(core::string::max_size()))
    {
        text.clear();
        return false;
    }
    text.resize(size_t(size));
    uint64_t count = 0;
    // An empty file skips the read; count stays 0, equals the size, and the result is true with
    // empty text.
    if (size != 0)
        file.Read(size, text.data(), &count);
    // The byte count decides, so a file that became shorter after Size was taken is reported as a
    // failure instead of leaving a partly filled string.
    if (count != size)
    {
        text.clear();
        return false;
    }
    return true;
}

bool WriteBytesToFile(const void* data, uint64_t size, const char* path)
{
    FileAccessor file;
    if (!file.OpenPath(path, kFileModeWrite))
        return false;
    uint64_t count = 0;
    const bool written = file.Write(size, data, &count);
    file.Close();
    return written;
}

bool ReadFromFile(const char* path, void* buffer, uint64_t offset, uint64_t size)
{
    FileAccessor file;
    if (!file.OpenPath(path, kFileModeRead))
        return false;
    uint64_t count = 0;
    const bool read = file.ReadAt(offset, size, buffer, &count);
    file.Close();
    return read;
}

bool DeleteFileOrDirectory(const char* path)
{
    FileSystem* fileSystem = TryGetFileSystem();
    if (fileSystem != nullptr)
        return fileSystem->DeletePath(path, true);
    // Without a file system the entry binds to the standalone local handler; the deletion is
    // recursive here as well.
    ScopedEntry entry(path);
    return entry.entry.Delete(true);
}

bool CreateDirectoryAtPath(const char* path)
{
    const core::string absolute = PathToAbsolutePath(path);
    ScopedEntry entry(absolute.c_str());
    // Something already at the path settles the answer without a log line: true for a directory,
    // false for a file.
    if (entry.entry.Exists())
        return entry.entry.IsDirectory();
    if (entry.entry.CreateDirectory())
        return true;
    LogPrintf("CreateDirectory '%s' failed: %s\n", absolute.c_str(), LocalHandler().GetLastErrorText().c_str());
    return false;
}

uint64_t GetFileLength(const char* path)
{
    ScopedEntry entry(path);
    // 0 stands both for an empty file and for an entry without an accessor.
    return entry.entry.Size();
}

bool IsFileAtPath(const char* path)
{
    ScopedEntry entry(path);
    return entry.entry.Exists() && !entry.entry.IsDirectory();
}

bool SetFileFlagsAtPath(const char* path, uint32_t mask, uint32_t values)
{
    ScopedEntry entry(path);
    return entry.entry.SetFileFlags(mask, values);
}

bool IsFileOrDirectoryInUse(const char* path)
{
    ScopedEntry entry(path);
    return entry.entry.IsLocked();
}

void SetCurrentDirectoryPath(const char* path)
{
    SetCurrentDirectory(path);
}

void ClearCurrentDirectory()
{
    SetCurrentDirectory("");
}

bool CopyFileOrDirectory(FileEntry& source, FileEntry& destination, uint32_t options)
{
    if (source.handler == nullptr || destination.handler == nullptr)
        return false;
    // The result is ignored, so a destination that was not there does not stop the copy.
    if ((options & kFileTransferReplace) != 0)
        destination.handler->Delete(destination, true);

    if (source.handler->IsDirectory(source))
    {
        dynamic_array<EnumeratedEntry> listed(kMemTempAlloc);
        // The listing is complete before the destination folder is made, so a new destination
        // inside the source does not show up among the items to copy.
        source.handler->Enumerate(source, listed, false, nullptr, 0);
        destination.handler->CreateDirectory(destination);
        for (const EnumeratedEntry& item : listed)
        {
            // Copying "/a" to "/b", the item "/a/x.txt" gets the target "/b/x.txt".
            const core::string target = AppendPathName(destination.path, item.entry.GetFileName());
            ScopedEntry from(item.entry.path);
            ScopedEntry to(target.c_str());
            // Recurses for files and subfolders alike, with replacement whatever the caller's
            // options were. The first failure ends the copy and leaves the finished items behind;
            // MoveByCopy removes them for a move.
            if (!CopyFileOrDirectory(from.entry, to.entry, kFileTransferReplace))
                return false;
        }
        return true;
    }

    if ((options & kFileTransferSkipExisting) != 0 && source.handler->Exists(source))
        return true;
    // The handler's own Copy works only when both ends belong to it; any other pair is streamed
    // through two accessors.
    if (SameHandlers(source, destination))
        return source.handler->Copy(source, destination);

    FileAccessor reader;
    FileAccessor writer;
    // The source is opened first, so an unreadable source fails before the destination is opened
    // for writing.
    if (!reader.Open(source, kFileModeRead) || !writer.Open(destination, kFileModeWrite))
        return false;
    return CopyFileContents(reader, writer);
}

namespace
{
void LogCleanupFailure(const FileEntry& source, const FileEntry& destination)
{
    LogFormatted(kLogError, __FILE__, __LINE__,
                 "Unable to cleanup copied data after failed file move operation from '%s' to '%s'.", source.path,
                 destination.path);
}

void LogRollbackFailure(const FileEntry& source, const FileEntry& destination, const char* backup)
{
    LogFormatted(kLogError, __FILE__, __LINE__,
                 "Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is "
                 "located at '%s'",
                 source.path, destination.path, backup);
}

// The source serves only the log message. The handler is checked here because the copy may have
// failed for want of one.
bool CleanUpDestination(FileEntry& source, FileEntry& destination)
{
    if (destination.handler == nullptr || !destination.handler->Delete(destination, true))
    {
        LogCleanupFailure(source, destination);
        return false;
    }
    return true;
}
}

// Copies first and deletes the source only once the copy is complete. Success of
// CopyFileOrDirectory also proves that both handlers are set, which is why they are used unchecked
// below.
bool MoveByCopy(FileEntry& source, FileEntry& destination, uint32_t options)
{
    if (!CopyFileOrDirectory(source, destination, options))
    {
        CleanUpDestination(source, destination);
        return false;
    }

    if (!source.handler->IsDirectory(source))
    {
        if (source.handler->Delete(source, false))
            return true;
        // The source stays: take the copy away again so the data exists once.
        if (!destination.handler->Delete(destination, false))
            LogCleanupFailure(source, destination);
        return false;
    }

    // The source folder is first renamed aside, so that a failed deletion can be told apart from
    // one that never started.
    const core::string temporaryPath = WithExtension(source.path, "tmp");
    ScopedEntry temporary(temporaryPath.c_str());
    // A temporary path served by another handler rules out the rename. The temporary entry then
    // takes over the source path, so the deletion below works on the source folder directly.
    if (!SameHandlers(temporary.entry, source))
    {
        source.status = kFileStatusDifferentFileSystems;
        temporary.entry.CopyFrom(source);
    }
    else if (!source.handler->Move(source, temporary.entry))
    {
        // These two codes mean only that renaming is impossible here, and the folder is deleted in
        // place instead. With any other failure the source stays and the copy is removed.
        if (source.status != kFileStatusDifferentFileSystems && source.status != kFileStatusNotSupported)
        {
            CleanUpDestination(source, destination);
            return false;
        }
        temporary.entry.CopyFrom(source);
    }

    if (temporary.entry.handler->Delete(temporary.entry, true))
        return true;
    // Handed over to the source entry because the temporary one disappears on return and callers
    // look at source.status.
    source.status = temporary.entry.status;
    if (!CopyFileOrDirectory(destination, source, kFileTransferSkipExisting))
        LogRollbackFailure(source, destination, destination.path);
    return false;
}

bool MoveFileOrDirectory(FileEntry& source, FileEntry& destination, uint32_t options)
{
    if (source.handler == nullptr || destination.handler == nullptr)
        return false;
    if (SameHandlers(source, destination))
    {
        if (source.handler->Move(source, destination))
            return true;
        // Only these two codes lead on to copy and delete. Any other failure, such as access
        // denied, ends the move before the backup and copy steps start.
        if (source.status != kFileStatusNotSupported && source.status != kFileStatusDifferentFileSystems)
            return false;
    }
    else
    {
        // Records the same status a handler gives when it cannot move across file systems, so both
        // routes into the copy look alike to the caller.
        source.status = kFileStatusDifferentFileSystems;
    }

    // Both low bits are compared: 2 asks for a backup, while 3 gives 3 and not 2, so the
    // destination is simply replaced without one.
    const bool wantsBackup = (options & 3) == kFileTransferBackup && destination.handler->Exists(destination);
    const core::string backupPath = WithExtension(destination.path, "bak");
    ScopedEntry backup(backupPath.c_str());
    if (wantsBackup)
    {
        // The backup is made by renaming, which needs one handler for both paths. This is checked
        // before anything has been moved.
        if (!SameHandlers(backup.entry, destination))
        {
            destination.status = kFileStatusDifferentFileSystems;
            return false;
        }
        if (!destination.handler->Move(destination, backup.entry))
            return false;
        // The mask is 1 + 2 + 8 = 11 and the values 1 + 2 = 3: the backup is marked temporary and
        // hidden, and the excluded-from-backup flag is requested off. The result is ignored, as
        // the flags do not decide the move.
        backup.entry.SetFileFlags(kFileFlagTemporary | kFileFlagHidden | kFileFlagExcludedFromBackup,
                                  kFileFlagTemporary | kFileFlagHidden);
    }

    if (MoveByCopy(source, destination, options))
    {
        // A backup that cannot be deleted is only logged; the data has already moved, so the
        // result stays true.
        if (wantsBackup && !backup.entry.handler->Delete(backup.entry, true))
            LogFormatted(kLogError, __FILE__, __LINE__,
                         "Unable to delete backup after file move operation from '%s' to '%s'.", source.path,
                         destination.path);
        return true;
    }

    // Renaming the backup to its old name brings back the previous destination. The result is
    // false even when that works, because the move itself failed; the log names the ".bak" path
    // only when the old contents could not be put back.
    if (wantsBackup)
    {
        if (!SameHandlers(backup.entry, destination))
            backup.entry.status = kFileStatusDifferentFileSystems;
        else if (backup.entry.handler->Move(backup.entry, destination))
            return false;
        LogRollbackFailure(source, destination, backup.entry.path);
    }
    return false;
}
