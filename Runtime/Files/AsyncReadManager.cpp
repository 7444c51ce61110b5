/*
 * Runs file reads on one background thread and keeps recently used files open in a small cache.
 * Request queues a request and wakes the thread, which takes the whole list at once, works through
 * it in order and reports each result through Complete. The mutex guards the list, the running
 * flag and the handshake between Complete and WaitForCompletion. The cache has no lock, because
 * only the thread touches it until the destructor has seen the thread exit. Requests belong to
 * their callers and must live until they are completed.
 */
#include "Runtime/Files/AsyncReadManager.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Starting capacity of the pending list and the thread's batch, not a limit on requests.
constexpr size_t kReservedRequests = 16;

AsyncReadManager* g_AsyncReadManager = nullptr;
}

AsyncReadManager::AsyncReadManager() : m_Pending(kMemDynamicArray)
{
    m_Pending.reserve(kReservedRequests);
    // Must exist before the thread runs, since the thread waits on it at once.
    m_WakeUp.Create();
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&ThreadEntry, this);
    // Without its thread nothing would ever take a request: they are failed as they come instead.
    m_Running = m_Thread.IsRunning();
    if (!m_Running)
        MIREL_LOG_ERROR("The AsyncReadManager thread could not be started; every read request fails");
}

AsyncReadManager::~AsyncReadManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        // From here on Request fails new requests instead of queueing them, so the list cannot
        // grow behind the clean-up below.
        m_Running = false;
    }
    // Quit is set before the wake-up: the thread tests it only after a wake-up and its batch, and
    // would otherwise go back to sleep.
    m_Thread.SignalQuit();
    m_WakeUp.Signal();
    m_Thread.WaitForExit();
    // What the thread did not take before it stopped would never complete, and a caller waiting
    // for it would wait for good. No request joins the list any more.
    for (AsyncReadRequest* request : m_Pending)
        Complete(request, kAsyncReadFailed);
    m_Pending.clear();
    for (CachedFile& slot : m_Cache)
        CloseSlot(slot);
    m_WakeUp.Destroy();
}

void AsyncReadManager::Request(AsyncReadRequest* request)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Running)
        {
            // Nobody waits on it yet: the caller has not had it back.
            request->status.store(kAsyncReadFailed);
            return;
        }
        // Stored before the request joins the list and under the lock; a later store could
        // overwrite the result the thread has already written.
        request->status.store(kAsyncReadQueued);
        m_Pending.push_back(request);
    }
    m_WakeUp.Signal();
}

void AsyncReadManager::WaitForCompletion(AsyncReadRequest* request)
{
    if (request->status.load() != kAsyncReadQueued)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        // Checked again under the mutex that Complete holds while it stores the status. Either the
        // result is seen here, or Complete sees the waiting flag and signals; without the lock the
        // signal could be missed.
        if (request->status.load() != kAsyncReadQueued)
            return;
        request->waiting = true;
    }
    request->completion.WaitForSignal();
    request->waiting = false;
}

void AsyncReadManager::CloseCachedFile(const core::string& path)
{
    // The request can live on the stack because this call does not return before it is completed.
    // Reads queued earlier are finished first, as requests are handled in order. With no thread
    // running, Request fails it at once and the wait returns immediately.
    AsyncReadRequest request;
    request.path = path;
    request.kind = kAsyncReadKindCloseFile;
    Request(&request);
    WaitForCompletion(&request);
}

void AsyncReadManager::Complete(AsyncReadRequest* request, AsyncReadStatus status)
{
    Mutex::AutoLock lock(m_Mutex);
    // Read before the status is stored: a caller that polls the status may free the request the
    // moment it sees it complete. One that waits cannot, until it is signalled.
    const bool wake = request->waiting;
    request->status.store(status);
    if (wake)
        request->completion.Signal();
}

void* AsyncReadManager::ThreadEntry(void* self)
{
    AsyncReadManager* manager = static_cast<AsyncReadManager*>(self);
    dynamic_array<AsyncReadRequest*> batch(kMemFile);
    batch.reserve(kReservedRequests);
    while (!manager->m_Thread.IsQuitSignaled())
    {
        manager->m_WakeUp.WaitForSignal();
        {
            Mutex::AutoLock lock(manager->m_Mutex);
            // The list is copied so that the mutex is free during the file work and callers can
            // keep queueing. Taking everything means a further wake-up may find the list empty,
            // which is harmless.
            for (AsyncReadRequest* request : manager->m_Pending)
                batch.push_back(request);
            manager->m_Pending.clear();
        }
        manager->ProcessRequests(batch);
        batch.clear();
    }
    return nullptr;
}

void AsyncReadManager::ProcessRequests(dynamic_array<AsyncReadRequest*>& batch)
{
    // Each path through the switch completes its request once, and the request must not be touched
    // after that, since its owner may have freed it.
    for (AsyncReadRequest* request : batch)
    {
        switch (request->kind)
        {
            case kAsyncReadKindCloseAllFiles:
                for (CachedFile& slot : m_Cache)
                    CloseSlot(slot);
                Complete(request, kAsyncReadDone);
                break;
            case kAsyncReadKindCloseFile:
                for (CachedFile& slot : m_Cache)
                {
                    if (!slot.path.empty() && slot.path == request->path)
                    {
                        CloseSlot(slot);
                        // One match is enough: OpenCached opens a path only when no slot holds it.
                        break;
                    }
                }
                Complete(request, kAsyncReadDone);
                break;
            case kAsyncReadKindRead:
            {
                File* file = OpenCached(request->path);
                if (file == nullptr)
                {
                    Complete(request, kAsyncReadFailed);
                    break;
                }
                const uint64_t read = file->Read(request->buffer, request->offset, request->size);
                // A short read counts as a failure: asking for 4096 bytes where 1000 are left
                // fails.
                Complete(request, read == request->size ? kAsyncReadDone : kAsyncReadFailed);
                break;
            }
            default:
                Complete(request, kAsyncReadFailed);
                break;
        }
    }
}

// Returns the open file for a path, replacing the least recently used slot when none holds it:
// with stamps 7, 3 and 5 the slot stamped 3 goes. The pointer is good only until a later call
// reuses the slot or the slot is closed.
File* AsyncReadManager::OpenCached(const core::string& path)
{
    ++m_UseCounter;
    for (CachedFile& slot : m_Cache)
    {
        if (!slot.path.empty() && slot.path == path)
        {
            slot.lastUse = m_UseCounter;
            return &slot.file;
        }
    }

    // Unused slots have stamp 0; on a tie the lower slot wins.
    CachedFile* victim = &m_Cache[0];
    for (CachedFile& slot : m_Cache)
    {
        if (slot.lastUse < victim->lastUse)
            victim = &slot;
    }
    victim->file.Close();
    if (!victim->file.Open(path, File::kReadMode, 0))
    {
        MIREL_LOG_ERROR("Could not open file %s for read", path.data());
        // The slot's former file is already closed, so its path must go too, or a later request
        // for that path would be given a closed file. Stamp 0 makes the slot the first choice next
        // time.
        victim->lastUse = 0;
        victim->path.clear();
        return nullptr;
    }
    victim->lastUse = m_UseCounter;
    victim->path = path;
    return &victim->file;
}

void AsyncReadManager::CloseSlot(CachedFile& slot)
{
    slot.file.Close();
    slot.path.clear();
    slot.lastUse = 0;
}

void CreateAsyncReadManager()
{
    MIREL_ASSERT(g_AsyncReadManager == nullptr);
    if (g_AsyncReadManager == nullptr)
        g_AsyncReadManager = MIREL_NEW(AsyncReadManager, kMemNewDelete);
}

void DestroyAsyncReadManager()
{
    // The destructor waits for the thread and fails what is still queued, so this can block until
    // the current batch is done.
    MIREL_DELETE(g_AsyncReadManager, kMemNewDelete);
    g_AsyncReadManager = nullptr;
}

AsyncReadManager* GetAsyncReadManager()
{
    // Null before CreateAsyncReadManager and after DestroyAsyncReadManager.
    return g_AsyncReadManager;
}
