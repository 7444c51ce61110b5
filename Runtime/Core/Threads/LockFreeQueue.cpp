#include "Runtime/Core/Threads/LockFreeQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>

namespace
{
AtomicQueueNode* QueueNodeNext(const AtomicQueueNode* node)
{
    // Pairs with the producer's release link, so the payload written before Enqueue is visible.
    return static_cast<AtomicQueueNode*>(__atomic_load_n(&node->next, __ATOMIC_ACQUIRE));
}
}

LockFreeQueue::LockFreeQueue(AtomicQueueNode* dummy) : m_Head(MakeDoubleWord(dummy, 0)), m_Padding(), m_Tail(dummy)
{
    SetNodeNext(dummy, nullptr);
}

void LockFreeQueue::Enqueue(AtomicQueueNode* node)
{
    EnqueueRange(node, node);
}

void LockFreeQueue::EnqueueRange(AtomicQueueNode* first, AtomicQueueNode* last)
{
    SetNodeNext(last, nullptr);
    // Acquire as well as release: the previous producer's null link must be ordered before ours.
    AtomicQueueNode* previous = m_Tail.exchange(last, std::memory_order_acq_rel);
    __atomic_store_n(&previous->next, static_cast<AtomicNode*>(first), __ATOMIC_RELEASE);
}

AtomicQueueNode* LockFreeQueue::Dequeue()
{
    DoubleWord expected = LoadDoubleWordForSwap(&m_Head);
    SpinBackoff backoff;
    for (;;)
    {
        AtomicQueueNode* head = DoubleWordPointer<AtomicQueueNode>(expected);
        AtomicQueueNode* next = QueueNodeNext(head);
        if (next == nullptr)
        {
            // The head read may be stale: the node may have been dequeued, reused and enqueued
            // again since (its link is then null), while the queue still holds items. Only an
            // unchanged head means empty, or an item whose producer has not linked it yet.
            const DoubleWord current = AtomicLoadDoubleWord(&m_Head);
            if (current == expected)
                return nullptr;
            expected = current;
            continue;
        }

        // Read before the swap: once it succeeds, next is the dummy and another consumer may
        // overwrite its payload.
        const uint64_t payload0 = next->GetPayload(0);
        const uint64_t payload1 = next->GetPayload(1);
        const uint64_t payload2 = next->GetPayload(2);
        if (AtomicCompareExchangeDoubleWord(&m_Head, expected, MakeDoubleWord(next, DoubleWordCounter(expected) + 1)))
        {
            head->SetPayload(0, payload0);
            head->SetPayload(1, payload1);
            head->SetPayload(2, payload2);
            return head;
        }
        backoff.Pause();
    }
}

bool LockFreeQueue::IsEmpty()
{
    const AtomicQueueNode* head = DoubleWordPointer<AtomicQueueNode>(AtomicLoadDoubleWord(&m_Head));
    return QueueNodeNext(head) == nullptr;
}

LockFreeQueue* CreateLockFreeQueue()
{
    void* dummyMemory = MIREL_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16);
    AtomicQueueNode* dummy = new (dummyMemory) AtomicQueueNode();
    void* memory = MIREL_MALLOC_ALIGNED(kMemThread, sizeof(LockFreeQueue), 16);
    return new (memory) LockFreeQueue(dummy);
}

void DestroyLockFreeQueue(LockFreeQueue* queue)
{
    if (queue == nullptr)
        return;
    AtomicQueueNode* dummy = queue->GetTail();
    queue->~LockFreeQueue();
    MIREL_FREE(kMemThread, dummy);
    MIREL_FREE(kMemThread, queue);
}
