#pragma once

#include "Runtime/Core/Threads/AtomicDoubleWord.h"
#include "Runtime/Core/Threads/AtomicNode.h"

#include <atomic>

// A first-in-first-out queue of AtomicQueueNodes for many producers and many consumers, without
// locks. The queue always holds a dummy node at its head and is empty when the dummy has no next
// node. Dequeue hands back the former dummy carrying the payload of the node after it, which
// becomes the new dummy; so the node a caller gets back is usually not the one it enqueued, and
// the caller owns it from then on. Producers touch only the tail, consumers only the head {node,
// counter}, whose counter protects against a node coming back between a consumer's read and its
// swap. An item whose producer is between its two steps is invisible for a moment.
//
// Nodes handed to the queue stay in its care until dequeued; they must be engine allocations
// (under any label above the temporary ones), because DestroyLockFreeQueue frees the last dummy,
// which may be one of them.
class LockFreeQueue
{
public:
    explicit LockFreeQueue(AtomicQueueNode* dummy);
    LockFreeQueue(const LockFreeQueue&) = delete;
    LockFreeQueue& operator=(const LockFreeQueue&) = delete;

    // The payload must be written before the node is enqueued.
    void Enqueue(AtomicQueueNode* node);
    // Appends a chain already linked from first to last in one step.
    void EnqueueRange(AtomicQueueNode* first, AtomicQueueNode* last);
    // Null when empty.
    AtomicQueueNode* Dequeue();
    bool IsEmpty();

    // The current dummy; DestroyLockFreeQueue frees it.
    AtomicQueueNode* GetTail() const { return m_Tail.load(std::memory_order_acquire); }

private:
    alignas(16) DoubleWord m_Head;
    // Keeps producers and consumers on separate cache lines.
    [[maybe_unused]] char m_Padding[64 - sizeof(DoubleWord)];
    std::atomic<AtomicQueueNode*> m_Tail;
};

// The record and its first dummy node are allocated under kMemThread. The owner drains the queue
// before destroying it.
LockFreeQueue* CreateLockFreeQueue();
void DestroyLockFreeQueue(LockFreeQueue* queue);
