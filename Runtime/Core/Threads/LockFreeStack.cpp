#include "Runtime/Core/Threads/LockFreeStack.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>

void LockFreeStack::Push(AtomicNode* node)
{
    PushRange(node, node);
}

void LockFreeStack::PushRange(AtomicNode* first, AtomicNode* last)
{
    DoubleWord expected = LoadDoubleWordForSwap(&m_Top);
    SpinBackoff backoff;
    for (;;)
    {
        SetNodeNext(last, DoubleWordPointer<AtomicNode>(expected));
        if (AtomicCompareExchangeDoubleWord(&m_Top, expected, MakeDoubleWord(first, DoubleWordCounter(expected) + 1)))
            return;
        backoff.Pause();
    }
}

AtomicNode* LockFreeStack::Pop()
{
    DoubleWord expected = LoadDoubleWordForSwap(&m_Top);
    SpinBackoff backoff;
    for (;;)
    {
        AtomicNode* top = DoubleWordPointer<AtomicNode>(expected);
        if (top == nullptr)
            return nullptr;
        // top may already belong to another thread; then the counter has moved and the swap fails.
        AtomicNode* next = GetNodeNext(top);
        if (AtomicCompareExchangeDoubleWord(&m_Top, expected, MakeDoubleWord(next, DoubleWordCounter(expected) + 1)))
            return top;
        backoff.Pause();
    }
}

AtomicNode* LockFreeStack::PopAll()
{
    DoubleWord expected = LoadDoubleWordForSwap(&m_Top);
    while (!AtomicCompareExchangeDoubleWord(&m_Top, expected, MakeDoubleWord(nullptr, DoubleWordCounter(expected) + 1)))
    {
    }
    return DoubleWordPointer<AtomicNode>(expected);
}

bool LockFreeStack::IsEmpty()
{
    return DoubleWordPointer<AtomicNode>(AtomicLoadDoubleWord(&m_Top)) == nullptr;
}

uint64_t LockFreeStack::GetCounter()
{
    return DoubleWordCounter(AtomicLoadDoubleWord(&m_Top));
}

LockFreeStack* CreateLockFreeStack()
{
    void* memory = MIREL_MALLOC_ALIGNED(kMemThread, sizeof(LockFreeStack), 16);
    return new (memory) LockFreeStack();
}

void DestroyLockFreeStack(LockFreeStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~LockFreeStack();
    MIREL_FREE(kMemThread, stack);
}
