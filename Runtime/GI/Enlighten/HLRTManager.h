#pragma once

// The engine's side of the GI solver's update manager: the manager class, which makes the engine's
// atlased systems, and the thread group that runs the solver's work on "EnlightenWorker" threads.
//
// Each worker waits on its start semaphore, runs the one task it was handed, and posts its done
// semaphore; each semaphore is reset to count 0 by the side that waits on it next (the caller
// resets done before posting start, the worker resets start before posting done). Threads are made
// once per StartThreads and reused for every ExecuteTasks, which allocates nothing.
#include "Platform/GIKit/UpdateManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Semaphore.h"

#include <cstdint>

class Thread;

// One worker's record: its thread, the task to run next and its two semaphores (count 0 on
// creation). Touched by the worker and, between tasks, by the group.
struct HLRTWorkerRecord
{
    using StepFunction = bool (*)(void* worker, uint32_t argument);

    HLRTWorkerRecord();
    ~HLRTWorkerRecord();
    HLRTWorkerRecord(const HLRTWorkerRecord&) = delete;
    HLRTWorkerRecord& operator=(const HLRTWorkerRecord&) = delete;

    Thread* thread = nullptr;
    GIKit::Enlighten::ThreadGroupTask* task = nullptr;
    StepFunction step = nullptr;
    Semaphore startSignal;
    Semaphore doneSignal;
};

// A fixed number of solver workers. Made stopped; the update manager starts and stops the threads.
// StartThreads, ExecuteTasks and StopThreads are called on one thread and never overlap.
class HLRTThreadGroup : public GIKit::Enlighten::IThreadGroup
{
public:
    // One slice of a task's work: true while more remains.
    using StepFunction = bool (*)(void* worker, uint32_t argument);

    // step is the kit's worker step unless a caller drives its own work through the group.
    explicit HLRTThreadGroup(int32_t threadCount, StepFunction step = &GIKit::Enlighten::RunWorkerStep);
    // Stops the pool.
    ~HLRTThreadGroup() override;
    HLRTThreadGroup(const HLRTThreadGroup&) = delete;
    HLRTThreadGroup& operator=(const HLRTThreadGroup&) = delete;

    // Destroys and frees the group (GI memory label).
    void Release() override;
    // Stops any running workers, then makes and starts one named thread per worker.
    void StartThreads() override;
    // Stops and joins every worker and frees the threads and records; the arrays keep their length.
    void StopThreads() override;
    int32_t GetThreadCount() const override { return m_ThreadCount; }
    // Runs tasks[i] on worker i for every worker; returns when all have finished. The calling
    // thread does no solver work itself.
    void ExecuteTasks(GIKit::Enlighten::ThreadGroupTask* tasks) override;

    const dynamic_array<Thread*>& GetThreads() const { return m_Threads; }
    const dynamic_array<HLRTWorkerRecord*>& GetWorkers() const { return m_Workers; }
    StepFunction GetStepFunction() const { return m_Step; }

private:
    int32_t m_ThreadCount;
    StepFunction m_Step;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<HLRTWorkerRecord*> m_Workers;
};

// The update manager: the kit's, making AtlasedSystem objects. From the kit's allocator.
class HLRTManager : public GIKit::Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const GIKit::Enlighten::UpdateManagerProperties& properties);
    ~HLRTManager() override = default;

    // Destroys the manager and gives its memory back to the kit's allocator.
    void Release() override;
    GIKit::Enlighten::CpuSystem* CreateSystemObject() override;
};

// A stopped group of threadCount workers (at least 1), GI memory label.
HLRTThreadGroup* CreateHLRTThreadGroup(int32_t threadCount);
// The update manager over the properties (their thread group and texture allocator); null when the
// kit's allocator has no room.
HLRTManager* CreateHLRTManager(const GIKit::Enlighten::UpdateManagerProperties& properties);
