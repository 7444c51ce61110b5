// The GI solver's update manager and its worker threads.
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GI/Enlighten/AtlasedSystem.h"

#include <pthread.h>

namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;

namespace
{

const char* const kWorkerThreadName = "EnlightenWorker";

void RunTask(HLRTWorkerRecord::StepFunction step, const Kit::ThreadGroupTask& task)
{
    // At least one step; then on while more work remains and no stop is asked for.
    while (step(task.worker, task.argument))
    {
        if (task.stopQuery && task.stopQuery->ShouldStop())
            break;
    }
}

void* WorkerLoop(void* argument)
{
    HLRTWorkerRecord* record = static_cast<HLRTWorkerRecord*>(argument);
    Thread* thread = record->thread;
    thread->SetPriority(kThreadPriorityBelowNormal);
    LogPrintf("  Thread -> id: %lx -> priority: %d \n", static_cast<unsigned long>(pthread_self()),
              thread->GetPriority());
    // The starter waits for this line, so that it is written before the group's start returns.
    record->doneSignal.Signal();
    while (!thread->IsQuitSignaled())
    {
        record->startSignal.WaitForSignal();
        if (thread->IsQuitSignaled())
            break;
        if (record->task)
            RunTask(record->step, *record->task);
        record->task = nullptr;
        record->startSignal.Reset();
        record->doneSignal.Signal();
    }
    return nullptr;
}

} // namespace

HLRTWorkerRecord::HLRTWorkerRecord()
{
    startSignal.Create();
    doneSignal.Create();
}

HLRTWorkerRecord::~HLRTWorkerRecord()
{
    startSignal.Destroy();
    doneSignal.Destroy();
}

HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount, StepFunction step)
    : m_ThreadCount(threadCount < 1 ? 1 : threadCount), m_Step(step ? step : &Kit::RunWorkerStep), m_Threads(kMemGI),
      m_Workers(kMemGI)
{
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    StopThreads();
}

void HLRTThreadGroup::Release()
{
    MIREL_DELETE(this, kMemGI);
}

void HLRTThreadGroup::StartThreads()
{
    StopThreads();
    const size_t count = size_t(GetThreadCount());
    m_Threads.resize(count, nullptr);
    m_Workers.resize(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = MIREL_NEW(Thread, kMemGI);
        m_Workers[i] = MIREL_NEW(HLRTWorkerRecord, kMemGI);
    }
    LogPrintf("Setting up %d worker threads for Enlighten.\n", GetThreadCount());
    for (size_t i = 0; i < count; ++i)
    {
        HLRTWorkerRecord* record = m_Workers[i];
        record->task = nullptr;
        record->thread = m_Threads[i];
        record->step = m_Step;
        record->startSignal.Reset();
        m_Threads[i]->SetName(kWorkerThreadName);
        // The level is stored before the start, so that the thread is created at it and its own
        // request below changes nothing: the platform handle it would otherwise apply it through
        // is written by this thread only once the new thread already runs.
        m_Threads[i]->SetPriority(kThreadPriorityBelowNormal);
        m_Threads[i]->Run(&WorkerLoop, record, 0, -1);
        record->doneSignal.WaitForSignal();
    }
}

void HLRTThreadGroup::StopThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (!m_Threads[i])
            continue;
        m_Threads[i]->SignalQuit();
        if (m_Workers[i])
            m_Workers[i]->startSignal.Signal();
        m_Threads[i]->WaitForExit(true);
    }
    for (Thread*& thread : m_Threads)
    {
        MIREL_DELETE(thread, kMemGI);
        thread = nullptr;
    }
    for (HLRTWorkerRecord*& record : m_Workers)
    {
        MIREL_DELETE(record, kMemGI);
        record = nullptr;
    }
}

void HLRTThreadGroup::ExecuteTasks(Kit::ThreadGroupTask* tasks)
{
    // Only a started group has workers to hand the tasks to.
    const size_t count = m_Workers.size();
    for (size_t i = 0; i < count; ++i)
    {
        HLRTWorkerRecord* record = m_Workers[i];
        if (!record)
            return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        HLRTWorkerRecord* record = m_Workers[i];
        record->task = &tasks[i];
        record->doneSignal.Reset();
        record->startSignal.Signal();
    }
    for (size_t i = 0; i < count; ++i)
        m_Workers[i]->doneSignal.WaitForSignal();
}

HLRTManager::HLRTManager(const Kit::UpdateManagerProperties& properties)
    : MultithreadCpuUpdateManager(properties, nullptr)
{
}

void HLRTManager::Release()
{
    this->~HLRTManager();
    GEO_FREE(this);
}

Kit::CpuSystem* HLRTManager::CreateSystemObject()
{
    return Geo::GeoNew<AtlasedSystem>();
}

HLRTThreadGroup* CreateHLRTThreadGroup(int32_t threadCount)
{
    return MIREL_NEW(HLRTThreadGroup, kMemGI, threadCount);
}

HLRTManager* CreateHLRTManager(const Kit::UpdateManagerProperties& properties)
{
    void* memory = GEO_ALLOC(sizeof(HLRTManager), alignof(HLRTManager) > 16 ? alignof(HLRTManager) : 16);
    return memory ? new (memory) HLRTManager(properties) : nullptr;
}
