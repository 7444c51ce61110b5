#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileEntry.h"

#include <cstdint>

class FileSystemHandler;
class LocalFileSystemiPhone;
class MemoryFileSystem;

// The process-wide answer to "which handler serves this path". Owns the local handler (the
// default until the player-data archive is mounted), the player-data archive handler once there
// is one, and the memory file system for "mem:/"; keeps the handlers registered by others, which
// it does not own.
//
// Registration and lookup are not locked: handlers are registered and unregistered on the main
// thread during start-up, shut-down and bundle mounting. The mutex guards only the memory file
// system's use count and its registration.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The registered handlers are asked from the last registered to the first; the first that
    // claims the entry's path answers, else the default handler.
    FileSystemHandler* FindHandler(const FileEntry& entry) const;
    // Null is ignored. A handler registered later is asked before every earlier one.
    void RegisterHandler(FileSystemHandler* handler);
    // Removes every occurrence, keeping the order of the others.
    void UnregisterHandler(FileSystemHandler* handler);

    // Registers the memory file system on the first call; it stays registered.
    MemoryFileSystem* AcquireMemoryFileSystem();

    FileSystemHandler* GetDefaultHandler() const { return m_Default; }
    LocalFileSystemiPhone* GetLocalHandler() const { return m_Local; }

private:
    FileSystemHandler* m_Default = nullptr;
    LocalFileSystemiPhone* m_Local = nullptr;
    FileSystemHandler* m_PlayerData = nullptr;
    MemoryFileSystem* m_Memory = nullptr;
    dynamic_array<FileSystemHandler*> m_Handlers{kMemFile};
    Mutex m_Lock;
    uint32_t m_MemoryUseCount = 0;
};

// Explicit steps of the runtime start-up and clean-up; main thread. GetFileSystem only between them.
void CreateFileSystem();
void DestroyFileSystem();
FileSystem& GetFileSystem();
