#include "Runtime/Core/Threads/Semaphore.h"

#include "Runtime/Core/Diagnostics/Assert.h"

#include <cerrno>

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
