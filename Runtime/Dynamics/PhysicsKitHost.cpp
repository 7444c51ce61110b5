#include "Runtime/Dynamics/PhysicsKitHost.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"

#include <new>

namespace
{
// Constructed at program start and never destroyed: the kit may be torn down by static
// destructors after the engine stopped.
alignas(PhysicsKitHost) unsigned char s_HostStorage[sizeof(PhysicsKitHost)];
PhysicsKitHost* s_Host = nullptr;

// Set while a thread steps a scene it waits for: the tasks it submits meanwhile (the step, and the
// completion that the step submits as it ends) run at once on it.
thread_local bool t_RunsItsStep = false;

void RunKitTask(void* userData)
{
    PhysicsKit::BaseTask& task = *static_cast<PhysicsKit::BaseTask*>(userData);
    task.run();
    task.release();
}
} // namespace

PhysicsKitHost& GetPhysicsKitHost()
{
    if (s_Host == nullptr)
        s_Host = new (s_HostStorage) PhysicsKitHost();
    return *s_Host;
}

void RegisterPhysicsModule(RuntimeCallbackRegistry& registry)
{
    registry.Register([](void*) { GetPhysicsKitHost(); }, nullptr, 0, nullptr);
    PhysicsModuleCreate(registry);
    PhysicsRaycastCreate(registry);
}

void* PhysicsKitAllocator::allocate(size_t size, const char*, const char*, int)
{
    m_Allocations.fetch_add(1, std::memory_order_relaxed);
    return MallocWithLabel(size, kMemPhysics, 16, __FILE__, __LINE__);
}

void PhysicsKitAllocator::deallocate(void* pointer)
{
    FreeWithLabel(pointer, kMemPhysics);
}

void ErrorStream::reportError(PhysicsKit::ErrorCode code, const char* message, const char* file, int line)
{
    switch (code)
    {
    case PhysicsKit::kDebugWarning:
    case PhysicsKit::kPerformanceWarning:
        return;
    case PhysicsKit::kDebugInfo:
        LogMessage(message, 0, "", 0, kLogLog, 0, 0, 0);
        LogMessage(message, 0, file, line, kLogError, 0, 0, 0);
        return;
    default:
        LogMessage(message, 0, file, line, kLogError, 0, 0, 0);
        return;
    }
}

void PhysicsJobDispatcher::submitTask(PhysicsKit::BaseTask& task)
{
    if (GetJobSystem() == nullptr || t_RunsItsStep)
    {
        RunKitTask(&task);
        return;
    }
    JobGroupHandle handle;
    ScheduleJob(handle, &RunKitTask, &task, kJobScheduleImmediate);
    // Nobody waits on the job: the completion task says when the step is over.
    handle.Clear();
}

uint32_t PhysicsJobDispatcher::getWorkerCount() const
{
    return GetJobSystem() != nullptr ? GetJobQueueWorkerCount() : 0;
}

void CompletionTask::run()
{
    m_Done.store(true, std::memory_order_release);
}

void CompletionTask::Prepare(PhysicsKit::Scene& scene)
{
    m_Scene = &scene;
    m_Done.store(false, std::memory_order_release);
    setContinuation(*scene.getTaskManager(), nullptr);
}

void SimulateAndFetch(PhysicsKit::Scene& scene, float dt, CompletionTask& completion)
{
    completion.Prepare(scene);
    // The step is a single task and this thread does nothing but wait for it: on a worker it
    // would only add the hand-over and a cold cache on another core. So it runs here, and so does
    // the completion, submitted by whichever reference goes last.
    t_RunsItsStep = true;
    if (!scene.simulate(dt, &completion))
    {
        t_RunsItsStep = false;
        // The step did not start; take the caller's reference back without running the task.
        completion.release();
        return;
    }
    completion.removeReference();
    t_RunsItsStep = false;
    while (!completion.IsDone())
        HelpExecuteOneJob();
    scene.fetchResults(true);
}
