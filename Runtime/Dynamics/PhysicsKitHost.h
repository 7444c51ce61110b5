#pragma once

#include "Platform/PhysicsKit/Foundation.h"
#include "Platform/PhysicsKit/Scene.h"
#include "Platform/PhysicsKit/Tasks.h"

#include <atomic>
#include <cstdint>

// What the physics kit needs from the engine before it can start: memory, a place for its
// messages and threads for its tasks, plus the task through which the main thread learns that a
// step has finished. One instance of each lives for the whole process (GetPhysicsKitHost); the
// physics manager hands them to the kit.

// All of the kit's memory, under the label "Physics", aligned to 16. Any thread.
class PhysicsKitAllocator final : public PhysicsKit::AllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* pointer) override;
    // How many blocks the kit has asked for so far: a steady step asks for none.
    uint64_t GetAllocationCount() const { return m_Allocations.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_Allocations{0};
};

// The kit's messages into the engine's log. Debug and performance warnings are dropped; a debug
// info message is logged as a plain line and again as an error. Any thread.
class ErrorStream final : public PhysicsKit::ErrorCallback
{
public:
    void reportError(PhysicsKit::ErrorCode code, const char* message, const char* file, int line) override;
};

// Runs each kit task as one job of the engine's job system: run, then release; nobody waits on the
// job. Without a job system, and for the tasks of a step that SimulateAndFetch makes, the task runs
// at once on the submitting thread.
class PhysicsJobDispatcher final : public PhysicsKit::CpuDispatcher
{
public:
    void submitTask(PhysicsKit::BaseTask& task) override;
    uint32_t getWorkerCount() const override;
};

// Tells the main thread that a step finished: run sets the done flag, which the main thread polls
// while it executes jobs. Re-armed before every use by Prepare.
class CompletionTask final : public PhysicsKit::LightCpuTask
{
public:
    void run() override;
    const char* getName() const override { return "Completion Task"; }
    // Task manager of the scene, no continuation, one reference, done flag clear.
    void Prepare(PhysicsKit::Scene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_Done{false};
    PhysicsKit::Scene* m_Scene = nullptr;
};

struct PhysicsKitHost
{
    PhysicsKitAllocator allocator;
    ErrorStream errorStream;
    PhysicsJobDispatcher dispatcher;
    // The first serves the physics scene; the second would serve a cloth scene, which never exists.
    CompletionTask completionTasks[2];
};

PhysicsKitHost& GetPhysicsKitHost();

class RuntimeCallbackRegistry;
// The physics module's runtime entry: makes the kit's host objects at start-up; they stay until the
// process exits, because the kit may still free memory after the engine's clean-up. Also publishes
// the module's interface for the rest of the engine.
void RegisterPhysicsModule(RuntimeCallbackRegistry& registry);

// Simulates one step of the scene and fetches it. The step runs on this thread, which would only
// wait for it on another; jobs that the step leaves behind are executed here until the completion
// task has run. Main thread.
void SimulateAndFetch(PhysicsKit::Scene& scene, float dt, CompletionTask& completion);
