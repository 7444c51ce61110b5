#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/File.h"

#include <atomic>
#include <cstdint>

// The asynchronous reader: byte ranges of files read on its own thread for the loading code.

enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadQueued = 1,
    kAsyncReadFailed = 2,
    kAsyncReadNotQueued = 3,
};

enum AsyncReadKind : int32_t
{
    kAsyncReadKindRead = 0,
    // Close the cached file with the request's path, if it is cached.
    kAsyncReadKindCloseFile = 1,
    kAsyncReadKindCloseAllFiles = 2,
};

// One read (or cache command) for the AsyncReadManager. Owned by the caller, who fills it, keeps it
// alive and untouched from Request until it is complete, and then reads the status (and the
// buffer). The status may be read from any thread at any time.
struct AsyncReadRequest
{
    AsyncReadRequest() { completion.Create(); }
    ~AsyncReadRequest() { completion.Destroy(); }
    AsyncReadRequest(const AsyncReadRequest&) = delete;
    AsyncReadRequest& operator=(const AsyncReadRequest&) = delete;

    core::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    void* buffer = nullptr;
    std::atomic<int32_t> status{kAsyncReadNotQueued};
    int32_t kind = kAsyncReadKindRead;
    // Set, under the manager's mutex, while a caller sleeps on completion.
    bool waiting = false;
    Semaphore completion;
};

// Reads byte ranges of files on its own thread, "AsyncReadManager", so that loading code can queue
// reads and wait for them later. Keeps the five files it used last open. One instance for the
// process, made at engine start-up and destroyed at shut-down; any thread may queue requests and
// wait, and only the manager's thread touches the files. Every request completes: one that the
// thread can no longer take (it could not be started, or it has stopped) fails.
class AsyncReadManager
{
public:
    static constexpr int kCachedFileCount = 5;

    AsyncReadManager();
    // Stops the thread, fails the requests it did not take, then closes every cached file.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Queues the request; fails it at once (kAsyncReadFailed) when the thread is not running.
    void Request(AsyncReadRequest* request);
    // Returns at once when the request is already complete.
    void WaitForCompletion(AsyncReadRequest* request);
    // Waits until the file is no longer held open (before it is replaced or deleted).
    void CloseCachedFile(const core::string& path);

private:
    struct CachedFile
    {
        File file;
        // Empty when the slot is unused.
        core::string path;
        uint32_t lastUse = 0;
    };

    static void* ThreadEntry(void* self);
    void ProcessRequests(dynamic_array<AsyncReadRequest*>& batch);
    void Complete(AsyncReadRequest* request, AsyncReadStatus status);
    // The cached file for the path, opened into the least recently used slot when not cached;
    // null (logged) when it cannot be opened.
    File* OpenCached(const core::string& path);
    void CloseSlot(CachedFile& slot);

    dynamic_array<AsyncReadRequest*> m_Pending;
    Mutex m_Mutex;
    Semaphore m_WakeUp;
    CachedFile m_Cache[kCachedFileCount];
    uint32_t m_UseCounter = 0;
    // Under the mutex: requests are queued only while the thread runs and has not been told to stop.
    bool m_Running = false;
    // Last, so that it starts after everything it uses is in place.
    Thread m_Thread;
};

// Made and destroyed by the engine's start-up and shut-down, on the main thread.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// Null outside the engine's lifetime.
AsyncReadManager* GetAsyncReadManager();
