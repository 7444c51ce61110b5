#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileEntry.h"

#include <cstdint>
#include <set>
#include <shared_mutex>

// The file system: which handler serves a path, the local disk, the data archive and "mem:/".

class FileSystemHandler;
class LocalFileSystemiPhone;
class MemoryFileSystem;

// The process-wide answer to "which handler serves this path". Owns the local handler, the
// player-data archive handler once one is mounted (with the chain that puts it in front of the
// local disk) and the memory file system for "mem:/"; keeps the handlers registered by others,
// which it does not own and which must stay alive while registered.
//
// Entries are built on every thread (the asynchronous reader, loading threads) while handlers
// are registered from the main thread and from loading operations, so the registered list and
// the root are read under a shared lock and changed under the exclusive one. A handler's
// IsHandled therefore must not register or remove handlers. The mutex guards only the memory file
// system's use count and its registration.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The registered handlers are asked from the last registered to the first; the first that
    // claims the path answers, else the root handler.
    FileSystemHandler* FindHandler(const char* path) const;
    FileSystemHandler* FindHandler(const FileEntry& entry) const { return FindHandler(entry.path); }
    // Null is ignored. A handler registered later is asked before every earlier one.
    void AddHandler(FileSystemHandler* handler);
    // Removes every occurrence, keeping the order of the others.
    void RemoveHandler(FileSystemHandler* handler);

    // Registers the memory file system on the first call; it stays registered.
    MemoryFileSystem* AcquireMemoryFileSystem();

    // Mounts the archive at archivePath under mountPoint and makes a chain of [local disk,
    // archive] the root, so the archive is asked first. Nothing happens when the archive file
    // does not exist.
    void MountPlayerData(const char* mountPoint, const char* archivePath);
    // Undoes MountPlayerData: the local disk is the root again and the archive handler and its
    // chain are destroyed, so that a later start can mount the archive anew. Nothing happens when
    // none is mounted. The caller makes sure that no entry bound to them is still in use (the
    // engine's clean-up calls it after the persistent manager and the asynchronous reader are gone).
    void UnmountPlayerData();

    // Lists through a fresh entry for the path, bound as any new entry.
    bool Enumerate(const FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive, uint32_t filter);
    // Unchanged when a registered handler calls the path absolute, else the local handler's answer.
    core::string ToAbsolutePath(const char* path) const;
    bool IsAbsolutePath(const char* path) const;
    bool DeletePath(const char* path, bool recursive);

    core::string GetCurrentDirectory() const;
    // Returns the previous value.
    core::string SetCurrentDirectory(const char* path);

    FileSystemHandler* GetDefaultHandler() const;
    LocalFileSystemiPhone* GetLocalHandler() const { return m_Local; }
    FileSystemHandler* GetPlayerData() const;

    core::string GetApplicationPath() const;
    core::string GetLastErrorText() const;
    bool GetFreeSpace(const char* path, uint64_t& bytes) const;

private:
    mutable std::shared_mutex m_HandlersLock;
    FileSystemHandler* m_Root = nullptr;
    LocalFileSystemiPhone* m_Local = nullptr;
    FileSystemHandler* m_PlayerData = nullptr;
    FileSystemHandler* m_PlayerDataChain = nullptr;
    MemoryFileSystem* m_Memory = nullptr;
    dynamic_array<FileSystemHandler*> m_Handlers{kMemFile};
    Mutex m_Lock;
    int32_t m_MemoryUseCount = 0;
};

// Makes the handler that serves a mounted player-data archive, allocated with MIREL_NEW under
// kMemFile (the file system destroys it); null when the archive cannot be mounted. The archive
// file system installs it during start-up; without one no archive can be mounted.
using PlayerDataArchiveMounter = FileSystemHandler* (*)(const char* mountPoint, const char* archivePath);
void SetPlayerDataArchiveMounter(PlayerDataArchiveMounter mounter);

// Explicit steps of the runtime start-up and clean-up; main thread. GetFileSystem only between them.
void CreateFileSystem();
void DestroyFileSystem();
FileSystem& GetFileSystem();
// Null outside those steps.
FileSystem* GetFileSystemPtr();

// The handler a new entry for the path binds to: the file system's choice, or before the file
// system exists a process-wide local handler. Any thread.
FileSystemHandler& FindHandlerForPath(const char* path);

// Whole-path operations; each builds the entries it needs. Any thread, one entry per call.
bool IsAbsoluteFilePath(const char* path);
core::string PathToAbsolutePath(const char* path);
// Inserts the full path of every item of the folder (not recursive); true.
bool GetFolderContents(const char* path, uint32_t filter, std::set<core::string>& contents);
// The whole file; false (and the text cleared) unless exactly the file's size was read.
bool ReadStringFromFile(core::string& text, const char* path);
bool WriteBytesToFile(const void* data, uint64_t size, const char* path);
bool ReadFromFile(const char* path, void* buffer, uint64_t offset, uint64_t size);
bool DeleteFileOrDirectory(const char* path);
// True when the folder exists or was created; prints why not otherwise.
bool CreateDirectoryAtPath(const char* path);
uint64_t GetFileLength(const char* path);
// A file the file system serves, from the disk or from a mounted archive; directories do not count.
bool IsFileAtPath(const char* path);
bool SetFileFlagsAtPath(const char* path, uint32_t mask, uint32_t values);
bool IsFileOrDirectoryInUse(const char* path);
void SetCurrentDirectoryPath(const char* path);
void ClearCurrentDirectory();

// Options of copy and move.
enum FileTransferOptions : uint32_t
{
    // Delete the destination (recursively) first.
    kFileTransferReplace = 1,
    // Move: keep what the destination held as "<destination>.bak" until the move is done, and put
    // it back when the move fails. Only when the value of the two low bits is exactly this.
    kFileTransferBackup = 2,
    // Copy of a file: succeeds at once, copying nothing, when the source exists (the rollback
    // of a failed directory move passes it).
    kFileTransferSkipExisting = 4,
};

// Files and whole trees, within one handler through its own Copy, across handlers by streaming.
bool CopyFileOrDirectory(FileEntry& source, FileEntry& destination, uint32_t options = 0);
// Within one handler by its Move; otherwise (and when the handler cannot move) by copy and
// delete, with the optional backup of a replaced destination and a rollback on failure.
bool MoveFileOrDirectory(FileEntry& source, FileEntry& destination, uint32_t options = 0);
bool MoveByCopy(FileEntry& source, FileEntry& destination, uint32_t options = 0);
