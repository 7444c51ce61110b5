#pragma once

#include <semaphore.h>

// The engine's counting semaphore (initial count 0, unbounded wait). Embedded by value in its
// owner, which calls Create in its constructor and Destroy in its destructor; neither copied nor
// moved. Any thread may Signal and WaitForSignal concurrently; Create, Destroy and Reset are the
// owner's, called while no other thread uses the semaphore.
class Semaphore
{
public:
    Semaphore() = default;
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Create();
    void Destroy();
    // Blocks until a signal is consumed.
    void WaitForSignal();
    // As WaitForSignal, but gives up after about timeoutSeconds, measured on the monotonic clock:
    // false when no signal came.
    bool WaitForSignal(double timeoutSeconds);
    // Wakes one waiter, or lets the next wait pass at once.
    void Signal();
    // Drops the signals not yet consumed: the count is 0 again.
    void Reset();

    bool IsCreated() const { return m_Created; }

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
