#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Sanitizers.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstdint>

// The preload manager: the queue and loading thread of scene loads and unloads of unused assets.

class PreloadManagerOperation;

// The one queue and background thread ("MirelPreload") of scene loads and unloads of unused
// assets. Each operation's heavy half runs on the loading thread; its objects are then handed to
// the engine on the main thread a few at a time within a per-frame budget, and it is completed
// once there. Operations complete in the order the loading thread took them.
//
// Queueing and the main-thread steps happen on the main thread; the loading thread only takes
// and runs operations. The queue mutex is never held while an operation's work runs.
class PreloadManager
{
public:
    // IntegrateStep flags.
    enum : uint32_t
    {
        // Shutting down: the thread is not started, and performed operations complete whatever
        // their activation flag says.
        kStepShuttingDown = 1,
        // A blocking wait: performed operations complete whatever their activation flag says.
        kStepBlockingWait = 2,
    };

    static constexpr int32_t kUnlimitedBudgetMs = 2147483647;
    // What the loading thread's stack must hold; sanitizer builds need far more for the same code.
#if defined(MIREL_ADDRESS_SANITIZER) || defined(MIREL_THREAD_SANITIZER)
    static constexpr uint32_t kStackSize = 4 * 1024 * 1024;
#else
    static constexpr uint32_t kStackSize = 131072;
#endif
    static constexpr size_t kThreadTempSize = 262144;

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes one reference for as long as the operation is queued or integrating. The thread
    // starts at the next main-thread step.
    void QueueOperation(PreloadManagerOperation& operation);

    // Once per frame from the player loop: steps within the budget of the thread's priority, or a
    // full blocking wait when an operation asks for immediate completion.
    void IntegrateFrame();
    // Blocks until both queues are empty, completing every operation as soon as it can.
    void WaitForAllOperations();
    // One main-thread step; true when it completed an operation.
    bool IntegrateStep(uint32_t flags, int32_t budgetMs);
    bool HasPendingOperations();

    // At shut-down: the thread ends after its current operation, whatever it took completes, and
    // operations it never took are dropped with their coroutine clean-ups.
    void StopLoadingThread();

    bool IsLoadingThreadRunning() const { return m_Thread.IsRunning(); }
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // The per-frame integration budget in milliseconds for a thread priority.
    static int32_t GetBudgetForPriority(int priority);

private:
    static void* ThreadMain(void* manager);
    PreloadManagerOperation* TakeNextOperation();
    void RunNextOperation();
    void StartThreadIfNeeded(uint32_t flags);
    // The blocking waits' pause between steps that did not complete anything.
    void WaitForLoadingThreadProgress();
    static constexpr double kProgressPollSeconds = 0.011;

    Thread m_Thread;
    Semaphore m_QueueSemaphore;
    Semaphore m_CompletedSemaphore;
    // Raised by the loading thread whenever the main thread may have something new to do (an
    // operation performed, the thread ended): the blocking waits sleep on it instead of polling.
    // Spare signals only cost an extra step.
    Semaphore m_ProgressSemaphore;
    // Set by the loading thread when it leaves its loop for good.
    std::atomic<bool> m_ThreadFinished{false};
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_WaitingQueue;
    dynamic_array<PreloadManagerOperation*> m_IntegrationQueue;
};

// What the loading thread runs first and last, on itself: the layer above (the scripting bridge,
// through the engine's top) attaches it to the script runtime there, since reading script objects
// runs managed code on it. Installed by the start-up before the thread first runs and cleared at
// shut-down; a null hook does nothing. Answers the hooks installed before.
struct LoadingThreadHooks
{
    void (*started)() = nullptr;
    void (*stopping)() = nullptr;
};
LoadingThreadHooks SetLoadingThreadHooks(const LoadingThreadHooks& hooks);

// The singleton, made on first use; the thread is not started here.
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// At engine shut-down: stops the thread and frees the manager.
void DestroyPreloadManager();

// Nanoseconds between two readings of the monotonic clock, as every loading budget measures.
uint64_t GetLoadingClockNanoseconds();
