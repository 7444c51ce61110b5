#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/Mutex.h"

// The background job queue for low-priority work, and its once-a-frame main-thread callbacks.

class RuntimeCallbackRegistry;

// A second job queue, at the lowest scheduler priority with one worker per processor, for work that
// must not compete with the frame's jobs, and a list of callbacks that run on the main thread once
// per frame. A process-wide singleton (GetBackgroundJobQueue) created on first use; the player's
// clean-up destroys it before the job system (DestroyBackgroundJobQueue), so that no background
// job still runs while the engine below it goes, and the job system, the last queue, frees the
// record pools the two share. Any thread may schedule and add callbacks; Start, Stop and
// RunMainThreadCallbacks belong to the main thread.
class BackgroundJobQueue
{
public:
    struct MainThreadCallback
    {
        JobFunction function;
        void* userData;
    };

    BackgroundJobQueue();
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // False when already running.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_Running; }

    // Runs the callbacks added so far, in order, outside the lock; callbacks they add run next time.
    void RunMainThreadCallbacks();
    void AddMainThreadCallback(JobFunction function, void* userData);

    // One job on the background workers; only while running.
    JobGroupHandle ScheduleJob(JobFunction function, void* userData);
    void SyncJob(JobGroupHandle& handle);
    JobQueue* GetJobQueue() const { return m_JobQueue; }

private:
    JobQueue* m_JobQueue = nullptr;
    dynamic_array<MainThreadCallback> m_MainThreadCallbacks{kMemDynamicArray};
    Mutex m_CallbacksMutex;
    bool m_Running = false;
};

BackgroundJobQueue& GetBackgroundJobQueue();
// Null unless the singleton exists; never creates it.
BackgroundJobQueue* GetBackgroundJobQueuePtr();
// Stops and destroys the singleton if it exists, dropping its pending callbacks; a later
// GetBackgroundJobQueue makes a new one. Main thread only.
void DestroyBackgroundJobQueue();

// The background queue's runtime module: the singleton, made on first use, destroyed at clean-up
// (order 0).
void RegisterBackgroundJobQueueModule(RuntimeCallbackRegistry& registry);
