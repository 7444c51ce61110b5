#include "Runtime/Loading/PreloadManager.h"

#include "Runtime/Graphics/ProceduralMaterialSystem.h"

#include "Platform/Host/HostApplication.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Loading/AsyncOperation.h"

#include <chrono>
#include <utility>

namespace
{
PreloadManager* s_PreloadManager = nullptr;
constexpr const char* kThreadName = "MirelPreload";
LoadingThreadHooks s_ThreadHooks;
} // namespace

LoadingThreadHooks SetLoadingThreadHooks(const LoadingThreadHooks& hooks)
{
    const LoadingThreadHooks previous = s_ThreadHooks;
    s_ThreadHooks = hooks;
    return previous;
}

uint64_t GetLoadingClockNanoseconds()
{
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

PreloadManager::PreloadManager()
    : m_WaitingQueue(kMemDynamicArray), m_IntegrationQueue(kMemDynamicArray)
{
    m_QueueSemaphore.Create();
    m_CompletedSemaphore.Create();
    m_ProgressSemaphore.Create();
    m_Thread.SetName(kThreadName);
    m_Thread.SetPriority(kThreadPriorityBelowNormal);
}

PreloadManager::~PreloadManager()
{
    StopLoadingThread();
    m_QueueSemaphore.Destroy();
    m_CompletedSemaphore.Destroy();
    m_ProgressSemaphore.Destroy();
}

int32_t PreloadManager::GetBudgetForPriority(int priority)
{
    switch (priority)
    {
        case 0:
            return 2;
        case 2:
            return 10;
        case 4:
            return 50;
        default:
            return 4;
    }
}

void PreloadManager::QueueOperation(PreloadManagerOperation& operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    operation.Retain();
    m_WaitingQueue.push_back(&operation);
    m_QueueSemaphore.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_WaitingQueue.empty() || !m_IntegrationQueue.empty();
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_WaitingQueue.empty())
        return nullptr;
    // The highest priority wins; among equals the earliest queued.
    size_t best = 0;
    for (size_t i = 1; i < m_WaitingQueue.size(); ++i)
    {
        if (m_WaitingQueue[i]->GetPriority() > m_WaitingQueue[best]->GetPriority())
            best = i;
    }
    PreloadManagerOperation* operation = m_WaitingQueue[best];
    m_WaitingQueue.erase(m_WaitingQueue.begin() + best);
    // Entered before the work starts, so that the main thread completes in the order taken.
    m_IntegrationQueue.push_back(operation);
    return operation;
}

void PreloadManager::RunNextOperation()
{
    PreloadManagerOperation* operation = TakeNextOperation();
    if (operation == nullptr)
        return;
    operation->RunOnLoadingThread();
    const bool mayContinue = operation->LoadingThreadMayContinue();
    operation->SetState(PreloadManagerOperation::kPerformed);
    m_ProgressSemaphore.Signal();
    if (!mayContinue)
        m_CompletedSemaphore.WaitForSignal();
}

void* PreloadManager::ThreadMain(void* userData)
{
    auto& manager = *static_cast<PreloadManager*>(userData);
    GetMemoryManager().SetThreadTempSize(kThreadTempSize);
    // Read once: the hooks are set before any thread starts and stay for its life.
    const LoadingThreadHooks hooks = s_ThreadHooks;
    if (hooks.started != nullptr)
        hooks.started();
    for (;;)
    {
        manager.m_QueueSemaphore.WaitForSignal();
        if (manager.m_Thread.IsQuitSignaled())
            break;
        manager.RunNextOperation();
        GetMemoryManager().ThreadTempOnFrameEnd();
    }
    if (hooks.stopping != nullptr)
        hooks.stopping();
    manager.m_ThreadFinished.store(true, std::memory_order_release);
    manager.m_ProgressSemaphore.Signal();
    return nullptr;
}

void PreloadManager::StartThreadIfNeeded(uint32_t flags)
{
    if ((flags & kStepShuttingDown) != 0 || m_Thread.IsRunning())
        return;
    bool queued = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        queued = !m_WaitingQueue.empty();
    }
    if (!queued)
        return;
    // A thread that ran before has ended (stopped); join it before running it again.
    m_Thread.WaitForExit(false);
    m_ThreadFinished.store(false, std::memory_order_relaxed);
    m_Thread.Run(&ThreadMain, this, kStackSize);
}

bool PreloadManager::IntegrateStep(uint32_t flags, int32_t budgetMs)
{
    StartThreadIfNeeded(flags);
    // Procedural textures of the objects loaded so far are generated while the load goes on.
    if (ProceduralMaterialSystem* procedural = GetProceduralMaterialSystem();
        procedural != nullptr && procedural->IsBusy())
        procedural->UpdateFrame((flags & 1u) != 0);

    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_IntegrationQueue.empty())
            return false;
        operation = m_IntegrationQueue[0];
    }
    // Read before integrating: objects may still arrive while the loading thread runs, so only a
    // state seen as performed beforehand means everything was handed over.
    const PreloadManagerOperation::State state = operation->GetState();
    if (!operation->IntegrateObjectsWithinBudget(float(budgetMs)))
        return false;
    const bool activate = (flags & (kStepShuttingDown | kStepBlockingWait)) != 0 ||
                          operation->GetAllowSceneActivation();
    if (state != PreloadManagerOperation::kPerformed || !activate)
        return false;

    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_IntegrationQueue.erase(m_IntegrationQueue.begin());
    }
    operation->CompleteOnMainThread();
    if (!operation->LoadingThreadMayContinue())
        m_CompletedSemaphore.Signal();
    operation->SetProgress(1.0f);
    operation->SetState(PreloadManagerOperation::kComplete);
    operation->InvokeCoroutineCallback();
    operation->Release();
    return true;
}

void PreloadManager::IntegrateFrame()
{
    bool immediate = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_WaitingQueue)
            immediate = immediate || operation->RequiresImmediateCompletion();
        for (PreloadManagerOperation* operation : m_IntegrationQueue)
            immediate = immediate || operation->RequiresImmediateCompletion();
    }
    if (immediate)
    {
        WaitForAllOperations();
        return;
    }

    const int32_t budget = GetBudgetForPriority(m_Thread.GetPriority());
    const uint64_t start = GetLoadingClockNanoseconds();
    int32_t remaining = budget;
    while (IntegrateStep(0, remaining))
    {
        const int64_t elapsed = int64_t((GetLoadingClockNanoseconds() - start) / 1000000);
        remaining = int32_t(budget - elapsed);
        if (remaining < 1)
            break;
    }
}

void PreloadManager::WaitForLoadingThreadProgress()
{
    // The signal comes when the loading thread performs an operation or ends. The time limit
    // keeps the old polling pace for what does not signal: objects handed over while an operation
    // still runs, and a step that found the integration lock taken.
    m_ProgressSemaphore.WaitForSignal(kProgressPollSeconds);
}

void PreloadManager::WaitForAllOperations()
{
    const int priority = m_Thread.GetPriority();
    m_Thread.SetPriority(kThreadPriorityHigh);
    while (HasPendingOperations())
    {
        // The run loop cannot see a termination signal while this waits; a load that never ends
        // (a file that never answers) must not keep the process from ending.
        if (Mirel::Host::IsTerminationSignalPending())
            Mirel::Host::EndProcessForTerminationSignal();
        if (!IntegrateStep(kStepBlockingWait, kUnlimitedBudgetMs))
            WaitForLoadingThreadProgress();
    }
    m_Thread.SetPriority(priority);
}

void PreloadManager::StopLoadingThread()
{
    if (m_Thread.IsRunning())
    {
        m_Thread.SignalQuit();
        m_QueueSemaphore.Signal();
    }
    for (;;)
    {
        bool integrating = false;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            integrating = !m_IntegrationQueue.empty();
        }
        // A thread past its last step only has to be joined.
        const bool threadWorking = m_Thread.IsRunning() && !m_ThreadFinished.load(std::memory_order_acquire);
        if (!threadWorking && !integrating)
            break;
        if (!IntegrateStep(kStepShuttingDown, kUnlimitedBudgetMs))
            WaitForLoadingThreadProgress();
    }
    m_Thread.WaitForExit(false);
    m_QueueSemaphore.Reset();

    dynamic_array<PreloadManagerOperation*> neverRun(kMemDynamicArray);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        neverRun = std::move(m_WaitingQueue);
        m_WaitingQueue = dynamic_array<PreloadManagerOperation*>(kMemDynamicArray);
    }
    // Outside the lock: a clean-up or a last release may run any code.
    for (PreloadManagerOperation* operation : neverRun)
    {
        operation->CleanCoroutineCallback();
        operation->Release();
    }
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = MIREL_NEW(PreloadManager, kMemManager);
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager;
}

void DestroyPreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    MIREL_DELETE(s_PreloadManager, kMemManager);
    s_PreloadManager = nullptr;
}
