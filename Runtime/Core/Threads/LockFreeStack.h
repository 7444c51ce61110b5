#pragma once

#include "Runtime/Core/Threads/AtomicDoubleWord.h"
#include "Runtime/Core/Threads/AtomicNode.h"

// A last-in-first-out list of intrusive nodes (ready jobs, pools of free records) without locks.
// The head is one 16-byte word {top, counter}; the counter changes on every update, so a node that
// is popped and pushed again between another thread's read and its compare-and-swap makes that
// swap fail instead of installing a stale link. Any number of threads push and pop at once; pushes
// publish what was written to a node before them, pops see it. Nodes belong to the caller.
class LockFreeStack
{
public:
    LockFreeStack() = default;
    LockFreeStack(const LockFreeStack&) = delete;
    LockFreeStack& operator=(const LockFreeStack&) = delete;

    void Push(AtomicNode* node);
    // Pushes a chain already linked from first to last in one step.
    void PushRange(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Pop();
    // Takes the whole chain (null when empty); the counter advances either way.
    AtomicNode* PopAll();
    bool IsEmpty();

    // For tests and diagnostics.
    uint64_t GetCounter();

private:
    alignas(16) DoubleWord m_Top = 0;
};

// The record is allocated under kMemThread; destroying it leaves the nodes alone.
LockFreeStack* CreateLockFreeStack();
void DestroyLockFreeStack(LockFreeStack* stack);
