#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"

// The main-thread work queue: work posted from any thread and run on the main thread once a frame.

class LockFreeQueue;
class LockFreeStack;
class RuntimeCallbackRegistry;
struct AtomicQueueNode;

// A unit of work for the main thread. Allocate it under kMemMessageLoop (MIREL_NEW(T,
// kMemMessageLoop, ...)) and derive from this type first, so that the pointer the queue frees is
// the block's start. The queue runs it once, then destroys it and frees it under that label.
class MainThreadWorkItem
{
public:
    virtual ~MainThreadWorkItem() = default;
    virtual void Run() = 0;
};

// Work posted from any thread and run on the main thread, which drains it once per frame before
// the fixed-step loop. Items run in the order their posts completed. Queue nodes are recycled
// through a pool, so a steady post rate allocates nothing. The process has one, a runtime static
// created in the initialize pass (GetMainThreadWorkQueue); tests make their own.
class MainThreadWorkQueue
{
public:
    static constexpr MemoryLabel kLabel = kMemMessageLoop;
    static constexpr int kInitialPoolNodes = 8;

    MainThreadWorkQueue();
    // Items still queued are destroyed without running: the modules they would call may already
    // be gone at this point of the shut-down.
    ~MainThreadWorkQueue();

    MainThreadWorkQueue(const MainThreadWorkQueue&) = delete;
    MainThreadWorkQueue& operator=(const MainThreadWorkQueue&) = delete;

    // Any thread, without locks. The queue takes ownership of the item.
    void Post(MainThreadWorkItem* item);

    // Main thread only. Runs items until the queue is empty, including those posted meanwhile
    // (an item whose post has not completed yet runs in the next drain). Always true.
    bool Drain();

private:
    AtomicQueueNode* TakeNode();
    static void FreeNode(AtomicQueueNode* node);
    static MainThreadWorkItem* NodeItem(const AtomicQueueNode* node);

    LockFreeQueue* m_Queue;
    LockFreeStack* m_NodePool;
};

// The process's queue; it exists from the runtime initialize pass to the clean-up pass.
MainThreadWorkQueue& GetMainThreadWorkQueue();

// The work queue's runtime module: the process's queue from start-up to clean-up (order 0).
void RegisterMainThreadWorkQueueModule(RuntimeCallbackRegistry& registry);
