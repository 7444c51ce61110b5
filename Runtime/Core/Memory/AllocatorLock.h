#pragma once

#include <atomic>

#include <sched.h>

// The lock of the heap allocators' bookkeeping (statistics and ownership tables). Their critical
// sections are a few dozen instructions, so a test-and-test-and-set lock beats a pthread mutex:
// taking it is one atomic exchange and releasing it a plain store. Not recursive: nothing that
// may allocate through the engine (logging, asserts) may run while it is held. Any thread.
class AllocatorLock
{
public:
    void Lock()
    {
        if (!m_Locked.exchange(true, std::memory_order_acquire))
            return;
        LockContended();
    }

    void Unlock() { m_Locked.store(false, std::memory_order_release); }

    // Holds the lock for the enclosing scope.
    class AutoLock
    {
    public:
        explicit AutoLock(AllocatorLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        AllocatorLock& m_Lock;
    };

private:
    // Spins on a plain load (no cache-line ping-pong while the holder works), then yields so that a
    // holder preempted inside its critical section gets the processor back.
    __attribute__((noinline)) void LockContended()
    {
        for (int spins = 0;; ++spins)
        {
            if (!m_Locked.load(std::memory_order_relaxed) && !m_Locked.exchange(true, std::memory_order_acquire))
                return;
            if (spins < 64)
                __builtin_ia32_pause();
            else
                sched_yield();
        }
    }

    std::atomic<bool> m_Locked{false};
};
