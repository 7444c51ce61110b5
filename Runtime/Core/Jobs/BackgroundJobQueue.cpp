#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/Thread.h"

#include <utility>

namespace
{
RuntimeStatic<BackgroundJobQueue> s_BackgroundJobQueue(kMemJobScheduler, "", "", kRuntimeStaticCreateOnFirstUse, 16);
}

void RegisterBackgroundJobQueueModule(RuntimeCallbackRegistry& registry)
{
    s_BackgroundJobQueue.Register(registry, 0);
}

BackgroundJobQueue::BackgroundJobQueue()
{
    Start();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Stop();
}

bool BackgroundJobQueue::Start()
{
    if (m_Running)
        return false;
    m_JobQueue = MIREL_NEW(JobQueue, kMemJobScheduler, GetProcessorCount(), -1, 2u, "Background Workers",
                           "BackgroundWorker");
    m_JobQueue->SetThreadPriority(kThreadPriorityLow);
    m_Running = true;
    return true;
}

void BackgroundJobQueue::Stop()
{
    if (!m_Running)
        return;
    m_JobQueue->Shutdown();
    MIREL_DELETE(m_JobQueue, kMemJobScheduler);
    m_JobQueue = nullptr;
    m_Running = false;
}

void BackgroundJobQueue::RunMainThreadCallbacks()
{
    if (!m_Running)
        return;
    dynamic_array<MainThreadCallback> callbacks(kMemDynamicArray);
    {
        Mutex::AutoLock lock(m_CallbacksMutex);
        if (m_MainThreadCallbacks.empty())
            return;
        std::swap(callbacks, m_MainThreadCallbacks);
    }
    for (const MainThreadCallback& callback : callbacks)
        callback.function(callback.userData);
}

void BackgroundJobQueue::AddMainThreadCallback(JobFunction function, void* userData)
{
    Mutex::AutoLock lock(m_CallbacksMutex);
    m_MainThreadCallbacks.push_back(MainThreadCallback{function, userData});
}

JobGroupHandle BackgroundJobQueue::ScheduleJob(JobFunction function, void* userData)
{
    MIREL_ASSERT(m_Running);
    JobGroup* group = JobQueue::CreateGroup(1, nullptr, 0);
    JobInfo* job = group->lastJob;
    job->function.plain = function;
    job->userData = userData;
    job->index = 0;
    return m_JobQueue->ScheduleGroup(group, kJobScheduleDeferred);
}

void BackgroundJobQueue::SyncJob(JobGroupHandle& handle)
{
    m_JobQueue->WaitForGroup(handle.group, handle.generation, false);
    handle.Clear();
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    return *s_BackgroundJobQueue;
}

BackgroundJobQueue* GetBackgroundJobQueuePtr()
{
    return s_BackgroundJobQueue.IsCreated() ? s_BackgroundJobQueue.Get() : nullptr;
}

void DestroyBackgroundJobQueue()
{
    s_BackgroundJobQueue.Destroy();
}
