#pragma once

#include <atomic>
#include <cstdint>

// The kit's tasks and the host's dispatcher that runs them. A scene's step is one task; the host
// learns that a step finished through a completion task of its own, which the kit submits once
// the last reference to it is removed.
namespace PhysicsKit
{

class TaskManager;

class BaseTask
{
public:
    virtual ~BaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    // Called by the dispatcher after run.
    virtual void release() = 0;

    TaskManager* getTaskManager() const { return m_TaskManager.load(std::memory_order_acquire); }

protected:
    std::atomic<TaskManager*> m_TaskManager{nullptr};
};

// A task with a reference count: it is submitted to the dispatcher when the count drops to zero.
// Its continuation (optional) holds a reference until the task has been released.
class LightCpuTask : public BaseTask
{
public:
    // Arms the task for one use: the manager it is submitted through, an optional continuation
    // (given a reference), and a count of one.
    void setContinuation(TaskManager& taskManager, LightCpuTask* continuation);
    void addReference();
    void removeReference();
    int32_t getReference() const { return m_RefCount.load(std::memory_order_acquire); }
    // Removes the reference this task held on its continuation.
    void release() override;

protected:
    // Atomic: the thread that runs and releases the task may still be in release while the owner
    // already arms it again.
    std::atomic<LightCpuTask*> m_Continuation{nullptr};
    std::atomic<int32_t> m_RefCount{0};
};

// The host's thread pool. submitTask is called from the main thread and from tasks on workers;
// the host runs the task, then calls its release.
class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() = default;
    virtual void submitTask(BaseTask& task) = 0;
    virtual uint32_t getWorkerCount() const = 0;
};

// Hands a scene's tasks to its dispatcher.
class TaskManager
{
public:
    explicit TaskManager(CpuDispatcher& dispatcher) : m_Dispatcher(dispatcher) {}
    void submit(BaseTask& task) { m_Dispatcher.submitTask(task); }
    CpuDispatcher& getCpuDispatcher() const { return m_Dispatcher; }

private:
    CpuDispatcher& m_Dispatcher;
};

} // namespace PhysicsKit
