#pragma once

#include "Runtime/BaseClasses/Object.h"

#include <atomic>
#include <cstdint>

// Work that finishes later than the call that started it: a scene load, an unload of unused
// assets, a bundle load. Reference counted: the creator holds the first reference, the preload
// manager one while the operation is queued or integrating, a waiting coroutine one until it
// moves on. Any thread may retain or release; the last release deletes the operation there.
class AsyncOperation
{
public:
    using CoroutineCallback = void (*)(Object* owner, void* userData);
    using CleanupCallback = void (*)(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain();
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int32_t GetPriority() const { return 0; }
    virtual void SetPriority(int32_t) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    // The continuation of a coroutine waiting on the operation (all null: the waiting coroutine
    // stopped). Main thread.
    void SetCoroutineCallback(CoroutineCallback callback, Object* owner, void* userData, CleanupCallback cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Continues the waiting coroutine when its behaviour still exists, then runs the clean-up; at
    // most once. Main thread.
    void InvokeCoroutineCallback();
    // Runs only the clean-up, for an operation discarded without running. Main thread.
    void CleanCoroutineCallback();

protected:
    // Only the last Release deletes.
    virtual ~AsyncOperation() = default;

private:
    std::atomic<int32_t> m_RefCount{1};
    CoroutineCallback m_CoroutineCallback = nullptr;
    CleanupCallback m_CleanupCallback = nullptr;
    void* m_CoroutineUserData = nullptr;
    InstanceID m_CoroutineOwner = 0;
};

// The base of every operation the preload manager runs: queued (0), performed on the loading
// thread (1), complete (2).
class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State : int32_t
    {
        kQueued = 0,
        kPerformed = 1,
        kComplete = 2,
    };

    bool IsDone() const override { return GetState() == kComplete; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int32_t GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Once, on the loading thread.
    virtual void RunOnLoadingThread() = 0;
    // Every main-thread step while the operation heads the integration queue; true when all its
    // objects are integrated.
    virtual bool IntegrateObjectsWithinBudget(float budgetMs)
    {
        (void)budgetMs;
        return true;
    }
    // Once, on the main thread, after the loading thread performed it and it integrated.
    virtual void CompleteOnMainThread() {}
    // Every frame while queued or integrating: true asks for completion without a time budget.
    virtual bool RequiresImmediateCompletion() { return false; }
    // After RunOnLoadingThread (loading thread) and CompleteOnMainThread (main thread): false holds
    // the loading thread back until the main thread has gone on.
    virtual bool LoadingThreadMayContinue() { return true; }

    // Published with release order, so that everything the writer did is seen by a reader that
    // acquires the new state.
    State GetState() const { return State(m_State.load(std::memory_order_acquire)); }
    void SetState(State state) { m_State.store(state, std::memory_order_release); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    // Where a bulk read on the loading thread reports its progress.
    std::atomic<float>* GetProgressStorage() { return &m_Progress; }

private:
    std::atomic<int32_t> m_State{kQueued};
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};

// The script setter's rule: a negative priority is logged as
// "Priority can't be set to negative value" and 0 is used.
void SetOperationPriorityFromScript(AsyncOperation& operation, int32_t priority);
