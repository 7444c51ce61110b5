#include "Runtime/Core/Threads/Semaphore.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Sanitizers.h"

#include <cerrno>
#include <ctime>

#if defined(MIREL_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

Semaphore::~Semaphore()
{
    // Owners destroy it themselves; this only catches an owner that forgot.
    if (m_Created)
        Destroy();
}

void Semaphore::Create()
{
    MIREL_ASSERT(!m_Created);
    const int result = sem_init(&m_Semaphore, 0, 0);
    MIREL_ASSERT(result == 0);
    m_Created = result == 0;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::WaitForSignal()
{
    MIREL_ASSERT(m_Created);
    // A signal handler interrupting the wait must not count as a consumed signal.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool Semaphore::WaitForSignal(double timeoutSeconds)
{
    MIREL_ASSERT(m_Created);
    // The deadline is on the monotonic clock: a step of the wall clock (a time sync, the date
    // set by hand) neither ends the wait early nor stretches it.
    constexpr double kLongestSeconds = 1e9;
    const double seconds = timeoutSeconds > 0 ? (timeoutSeconds < kLongestSeconds ? timeoutSeconds : kLongestSeconds) : 0;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long nanoseconds = (long long)deadline.tv_nsec + (long long)(seconds * 1e9);
    deadline.tv_sec += time_t(nanoseconds / 1000000000);
    deadline.tv_nsec = long(nanoseconds % 1000000000);
    for (;;)
    {
        if (sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &deadline) == 0)
        {
#if defined(MIREL_THREAD_SANITIZER)
            // The thread sanitizer knows sem_post but not this wait: the signal's ordering is
            // made known to it by hand.
            __tsan_acquire(&m_Semaphore);
#endif
            return true;
        }
        if (errno != EINTR)
            return false;
    }
}

void Semaphore::Signal()
{
    MIREL_ASSERT(m_Created);
    sem_post(&m_Semaphore);
}

void Semaphore::Reset()
{
    Destroy();
    Create();
}
